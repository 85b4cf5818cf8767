// messages_test.cpp - the headless message queue: order, key messages with their flags and
// characters, mouse messages, Alt+F4 and closing.
#include "platform/headless.h"
#include "platform/platform.h"
#include "tests/platform/headlesstest.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Messages = CHeadlessTest;

// Drives the headless platform with injected input and posted messages, then drains the queue and
// compares what arrived. Each injected event becomes one or more messages, with a key's character
// queued right after its key-down. Keys stay held until they are released, so the order of
// injections decides whether a later key is a repeat, a Ctrl character or a system key. The helper
// here takes the nine-bit key code from bits 16 to 24 of a key message, the extended flag being
// its top bit. The last tests cover window creation, message boxes and the joystick, whose answers
// the tests set themselves.
int codeOf(const plat::SMessage& m) { return int((m.param2 >> 16) & 511); }

TEST_F(Messages, QueueKeepsArrivalOrder) {
    // Each paint message carries its own number in both parameters, so a lost, swapped or altered
    // message shows up at its index.
    for (uint32_t i = 0; i < 100; ++i) plat::postMessage({plat::eMsgPaint, i, i * 7});
    plat::headless::injectMouse(3, 4);
    plat::postMessage({plat::eMsgActivateApp, 0, 0});
    auto msgs = drain();
    ASSERT_EQ(msgs.size(), 102u);
    for (uint32_t i = 0; i < 100; ++i) {
        EXPECT_EQ(msgs[i].kind, plat::eMsgPaint);
        EXPECT_EQ(msgs[i].param1, i);
        EXPECT_EQ(msgs[i].param2, i * 7);
    }
    EXPECT_EQ(msgs[100].kind, plat::eMsgMouseMove);
    EXPECT_EQ(msgs[101].kind, plat::eMsgActivateApp);
    // Draining must leave the queue empty, and peeking at an empty queue reports false instead of
    // waiting.
    plat::SMessage m;
    EXPECT_FALSE(plat::peekMessage(m));
}

// The queue holds 4096 messages. Of the 5000 posted, the first 4096 stay and the last 904 are
// refused; nothing already queued is overwritten, as the numbers 0 and 4095 at the two ends show.
TEST_F(Messages, FullQueueRefusesNewMessages) {
    for (uint32_t i = 0; i < 5000; ++i) plat::postMessage({plat::eMsgPaint, i, 0});
    auto msgs = drain();
    ASSERT_EQ(msgs.size(), 4096u);
    EXPECT_EQ(msgs.front().param1, 0u);
    EXPECT_EQ(msgs.back().param1, 4095u);
}

TEST_F(Messages, KeyDownRepeatAndUp) {
    // The key named here is the Up arrow, code 328, not a release. A second press without a
    // release between them counts as a repeat, which the third argument of keyWord marks in the
    // expected value below.
    plat::headless::injectKey(plat::eKeyUp, true);
    plat::headless::injectKey(plat::eKeyUp, true);       // auto-repeat
    plat::headless::injectKey(plat::eKeyUp, false);
    auto msgs = drain();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].kind, plat::eMsgKeyDown);
    EXPECT_EQ(msgs[0].param2, plat::keyWord(328));
    EXPECT_EQ(msgs[1].kind, plat::eMsgKeyDown);
    EXPECT_EQ(msgs[1].param2, plat::keyWord(328, false, true));
    EXPECT_EQ(msgs[2].kind, plat::eMsgKeyUp);
    EXPECT_EQ(codeOf(msgs[2]), 328);
    // The extended flag sits in bit 24; the plain scan code in bits 16..22.
    EXPECT_EQ((msgs[0].param2 >> 16) & 127, 0x48u);
    // Code 328 is 256 + 72: the low seven bits give 72, or 0x48, and the 256 lands in bit 24 of
    // the parameter.
    EXPECT_EQ((msgs[0].param2 >> 24) & 1, 1u);
}

