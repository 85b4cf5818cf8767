// scat.h - CScat, the gunman: a scripted story hero ("scat.dfm") who draws his weapon and shoots.
// His default weapon is a CBaronWeapon named "BaronProxy" (hold type 8), with which he takes
// whole-body aimed stances; any other weapon of his inventory he draws through a coat-pocket
// layer on his upper body, aims his right arm at a target he picks himself and holds in his right
// hand. The step, being held, movement and damage rule are the scripted heroes' frame
// (characters/scripted.h), with his own controls, weapon layer, aim and companion AI.
//
// Aimed means: the weapon is drawn and the held weapon has hold type 8. Motion states (indices of
// his list): 0 to 3 stand, walk, run, back; 4 dying; 5 dead; 6 drawing the scripted weapon; 7, 9,
// 10 standing, walking, walking backward aimed; 11 shooting aimed; 12 hurt; 13 hurt aimed; 15
// struggling. Layer actions: 0 "draw_stand2coatPocket" (pose 0 empty hands to 1 the hand in the
// coat pocket), 1 "draw_coatPocket2aimPistols" (1 to 2 aimed). Motion event 100: 5 points to a
// monster that holds him. Post-hit time 0.5 s; "scat-hurt-?.wav", and "scat-die-?.wav" on every
// lethal hit. Stored form and property sheet: the hero's.
//
// Sound forms: he fires only a held weapon whose hold type is not 7 (a drawn melee weapon has no
// shot); aimTarget is forgotten when that actor is deleted. heldWeapon and aimTarget point into
// the mission's actor list. Main thread only.
#pragma once

#include <cstdint>

#include "characters/scripted.h"

class CWeapon;

constexpr int32_t SCAT_STATE_DYING = 4;
constexpr int32_t SCAT_STATE_DEAD = 5;
constexpr int32_t SCAT_STATE_DRAW = 6;
constexpr int32_t SCAT_STATE_AIM_STAND = 7;
constexpr int32_t SCAT_STATE_AIM_WALK = 9;
constexpr int32_t SCAT_STATE_AIM_BACK = 10;
constexpr int32_t SCAT_STATE_AIM_SHOOT = 11;
constexpr int32_t SCAT_STATE_HURT = 12;
constexpr int32_t SCAT_STATE_AIM_HURT = 13;
constexpr int32_t SCAT_STATE_STRUGGLE = 15;
constexpr int32_t SCAT_HOLD_SCRIPTED = 8; // the whole-body weapon (CBaronWeapon)
constexpr int32_t SCAT_HOLD_MELEE = 7;
constexpr float SCAT_POST_HIT_SECONDS = 0.5f;
constexpr float SCAT_FIGHT_RANGE = 30.0f;          // the companion's fight target
constexpr float SCAT_SCRIPTED_NEAR = 8.0f;         // he stands and fires nearer with hold type 8
constexpr float SCAT_ARM_NEAR = 15.0f;             // and with other weapons
constexpr float SCAT_AIM_LOCK = 0.02f;
extern const CVector SCAT_HAND_OFFSET; // the held weapon in the right hand bone's frame
extern const CVector SCAT_HAND_ANGLES;
extern const char* const SCAT_DEFAULT_WEAPON_NAME; // "BaronProxy"

// His bones: the scripted heroes' list, then "Bip01 Spine1".
enum { eScatSpine1 = eScriptedBoneCount, eScatBoneCount };

class CScat : public CScriptedHero {
public:
    // The frame's construction, "scat.dfm", the two layer actions, the default weapon.
    CScat();
    // The hero's set-up; the bones (fatal when missing), "Bip01 Spine1" also the layer bone;
    // weaponDrawn 0.
    void setup() override;
    SActorType* getActorType() override;
    ~CScat() override;
    // The inventory reset; a "CBaronWeapon" named "BaronProxy" added and made current.
    void giveDefaultWeapon() override;
    // The character; the held weapon; its aiming laser while the layer stands above 0.95 in the
    // held weapon's aimed pose.
    int render() override;
    // The frame's rule, then "scat-die-?.wav" on every lethal hit.
    void takeDamage(SDamageInfo& damage) override;
    // The character's, then aimTarget (and the held weapon) forgotten when it is the actor.
    void actorDeleted(CMorvexActor* actor) override;

    // --- The frame's hooks ----------------------------------------------------------------------
    bool aiBeforeScriptWalk() const override { return false; }
    int32_t scriptWalkStateFor(int32_t outcome) const override;
    bool dropsRootMotionInScriptWalk(int32_t) const override { return true; }
    int32_t dyingState() const override { return SCAT_STATE_DYING; }
    int32_t deadState() const override { return SCAT_STATE_DEAD; }
    int32_t struggleState() const override { return SCAT_STATE_STRUGGLE; }
    bool keepsHeadStill(int32_t) const override { return isAimed(); }
    // States 0 to 3, 7, 9, 10 on the floor: the walk table (aimed or not), fire through the held
    // weapon when it is ready, the draw control through the weapon-drawn setter.
    void applyControls() override;
    void attack(int32_t&) override {}
    bool handleMotionEvent(int32_t event) override;
    // His own companion AI (below).
    void companionAI(float dt) override;
    // The inventory's and the held weapon's steps, the weapon layer and the aim.
    void afterMovement(float dt) override;
    // The arm pose.
    void afterPose() override;
    // The held weapon at his right hand (not for hold type 8).
    void afterAnimation(float dt) override;
    float postHitSeconds() const override { return SCAT_POST_HIT_SECONDS; }
    void hurtReaction() override;

    // --- His parts --------------------------------------------------------------------------------
    bool isAimed() const;
    // The companion's fight target: with task kill or guard and rounds in the current weapon,
    // the aim search's nearest target closer than 30; else none.
    CMorvexActor* chooseFightTarget();
    // The weapon layer: drawing and holstering through the layer actions.
    void updateWeaponLayer(float dt);
    // The aim update; blocked as the step says.
    void updateAim(float dt, bool blocked);
    // The aim target pick (characters/aimpick.h) with ray type 1.
    CMorvexActor* pickTarget();
    // Places the held weapon at SCAT_HAND_OFFSET / SCAT_HAND_ANGLES in the right hand's frame.
    void placeHeldWeapon();

    // --- Fields after the frame's ---------------------------------------------------------------
    CWeapon* heldWeapon;
    float aimPitch, aimYaw;
    CMorvexActor* aimTarget;
    int32_t aimLocked;
    float aimPitchGoal, aimYawGoal;
    uint32_t painSound;
    int32_t bones[eScatBoneCount];
};

// The class's factory (the registry's row).
CMorvexActor* createCScat();
