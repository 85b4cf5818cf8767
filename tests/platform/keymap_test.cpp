// keymap_test.cpp - the key-code table, the characters keys type and the Windows-1252 text.
#include "platform/keymap.h"

#include <gtest/gtest.h>

namespace {

// Checks the keyboard and text conversions against tables of expected values. Host key names and
// scancodes are turned into the program's codes and back, with 0 standing for no key in both
// directions. Codes then feed the control-character and US-letter lookups, which also answer 0
// when there is nothing to type. The last tests convert text between UTF-8 and Windows-1252, where
// characters without a counterpart are dropped instead of replaced. The tests share only constant
// tables, so they can run in any order.
struct SNamedKey {
    const char* hostName;   // the host's (SDL's) name of the physical key
    int code;               // the program's code, as its key-name table numbers it
};

// Every key the program's key-name table names, by the physical key that gives it.
const SNamedKey NAMED_KEYS[] = {
    {"Escape", 1}, {"1", 2}, {"2", 3}, {"3", 4}, {"4", 5}, {"5", 6}, {"6", 7}, {"7", 8},
    {"8", 9}, {"9", 10}, {"0", 11}, {"-", 12}, {"=", 13}, {"Backspace", 14}, {"Tab", 15},
    {"Q", 16}, {"W", 17}, {"E", 18}, {"R", 19}, {"T", 20}, {"Y", 21}, {"U", 22}, {"I", 23},
    {"O", 24}, {"P", 25}, {"[", 26}, {"]", 27}, {"Return", 28}, {"Left Ctrl", 29},
    {"A", 30}, {"S", 31}, {"D", 32}, {"F", 33}, {"G", 34}, {"H", 35}, {"J", 36}, {"K", 37},
    {"L", 38}, {";", 39}, {"'", 40}, {"`", 41}, {"Left Shift", 42},
    {"Z", 44}, {"X", 45}, {"C", 46}, {"V", 47}, {"B", 48}, {"N", 49}, {"M", 50}, {",", 51},
    {".", 52}, {"/", 53}, {"Right Shift", 54}, {"Keypad *", 55}, {"Left Alt", 56},
    {"Space", 57}, {"CapsLock", 58},
    {"F1", 59}, {"F2", 60}, {"F3", 61}, {"F4", 62}, {"F5", 63}, {"F6", 64}, {"F7", 65},
    {"F8", 66}, {"F9", 67}, {"F10", 68}, {"Pause", 69}, {"ScrollLock", 70},
    {"Keypad 7", 71}, {"Keypad 8", 72}, {"Keypad 9", 73}, {"Keypad -", 74}, {"Keypad 4", 75},
    {"Keypad 5", 76}, {"Keypad 6", 77}, {"Keypad +", 78}, {"Keypad 1", 79}, {"Keypad 2", 80},
    {"Keypad 3", 81}, {"Keypad 0", 82}, {"Keypad .", 83}, {"F11", 87}, {"F12", 88},
    {"Keypad Enter", 284}, {"Right Ctrl", 285}, {"Keypad /", 309}, {"Right Alt", 312},
    {"Numlock", 325}, {"Home", 327}, {"Up", 328}, {"PageUp", 329}, {"Left", 331},
    {"Right", 333}, {"End", 335}, {"Down", 336}, {"PageDown", 337}, {"Insert", 338},
    {"Delete", 339},
};

TEST(KeyMap, EveryNamedKeyHasItsCode) {
    for (const SNamedKey& k : NAMED_KEYS) {
        EXPECT_EQ(plat::keyCodeFromHostName(k.hostName), k.code) << k.hostName;
        // The way back finds the same physical key.
        int sc = plat::scancodeFromKeyCode(k.code);
        // This check comes before the round trip because 0 means the code leads to no key; the
        // name is printed so that a failing row can be found.
        EXPECT_NE(sc, 0) << k.hostName;
        EXPECT_EQ(plat::keyCodeFromScancode(sc), k.code) << k.hostName;
    }
}

// These rows cover codes missing from NAMED_KEYS, such as 43, 89 and 100. An extended key adds 256
// to its make code, so PrintScreen is 256 + 0x37 = 311. Only the direction from name to code is
// checked here.
TEST(KeyMap, UnnamedKeysUseTheirMakeCodePlusExtendedFlag) {
    const SNamedKey others[] = {
        {"\\", 43}, {"PrintScreen", 256 + 0x37}, {"Left GUI", 256 + 0x5B},
        {"Right GUI", 256 + 0x5C}, {"Application", 256 + 0x5D}, {"Keypad =", 89}, {"F13", 100}};
    for (const SNamedKey& k : others)
        EXPECT_EQ(plat::keyCodeFromHostName(k.hostName), k.code) << k.hostName;
}

TEST(KeyMap, CodesAreUniqueAndInRange) {
    // Walks the scancodes from 1 to 511. If two scancodes shared a code, the way back could return
    // only one of them, and the comparison would fail for the other.
    for (int sc = 1; sc < 512; ++sc) {
        int code = plat::keyCodeFromScancode(sc);
        // Many scancodes may have no key code; 0 marks them and they are no error.
        if (!code) continue;
        // Codes must fit in nine bits, because key messages carry them in a nine-bit field.
        EXPECT_LT(code, 512);
        EXPECT_EQ(plat::scancodeFromKeyCode(code), sc) << "code " << code << " given twice";
    }
    EXPECT_EQ(plat::keyCodeFromHostName("no such key"), 0);
    EXPECT_EQ(plat::keyCodeFromHostName(""), 0);
    EXPECT_EQ(plat::keyCodeFromScancode(0), 0);
}

// One key press and the character it should type. The letter is the lowercase letter of the key,
// or 0 if it has none; an expected value of 0 means that the press types nothing.
struct SCharCase {
    int code;
    int letter;
    bool ctrl, alt;
    int expected;
};

// With Ctrl alone, a letter gives its place in the alphabet: 'd' - 'a' + 1 = 4 and 'z' - 'a' + 1 =
// 26. Alt suppresses the character in every row that has it, even for Escape and Enter.
TEST(KeyMap, ControlKeysTypeTheirCharacters) {
    const SCharCase cases[] = {
        {1, 0, false, false, 27},      // Escape
        {14, 0, false, false, 8},      // Backspace
        {15, 0, false, false, 9},      // Tab
        {28, 0, false, false, 13},     // Enter
        {284, 0, false, false, 13},    // keypad Enter
        {30, 'a', true, false, 1},     // Ctrl+A
        {32, 'd', true, false, 4},     // Ctrl+D
        {38, 'l', true, false, 12},    // Ctrl+L
        {44, 'z', true, false, 26},    // Ctrl+Z
        {30, 'a', false, false, 0},    // plain letters come as text, not from here
        {30, 'a', true, true, 0},      // Ctrl+Alt is AltGr: no control character
        {1, 0, false, true, 0},        // Alt+Escape: a system key
        {28, 0, false, true, 0},       // Alt+Enter
        {59, 0, true, false, 0},       // Ctrl+F1
        {2, 0, true, false, 0},        // Ctrl+1
    };
    for (const SCharCase& c : cases)
        EXPECT_EQ(plat::controlCharacter(c.code, c.letter, c.ctrl, c.alt), c.expected)
            << "code " << c.code << " ctrl " << c.ctrl << " alt " << c.alt;
}

TEST(KeyMap, UsLettersOfKeyCodes) {
    EXPECT_EQ(plat::usLetterOfKeyCode(16), 'q');
    EXPECT_EQ(plat::usLetterOfKeyCode(30), 'a');
    EXPECT_EQ(plat::usLetterOfKeyCode(38), 'l');
    EXPECT_EQ(plat::usLetterOfKeyCode(50), 'm');
    // Codes 26, 39 and 51 are '[', ';' and ',', which sit next to the letter rows and would show a
    // range that runs too far.
    EXPECT_EQ(plat::usLetterOfKeyCode(26), 0);
    EXPECT_EQ(plat::usLetterOfKeyCode(39), 0);
    EXPECT_EQ(plat::usLetterOfKeyCode(1), 0);
    EXPECT_EQ(plat::usLetterOfKeyCode(51), 0);
    // The count over all 512 codes catches a missing or surplus letter that the samples above
    // would not touch.
    int letters = 0;
    for (int code = 0; code < 512; ++code) letters += plat::usLetterOfKeyCode(code) != 0;
    EXPECT_EQ(letters, 26);
}

TEST(KeyMap, TextBecomesWindows1252) {
    EXPECT_EQ(plat::cp1252FromUtf8("abc XYZ ~"), "abc XYZ ~");
    EXPECT_EQ(plat::cp1252FromUtf8("\xC3\xA9t\xC3\xA9"), "\xE9t\xE9");        // été
    EXPECT_EQ(plat::cp1252FromUtf8("\xE2\x82\xAC"), "\x80");                   // euro sign
    EXPECT_EQ(plat::cp1252FromUtf8("\xC5\xB8"), "\x9F");                       // Y diaeresis
    EXPECT_EQ(plat::cp1252FromUtf8("\xC2\xA0\xC3\xBF"), "\xA0\xFF");
    // The literal is split before "b" because a hex escape takes in every hex digit that follows;
    // unsplit, the b would become part of the escape.
    EXPECT_EQ(plat::cp1252FromUtf8("a\xE4\xB8\xAD" "b"), "ab");                // CJK dropped
    EXPECT_EQ(plat::cp1252FromUtf8("a\xF0\x9F\x98\x80" "b"), "ab");            // emoji dropped
    EXPECT_EQ(plat::cp1252FromUtf8("a\x01\x7F" "b"), "ab");                    // controls dropped
    EXPECT_EQ(plat::cp1252FromUtf8("\xC2\x81"), "");                           // C1 control
    EXPECT_EQ(plat::cp1252FromUtf8("a\xC3"), "a");                             // cut sequence
    // A lone continuation byte is dropped. A lead byte followed by something that cannot continue
    // it loses only itself, so the '(' after 0xC3 stays.
    EXPECT_EQ(plat::cp1252FromUtf8("\x80" "a\xC3(b"), "a(b");                  // stray bytes
    // The two bytes would decode to 1 * 64 + 1 = 0x41, but UTF-8 forbids the longer form of a
    // character that fits in one byte.
    EXPECT_EQ(plat::cp1252FromUtf8("\xC1\x81"), "");                           // overlong 'A'
    EXPECT_EQ(plat::cp1252FromUnicode(0x2122), 0x99);
    // As a single character the result is -1 when Windows-1252 has no place for it, since 0 would
    // be a valid byte value.
    EXPECT_EQ(plat::cp1252FromUnicode(0x81), -1);
    EXPECT_EQ(plat::cp1252FromUnicode(0x100), -1);
}

// The second argument lets tab, carriage return and line feed through; other controls such as 0x01
// are dropped even then.
TEST(KeyMap, ClipboardTextKeepsItsLineControls) {
    EXPECT_EQ(plat::cp1252FromUtf8("a\tb\r\nc\x01", true), "a\tb\r\nc");
    EXPECT_EQ(plat::cp1252FromUtf8("a\tb\nc", false), "abc");
}

TEST(KeyMap, Windows1252BecomesUtf8AndBack) {
    EXPECT_EQ(plat::utf8FromCp1252("abc\t\n~"), "abc\t\n~");
    EXPECT_EQ(plat::utf8FromCp1252("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(plat::utf8FromCp1252("\x80"), "\xE2\x82\xAC");
    EXPECT_EQ(plat::utf8FromCp1252("a\x81\x8D\x8F\x90\x9D"
                                   "b"),
              "ab"); // undefined bytes
    // Every defined byte from 0x20 up survives the round trip.
    std::string all;
    // The five undefined bytes vanish on the way to UTF-8, and 0x7F is dropped on the way back, so
    // none of the six could survive. The remaining 218 bytes must return unchanged and in order.
    for (int b = 0x20; b < 0x100; ++b)
        if (b != 0x7F && b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D)
            all.push_back(char(b));
    EXPECT_EQ(plat::cp1252FromUtf8(plat::utf8FromCp1252(all)), all);
}

} // namespace