TEST_F(Messages, ControlKeysQueueTheirCharactersAfterTheKey) {
    struct SCase {
        int code;
        uint32_t ch;
    } cases[] = {{1, 27}, {14, 8}, {15, 9}, {28, 13}, {284, 13}};
    for (const SCase& c : cases) {
        plat::headless::injectKey(c.code, true);
        // Releasing the key in each round keeps the next round's press from starting with a key
        // still held, and gives the third message checked below.
        plat::headless::injectKey(c.code, false);
        auto msgs = drain();
        ASSERT_EQ(msgs.size(), 3u) << c.code;
        EXPECT_EQ(msgs[0].kind, plat::eMsgKeyDown);
        EXPECT_EQ(msgs[1].kind, plat::eMsgChar);
        EXPECT_EQ(msgs[1].param1, c.ch);
        EXPECT_EQ(msgs[2].kind, plat::eMsgKeyUp);
    }
    // A repeated Backspace types again.
    plat::headless::injectKey(14, true);
    plat::headless::injectKey(14, true);
    auto msgs = drain();
    // Two presses without a release give key, character, key, character, so the repeated character
    // is at index 3.
    ASSERT_EQ(msgs.size(), 4u);
    EXPECT_EQ(msgs[3].kind, plat::eMsgChar);
    EXPECT_EQ(msgs[3].param1, 8u);
}

// The right Ctrl key is used, so it must count as Ctrl just as the left one does. D, A and Z give
// 4, 1 and 26; X comes after Ctrl is released and must add nothing.
TEST_F(Messages, CtrlLettersTypeOneToTwentySix) {
    plat::headless::injectKey(plat::eKeyRightCtrl, true);
    plat::headless::injectKey(32, true);    // D
    plat::headless::injectKey(32, false);
    plat::headless::injectKey(30, true);    // A
    plat::headless::injectKey(44, true);    // Z
    plat::headless::injectKey(plat::eKeyRightCtrl, false);
    plat::headless::injectKey(45, true);    // X without Ctrl: no character from the key
    std::vector<uint32_t> chars;
    for (const auto& m : drain())
        if (m.kind == plat::eMsgChar) chars.push_back(m.param1);
    EXPECT_EQ(chars, (std::vector<uint32_t>{4, 1, 26}));
}

TEST_F(Messages, AltMakesSystemKeysAndAltF4CloseOnlyThroughDefaultHandling) {
    plat::headless::injectKey(plat::eKeyLeftAlt, true);
    plat::headless::injectKey(plat::eKeyF4, true);
    plat::headless::injectKey(plat::eKeyEscape, true);   // Alt+Escape types nothing
    auto msgs = drain();
    // Three presses give exactly three messages, which also shows that no character was queued for
    // Alt+Escape.
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].kind, plat::eMsgSysKeyDown);
    EXPECT_EQ(msgs[1].kind, plat::eMsgSysKeyDown);
    EXPECT_EQ(codeOf(msgs[1]), 62);
    // Bit 29 of the parameter tells that Alt was held during the press.
    EXPECT_NE(msgs[1].param2 & (1u << 29), 0u);
    EXPECT_EQ(msgs[2].kind, plat::eMsgSysKeyDown);

    // The window procedure keeps Alt+F4; passed on, it closes the window once.
    plat::defaultHandling(msgs[0]);
    EXPECT_TRUE(drain().empty());
    plat::defaultHandling(msgs[1]);
    // Handling the same Alt+F4 twice must still give a single destroyed message.
    plat::defaultHandling(msgs[1]);
    msgs = drain();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].kind, plat::eMsgDestroyed);

    // Ctrl+Alt (AltGr) keys are plain key messages.
    plat::headless::injectKey(plat::eKeyLeftCtrl, true);
    plat::headless::injectKey(16, true);
    msgs = drain();
    ASSERT_EQ(msgs.size(), 2u);
    EXPECT_EQ(msgs[1].kind, plat::eMsgKeyDown);
}

