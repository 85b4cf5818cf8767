// winproc_test.cpp - the window procedure and the pump through the headless backend, counted
// in pumpMessages calls (one call stands for one frame), and the input script typing into the
// character queue frame by frame.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/input.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

class PumpTest : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        plat::headless::reset();
        resetWindowProcState();
        flushKeyQueue();
        // The window starts active, as after its creation.
        post(plat::eMsgActivateApp, 1);
        pumpMessages();
    }

    static void post(int kind, uint32_t param1 = 0, uint32_t param2 = 0) {
        plat::postMessage(plat::SMessage{kind, param1, param2});
    }

    static void key(int code, bool down) {
        post(down ? plat::eMsgKeyDown : plat::eMsgKeyUp, 0, plat::keyWord(code));
    }
};

} // namespace

TEST_F(PumpTest, KeyPressedAndReleasedBetweenTwoPumpsIsDownForExactlyOnePass) {
    key(30, true);
    key(30, false);
    pumpMessages();
    EXPECT_EQ(gKeyDown[30], 1);
    EXPECT_EQ(gKeyReleased[30], 1);
    pumpMessages();
    EXPECT_EQ(gKeyDown[30], 0);
    EXPECT_EQ(gKeyReleased[30], 0);

    // A held key stays down until its release has been seen for one pass.
    key(31, true);
    pumpMessages();
    pumpMessages();
    EXPECT_EQ(gKeyDown[31], 1);
    key(31, false);
    pumpMessages();
    EXPECT_EQ(gKeyDown[31], 1);
    pumpMessages();
    EXPECT_EQ(gKeyDown[31], 0);
}

TEST_F(PumpTest, ExtendedKeyCodesSeparateTheRightControlKey) {
    struct SCase { int32_t mask; int leftCode; int rightCode; };
    const SCase cases[] = {{127, 29, 29}, {511, 29, 256 + 29}};
    for (const SCase& c : cases) {
        resetWindowProcState();
        gAppActive = 1;
        gKeyCodeMask = c.mask;
        plat::headless::injectKey(plat::eKeyRightCtrl, true);
        pumpMessages();
        EXPECT_EQ(gKeyDown[c.rightCode], 1) << c.mask;
        plat::headless::injectKey(plat::eKeyRightCtrl, false);
        pumpMessages();
        pumpMessages();
        EXPECT_EQ(gKeyDown[c.rightCode], 0) << c.mask;
        plat::headless::injectKey(plat::eKeyLeftCtrl, true);
        pumpMessages();
        EXPECT_EQ(gKeyDown[c.leftCode], 1) << c.mask;
        plat::headless::injectKey(plat::eKeyLeftCtrl, false);
        pumpMessages();
    }
}

TEST_F(PumpTest, AltF4DoesNotQuitButADestroyedWindowDoes) {
    plat::headless::injectKey(plat::eKeyLeftAlt, true);
    plat::headless::injectKey(plat::eKeyF4, true);
    pumpMessages();
    EXPECT_EQ(gKeyDown[plat::eKeyF4], 1);
    plat::headless::injectKey(plat::eKeyF4, false);
    plat::headless::injectKey(plat::eKeyLeftAlt, false);
    pumpMessages();
    pumpMessages();   // a close would have queued the destroyed message by now
    EXPECT_EQ(gQuitting, 0);

    post(plat::eMsgDestroyed);
    pumpMessages();
    EXPECT_EQ(gQuitting, 1);
}

