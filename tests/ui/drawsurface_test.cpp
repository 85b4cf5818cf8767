// drawsurface_test.cpp - draw surfaces: nested clip rectangles, colours and darkening, spans,
// clipped lines, dashes, circles, centred rectangles, polygons, packed bitmaps, aligned text
// with and without a font, the test pattern, and golden images of the primitives at 16 and 32
// bits per pixel.
#include "tests/ui/ui_testutil.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/bitmaputil.h"
#include "ui/drawsurface.h"
#include "ui/packedbitmap.h"

namespace {

using testing::HasSubstr;
using uitest::CScreen;

class DrawSurfaceTest : public testing::Test {
protected:
    void SetUp() override {
        setDrawFont(nullptr);
        CDrawSurface::setDashLength(1);
    }
    void TearDown() override { setDrawFont(nullptr); }
};

TEST_F(DrawSurfaceTest, NestedSurfacesClipToParentAndScreen) {
    CScreen screen(100, 80, 8);
    CDrawSurface whole, a, b, past;
    whole.initScreen();
    EXPECT_EQ(whole.clipRight, 99);
    EXPECT_EQ(whole.clipBottom, 79);
    a.init(10, 20, 50, 30, &whole);       // 10..59 x 20..49
    b.init(40, 25, 30, 10, &a);           // 50..79 x 45..54, cut by a to 50..59 x 45..49
    past.init(80, 70, 50, 50, nullptr);   // cut by the screen
    EXPECT_EQ(b.originX, 50);
    EXPECT_EQ(b.originY, 45);
    EXPECT_EQ((std::vector<int>{b.clipLeft, b.clipTop, b.clipRight, b.clipBottom}),
              (std::vector<int>{50, 45, 59, 49}));
    EXPECT_EQ((std::vector<int>{past.clipRight, past.clipBottom}), (std::vector<int>{99, 79}));

    CDrawSurface::setColor(9);
    b.clear();
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{50, 45, 59, 49}));
    screen.fill(0);
    past.fillRect(-5, -5, 100, 100);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{80, 70, 99, 79}));
}

TEST_F(DrawSurfaceTest, ColoursAndDarkening) {
    for (int bits : {16, 32}) {
        CScreen screen(20, 10, bits);
        CDrawSurface s;
        s.initScreen();
        CDrawSurface::setColor(200);
        EXPECT_EQ(CDrawSurface::getCurrentPixel(), screen.pixelOfIndex(200));
        s.fillRect(0, 0, 19, 9);
        const uint32_t before = screen.pixel(3, 3);
        CDrawSurface::setColor(-1);
        EXPECT_EQ(CDrawSurface::getCurrentIndex(), 0);
        s.fillRect(0, 0, 9, 9);              // a span: pairs of pixels at 16 bpp
        s.drawDot(15, 5);
        s.drawLine(12, 0, 12, 9);
        const uint32_t after = screen.pixel(3, 3);
        const int shifts[3] = {bits == 16 ? 11 : 16, bits == 16 ? 5 : 8, 0};
        const int widths[3] = {bits == 16 ? 5 : 8, bits == 16 ? 6 : 8, bits == 16 ? 5 : 8};
        for (int c = 0; c < 3; ++c) {
            const uint32_t mask = (1u << widths[c]) - 1;
            EXPECT_EQ((after >> shifts[c]) & mask, ((before >> shifts[c]) & mask) >> 1) << bits;
        }
        for (int x = 0; x < 10; ++x) EXPECT_EQ(screen.pixel(x, 7), after) << x;
        EXPECT_EQ(screen.pixel(15, 5), after);
        EXPECT_EQ(screen.pixel(12, 9), after);
        EXPECT_EQ(screen.pixel(16, 5), before);
        CDrawSurface::setColor(255, 0, 255);
        EXPECT_EQ(CDrawSurface::getCurrentIndex(), gScreen.quickMap[(31 << 10) | 31]);
    }
    CScreen screen(20, 10, 8);
    CDrawSurface s;
    s.initScreen();
    CDrawSurface::setColor(-2);
    s.fillRect(0, 0, 19, 9);
    s.drawDot(1, 1);
    s.drawLine(0, 0, 19, 9);
    EXPECT_EQ(screen.countNot(0), 0);   // darkening draws nothing at 8 bpp
    CDrawSurface::setColor(12);
    s.drawDot(1, 1);
    EXPECT_TRUE(screen.is(1, 1, 12));
    gScreen.bitsPerPixel = 24;
    EXPECT_EXIT(CDrawSurface::setColor(3), testing::ExitedWithCode(1),
                HasSubstr("Invalid bitsPerPixel in CDrawSurface::setColor"));
    EXPECT_EXIT(CDrawSurface::setColor(1, 2, 3), testing::ExitedWithCode(1),
                HasSubstr("Invalid bitsPerPixel in CDrawSurface::setColor"));
    EXPECT_EXIT(s.drawDot(1, 1), testing::ExitedWithCode(1), HasSubstr("Invalid bitsPerPixel!"));
    gScreen.bitsPerPixel = 8;
}

