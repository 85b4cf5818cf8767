// screen_test.cpp - the screen model: window and projection, pixels with depth, lines and their
// clipping, rectangles, redirection into a caller's buffer, the small font with wrapping and
// clipping, word wrap, the text prompt, and the fatal texts of misuse.
#include "tests/raster/screen_testutil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "foundation/winproc.h"
#include "platform/headless.h"
#include "raster/screen.h"
#include "raster/smallfont.h"

namespace {

using screentest::CMappedScreen;

// ---------------------------------------------------------------------------------------------
// Window and projection
// ---------------------------------------------------------------------------------------------

TEST(SetWindow, SetsClipSizeAndProjection) {
    // The scale is half the window size less one and the centre is the left or top edge plus half
    // the size, both in 16.16. For 10 to 109 the width is 100, so the scale is 50 - 1 = 49 and the
    // centre 10 + 50 = 60. The y scale is negated because world y points up while rows count
    // downwards.
    struct SCase {
        int left, top, right, bottom;
        int32_t xScale, xCentre, yScale, yCentre;
    };
    // In the one-pixel case the halves are 0, so the scales become -1 and, after the negation, +1:
    // the signs are swapped compared with a normal window.
    const SCase cases[] = {
        {0, 0, 639, 479, 319 << 16, 320 << 16, -(239 << 16), 240 << 16},
        {10, 20, 109, 69, 49 << 16, 60 << 16, -(24 << 16), 45 << 16},
        {0, 0, 320 - 1, 200 - 1, 159 << 16, 160 << 16, -(99 << 16), 100 << 16},
        {5, 5, 5, 5, -(1 << 16), 5 << 16, 1 << 16, 5 << 16},   // one pixel: hw = hh = 0
    };
    for (const SCase& c : cases) {
        setWindow(c.left, c.top, c.right, c.bottom);
        EXPECT_EQ(gScreen.clipWindow.left, c.left);
        EXPECT_EQ(gScreen.clipWindow.bottom, c.bottom);
        // Both window edges are inclusive, hence the + 1.
        EXPECT_EQ(gScreen.windowWidth, c.right - c.left + 1);
        EXPECT_EQ(gScreen.windowHeight, c.bottom - c.top + 1);
        EXPECT_EQ(gScreen.projection.xScale, c.xScale) << c.right;
        EXPECT_EQ(gScreen.projection.xCentre, c.xCentre) << c.right;
        EXPECT_EQ(gScreen.projection.yScale, c.yScale) << c.right;
        EXPECT_EQ(gScreen.projection.yCentre, c.yCentre) << c.right;
    }
}

TEST(ResolutionTable, HoldsTheNineModes) {
    const int expected[RESOLUTION_COUNT][2] = {{320, 200}, {320, 240}, {320, 400},
                                               {512, 384}, {640, 480}, {800, 600},
                                               {1024, 768}, {1280, 1024}, {1600, 1200}};
    // The order matters as well as the sizes, since a mode is addressed by its index in the table.
    for (int i = 0; i < RESOLUTION_COUNT; ++i) {
        EXPECT_EQ(gResolutionTable[i].width, expected[i][0]);
        EXPECT_EQ(gResolutionTable[i].height, expected[i][1]);
    }
}

TEST(ReciprocalTable, HoldsUnsignedReciprocals) {
    fillReciprocalTable();
    // Entry 0 has no reciprocal and holds the largest value, the same as entry 1. The others are
    // 0xFFFFFFFF / i rounded down, so entry 2 is 0x7FFFFFFF.
    EXPECT_EQ(gReciprocalTable[0], 0xFFFFFFFFu);
    EXPECT_EQ(gReciprocalTable[1], 0xFFFFFFFFu);
    EXPECT_EQ(gReciprocalTable[2], 0x7FFFFFFFu);
    EXPECT_EQ(gReciprocalTable[1599], 0xFFFFFFFFu / 1599);
}

// ---------------------------------------------------------------------------------------------
// Pixels, lines, rectangles
// ---------------------------------------------------------------------------------------------

class ScreenDepth : public testing::TestWithParam<int> {};
// Runs every TEST_P of ScreenDepth at the three pixel sizes; GetParam() supplies the bits per
// pixel.
INSTANTIATE_TEST_SUITE_P(Depths, ScreenDepth, testing::Values(8, 16, 32));

TEST_P(ScreenDepth, PutPixelZDrawsOnlyNearer) {
    CMappedScreen screen(16, 16, GetParam());
    gScreen.currentColor = 100;
    // A larger depth value means nearer, and the depth buffer starts at 0, so a first write with a
    // depth above 0 passes.
    putPixelZ(3, 4, 500);
    EXPECT_TRUE(screen.is(3, 4, 100));
    EXPECT_EQ(screen.depth(3, 4), 500u);
    gScreen.currentColor = 200;
    putPixelZ(3, 4, 500);   // equal: nothing
    EXPECT_TRUE(screen.is(3, 4, 100));
    putPixelZ(3, 4, 499);   // farther: nothing
    EXPECT_TRUE(screen.is(3, 4, 100));
    putPixelZ(3, 4, 0x80000000u);   // compared unsigned
    EXPECT_TRUE(screen.is(3, 4, 200));
    EXPECT_EQ(screen.depth(3, 4), 0x80000000u);
}

TEST_P(ScreenDepth, DrawLineZInterpolatesDepth) {
    CMappedScreen screen(16, 16, GetParam());
    gScreen.currentColor = 7;
    drawLineZ(0, 0, 100, 9, 0, 1100);   // n = 9: step (1100 - 100) / 10 = 100
    for (int x = 0; x <= 9; ++x) {
        // The step divides by the pixel count 10 and not by the distance 9, so the last pixel gets
        // 1000 and the end depth 1100 is not reached.
        EXPECT_EQ(screen.depth(x, 0), uint32_t(100 + 100 * x)) << x;
        EXPECT_TRUE(screen.is(x, 0, 7));
    }
    EXPECT_EQ(screen.depth(10, 0), 0u);
}

// Pixels that are set, as "x,y" strings, for comparing pixel sets.
std::set<std::pair<int, int>> setPixels(const CMappedScreen& screen) {
    // Collects positions without their values. A set compares equal whatever order the pixels were
    // found in, but a pixel drawn in colour 0 would not be seen, so the tests draw with other
    // colours.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) != 0)
                out.insert({x, y});
    return out;
}

TEST_P(ScreenDepth, LinesIncludeBothEndsAndDoNotDependOnDirection) {
    // Shallow, steep, diagonal, horizontal and vertical lines, and a single point where both ends
    // coincide.
    const int lines[][4] = {{1, 1, 30, 9}, {2, 30, 9, 1}, {0, 0, 31, 31}, {31, 0, 0, 31},
                            {5, 5, 5, 5}, {3, 20, 28, 20}, {17, 2, 17, 29}, {4, 2, 9, 30}};
    for (const auto& l : lines) {
        std::set<std::pair<int, int>> forward, backward;
        {
            // Each direction gets a screen of its own, in a scope that ends before the next one is
            // built, so no pixel of the forward line can hide a gap in the backward one.
            CMappedScreen screen(32, 32, GetParam());
            gScreen.currentColor = 1;
            drawLine(l[0], l[1], l[2], l[3]);
            forward = setPixels(screen);
            EXPECT_TRUE(screen.is(l[0], l[1], 1));
            EXPECT_TRUE(screen.is(l[2], l[3], 1));
        }
        const int dx = std::abs(l[2] - l[0]), dy = std::abs(l[3] - l[1]);
        // One pixel per step along the longer axis, both ends included: from (1, 1) to (30, 9)
        // that is max(29, 8) + 1 = 30.
        EXPECT_EQ(int(forward.size()), std::max(dx, dy) + 1);
        {
            CMappedScreen screen(32, 32, GetParam());
            gScreen.currentColor = 1;
            drawLine(l[2], l[3], l[0], l[1]);
            backward = setPixels(screen);
        }
        // Swapping the ends would change the pixels if rounding at half steps depended on the
        // direction of travel.
        EXPECT_EQ(backward, forward) << l[0] << "," << l[1] << " " << l[2] << "," << l[3];
    }
}

TEST(DrawLineInWindow, KeepsEveryPixelInsideTheWindow) {
    // Each of these lines crosses the window and has both ends outside it, so it has to be cut at
    // two places.
    const int lines[][4] = {{-50, -20, 90, 70}, {70, -10, -30, 60}, {20, -100, 21, 200},
                            {-5, 25, 100, 26}, {0, 0, 63, 63}, {63, 0, 0, 63}};
    for (const auto& l : lines) {
        CMappedScreen screen(64, 64, 8);
        setWindow(10, 12, 50, 40);
        gScreen.currentColor = 9;
        drawLineInWindow(l[0], l[1], l[2], l[3]);
        const auto pixels = setPixels(screen);
        // Without this check a routine that drew nothing would pass the loop below.
        EXPECT_FALSE(pixels.empty());
        for (const auto& p : pixels) {
            EXPECT_GE(p.first, 10);
            EXPECT_LE(p.first, 50);
            EXPECT_GE(p.second, 12);
            EXPECT_LE(p.second, 40);
        }
    }
}

TEST(DrawLineInWindow, InsideIsPlainLineAndOutsideIsNothing) {
    std::set<std::pair<int, int>> clipped, plain;
    {
        CMappedScreen screen(64, 64, 8);
        setWindow(10, 10, 50, 50);
        gScreen.currentColor = 3;
        // Both ends are inside the window, so clipping must not move them and the slope must match
        // drawLine exactly.
        drawLineInWindow(12, 14, 48, 30);
        clipped = setPixels(screen);
    }
    {
        CMappedScreen screen(64, 64, 8);
        gScreen.currentColor = 3;
        drawLine(12, 14, 48, 30);
        plain = setPixels(screen);
    }
    EXPECT_EQ(clipped, plain);

    CMappedScreen outside(64, 64, 8);
    setWindow(10, 10, 50, 50);
    gScreen.currentColor = 3;
    drawLineInWindow(0, 0, 60, 5);      // both above the top
    drawLineInWindow(0, 30, 5, 60);     // both left of the left edge
    // One end is only left of the window and the other only above it, so no single edge rules the
    // line out. On it x + y = 19, while the window's nearest corner (10, 10) has 20, so it misses
    // by one and the clipper has to find that out by cutting.
    drawLineInWindow(0, 19, 19, 0);     // passes the corner outside
    EXPECT_EQ(outside.countNonZero(), 0);
}

TEST_P(ScreenDepth, HorizontalAndVerticalLinesAreClipped) {
    CMappedScreen screen(20, 20, GetParam());
    setWindow(5, 5, 14, 14);
    gScreen.currentColor = 4;
    // The arguments are x, row, x for hLine and column, y, y for vLine.
    hLine(0, 5, 100);
    // The ends are put in order before clipping: 12 to 3 becomes 3 to 12 and is then cut to 5 to
    // 12.
    hLine(12, 8, 3);         // ends given right to left
    hLine(0, 4, 19);         // row above the window: nothing
    vLine(6, -10, 30);
    vLine(20, 0, 19);        // column right of the window: nothing
    for (int x = 0; x < 20; ++x) {
        EXPECT_EQ(screen.is(x, 5, 4), x >= 5 && x <= 14) << x;
        EXPECT_EQ(screen.is(x, 8, 4), (x >= 5 && x <= 12) || x == 6) << x;
        EXPECT_EQ(screen.pixel(x, 4), 0u);
    }
    for (int y = 0; y < 20; ++y)
        EXPECT_EQ(screen.is(6, y, 4), y >= 5 && y <= 14) << y;
}

TEST(FillRect, OutsideTheWindowDrawsNothingAndKeepsTheColour) {
    CMappedScreen screen(20, 20, 32);
    setWindow(5, 5, 14, 14);
    gScreen.currentColor = 33;
    fillRect(15, 0, 19, 19, 200);
    fillRect(0, 0, 4, 4, 200);
    EXPECT_EQ(screen.countNonZero(), 0);
    EXPECT_EQ(gScreen.currentColor, 33);
    // The overlap with the window is columns and rows 5 to 7, that is 3 x 3 = 9 pixels.
    fillRect(0, 0, 7, 7, 200);
    EXPECT_EQ(screen.countNonZero(), 9);
    // fillRect gets its colour as an argument, and callers rely on gScreen.currentColor being the
    // same afterwards.
    EXPECT_EQ(gScreen.currentColor, 33);
}

TEST(FillRectFramed, FramesOnePixelOutsideAndRestoresTheColour) {
    CMappedScreen screen(12, 12, 8);
    gScreen.currentColor = 77;
    fillRectFramed(3, 3, 6, 5, 10, 20);
    EXPECT_EQ(gScreen.currentColor, 77);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // Corners are inclusive, so the fill covers 4 x 3 pixels. The frame is the ring around
            // it, from (2, 2) to (7, 6), and takes nothing away from the filled area.
            const bool fill = x >= 3 && x <= 6 && y >= 3 && y <= 5;
            const bool frame = !fill && x >= 2 && x <= 7 && y >= 2 && y <= 6;
            EXPECT_EQ(screen.pixel(x, y), fill ? 10u : frame ? 20u : 0u) << x << "," << y;
        }
    }
}

