// gore.h - CGore, the blood system (one global, gGore), as far as missions and actors reach it:
// the blood pools and splats a mission file carries after its actors, read and written as the
// "--- Gore ---" block; blood sprayed from a wound, footprints and the blood pools that make feet
// bloody. Main thread only.
//
// Block: the line "--- Gore ---"; the pool count ("%d") and per pool "%f,%f,%f" (position),
// "%d,%d" (baked, blood type), "%d,%f,%d,%d,%d" (variant, age, fixed position); the splat count
// and per splat "%f,%f,%f" (position), "%d,%d,%d" (kind, blood type, baked), "%f,%f,%f" (pitch,
// bank, heading), "%d,%d,%d,%d,%d,%d,%d" (variant, fixed position, fixed normal).
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/vecmath.h"

// Footprint kinds of addFootstep: a print made in blood, and a plain print.
constexpr int32_t FOOTPRINT_BLOODY = 11;
constexpr int32_t FOOTPRINT_PLAIN = 3;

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
// this least form, which keeps the pools and splats a mission carries and writes them back;
// until then nothing is sprayed or laid and no point stands in a pool.
class CGore {
public:
    // No pools, no splats.
    void reset();
    // Writes the block.
    void saveState(std::FILE* file);
    // Reads the block: 1, or 0 with the reason recorded (foundation/failreason.h) for a block
    // that breaks its format or holds more than 32 pools or 2000 splats.
    int loadState(std::FILE* file);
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
    // Starts the next of the 256 blood particles at position with the velocity (null: none) and
    // the blood type.
    // STAND-IN: the blood system replaces this; until then no particle is made.
    void addBloodParticle(const CVector& position, const CVector* velocity, int bloodType);
    // Draws the blood particles, and the decals (splats, pools, footprints), in the open scene.
    // STAND-IN: the blood system replaces these; until then no particle or decal is drawn.
    void renderParticles();
    void renderDecals(int32_t flagA, int32_t flagB);

    int32_t poolCount = 0;
    SBloodPool pools[MAX_BLOOD_POOLS] = {};
    int32_t splatCount = 0;
    SBloodSplat splats[MAX_BLOOD_SPLATS] = {};
};

extern CGore* const gGore;

// Test support: functions that the least form hands each call to (null for none); the pool
// query answers what its function answers.
struct SGoreTestHooks {
    void (*bleed)(const CVector& position, const CVector* direction, int count, int bloodType);
    void (*addFootstep)(const CVector& position, const CVector& angles, int kind, int32_t shade,
                        int bloodType);
    int (*isInBloodPool)(const CVector& position, int32_t* bloodTypeOut);
    void (*addBloodParticle)(const CVector& position, const CVector* velocity, int bloodType);
};
// STAND-IN: goes with the least form above.
void setGoreTestHooks(const SGoreTestHooks* hooks);
