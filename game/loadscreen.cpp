// loadscreen.cpp - the level-loading screen.
#include "game/loadscreen.h"

SLevelIndicator gLevelIndicator;

// STAND-IN: the level-loading screen (the moon, its light and glow, the status text) replaces
// this; until then nothing is drawn.
void drawLoadScreen(SLevelIndicator&, const char*, int) {}