TEST(PlotPoint3D, ProjectsPointsInsideTheViewPyramid) {
    CMappedScreen screen(64, 48, 8);
    gScreen.currentColor = 5;
    plotPoint3D(0, 0, 1 << 16);                  // the centre
    EXPECT_TRUE(screen.is(32, 24, 5));
    // A point with x = z lies exactly on the side plane and still counts as inside. It lands at 32
    // + 31 = 63, the last column, and y = z lands at 24 - 23 = 1.
    plotPoint3D(1 << 16, 1 << 16, 1 << 16);      // on the corner planes: right, top
    EXPECT_TRUE(screen.is(32 + 31, 24 - 23, 5));
    // One fixed-point unit beyond the plane is enough to reject the point.
    plotPoint3D((1 << 16) + 1, 0, 1 << 16);      // just outside
    // Depth 0 has to be rejected before projection, which divides by z.
    plotPoint3D(0, 0, 0);                        // z = 0
    EXPECT_EQ(screen.countNonZero(), 2);
}

TEST(Draw320x200SizeDot, SizeDependsOnScreenHeight) {
    {
        CMappedScreen screen(640, 480, 8);
        gScreen.currentColor = 5;
        draw320x200SizeDot(0, 0, 1 << 16);
        // On 480 rows the dot is four pixels and reaches one right of and one below the projected
        // centre (320, 240); on 200 rows it is the single pixel.
        EXPECT_EQ(screen.countNonZero(), 4);
        EXPECT_TRUE(screen.is(321, 241, 5));
    }
    {
        CMappedScreen screen(320, 200, 8);
        gScreen.currentColor = 5;
        draw320x200SizeDot(0, 0, 1 << 16);
        EXPECT_EQ(screen.countNonZero(), 1);
    }
}

