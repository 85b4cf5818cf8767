// edtools_test.cpp - the editor toolkit's window stack, message boxes, button choices and
// progress window on the headless display, driven by input scripts and the test clock; golden
// images of a message box (32 and 16 bits per pixel), askYesNo and a progress window; a long
// message wrapped inside the screen, the question "Save changes?" and a postponed quit.
#include "tests/ui/edtools_testutil.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "raster/backend.h"
#include "ui/strlist.h"

namespace {

using edtest::CToolkitTest;

// A box blocks inside its call until input ends it, so a test loads its script first and then
// calls the toolkit. The script's frame numbers and framesShown both count from that load. After
// the call returns, the tests look at three things the box leaves behind: its formatted text in
// gEdToolsState.messages, the window count and the last frame presented.
class Toolkit : public CToolkitTest {};

// ---------------------------------------------------------------------------------------------
// Windows
// ---------------------------------------------------------------------------------------------

TEST_F(Toolkit, OpenWindowWidensTheRectangleAndClipsToItsClientArea) {
    gEdTools->openWindow(100, 100, 300, 200, nullptr, 0);
    ASSERT_EQ(gEdToolsState.windowCount, 1);
    const SEdWindow& w = gEdToolsState.windows[0];
    EXPECT_EQ(w.left, 95);
    EXPECT_EQ(w.top, 95);
    EXPECT_EQ(w.right, 305);
    EXPECT_EQ(w.bottom, 205);
    // The window's right and bottom are exclusive and the clip rectangle's are inclusive, so a
    // client area from 100 to 300 clips to 100..299.
    EXPECT_EQ(gScreen.clipWindow.left, 100);
    EXPECT_EQ(gScreen.clipWindow.top, 100);
    EXPECT_EQ(gScreen.clipWindow.right, 299);
    EXPECT_EQ(gScreen.clipWindow.bottom, 199);
    EXPECT_NE(w.savedScreen, nullptr);
    gEdTools->closeWindow();
    EXPECT_EQ(gEdToolsState.windowCount, 0);

    // At the screen's edges the gaps are cut off; flag bit 0 saves nothing.
    gEdTools->openWindow(2, 1, 638, 479, nullptr, 1);
    const SEdWindow& edge = gEdToolsState.windows[0];
    EXPECT_EQ(edge.left, 0);
    EXPECT_EQ(edge.top, 0);
    EXPECT_EQ(edge.right, 640);
    EXPECT_EQ(edge.bottom, 480);
    EXPECT_EQ(edge.savedScreen, nullptr);
    gEdTools->closeWindow();
}

TEST_F(Toolkit, AHeadingGrowsTheWindowAboveAndBelowAndIsCutToItsBuffer) {
    CBitFont& font = *gEdFont;
    const int line = font.getCharBottom('j');
    gEdTools->openWindow(100, 100, 300, 200, "Heading", 0);
    const SEdWindow& w = gEdToolsState.windows[0];
    // The height of a heading is split by integer division, half above and half below. With a
    // heading of 21 rows the window grows by 10 on each side, from 95 to 85 at the top, and the
    // client area starts at 85 + 5 + 21 = 111.
    const int heading = std::max(font.getTextHeight("Heading"), font.getTextHeight("j")) + line;
    EXPECT_STREQ(w.text, "Heading");
    EXPECT_EQ(w.top, 95 - heading / 2);
    EXPECT_EQ(w.bottom, 205 + heading / 2);
    EXPECT_EQ(gScreen.clipWindow.top, w.top + 5 + heading);
    gEdTools->popWindow();

    // Words that fill far more than twenty lines: twenty lines at most, cut to 399 characters.
    std::string words;
    // The words come to 2290 characters, so both limits are put to the test: the length of the
    // buffer and the number of lines, where 19 line breaks make twenty lines.
    for (int i = 0; i < 300; ++i) words += "word" + std::to_string(i) + " ";
    gEdTools->openWindow(100, 100, 300, 200, words.c_str(), 0);
    const SEdWindow& wrapped = gEdToolsState.windows[0];
    EXPECT_EQ(std::strlen(wrapped.text), size_t(EDTOOLS_HEADING_SIZE - 1));
    EXPECT_LE(std::count(wrapped.text, wrapped.text + std::strlen(wrapped.text), '\n'), 19);
    gEdTools->popWindow();
}

// Window i must give back the clip rectangle and the picture that were current just before it
// opened, so both are recorded ahead of each openWindow and compared in reverse order. Reading the
// first pixel as a uint32_t relies on the fixture's default of 32 bits per pixel.
TEST_F(Toolkit, FiveWindowsCloseInReverseRestoringClipAndScreen) {
    std::vector<SClipWindow> before;
    std::vector<uint32_t> marks;
    for (int i = 0; i < EDTOOLS_MAX_WINDOWS; ++i) {
        before.push_back(gScreen.clipWindow);
        // Each window opens over a screen whose first pixel says how deep it is.
        gScreen.currentColor = 20 + i;
        putPixel(0, 0);
        marks.push_back(*reinterpret_cast<uint32_t*>(gScreen.rowTable[0]));
        gEdTools->openWindow(50 + 10 * i, 40 + 10 * i, 400 - 10 * i, 300 - 10 * i, nullptr, 0);
    }
    EXPECT_EQ(gEdToolsState.windowCount, EDTOOLS_MAX_WINDOWS);
    for (int i = EDTOOLS_MAX_WINDOWS - 1; i >= 0; --i) {
        // 99 is none of the marks' colours 20 to 24, so the check after the close tells a restored
        // pixel from one that was left alone.
        gScreen.currentColor = 99;
        putPixel(0, 0);
        gEdTools->closeWindow();
        EXPECT_EQ(gEdToolsState.windowCount, i);
        const SClipWindow& c = gScreen.clipWindow;
        EXPECT_EQ(c.left, before[size_t(i)].left) << i;
        EXPECT_EQ(c.top, before[size_t(i)].top) << i;
        EXPECT_EQ(c.right, before[size_t(i)].right) << i;
        EXPECT_EQ(c.bottom, before[size_t(i)].bottom) << i;
        EXPECT_EQ(*reinterpret_cast<uint32_t*>(gScreen.rowTable[0]), marks[size_t(i)]) << i;
    }
}

// EXPECT_EXIT runs each misuse in a child process, so the windows it opens and the cleared gEdFont
// do not reach the next case or TearDown. The message is a regular expression matched against
// stderr, which is why parentheses and full stops are escaped.
TEST_F(Toolkit, MisuseIsFatal) {
    struct SCase {
        const char* name;
        void (*misuse)();
        const char* message;
    } cases[] = {
        {"sixth window",
         [] {
             for (int i = 0; i < 6; ++i) gEdTools->openWindow(10, 10, 100, 100, nullptr, 1);
         },
         "Can't open another window!"},
        {"no font",
         [] {
             gEdFont = nullptr;
             gEdTools->openWindow(10, 10, 100, 100, nullptr, 0);
         },
         "gEdFont must be set by the application\\."},
        {"pop", [] { gEdTools->popWindow(); },
         "CEditorTools::popWindow\\(\\) called but no window was opened!"},
        {"progress", [] { gEdTools->updatePercentageWindow(1, 2); },
         "CEditorTools::updatePercentageWindow - no window open!"},
        {"paint", [] { gEdTools->paintWindow(); },
         "CEditorTools::paintWindow\\(\\) called but no window was opened!"},
        {"background", [] { gEdTools->paintWindowBackground(); },
         "paintWindowBackground called but no window was opened!"},
    };
    for (const SCase& c : cases)
        EXPECT_EXIT(c.misuse(), testing::ExitedWithCode(1), c.message) << c.name;
}

// ---------------------------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------------------------

TEST_F(Toolkit, MessageBoxWaitsForAKey) {
    script({{3, "char x"}});
    gEdTools->message("Saved %d files.", 3);
    EXPECT_EQ(framesShown(), 3);
    EXPECT_EQ(gEdToolsState.windowCount, 0);
    EXPECT_STREQ(gEdToolsState.messages[eEdMessage], "Saved 3 files.");
    // The key that ended the box must be taken out of the queue, or the next box would be answered
    // by it at once.
    EXPECT_FALSE(keyWaiting());

    // A text longer than the buffer is cut to it.
    script({{1, "key 28"}});
    const std::string longText(3000, 'a');
    gEdTools->error("%s", longText.c_str());
    EXPECT_EQ(std::strlen(gEdToolsState.messages[eEdError]), size_t(EDTOOLS_MESSAGE_SIZE - 1));
}

TEST_F(Toolkit, ALongMessageIsWrappedInsideTheScreen) {
    // Words, then a run without a blank wider than the screen: the box keeps a margin to both
    // edges and grows downwards by a line for each part.
    std::string text;
    for (int i = 0; i < 30; ++i) text += "word" + std::to_string(i) + " ";
    text += std::string(200, 'x');
    clearFrameBuffer();
    // The pointer is drawn into the frame too and would count as part of the box, so it is moved
    // below the rows that are scanned.
    setMousePos(320, 479);
    script({{2, "key 28"}});
    gEdTools->error("%s", text.c_str());
    // The box on the black screen (the pointer's rows at the bottom left out).
    const std::vector<uint32_t> shown = shownRect(0, 0, 639, 470);
    // The bounds start inverted so that the first lit pixel sets all four. If nothing was drawn,
    // left and right still pass their checks, but bottom - top is -1 - 471 = -472 and the height
    // check fails.
    int left = 640, right = -1, top = 471, bottom = -1;
    for (int y = 0; y <= 470; ++y)
        for (int x = 0; x < 640; ++x)
            if (shown[size_t(y) * 640 + size_t(x)] != 0) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    EXPECT_GT(left, 0);
    EXPECT_LT(right, 639);
    EXPECT_GT(bottom - top, 6 * gEdFont->maxHeight) << "four lines of text, heading and button";
    // The box keeps the text it was given.
    EXPECT_EQ(std::string(gEdToolsState.messages[eEdError]), text);
}

TEST_F(Toolkit, MessageBoxGolden) {
    script({{2, "key 28"}});
    gEdTools->warning("The file is locked.\nTry again later.");
    // The box is already closed here, but closing it presents nothing, so the last shown frame
    // still holds it.
    expectShown("toolkit_message_32", 250, 180, 390, 300);
}

// Runs the fixture at 16 bits per pixel. The same box has a golden image of its own at this depth.
class Toolkit16 : public CToolkitTest {
protected:
    Toolkit16() : CToolkitTest(16) {}
};

TEST_F(Toolkit16, MessageBoxGolden) {
    script({{2, "key 28"}});
    gEdTools->warning("The file is locked.\nTry again later.");
    expectShown("toolkit_message_16", 250, 180, 390, 300);
}

// A null list and an empty one both give -1, the same answer as Escape. No script is loaded, so
// the call has to return without waiting for input.
TEST_F(Toolkit, ChooseWithoutStringsOpensNothing) {
    CStrList empty;
    EXPECT_EQ(gEdTools->choose("Pick", nullptr, 0), -1);
    EXPECT_EQ(gEdTools->choose("Pick", &empty, 1), -1);
    EXPECT_EQ(framesShown(), 0);
    EXPECT_EQ(gEdToolsState.windowCount, 0);
}

TEST_F(Toolkit, ChooseAnswersHotKeysEscapeEnterAndTab) {
    // The result is the index of the chosen button, or -1 for Escape. The focus starts on button
    // 0. Tab moves it to 1 and a second Tab back to 0, while Tab with key 42 held goes from 0
    // straight to 1. A character that is no hot key, such as q, is ignored and the box waits on.
    struct SCase {
        std::vector<std::pair<int, std::string>> input;
        int result;
    } cases[] = {
        {{{2, "char Y"}}, 0},
        {{{2, "char y"}}, 0},
        {{{2, "char N"}}, 1},
        {{{2, "char n"}}, 1},
        {{{2, "char q"}, {4, "key 1"}}, -1},
        {{{2, "key 28"}}, 0},
        {{{2, "key 15"}, {4, "key 28"}}, 1},
        {{{2, "key 15"}, {4, "key 15"}, {6, "key 28"}}, 0},                // wraps forward
        {{{2, "down 42"}, {3, "key 15"}, {5, "up 42"}, {6, "key 28"}}, 1}, // wraps back
        {{{2, "key 284"}}, 0},                                             // keypad Enter
    };
    for (const SCase& c : cases) {
        // choose removes the ^ marks from the caller's own strings, as the checks below show, so
        // each case needs a fresh list to have its hot keys marked.
        CStrList list;
        list.add("^Yes");
        list.add("^No");
        script(c.input);
        EXPECT_EQ(gEdTools->choose("Sure?", &list, 0), c.result) << c.input.back().second;
        EXPECT_EQ(gEdToolsState.windowCount, 0);
        ASSERT_EQ(list.getCount(), 2);
        EXPECT_STREQ(list.get(0), "Yes");
        EXPECT_STREQ(list.get(1), "No");
    }
    EXPECT_EQ(gKeyCodeMask, 127);
}

// The buttons' places are not known to the test, so a first box, ended by Escape, is searched for
// them. The later boxes use the same title and strings and are expected to lie in the same place.
TEST_F(Toolkit, ChooseAnswersAClickOnlyWhenPressAndReleaseAreInside) {
    gEdColours.bevelFace = 100; // the buttons' faces alone in this colour
    CStrList list;
    list.add("^Left");
    list.add("^Right");
    script({{2, "key 1"}});
    ASSERT_EQ(gEdTools->choose("Which?", &list, 0), -1);
    int left = 640, right = -1, top = 480, bottom = -1;
    const std::vector<uint32_t> frame = shownRect(0, 0, 639, 479);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (frame[size_t(y) * 640 + size_t(x)] == rgbOf(100)) {
                // The bounds enclose the faces of both buttons together, so a point 3 pixels in
                // from the right edge lies in the second button and one 3 pixels in from the left
                // edge in the first.
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Without a match the bounds would keep their starting values and the script would click at
    // nonsense positions, so the test stops here.
    ASSERT_GE(right, 0);
    const std::string inRight =
        std::to_string(right - 3) + " " + std::to_string((top + bottom) / 2);
    const std::string inLeft = std::to_string(left + 3) + " " + std::to_string((top + bottom) / 2);
    const std::string outside = "10 10";

    // Pressed outside and released inside, then pressed inside and released outside: nothing;
    // then a real click on the second button.
    script({{2, "mouse " + outside},
            {3, "press 1"},
            {4, "mouse " + inRight},
            {5, "release 1"},
            {7, "press 1"},
            {8, "mouse " + outside},
            {9, "release 1"},
            {11, "mouse " + inRight},
            {12, "press 1"},
            {14, "release 1"}});
    EXPECT_EQ(gEdTools->choose("Which?", &list, 0), 1);
    // The frame count proves that the two half clicks were ignored. The result alone would not,
    // since a release wrongly accepted at frame 5 would also answer 1, only sooner.
    EXPECT_EQ(framesShown(), 15); // the release arrives with frame 14; one more pass shows

    script({{2, "mouse " + inLeft}, {3, "press 1"}, {4, "release 1"}});
    EXPECT_EQ(gEdTools->choose("Which?", &list, 0), 0);
}

// The four-button question keeps No (0) and Cancel or Escape (-1) apart, while askYesNo and
// confirm answer 0 to both No and Escape.
TEST_F(Toolkit, TheQuestionsMapTheirButtons) {
    struct SCase {
        const char* key;
        int yesAllNoCancel, yesNo, confirm;
    } cases[] = {
        {"char Y", 1, 1, 1}, {"char A", 2, 0, 0}, // no such hot key in the two-button questions: Escape follows
        {"char N", 0, 0, 0}, {"char C", -1, 0, 0}, {"key 1", -1, 0, 0},
    };
    for (const SCase& c : cases) {
        // Escape at frame 4 ends a box that did not accept the first key, which would otherwise
        // wait for ever. The script is loaded again before each question because its frames count
        // from the load.
        script({{2, c.key}, {4, "key 1"}});
        EXPECT_EQ(gEdTools->askYesAllNoCancel("Overwrite %s?", "BOX.MDL"), c.yesAllNoCancel)
            << c.key;
        script({{2, c.key}, {4, "key 1"}});
        EXPECT_EQ(gEdTools->askYesNo("Overwrite?"), c.yesNo) << c.key;
        script({{2, c.key}, {4, "key 1"}});
        EXPECT_EQ(gEdTools->confirm("Delete everything?"), c.confirm) << c.key;
    }
    EXPECT_STREQ(gEdToolsState.messages[eEdYesAllNoCancel], "Overwrite BOX.MDL?");
}

TEST_F(Toolkit, TheSaveQuestionNamesWhatIsWrittenAndMapsItsButtons) {
    struct SCase {
        const char* key;
        int answer;
    } cases[] = {{"char y", 1}, {"char N", 0}, {"key 1", -1}};
    // Unlike askYesNo, this question tells Escape (-1) from No (0), so a caller can drop the whole
    // action instead of going on without saving.
    for (const SCase& c : cases) {
        script({{2, c.key}});
        EXPECT_EQ(gEdTools->askSaveChanges("set file"), c.answer) << c.key;
    }
    EXPECT_STREQ(gEdToolsState.messages[eEdYesNo], "Save changes?");
}

TEST_F(Toolkit, APostponedQuitLetsTheQuestionsWaitForTheirAnswers) {
    gQuitting = 1;
    EXPECT_EQ(gEdTools->askYesNo("Quit?"), 0) << "a quitting program's box ends at once";
    {
        // The constructor remembers gQuitting and clears it, which lets boxes wait again, and the
        // destructor puts the remembered value back. The questions therefore have to be asked
        // inside this scope.
        const CQuitPostponed postponed;
        EXPECT_TRUE(postponed.quitting());
        EXPECT_EQ(gQuitting, 0);
        script({{3, "char y"}});
        EXPECT_EQ(gEdTools->askYesNo("Save?"), 1);
        EXPECT_GE(framesShown(), 3) << "the box waited for its answer";
    }
    EXPECT_EQ(gQuitting, 1);
    // Cleared by hand so that the next block starts with no quit pending. There the object must
    // not create one when it goes out of scope.
    gQuitting = 0;
    {
        const CQuitPostponed postponed;
        EXPECT_FALSE(postponed.quitting());
    }
    EXPECT_EQ(gQuitting, 0);
}

TEST_F(Toolkit, AskYesNoGoldenShowsFocusAndHotKeys) {
    // Key 15 moves the focus to No two frames before key 28 accepts it, so the golden image shows
    // the second button focused and the answer is 0.
    script({{2, "key 15"}, {4, "key 28"}});
    EXPECT_EQ(gEdTools->askYesNo("Save the changes?"), 0);
    expectShown("toolkit_askyesno", 255, 210, 385, 270);
}

TEST_F(Toolkit, StatusLinesPresentWithoutWaiting) {
    gEdTools->showStatus("Loading %s...", "WALL.MDL");
    EXPECT_EQ(framesShown(), 1);
    EXPECT_GT(countShownNot(0, 0, 230, 639, 260), 0);
    EXPECT_STREQ(gEdToolsState.messages[eEdStatus], "Loading WALL.MDL...");

    // showText leaves its window open for windowStatus to write into, and the two calls together
    // present one frame. The caller has to close the window.
    gEdTools->showText("Working");
    ASSERT_EQ(gEdToolsState.windowCount, 1);
    gEdTools->windowStatus("%d of %d", 1, 9);
    EXPECT_EQ(framesShown(), 2);
    gEdTools->closeWindow();
}

// ---------------------------------------------------------------------------------------------
// Progress
// ---------------------------------------------------------------------------------------------

class Progress : public CToolkitTest {
protected:
    void SetUp() override {
        CToolkitTest::SetUp();
        // A step of 0 replaces the fixture's moving clock, so time passes only through
        // advanceClock and the limits can be hit to the tick. A box that waits for the clock to
        // move on while it clears the keyboard would not get past that wait here.
        edtest::startClock(0, 0);
    }
    const SEdWindow& window() const { return gEdToolsState.windows[0]; }
    // Text pixels on the line of the estimate (one line above the client bottom).
    int estimatePixels() const {
        const SClipWindow& c = gScreen.clipWindow;
        const int line = gEdFont->getCharBottom('j');
        return countShownNot(rgbOf(gEdColours.windowFill), c.left, c.bottom - line, c.right,
                             c.bottom);
    }
};

TEST_F(Progress, ShowsPercentagesAndRepaintsOnlyOnChangeOrAfterFourSeconds) {
    gEdTools->openPercentageWindow("Copying");
    EXPECT_EQ(framesShown(), 1);
    EXPECT_EQ(window().lastPercentage, 0);

    gEdTools->updatePercentageWindow(5, 0); // no total: 0 %, no estimate
    EXPECT_EQ(framesShown(), 1);            // the same percentage: nothing presented
    // The update 18 ticks short of the limit presents nothing and the one exactly on it does, so
    // the limit itself counts as elapsed. The time runs from the window's opening, because the
    // updates in between painted nothing.
    edtest::advanceClock(EDTOOLS_PROGRESS_REPAINT - 18);
    gEdTools->updatePercentageWindow(5, 0);
    EXPECT_EQ(framesShown(), 1);
    edtest::advanceClock(18);
    gEdTools->updatePercentageWindow(5, 0);
    EXPECT_EQ(framesShown(), 2);
    EXPECT_EQ(window().lastPercentage, 0);
    EXPECT_EQ(estimatePixels(), 0);

    gEdTools->updatePercentageWindow(150, 100); // done above total
    EXPECT_EQ(framesShown(), 3);
    EXPECT_EQ(window().lastPercentage, 100);
    // Half a percent rounds up to 1, and the percentage may fall, here from 100 to 1.
    gEdTools->updatePercentageWindow(0.5f, 100); // rounds to 1
    EXPECT_EQ(window().lastPercentage, 1);
    gEdTools->closeWindow();
}

TEST_F(Progress, EstimatesTheTimeLeftAfterFiveSeconds) {
    gEdTools->openPercentageWindow("Copying");
    edtest::advanceClock(5 * CLOCK_TICKS_PER_SECOND);
    gEdTools->updatePercentageWindow(25, 100); // exactly 5 s: no estimate yet
    EXPECT_EQ(estimatePixels(), 0);
    edtest::advanceClock(5 * CLOCK_TICKS_PER_SECOND);
    // The percentage is still 25, but 5 seconds have passed since the last paint, more than the
    // four that force a new one. A quarter took 10 s, so the other three quarters take about 10 *
    // 75 / 25 = 30 s.
    gEdTools->updatePercentageWindow(25, 100); // 10 s: "0:10 elapsed, approximately 0:30"
    EXPECT_GT(estimatePixels(), 0);
    expectShown("toolkit_progress", 150, 185, 490, 295);
    gEdTools->closeWindow();
}

} // namespace
