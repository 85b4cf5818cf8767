// frametime.cpp - the current frame time.
#include "foundation/frametime.h"

int32_t gFrameTime = 0;
float gFrameSeconds = 0.0f;
