// scripttext_test.cpp - the script editor panel's text model: tab columns, the edit actions with
// selection and clipboard, search forwards and backwards with its wrap, the names the mission
// editor inserts, the syntax check's report and saving.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/script.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/scriptfixture.h"
#include "tests/support/dialogs.h"
#include "tests/support/testhome.h"

namespace {

using scripttest::CScriptWorld;

// Drives the text model through editorAction and its neighbours, without a panel, and then reads
// the lines, the cursor, the selection and the status back. All of this lives in the global
// gScript, so SetUp has to clear what an earlier test left there. A test sets the lines first,
// places the cursor with at() and then acts. Cursor lines count from 0, and cursor columns are
// screen columns with tabs expanded, not positions in the string.
class ScriptText : public scripttest::CScriptFixture {
protected:
    void SetUp() override {
        scripttest::CScriptFixture::SetUp();
        SScriptEditor& e = gScript.editor;
        e.cursorLine = e.cursorColumn = 0;
        // An anchor line of -1 means that nothing is selected.
        e.anchorLine = e.anchorColumn = -1;
        e.insertMode = 1;
        e.vScroll.position = e.hScroll.position = 0;
        e.longestLine = 0;
        e.searchText[0] = '\0';
        e.status.clear();
        gScript.editor.visibleLines = 10;
        gScript.editor.visibleColumns = 40;
    }
    // Replaces the lines only. The cursor stays where it was, perhaps below the new text, so a
    // test that depends on it calls at() afterwards.
    static void setText(const std::vector<std::string>& lines) {
        gScript.text.freeAll();
        for (const std::string& line : lines) gScript.text.add(line.c_str());
    }
    static std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (int i = 0; i < gScript.text.getCount(); ++i) out.push_back(gScript.text.get(i));
        return out;
    }
    static void at(int line, int column) {
        gScript.editor.cursorLine = line;
        gScript.editor.cursorColumn = column;
        // The line alone decides whether there is a selection, so the anchor's column can keep its
        // old value.
        gScript.editor.anchorLine = -1;
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST_F(ScriptText, TabsAdvanceToMultiplesOfEight) {
    setText({"\tx", "ab\tc"});
    EXPECT_EQ(gScript.editorIndex2X(1, 0), 8);
    // In "ab\tc" the tab stands at column 2 and reaches to 8, so "c" is at 8. Past the end each
    // index is one column: the end, index 4, is at 9, and index 6 is at 11.
    EXPECT_EQ(gScript.editorIndex2X(3, 1), 8);
    EXPECT_EQ(gScript.editorIndex2X(6, 1), 11); // virtual blanks
    EXPECT_EQ(gScript.editorX2Index(8, 0), 1);
    // A column inside a tab belongs to the tab itself, index 0. Column 12 is three past the end of
    // "\tx", which is index 2 at column 9, so it gives 5.
    EXPECT_EQ(gScript.editorX2Index(5, 0), 0);
    EXPECT_EQ(gScript.editorX2Index(12, 0), 5);
    at(0, 9);
    // Action 0 moves left. From 9 it steps over the "x" to 8, then over the whole tab to 0, and
    // stays there at the start of the text.
    gScript.editorAction(0, 0);
    EXPECT_EQ(gScript.editor.cursorColumn, 8);
    gScript.editorAction(0, 0);
    EXPECT_EQ(gScript.editor.cursorColumn, 0);
    gScript.editorAction(0, 0);
    EXPECT_EQ(gScript.editor.cursorColumn, 0);
    EXPECT_NE(testhome::fatalTextOf([] {
                  gScript.editorX2Index(0, -1);
              }).find("CScript::editorX2Index - invalid y"),
              std::string::npos);
    EXPECT_NE(testhome::fatalTextOf([] {
                  gScript.editorAction(19, 7);
              }).find("CScript::editorAction - unknown action: 19 parm 7"),
              std::string::npos);
    EXPECT_NE(testhome::fatalTextOf([] {
                  gScript.editorPutLine(12);
              }).find("CScript::editorPutLine - invalid line number"),
              std::string::npos);
}

TEST_F(ScriptText, EditActionsChangeTheText) {
    struct SCase {
        const char* what;
        Lines before;
        int line, column, action;
        Lines after;
        int cursorLine, cursorColumn;
    } cases[] = {
        {"delete joins", {"a", "b", "c", "dd", "e"}, 2, 1, 17, {"a", "b", "cdd", "e"}, 2, 1},
        {"delete past the end pads", {"ab", "cd"}, 0, 4, 17, {"ab  cd"}, 0, 4},
        {"delete inside", {"abc"}, 0, 1, 17, {"ac"}, 0, 1},
        {"backspace inside", {"abc"}, 0, 2, 16, {"ac"}, 0, 1},
        {"backspace joins", {"ab", "cd"}, 1, 0, 16, {"abcd"}, 0, 2},
        {"new line splits", {"abcd"}, 0, 2, 18, {"ab", "cd"}, 1, 0},
        {"new line past the end", {"a"}, 2, 0, 18, {"a", "", "", ""}, 3, 0},
        {"end of line", {"\tab"}, 0, 0, 7, {"\tab"}, 0, 10},
        {"end of text", {"a", "b"}, 0, 0, 9, {"a", "b"}, 3, 0},
    };
    for (const SCase& c : cases) {
        setText(c.before);
        at(c.line, c.column);
        gScript.editorAction(c.action, 0);
        EXPECT_EQ(lines(), c.after) << c.what;
        EXPECT_EQ(gScript.editor.cursorLine, c.cursorLine) << c.what;
        EXPECT_EQ(gScript.editor.cursorColumn, c.cursorColumn) << c.what;
    }
}

TEST_F(ScriptText, SelectionCutCopyAndPasteRoundTrip) {
    setText({"first line", "second", "third"});
    at(0, 6);
    gScript.editorAction(3, 1); // down with Shift: from (0, 6) to (1, 6)
    // Right with Shift goes to column 7, one past the six letters of "second". That virtual blank
    // is selected too and becomes a real one in the clipboard, which is why the pasted line reads
    // "second ".
    gScript.editorAction(1, 1);
    EXPECT_EQ(gScript.editor.anchorLine, 0);
    gScript.editorAction(13, 0);
    EXPECT_STREQ(gEdTools->getClipboardText(), "line\nsecond ");
    // Action 12 cuts where 13 only copied. What is left of the first and last selected lines
    // becomes one line, and the cursor goes to the start of the selection.
    gScript.editorAction(12, 0);
    EXPECT_EQ(lines(), (Lines{"first ", "third"}));
    EXPECT_EQ(gScript.editor.cursorColumn, 6);
    EXPECT_EQ(gScript.editor.anchorLine, -1);
    gScript.editorAction(14, 0);
    EXPECT_EQ(lines(), (Lines{"first line", "second ", "third"}));
    EXPECT_EQ(gScript.editor.cursorLine, 1);
    EXPECT_EQ(gScript.editor.cursorColumn, 7);
    // "\r\n" counts as one line break. The piece after the last break goes in front of the rest of
    // the cursor's line, giving "ythird".
    gEdTools->setClipboardText("x\r\ny");
    at(2, 0);
    gScript.editorAction(14, 0);
    EXPECT_EQ(lines(), (Lines{"first line", "second ", "x", "ythird"}));
    // A move without Shift clears the selection.
    gScript.editorAction(1, 1);
    gScript.editorAction(1, 0);
    EXPECT_EQ(gScript.editor.anchorLine, -1);
    // Pasting into a full line is refused.
    setText({std::string(SCRIPT_EDITOR_LINE_MAX, 'a')});
    gEdTools->setClipboardText("b");
    at(0, 0);
    gScript.editorAction(14, 0);
    EXPECT_EQ(std::string(gScript.text.get(0)).size(), static_cast<size_t>(SCRIPT_EDITOR_LINE_MAX));
}

TEST_F(ScriptText, SearchFindsSelectsAndWraps) {
    setText({"wait(1)", "Goto a", "x", "b goto", "goto c"});
    copyString(gScript.editor.searchText, SCRIPT_SEARCH_SIZE, "GOTO");
    at(0, 0);
    // The arguments are the start column, the start line and 1 for backwards. A match leaves the
    // cursor at its start and the anchor at its end, here columns 0 and 4, and letter case is
    // ignored.
    ASSERT_EQ(gScript.editorSearch(0, 0, 0), 1);
    EXPECT_EQ(gScript.editor.cursorLine, 1);
    EXPECT_EQ(gScript.editor.cursorColumn, 0);
    EXPECT_EQ(gScript.editor.anchorColumn, 4);
    EXPECT_EQ(gScript.editor.status, "Found GOTO");
    // Starting one column past the last match's start keeps the search from finding the same match
    // again.
    ASSERT_EQ(gScript.editorSearch(1, 1, 0), 1);
    EXPECT_EQ(gScript.editor.cursorLine, 3);
    EXPECT_EQ(gScript.editor.cursorColumn, 2);
    ASSERT_EQ(gScript.editorSearch(3, 3, 0), 1);
    EXPECT_EQ(gScript.editor.cursorLine, 4);
    ASSERT_EQ(gScript.editorSearch(1, 4, 0), 1); // wraps to the top
    EXPECT_EQ(gScript.editor.cursorLine, 1);
    // Backwards: a match at a line's very start.
    ASSERT_EQ(gScript.editorSearch(1, 3, 1), 1);
    EXPECT_EQ(gScript.editor.cursorLine, 1);
    EXPECT_EQ(gScript.editor.cursorColumn, 0);
    ASSERT_EQ(gScript.editorSearch(-1, 1, 1), 1); // from the end of line 0: wraps to the last
    EXPECT_EQ(gScript.editor.cursorLine, 4);
    copyString(gScript.editor.searchText, SCRIPT_SEARCH_SIZE, "nowhere");
    EXPECT_EQ(gScript.editorSearch(0, 0, 0), 0);
    EXPECT_EQ(gScript.editor.status, "Can't find nowhere");
}

TEST_F(ScriptText, InsertedNamesReplaceTheParameterUnderTheCursor) {
    setText({"walkTo(bob, door1, 2)", "x"});
    // Column 14 is inside "door1", which is replaced whole. "gate" then fills 12 to 15, and the
    // cursor ends just after it at 16.
    at(0, 14);
    gScript.editorInsertText("gate");
    EXPECT_EQ(lines()[0], "walkTo(bob, gate, 2)");
    EXPECT_EQ(gScript.editor.cursorColumn, 16);
    at(1, 1);
    // The line "x" has no parameter, so the text goes in at the cursor without replacing anything.
    gScript.editorInsertText("yz");
    EXPECT_EQ(lines()[1], "xyz");
    EXPECT_EQ(gScript.editor.cursorColumn, 3);
}

TEST_F(ScriptText, SavingTrimsEveryLineButTheCursors) {
    setText({"a  ", "b\t ", "c  "});
    // The cursor's line keeps its trailing blanks, which may be typing in progress; the other
    // lines lose theirs.
    at(1, 0);
    ASSERT_EQ(gScript.editorSave("s.scr"), 1);
    EXPECT_EQ(testhome::readFile("world/s.scr"), "a\nb\t \nc\n");
    gScript.text.freeAll();
    // An empty text is not written, so the earlier file survives.
    EXPECT_EQ(gScript.editorSave("s.scr"), 0);
    EXPECT_EQ(testhome::readFile("world/s.scr"), "a\nb\t \nc\n");
    setText({"z"});
    dialogs::CDialogDriver driver;
    driver.on("Can't create world\\..\\bad", "esc");
    EXPECT_EQ(gScript.editorSave("..\\bad"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

TEST_F(ScriptText, TheSyntaxCheckReportsTheFaultyLineOrTheMissingSounds) {
    setText({"wait(1)", "", "bogusCommand(3)", "end"});
    gScript.editorSyntaxCheck();
    // The cursor goes to the first line that fails. Index 2 is the third line; the blank line
    // before it is no fault.
    EXPECT_EQ(gScript.editor.cursorLine, 2);
    EXPECT_FALSE(gScript.editor.status.empty());
    EXPECT_NE(gScript.editor.status, "Syntax check OK.");
    setText({"wait(1)", "end"});
    gScript.editorSyntaxCheck();
    EXPECT_EQ(gScript.editor.status, "Syntax check OK.");
    setText({"say(bob, nosuch1.wav, hi)", "say(bob, nosuch2.wav, ho)", "end"});
    dialogs::CDialogDriver driver;
    driver.on("The following sound files are missing.", "esc");
    gScript.editorSyntaxCheck();
    EXPECT_EQ(gScript.editor.status, "2 sound files missing.");
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // The list of missing sounds is global and has to be empty again once the report is done.
    EXPECT_TRUE(gScriptShared.missingSounds.empty());
}