// ---------------------------------------------------------------------------------------------
// Redirection
// ---------------------------------------------------------------------------------------------

TEST(MapFrameBuffer, NegativeStrideDrawsBottomUpAndUnmapRestoresRows) {
    // The screen before the map: 8 x 4 at 16 bpp, rows 20 bytes apart, a small window.
    std::vector<uint8_t> outer(20 * 4);
    // Keeps the row pointers so that the end of the test can tell whether unmapping put the same
    // ones back.
    uint8_t* savedRows[4];
    for (int y = 0; y < 4; ++y)
        gScreen.rowTable[y] = savedRows[y] = outer.data() + 20 * y;
    // The outer screen is set up field by field, without mapping, because the test needs a state
    // that the single map call below must save and later restore.
    gScreen.width = 8;
    gScreen.height = 4;
    gScreen.bitsPerPixel = 16;
    setWindow(1, 1, 6, 2);

    std::vector<uint8_t> inner(10 * 3);
    // With a negative stride the pointer passed in is the address of row 0 and later rows lie at
    // lower addresses: row y starts at 20 - 10 * y, so row 2 is the start of the buffer.
    mapFrameBuffer(inner.data() + 2 * 10, 10, 3, 8, -10);   // row 0 is the last in memory
    EXPECT_EQ(gScreen.width, 10);
    EXPECT_EQ(gScreen.bitsPerPixel, 8);
    EXPECT_EQ(gScreen.clipWindow.left, 0);
    EXPECT_EQ(gScreen.clipWindow.right, 9);
    EXPECT_EQ(gScreen.clipWindow.bottom, 2);
    // Only the clip rectangle follows the mapped buffer; the width 6 still belongs to the window
    // from 1 to 6 set before.
    EXPECT_EQ(gScreen.windowWidth, 6);    // window size and projection stay
    gScreen.currentColor = 9;
    putPixel(0, 0);
    putPixel(1, 2);
    EXPECT_EQ(inner[2 * 10 + 0], 9);
    // Pixel (1, 2) lies in the last row drawn, which is the first in memory, at offset 1.
    EXPECT_EQ(inner[0 * 10 + 1], 9);
    unmapFrameBuffer();

    EXPECT_EQ(gScreen.width, 8);
    EXPECT_EQ(gScreen.height, 4);
    EXPECT_EQ(gScreen.bitsPerPixel, 16);
    EXPECT_EQ(gScreen.clipWindow.left, 1);
    EXPECT_EQ(gScreen.clipWindow.right, 6);
    EXPECT_EQ(gScreen.clipWindow.bottom, 2);
    // Compares the four row pointers saved above; later entries of the table are not checked.
    EXPECT_EQ(std::memcmp(savedRows, gScreen.rowTable, sizeof savedRows), 0);
}

