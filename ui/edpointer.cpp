// edpointer.cpp - the editors' own mouse pointer (cross, I-beam, diagonal cross in a colour that
// cycles with the clock) and the toolkit's clipboard text.
#include <cstring>

#include "foundation/clock.h"
#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/winproc.h"
#include "platform/platform.h"
#include "raster/screen.h"
#include "ui/edlayout.h"
#include "ui/edtools.h"

namespace {

// Draws the editors' pointer pixel by pixel around gMouseX, gMouseY and exchanges text with the
// host's clipboard. setMousePointerType settles the shape and size in gEdToolsState, and
// drawMousePointer reads them from there. The clipboard functions share clipboardCopy in the same
// state: a heap copy that lets getClipboardText return a plain pointer after the host's string is
// gone.
constexpr const char* INVALID_TYPE = "CEditorTools::setMousePointerType - invalid type!";

// Quick-map indices of the 15-bit colours (red << 10 | green << 5 | blue) of the four phases.
constexpr int PHASE_COLOURS[4] = {0, (31 << 10) | (31 << 5) | 31, 31 << 5, (31 << 10) | 31};

// Keeps a copy of text (length bytes) as the clipboard copy; a failed allocation leaves none.
void keepCopy(const char* text, size_t length) {
    SEdToolsState& s = gEdToolsState;
    char* grown = static_cast<char*>(DEBUG_REALLOC(s.clipboardCopy, length + 1));
    if (!grown) {
        // A failed reallocation leaves the old block allocated. It is freed so that
        // getClipboardText cannot hand out text that was to be replaced.
        if (s.clipboardCopy) DEBUG_FREE(s.clipboardCopy);
        s.clipboardCopy = nullptr;
        return;
    }
    std::memcpy(grown, text, length);
    grown[length] = 0;
    s.clipboardCopy = grown;
}

} // namespace

void CEditorTools::setMousePointerType(int type, int height, int width) {
    if (type < 0 || type > 2) GTFO("%s", INVALID_TYPE);
    if (type == 1) {
        if (height <= 0) height = 11;
        if (width <= 0) width = height / 2;
    } else {
        if (height <= 0) height = 11;
        // Corrects for pixels that are not square on a 4:3 display: height 11 gives 11 at 640 x
        // 480 but 13 at 320 x 200. Multiplying before dividing keeps the precision.
        if (width <= 0) width = height * gScreen.width * 3 / gScreen.height / 4;
        if (height % 2 == 0) ++height;
    }
    // An odd width leaves the same number of pixels on both sides of the mouse position. The
    // I-beam may keep an even height.
    if (width % 2 == 0) ++width;
    gEdToolsState.pointerType = type;
    gEdToolsState.pointerWidth = width;
    gEdToolsState.pointerHeight = height;
}

void CEditorTools::drawMousePointer(int clipToWindow) {
    const SEdToolsState& s = gEdToolsState;
    if (s.pointerType < 0 || s.pointerType > 2) GTFO("%s", INVALID_TYPE);
    const int colour = pointerColour();
    const bool clip = clipToWindow != 0;
    const int x = gMouseX, y = gMouseY;
    const int halfW = s.pointerWidth / 2, halfH = s.pointerHeight / 2;
    auto plot = [&](int px, int py) { edtools::plotPixel(px, py, colour, clip); };
    switch (s.pointerType) {
    case 0:
        plot(x, y);
        for (int i = 1; i <= halfW; ++i) {
            plot(x - i, y);
            plot(x + i, y);
        }
        for (int j = 1; j <= halfH; ++j) {
            plot(x, y - j);
            plot(x, y + j);
        }
        break;
    case 1: {
        const int top = y - halfH;
        const int bottom = top + s.pointerHeight - 1;
        // The stem leaves out the top and bottom rows, which the loop below fills on both sides of
        // x, not at x itself. With height 11 the rows run from y - 5 to y + 5.
        for (int py = top + 1; py <= bottom - 1; ++py) plot(x, py);
        for (int i = 1; i <= halfW; ++i) {
            plot(x - i, top);
            plot(x + i, top);
            plot(x - i, bottom);
            plot(x + i, bottom);
        }
        break;
    }
    default:
        edtools::plotDiagonalCross(x, y, halfW, colour, clip);
        break;
    }
}

int CEditorTools::pointerColour() {
    // Bits 16 and 17 of the clock select the phase, so the colour changes every 65536 ticks, about
    // 1/18 s at the tick rate given in ui/edcontrols.h.
    const uint32_t phase = (readClock() & 0x30000) >> 16;
    return gScreen.quickMap[PHASE_COLOURS[phase]];
}

void CEditorTools::setClipboardText(const char* text) {
    if (!text) text = "";
    plat::setClipboardText(text);
    keepCopy(text, std::strlen(text));
}

const char* CEditorTools::getClipboardText() {
    plat::HostString text;
    // When the host has no text to give, the copy kept from an earlier call is returned.
    if (plat::getClipboardText(text)) keepCopy(text.data(), text.size());
    return gEdToolsState.clipboardCopy ? gEdToolsState.clipboardCopy : "";
}
