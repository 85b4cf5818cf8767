// input_test.cpp - the keyboard object, the character queue, key names, the mouse helpers and
// the joystick hat mapping.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "foundation/input.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

// Every test runs on the headless backend: no host key names, injected input and joystick.
void useHeadlessHost() {
    // The variable is set, replacing any earlier value, before the backend is asked which mode it
    // is in. If the check below fails, this function returns at once and the reset is skipped.
    setenv("GRIM_HEADLESS", "1", 1);
    ASSERT_TRUE(plat::isHeadless());
    plat::headless::reset();
}

// The queue, the key table and the quit flag are globals shared by all tests in the process. They
// are reset before and after each test, so a test may leave gQuitting set without putting it back.
class Input : public ::testing::Test {
protected:
    void SetUp() override {
        useHeadlessHost();
        resetWindowProcState();
        flushKeyQueue();
    }
    void TearDown() override {
        resetWindowProcState();
        flushKeyQueue();
    }
};

// The queue keeps 19 characters. Pushing the twentieth, 't', drops the oldest, 'a', and not the
// newcomer, so 'b' to 't' remain.
TEST_F(Input, TwentyTypedCharactersLeaveTheLastNineteen) {
    for (int c = 'a'; c < 'a' + 20; ++c) pushKey(c);
    std::string read;
    while (keyWaiting()) read += char(waitKey());
    EXPECT_EQ(read, "bcdefghijklmnopqrst");
}

// The same limit holds when the characters arrive as host input: one pump delivers all twenty, and
// 'A' is lost before anything is read.
TEST_F(Input, TwentyCharactersTypedBetweenTwoPumpsLeaveTheLastNineteen) {
    plat::headless::injectText("ABCDEFGHIJKLMNOPQRST");
    pumpMessages();
    std::string read;
    while (keyWaiting()) read += char(getKey());
    EXPECT_EQ(read, "BCDEFGHIJKLMNOPQRST");
}

// Three rounds of 7 pass 21 characters through a queue that keeps 19, so its positions must wrap.
// At most 7 wait at a time, so none may be lost.
TEST_F(Input, QueueKeepsOrderAcrossTheWrap) {
    for (int round = 0; round < 3; ++round) {
        for (int c = '0'; c < '0' + 7; ++c) pushKey(c);
        std::string read;
        while (keyWaiting()) read += char(waitKey());
        EXPECT_EQ(read, "0123456");
    }
}

// The keyboard object and the free function empty the same queue that pushKey fills.
TEST_F(Input, FlushEmptiesTheQueue) {
    pushKey('x');
    gKeyboard->flush();
    EXPECT_EQ(keyWaiting(), 0);
    pushKey('y');
    flushKeyQueue();
    EXPECT_EQ(keyWaiting(), 0);
}

TEST_F(Input, WaitKeyReturnsZeroWhenQuittingAndNothingIsQueued) {
    // With the quit flag set, an empty queue gives 0 where waitKey would otherwise go on waiting.
    // Callers must take 0 as no character.
    gQuitting = 1;
    EXPECT_EQ(waitKey(), 0);
    pushKey('q');
    EXPECT_EQ(waitKey(), 'q');   // a queued character is still delivered
}

TEST_F(Input, WaitKeyPresentsFramesUntilACharacterArrives) {
    plat::SMessage typed{plat::eMsgChar, 'k', 0};
    // The character is posted as a message, not pushed, so the queue is empty when waitKey starts.
    // It has to pump messages itself to find the 'k', and presents at least one frame on the way.
    plat::postMessage(typed);
    uint32_t frames = plat::frameCount();
    EXPECT_EQ(waitKey(), 'k');
    EXPECT_GE(plat::frameCount(), frames + 1);
}

TEST_F(Input, GetKeyTakesTheLowByteAndUpperCasesLetters) {
    // 0x161 loses its high bits and comes back as 0x61, a lower-case 'a', since getKey does not
    // change case. '{' directly follows 'z' in ASCII and checks the upper end of the letter range;
    // 0xE9 must come back as a positive number, unchanged.
    pushKey(0x161);
    pushKey('z');
    pushKey('{');
    pushKey(0xE9);
    EXPECT_EQ(getKey(), 0x61);
    EXPECT_EQ(getKeyUpper(), 'Z');
    EXPECT_EQ(getKeyUpper(), '{');
    EXPECT_EQ(getKeyUpper(), 0xE9);
}

TEST_F(Input, WasPressedReportsAHeldKeyOnce) {
    gKeyDown[30] = 1;   // the window procedure saw the key go down
    EXPECT_EQ(gKeyboard->isDown(30), 1);
    // wasPressed clears the table entry it reads, while isDown leaves it alone. After this call
    // isDown also gives 0, although the key may still be held, until the entry is set again.
    EXPECT_EQ(gKeyboard->wasPressed(30), 1);
    EXPECT_EQ(gKeyboard->wasPressed(30), 0);
    EXPECT_EQ(gKeyboard->isDown(30), 0);
    gKeyDown[30] = 1;   // an auto-repeat sets it again
    EXPECT_EQ(gKeyboard->wasPressed(30), 1);
}

