// moviescreen.h - the film projector's movie: frames of 8192 bytes copied, one per step, into
// the "movscrn.raw" filter of the filter cache, so that the projector's light casts the moving
// picture.
//
// A movie <name> is two files of the folder <name>: "<name>.txt" (the frame count, "%d") and
// "<name>.mov" (the frames, 8192 bytes each; every byte becomes (byte >> 3) & 31). Movie names
// are plain content names. Fatal reports: "Can't open movie %s.txt", "Can't open movie %s.mov"
// (also for a frame count below 1 or beyond what the .mov holds). Main thread only.
#pragma once

#include <cstdint>

constexpr int MOVIE_FRAME_BYTES = 8192;
constexpr int MOVIE_FRAME_OFFSET = 4096; // where a frame lands in the screen filter
constexpr const char* MOVIE_SCREEN_FILTER = "movscrn.raw";

class CFilterFX {
public:
    CFilterFX();
    ~CFilterFX(); // frees the frames
    CFilterFX(const CFilterFX&) = delete;
    CFilterFX& operator=(const CFilterFX&) = delete;

    // Frees the current frames; with a name loads that movie (current frame 0), without one
    // reloads the cache's screen filter from its file (when the cache holds it).
    void loadMovieScreen(const char* movieName);
    // With the screen filter cached and frames loaded: advances 30 frames per second of the
    // game's frame time (back to 0 at the frame count) and copies the frame into the filter's
    // kernel from byte 4096 on, as much of it as the kernel holds.
    void updateMovieScreen();

    int32_t frameCount;
    uint8_t* frames; // frameCount x 8192 bytes, or none
    float currentFrame;
};

// The film projector's movie.
extern CFilterFX gMovieScreen;