TEST(MapFrameBufferDeathTest, MisuseIsFatal) {
    static uint8_t buffer[64 * 64 * 4];
    struct SCase {
        void* buffer;
        int width, height, bits, stride;
        const char* message;
    };
    // A row of 8 pixels at 16 bits needs 16 bytes, so a stride of 15 is too short in either
    // direction: the magnitude is what counts. A height of 1201 is one row more than the tallest
    // mode in gResolutionTable. Each case has one bad argument and the others valid, so that the
    // message identifies the check that fired.
    const SCase cases[] = {
        {buffer, 8, 8, 24, 0, "mapFrameBuffer - invalid bits/pixel"},
        {buffer, 8, 8, 16, 15, "mapFrameBuffer - invalid stride"},
        {buffer, 8, 8, 16, -15, "mapFrameBuffer - invalid stride"},
        {buffer, 0, 8, 8, 0, "mapFrameBuffer - invalid size"},
        {buffer, 8, 0, 8, 0, "mapFrameBuffer - invalid size"},
        {buffer, 1, 1201, 8, 0, "mapFrameBuffer - ySize too big!"},
        {nullptr, 8, 8, 8, 0, "mapFrameBuffer - invalid buffer!"},
    };
    // EXPECT_EXIT runs the statement in a child process and matches the message against what the
    // child writes to stderr, so the fatal exit does not end the test program.
    for (const SCase& c : cases)
        EXPECT_EXIT(mapFrameBuffer(c.buffer, c.width, c.height, c.bits, c.stride),
                    testing::ExitedWithCode(1), c.message);
    // The first map succeeds, with stride 0 accepted, and the second is refused while it is
    // active. Both happen in the child process, so nothing is mapped here afterwards.
    EXPECT_EXIT(
        {
            mapFrameBuffer(buffer, 8, 8, 8, 0);
            mapFrameBuffer(buffer, 8, 8, 8, 0);
        },
        testing::ExitedWithCode(1), "mapFrameBuffer - already mapped!");
    // Depends on the parent process having no buffer mapped at this point.
    EXPECT_EXIT(unmapFrameBuffer(), testing::ExitedWithCode(1),
                "unmapFrameBuffer - frame buffer was not mapped!");
}

