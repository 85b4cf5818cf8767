// haystack.h - CHaystack, the boxer: a scripted story hero ("haystack.dfm") who raises and lowers
// a boxing guard and throws left and right punches that hurt every character at the fist (his
// friends included); otherwise he walks, runs and uses doors and levers like a hero. The step,
// controls, grabbing, companion AI and damage rule are the scripted heroes' frame
// (characters/scripted.h).
//
// Motion states (indices of his list): 0 to 3 stand, walk, run, back; 4 hurt; 8 dying; 9 dead;
// 10 guard up; 11 hurt with the guard up; 14 and 15 the punches (no root motion); 17 struggling;
// 19 no head turn. Motion events: 101 / 102 the left / right fist lands (10 points to every
// other character whose cylinder holds the hand bone, radius 0.5), 103 / 105 / 107
// "box-swing?.wav" and 104 / 106 / 108 "box-punch?.wav" (chance 0.4) within 40 of the listener.
// Post-hit time 0.5 s; no hurt or death sound. Stored form and property sheet: the hero's.
#pragma once

#include <cstdint>

#include "characters/scripted.h"

constexpr int32_t HAYSTACK_STATE_PUNCH_A = 14; // thrown when nextFist is set
constexpr int32_t HAYSTACK_STATE_PUNCH_B = 15;
constexpr int32_t HAYSTACK_STATE_NO_HEAD_TURN = 19;
constexpr float HAYSTACK_POST_HIT_SECONDS = 0.5f;
constexpr float HAYSTACK_PUNCH_DAMAGE = 10.0f;
constexpr float HAYSTACK_FIST_RADIUS = 0.5f;

class CHaystack : public CScriptedHero {
public:
    // The frame's construction, "haystack.dfm", nextFist 0.
    CHaystack();
    // The hero's set-up, the bones of SCRIPTED_BONE_NAMES (fatal when missing), the guard
    // lowered.
    void setup() override;
    SActorType* getActorType() override;
    ~CHaystack() override;

    // --- The frame's hooks ----------------------------------------------------------------------
    bool movesWithoutRootMotion(int32_t state) const override;
    bool keepsHeadStill(int32_t state) const override;
    // The control is consumed; 14 when nextFist is set, else 15.
    void attack(int32_t& desired) override;
    bool handleMotionEvent(int32_t event) override;
    float postHitSeconds() const override { return HAYSTACK_POST_HIT_SECONDS; }

    // A fist lands at the hand bone; nextFist flips.
    void landFist(int32_t bone);

    // --- Fields after the frame's ---------------------------------------------------------------
    int32_t nextFist;
    int32_t bones[eScriptedBoneCount]; // SCRIPTED_BONE_NAMES
};

// The class's factory (the registry's row).
CMorvexActor* createCHaystack();
