// gabriella.h - CGabriella, the companion heroine: a hero with a hand gun (or a crossbow or
// dynamite), a cloth coat and a carried light. Under control type 2 her own companion behaviour
// fills the controls record (follow the local hero, find, face and shoot targets); otherwise a
// player steers her. This module holds her class, set-up, stored block, motion events, damage,
// the carry transform of her lights, and her per-frame step: movement, drawing and holstering,
// aiming, firing, the light, the pick-up search and the arm reach that keeps her arms out of
// walls.
//
// Motion states are addressed by index in her motion list (GAB_STATE_*); the list also carries
// "gab draw", "gab shoot" and "gab crossbow shoot". The 17 named bones and those motions are
// looked up with the fatal flag at set-up. The bone and motion indices are shared by every
// instance (one skeleton).
//
// Fatal: a pick-up kind outside 1..3 is never taken (such candidates are skipped); carrying a
// light of a type other than flashlight, lantern or globe: "Don't know how to carry light %s".
//
// References (aimTarget and the hero base's) point into the mission's actor list. Main thread
// only.
//
// Stored form: the hero base's block, then by the class version read (3 written): versions 2
// and 3 "objectToPickUp", "doorToOpen", "leverToPull", "ladderToClimb"; version 2 also
// "lhCarryObject", "rhCarryObject".
#pragma once

#include <cstdint>

#include "game/hero.h"

// Motion states of her motion list.
enum {
    GAB_STATE_STAND = 0,
    GAB_STATE_WALK = 1,
    GAB_STATE_RUN = 2,
    GAB_STATE_BACK = 3,
    GAB_STATE_PICKUP_ITEM = 4, // pick-up kind 3
    GAB_STATE_PUT_DOWN = 5,
    GAB_STATE_STRUGGLE = 7,
    GAB_STATE_HIT = 8,
    GAB_STATE_DIE_A = 9,
    GAB_STATE_DIE_B = 10,
    GAB_STATE_NO_DEATH_A = 11,
    GAB_STATE_NO_DEATH_B = 12,
    GAB_STATE_PUSH = 13,
    GAB_STATE_RUMMAGE = 14,    // pick-up kind 1
    GAB_STATE_PICKUP_SMALL = 15, // pick-up kind 2
    GAB_STATE_FREE_A = 16,
    GAB_STATE_FREE_B = 17,
    GAB_STATE_DOOR = 18,
    GAB_STATE_STRAFE_LEFT = 20,
    GAB_STATE_STRAFE_RIGHT = 21,
    GAB_STATE_LADDER = 22
};

// The named bones, in the order of GAB_BONE_NAMES.
enum {
    eGabHead,
    eGabLClavicle,
    eGabRClavicle,
    eGabLUpperArm,
    eGabRUpperArm,
    eGabLForeArm,
    eGabRForeArm,
    eGabLFoot,
    eGabRFoot,
    eGabLThigh,
    eGabRThigh,
    eGabLCalf,
    eGabRCalf,
    eGabLHand,
    eGabRHand,
    eGabSpine2,
    eGabSpine,
    eGabBoneCount
};
extern const char* const GAB_BONE_NAMES[eGabBoneCount];

// armsState bits.
constexpr int32_t GAB_ARMS_RAISED = 1;
constexpr int32_t GAB_ARMS_DRAWN = 2;

// fireState values.
constexpr int32_t GAB_FIRE_IDLE = 0;
constexpr int32_t GAB_FIRE_NOW = 1;
constexpr int32_t GAB_FIRE_CHECK = 2;
constexpr int32_t GAB_FIRE_WIND_UP = 3;

constexpr float GAB_LIGHT_PITCH_FLASHLIGHT = 0.3141593f; // 18 degrees up
constexpr float GAB_LIGHT_PITCH_OTHER = -0.5235988f;     // 30 degrees down
constexpr float GAB_THROW_POWER_MIN = 10.0f;
constexpr float GAB_THROW_POWER_MAX = 60.0f;
constexpr float GAB_THROW_POWER_RATE = 25.0f;
constexpr float GAB_POST_HIT_SECONDS = 0.5f;
constexpr float GAB_WEAPON_IN_HAND = 0.64f; // drawBlend from which the weapon sits in the hand
constexpr float GAB_FOLLOW_DISTANCE = 4.0f;
constexpr float GAB_RUN_DISTANCE = 10.0f;
constexpr float GAB_TARGET_DISTANCE = 30.0f;
constexpr float GAB_TARGET_KEEP_DISTANCE = 35.0f;

