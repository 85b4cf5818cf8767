// icepick.h - CIcePick, the gangster hero ("icepick.dfm", 300 hit points): a scripted story hero
// who boxes with a three-punch combination and can pick up a submachine gun (CTommyGun) lying in
// front of him, carry it in his right hand and fire it from the hip with an aimed upper body.
// The step, controls, grabbing, companion AI and damage rule are the scripted heroes' frame
// (characters/scripted.h); this class adds the combination, the gun's pick-up and put-down, the
// carried gun's step (it never runs dry) and the firing pose.
//
// Motion states (indices of his list): 0 to 3 stand, walk, run, back; 4 hurt; 8 dying; 9 dead;
// 10 guard up; 11 hurt with the guard up; 14, 15, 16 the punches; 17 struggling; 19 picking up a
// gun; 21 a pause after a punch (reads the controls); 22 putting the gun down. The list also has
// the motion "shoot", whose frame 0 is the firing pose. Motion events: 100 the combination moves
// on, 101 / 102 the left / right fist lands (90 to 130 points, severing chance 0.5, radius 1.0,
// "icepick-punch?.wav" when anything was hit), 103 the pause with a chance of one in four, 104 the gun taken (blend
// 0.2 s), 105 the gun dropped. Post-hit time 3.0 s.
//
// Fatal: "CIcePick::getCarryObjToBodyXForm - wrong hand" for any hand but the right (1).
// gunToPickUp points into the mission's actor list and is forgotten when that actor is deleted.
#pragma once

#include <cstdint>

#include "characters/scripted.h"

constexpr int32_t ICEPICK_STATE_PUNCH_1 = 14;
constexpr int32_t ICEPICK_STATE_PUNCH_2 = 15;
constexpr int32_t ICEPICK_STATE_PUNCH_3 = 16;
constexpr int32_t ICEPICK_STATE_PICKUP = 19;
constexpr int32_t ICEPICK_STATE_PAUSE = 21;
constexpr int32_t ICEPICK_STATE_PUT_DOWN = 22;
constexpr float ICEPICK_HIT_POINTS = 300.0f;
constexpr float ICEPICK_POST_HIT_SECONDS = 3.0f;
constexpr float ICEPICK_PICKUP_REACH = 2.0f;       // horizontal, from the pick-up point
constexpr float ICEPICK_PICKUP_HEIGHT = 2.0f;      // height difference
constexpr int32_t ICEPICK_GUN_ROUNDS = 100;        // the carried gun's rounds after each step
constexpr float ICEPICK_SHOOT_PITCH_LIMIT = 0.785398f;

class CIcePick : public CScriptedHero {
public:
    // The frame's construction, "icepick.dfm", 300 hit points, the fields' defaults.
    CIcePick();
    // The hero's set-up; the bones of SCRIPTED_BONE_NAMES and "Bip01 Spine1" (fatal when missing); the hands on "Bip01 L Hand" (0) and
    // "Bip01 R Hand" (1); weaponDrawn, gunToPickUp, the sounds and shootPitch 0; as the local hero
    // his collision radius is 1.5.
    void setup() override;
    SActorType* getActorType() override;
    ~CIcePick() override;
    // The miss sound is killed, then the frame's rule.
    void takeDamage(SDamageInfo& damage) override;
    // The character's, then gunToPickUp forgotten when it is the actor.
    void actorDeleted(CMorvexActor* actor) override;
    // The right hand only (1): the gun's place in the right hand bone's frame.
    CXform getCarryObjToBodyXForm(int hand) override;

    // --- The frame's hooks ----------------------------------------------------------------------
    bool suspendEndsStep() const override { return true; }
    bool slowsInCinematic() const override { return false; }
    bool isControlState(int32_t state) const override;
    int32_t idleState() const override;
    bool attacksWhenNothingToUse() const override { return false; }
    // With a gun in the right hand it fires (the control stays held); else the control is
    // consumed and the punch chosen by comboCount.
    void attack(int32_t& desired) override;
    // The miss sound for a punch; the pick-up or put-down while use-item is held.
    void afterControls(int32_t desired) override;
    bool handleMotionEvent(int32_t event) override;
    bool armedCompanion() const override { return true; }
    // The inventory's step and the carried gun's (its rounds back to 100).
    void afterMovement(float dt) override;
    // The firing pose.
    void afterAnimation(float dt) override;
    float postHitSeconds() const override { return ICEPICK_POST_HIT_SECONDS; }
    void hurtReaction() override;
    void dieReaction() override;

    // --- The gun ----------------------------------------------------------------------------------
    // The weapon in the right hand, or null.
    CWeapon* gunInHand() const;
    // The nearest free tommy gun within reach of the pick-up point: it becomes gunToPickUp, he
    // steps so that it lies at the point, and the pick-up state is requested. 1 when found.
    int tryGunPickup();
    // With a gun in hand the put-down state is requested.
    void tryGunPutDown();
    // The pick-up point (1, 0, 2) of his frame, in the world.
    CVector pickupPoint() const;
    // A fist lands at the hand bone.
    void landFist(int32_t bone);

    // --- Fields after the frame's ---------------------------------------------------------------
    int32_t comboCount;
    uint32_t missSound;
    uint32_t painSound;
    int32_t holdingGun;
    CMorvexActor* gunToPickUp;
    float shootBlend;
    float shootPitch;
    int32_t bones[eScriptedBoneCount]; // SCRIPTED_BONE_NAMES
    int32_t spine1Bone;                // "Bip01 Spine1", the firing pose's branch
};

// The class's factory (the registry's row).
CMorvexActor* createCIcePick();