TEST_F(Input, PressAndReleaseSetTheTableAndBadCodesAreIgnored) {
    gKeyboard->pressKey(514);
    EXPECT_EQ(gKeyDown[514], 1);
    EXPECT_EQ(gKeyboard->isDown(514), 1);
    gKeyboard->releaseKey(514);
    EXPECT_EQ(gKeyDown[514], 0);
    // Valid codes run from 0 to KEY_CODE_COUNT - 1. Outside that range a press is dropped and a
    // query answers 0, so neither touches memory beyond the table.
    gKeyboard->pressKey(-1);
    gKeyboard->pressKey(KEY_CODE_COUNT);
    EXPECT_EQ(gKeyboard->isDown(-1), 0);
    EXPECT_EQ(gKeyboard->isDown(KEY_CODE_COUNT), 0);
    EXPECT_EQ(gKeyboard->wasPressed(100000), 0);
}

// 511 keeps nine bits and 127 keeps seven. Code 285 (RightCtrl) passes the wide mask unchanged,
// but the narrow one turns it into 29 (LeftCtrl), as 285 - 256 = 29.
TEST_F(Input, ExtendedKeyCodesSwitchTheMask) {
    gKeyboard->setExtendedKeyCodes(1);
    EXPECT_EQ(gKeyCodeMask, 511);
    gKeyboard->setExtendedKeyCodes(0);
    EXPECT_EQ(gKeyCodeMask, 127);
}

// Extended keys sit 256 above their plain partners: 28 is Enter and 284 is NumPadEnter, 53 is "/"
// and 309 is NumPad/. Gaps in the table and codes outside it give the same "(invalid key)" text,
// not null.
TEST(KeyNames, BuiltInTable) {
    const struct {
        int code;
        const char* name;
    } cases[] = {
        {1, "Esc"},         {2, "1"},          {13, "="},           {14, "BackSpace"},
        {15, "Tab"},        {16, "Q"},         {27, "]"},           {28, "Enter"},
        {29, "LeftCtrl"},   {30, "A"},         {40, "'"},           {41, "`"},
        {42, "LeftShift"},  {43, "(invalid key)"},                  {44, "Z"},
        {53, "/"},          {54, "RightShift"}, {55, "NumPad*"},    {56, "LeftAlt"},
        {57, "Space"},      {58, "CapsLock"},  {59, "F1"},          {68, "F10"},
        {69, "Pause"},      {70, "ScrollLock"}, {71, "NumPad7"},    {74, "NumPad-"},
        {78, "NumPad+"},    {83, "NumPad."},   {84, "(invalid key)"}, {87, "F11"},
        {88, "F12"},        {89, "(invalid key)"},                  {284, "NumPadEnter"},
        {285, "RightCtrl"}, {309, "NumPad/"},  {312, "RightAlt"},   {325, "NumLock"},
        {327, "Home"},      {328, "Up"},       {329, "PgUp"},       {330, "(invalid key)"},
        {331, "Left"},      {333, "Right"},    {335, "End"},        {336, "Down"},
        {337, "PgDn"},      {338, "Ins"},      {339, "Del"},        {512, "Left Mouse Button"},
        {513, "Right Mouse Button"},           {524, "(invalid key)"}, {0, "(invalid key)"},
        {-5, "(invalid key)"},                 {600, "(invalid key)"},
    };
    for (const auto& c : cases) EXPECT_STREQ(builtInKeyName(c.code), c.name) << c.code;
}

TEST(KeyNames, WithoutHostNamesTheBuiltInTableAnswers) {
    // The reset drops host names set by an earlier test, which would otherwise be preferred to the
    // table.
    useHeadlessHost();
    EXPECT_STREQ(keyName(285), "RightCtrl");
    EXPECT_STREQ(keyName(43), "(invalid key)");
    EXPECT_STREQ(keyName(524), "(invalid key)");
    EXPECT_STREQ(keyName(57), "Space");
}

TEST(KeyNames, MouseButtonsAndUnknownCodesNeverAskTheHost) {
    EXPECT_STREQ(keyName(512), "Left Mouse Button");
    EXPECT_STREQ(keyName(513), "Right Mouse Button");
    EXPECT_STREQ(keyName(524), "(invalid key)");
    EXPECT_STREQ(keyName(-1), "(invalid key)");
}