TEST_F(DrawSurfaceTest, SpansLinesAndCentredRectangles) {
    CScreen screen(40, 30, 8);
    CDrawSurface s;
    s.init(5, 5, 20, 15, nullptr);   // 5..24 x 5..19
    CDrawSurface::setColor(7);
    s.drawHLine(5, 2, 1);            // reversed: nothing
    s.drawVLine(3, 9, 2);
    EXPECT_EQ(screen.countNot(0), 0);
    s.drawHLine(-10, 2, 100);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{5, 7, 24, 7}));
    s.drawHLine(0, 20, 5);           // row outside the clip
    EXPECT_EQ(screen.countNot(0), 20);

    struct SCase {
        int cx, cy, w, h;
        std::vector<int> box;
    };
    const SCase cases[] = {{10, 10, 4, 4, {8, 8, 11, 11}}, {10, 10, 5, 5, {8, 8, 12, 12}}};
    CDrawSurface whole;
    whole.initScreen();
    for (const SCase& c : cases) {
        screen.fill(0);
        whole.drawRectCentered(c.cx, c.cy, c.w, c.h);
        EXPECT_EQ(screen.boundsNot(0), c.box);
        EXPECT_EQ(screen.countNot(0), 2 * c.w + 2 * c.h - 4);
    }
    screen.fill(0);
    whole.drawRectCenteredIn(0, 9, 0, 9, 4, 2);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{3, 4, 6, 5}));

    // Clipped lines keep their slope and include both (clipped) ends.
    screen.fill(0);
    s.drawLine(-20, -5, 40, 25);     // screen (-15, 0) .. (45, 30)
    const std::vector<int> box = screen.boundsNot(0);
    EXPECT_GE(box[0], 5);
    EXPECT_GE(box[1], 5);
    EXPECT_LE(box[2], 24);
    EXPECT_LE(box[3], 19);
    // The ends move onto the edges with 16.16 parameters, truncated: it enters the left edge at
    // (5, 9) and leaves the bottom at (22, 19).
    EXPECT_TRUE(screen.is(5, 9, 7));
    EXPECT_TRUE(screen.is(22, 19, 7));
    EXPECT_EQ(screen.countNot(0), 18);   // one pixel per column from 5 to 22
    screen.fill(0);
    s.drawLine(-5, -5, -1, 30);      // wholly left: nothing
    EXPECT_EQ(screen.countNot(0), 0);
}

TEST_F(DrawSurfaceTest, DashesCountAlongTheWalkAndAroundTheRectangle) {
    CScreen screen(40, 20, 8);
    CDrawSurface s;
    s.initScreen();
    CDrawSurface::setColor(3);
    CDrawSurface::setDashLength(2);
    s.drawDashedLine(0, 0, 11, 0);
    std::string row;
    for (int x = 0; x < 12; ++x) row += screen.pixel(x, 0) ? '#' : '.';
    EXPECT_EQ(row, "##..##..##..");
    // A dotted rectangle: every other pixel of the perimeter, clockwise from the top left, and
    // the configured dash length comes back.
    screen.fill(0);
    s.drawDottedRect(10, 6, 5, 2);   // corners in any order
    EXPECT_EQ(CDrawSurface::getDashLength(), 2);
    EXPECT_EQ(screen.countNot(0), 9);   // perimeter 18, every other pixel
    EXPECT_TRUE(screen.is(5, 2, 3));
    EXPECT_FALSE(screen.is(6, 2, 3));
    EXPECT_TRUE(screen.is(9, 2, 3));
    EXPECT_FALSE(screen.is(10, 2, 3));   // the right edge starts with count 5
    EXPECT_TRUE(screen.is(10, 3, 3));
    screen.fill(0);
    s.drawDashedFrame();
    EXPECT_EQ(screen.countNot(0), (2 * 40 + 2 * 20 - 4) / 2);
}

TEST_F(DrawSurfaceTest, CirclesAndTheirSkipRule) {
    CScreen screen(40, 40, 8);
    CDrawSurface s;
    s.initScreen();
    CDrawSurface::setColor(3);
    s.drawCircle(20, 20, 0);
    EXPECT_EQ(screen.countNot(0), 0);
    s.drawCircle(20, 20, 10);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{10, 10, 30, 30}));
    EXPECT_TRUE(screen.is(20, 10, 3));
    EXPECT_TRUE(screen.is(30, 20, 3));
    screen.fill(0);
    s.drawCircleTopLeft(2, 3, 5);     // centre (7, 8)
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{2, 3, 12, 13}));
    screen.fill(0);
    s.drawCircle(-8, 45, 10);         // left of the clip but below it: drawn, per dot
    EXPECT_GT(screen.countNot(0), 0);
}