// The position is packed with x in the low 16 bits and y in the high 16. Button messages repeat
// the last mouse position.
TEST_F(Messages, MouseMessagesCarryThePosition) {
    plat::headless::injectMouse(639, 479);
    plat::headless::injectButton(1, true);
    plat::headless::injectButton(3, true);
    plat::headless::injectButton(2, false);
    plat::setCursorPosition(10, 20);
    auto msgs = drain();
    ASSERT_EQ(msgs.size(), 5u);
    EXPECT_EQ(msgs[0].kind, plat::eMsgMouseMove);
    EXPECT_EQ(msgs[0].param2, 639u | 479u << 16);
    EXPECT_EQ(msgs[1].kind, plat::eMsgButtonDown);
    EXPECT_EQ(msgs[1].param1, 1u);
    EXPECT_EQ(msgs[1].param2, 639u | 479u << 16);
    // The button is given as a bit, not as its number: button 3 becomes 1 << 2 = 4, while buttons
    // 1 and 2 happen to keep their values.
    EXPECT_EQ(msgs[2].param1, 4u);
    EXPECT_EQ(msgs[3].kind, plat::eMsgButtonUp);
    EXPECT_EQ(msgs[3].param1, 2u);
    // Moving the cursor from the program queues a move message too, just as an injected mouse move
    // does.
    EXPECT_EQ(msgs[4].kind, plat::eMsgMouseMove);
    EXPECT_EQ(msgs[4].param2, 10u | 20u << 16);
}

TEST_F(Messages, TypedTextQueuesItsBytes) {
    plat::headless::injectText("a\xE9!");
    auto msgs = drain();
    ASSERT_EQ(msgs.size(), 3u);
    EXPECT_EQ(msgs[0].param1, uint32_t('a'));
    // The byte must arrive as 0xE9; widened from a signed char it would become 0xFFFFFFE9.
    EXPECT_EQ(msgs[1].param1, 0xE9u);
    EXPECT_EQ(msgs[2].param1, uint32_t('!'));
}

TEST_F(Messages, WindowCreationActivates) {
    ASSERT_TRUE(plat::createWindow("Grimholt Editor", "Grimholt Editor"));
    auto msgs = drain();
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].kind, plat::eMsgActivateApp);
    EXPECT_EQ(msgs[0].param1, 1u);
    // The buffer starts non-empty so that the check below proves the call writes an empty string
    // when it has no name to give.
    char name[64] = "x";
    EXPECT_EQ(plat::hostKeyName(1, name, sizeof(name)), 0);   // headless: no host names
    EXPECT_STREQ(name, "");
}

TEST_F(Messages, BoxesAnswerWhatTheTestSet) {
    EXPECT_EQ(plat::messageBox("first", "Grimholt Editor", plat::eBoxOkCancel), plat::eAnswerOk);
    // The answer set here goes to the second box; the third must come back as OK again. Boxes are
    // counted whether or not an answer was set for them.
    plat::headless::setBoxAnswer(plat::eAnswerCancel);
    EXPECT_EQ(plat::messageBox("second", "Grimholt Editor", plat::eBoxOkCancel | plat::eBoxWarning),
              plat::eAnswerCancel);
    EXPECT_EQ(plat::messageBox("third", "Grimholt Editor", plat::eBoxOk), plat::eAnswerOk);
    EXPECT_EQ(plat::headless::boxCount(), 3);
    EXPECT_STREQ(plat::headless::lastBoxText(), "third");
}

TEST_F(Messages, JoystickIsWhatTheTestSet) {
    plat::SJoyCaps caps;
    plat::SJoyPos pos;
    // Until a test sets a joystick, both queries fail, so code under test must cope with having
    // none.
    EXPECT_FALSE(plat::joystickCaps(0, caps));
    EXPECT_FALSE(plat::joystickPosition(0, pos));
    plat::headless::setJoystick(true, {true, 6}, {100, 200, 5, 9000});
    ASSERT_TRUE(plat::joystickCaps(0, caps));
    EXPECT_TRUE(caps.hasPov);
    EXPECT_EQ(caps.buttons, 6);
    ASSERT_TRUE(plat::joystickPosition(0, pos));
    EXPECT_EQ(pos.x, 100u);
    EXPECT_EQ(pos.y, 200u);
    EXPECT_EQ(pos.buttons, 5u);
    EXPECT_EQ(pos.pov, 9000u);
    // Only joystick 0 is set, so asking for index 1 still fails.
    EXPECT_FALSE(plat::joystickCaps(1, caps));
}

} // namespace