TEST_F(PumpTest, MouseMessagesSetPositionButtonBitsAndButtonKeys) {
    struct SCase { uint32_t bit; int code; };
    const SCase cases[] = {{1, KEY_MOUSE_LEFT}, {2, KEY_MOUSE_RIGHT}, {4, KEY_MOUSE_MIDDLE}};
    post(plat::eMsgMouseMove, 0, 100 | 200u << 16);
    pumpMessages();
    EXPECT_EQ(gMouseX, 100);
    EXPECT_EQ(gMouseY, 200);
    for (const SCase& c : cases) {
        post(plat::eMsgButtonDown, c.bit, 10 | 20u << 16);
        pumpMessages();
        EXPECT_EQ(gMouseButtons, int32_t(c.bit));
        EXPECT_EQ(gKeyDown[c.code], 1);
        EXPECT_EQ(gMouseX, 10);
        post(plat::eMsgButtonUp, c.bit, 639 | 479u << 16);
        pumpMessages();
        EXPECT_EQ(gMouseButtons, 0);
        EXPECT_EQ(gKeyDown[c.code], 1);    // seen for the pass of its release
        EXPECT_EQ(gMouseX, 639);
        EXPECT_EQ(gMouseY, 479);
        pumpMessages();
        EXPECT_EQ(gKeyDown[c.code], 0);
    }
}

TEST_F(PumpTest, CharactersGoIntoTheQueueAndTheCursorMessageIsConsumed) {
    post(plat::eMsgChar, 'g');
    post(plat::eMsgChar, 0);
    pumpMessages();
    ASSERT_EQ(keyWaiting(), 1);
    EXPECT_EQ(getKey(), 'g');
    EXPECT_EQ(keyWaiting(), 0);
    EXPECT_EQ(windowProc(plat::SMessage{plat::eMsgSetCursor, 0, 0}), 1);
    EXPECT_EQ(windowProc(plat::SMessage{plat::eMsgSysCommand, 0xF140, 0}), 0);
}

TEST_F(PumpTest, ActivationFlags) {
    // Set up as after creation: the first activation (from "unknown") is not a re-activation.
    EXPECT_EQ(gAppActive, 1);
    EXPECT_EQ(gAppActivePrev, -1);
    EXPECT_EQ(gReactivated, 0);

    gInactiveSleep = 0;   // let the pump return while inactive
    post(plat::eMsgActivateApp, 0);
    pumpMessages();
    EXPECT_EQ(gAppActive, 0);
    EXPECT_EQ(gReactivated, 0);

    gKeyDown[30] = 1;
    post(plat::eMsgActivateApp, 1);
    pumpMessages();
    EXPECT_EQ(gAppActive, 1);
    EXPECT_EQ(gAppActivePrev, 0);
    EXPECT_EQ(gReactivated, 1);
    EXPECT_EQ(gKeyDown[30], 0);   // the keyboard was cleared

    // An activation that changes nothing leaves the flags alone.
    gReactivated = 0;
    post(plat::eMsgActivateApp, 1);
    pumpMessages();
    EXPECT_EQ(gReactivated, 0);
}

