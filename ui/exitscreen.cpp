// exitscreen.cpp - the exit screen of shutdown and the start-up module's centred text and timed
// wait helpers.
#include "ui/exitscreen.h"

#include <algorithm>
#include <cstdio>

#include "foundation/clock.h"
#include "foundation/crandom.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/screendevice.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"

CAlphaBitmap gStartupBitmaps[STARTUP_BITMAP_COUNT];

namespace {

constexpr int SCREEN_CENTRE_X = 320;
constexpr int SCREEN_HEIGHT = 480;
constexpr int FIRST_LINE_Y = 220;
constexpr int TEXT_COLOUR = 7;
constexpr int32_t FULL_ALPHA = 0xFFFF;
constexpr uint32_t TICKS_PER_FIXED_UNIT = 18;   // clock ticks per 1/65536 second

// The two promotional lines (passed through the message table).
constexpr const char* FIRST_LINE = "Thank you for playing Grimholt.";
constexpr const char* SECOND_LINE = "The whole adventure awaits in the complete game.";
constexpr const char* PRESS_ANY_KEY = "Press any key to continue...";

bool exitKeysHeld() {
    return gKeyboard->isDown(EXIT_KEY_SHIFT) && gKeyboard->isDown(EXIT_KEY_ESCAPE);
}

// Presents until the budget (16.16 seconds) is used up or the exit keys are held; every pass
// stores its clamped frame time as the game's frame time. last is the clock of the pass before.
void waitPresenting(int32_t budget, uint32_t last) {
    while (budget > 0) {
        pagePresent();
        const uint32_t now = readClock();
        const int32_t step =
            std::clamp<int64_t>((now - last) / TICKS_PER_FIXED_UNIT, 0, WAIT_FRAME_TIME_MAX);
        last = now;
        gFrameTime = step;
        budget -= step;
        if (exitKeysHeld()) break;
    }
}

void drawCentredMedium(const char* text, int y) {
    if (gMediumFont) drawCentredText(text, 0, y, TEXT_COLOUR);
}

} // namespace

void drawCentredText(const char* text, int /*unused*/, int y, int colour) {
    if (!gMediumFont || !text) return;
    gMediumFont->drawText(text, SCREEN_CENTRE_X - gMediumFont->getTextWidth(text) / 2, y, colour,
                          FONT_NO_SHADOW);
}

void timedWait(int32_t duration) {
    if (duration <= 0) return;
    waitPresenting(duration, readClock());
}

void showExitScreen() {
    const int step = gThemeFont ? gThemeFont->getCharBottom('X') : 0;
    const uint32_t start = readClock();
    clearKeyboard();

    char picture[16];
    std::snprintf(picture, sizeof picture, "load%d", (grimRand() & 3) + 1);
    gStartupBitmaps[0].load(picture, 640, 480);
    clearFrameBuffer();
    gStartupBitmaps[0].draw(0, 0, FULL_ALPHA);

    drawCentredMedium(translate(FIRST_LINE), FIRST_LINE_Y);
    drawCentredMedium(translate(SECOND_LINE), SCREEN_HEIGHT - step);
    pagePresent();
    waitPresenting(EXIT_SCREEN_WAIT, start);

    drawCentredMedium(translate(PRESS_ANY_KEY), SCREEN_HEIGHT - 2 * step);
    pagePresent();
    clearKeyboard();
    waitKey();
    clearKeyboard();
    gStartupBitmaps[0].free();
    gStartupBitmaps[1].free();
}

void exitScreenStep() {
    if (std::FILE* pod = openInDir("", "enemy.pod", "rb")) {
        DEBUG_FCLOSE(pod);
        return;
    }
    showExitScreen();
}
