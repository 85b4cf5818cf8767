// scriptpanel_test.cpp - the script editor panel driven with injected keys and mouse: cursor keys
// over tabs, overwrite typing, Delete joining lines, Find and F3 with the wrap, Ctrl+G, the
// clipboard keys, a drag, the command entry (F4), the usage line (F1) and the jump (F6), and the
// panel's and a cross-reference list's golden images.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/mission.h"
#include "actors/script.h"
#include "editors/missions/scripttemplates.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "raster/screen.h"
#include "sets/set.h"
#include "tests/actors/scriptfixture.h"
#include "tests/support/dialogs.h"
#include "ui/fonttable.h"

namespace {

using scripttest::CScriptWorld;

// Runs the script editor inside the global gScript one frame at a time and checks its text,
// cursor, selection, status line and clipboard, and the screen for the two golden images. A test
// loads lines with setText(), places the cursor with at() or the pointer with mouseTo(), and calls
// frame(), which holds the given keys during a single gScript.edit(). Dialogs open and close
// within that call, so a CDialogDriver must have its answers before the frame that needs them.
// Editor, mouse and keyboard state are global and outlive a test, which is why the fixture resets
// them. The constants are the key codes given to pressKey().
constexpr int SHIFT = 42, CTRL = 29, ALT = 56;
constexpr int F = 33, G = 34, X = 45, C = 46, V = 47;
constexpr int F1 = 59, F3 = 61, F4 = 62, F6 = 64;
constexpr int HOME = 71, LEFT = 75, END = 79, DEL = 83, INS = 82;

class ScriptPanel : public scripttest::CScriptFixture {
protected:
    void SetUp() override {
        scripttest::CScriptFixture::SetUp();
        gConsoleFont = gEdFont;
        SScriptEditor& e = gScript.editor;
        e.cursorLine = e.cursorColumn = 0;
        e.anchorLine = e.anchorColumn = -1;
        e.insertMode = 1;
        e.vScroll.position = e.hScroll.position = 0;
        e.searchText[0] = '\0';
        e.status.clear();
        e.dragging = 0;
        e.mouseButtonsBefore = 0;
        gMouseButtons = 0;
        gMouseX = gMouseY = 0;
        flushKeyQueue();
    }
    void TearDown() override {
        gConsoleFont = nullptr;
        gMouseButtons = 0;
        // Releases each key code, whichever ones the test used, so that no held key reaches the
        // next test.
        for (int code = 0; code < KEY_CODE_COUNT; ++code) gKeyboard->releaseKey(code);
        scripttest::CScriptFixture::TearDown();
    }
    // Replaces the whole text and gives the panel its usual window. It does not set the cursor, so
    // a test that loads text again calls at() afterwards. A test wanting another window must set
    // it after this call.
    static void setText(const std::vector<std::string>& lines) {
        gScript.text.freeAll();
        for (const std::string& line : lines) gScript.text.add(line.c_str());
        gScript.editorSetWindow(0, 257, 640, 480);
    }
    static std::string line(int y) { return gScript.text.get(y); }
    // One frame with the keys held (modifiers first) and the characters typed.
    static void frame(std::vector<int> keys = {}, const std::string& typed = "") {
        // Keys go down in the order given and stay down while edit() runs, so a modifier listed
        // first is already held when its key arrives.
        for (int key : keys) gKeyboard->pressKey(key);
        // The cast keeps a character above 127 from becoming a negative code where char is signed.
        for (char c : typed) pushKey(static_cast<unsigned char>(c));
        gScript.edit();
        for (int key : keys) gKeyboard->releaseKey(key);
    }
    // Clearing the anchor line drops a selection left by an earlier step, which the next key would
    // otherwise act on.
    static void at(int y, int x) {
        gScript.editor.cursorLine = y;
        gScript.editor.cursorColumn = x;
        gScript.editor.anchorLine = -1;
    }
    // The screen point of a cell's left edge, mid-height.
    static void mouseTo(int y, int x) {
        const SScriptEditor& e = gScript.editor;
        // One pixel to the right of the edge puts the point inside the cell. Scroll positions are
        // not added, so y and x are text positions just while the panel is unscrolled, as SetUp
        // leaves it.
        gMouseX = e.textLeft + x * e.charWidth + 1;
        gMouseY = e.textTop + y * e.lineHeight + e.lineHeight / 2;
    }
};

} // namespace

