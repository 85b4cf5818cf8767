// gameframe.h - what the game's frame step shares with the game loop: the movie recording the
// frame time follows.
#pragma once

#include <cstdint>

// Movie frames are written while set; each frame then advances the game by one movie frame.
extern int32_t gMovieRecording;
// Movie frames per second (30.0).
extern float gMovieFps;
