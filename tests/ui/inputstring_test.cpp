// inputstring_test.cpp - the line editor (sizes, insertion into a full text, selection keys,
// clipboard keys, Delete, paste) and the toolkit's prompts driven by input scripts: text,
// number, vector and file-name input with their error boxes; a golden image of a line editor
// with a selection.
#include "tests/ui/edtools_testutil.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "actors/vector.h"
#include "foundation/strutil.h"
#include "tests/support/dialogs.h"
#include "ui/inputstring.h"

namespace {

using edtest::CToolkitTest;
using Events = std::vector<std::pair<int, std::string>>;

class LineEditor : public CToolkitTest {
protected:
    // Presses a key (scan code) as the keyboard object would report it, with `held` down.
    static void press(int code, std::vector<int> held = {}) {
        for (int h : held) gKeyboard->pressKey(h);
        gKeyboard->pressKey(code);
        mEditor.handleEditKeys();
        for (int h : held) gKeyboard->releaseKey(h);
        gKeyboard->releaseKey(code);
    }
    static std::string text() { return std::string(mEditor.text, size_t(mEditor.length)); }
    static inline CInputString mEditor;
};

TEST_F(LineEditor, SizesAreLimited) {
    struct SCase {
        int size, expected;
    } cases[] = {{300, 299}, {1000, 299}, {-1, 299}, {299, 299}, {20, 20}, {1, 1}, {0, 0}};
    for (const SCase& c : cases) {
        mEditor.init(nullptr, c.size, 0);
        EXPECT_EQ(mEditor.size, c.expected) << c.size;
    }
    // Size 1 takes nothing, typed or given.
    mEditor.init("abc", 1, 0);
    EXPECT_EQ(mEditor.length, 0);
    mEditor.insertChar('a', 1);
    EXPECT_EQ(text(), "");
    // An initial text is cut to size - 1 characters and starts wholly selected.
    mEditor.init("abcdefgh", 5, 0);
    EXPECT_EQ(text(), "abcd");
    EXPECT_EQ(mEditor.cursor, 4);
    EXPECT_EQ(mEditor.anchor, 0);
    // A full buffer: 298 characters at most.
    const std::string many(400, 'x');
    mEditor.init(many.c_str(), 300, 0);
    EXPECT_EQ(mEditor.length, 298);
}

TEST_F(LineEditor, AFullTextTakesCharactersBeforeItsEndOnly) {
    mEditor.init("abcd", 5, 0);
    mEditor.insertChar('x', 1); // cursor at the end: ignored
    EXPECT_EQ(text(), "abcd");
    mEditor.cursor = 1;
    mEditor.insertChar('x', 1); // before the end: the last character falls off
    EXPECT_EQ(text(), "axbc");
    EXPECT_EQ(mEditor.cursor, 2);
    mEditor.insertChar('y', 0);
    EXPECT_EQ(text(), "axyb");
    EXPECT_EQ(mEditor.cursor, 2);
    EXPECT_EQ(mEditor.text[4], 0);
}

TEST_F(LineEditor, SelectionKeys) {
    mEditor.init("abcdef", 100, 0);
    press(71); // Home drops the initial selection
    EXPECT_EQ(mEditor.cursor, 0);
    EXPECT_EQ(mEditor.anchor, 0);
    for (int i = 0; i < 3; ++i) press(77, {42}); // Shift+Right three times
    EXPECT_EQ(mEditor.selectionStart(), 0);
    EXPECT_EQ(mEditor.selectionEnd(), 3);
    press(75); // Left drops it
    EXPECT_EQ(mEditor.cursor, 2);
    EXPECT_EQ(mEditor.anchor, 2);

    press(83); // Delete removes the character under the cursor
    EXPECT_EQ(text(), "abdef");
    press(79); // End, then Delete at the end does nothing
    press(83);
    EXPECT_EQ(text(), "abdef");
    EXPECT_EQ(mEditor.cursor, 5);

    press(75, {42}); // Shift+Left, then Ctrl+Right keeps the selection
    press(77, {29});
    EXPECT_EQ(mEditor.anchor, 5);
    press(83, {29}); // Ctrl+Delete removes the selection (nothing here)
    EXPECT_EQ(text(), "abdef");
    mEditor.backspace();
    EXPECT_EQ(text(), "abde");
    EXPECT_EQ(mEditor.cursor, 4);
}

TEST_F(LineEditor, ClipboardKeys) {
    mEditor.init("hello world", 100, 0);
    press(71);
    for (int i = 0; i < 5; ++i) press(77, {42});
    press(46, {29}); // Ctrl+C
    EXPECT_STREQ(gEdTools->getClipboardText(), "hello");
    EXPECT_EQ(text(), "hello world");
    press(45, {29}); // Ctrl+X
    EXPECT_EQ(text(), " world");
    press(79);
    press(47, {29}); // Ctrl+V
    EXPECT_EQ(text(), " worldhello");

    for (int i = 0; i < 5; ++i) press(75, {42});
    press(83, {42}); // Shift+Delete cuts
    EXPECT_EQ(text(), " world");
    press(71);
    press(82, {42}); // Shift+Insert pastes
    EXPECT_EQ(text(), "hello world");
    press(82, {29}); // Ctrl+Insert copies (no selection: nothing)
    EXPECT_STREQ(gEdTools->getClipboardText(), "hello");

    // Pasting keeps printable characters, turns a tab into a blank and drops the rest.
    gEdTools->setClipboardText("a\tb\nc\xE9");
    mEditor.init(nullptr, 100, 0);
    mEditor.paste();
    EXPECT_EQ(text(), "a bc");
    EXPECT_EQ(mEditor.anchor, mEditor.cursor);
}

TEST_F(LineEditor, HiddenTextMeasuresStars) {
    mEditor.init("secret", 100, 1);
    EXPECT_EQ(mEditor.calcX(3), gEdFont->getTextWidth("***"));
    mEditor.hidden = 0;
    EXPECT_EQ(mEditor.calcX(3), gEdFont->getTextWidth("sec"));
    EXPECT_EQ(mEditor.calcX(-2), 0);
    EXPECT_EQ(mEditor.calcX(50), gEdFont->getTextWidth("secret"));
}

// ---------------------------------------------------------------------------------------------
// Prompts
// ---------------------------------------------------------------------------------------------

class Prompts : public CToolkitTest {};

TEST_F(Prompts, TextInputReplacesOrExtendsItsInitialText) {
    struct SCase {
        Events input;
        int flags;
        int result;
        const char* text;
    } cases[] = {
        {{{2, "char new"}, {3, "key 28"}}, 1, 1, "new"},                // replaces
        {{{2, "key 335"}, {3, "char !"}, {4, "key 28"}}, 1, 1, "old!"}, // End keeps it
        {{{2, "char abc"}, {3, "key 14"}, {4, "key 28"}}, 0, 1, "ab"},  // Backspace
        {{{2, "char abc"}, {3, "key 1"}}, 0, 0, "old"},                 // Escape
        {{{2, "char abc"}, {3, "key 15"}, {4, "key 28"}}, 0, 0, "old"}, // Enter on Cancel
        {{{2, "down 42"}, {3, "key 15"}, {4, "up 42"}, {5, "key 15"}, {6, "key 28"}}, 1, 1, "old"},
    };
    for (const SCase& c : cases) {
        char buffer[16] = "old";
        script(c.input);
        EXPECT_EQ(gEdTools->inputString("Name", buffer, sizeof buffer, c.flags), c.result)
            << c.input.front().second;
        EXPECT_STREQ(buffer, c.text) << c.input.front().second;
        EXPECT_EQ(gEdToolsState.windowCount, 0);
    }
    // The answer is cut to the caller's buffer.
    char small[4] = "";
    script({{2, "char abcdefgh"}, {3, "key 28"}});
    EXPECT_EQ(gEdTools->inputString("Name", small, sizeof small, 0), 1);
    EXPECT_STREQ(small, "abc");
}

TEST_F(Prompts, LineEditorGolden) {
    edtest::startClock(0x40000, edtest::STEADY_STEP); // the cursor shows
    char buffer[64] = "hello world";
    script({{2, "key 327"},
            {3, "down 42"},
            {4, "key 333"},
            {6, "key 333"},
            {8, "key 333"},
            {10, "up 42"},
            {12, "key 28"}});
    EXPECT_EQ(gEdTools->inputString("Type a name", buffer, sizeof buffer, 1), 1);
    expectShown("toolkit_lineeditor", 55, 200, 585, 278);
}

// One answer typed into a prompt: the text and Enter, then Enter again to close an error box
// and Escape to leave the repeated question.
Events answer(const std::string& typed) {
    return {{2, "char " + typed}, {3, "key 28"}, {8, "key 28"}, {14, "key 1"}};
}

TEST_F(Prompts, IntegersAreCheckedForFormAndRange) {
    struct SCase {
        const char* typed;
        int checkRange;
        int result, value;
        const char* error;
    } cases[] = {
        {"1", 1, 1, 1, ""},
        {"10", 1, 1, 10, ""},
        {"0", 1, 0, 5, "Please enter a valid integer between 1 and 10."},
        {"11", 1, 0, 5, "Please enter a valid integer between 1 and 10."},
        {"12abc", 0, 1, 12, ""},
        {" -7", 0, 1, -7, ""},
        {"-2147483648", 0, 1, -2147483647 - 1, ""},
        {"99999999999", 0, 0, 5, "Please enter a valid integer."},
        {"abc", 0, 0, 5, "Please enter a valid integer."},
        {"--1", 0, 0, 5, "Please enter a valid integer."},
    };
    for (const SCase& c : cases) {
        int value = 5;
        gEdToolsState.messages[eEdError][0] = 0;
        script(answer(c.typed));
        EXPECT_EQ(gEdTools->inputInt("Count", &value, c.checkRange, 1, 10, 0), c.result) << c.typed;
        EXPECT_EQ(value, c.value) << c.typed;
        EXPECT_STREQ(gEdToolsState.messages[eEdError], c.error) << c.typed;
    }
}

TEST_F(Prompts, FloatsDoublesAndVectors) {
    float f = 1.0f;
    script(answer("2.5"));
    EXPECT_EQ(gEdTools->inputFloat("Scale", &f, 1, 0.0f, 10.0f, 0), 1);
    EXPECT_EQ(f, 2.5f);
    script(answer("1e39")); // beyond a float: not a number
    EXPECT_EQ(gEdTools->inputFloat("Scale", &f, 0, 0.0f, 0.0f, 0), 0);
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "Please enter a valid number.");
    script(answer("20"));
    EXPECT_EQ(gEdTools->inputFloat("Scale", &f, 1, 0.5f, 10.0f, 1), 0);
    EXPECT_STREQ(gEdToolsState.messages[eEdError],
                 "Please enter a valid number between 0.5 and 10.");
    EXPECT_EQ(f, 2.5f);

