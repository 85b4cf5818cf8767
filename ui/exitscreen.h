// exitscreen.h - the exit screen that shutdown shows when the archive "enemy.pod" is missing
// (one of four pictures, two lines of text, a wait of up to 10 seconds, then "Press any key to
// continue..."), and the start-up module's two small helpers for centred text and timed waits.
// Main thread only.
#pragma once

#include <cstdint>

class CAlphaBitmap;

constexpr int STARTUP_BITMAP_COUNT = 4;
constexpr int32_t EXIT_SCREEN_WAIT = 0xA0000;   // 10 seconds, 16.16
constexpr int32_t WAIT_FRAME_TIME_MAX = 0x4000; // 0.25 seconds, 16.16
constexpr int EXIT_KEY_SHIFT = 42;              // left Shift
constexpr int EXIT_KEY_ESCAPE = 1;

// The start-up module's four full-screen alpha bitmaps; the exit screen loads its picture into
// the first and frees the first two at its end.
extern CAlphaBitmap gStartupBitmaps[STARTUP_BITMAP_COUNT];

// Shutdown's second step: opens "enemy.pod" (mode "rb", empty folder) through the file layer;
// when it opens it is closed again, otherwise the exit screen is shown.
void exitScreenStep();

// The exit screen: the picture "load%d" ((random & 3) + 1) drawn whole, two lines in colour 7
// with the medium font centred on x = 320 (at y = 220 and at y = 480 - s, s being the theme
// font's bottom of 'X'), then presents for up to 10 seconds, each pass storing its frame time
// (ticks since the previous pass / 18, kept to 0..0x4000) as the game's frame time, ended early
// only while left Shift and Escape are both held; then "Press any key to continue..." at
// y = 480 - 2s and one key is waited for.
void showExitScreen();

// Draws text with the medium font centred on a 640-pixel-wide screen (x = 320 - width / 2) at
// row y in the colour (a font colour argument). The second argument is ignored.
void drawCentredText(const char* text, int unused, int y, int colour);

// Presents frames until duration (16.16 seconds) has passed, measured as the exit screen does,
// or until left Shift and Escape are both held. Returns at once for a duration of 0 or less.
void timedWait(int32_t duration);
