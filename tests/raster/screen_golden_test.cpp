// screen_golden_test.cpp - lines, rectangles, framed fills and small-font text drawn at 8, 16
// and 32 bits per pixel, compared pixel for pixel with committed golden images.
#include "tests/raster/screen_testutil.h"

#include <string>

#include "raster/screen.h"

namespace {

using screentest::CMappedScreen;

constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;

// Lines in every octant from a common centre, end points marked in another colour, then lines
// clipped to an inner window (its frame drawn in a third colour).
void drawLines() {
    const int cx = 40, cy = 40;
    const int ends[][2] = {{75, 40}, {75, 55}, {70, 75}, {40, 75}, {20, 70}, {5, 50},
                           {5, 40}, {8, 20}, {25, 5}, {40, 5}, {60, 8}, {75, 25}};
    for (const auto& e : ends) {
        gScreen.currentColor = 200;
        drawLine(cx, cy, e[0], e[1]);
        gScreen.currentColor = 248;
        putPixel(e[0], e[1]);
    }
    gScreen.currentColor = 248;
    putPixel(cx, cy);

    gScreen.currentColor = 90;
    drawRect(99, 19, 141, 81);
    setWindow(100, 20, 140, 80);
    gScreen.currentColor = 160;
    drawLineInWindow(85, 10, 155, 95);
    drawLineInWindow(150, 15, 90, 100);
    drawLineInWindow(120, 0, 121, 119);
    drawLineInWindow(80, 50, 159, 52);
    drawLineInWindow(0, 0, 60, 110);   // wholly outside the window: nothing
    setWindow(0, 0, WIDTH - 1, HEIGHT - 1);

    gScreen.currentColor = 60;
    hLine(10, 100, 150);
    vLine(155, 5, 115);
    hLine(-20, 110, 500);                 // cut to the screen
}

// Outlines, fills cut by the window, and framed fills.
void drawRectangles() {
    gScreen.currentColor = 248;
    drawRect(5, 5, 40, 30);
    fillRect(10, 10, 35, 25, 120);
    fillRectFramed(55, 10, 90, 40, 180, 248);
    fillRectFramed(100, 10, 100, 10, 30, 200);   // one-pixel fill in a 3x3 frame
    setWindow(20, 50, 139, 109);
    fillRect(0, 40, 60, 70, 140);                 // cut on the left and top
    fillRect(120, 95, 200, 200, 70);              // cut on the right and bottom
    fillRectFramed(60, 60, 100, 90, 220, 10);
    fillRect(150, 10, 170, 20, 255);              // wholly outside: nothing
    setWindow(0, 0, WIDTH - 1, HEIGHT - 1);
    gScreen.currentColor = 90;
    drawRect(19, 49, 140, 110);
}

// Opaque and coloured text, wrapping at the window's right edge, a glyph cut off at the edge,
// lines that stop at the bottom, alignment and the accented half of the font.
void drawText() {
    drawString("Grimholt 0123456789", 2, 2);
    setTextColor(200);
    drawStringColored("The quick brown fox", 2, 14);
    resetTextColor();
    drawStringInColor("jumps over {lazy} dogs!", 2, 26, 120);
    drawString("\xC0\xC9\xCE\xD5\xDC \xE0\xE9\xEE\xF5\xFC \xA9\xAE\xB0\xBD \x80\x99", 2, 38);

    gScreen.currentColor = 90;
    drawRect(79, 49, 150, 108);
    setWindow(80, 50, 149, 107);
    drawString("Wrapping text runs on to the next lines until the window ends here.", 80, 50);
    setWindow(0, 0, WIDTH - 1, HEIGHT - 1);

    setWindow(0, 50, 70, 119);
    clearTextWrap();
    drawString("No wrap: cut\nsecond line", 2, 52);
    enableTextWrap();
    drawStringCentered("centre", 35, 80);
    drawStringRight("right", 70, 92);
    drawString("bottom", 2, 110);   // the glyphs would cross the bottom: nothing
    setWindow(0, 0, WIDTH - 1, HEIGHT - 1);
}

struct SScene {
    const char* name;
    void (*draw)();
};

const SScene SCENES[] = {{"lines", drawLines}, {"rects", drawRectangles}, {"text", drawText}};

class ScreenGolden : public testing::TestWithParam<int> {};

TEST_P(ScreenGolden, MatchesGoldenImages) {
    const int bits = GetParam();
    for (const SScene& scene : SCENES) {
        SCOPED_TRACE(scene.name);
        CMappedScreen screen(WIDTH, HEIGHT, bits);
        scene.draw();
        golden::expectImage("raster/" + std::string(scene.name) + "_" + std::to_string(bits),
                            WIDTH, HEIGHT, screen.rgb());
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, ScreenGolden, testing::Values(8, 16, 32));

} // namespace
