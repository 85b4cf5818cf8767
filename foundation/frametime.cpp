// frametime.cpp - the game's current frame time.
#include "game/frametime.h"

int32_t gFrameTime = 0;
