// edcontrols_test.cpp - the toolkit's controls fed an injected mouse and the test clock (scroll
// bar arrows with auto-repeat, track paging, thumb dragging, buttons and check boxes with the one
// mouse capture), the editors' pointer and the clipboard; golden images of the controls and the
// three pointers.
#include "tests/ui/edtools_testutil.h"

#include <cstring>
#include <string>

#include "foundation/screendevice.h"
#include "raster/backend.h"

namespace {

using edtest::CToolkitTest;

// Controls read the mouse from the globals gMouseX, gMouseY and gMouseButtons, so a test sets
// these, calls track() once per pass and checks the result. Time moves only when a test advances
// the clock or presents a frame, which makes the repeat timing exact.
class Controls : public CToolkitTest {
protected:
    void SetUp() override {
        // The base fixture is set up first, then the clock is put at 0, so each test starts from
        // the same time.
        CToolkitTest::SetUp();
        edtest::startClock(0, 0);
    }
    // The mouse at (x, y) with the left button down or up.
    static void mouse(int x, int y, bool down) {
        gMouseX = x;
        gMouseY = y;
        // The whole button word is replaced, so an earlier press does not linger in it.
        gMouseButtons = down ? 1 : 0;
    }
    // The next pass: one frame later.
    static void nextFrame() { plat::present(false); }
};

// ---------------------------------------------------------------------------------------------
// Scroll bar
// ---------------------------------------------------------------------------------------------

class ScrollBar : public Controls {
protected:
    void SetUp() override {
        Controls::SetUp();
        mBar.setPosition(600, 50, 615, 400); // vertical: arrows 15 pixels long
        mBar.total = 100;
        mBar.visible = 10;
        mBar.position = 50;
    }
    // Holds 100 items with 10 in view, so the valid positions run from 0 to 90. The tests that
    // need another start write the fields directly.
    CEdScrollBar mBar;
};

TEST_F(ScrollBar, ArrowsStepAtOnceThenAfterAQuarterSecondThenThirtyTimesASecond) {
    ASSERT_EQ(mBar.horizontal, 0);
    // The bar starts at y 50 and the first arrow takes 15 pixels, hence 65. At the other end, rows
    // 386 to 400 counted inclusively are the 15 pixels of the second arrow.
    EXPECT_EQ(mBar.trackStart, 65);
    EXPECT_EQ(mBar.trackEnd, 386);
    mouse(605, 55, true); // the first arrow
    // The press itself steps once, from 50 to 49, and takes the capture, so the following passes
    // need no new press.
    mBar.track();
    EXPECT_EQ(mBar.position, 49);
    EXPECT_TRUE(mBar.holdsCapture());
    edtest::advanceClock(EDCONTROL_FIRST_REPEAT - 18);
    mBar.track();
    EXPECT_EQ(mBar.position, 49);
    // These 18 ticks complete EDCONTROL_FIRST_REPEAT exactly, so the repeat fires on reaching the
    // delay, not only after passing it.
    edtest::advanceClock(18);
    mBar.track();
    EXPECT_EQ(mBar.position, 48);
    edtest::advanceClock(EDCONTROL_REPEAT - 9); // 39312 ticks: not yet
    mBar.track();
    EXPECT_EQ(mBar.position, 48);
    // The wait is now 9 ticks past EDCONTROL_REPEAT, after the 9 ticks short of it that gave no
    // step.
    edtest::advanceClock(18);
    mBar.track();
    EXPECT_EQ(mBar.position, 47);
    // 700 is outside the bar, which ends at x 615. The held arrow still steps, and track() writes
    // the press position 605 back into gMouseX.
    gMouseX = 700; // the pointer is kept on the press point
    edtest::advanceClock(EDCONTROL_REPEAT);
    mBar.track();
    EXPECT_EQ(mBar.position, 46);
    EXPECT_EQ(gMouseX, 605);

    mouse(605, 55, false); // released: the repeat stops
    mBar.track();
    EXPECT_FALSE(mBar.holdsCapture());
    edtest::advanceClock(10 * EDCONTROL_FIRST_REPEAT);
    mBar.track();
    EXPECT_EQ(mBar.position, 46);

    nextFrame();
    mouse(605, 395, true); // the second arrow
    mBar.track();
    EXPECT_EQ(mBar.position, 47);
    mouse(605, 395, false);
    mBar.track();
}

TEST_F(ScrollBar, ATrackPressPagesUntilTheThumbReachesThePointer) {
    mBar.position = 0;
    // The position was written directly, so the thumb is recomputed to match it before the press
    // is judged against it.
    mBar.computeThumb();
    const int pointer = 300;
    mouse(605, pointer, true); // the track after the thumb
    mBar.track();
    // One page is the visible count, so the position goes from 0 to 10.
    EXPECT_EQ(mBar.position, 10);
    int passes = 0;
    // The pass limit makes a capture that is never released fail the check below instead of
    // hanging the test.
    while (mBar.holdsCapture() && passes++ < 100) {
        edtest::advanceClock(EDCONTROL_FIRST_REPEAT);
        mBar.track();
    }
    EXPECT_FALSE(mBar.holdsCapture());
    // The test never lets the button up. track() clears the bit itself once the thumb covers the
    // pointer, so the press cannot go on paging.
    EXPECT_EQ(gMouseButtons & 1, 0); // the press ended itself
    EXPECT_GE(mBar.thumbEnd, pointer);
    EXPECT_LT(mBar.thumbStart, pointer);
    EXPECT_EQ(mBar.position % 10, 0);
}

TEST_F(ScrollBar, DraggingTheThumbToTheEndsGivesTheEndPositions) {
    mBar.position = 0;
    mBar.computeThumb();
    // The middle of the thumb is read from thumbStart and thumbEnd, so computeThumb() has to run
    // first.
    const int grip = (mBar.thumbStart + mBar.thumbEnd) / 2;
    mouse(605, grip, true);
    mBar.track();
    // Gripping the thumb without moving it must not change the position.
    EXPECT_EQ(mBar.position, 0);
    gMouseY = 470; // far below the track
    mBar.track();
    EXPECT_EQ(mBar.position, mBar.total - mBar.visible);
    EXPECT_EQ(mBar.thumbEnd, mBar.trackEnd);
    // 65 is the thumb's start at position 0, so the pointer is put back at the grip plus the
    // distance the thumb really moved, not left at 470.
    EXPECT_EQ(gMouseY, grip + (mBar.thumbStart - 65)); // the pointer stays on the thumb
    gMouseY = 0;
    mBar.track();
    EXPECT_EQ(mBar.position, 0);
    gMouseY = grip + 100;
    mBar.track();
    EXPECT_GT(mBar.position, 0);
    EXPECT_LT(mBar.position, 90);
    mouse(605, grip, false);
    mBar.track();
    EXPECT_FALSE(mBar.holdsCapture());
}

TEST_F(ScrollBar, AllVisibleFillsTheTrackAtZero) {
    mBar.total = 5;
    mBar.visible = 10;
    // With 5 items and room for 10 there is nothing to scroll, so 3 is out of range and track()
    // pulls it back to 0.
    mBar.position = 3;
    mBar.track();
    EXPECT_EQ(mBar.position, 0);
    EXPECT_EQ(mBar.thumbStart, mBar.trackStart);
    EXPECT_EQ(mBar.thumbEnd, mBar.trackEnd);
}

TEST_F(ScrollBar, IndicesStayInView) {
    mBar.position = 0;
    mBar.scrollToIndex(15);
    // The view moves only as far as needed: 15 becomes the last visible index, 15 - 10 + 1 = 6. An
    // index before the view, such as 3 below, becomes the first one instead.
    EXPECT_EQ(mBar.position, 6);
    mBar.scrollToIndex(3);
    EXPECT_EQ(mBar.position, 3);
    mBar.scrollToIndex(500);
    // 500 is limited to the last index 99, which gives 99 - 10 + 1 = 90.
    EXPECT_EQ(mBar.position, 90);
    EXPECT_EQ(mBar.clampIndex(-4), 0);
    EXPECT_EQ(mBar.clampIndex(400), 99);
    mBar.position = 20;
    EXPECT_EQ(mBar.clampIndexToView(5), 20);
    // At position 20 the view holds 20 to 29, so 50 is cut to 29 and the position stays as it is.
    EXPECT_EQ(mBar.clampIndexToView(50), 29);
    EXPECT_EQ(mBar.trackIndex(70), 70);
    // trackIndex() also scrolled the index into view: 70 - 10 + 1 = 61.
    EXPECT_EQ(mBar.position, 61);
}

TEST_F(ScrollBar, ImpossibleDimensionsAreFatal) {
    CEdScrollBar bar;
    // The exit happens in a child process, so the test run goes on. The message is matched as a
    // regular expression, which is why the full stop is escaped.
    EXPECT_EXIT(bar.setPosition(10, 10, 12, 100), testing::ExitedWithCode(1),
                "CEdScrollBar::setPosition - invalid dimensions\\.");
    EXPECT_EXIT(bar.setPosition(10, 10, 30, 20), testing::ExitedWithCode(1),
                "CEdScrollBar::setPosition - invalid dimensions\\."); // track of 2 pixels
}

// ---------------------------------------------------------------------------------------------
// Buttons and check boxes
// ---------------------------------------------------------------------------------------------

TEST_F(Controls, AButtonClicksOnlyWhenPressedAndReleasedInside) {
    CEdButton button;
    button.place(100, 100, "Apply");
    const int inX = 110, inY = 105, out = 50;
    struct SCase {
        int pressX, releaseX;
        int clicks;
    } cases[] = {{out, inX, 0}, {inX, out, 0}, {inX, inX, 1}};
    // Each case takes three passes: press, move with the button still down, release. Clicks are
    // summed over all three, so one reported too early would show up as well.
    for (const SCase& c : cases) {
        int clicks = 0;
        mouse(c.pressX, inY, true);
        clicks += button.track();
        nextFrame();
        mouse(c.releaseX, inY, true);
        clicks += button.track();
        // Sliding off the button lifts it, and sliding on with a press begun outside does not push
        // it in.
        EXPECT_EQ(button.pressed, c.pressX == inX && c.releaseX == inX) << c.pressX;
        nextFrame();
        mouse(c.releaseX, inY, false);
        clicks += button.track();
        EXPECT_EQ(clicks, c.clicks) << c.pressX << " " << c.releaseX;
        EXPECT_EQ(button.pressed, 0);
        EXPECT_FALSE(button.holdsCapture());
        nextFrame();
    }
    // While one control holds the capture, no other reacts.
    CEdButton other;
    other.place(300, 100, "Other");
    mouse(inX, inY, true);
    button.track();
    // The pointer is now over the other button with the mouse button down, but the first one still
    // holds the capture.
    gMouseX = 310;
    EXPECT_EQ(other.track(), 0);
    EXPECT_EQ(other.pressed, 0);
    // Disabling happens in mid-press, so even a release inside, which clicked in the third case,
    // returns 0.
    button.disabled = 1; // a disabled button ignores the mouse
    mouse(inX, inY, false);
    EXPECT_EQ(button.track(), 0);
}

TEST_F(Controls, AThreeStateBoxCountsOneTwoZero) {
    CEdCheck check;
    check.threeState = 1;
    check.textColour = 255;
    check.set(100, 100, "Shadows");
    const int boxX = 102, boxY = (check.y + check.bottom) / 2;
    std::vector<int> values;
    for (int i = 0; i < 3; ++i) {
        mouse(boxX, boxY, true);
        check.track();
        nextFrame();
        mouse(boxX, boxY, false);
        // The change is reported by the release pass, and the value read afterwards is already the
        // new one.
        EXPECT_EQ(check.track(), 1);
        nextFrame();
        values.push_back(check.value);
    }
    EXPECT_EQ(values, (std::vector<int>{1, 2, 0}));

    CEdCheck plain;
    plain.set(100, 150, "Fog");
    mouse(101, plain.y + 1, true);
    plain.track();
    nextFrame();
    mouse(101, plain.y + 1, false);
    plain.track();
    EXPECT_EQ(plain.value, 1);
}

TEST_F(Controls, ControlsAndPointersGolden) {
    clearFrameBuffer();
    CEdButton normal, pressed, focused;
    normal.place(10, 10, "Apply");
    normal.hotKey = 'p';
    // Nothing is tracked here; each look comes from fields set by hand and from the argument to
    // draw().
    normal.draw(0);
    pressed.place(10, 40, "Pressed");
    pressed.pressed = 1;
    pressed.draw(0);
    focused.place(10, 70, "Focused");
    focused.hotKey = 'F';
    focused.draw(1);

    CEdScrollBar vertical, horizontal;
    vertical.setPosition(120, 10, 133, 120);
    vertical.total = 40;
    vertical.visible = 10;
    vertical.position = 12;
    vertical.draw();
    horizontal.setPosition(10, 130, 200, 141);
    horizontal.total = 8;
    horizontal.visible = 3;
    // 8 - 3 = 5 is the last position, so this bar shows its thumb at the far end, while the
    // vertical one stands in between.
    horizontal.position = 5;
    horizontal.draw();

    for (int value = 0; value < 3; ++value) {
        CEdCheck check;
        check.threeState = 1;
        check.value = value;
        check.textColour = 255;
        check.set(150, 10 + value * 20, ("State " + std::to_string(value)).c_str());
        check.draw();
    }
    // The pointer colour follows the clock, so the time is fixed before drawing to keep the image
    // repeatable.
    edtest::startClock(0x10000, 0); // white pointers
    for (int type = 0; type < 3; ++type) {
        gEdTools->setMousePointerType(type, 0, 0);
        gMouseX = 160 + type * 20;
        gMouseY = 100;
        gEdTools->drawMousePointer(0);
    }
    pagePresent();
    expectShown("toolkit_controls", 0, 0, 215, 145);
}

// ---------------------------------------------------------------------------------------------
// Pointer and clipboard
// ---------------------------------------------------------------------------------------------

TEST_F(Controls, PointerSizes) {
    // Zero or negative sizes give the defaults: 11 by 11, or 11 high and 5 wide for type 1. Types
    // 0 and 2 need a centre pixel; type 0 shows even sizes going up to odd ones, 10 to 11 and 4 to
    // 5, while type 1 keeps its height of 8.
    struct SCase {
        int type, height, width;
        int expectedHeight, expectedWidth;
    } cases[] = {
        {1, 0, 0, 11, 5}, {0, 10, 0, 11, 11}, {2, 0, 0, 11, 11},
        {0, 7, 4, 7, 5},  {1, 8, 0, 8, 5},    {2, -3, -3, 11, 11},
    };
    for (const SCase& c : cases) {
        gEdTools->setMousePointerType(c.type, c.height, c.width);
        EXPECT_EQ(gEdToolsState.pointerHeight, c.expectedHeight) << c.type << " " << c.height;
        EXPECT_EQ(gEdToolsState.pointerWidth, c.expectedWidth) << c.type << " " << c.height;
    }
    EXPECT_EXIT(gEdTools->setMousePointerType(3, 0, 0), testing::ExitedWithCode(1),
                "CEditorTools::setMousePointerType - invalid type!");
}

TEST_F(Controls, PointerAtTheCornerDrawsOnlyOnScreenPixels) {
    // Pixels are counted by differing from 0, so the clock selects the quickMap[0x7FFF] phase
    // rather than the quickMap[0] one.
    edtest::startClock(0x10000, 0);
    struct SCase {
        int type, x, y, pixels;
    } cases[] = {
        {0, 0, 0, 1 + 5 + 5}, // the centre and the arms to the right and down
        {2, 0, 0, 1 + 5},     // the centre and the diagonal down to the right
        {0, 639, 479, 1 + 5 + 5},
        {1, 0, 0, 5 + 5}, // the column's lower part and the bottom bar's right half
        {0, -50, -50, 0},
    };
    for (const SCase& c : cases) {
        clearFrameBuffer();
        gEdTools->setMousePointerType(c.type, 11, 11);
        gMouseX = c.x;
        gMouseY = c.y;
        gEdTools->drawMousePointer(1);
        pagePresent();
        EXPECT_EQ(countShownNot(0, 0, 0, 639, 479), c.pixels) << c.type << " " << c.x;
    }
}

TEST_F(Controls, PointerColourCyclesWithTheClock) {
    const int expected[4] = {gScreen.quickMap[0], gScreen.quickMap[0x7FFF],
                             gScreen.quickMap[31 << 5], gScreen.quickMap[(31 << 10) | 31]};
    for (int phase = 0; phase < 4; ++phase) {
        // Bits 16 and 17 of the clock choose the colour. The extra 0x4C000 sets bits 14, 15 and
        // 18, which must have no effect: phase 2 gives 0x6C000 and still selects entry 2.
        edtest::startClock(uint32_t(phase) << 16 | 0x4C000, 0);
        EXPECT_EQ(gEdTools->pointerColour(), expected[phase]) << phase;
    }
    // If both colours mapped to one palette index, the loop could not tell the first two phases
    // apart.
    EXPECT_NE(expected[0], expected[1]);
}

TEST_F(Controls, ClipboardRoundTripsWindows1252) {
    EXPECT_STREQ(gEdTools->getClipboardText(), "");
    // 0xE9 is a single byte in Windows-1252 and must come back as that same byte.
    gEdTools->setClipboardText("caf\xE9");
    EXPECT_STREQ(gEdTools->getClipboardText(), "caf\xE9");
    // A null text empties the clipboard, and reading it then gives an empty string, not a null
    // pointer.
    gEdTools->setClipboardText(nullptr);
    EXPECT_STREQ(gEdTools->getClipboardText(), "");
}

} // namespace
