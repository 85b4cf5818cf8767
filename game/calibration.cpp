// calibration.cpp - the calibration screens of the option menus: the monitor calibration that
// walks the player through five instructions over a test picture, one key per page.
#include <cstdio>

#include "foundation/input.h"
#include "foundation/msgtable.h"
#include "foundation/screendevice.h"
#include "game/frontend.h"
#include "raster/alphabitmap.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "ui/bitfont.h"
#include "ui/exitscreen.h"
#include "ui/fonttable.h"

namespace {

constexpr const char* MONITOR_PICTURE = "brightness";
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int32_t FULL_INTENSITY = 0xFFFF;
// The colour of the calibration texts, as the gamepad prompt and the exit screen's lines.
constexpr int TEXT_COLOUR = 7;

constexpr const char* MONITOR_TITLE = "Monitor calibration";
constexpr const char* PRESS_ANY_KEY = "  Press any key to continue.";
constexpr const char* MONITOR_STEPS[] = {
    "1. Turn off all the lights in your room.",
    "2. Turn your brightness up, so that you see 3 bars on the left side of the screen.",
    "3. Turn down the brightness, so that the left 2 bars become the same color.",
    "4. Turn your contrast all the way up.",
    "You're done with calibration.",
};

// The line height of the calibration pages: the advance of the letter X in the large font (the
// medium font), its glyph width plus the character spacing.
int lineHeight() {
    return gMediumFont ? gMediumFont->getCharWidth('X') + gMediumFont->charSpacing : 0;
}

// One page: the picture, the instruction with its prompt and the title; the keyboard cleared,
// the page presented, then one key typed from the frame that shows it on.
void showMonitorPage(CAlphaBitmap& picture, const char* instruction) {
    char text[512];
    std::snprintf(text, sizeof text, "%s%s", translate(instruction), translate(PRESS_ANY_KEY));
    const int line = lineHeight();
    clearFrameBuffer();
    picture.draw(0, 0, FULL_INTENSITY);
    drawCentredText(text, 0, SCREEN_HEIGHT - 3 * line, TEXT_COLOUR);
    drawCentredText(translate(MONITOR_TITLE), 0, 2 * line, TEXT_COLOUR);
    // Keys typed before the page is shown are dropped; one typed as it appears counts.
    clearKeyboard();
    pagePresent();
    waitKey();
}

} // namespace

void calibrateMonitor() {
    CAlphaBitmap picture;
    picture.load(MONITOR_PICTURE, SCREEN_WIDTH, SCREEN_HEIGHT);
    for (const char* instruction : MONITOR_STEPS) showMonitorPage(picture, instruction);
    picture.free();
    clearKeyboard();
}
