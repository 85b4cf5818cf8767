// frametime.h - the current frame time: the step of the last frame in 16.16 seconds
// (0 .. 0x4000 once the game loop or a waiting loop has clamped it), and the same step in
// seconds.
//
// The game loop stores both every frame (CGame::updateFrameTime, CGame::slamDT) and the exit
// screen stores gFrameTime while it waits; animations (the mouse cursor, the spot view, camera
// shake, fog, the movie screen, display-list textures) read them. Main thread only.
#pragma once

#include <cstdint>

extern int32_t gFrameTime;
// The step of the last frame in seconds: gFrameTime / 65536 after a timed frame, the forced
// step itself after CGame::slamDT.
extern float gFrameSeconds;
