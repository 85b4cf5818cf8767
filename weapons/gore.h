// gore.h - CGore, the blood system, as far as missions reach it: the blood pools and splats a
// mission file carries after its actors, read and written as the "--- Gore ---" block. One
// object, gGore, exists for the whole program. Main thread only.
//
// Block: the line "--- Gore ---"; the pool count ("%d") and per pool "%f,%f,%f" (position),
// "%d,%d" (baked, blood type), "%d,%f,%d,%d,%d" (variant, age, fixed position); the splat count
// and per splat "%f,%f,%f" (position), "%d,%d,%d" (kind, blood type, baked), "%f,%f,%f" (pitch,
// bank, heading), "%d,%d,%d,%d,%d,%d,%d" (variant, fixed position, fixed normal).
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/vecmath.h"

constexpr int MAX_BLOOD_POOLS = 32;
constexpr int MAX_BLOOD_SPLATS = 2000;

struct SBloodPool {
    int32_t baked;
    CVector position;
    int32_t bloodType; // 0 red, 1 green, 2 none
    int32_t variant;   // 0..3
    float age;         // seconds
    int32_t fixedPosition[3];
};

struct SBloodSplat {
    int32_t baked;
    CVector position;
    int32_t kind; // 0 floor, 1 wall
    int32_t bloodType;
    float angles[3]; // pitch, heading, bank
    int32_t variant;
    int32_t fixedPosition[3];
    int32_t fixedNormal[3];
};

// STAND-IN: the blood system (droplets, splats, pools, footprints and their drawing) replaces
// this least form, which keeps the pools and splats a mission carries and writes them back.
class CGore {
public:
    // No pools, no splats.
    void reset();
    // Writes the block.
    void saveState(std::FILE* file);
    // Reads the block: 1, or 0 with the reason recorded (foundation/failreason.h) for a block
    // that breaks its format or holds more than 32 pools or 2000 splats.
    int loadState(std::FILE* file);

    int32_t poolCount = 0;
    SBloodPool pools[MAX_BLOOD_POOLS] = {};
    int32_t splatCount = 0;
    SBloodSplat splats[MAX_BLOOD_SPLATS] = {};
};

extern CGore gGore;
