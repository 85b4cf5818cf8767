// cursorcross.cpp - the editors' mouse cursor cross.
#include "raster/cursorcross.h"

#include "foundation/winproc.h"
#include "raster/screen.h"

namespace {

constexpr int CROSS_ARM = 5;
constexpr int PULSE_STEP = 8;
constexpr int CURSOR_COLOR = 1;

int sPulse = 0;
int sPulseStep = PULSE_STEP;

} // namespace

// The comparisons are strict, so pixels on the clip window's own edge rows and columns are not
// drawn.
void putPixelInWindow(int x, int y) {
    const SClipWindow& clip = gScreen.clipWindow;
    if (x > clip.left && x < clip.right && y > clip.top && y < clip.bottom)
        putPixel(x, y);
}

void noOpHook() {}

void drawCursorCross() {
    // Advances once per drawn cross and bounces between 0 and 255: 248 steps to 256, is held at
    // 255, then falls through 247 to 7 and is held at 0.
    sPulse += sPulseStep;
    if (sPulse >= 256) {
        sPulseStep = -PULSE_STEP;
        sPulse = 255;
    } else if (sPulse < 0) {
        sPulseStep = PULSE_STEP;
        sPulse = 0;
    }
    gScreen.currentColor = CURSOR_COLOR;
    for (int d = -CROSS_ARM; d <= CROSS_ARM; ++d)
        putPixelInWindow(gMouseX, gMouseY + d);
    for (int d = -CROSS_ARM; d <= CROSS_ARM; ++d)
        putPixelInWindow(gMouseX + d, gMouseY);
}

int cursorPulse() { return sPulse; }