TEST_F(ScriptPanel, CursorKeysTypingAndDeleting) {
    setText({"\tx", "abcd", "one", "two", "three"});
    frame({END});
    // Columns are counted as drawn, with tabs reaching to multiples of 8: the tab covers columns 0
    // to 7, "x" is at 8 and the line ends at 9. Left then goes from 8 to 0 in one step, since the
    // cursor can't rest inside a tab.
    EXPECT_EQ(gScript.editor.cursorColumn, 9);
    frame({LEFT});
    EXPECT_EQ(gScript.editor.cursorColumn, 8);
    frame({LEFT});
    EXPECT_EQ(gScript.editor.cursorColumn, 0);

    // Column 10 is past the end of "abcd", so typing there first fills columns 4 to 9 with six
    // spaces. In overwrite mode the "Q" then takes the place of the "a" instead of pushing it
    // along.
    at(1, 10);
    frame({INS});
    EXPECT_EQ(gScript.editor.insertMode, 0);
    frame({}, "z");
    EXPECT_EQ(line(1), "abcd      z");
    at(1, 0);
    frame({}, "Q");
    EXPECT_EQ(line(1), "Qbcd      z");
    // Back to insert mode, which the steps below rely on.
    frame({INS});

    // Delete at the end of "two" pulls up "three", leaving the cursor at the seam. Enter splits
    // the line at that same spot, and Backspace at the start of the new line joins it again.
    at(3, 0);
    frame({END});
    frame({DEL});
    EXPECT_EQ(line(3), "twothree");
    EXPECT_EQ(gScript.text.getCount(), 4);
    frame({}, "\r");
    EXPECT_EQ(line(3), "two");
    EXPECT_EQ(line(4), "three");
    frame({}, "\b");
    EXPECT_EQ(line(3), "twothree");
    frame({CTRL, HOME});
    EXPECT_EQ(gScript.editor.cursorLine, 0);
    frame({CTRL, END});
    EXPECT_EQ(gScript.editor.cursorLine, 5);
    // A character typed into a full line is refused.
    setText({std::string(SCRIPT_EDITOR_LINE_MAX, 'a')});
    // Insert mode matters here: overwriting the first character would leave the length unchanged
    // whether or not the limit was kept.
    at(0, 0);
    frame({}, "b");
    EXPECT_EQ(line(0).size(), static_cast<size_t>(SCRIPT_EDITOR_LINE_MAX));
}

TEST_F(ScriptPanel, FindAgainWrapsAndCtrlGGoesToALine) {
    setText({"wait(1)", "goto a", "x", "b GoTo", "end"});
    {
        dialogs::CDialogDriver driver;
        driver.on("Find", "type:GOTO|enter");
        frame({CTRL, F});
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    // The search ignores case. A match is selected with the cursor at its start, column 0, and the
    // anchor at its end, column 4.
    EXPECT_EQ(gScript.editor.cursorLine, 1);
    EXPECT_EQ(gScript.editor.anchorColumn, 4);
    EXPECT_EQ(gScript.editor.status, "Found GOTO");
    frame({F3});
    EXPECT_EQ(gScript.editor.cursorLine, 3);
    EXPECT_EQ(gScript.editor.cursorColumn, 2);
    frame({F3});
    EXPECT_EQ(gScript.editor.cursorLine, 1);
    at(3, 4);
    frame({SHIFT, F3}); // backwards: the match at line 3's column 2
    EXPECT_EQ(gScript.editor.cursorColumn, 2);
    frame({SHIFT, F3});
    EXPECT_EQ(gScript.editor.cursorLine, 1);
    EXPECT_EQ(gScript.editor.cursorColumn, 0);

    dialogs::CDialogDriver driver;
    driver.on("Enter line number", "key:14|key:14|key:14|type:4|enter");
    at(0, 3);
    frame({CTRL, G});
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gScript.editor.cursorLine, 3);
    EXPECT_EQ(gScript.editor.cursorColumn, 0);
}

