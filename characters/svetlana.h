// svetlana.h - CSvetlana, the blade fighter: a scripted story hero ("svetlana.dfm" with the game's
// nudity flag, else "svetlanax.dfm") with a silver blade on each arm, a cloth cape
// ("svetcape.cth") and cloth hair ("svethair.cth"). She slashes at everything along a blade, heals
// a point a second up to 100, glows along her blades near the camera and cannot be seized by a
// grabber. The step, controls, companion AI (of the gangster's kind) and damage rule are the
// scripted heroes' frame (characters/scripted.h).
//
// Motion states (indices of her list): 0 to 3 stand, walk, run, back; 4 hurt; 8 dying; 9 dead;
// 10 blades raised; 11 hurt with the blades raised; 14 and 15 the slashes; 16 struggling; 23 to
// 25 and 37 to 40 not moved at all; 26 rising 3 units a second without gravity (it and 27 keep
// their own travel during a script walk). Motion events: 100 / 101 a slash along "Bipblade01" /
// "BipR14" (from the bone's parent to the bone: 15 points, damage type 3 "Silver", severing
// chance 0.7, kind 103 to every other character it crosses; "svetlana-attack?.wav" when any was
// hit, else "svetlana-miss?.wav"). Post-hit time 3.0 s; "svet-hurt?.wav" and "svet-die.wav".
// Stored form and property sheet: the hero's (the cape and hair are not stored).
//
// Fatal: a missing bone or blade part; "Can't find svetlana's parent bone" for a blade bone
// without a parent. Main thread only.
#pragma once

#include <cstdint>

#include "characters/scripted.h"
#include "skeletal/cloth.h"

constexpr int32_t SVETLANA_STATE_SLASH_A = 14; // when nextBlade is set
constexpr int32_t SVETLANA_STATE_SLASH_B = 15;
constexpr int32_t SVETLANA_STATE_STRUGGLE = 16;
constexpr int32_t SVETLANA_STATE_RISING = 26;
constexpr float SVETLANA_POST_HIT_SECONDS = 3.0f;
constexpr float SVETLANA_HEAL_UP_TO = 100.0f; // a point a second
constexpr float SVETLANA_RISE_SPEED = 3.0f;
constexpr float SVETLANA_SLASH_DAMAGE = 15.0f;
constexpr int32_t SVETLANA_SLASH_TYPE = 3; // "Silver"
constexpr float SVETLANA_SLASH_SEVER = 0.7f;
constexpr int32_t SVETLANA_GLOW_DEPTH = 0x4000; // near depth (24.8) below which the blades glow
constexpr int32_t SVETLANA_GLOW_SHADE = 0xBB80;
constexpr int32_t SVETLANA_GLOW_RENDER_MODE = 2; // the game's environment-mapped drawing

// Her bones: the scripted heroes' list, then the two blade bones.
enum { eSvetBlade = eScriptedBoneCount, eSvetR14, eSvetBoneCount };

class CSvetlana : public CScriptedHero {
public:
    // The frame's construction, nextBlade 0, no blade parts yet.
    CSvetlana();
    // The model by the nudity flag, the hero's set-up, the bones (fatal when missing), blades
    // down, the cape and hair loaded and given one step on her pose, the blade parts found.
    void setup() override;
    SActorType* getActorType() override;
    ~CSvetlana() override;
    // 0: no grabber takes hold of her.
    int setGrabbed(CMorvexActor* grabber, int grabType) override;
    // With the set's lighting switch (ignoreNormals) on: the character; outside the shadow pass
    // and nearer than SVETLANA_GLOW_DEPTH the blades again, additive at SVETLANA_GLOW_SHADE in
    // render mode 2 with only the blade parts shown (the part flags and mode restored); then the
    // cape and the hair when she was drawn.
    int render() override;

    // --- The frame's hooks ----------------------------------------------------------------------
    // Healing.
    void stepBegins(float dt) override;
    // Breath bubbles under water.
    void beforeTurnLimit(float dt) override;
    bool suspendEndsStep() const override { return true; }
    bool aiBeforeScriptWalk() const override { return false; }
    bool slowsInCinematic() const override { return false; }
    bool dropsRootMotionInScriptWalk(int32_t state) const override;
    bool fallsIn(int32_t state) const override { return state != SVETLANA_STATE_RISING; }
    bool staysPut(int32_t state) const override;
    // The control is consumed; 14 when nextBlade is set, else 15.
    void attack(int32_t& desired) override;
    bool handleMotionEvent(int32_t event) override;
    bool armedCompanion() const override { return true; }
    int32_t struggleState() const override { return SVETLANA_STATE_STRUGGLE; }
    // The rise of state 26.
    void afterMovement(float dt) override;
    // The cape and hair collide on the new pose.
    void afterAnimation(float dt) override;
    float postHitSeconds() const override { return SVETLANA_POST_HIT_SECONDS; }
    void hurtReaction() override;
    void dieReaction() override;

    // A slash along the blade bone; nextBlade flips.
    void slash(int32_t bone);

    // --- Fields after the frame's ---------------------------------------------------------------
    int32_t nextBlade;
    CCloth cape;
    CCloth hair;
    int32_t bladeParts[2]; // "lblade01", "rblade02"
    uint32_t painSound;
    int32_t bones[eSvetBoneCount]; // SCRIPTED_BONE_NAMES, "Bipblade01", "BipR14"
};

// The class's factory (the registry's row).
CMorvexActor* createCSvetlana();
