// loadscreen.h - the level-loading screen: the moon indicator drawn a step at a time while a
// level loads, with a status text.
#pragma once

#include <cstdint>

// The indicator's state; it draws only while active.
struct SLevelIndicator {
    int32_t active = 0;
    int32_t count = 0; // steps drawn
    int32_t total = 0; // steps expected
};

// The program's indicator.
extern SLevelIndicator gLevelIndicator;

// Prepares the indicator for `steps` steps with the screen's two mode values.
// STAND-IN: the level-loading screen replaces this; until then it only counts from 0.
void initLoadScreen(SLevelIndicator& indicator, int steps, int mode, int direction);
// Draws one step of the indicator with the status text (null: none), the whole screen cleared
// first when clear is set, and presents it.
void drawLoadScreen(SLevelIndicator& indicator, const char* text, int clear);
// Closes the indicator (the game loop's start): inactive.
// STAND-IN: the level-loading screen replaces this; until then it only becomes inactive.
void closeLoadScreen(SLevelIndicator& indicator);