TEST_F(ScriptPanel, ClipboardKeysAndADragSelection) {
    setText({"alpha beta", "gamma"});
    at(0, 0);
    frame({SHIFT, END});
    // Copying keeps the selection, so the Ctrl+X that follows cuts the same text without selecting
    // it again.
    frame({CTRL, C});
    EXPECT_STREQ(gEdTools->getClipboardText(), "alpha beta");
    frame({CTRL, X});
    EXPECT_EQ(line(0), "");
    frame({CTRL, V});
    EXPECT_EQ(line(0), "alpha beta");
    // The paste left the cursor at the end of the line, so Shift+Home selects all of it.
    frame({SHIFT, HOME});
    frame({SHIFT, DEL}); // cut
    EXPECT_EQ(line(0), "");
    frame({SHIFT, INS}); // paste
    EXPECT_EQ(line(0), "alpha beta");

    mouseTo(0, 6);
    gMouseButtons = 1;
    // This frame sees the button go down and fixes the anchor at column 6. Moving the pointer
    // before it would start the selection at the wrong cell.
    frame();
    EXPECT_EQ(gScript.editor.cursorColumn, 6);
    mouseTo(1, 3);
    frame();
    gMouseButtons = 0;
    // The release needs a frame of its own, because edit() learns of it by reading the button
    // state.
    frame();
    EXPECT_EQ(gScript.editor.dragging, 0);
    EXPECT_EQ(gScript.editor.anchorLine, 0);
    EXPECT_EQ(gScript.editor.anchorColumn, 6);
    EXPECT_EQ(gScript.editor.cursorLine, 1);
    EXPECT_EQ(gScript.editor.cursorColumn, 3);
    frame({CTRL, C});
    // From column 6 of "alpha beta" comes "beta", then the line break, then the three characters
    // before column 3 of "gamma".
    EXPECT_STREQ(gEdTools->getClipboardText(), "beta\ngam");
    // A drag from line 0 past the panel's top keeps the first line, frame after frame.
    mouseTo(0, 2);
    gMouseButtons = 1;
    frame();
    gMouseY = gScript.editor.textTop - 5;
    frame();
    frame();
    EXPECT_EQ(gScript.editor.cursorLine, 0);
    // Leaving the panel with the button held does not end the drag; the release below does.
    EXPECT_EQ(gScript.editor.dragging, 1);
    gMouseButtons = 0;
    frame();
    EXPECT_EQ(gScript.editor.cursorLine, 0);
    // A right click only moves the cursor.
    gMouseButtons = 2;
    mouseTo(0, 2);
    frame();
    gMouseButtons = 0;
    frame();
    EXPECT_EQ(gScript.editor.cursorColumn, 2);
}

