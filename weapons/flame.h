// flame.h - CFlame, the flame effect actor: a fire at its position with three sizes (side,
// height, side), a globe scale and a flame kind. Characters keep one per burning point (not in
// the mission's list), move it with the fire and call its step and transparent drawing.
// Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"

// STAND-IN: the flame effect (textures, growth, sparks, burning actors near it, drawing)
// replaces this least form; until then a flame keeps its fields and does nothing.
class CFlame : public CMorvexActor {
public:
    SActorType* getActorType() override;
    // Loads the flame's textures.
    void setup() override;
    // Advances the flame and its sparks by dt seconds and burns actors near it.
    void step(float dt);
    int renderTransparent() override;

    CVector flameSize{1.0f, 2.0f, 1.0f}; // side, height, side
    float globeScalar = 1.0f;
    int32_t flameKind = 0;
    uint32_t torchSound = 0; // the crackling loop's sound handle; 0 none
    int32_t flameState = 1;  // 1 burning, 0 out (a flame that is out never animates)
};