    double d = 0.0;
    script(answer("0.1"));
    EXPECT_EQ(gEdTools->inputDouble("Value", &d, 0, 0.0, 0.0, 0), 1);
    EXPECT_EQ(d, 0.1);
    script(answer("-3"));
    EXPECT_EQ(gEdTools->inputDouble("Value", &d, 1, 0.25, 1.5, 0), 0);
    EXPECT_STREQ(gEdToolsState.messages[eEdError],
                 "Please enter a valid number between 0.25 and 1.5.");

    struct SCase {
        const char* typed;
        int result;
        float x, y, z;
    } vectors[] = {
        {"1,2 3", 1, 1, 2, 3},
        {"1 , 2,3", 1, 1, 2, 3},
        {" -1.5,,2e1   0.25", 1, -1.5f, 20, 0.25f},
        {"1,2", 0, 9, 9, 9},
        {"1;2;3", 0, 9, 9, 9},
        // Not a finite number: refused as the number prompts refuse it.
        {"nan, 0, 0", 0, 9, 9, 9},
        {"1, inf, 0", 0, 9, 9, 9},
        {"1 2 -INF", 0, 9, 9, 9},
        {"1e39 0 0", 0, 9, 9, 9},
    };
    for (const SCase& c : vectors) {
        CVector v(9, 9, 9);
        gEdToolsState.messages[eEdError][0] = 0;
        script(answer(c.typed));
        EXPECT_EQ(gEdTools->inputVector("Position", &v, 0), c.result) << c.typed;
        EXPECT_EQ(v.x, c.x) << c.typed;
        EXPECT_EQ(v.y, c.y) << c.typed;
        EXPECT_EQ(v.z, c.z) << c.typed;
        EXPECT_STREQ(gEdToolsState.messages[eEdError],
                     c.result ? "" : "Please enter a valid vector.")
            << c.typed;
    }
}