TEST_F(PumpTest, InactivePumpIdlesInTwentyMillisecondPassesUntilActivated) {
    testhome::writeFile("activate.txt", "10 activate 1\n");
    ASSERT_TRUE(plat::headless::loadScript(testhome::hostFile("activate.txt").c_str()));
    const uint32_t before = plat::frameCount();
    ASSERT_LT(before, 10u);
    post(plat::eMsgActivateApp, 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(pumpMessages(), 0);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(plat::frameCount(), 10u);    // one idle pass per frame until the script's frame
    EXPECT_EQ(gAppActive, 1);
    EXPECT_GE(elapsed, std::chrono::milliseconds(20 * (10 - before) - 5));
}

TEST_F(PumpTest, InactivePumpReturnsAtOnceWithoutInactiveSleepOrWhenQuitting) {
    post(plat::eMsgActivateApp, 0);
    gInactiveSleep = 0;
    uint32_t before = plat::frameCount();
    pumpMessages();
    EXPECT_EQ(plat::frameCount(), before);
    EXPECT_EQ(gAppActive, 0);

    gInactiveSleep = 1;
    post(plat::eMsgDestroyed);
    pumpMessages();
    EXPECT_EQ(plat::frameCount(), before);
    EXPECT_EQ(gQuitting, 1);
}

namespace {
int sHookCalls[3];
int32_t countingHook0(const plat::SMessage&) { return ++sHookCalls[0], 0; }
int32_t consumingHook1(const plat::SMessage& msg) {
    ++sHookCalls[1];
    return msg.kind == plat::eMsgDestroyed;
}
int32_t countingHook2(const plat::SMessage&) { return ++sHookCalls[2], 0; }
} // namespace

TEST_F(PumpTest, HooksSeeMessagesInOrderAndAFourthIsFatal) {
    EXPECT_EQ(addWindowsMessageHook(countingHook0), 0);
    EXPECT_EQ(addWindowsMessageHook(consumingHook1), 1);
    EXPECT_EQ(addWindowsMessageHook(countingHook2), 2);
    post(plat::eMsgMouseMove, 0, 5);
    post(plat::eMsgDestroyed);
    pumpMessages();
    EXPECT_EQ(sHookCalls[0], 2);
    EXPECT_EQ(sHookCalls[1], 2);
    EXPECT_EQ(sHookCalls[2], 1);     // the destroyed message ended at the second hook
    EXPECT_EQ(gQuitting, 0);
    EXPECT_EQ(gMouseX, 5);
    EXPECT_EXIT(addWindowsMessageHook(countingHook0), testing::ExitedWithCode(1),
                testing::HasSubstr("addWindowsMessageHook - too many!"));
}

namespace {

// Runs an input script frame by frame as the program does (count the frame, read its messages,
// read the typed characters); returns what each frame typed.
std::vector<std::string> typedPerFrame(const std::string& script, int frames) {
    for (int i = 0; i < 3; ++i) plat::present(false); // frames before the script's frame 1 ...
    const uint32_t base = plat::frameCount();
    std::string text;
    size_t at = 0;
    while (at < script.size()) {
        size_t end = script.find('\n', at);
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(at, end - at);
        const size_t blank = line.find(' ');
        text +=
            std::to_string(base + std::stoul(line.substr(0, blank))) + line.substr(blank) + "\n";
        at = end + 1;
    }
    testhome::writeFile("typing.txt", text); // ... so the script counts from this test's start
    EXPECT_TRUE(plat::headless::loadScript(testhome::hostFile("typing.txt").c_str()));
    std::vector<std::string> typed;
    for (int frame = 0; frame < frames; ++frame) {
        plat::present(false);
        pumpMessages();
        std::string got;
        while (keyWaiting()) got += char(getKey());
        typed.push_back(got);
    }
    return typed;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& p : parts) all += p;
    return all;
}

} // namespace

// A char line longer than the typed-character queue arrives whole, spread over the frames it
// needs, and the events after it wait for it: nothing is dropped, nothing overtakes it.
TEST_F(PumpTest, ALongCharLineIsTypedWholeOverSeveralFrames) {
    const std::string line = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWX";
    ASSERT_EQ(line.size(), 60u);
    const std::vector<std::string> typed = typedPerFrame("1 char " + line + "\n2 key 28", 8);
    EXPECT_EQ(joined(typed), line + "\r");
    for (const std::string& frame : typed) EXPECT_LT(frame.size(), size_t(KEY_QUEUE_SLOTS));
    EXPECT_EQ(typed[0], line.substr(0, KEY_QUEUE_SLOTS - 1));
}

// Keys that type a character on a US keyboard type it, as a real keyboard's text input does:
// Space, digits, punctuation, letters (shifted with Shift held); not with Ctrl or Alt held.
TEST_F(PumpTest, KeysTypeTheirCharactersAsAUsKeyboardDoes) {
    const struct {
        const char* script;
        const char* typed;
    } cases[] = {
        {"1 key 57", " "},
        {"1 key 2\n2 key 12\n3 key 51\n4 key 53\n5 key 43", "1-,/\\"},
        {"1 key 30\n2 down 42\n3 key 30\n3 key 3\n4 key 40\n5 up 42", "aA@\""},
        {"1 down 29\n2 key 30\n3 up 29", "\x01"},
        {"1 down 56\n2 key 30\n3 up 56", ""},
        {"1 key 29\n2 key 59\n3 key 328", ""},
    };
    for (const auto& c : cases) {
        resetWindowProcState();
        flushKeyQueue();
        post(plat::eMsgActivateApp, 1);
        pumpMessages();
        EXPECT_EQ(joined(typedPerFrame(c.script, 8)), c.typed) << c.script;
    }
}
