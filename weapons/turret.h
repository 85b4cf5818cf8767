// turret.h - CTurret, the automatic gun turret: a head model on a tripod model, switched on by an
// event condition. It charges, then watches a guard zone (a CTrigger box) for moving actors of
// the allowed classes, turns toward the one that needs the least turning and fires hitscan
// bullets (the firearms' trace, weapons/firearms.h) under a red aiming laser; without a target it
// sweeps random points of the zone under a green laser; when the condition turns false it
// patrols for a while, powers down and returns to its home orientation. A hero may aim it by hand
// through the reflector interface when allowed. It is a weapon (weapons/weapon.h) without the
// base's step, rounds or body. Main thread only.
#pragma once

#include <cstdint>

#include "sound/sfx.h"
#include "weapons/weapon.h"

constexpr int TURRET_EVENT_SIZE = 100;
constexpr int TURRET_VICTIMS_SIZE = 200;
constexpr float TURRET_PITCH_LOW = -0.523599f; // -30 degrees
constexpr float TURRET_PITCH_HIGH = 1.22173f;  // 70 degrees

// state values, with the editor's names.
constexpr int32_t TURRET_INACTIVE = 0;   // "Inactive"
constexpr int32_t TURRET_CHARGING = 1;   // "Charging"
constexpr int32_t TURRET_ACTIVE = 2;     // "Active"
constexpr int32_t TURRET_PATROL = 3;     // "Patrol"
constexpr int32_t TURRET_POWER_DOWN = 4; // "PowerDown"

class CTrigger;

class CTurret : public CWeapon {
public:
    // "gturret_head.kfm" on "gturret_tripod.kfm", range 200, the defaults below.
    CTurret();
    // Both sounds stop.
    ~CTurret() override;
    SActorType* getActorType() override;
    // Both models bound, the weapon base's set-up, muzzleOffset from the head's last frame (the
    // vertex of largest 0.2 y + z); no shots pending, no sounds.
    void setup() override;
    // step(the frame time).
    void process() override;
    // One step of dt seconds through the states (see turret.cpp); the laser of Active and Patrol,
    // the timers and the firing loop. A state outside 0..4 is fatal: "CTurret::process -
    // invalid state".
    void step(float dt);
    // The head at its frame with the actor's transform; the tripod (when it has parts) at the
    // actor's position in homeOrient. The head's visibility.
    int render() override;
    // The head's box at its frame joined with the tripod's box turned from homeOrient.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // The weapon base's, then "homeOrient", "state", "activateEvent", "chargeTime",
    // "patrolTime", "powerDownTime", "fireDelayTime", "timer", "guardZoneTriggerPtr",
    // "allowedVictimTypes", "rotateDegPerSec"; from version 2 "canManualAim". A stored state
    // outside 0..4 is refused as a malformed value.
    void archive() override;
    void buildPropertyList(CActorPropertyList* list) override;
    // The actor base's move; the new orientation becomes homeOrient.
    void slew() override;
    // The guard zone and the hand aimer forget the actor; then the weapon base's.
    void actorDeleted(CMorvexActor* actor) override;
    // 0 unless the game's debug pick-up switch is on; then the weapon base's answer.
    int getPickupType(CMorvexActor* taker) override;

    // Hand aiming (only with canManualAim; otherwise the actor base's answers).
    void getReflectorInfo(SReflectorInfo& info) override;
    int attachBeam(CMorvexActor* source) override;
    // Without the cancel word (the controls' forward word) the turret takes the angles and fires
    // while the fire word is set: 1; else 0.
    int reflectBeam(CVector& angles, const SPlayerControls* controls) override;
    void detachBeam(CMorvexActor* source) override;

    // Always 1 (no rounds): one bullet from the muzzle along the head's forward axis for range
    // units that harms any living character (dismember 1.0, kind 101), explodes crates and
    // ignites fuel cans; the muzzle flash; two frames of the firing loop; the refire time.
    int fire() override;
    // Uniform 10 to 15.
    float getDamage() override;
    // muzzleOffset.
    void getMuzzlePoint(CVector& point) override;

    // The head's (or tripod's) frame for the state: 0 Inactive, charging 1 - timer / chargeTime,
    // 1 Active or Patrol, powering down timer / powerDownTime (a time of 0 or less gives 0), of
    // frame count - 1. A state outside 0..4 is fatal: "CTurret::getCurFrame - invalid state".
    float getCurFrame(CKeyFramedModelInstance& of);
    // Active: the target of least turning among the moving allowed actors in the guard zone,
    // turned to and fired at; without one the sweep.
    void track(float dt);
    // Fires on in the last direction while fireLoopTimer runs; otherwise turns toward
    // patrolPoint at a third of the speed and draws a new one once aimed.
    void sweep(float dt);
    // Turns toward the point by at most rotateDegPerSec x step in pitch (kept to -30..70
    // degrees) and heading; true when both are within 0.001 radians afterwards.
    bool turnToward(const CVector& point, float step);

    // --- Fields, in this order ------------------------------------------------------------------
    CVector homeOrient{0.0f, 0.0f, 0.0f};
    CKeyFramedModelInstance tripodModel;
    int32_t state = TURRET_INACTIVE;
    char activateEvent[TURRET_EVENT_SIZE] = "";
    float chargeTime = 3.0f;
    float patrolTime = 6.0f;
    float powerDownTime = 3.0f;
    float fireDelayTime = 0.2f;
    float rotateDegPerSec = 30.0f;
    float timer = 0.0f;
    CMorvexActor* guardZoneTriggerPtr = nullptr; // a CTrigger
    char allowedVictimTypes[TURRET_VICTIMS_SIZE] = "CCharacter";
    CVector patrolPoint{0.0f, 0.0f, 1.0f};
    int32_t canManualAim = 0;
    CMorvexActor* beamHolder = nullptr;
    CVector muzzleOffset{0.0f, 0.0f, 0.0f}; // model space
    float fireLoopTimer = 0.0f;
    int32_t shotsPending = 0; // frames
    SfxHandle loopSound = 0;
    SfxHandle animSound = 0;
    int32_t laserOn = 0; // the aiming laser of this frame
};

// The class's factory: a new turret, or null when out of memory.
CMorvexActor* createCTurret();