TEST(ScreenDeathTest, InvalidDepthAndUnknownDotSizeAreFatal) {
    // The bad depth is stored after the screen is built, because mapping would already refuse it
    // with a different message.
    EXPECT_EXIT(
        {
            CMappedScreen screen(8, 8, 8);
            gScreen.bitsPerPixel = 24;
            hLine(0, 0, 3);
        },
        testing::ExitedWithCode(1), "hLine - invalid bitsPerPixel");
    EXPECT_EXIT(
        {
            CMappedScreen screen(8, 8, 8);
            gScreen.bitsPerPixel = 15;
            vLine(0, 0, 3);
        },
        testing::ExitedWithCode(1), "vLine - invalid bitsPerPixel");
    // The dot size is chosen by screen height, and 64 rows match none of the sizes it knows.
    EXPECT_EXIT(
        {
            CMappedScreen screen(64, 64, 8);
            draw320x200SizeDot(0, 0, 1 << 16);
        },
        testing::ExitedWithCode(1), "draw320x200SizeDot: unknown graphics option");
}

// ---------------------------------------------------------------------------------------------
// Small font and text
// ---------------------------------------------------------------------------------------------

TEST(SmallFont, HasAGlyphForEveryCodeFrom32) {
    // Codes outside 32 to 255 yield a null pointer, so callers have to check the result before
    // using it.
    EXPECT_EQ(smallGlyph(31), nullptr);
    EXPECT_EQ(smallGlyph(256), nullptr);
    EXPECT_EQ(glyphWidth(' '), 4);
    EXPECT_EQ(glyphWidth('A'), 6);
    for (int d = '0'; d <= '9'; ++d)
        EXPECT_EQ(glyphWidth(d), 6) << char(d);
    for (int code = 32; code <= 255; ++code) {
        const SSmallGlyph* glyph = smallGlyph(code);
        ASSERT_NE(glyph, nullptr) << code;
        EXPECT_GE(glyph->width, 1) << code;
        EXPECT_LE(glyph->width, 12) << code;
        int ink = 0;
        // A glyph is stored row by row with its own width as the row length, not a fixed 12. It
        // uses width * 11 entries of the 144, for example 66 for a width of 6, and the rest must
        // stay 0.
        for (int i = 0; i < 144; ++i) {
            EXPECT_TRUE(glyph->pixels[i] == 0 || glyph->pixels[i] == 248) << code;
            if (i >= glyph->width * 11) {
                EXPECT_EQ(glyph->pixels[i], 0) << code;
            }
            ink += glyph->pixels[i] != 0;
        }
        // The space and code 160, the no-break space, are the two glyphs that may have no ink.
        if (code != ' ' && code != 160) {
            EXPECT_GT(ink, 0) << code;
        }
    }
}

