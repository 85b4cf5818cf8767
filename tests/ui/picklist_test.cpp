// picklist_test.cpp - the pick list driven by input scripts, the injected mouse and the test
// clock: keys, type-ahead, disabled items, hot keys, scroll modes, buttons and the focus, the
// double click, hitTest, the fatal misuses; golden images of a one-column list with a vertical
// scroll bar and of a multi-column list with a horizontal one.
#include "tests/ui/edtools_testutil.h"

#include <string>

#include "ui/picklist.h"

namespace {

using edtest::CToolkitTest;
using Events = std::vector<std::pair<int, std::string>>;

// These tests drive CPickList in two ways. Most call run(), which takes scripted events keyed by
// frame number and returns the chosen index, or -1 when nothing is chosen. The others call
// start(), poke fields or call handleInput(), clampSelection() or hitTest() themselves, and must
// then close the window through gEdTools. Cell geometry such as rows and clientLeft comes from the
// layout, so tests that aim the mouse start the list once before they build the script. The
// fixture's helpers supply numbered items and the mouse coordinates of an item.
class PickList : public CToolkitTest {
protected:
    // Items named "<prefix><number>" (three digits), count of them.
    static void fill(CPickList& list, int count, const std::string& prefix = "item") {
        for (int i = 0; i < count; ++i) {
            char name[32];
            // Zero padding keeps text order equal to index order up to 999: "item002" sorts before
            // "item010", where "item2" would sort after "item10".
            std::snprintf(name, sizeof name, "%s%03d", prefix.c_str(), i);
            list.add(name);
        }
    }
    // The centre of an item's cell, as the last layout placed it.
    static std::string cellCentre(const CPickList& list, int index) {
        // Items run down a column before the next one begins. With 10 rows and top 0, item 12 is
        // in column 1, row 2. The list must have been laid out, or rows is no valid divisor, and
        // index must not be less than top.
        const int column = (index - list.top) / list.rows, row = (index - list.top) % list.rows;
        const int x = list.clientLeft + column * list.cellWidth + list.cellWidth / 2;
        const int y = list.clientTop + row * list.rowHeight + list.rowHeight / 2;
        return std::to_string(x) + " " + std::to_string(y);
    }
};

TEST_F(PickList, AnEmptyListOpensNothing) {
    CPickList list;
    // No script is set because run() has to return before it shows a frame or waits for input.
    EXPECT_EQ(list.run("Nothing", 0, 0), -1);
    EXPECT_EQ(framesShown(), 0);
    EXPECT_EQ(gEdToolsState.windowCount, 0);
}

TEST_F(PickList, KeysMoveTheSelection) {
    struct SCase {
        Events input;
        int result;
    } cases[] = {
        {{{2, "key 28"}}, 3},                                  // the initial selection
        {{{2, "key 335"}, {4, "key 28"}}, 29},                 // End: the last item
        {{{2, "key 335"}, {4, "key 337"}, {6, "key 28"}}, 29}, // Page Down at the end
        {{{2, "key 327"}, {4, "key 328"}, {6, "key 28"}}, 0},  // Home, Up at the start
        {{{2, "key 336"}, {4, "key 336"}, {6, "key 28"}}, 5},  // Down twice
        {{{2, "key 1"}}, -1},                                  // Escape
    };
    // Each case gets a new list, so the selection starts at 3 and not where the last case left it.
    // Down twice gives 3 + 2 = 5; End gives 30 - 1 = 29.
    for (const SCase& c : cases) {
        CPickList list;
        fill(list, 30);
        script(c.input);
        EXPECT_EQ(list.run("Items", 3, 0), c.result) << c.input.front().second;
        EXPECT_EQ(gEdToolsState.windowCount, 0);
    }
    // The scripted codes go above 127, and 336 & 127 is 80, so a narrow mask would fold them onto
    // other keys. After the runs the mask has to be back at 127.
    EXPECT_EQ(gKeyCodeMask, 127);
}

TEST_F(PickList, TypeAheadFindsTheFirstItemNotBelowTheText) {
    CPickList list;
    for (const char* item : {"ALPHA", "BANANA", "BOAT", "BOX", "CAT"}) list.add(item);
    // The typed "bo" is kept in upper case. ALPHA and BANANA sort below "BO" and BOAT does not, so
    // the selection goes from 4 to 2.
    script({{2, "char b"}, {3, "char o"}, {5, "key 28"}});
    EXPECT_EQ(list.run("Pick", 4, 0), 2);
    EXPECT_STREQ(list.typeAhead, "BO");
    // Backspace drops the whole text, not just its last letter. If "B" were left, typing c would
    // give "BC" and select BOAT at 2; the expected 4 is CAT, found with "C" alone.
    script({{2, "char bo"}, {3, "key 14"}, {4, "char c"}, {6, "key 28"}}); // Backspace
    EXPECT_EQ(list.run("Pick", 0, 0), 4);
}

TEST_F(PickList, DisabledItemsAreNeverChosen) {
    CPickList list;
    fill(list, 5);
    list.enableItem(1, 0);
    EXPECT_EQ(list.isItemEnabled(1), 0);
    EXPECT_EQ(list.isItemEnabled(4), 1);
    // Started and closed only to get the layout. run() below uses the same title and selection, so
    // the item's cell is in the same place.
    list.start("Pick", 1, 0);
    const std::string item1 = cellCentre(list, 1);
    gEdTools->closeWindow();
    // At 0.1 s a frame, the presses in frames 5 and 7 are 0.2 s apart, quick enough for a double
    // click. The run therefore fails to choose because the item is disabled, not because the
    // clicks were slow.
    edtest::startFrameClock(CLOCK_TICKS_PER_SECOND / 10);
    script({{2, "key 28"}, // Enter: ignored
            {4, "mouse " + item1},
            {5, "press 1"},
            {6, "release 1"}, // double click:
            {7, "press 1"},
            {8, "release 1"}, // ignored
            {11, "key 1"}});
    EXPECT_EQ(list.run("Pick", 1, 0), -1);
    // A disabled item can hold the selection; it just cannot be chosen. That is why Down in the
    // next run starts from 1 and reaches the enabled item 2.
    EXPECT_EQ(list.selection, 1);
    script({{2, "key 336"}, {4, "key 28"}});
    EXPECT_EQ(list.run("Pick", 1, 0), 2);
}

TEST_F(PickList, HotKeysChooseEnabledItems) {
    CPickList list;
    for (const char* item : {"[Y]es", "Yes to [A]ll", "[N]o"}) list.add(item);
    list.setItemHotKey(0, 21);
    list.setItemHotKey(1, 30);
    list.setItemHotKey(2, 49);
    list.enableItem(1, 0);
    EXPECT_EQ(list.getItemHotKey(1), 30);
    // The key of the disabled item has to leave the run going. If it chose or closed anything, key
    // 49 in frame 4 would not be reached and the result would not be 2.
    script({{2, "key 30"}, {4, "key 49"}}); // A belongs to a disabled item
    EXPECT_EQ(list.run("Overwrite?", 0, 0), 2);
    // A character event does not fire a hot key either: [N]o would return 2, but the run goes on
    // until Enter returns the initial item 0.
    script({{2, "char n"}, {4, "key 28"}}); // typing does no type-ahead
    EXPECT_EQ(list.run("Overwrite?", 0, 0), 0);
}

TEST_F(PickList, OneItemColumnScrollsByItemsSeveralByColumns) {
    CPickList tall;
    fill(tall, 100);
    tall.setColumnCount(1);
    tall.start("Tall", 0, 0);
    EXPECT_EQ(tall.scrollMode, 1);
    EXPECT_EQ(tall.itemColumns, 1);
    // With one item column the list scrolls by as little as it can. Items 0 to rows - 1 are in
    // view, so selecting item rows moves top by one.
    tall.selection = tall.rows; // one past the page
    tall.clampSelection();
    EXPECT_EQ(tall.top, 1);
    tall.selection = 99;
    tall.clampSelection();
    // The last item sits on the bottom row of a full page, so no empty rows follow it.
    EXPECT_EQ(tall.top, 100 - tall.rows);
    gEdTools->closeWindow();

    CPickList wide;
    fill(wide, 400);
    wide.start("Wide", 0, 0);
    EXPECT_EQ(wide.scrollMode, 2);
    EXPECT_GT(wide.itemColumns, 1);
    // With several item columns top moves by whole columns. For 10 rows and 4 columns, a page of
    // 40, item 40 is the first one out of view; top becomes 10 and items 10 to 49 show.
    wide.selection = wide.page;
    wide.clampSelection();
    EXPECT_EQ(wide.top, wide.rows);
    wide.selection = 399;
    wide.clampSelection();
    // The last column may be partly filled, so no exact top is expected: it must be a multiple of
    // rows, and item 399 must lie between top and top + page - 1.
    EXPECT_EQ(wide.top % wide.rows, 0);
    EXPECT_LE(wide.top, 399);
    EXPECT_GT(wide.top + wide.page, 399);
    gEdTools->closeWindow();

    CPickList few;
    fill(few, 5);
    few.start("Few", 0, 0);
    // Five items fit on the page, so the list needs no scrolling.
    EXPECT_EQ(few.scrollMode, 0);
    gEdTools->closeWindow();
}

TEST_F(PickList, WithoutButtonTextsTabKeepsTheFocusOnTheList) {
    CPickList list;
    fill(list, 5);
    list.start("Pick", 0, 0);
    // The focus starts on the list, which is -1, and each Tab moves it one step: OK, Cancel, then
    // the list again. handleInput() is called once per key because no run() loop is polling.
    gKeyboard->pressKey(15);
    list.handleInput();
    EXPECT_EQ(list.focus, 0); // OK
    gKeyboard->pressKey(15);
    list.handleInput();
    EXPECT_EQ(list.focus, 1); // Cancel
    gKeyboard->pressKey(15);
    list.handleInput();
    EXPECT_EQ(list.focus, -1);
    gEdTools->closeWindow();

    // A null text and an empty one both remove the button from the Tab order.
    list.setOkButtonText(nullptr);
    list.setCancelButtonText("");
    list.start("Pick", 0, 0);
    for (int i = 0; i < 3; ++i) {
        gKeyboard->pressKey(15);
        list.handleInput();
        EXPECT_EQ(list.focus, -1);
    }
    gEdTools->closeWindow();

    // Enter on a focused Cancel cancels.
    CPickList withButtons;
    fill(withButtons, 5);
    // Two Tabs reach Cancel, so Enter returns -1 although item 0 is selected.
    script({{2, "key 15"}, {4, "key 15"}, {6, "key 28"}});
    EXPECT_EQ(withButtons.run("Pick", 0, 0), -1);
}

TEST_F(PickList, TwoClicksAQuarterSecondApartChoose) {
    CPickList list;
    fill(list, 5);
    list.start("Pick", 0, 0);
    const std::string item2 = cellCentre(list, 2);
    gEdTools->closeWindow();
    edtest::startFrameClock(CLOCK_TICKS_PER_SECOND / 10); // a frame is 0.1 s
    // The second press comes two frames after the first, 0.2 s, which is under the quarter second.
    // Escape in frame 12 ends the run if no double click is seen, so a failure shows up as -1 and
    // not as a hang.
    script({{1, "mouse " + item2},
            {2, "press 1"},
            {3, "release 1"},
            {4, "press 1"},
            {5, "release 1"},
            {12, "key 1"}});
    EXPECT_EQ(list.run("Pick", 0, 0), 2); // 0.2 s apart
    edtest::startFrameClock(CLOCK_TICKS_PER_SECOND / 10);
    // The second press now comes three frames after the first, 0.3 s. Each click only selects, and
    // Escape ends the run with -1.
    script({{1, "mouse " + item2},
            {2, "press 1"},
            {3, "release 1"},
            {5, "press 1"},
            {6, "release 1"},
            {12, "key 1"}});
    EXPECT_EQ(list.run("Pick", 0, 0), -1); // 0.3 s apart: only selected
    EXPECT_EQ(list.selection, 2);
}

TEST_F(PickList, HitTestMapsPointsToItems) {
    CPickList list;
    fill(list, 400);
    list.start("Wide", 0, 0);
    const int l = list.clientLeft, t = list.clientTop, w = list.cellWidth, h = list.rowHeight;
    // The top left cell now shows item rows. With 10 rows, the point one column right and two rows
    // down is item 10 + 10 + 2 = 22. Cells include their left and top edges but not their right
    // and bottom ones, so l + w - 1 is still the first column and l + w is the second.
    list.top = list.rows; // scrolled by one item column
    struct SCase {
        int x, y, index;
    } cases[] = {
        {l, t, list.rows},
        {l + w - 1, t + h - 1, list.rows},
        {l + w, t + 2 * h, list.rows + list.rows + 2},
        {l + (list.itemColumns - 1) * w, t + (list.rows - 1) * h,
         list.rows + (list.itemColumns - 1) * list.rows + list.rows - 1},
        {l - 1, t, -1},
        {l, t - 1, -1},
        {l, t + list.rows * h, -1},
        {l + list.itemColumns * w, t, -1},
    };
    for (const SCase& c : cases) EXPECT_EQ(list.hitTest(c.x, c.y), c.index) << c.x << " " << c.y;
    // Only one column of items is left. The cell to its right would be item 400, one past the end,
    // so it counts as empty although it lies inside the list.
    list.top = 400 - list.rows; // the last column holds fewer items than the page
    EXPECT_EQ(list.hitTest(l + w, t), -1);
    gEdTools->closeWindow();
}

TEST_F(PickList, MisuseIsFatal) {
    struct SCase {
        const char* name;
        void (*misuse)();
        const char* message;
    } cases[] = {
        {"insert after enableItem",
         [] {
             CPickList list;
             list.add("a");
             // The item is enabled already, yet the call itself is enough to block later
             // insertions. add() is refused with insert's message.
             list.enableItem(0, 1);
             list.add("b");
         },
         "CPickList::insert - can't do this after enableing/disabling items \\(yet\\)"},
        {"sort after a hot key",
         [] {
             CPickList list;
             list.add("a");
             list.setItemHotKey(0, 30);
             list.sortAll();
         },
         "CPickList::sort - can't do this after setting hotkeys \\(yet\\)"},
        {"remove after a hot key",
         [] {
             CPickList list;
             list.add("a");
             list.setItemHotKey(0, 30);
             list.removeAt(0);
         },
         "CPickList::removeRange - can't do this after setting hotkeys \\(yet\\)"},
        {"eleven columns",
         [] {
             CPickList list;
             list.add("1\t2\t3\t4\t5\t6\t7\t8\t9\t10\t11");
             list.run("Pick", 0, 0);
         },
         "Too many picklist columns!"},
        {"long OK text",
         [] {
             CPickList list;
             list.setOkButtonText(std::string(100, 'x').c_str());
         },
         "CPickList::setOkButtonText - too long!"},
        {"enable outside", [] { CPickList().enableItem(0, 1); },
         "CPickList::enableItem - invalid index"},
    };
    // EXPECT_EXIT runs each misuse in a child process, so the exit does not end the test program.
    // The message is a regular expression, hence the escaped parentheses.
    for (const SCase& c : cases)
        EXPECT_EXIT(c.misuse(), testing::ExitedWithCode(1), c.message) << c.name;
    // Freeing everything lifts the refusal.
    CPickList list;
    list.add("a");
    list.enableItem(0, 0);
    // freeAll() drops the enable flags with the items: the new item 0 is enabled although the old
    // item 0 was disabled.
    list.freeAll();
    list.add("b");
    EXPECT_EQ(list.getCount(), 1);
    EXPECT_EQ(list.isItemEnabled(0), 1);
}

TEST_F(PickList, OneColumnGolden) {
    CPickList list;
    fill(list, 60);
    list.setColumnCount(1);
    script({{2, "key 336"}, {3, "key 336"}, {6, "key 1"}});
    EXPECT_EQ(list.run("Choose an item", 40, 0), -1);
    // The client rectangle keeps its values after run() has closed the window, so it can still
    // frame the compared area.
    expectShown("picklist_vertical", list.clientLeft - 10, list.clientTop - 30,
                list.clientRight + 10, list.clientBottom + 10);
}

TEST_F(PickList, MultiColumnGolden) {
    CPickList list;
    for (int i = 0; i < 300; ++i) {
        char item[64];
        // The tabs split one item into three text columns, which are separate from the item
        // columns the list wraps into. Item 4 reads f004, RAW, 148.
        std::snprintf(item, sizeof item, "f%03d\t%s\t%d", i, i % 3 ? "RAW" : "ACT", i * 37);
        list.add(item);
    }
    list.enableItem(5, 0);
    // Down moves the selection from 3 to 4, right beside the disabled item 5, so the image holds
    // both states.
    script({{2, "key 336"}, {6, "key 1"}});
    EXPECT_EQ(list.run("Files", 3, 0), -1);
    EXPECT_EQ(list.scrollMode, 2);
    expectShown("picklist_horizontal", list.clientLeft - 10, list.clientTop - 30,
                list.clientRight + 10, list.clientBottom + 10);
}

} // namespace
