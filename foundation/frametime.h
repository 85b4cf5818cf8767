// frametime.h - the game's current frame time: the step of the last frame in 16.16 seconds
// (0 .. 0x4000 once the game loop or a waiting loop has clamped it).
//
// The game loop stores it every frame and the exit screen while it waits; animations (the
// mouse cursor, the spot view, camera shake, fog, the movie screen) read it. Main thread only.
#pragma once

#include <cstdint>

extern int32_t gFrameTime;