TEST_P(ScreenDepth, GlyphIsOpaqueWithABlankColumnAfter) {
    CMappedScreen screen(32, 16, GetParam());
    // A non-zero background shows which pixels the glyph writes, including those it sets to 0.
    fillRect(0, 0, 31, 15, 50);
    EXPECT_EQ(drawGlyph('I', 2, 1), 5);   // 'I' is 4 wide
    const SSmallGlyph* glyph = smallGlyph('I');
    for (int r = 0; r < 11; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(screen.pixel(2 + c, 1 + r), screen.pixelOfIndex(glyph->pixels[r * 4 + c]));
        // The blank column belongs to the glyph's advance, so it is written as well: the result 5
        // is the width 4 plus 1, and the background returns at column 7.
        EXPECT_EQ(screen.pixel(6, 1 + r), 0u);   // the column after the glyph
        EXPECT_TRUE(screen.is(7, 1 + r, 50));
    }
    EXPECT_TRUE(screen.is(2, 12, 50));           // below the 11 rows
}

TEST(Glyphs, AGlyphCrossingTheWindowIsNotDrawn) {
    CMappedScreen screen(32, 32, 8);
    setWindow(4, 4, 20, 20);
    // A glyph is drawn whole or not at all. The return value is the advance, and 0 tells the
    // caller that nothing was drawn.
    EXPECT_EQ(drawGlyph('A', 3, 4), 0);     // left of the window
    EXPECT_EQ(drawGlyph('A', 4, 3), 0);     // above
    EXPECT_EQ(drawGlyph('A', 16, 4), 0);    // 16 + 5 > 20
    EXPECT_EQ(drawGlyph('A', 4, 11), 0);    // 11 + 10 > 20
    // The coloured form follows the same window rule.
    EXPECT_EQ(drawGlyphColored('A', 16, 4, 7), 0);
    EXPECT_EQ(drawGlyph(10, 4, 4), 0);      // below 32
    EXPECT_EQ(screen.countNonZero(), 0);
    // Flush against the right edge: drawn, and nothing written past the edge.
    EXPECT_EQ(drawGlyph('A', 15, 10), 7);
    for (int y = 0; y < 32; ++y)
        EXPECT_EQ(screen.pixel(21, y), 0u);
}

