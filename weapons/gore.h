// gore.h - CGore, the blood system (one global, gGore), as far as the actors reach it: blood
// sprayed from a wound, footprints and the blood pools that make feet bloody. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

// Footprint kinds of addFootstep: a print made in blood, and a plain print.
constexpr int32_t FOOTPRINT_BLOODY = 11;
constexpr int32_t FOOTPRINT_PLAIN = 3;

// STAND-IN: the blood system (droplets, splats, pools, footprints) replaces this least form:
// until then nothing is sprayed or laid and no point stands in a pool.
class CGore {
public:
    // Sprays count droplets of the blood type (0 red, 1 green, 2 none) from position, along
    // direction (its length the speed) or in random directions when direction is null.
    void bleed(const CVector& position, const CVector* direction, int count, int bloodType);
    // Lays one footprint at position, turned by the walker's angles (pitch, heading, bank): kind
    // FOOTPRINT_BLOODY or FOOTPRINT_PLAIN, shade 16.16 opacity (0xFFFF full).
    void addFootstep(const CVector& position, const CVector& angles, int kind, int32_t shade,
                     int bloodType);
    // 1 when position stands in a blood pool or on a floor splat, with its blood type in
    // bloodTypeOut (when given); else 0.
    int isInBloodPool(const CVector& position, int32_t* bloodTypeOut);
};

extern CGore* const gGore;

// Test support: functions that the least form hands each call to (null for none); the pool
// query answers what its function answers.
struct SGoreTestHooks {
    void (*bleed)(const CVector& position, const CVector* direction, int count, int bloodType);
    void (*addFootstep)(const CVector& position, const CVector& angles, int kind, int32_t shade,
                        int bloodType);
    int (*isInBloodPool)(const CVector& position, int32_t* bloodTypeOut);
};
// STAND-IN: goes with the least form above.
void setGoreTestHooks(const SGoreTestHooks* hooks);