TEST_F(Prompts, FileNamesTakeTheDefaultExtensionInUpperCase) {
    struct SCase {
        Events input;
        const char* extension;
        int result;
        const char* name;
    } cases[] = {
        {{{2, "char wall"}, {3, "key 28"}}, "MDL", 1, "WALL.MDL"},
        {{{2, "char wall"}, {3, "key 28"}}, ".MDL", 1, "WALL.MDL"},
        {{{2, "char wall.x"}, {3, "key 28"}}, "MDL", 1, "WALL.X"},
        {{{2, "char a\\b:c/d e"}, {3, "key 28"}}, "", 1, "ABCDE."},
        {{{2, "char abcdefghij"}, {3, "char klmnopqrstuvwxyz"}, {4, "key 28"}},
         "BIN",
         1,
         "ABCDEFGHIJKLMNOPQRS.BIN"},                                  // 19 characters at most
        {{{2, "key 28"}, {4, "char x"}, {5, "key 1"}}, "MDL", 0, ""}, // Enter on empty text
        {{{2, "char wall"}, {3, "key 1"}}, "MDL", 0, ""},
    };
    for (const SCase& c : cases) {
        char buffer[EDTOOLS_FILENAME_SIZE] = "OLD";
        script(c.input);
        EXPECT_EQ(gEdTools->inputFilename("Save as", "models", c.extension, buffer, 0), c.result)
            << c.input.front().second;
        EXPECT_STREQ(buffer, c.name) << c.input.front().second;
        EXPECT_EQ(gEdToolsState.windowCount, 0);
    }
    // Starting from the buffer's text; Enter with a text that has an extension.
    char buffer[EDTOOLS_FILENAME_SIZE] = "door.kfm";
    script({{2, "key 28"}});
    EXPECT_EQ(gEdTools->inputFilename("Save as", nullptr, "MDL", buffer, 1), 1);
    EXPECT_STREQ(buffer, "DOOR.KFM");
}