TEST(Glyphs, ColouredGlyphDrawsOnlyInk) {
    CMappedScreen screen(16, 16, 16);
    fillRect(0, 0, 15, 15, 50);
    // Returns the same kind of advance as the opaque form, 5 + 1, but leaves the background in
    // place wherever the glyph has no ink.
    EXPECT_EQ(drawGlyphColored('-', 0, 0, 9), 6);
    const SSmallGlyph* glyph = smallGlyph('-');
    for (int r = 0; r < 11; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_TRUE(screen.is(c, r, glyph->pixels[r * 5 + c] ? 9 : 50)) << r << "," << c;
}

TEST(Text, WidthAndPrintWidth) {
    EXPECT_EQ(textWidth(""), 0);
    // Each character takes its width plus one blank column: 6 + 1 for the letter and the digit, 4
    // + 1 for the space.
    EXPECT_EQ(textWidth("A 1"), 7 + 5 + 7);
    EXPECT_EQ(textWidth("A\n\t1"), 14);     // codes below 32 take no room
    // The text is formatted first and then measured: "42" is two digits of 7.
    EXPECT_EQ(printWidth("%d", 42), 14);
}

// The leftmost and topmost ink pixel of a screen (-1 when none).
std::pair<int, int> firstInk(const CMappedScreen& screen) {
    // Columns form the outer loop, so the first value is the leftmost ink column of the whole
    // screen. The second is the topmost ink within that column, which need not be the topmost on
    // the screen.
    for (int x = 0; x < screen.width(); ++x)
        for (int y = 0; y < screen.height(); ++y)
            if (screen.pixel(x, y) != 0)
                return {x, y};
    return {-1, -1};
}

TEST(Text, AlignedFormsStartWhereTheirRuleSays) {
    struct SCase {
        void (*draw)();
        int x;
    };
    // "HH" is 14 wide: right 60 - 14 + 2, centred 60 - 13 / 2, centred in (20 + 61 - 12) / 2.
    const SCase cases[] = {
        {[] { drawStringAt(60, 0, "HH"); }, 60},
        {[] { drawStringRight("HH", 60, 0); }, 48},
        {[] { printRight(60, 0, "%s", "HH"); }, 48},
        {[] { drawStringCentered("HH", 60, 0); }, 54},
        {[] { printCentered(60, 0, "HH"); }, 54},
        {[] { drawStringCenteredIn("HH", 20, 61, 0); }, 34},
        {[] { drawStringColoredSpan(20, 61, 0, "HH"); }, 34},
        {[] { printColoredRight(60, 0, "H%c", 'H'); }, 48},
    };
    for (const SCase& c : cases) {
        CMappedScreen screen(100, 12, 8);
        c.draw();
        // The ink of 'H' begins in its first column, so the leftmost ink is the x at which the
        // string starts. Integer division rounds down: 60 - 13 / 2 = 54 and (20 + 61 - 12) / 2 =
        // 34.
        EXPECT_EQ(firstInk(screen).first, c.x);
    }
}

TEST(Text, WrapModeBreaksAtTheRightEdgeAndStopsAtTheBottom) {
    CMappedScreen screen(64, 64, 8);
    // Window 42 wide: "HHHHHH" (6 x 7 = 42) ends exactly on the right edge, so the pen passes
    // it and the next glyph starts a new line 11 rows lower at the start x.
    setWindow(0, 0, 41, 32);
    drawString("HHHHHHH", 0, 0);
    // The ink of 'H' starts two rows below the top of its cell, which is why the second line is
    // probed at row 11 + 2.
    EXPECT_EQ(firstInk(screen), std::make_pair(0, 2));
    EXPECT_NE(screen.pixel(0, 11 + 2), 0u);          // the seventh H on the second line
    // Nothing stands in the second cell of that line, so just one letter was carried over.
    EXPECT_EQ(screen.pixel(7, 11 + 2), 0u);
}

TEST(Text, WrapModeStopsBelowTheBottom) {
    // A line that would start below the bottom is not drawn.
    CMappedScreen second(64, 64, 8);
    // The window is 22 rows high, exactly two lines of 11: A takes rows 0 to 10, B takes 11 to 21,
    // and C would start at 22, past the last row 21.
    setWindow(0, 0, 41, 21);
    drawString("A\nB\nC", 0, 0);
    EXPECT_NE(second.pixel(0, 11 + 8), 0u);          // 'B' bottom-left
    int inkBelow = 0;
    for (int y = 22; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            inkBelow += second.pixel(x, y) != 0;
    EXPECT_EQ(inkBelow, 0);
}

TEST(Text, NoWrapAdvancesPastClippedGlyphs) {
    CMappedScreen screen(64, 16, 8);
    setWindow(0, 0, 20, 15);
    // Wrapping is a global switch, so it is turned on again below, before the checks on the
    // pixels, to keep later tests in wrap mode.
    clearTextWrap();
    // The letters stand at x = 0, 7, 14 and 21. The third ends at 14 + 5 = 19 and fits in the
    // window up to 20.
    drawString("HHHH", 0, 0);      // the fourth H (x = 21) lies outside
    EXPECT_EQ(getTextWrap(), 0);
    enableTextWrap();
    int columns = 0;
    for (int x = 0; x < 64; ++x)
        columns += screen.pixel(x, 4) != 0;
    EXPECT_EQ(columns, 6);         // three H, two ink columns on their middle bar row each
}

TEST(Text, ColouredStringUsesTheTextColour) {
    CMappedScreen screen(32, 16, 32);
    setTextColor(77);
    EXPECT_EQ(getTextColor(), 77);
    drawStringColored("|", 0, 0);
    EXPECT_TRUE(screen.is(0, 2, 77));
    // The text colour is global state too; the reset returns it to 248, the ink value of the
    // glyphs themselves.
    resetTextColor();
    EXPECT_EQ(getTextColor(), 248);
}

TEST(WrapText, BreaksGreedilyAtSpaces) {
    struct SCase {
        const char* text;
        int width;
        const char* expected;
    };
    // Letters are 7 wide, a space 5.
    const SCase cases[] = {
        {"aa bb cc", 200, "aa bb cc"},
        {"aa bb cc", 33, "aa bb\ncc"},
        {"aa bb cc", 20, "aa\nbb\ncc"},
        {"aaaaaaaa bb", 20, "aaaaaaaa\nbb"},
        {"aaaaaaaaaa", 20, "aaaaaaaaaa"},
        {"aa\nbb cc dd", 33, "aa\nbb cc\ndd"},
    };
    // A line may be exactly as wide as the limit: "aa bb" is 14 + 5 + 14 = 33 and stays together
    // at 33, but breaks at 20. A word wider than the limit is left whole, and a newline in the
    // text starts the measuring afresh.
    for (const SCase& c : cases) {
        // A break replaces a space with a newline, so in these cases the result is as long as the
        // text and fits the buffer with its terminator.
        char out[64];
        wrapText(c.text, c.width, out);
        EXPECT_STREQ(out, c.expected) << c.text << " / " << c.width;
    }
}

// ---------------------------------------------------------------------------------------------
// Text prompt
// ---------------------------------------------------------------------------------------------

class PromptString : public testing::Test {
protected:
    // Drops input and window state left by an earlier test, since keys still queued would be read
    // as part of the next prompt's answer.
    void SetUp() override {
        plat::headless::reset();
        resetWindowProcState();
    }
    // Built anew with the fixture object for each test, before SetUp runs, so the prompt has a
    // screen to draw on.
    CMappedScreen mScreen{200, 20, 8};
};

TEST_F(PromptString, EditsAndEndsOnEnter) {
    // The input is queued before the call because promptString does not return until a key ends it
    // or the program quits.
    plat::headless::injectText("ab");
    plat::headless::injectKey(plat::eKeyBackspace, true);
    plat::headless::injectText("c\x7f\x80");        // 127 accepted, 128 not
    plat::headless::injectKey(plat::eKeyEnter, true);
    char buffer[8];
    // The result is the code of the key that ended the prompt, 13 for Enter. The backspace removes
    // the b, so a, c and code 127 remain. The limit of 7 leaves the eighth byte for the
    // terminator.
    EXPECT_EQ(promptString(buffer, 7, 0, 0, "Name: "), 13);
    EXPECT_STREQ(buffer, "ac\x7f");
    EXPECT_GT(mScreen.countNonZero(), 0);
}

TEST_F(PromptString, EscapeEmptiesAndMaxLengthLimits) {
    plat::headless::injectText("abc");
    plat::headless::injectKey(plat::eKeyEscape, true);
    char buffer[8];
    // Escape returns 27 and discards what was typed, so the caller gets an empty string and not a
    // partial one.
    EXPECT_EQ(promptString(buffer, 7, 0, 0, ""), 27);
    EXPECT_STREQ(buffer, "");

    plat::headless::injectText("xyz");
    plat::headless::injectKey(plat::eKeyEnter, true);
    // With a maximum length of 0 just the terminator is stored, so one byte is enough. The typed
    // letters are dropped, and Enter still ends the prompt normally.
    char none[1];
    EXPECT_EQ(promptString(none, 0, 0, 0, "?"), 13);
    EXPECT_STREQ(none, "");
}

TEST_F(PromptString, EndsWithZeroWhenTheProgramQuits) {
    plat::headless::injectText("q");
    // No ending key is queued, so the quit flag is what ends the prompt; the result 0 differs from
    // both key codes.
    gQuitting = 1;
    char buffer[8];
    EXPECT_EQ(promptString(buffer, 7, 0, 0, ""), 0);
    // The flag is global and would end the prompts of later tests at once if it stayed set.
    gQuitting = 0;
}

} // namespace