// A name the host gives beats the built-in table for keyboard codes; the mouse buttons and every
// code of 512 and above (or below 0) never ask the host, whatever it would answer.
TEST(KeyNames, HostNamesBeatTheTableAndButtonsNeverAsk) {
    useHeadlessHost();
    plat::headless::setKeyName(57, "Spacebar");
    plat::headless::setKeyName(285, "Right Control");
    plat::headless::setKeyName(43, "Backslash");
    // These names exist to be ignored: if keyName asked the host for such a code, "host button"
    // would show up in the result.
    for (int code : {512, 513, 524, 600}) plat::headless::setKeyName(code, "host button");
    struct SCase {
        int code;
        const char* name;
        int asks; // host asks the call makes
    };
    // 511 is the last code that asks the host and 512 the first that does not. Codes 1 and 511
    // have no host name here, so both ask once and then fall back to the table.
    const SCase cases[] = {
        {57, "Spacebar", 1},
        {285, "Right Control", 1},
        {43, "Backslash", 1},
        {1, "Esc", 1},
        {511, "(invalid key)", 1},
        {512, "Left Mouse Button", 0},
        {513, "Right Mouse Button", 0},
        {524, "(invalid key)", 0},
        {600, "(invalid key)", 0},
        {-1, "(invalid key)", 0},
    };
    for (const SCase& c : cases) {
        // The counter runs on from case to case, so the difference around one call is compared,
        // not the total.
        const int before = plat::headless::keyNameAsks();
        EXPECT_STREQ(keyName(c.code), c.name) << c.code;
        EXPECT_EQ(plat::headless::keyNameAsks() - before, c.asks) << c.code;
    }
}

TEST(KeyNames, EveryKeyboardCodeHasSomeName) {
    for (int code = 0; code < 512; ++code) {
        const char* name = keyName(code);
        // The check for null ends the test before the next line reads the first character.
        ASSERT_NE(name, nullptr);
        EXPECT_NE(name[0], 0) << code;
    }
}

TEST_F(Input, MouseHelpersStoreThePositionAndClearTheButtons) {
    setMousePos(123, 45);
    EXPECT_EQ(gMouseX, 123);
    EXPECT_EQ(gMouseY, 45);
    // 7 sets the three lowest button bits, so the test shows that all of them are cleared
    // together.
    gMouseButtons = 7;
    clearMouseButtons();
    EXPECT_EQ(gMouseButtons, 0);
}

// The angle is in hundredths of a degree, clockwise from up. Only the four exact quarter turns
// map: up 1, down 2, left 3, right 4. Diagonals, the centred value 0xFFFF and a full turn of 36000
// give 0.
TEST(JoystickHat, Directions) {
    const struct {
        uint32_t pov;
        int direction;
    } cases[] = {{0, 1},     {9000, 4}, {18000, 2}, {27000, 3}, {4500, 0},
                 {31500, 0}, {0xFFFF, 0}, {36000, 0}};
    for (const auto& c : cases) EXPECT_EQ(joystickHatDirection(c.pov), c.direction) << c.pov;
}

class Joystick : public ::testing::Test {
protected:
    void SetUp() override {
        useHeadlessHost();
        gJoystickMode = 1;
        // Starts with 4 buttons, so a test can tell a count that was left alone from one set by
        // initJoystick.
        gJoystick = SJoystick{0, 0, 0, 0, 0, 4};
    }
    void TearDown() override { plat::headless::reset(); }
};

TEST_F(Joystick, NoDeviceTurnsTheJoystickOffAndPollsDoNothing) {
    plat::headless::setJoystick(false, plat::SJoyCaps{}, plat::SJoyPos{});
    EXPECT_NE(initJoystick(), 0);
    EXPECT_EQ(gJoystickMode, 0);
    // A device that appears after the failed start must not be read: the mode is already 0, so the
    // poll leaves x, the buttons and the count of 4 as they were.
    plat::headless::setJoystick(true, plat::SJoyCaps{true, 4}, plat::SJoyPos{5, 6, 1, 0});
    pollJoystick();
    EXPECT_EQ(gJoystick.x, 0);
    EXPECT_EQ(gJoystick.buttons, 0u);
    EXPECT_EQ(gJoystick.buttonCount, 4);
    endJoystick();
}

TEST_F(Joystick, DeviceWithHatIsReadAndItsButtonsCappedAtEight) {
    // The device reports 12 buttons but 8 are kept. Its hat angle of 27000 comes out of the poll
    // as direction 3, left.
    plat::headless::setJoystick(true, plat::SJoyCaps{true, 12},
                                plat::SJoyPos{0x1234, 0x8000, 0x5, 27000});
    EXPECT_EQ(initJoystick(), 0);
    EXPECT_EQ(gJoystick.buttonCount, 8);
    EXPECT_EQ(gJoystick.hasPov, 1);
    gJoystickMode = 2;   // as the player controls set it before each poll
    pollJoystick();
    EXPECT_EQ(gJoystick.x, 0x1234);
    EXPECT_EQ(gJoystick.y, 0x8000);
    EXPECT_EQ(gJoystick.buttons, 0x5u);
    EXPECT_EQ(gJoystick.hat, 3);
}

TEST_F(Joystick, DeviceWithoutHatReadsCentred) {
    // The angle is 0, which would map to direction 1 on a device with a hat. Without one the poll
    // must ignore it and report 0, centred.
    plat::headless::setJoystick(true, plat::SJoyCaps{false, 2}, plat::SJoyPos{1, 2, 0, 0});
    EXPECT_EQ(initJoystick(), 0);
    EXPECT_EQ(gJoystick.buttonCount, 2);
    pollJoystick();
    EXPECT_EQ(gJoystick.hat, 0);
}

} // namespace