TEST_F(ScriptPanel, CommandEntryUsageAndJump) {
    setText({"removeKeys(4)", "walkTo(bob, door1)", "dismember(bob, head arm)", "goto there",
             "walkTo(nobody, bob, 1)", "x", ":there"});
    CScriptWorld& world = *mWorld;
    world.bob.parts = {"head", "arm", "leg"};
    missiontest::CTestCrate door;
    copyString(door.name, sizeof door.name, "door1");
    gSit->addActor(&door);
    // The list is filled in a fixed order, bob, door1, hero, joe, because the answers below pick
    // actors by moving up or down from the current one.
    gSet.actors.count = 0;
    for (CMorvexActor* a :
         {static_cast<CMorvexActor*>(&world.bob), static_cast<CMorvexActor*>(&door),
          static_cast<CMorvexActor*>(&world.hero), static_cast<CMorvexActor*>(&world.joe)})
        gSet.actors.add(a);

    {
        dialogs::CDialogDriver driver;
        driver.on("Enter keyMask", "key:14|type:12|enter");
        // "removeKeys(" takes columns 0 to 10, so column 11 is the "4" that the dialog replaces
        // with 12.
        at(0, 11);
        frame({F4});
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(line(0), "removeKeys(12)");
    }
    frame({F1});
    EXPECT_EQ(gScript.editor.status, "removeKeys(<keyMask>)");
    at(5, 0);
    frame({F1});
    EXPECT_EQ(gScript.editor.status,
              "Not enough context to show usage.  (Try putting the cursor over the first parm...)");

    // The first actor of walkTo lists characters and "$"; the second every actor.
    {
        dialogs::CDialogDriver driver;
        driver.on("Enter actorToWalk", "down|enter");
        // Column 8 is inside "bob". One row down is hero and not door1, because the crate is not a
        // character and is left out of this list.
        at(1, 8);
        frame({F4});
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(line(1), "walkTo(hero, door1)");
    }
    {
        dialogs::CDialogDriver driver;
        driver.on("Enter destActor", "up|enter");
        // The column is counted in the line as the previous step rewrote it: hero fills columns 7
        // to 10 and door1 columns 13 to 17. In the list of all actors, the row above door1 is bob.
        at(1, 15);
        frame({F4});
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(line(1), "walkTo(hero, bob)");
    }
    // The body-part list starts with the named parts on "Yes": switching head off leaves arm.
    {
        dialogs::CDialogDriver driver;
        driver.on("Enter BodyPartList", "enter").on("Enter BodyPartList", "end|enter");
        // Column 17 is inside "head". The prompt comes twice: Enter on the first row switches head
        // off and brings the list up again, then End and Enter take the last row, which finishes
        // the entry.
        at(2, 17);
        frame({F4});
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(line(2), "dismember(bob, arm)");
    }

    at(3, 6);
    frame({F6});
    EXPECT_EQ(gScript.editor.cursorLine, 6);
    dialogs::CDialogDriver driver;
    driver.on("No such actor nobody", "esc");
    at(4, 9);
    frame({F6});
    EXPECT_TRUE(driver.finished()) << driver.pending();
    at(1, 8);
    frame({F6});
    EXPECT_EQ(gSit->selectedActor, &world.hero);
    // The crate is a local object whose address gSit holds, so it has to be taken out before the
    // test returns. The checks above are EXPECTs, which carry on after a failure, so this line is
    // still reached.
    gSit->removeActor(&door, 0);
}

