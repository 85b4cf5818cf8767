// consoledraw.cpp - draws the developer console with the small screen font and a frame.
#include "foundation/console.h"
#include "raster/screen.h"

namespace {

constexpr int CELL_WIDTH = 7;
constexpr int CELL_HEIGHT = SMALL_FONT_LINE;
constexpr int CONSOLE_COLOR = 248;

} // namespace

void CConsole::draw() {
    CConsoleLock lock;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (text[r][c] != 0)
                drawGlyphColored(static_cast<unsigned char>(text[r][c]), x + CELL_WIDTH * c,
                                 y + CELL_HEIGHT * r, CONSOLE_COLOR);
    // The frame, one pixel outside the grid; clipped so that a console larger than the screen
    // never draws outside it.
    gScreen.currentColor = CONSOLE_COLOR;
    const int right = x + CELL_WIDTH * width;
    const int bottom = y + CELL_HEIGHT * height + 1;
    drawLineInWindow(x, y - 1, right, y - 1);
    drawLineInWindow(x, bottom, right, bottom);
    drawLineInWindow(x - 1, y - 1, x - 1, bottom);
    drawLineInWindow(right + 1, y - 1, right + 1, bottom);
}