TEST_F(DrawSurfaceTest, PolygonsFillUpToTheRowBeforeTheBottom) {
    CScreen screen(40, 40, 8);
    CDrawSurface s;
    s.init(2, 2, 36, 36, nullptr);
    CDrawSurface::setColor(5);
    const int32_t two[] = {0, 0, 10, 10};
    s.fillPoly(2, two);
    EXPECT_EQ(screen.countNot(0), 0);
    const int32_t square[] = {0, 0, 10, 0, 10, 10, 0, 10};
    s.fillPoly(4, square);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{2, 2, 12, 11}));   // row 10 not filled
    screen.fill(0);
    const int32_t triangle[] = {10, 0, 20, 20, 0, 20};
    s.fillPoly(3, triangle);
    const std::vector<int> box = screen.boundsNot(0);
    EXPECT_EQ(box[1], 2);
    EXPECT_EQ(box[3], 21);                                               // bottom row 20 not filled
    screen.fill(0);
    s.drawPoly(4, square);
    EXPECT_EQ(screen.countNot(0), 40);

    std::vector<int32_t> zigzag;
    for (int i = 0; i < 41; ++i) {   // 40 edges and a horizontal closing edge: drawn
        zigzag.push_back(i);
        zigzag.push_back(i % 2 ? 30 : 0);
    }
    s.fillPoly(41, zigzag.data());
    zigzag.push_back(41);            // a 41st edge and a sloped closing edge: fatal
    zigzag.push_back(30);
    EXPECT_EXIT(s.fillPoly(42, zigzag.data()), testing::ExitedWithCode(1),
                HasSubstr("CDrawSurface::fillPoly - too many edges!"));
}

TEST_F(DrawSurfaceTest, TextPlacementWithAndWithoutAFont) {
    uitest::writeFont("blend.raw", uitest::blendedTestFont());
    CScreen screen(80, 40, 8);
    CDrawSurface s;
    s.initScreen();
    EXPECT_EQ(getDrawFontHeight(), 11);
    EXPECT_EQ(s.getTextWidth("AB"), textWidth("AB") - 1);
    EXPECT_EQ(s.getCharWidth('A'), textWidth("A") - 1);
    CDrawSurface::setColor(9);
    s.drawTextCenteredInBox("A", 0, 79, 0, 20);   // small font: top (0 + 20 - 10) / 2
    EXPECT_EQ(getTextWrap(), 1);
    EXPECT_EQ(getTextColor(), DEFAULT_TEXT_COLOR);

    CBitFont font;
    font.load("blend.raw", 180, 90, 0);
    font.lineHeight = 11;
    setDrawFont(&font);
    EXPECT_EQ(getDrawFontHeight(), 11);
    EXPECT_EQ(s.getTextWidth("AB"), font.getTextWidth("AB"));
    screen.fill(0);
    CBitFont::setColorIndex(77);
    CDrawSurface::setColor(9);
    s.drawTextAligned("I", 0, 0, 0, 20, 6);      // top (0 + 20 - 11 + 1) / 2 = 5
    EXPECT_EQ(screen.boundsNot(0)[1], 5 + font.glyphYOffset['I'] +
                                          [&] {
                                              // the glyph's first inked row
                                              for (int r = 0; r < font.glyphHeight['I']; ++r)
                                                  for (int c = 0; c < font.glyphWidth['I']; ++c)
                                                      if (font.glyphPixels['I'][r * 180 + c] != 0)
                                                          return r;
                                              return 0;
                                          }());
    EXPECT_TRUE(screen.is(screen.boundsNot(0)[0], screen.boundsNot(0)[1], 9) ||
                screen.countNot(9) < 80 * 40);
    EXPECT_EQ(CBitFont::getColorIndex(), 77u);   // restored after the call
    // Text is clipped to the surface, and the screen's window comes back.
    screen.fill(0);
    CDrawSurface small;
    small.init(10, 10, 4, 30, nullptr);
    font.setPartialClip(1);
    small.drawTextAt("WWWW", 0, 0);
    EXPECT_LE(screen.boundsNot(0)[2], 13);
    EXPECT_EQ(gScreen.clipWindow.right, 79);
}

