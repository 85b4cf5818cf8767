// loadscreen.cpp - the level-loading screen.
#include "game/loadscreen.h"

SLevelIndicator gLevelIndicator;

// STAND-IN: the level-loading screen (the moon, its light and glow, the status text) replaces
// this; until then nothing is drawn.
void drawLoadScreen(SLevelIndicator&, const char*, int) {}

// STAND-IN: the level-loading screen replaces this.
void initLoadScreen(SLevelIndicator& indicator, int steps, int, int) {
    indicator.active = 1;
    indicator.count = 0;
    indicator.total = steps;
}

// STAND-IN: the level-loading screen replaces this.
void closeLoadScreen(SLevelIndicator& indicator) { indicator.active = 0; }
