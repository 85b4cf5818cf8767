// edlayout.cpp - the toolkit's font check, layout units and drawing helpers.
#include "ui/edlayout.h"

#include <string>
#include <vector>

#include "foundation/gtfo.h"
#include "foundation/winproc.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/edcontrols.h"
#include "ui/edtools.h"
#include "ui/fonttable.h"

namespace edtools {

// Supplies the toolkit's modules with the checked font, the spacing units and pixel-level drawing.
// font() also refreshes charWidth and lineHeight in gEdToolsState, so code that reads those fields
// must first have called it, directly or through drawText or wrappedText. The coloured helpers set
// their colour through a CColorScope that ends when they return, which leaves the caller's current
// colour in place.
CBitFont& font() {
    if (!gEdFont) GTFO("gEdFont must be set by the application.");
    gEdToolsState.charWidth = gEdFont->maxWidth;
    gEdToolsState.lineHeight = gEdFont->getCharBottom('j');
    return *gEdFont;
}

// On a 640 x 480 screen both gaps are 5 pixels (640 / 128 and 480 / 96).
int gapX() { return gScreen.width / 128; }

int gapY() { return gScreen.height / 96; }

int standardButtonWidth() { return buttonWidth("Cancel"); }

int standardButtonHeight() { return buttonHeight("Cancel"); }

int drawText(const char* text, int x, int y, int colour) {
    CBitFont& f = font();
    setShadeLevel(0xFFFF);
    return f.drawText(text, x, y, colour, FONT_NO_SHADOW);
}

void hLineInColour(int x1, int x2, int y, int colour) {
    const CColorScope drawing(colour);
    hLine(x1, y, x2);
}

void vLineInColour(int x, int y1, int y2, int colour) {
    const CColorScope drawing(colour);
    vLine(x, y1, y2);
}

void plotPixel(int x, int y, int colour, bool clipToWindow) {
    if (x < 0 || y < 0 || x >= gScreen.width || y >= gScreen.height) return;
    const SClipWindow& clip = gScreen.clipWindow;
    // The clip window's right and bottom edges are inclusive, hence > here where the screen test
    // above uses >=.
    if (clipToWindow && (x < clip.left || x > clip.right || y < clip.top || y > clip.bottom))
        return;
    const CColorScope drawing(colour);
    putPixel(x, y);
}

void plotDiagonalCross(int x, int y, int half, int colour, bool clipToWindow) {
    // The centre is plotted once, outside the loop; a half of 0 or less leaves just this pixel.
    plotPixel(x, y, colour, clipToWindow);
    for (int i = 1; i <= half; ++i) {
        plotPixel(x - i, y - i, colour, clipToWindow);
        plotPixel(x + i, y - i, colour, clipToWindow);
        plotPixel(x - i, y + i, colour, clipToWindow);
        plotPixel(x + i, y + i, colour, clipToWindow);
    }
}

CPlainKeyCodes::CPlainKeyCodes() : mSaved(gKeyCodeMask) { gKeyCodeMask = 127; }

CPlainKeyCodes::~CPlainKeyCodes() { gKeyCodeMask = mSaved; }

bool quitting() { return gQuitting != 0; }

std::string wrappedText(const char* text, int maxWidth) {
    // At most one line per character of the text, and never more than the screen shows.
    constexpr int MAX_LINES = 128, LINE_SIZE = 512;
    // 128 x 512 is 64 KB, kept on the heap rather than the stack. Line i starts at byte i * 512
    // and is read up to its terminating zero.
    std::vector<char> lines(size_t(MAX_LINES) * LINE_SIZE);
    const int count = font().wrapText(text, lines.data(), MAX_LINES, LINE_SIZE, maxWidth);
    std::string joined;
    for (int i = 0; i < count; ++i) {
        if (i > 0) joined += '\n';
        joined += &lines[size_t(i) * LINE_SIZE];
    }
    return joined;
}

} // namespace edtools