// The indices every instance shares, written by each set-up.
struct SGabriellaShared {
    int32_t bones[eGabBoneCount] = {};
    int32_t drawMotion = -1;
    int32_t shootMotion = -1;
    int32_t crossbowShootMotion = -1;
    float spineFactor = 1.0f; // of the light arm's turn
};
extern SGabriellaShared gGabriellaShared;

class CGabriella : public CHero {
public:
    // The hero base, "gabriela.dfm", "gabgun.kfm" on the inventory's current weapon, the coat
    // "gabcoat.cth" in the cloth list, the fields' defaults.
    CGabriella();

    // --- Overrides ------------------------------------------------------------------------------
    // The hero base's set-up (the coat loaded and simulated once on the model); the shared
    // indices (fatal when missing); the operable, lever and ladder forgotten; carry hand 0 on
    // "Bip01 L Hand", carry hand 1 on "Bip01 R Hand".
    void setup() override;
    // One frame of her step (see gabriella.cpp for its stages).
    void process() override;
    // The character (coat included); when drawn the current weapon, and its aiming laser while
    // drawBlend is above 0.9 (not a dynamite with no throw velocity). Whether she was drawn.
    int render() override;
    // The current weapon's transparent pass, then the character's; 1.
    int renderTransparent() override;
    void takeDamage(SDamageInfo& damage) override;
    // Hands 0 and 1 hold their objects 0.4 to either side of the hand bone; a light hangs by its
    // handle. Fatal "Don't know how to carry light %s" for a custom light.
    CXform getCarryObjToBodyXForm(int hand) override;
    // armsState 3 (drawn and raised) for non-zero, else 0.
    void setDrawnWeapon(int drawn) override;
    // 1 when any armsState bit is set.
    int getDrawnWeapon() override;
    // The base's; a deleted aimTarget is forgotten.
    void actorDeleted(CMorvexActor* actor) override;
    SActorType* getActorType() override;
    ~CGabriella() override;
    void archive() override;

    // --- The step's parts -----------------------------------------------------------------------
    // Fills the controls record for control type 2.
    void companionAI();
    // Advances the motion by dt, handling each event reached.
    void handleMotionEvents(float dt);
    void handleMotionEvent(int32_t event);
    // While held: face or turn away, let the grabber carry her, struggle with fire.
    void beingHeld(float dt);
    // Keeps pushing the operable object or lets it go.
    void keepPushing(float dt);
    // The free movement of the controls; dt's walk and sideways steps.
    void freeMovement(float walkStep, float sideStep, float turnLimit);
    // The pick-up search: 1 when an object to pick up was found.
    int findPickUp();
    // The ladder search: 1 when a ladder was taken (motion 22, placed 2 from it facing it).
    int findLadder();
    // On a ladder: over its top she steps off onto the floor beyond.
    void climb();
    // The light switch and the light pitch.
    void lightSwitch(float dt);
    // The blends of the arms and the light.
    void updateBlends(float dt);
    // The aim of the frame.
    void updateAim(float dt);
    // The fire switch and the action search.
    void fireAndActions(float dt);
    // The pose of the frame with the aiming pose and the arm reach, then the character's
    // animation.
    void buildPose(float dt);
    void aimingPose();
    // Keeps the arm (0 left, 1 right) out of walls.
    void armReach(int arm, float dt);
    // The current weapon in the hand or at the thigh.
    void placeWeapon();
    // The firing sequence by fireState.
    void firingSequence(float dt);
    void footstep(int32_t event);
    void kickGrabber();

    // The current motion state (-1 without a motion list) and a state's weight.
    int32_t currentState() const;
    float stateWeight(int32_t state) const;
    void requestState(int32_t state);
    // Dead, held, pushing, on a ladder, or in a hit, no-death or door state.
    bool isBusy() const;
    CWeapon* currentWeapon() const { return inventory.getCurrentWeapon(); }

    // --- Fields, in this order, after the hero's ---------------------------------------------
    int32_t armsState;
    float raiseBlend;
    float drawBlend;
    float armsBlend;
    float lightBlend;
    float lightPitch;
    int32_t fireState;
    float leftArmBlend, rightArmBlend;
    CMorvexActor* aimTarget;
    float aimPitch, aimHeading;
    float curPitch, curHeading;
    float shotTimer;
    float aimWeight;
    float throwPower;

    // The frame's busy flag and the point between the hands (world) of this frame.
    bool busy = false;
    CVector handsPoint{0.0f, 0.0f, 0.0f};
};

// The class's factory (the registry's row).
CMorvexActor* createCGabriella();
