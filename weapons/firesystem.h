// firesystem.h - CFireSystem, the pools of fire, explosions, bullet holes and other effects, as
// far as the trigger actor and the event commands reach it: explosions and asking for blasts.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

class CFireSystem {
public:
    // 1 when a live explosion's blast reaches the point within radius (world units), with its
    // direction and strength (either may be null); deals no damage itself.
    // STAND-IN: the fire system replaces this; until then no explosion exists (0).
    // Starts an explosion at the position with the size, the second value and the blast value.
    // STAND-IN: the fire system replaces this; until then nothing explodes.
    void explode(const CVector& position, float size, float value, float blast);
    int getBlastAt(const CVector& point, float radius, CVector* direction, float* strength);
};

// The program's fire system.
extern CFireSystem gFireSystem;
