// firesystem.h - CFireSystem, the program-wide pools of short-lived effects (sparks, smoke,
// explosions, lightning bolts, rain drops, ...), as far as the weather reaches them.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

class CFireSystem {
public:
    // STAND-IN: the fire system's lightning bolts replace this: the next of 10 bolts at the
    // position, size world units high. Until effects exist no bolt is drawn.
    void addLightningBolt(const CVector& position, float size, int32_t shake, float width);
    // STAND-IN: the fire system's rain drops replace this: the next of 256 rain-drop particles at
    // the position, with the velocity or none. Until particles exist no drop is drawn.
    void addRainDrop(const CVector& position, const CVector* velocity);
};

extern CFireSystem gFire;
