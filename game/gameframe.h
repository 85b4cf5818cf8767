// gameframe.h - the game's frame and simulation step (CGame::doFrame, CGame::simulate and the
// overlays they paint, in game/gameframe.cpp): the iris fade, movie recording, screenshots, the
// sound debug list and the frame statistics of the debug information overlay.
//
// Main thread only. The globals live for the whole run: movie recording, once set up, stays so
// until the program ends, and the screenshot number grows for the whole run.
#pragma once

#include <cstdint>

// --- The iris fade ----------------------------------------------------------------------------
// 0 none, 1 opening begins, 2 opening, 3 closing, 4 closed, 5 done.
constexpr int32_t IRIS_NONE = 0;
constexpr int32_t IRIS_OPEN_BEGINS = 1;
constexpr int32_t IRIS_OPENING = 2;
constexpr int32_t IRIS_CLOSING = 3;
constexpr int32_t IRIS_CLOSED = 4;
constexpr int32_t IRIS_DONE = 5;
extern int32_t gIrisState;
extern float gIrisRadius; // screen pixels
extern int32_t gIrisCentreX, gIrisCentreY;

// --- Movie recording ---------------------------------------------------------------------------
extern int32_t gMovieSetUp;       // recording set up (the cheat's prompts answered)
extern int32_t gMovieRecording;   // movie frames are written; each frame is one movie frame long
extern int32_t gMovieFrameLimit;  // frames to record, 0 until stopped
extern int32_t gMovieFrameNumber; // number of the next frame
extern float gMovieFps;           // movie frames per second (30.0)
extern int32_t gMovieWidth, gMovieHeight; // movie frame size (64 x 64)
constexpr const char* MOVIE_FOLDER = "movie";

// Reduces the screen to a gMovieWidth x gMovieHeight frame of (red, green, blue) bytes, row by
// row: output pixel (i, j) averages (integer division) the screen pixels of rows [H x i / mh,
// H x (i + 1) / mh) and columns [W x j / mw, W x (j + 1) / mw). Returns false, writing nothing,
// when the screen is not at 32 bits per pixel or a block would hold no screen pixel (a movie
// frame larger than the screen) or the size is not positive; out must hold mw x mh x 3 bytes.
bool reduceScreenToMovieFrame(uint8_t* out);

// --- Screenshots, sound debug, frame statistics ---------------------------------------------
extern int32_t gScreenshotNumber; // of the last screenshot; 0 at start
extern int32_t gSoundDebugFlag;   // list the playing sound effects
// Frames counted and frame times summed since the debug information overlay was switched on.
struct SFrameStats {
    int32_t count = 0;
    double seconds = 0.0;
};
extern SFrameStats gFrameStats;

// A profiling value: the milliseconds of ticks (clock ticks, 18 x 65536 a second) divided by the
// frame time in seconds; 0 when the frame time is not above 0.
double frameProfileValue(uint32_t ticks, float frameSeconds);

// --- The simulation step's stages ------------------------------------------------------------
// What CGame::simulate calls, in its order (the seed, the simulating flag, the profile lines and
// the level time are the step's own). gSimulationStages starts as DEFAULT_SIMULATION_STAGES; a test or
// benchmark that replaces entries puts the defaults back.
struct SSimulationStages {
    void (*iris)();         // CGame::stepIris
    void (*movieFilter)();  // the movie-screen filter
    void (*script)();       // the script's step
    void (*cinematicEnd)(); // a run-out cinematic: the keys cleared, or its end once it ended
    void (*lights)();       // the set's lights
    void (*gore)();         // the gore pool
    void (*water)();        // the set's water
    void (*fire)();         // the fire and effect pools
    void (*eventList)();    // the event list
    void (*groundPhase)();  // the ground plane's phase counter
    void (*weather)();      // the weather
    void (*cheats)();       // CGame::processCheats
    void (*actors)();       // every actor of the set, by priority
    void (*situation)();    // the mission's step: set change, deletions
};
extern const SSimulationStages DEFAULT_SIMULATION_STAGES;
extern SSimulationStages gSimulationStages;
