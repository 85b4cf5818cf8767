// cursorconsole_test.cpp - the editors' cursor cross and the console drawn on the screen.
#include "tests/raster/screen_testutil.h"

#include <algorithm>
#include <cstring>

#include "foundation/console.h"
#include "foundation/winproc.h"
#include "raster/cursorcross.h"
#include "raster/screen.h"
#include "raster/smallfont.h"

namespace {

using screentest::CMappedScreen;

TEST(PutPixelInWindow, DrawsOnlyStrictlyInside) {
    CMappedScreen screen(10, 10, 8);
    setWindow(2, 2, 7, 7);
    gScreen.currentColor = 5;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            putPixelInWindow(x, y);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(screen.is(x, y, 5), x > 2 && x < 7 && y > 2 && y < 7) << x << "," << y;
}

TEST(CursorCross, CrossAtTheMouseInColourOneCutByTheWindow) {
    CMappedScreen screen(20, 20, 16);
    setWindow(0, 0, 19, 12);
    gMouseX = 8;
    gMouseY = 10;
    drawCursorCross();
    EXPECT_EQ(gScreen.currentColor, 1);
    for (int d = -5; d <= 5; ++d) {
        EXPECT_TRUE(screen.is(8 + d, 10, 1)) << d;
        EXPECT_EQ(screen.is(8, 10 + d, 1), 10 + d < 12) << d;   // bottom edge 12 is excluded
    }
    EXPECT_EQ(screen.countNonZero(), 11 + 6);
}

// The editors end a frame with noOpHook, drawCursorCross and the present: the hook changes
// nothing the cross or the frame depends on.
TEST(CursorCross, TheEditorsHookBeforeTheCrossDoesNothing) {
    CMappedScreen screen(20, 20, 8);
    gMouseX = 8;
    gMouseY = 8;
    const int pulse = cursorPulse();
    gScreen.currentColor = 7;
    noOpHook();
    EXPECT_EQ(cursorPulse(), pulse);
    EXPECT_EQ(gScreen.currentColor, 7);
    EXPECT_EQ(screen.countNonZero(), 0);
    drawCursorCross();
    EXPECT_EQ(screen.countNonZero(), 21);
}

TEST(CursorCross, PulseBouncesBetweenZeroAndTwoFiftyFive) {
    CMappedScreen screen(20, 20, 8);
    int highest = 0;
    bool fell = false;
    int previous = cursorPulse();
    for (int i = 0; i < 80; ++i) {
        drawCursorCross();
        const int pulse = cursorPulse();
        ASSERT_GE(pulse, 0);
        ASSERT_LE(pulse, 255);
        highest = std::max(highest, pulse);
        fell = fell || pulse < previous;
        previous = pulse;
    }
    EXPECT_EQ(highest, 255);
    EXPECT_TRUE(fell);
}

TEST(ConsoleDraw, GlyphsInCellsAndAFrameOutside) {
    CMappedScreen screen(320, 200, 32);
    CConsole console(3, 2, 1, 1);
    consolePrintf(&console, "ab\nc");
    console.draw();
    // 'a' in cell (0, 0), 'c' in cell (0, 1): their ink matches the glyph images in colour 248.
    const SSmallGlyph* c = smallGlyph('c');
    for (int r = 0; r < 11; ++r)
        for (int col = 0; col < c->width; ++col)
            EXPECT_EQ(screen.is(1 + col, 12 + r, 248), c->pixels[r * c->width + col] != 0);
    // The frame: top row y = 0 from x = 1 to 22, bottom row y = 24, sides x = 0 and x = 23.
    for (int x = 1; x <= 22; ++x) {
        EXPECT_TRUE(screen.is(x, 0, 248)) << x;
        EXPECT_TRUE(screen.is(x, 24, 248)) << x;
    }
    for (int y = 0; y <= 24; ++y) {
        EXPECT_TRUE(screen.is(0, y, 248)) << y;
        EXPECT_TRUE(screen.is(23, y, 248)) << y;
    }
    EXPECT_EQ(gScreen.currentColor, 248);
}

TEST(ConsoleDraw, ALargeConsoleStaysOnTheScreen) {
    CMappedScreen screen(64, 48, 8);
    CConsole console(40, 32, 1, 1);
    consolePrintf(&console, "hello");
    console.draw();   // the frame lies far outside the 64 x 48 screen: only the clipped part
    EXPECT_TRUE(screen.is(5, 0, 248));
    EXPECT_TRUE(screen.is(0, 40, 248));
}

} // namespace
