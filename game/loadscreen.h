// loadscreen.h - the level-loading screen: a moon that turns from new to full as a mission, a
// set or a saved game loads, drawn in a small window over a background picture or full screen
// with a status text below.
//
// One indicator, gLevelIndicator, serves every loader: the game start, the saved-game loader and
// the mission run set it up with the steps to expect; the mission and set loaders draw a step
// with a status text as they progress; the game loop closes it. Each set-up loads the moon model
// "moon.kfm" (a missing model is the model's fatal report) and closing frees it. Main thread.
#pragma once

#include <cstdint>

// The indicator's state; it draws only while active.
struct SLevelIndicator {
    int32_t count = 0;  // steps drawn so far, never above total
    int32_t total = 0;  // steps expected
    int32_t active = 0; // the indicator draws; 0 after closing
    int32_t inset = 0;  // 1: the moon in a small window over a picture; 0: full screen with a text
    int32_t window[4] = {}; // x, y, width, height of the moon window
    int32_t colour[3] = {}; // the light's red, green, blue, 0..255
};

// The program's indicator.
extern SLevelIndicator gLevelIndicator;

constexpr int LOAD_SCREEN_BACKGROUNDS = 4; // "load1" .. "load4"

// Sets the indicator up for `total` steps: count 0, active, white light, the moon loaded. Inset:
// the window (447, 0, 192, 192); otherwise the screen is cleared and the window is the 640 x 480
// screen, and a background of -1 becomes a random one of 0..2. A background 0..3 draws its
// picture ("load1" .. "load4", 640 x 480 from art) at (0, 0), switches to inset and takes that
// picture's 90 x 90 window and light colour; -1 (inset) or any other number draws none.
void initLoadScreen(SLevelIndicator& indicator, int total, int inset, int background);
// While active: one step of the moon (the screen cleared first when clear is set), with the
// status text (null: none) in a box below it when not inset, then the frame is presented. The
// moon is full once count reaches total.
void drawLoadScreen(SLevelIndicator& indicator, const char* text, int clear);
// The console line "gLevelIndicator: Used %d calls\n" with count; inactive; the moon freed.
void closeLoadScreen(SLevelIndicator& indicator);