// NaN compares neither below nor above a range, and an infinity is no number either: each is
// refused with the range text (or the number text without a range), the value unchanged.
TEST_F(Prompts, NumberPromptsRefuseNanAndInfinity) {
    struct SCase {
        const char* typed;
        int checkRange;
        const char* floatError;
        const char* doubleError;
    } cases[] = {
        {"nan", 1, "Please enter a valid number between 0.5 and 10.",
         "Please enter a valid number between 0.25 and 1.5."},
        {"-nan", 1, "Please enter a valid number between 0.5 and 10.",
         "Please enter a valid number between 0.25 and 1.5."},
        {"inf", 1, "Please enter a valid number between 0.5 and 10.",
         "Please enter a valid number between 0.25 and 1.5."},
        {"-infinity", 0, "Please enter a valid number.", "Please enter a valid number."},
        {"NAN", 0, "Please enter a valid number.", "Please enter a valid number."},
    };
    for (const SCase& c : cases) {
        float f = 2.5f;
        script(answer(c.typed));
        EXPECT_EQ(gEdTools->inputFloat("Scale", &f, c.checkRange, 0.5f, 10.0f, 0), 0) << c.typed;
        EXPECT_EQ(f, 2.5f) << c.typed;
        EXPECT_STREQ(gEdToolsState.messages[eEdError], c.floatError) << c.typed;
        double d = 1.0;
        script(answer(c.typed));
        EXPECT_EQ(gEdTools->inputDouble("Value", &d, c.checkRange, 0.25, 1.5, 0), 0) << c.typed;
        EXPECT_EQ(d, 1.0) << c.typed;
        EXPECT_STREQ(gEdToolsState.messages[eEdError], c.doubleError) << c.typed;
    }
}

// A paste into a file-name prompt goes through the characters typing takes; a text that would
// not fit whole, pasted or given, is refused with a box naming it, never cut.
TEST_F(Prompts, FileNamePastesObeyTheTypingFilter) {
    struct SCase {
        const char* name;
        const char* clipboard;
        const char* given; // the buffer's text with flag 1; null: none
        std::vector<std::pair<std::string, std::string>> steps;
        const char* result;
    };
    const std::string longName(25, 'l');
    const std::vector<SCase> cases = {
        {"separators, drive and blanks",
         "..\\..\\evil/x:y z",
         nullptr,
         {{"Save as", "key:29 key:47|enter"}},
         "....EVILXYZ"},
        {"Shift+Insert", "a\\b", nullptr, {{"Save as", "key:42 key:82|enter"}}, "AB.MDL"},
        {"too long to paste",
         longName.c_str(),
         nullptr,
         {{"Save as", "key:29 key:47"},
          {"Error: " + longName + " is too long for this field (at most 19 characters).", "enter"},
          {"Save as", "type:b|enter"}},
         "B.MDL"},
        {"too long a given name",
         "",
         longName.c_str(),
         {{"Error: " + longName + " is too long for this field", "enter"},
          {"Save as", "type:c|enter"}},
         "C.MDL"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        gEdTools->setClipboardText(c.clipboard);
        char buffer[EDTOOLS_FILENAME_SIZE] = "";
        if (c.given) copyString(buffer, sizeof buffer, c.given);
        dialogs::CDialogDriver driver;
        for (const auto& [shown, keys] : c.steps) driver.on(shown, keys);
        EXPECT_EQ(gEdTools->inputFilename("Save as", nullptr, "MDL", buffer, c.given ? 1 : 0), 1);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_STREQ(buffer, c.result);
    }
    gEdTools->setClipboardText(nullptr);
}

} // namespace