// F4 never cuts a text parameter: the prompt holds what the line editor holds, and a longer value
// is refused with a box, the line unchanged.
TEST_F(ScriptPanel, CommandEntryKeepsALongTextWhole) {
    struct SCase {
        size_t length;
        const char* box; // nullptr: the prompt opens
    };
    // 298 and 299 stand on either side of the limit: the longest text the prompt accepts, and the
    // first one refused.
    const SCase cases[] = {
        {150, nullptr},
        {298, nullptr},
        {299, "display text is too long to edit here: at most 298 characters."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string text = "display(" + std::string(c.length, 'w') + ")";
        setText({text});
        dialogs::CDialogDriver driver;
        if (c.box)
            driver.on(std::string("Error: ") + c.box, "enter");
        else
            driver.on("Enter display text", "enter");
        // "display(" takes columns 0 to 7, so column 10 is within the text parameter. Enter then
        // accepts the prompt's contents unedited, and a prompt that had cut the text would write
        // back a shorter line.
        at(0, 10);
        frame({F4});
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
        EXPECT_EQ(line(0), text);
    }
}

TEST_F(ScriptPanel, ThePanelAsDrawn) {
    setText({"// the start", "\twalkTo(bob, door1) // go", "wait(1.5)", "raise(doorOpen)"});
    // Replaces the full-width window that setText() has just set. The right and bottom edges given
    // here are exclusive, while expectShown() takes the last pixel included, hence 399 and 339.
    gScript.editorSetWindow(0, 257, 400, 340);
    at(1, 9);
    gScript.editorAction(7, 1); // select to the end of line 1
    gScript.editor.status = "Found walkTo";
    // A fixed blink phase makes the cursor look the same in each run. Drawing through editorDraw()
    // instead of edit() also keeps input handling out of the picture.
    gScript.editor.blink = 0;
    // Clears the whole frame first, so that nothing drawn earlier can show up in the image.
    fillRect(0, 0, 639, 479, 0);
    gScript.editorDraw();
    pagePresent();
    expectShown("scriptpanel", 0, 257, 399, 339);
}

TEST_F(ScriptPanel, ACrossReferenceListAsDrawn) {
    setText({"raise(alarm)", "flagOn(alarm)", "incCounter(hits)"});
    // The lists are built from the text as it is at this moment, so this call has to follow
    // setText().
    gScript.buildEventXRef();
    dialogs::CDialogDriver driver;
    // The image is compared from the driver's callback because the list is on screen just while
    // chooseXRef() runs. Escape then makes it return 0.
    driver.on("Uses", "esc", [] { expectShown("scriptxref", 160, 120, 479, 359); });
    std::string value;
    EXPECT_EQ(gScript.chooseXRef("Uses", value), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

TEST_F(ScriptPanel, ChoosersThatHaveNothingToOfferSaySo) {
    // The 29 in one expected message is the number of kParmRelOp, so renumbering the parameter
    // kinds means changing that text as well.
    struct SCase {
        int kind;
        const char* box;
    } cases[] = {
        {kParmDBTag, "No database loaded."},
        {kParmWeather, "Can't pick this yet"},
        {kParmActorClass, "Can't pick this yet"},
        {kParmRelOp, "WARNING! chooseParm - unknown parm type 29 (code needs to be updated)"},
        {kParmTimer, "Nothing to choose from!"},
    };
    setText({"wait(1)"});
    for (const SCase& c : cases) {
        dialogs::CDialogDriver driver;
        driver.on(c.box, "esc");
        // A zeroed parameter with a name is enough here, as the name just supplies the prompt's
        // title, "Enter x" further down. When a box comes up instead of a list, the chooser
        // returns 0 and leaves the value as it was.
        SCmdParm parm = {};
        copyString(parm.name, sizeof parm.name, "x");
        SCmdParse parse = {};
        std::string value = "v";
        EXPECT_EQ(gScript.chooseParm(value, c.kind, parm, parse), 0) << c.box;
        EXPECT_EQ(value, "v");
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    // A list chooser starts at the current value's row.
    dialogs::CDialogDriver driver;
    driver.on("Enter x", "down|enter");
    SCmdParm parm = {};
    copyString(parm.name, sizeof parm.name, "x");
    SCmdParse parse = {};
    // One step down from "fall" gives "explode", the next row of the list, and the return value 1
    // says that a choice was made.
    std::string value = "fall";
    EXPECT_EQ(gScript.chooseParm(value, kParmDeathType, parm, parse), 1);
    EXPECT_EQ(value, "explode");
}

TEST_F(ScriptPanel, AltClickEntersAParameterAndThePointerShowsTheTextBeam) {
    setText({"removeKeys(4)"});
    dialogs::CDialogDriver driver;
    driver.on("Enter keyMask", "esc");
    mouseTo(0, 11);
    gMouseButtons = 1;
    // Alt is held in the same frame that sees the button go down, so the click opens the prompt
    // for the "4" at column 11 and must not start a drag as a plain click would.
    frame({ALT});
    gMouseButtons = 0;
    frame();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(gScript.editor.dragging, 0);
    // The pointer type is set to 0 first, so the 1 found below can come from editorUpdatePointer()
    // alone. The mouse still rests on the text cell that was clicked.
    gEdTools->setMousePointerType(0, 9, 9);
    gScript.editorUpdatePointer();
    EXPECT_EQ(gEdToolsState.pointerType, 1);
}
