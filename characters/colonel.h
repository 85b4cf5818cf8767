// colonel.h - CColonel, the old soldier who goes along as a companion under a scripted task or is
// steered through the hero's controls record. He walks, runs and backs up by his motions' root
// movement, uses doors, keys, levers and talk through the hero's action search, toggles a
// drawn-weapon flag, turns his head toward whom he follows, reacts to hits and dies; his fire
// presses are consumed without a shot. He has no voice.
//
// Motion states by index (COLONEL_STATE_*): 0 stand, 1 walk, 2 run, 3 walk backward, 4 hit, 5
// die, 6 dead (no further step), 9 struggle while held. The 17 named bones are looked up with the
// fatal flag at set-up and shared by every instance. Main thread only.
//
// Stored form: the hero base's block (class version 1 written).
#pragma once

#include <cstdint>

#include "characters/gabriella.h"
#include "game/hero.h"

enum {
    COLONEL_STATE_STAND = 0,
    COLONEL_STATE_WALK = 1,
    COLONEL_STATE_RUN = 2,
    COLONEL_STATE_BACK = 3,
    COLONEL_STATE_HIT = 4,
    COLONEL_STATE_DIE = 5,
    COLONEL_STATE_DEAD = 6,
    COLONEL_STATE_STRUGGLE = 9
};

constexpr float COLONEL_TARGET_DISTANCE = 20.0f;
constexpr float COLONEL_FOLLOW_DISTANCE = 6.0f;
constexpr float COLONEL_RUN_DISTANCE = 10.0f;
constexpr float COLONEL_POST_HIT_SECONDS = 0.5f;

// The bones every instance shares (the companion heroine's names and order).
extern int32_t gColonelBones[eGabBoneCount];

class CColonel : public CHero {
public:
    // The hero base, "colonel.dfm", the fields' defaults.
    CColonel();

    // The hero base's set-up, the shared bones (fatal when missing), weaponDrawn 0.
    void setup() override;
    // One frame (see colonel.cpp for its eight stages).
    void process() override;
    // No damage while the post-hit time runs or the game forbids it; hurt (4) or die (5, flies),
    // a death in state 5 or 6 not replayed; then the character's.
    void takeDamage(SDamageInfo& damage) override;
    void setDrawnWeapon(int drawn) override;
    int getDrawnWeapon() override;
    SActorType* getActorType() override;
    ~CColonel() override;

    // Fills the controls record for control type 2 (dt turns the head).
    void companionAI(float dt);
    // The controls of a standing, walking or backing colonel: the wanted motion, the draw
    // switch, a fire press with the action search, the turn. 0 when the step ends (state 6).
    int applyControls(float turnLimit);
    int32_t currentState() const;
    void requestState(int32_t state);

    // --- Fields, in this order, after the hero's ---------------------------------------------
    int32_t weaponDrawn;
    int32_t spareWord; // kept for the layout, unused
    CVector headAngles; // pitch, heading (steered), bank
    float headWeight;
};

// The class's factory (the registry's row).
CMorvexActor* createCColonel();