TEST_F(DrawSurfaceTest, PackedBitmapsAndAntialiasedLinesStayInTheClip) {
    CScreen screen(40, 30, 32);
    std::vector<uint8_t> image(100, 6);
    CPackedBitmap bitmap;
    bitmap.load(image.data(), 10, 10, 0, 0);
    CDrawSurface s;
    s.init(5, 5, 8, 8, nullptr);
    s.drawPackedBitmap(-3, 2, bitmap);
    EXPECT_EQ(screen.boundsNot(0), (std::vector<int>{5, 7, 11, 12}));
    screen.fill(0);
    CDrawSurface::setColor(250);
    s.drawAALine(-10, -4, 20, 9);
    const std::vector<int> box = screen.boundsNot(0);
    EXPECT_GE(box[0], 5);
    EXPECT_LE(box[2], 12);
    EXPECT_GE(box[1], 5);
    EXPECT_LE(box[3], 12);
    EXPECT_EQ(getLineNoReject(), 0);
    EXPECT_EQ(gScreen.clipWindow.left, 0);
}

TEST_F(DrawSurfaceTest, TestPatternDrawsInsideTheScreen) {
    uitest::writeFont("blend.raw", uitest::blendedTestFont());
    CBitFont font;
    font.load("blend.raw", 180, 90, 0);
    {
        CScreen tiny(320, 200, 8);
        drawSurfaceTest(&font);
        EXPECT_EQ(tiny.countNot(0), 0);   // nothing below 640 x 480
    }
    CScreen screen(640, 480, 16);
    drawSurfaceTest(&font);
    drawSurfaceTest(nullptr);
    EXPECT_GT(screen.countNot(0), 1000);
    EXPECT_EQ(font.partialClip, 0);
}

// Every primitive on a grey ground, with a child surface that reaches past its parent.
void drawPrimitives() {
    CDrawSurface whole, panel, child;
    whole.initScreen();
    panel.init(4, 4, 110, 90, &whole);
    child.init(80, 50, 60, 60, &panel);
    CDrawSurface::setColor(128, 128, 128);
    whole.clear();
    CDrawSurface::setColor(7);
    panel.drawFrame();
    CDrawSurface::setColorRed();
    panel.drawLine(2, 2, 100, 40);
    CDrawSurface::setColorGreen();
    panel.drawCircle(30, 45, 20);
    CDrawSurface::setColorBlue();
    panel.drawRectCentered(30, 45, 9, 7);
    CDrawSurface::setColorYellow();
    const int32_t star[] = {60, 5, 70, 35, 45, 15, 75, 15, 50, 35};
    panel.fillPoly(5, star);
    CDrawSurface::setColorCyan();
    CDrawSurface::setDashLength(3);
    panel.drawDashedLine(5, 85, 100, 60);
    panel.drawDashedRect(55, 45, 75, 60);
    CDrawSurface::setColorMagenta();
    panel.drawDottedRectCentered(90, 20, 15, 11);
    CDrawSurface::setColor(200);
    child.fillRect(5, 5, 70, 70);
    CDrawSurface::setColor(-1);
    child.fillRect(0, 20, 25, 30);
    CDrawSurface::setColor(250);
    panel.drawAALine(10, 80, 60, 62);
    CDrawSurface::setColorWhite();
    panel.drawTextCenteredH("Surfaces", 70);
    CDrawSurface::setColor(0);
    whole.drawTextRightAt("cut", 158, 110);
    CDrawSurface::setDashLength(1);
}

// The test pattern at 640 x 480: surface A with its children B and C cut by A, the lines and
// circles, "Hello" and "+" in the small font and the given font with partial clipping off and
// on, the four dots, and the nine placements of "A+A" in both lower surfaces with their anchor
// dots. Only the part of the screen the pattern covers is compared.
TEST_F(DrawSurfaceTest, GoldenTestPattern) {
    uitest::writeFont("blend.raw", uitest::blendedTestFont());
    CBitFont font;
    font.load("blend.raw", 180, 90, 0);
    CScreen screen(640, 480, 32);
    screen.fill(0);
    drawSurfaceTest(&font);
    const int left = 320 - 202, top = 240, width = 403, height = 240;
    const std::vector<uint32_t> whole = screen.rgb();
    std::vector<uint32_t> part;
    for (int y = top; y < top + height; ++y)
        part.insert(part.end(), whole.begin() + (y * 640 + left),
                    whole.begin() + (y * 640 + left + width));
    // Nothing outside the compared part.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (x < left || x >= left + width || y < top) {
                ASSERT_EQ(whole[size_t(y * 640 + x)], 0u) << x << "," << y;
            }
    golden::expectImage("ui/surface_test_pattern", width, height, part);
}

TEST_F(DrawSurfaceTest, GoldenPrimitives) {
    for (int bits : {16, 32}) {
        CScreen screen(160, 120, bits);
        drawPrimitives();
        golden::expectImage("ui/surface_" + std::to_string(bits), 160, 120, screen.rgb());
    }
}

} // namespace
