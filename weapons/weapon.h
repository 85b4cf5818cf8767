// weapon.h - CWeapon, the abstract base of every hand weapon (and the turret): a keyframed model,
// a rigid-box body for the few seconds it tumbles after a drop, the weapon state, ammunition and
// the carrier link, the eight operations carriers drive it through, its aiming laser and the
// player's flashlight on it. The firearms are in weapons/firearms.h.
//
// Weapon states: 0 Lying Around, 1 In Inventory, 2 In Hand, 3 On Hook. Ammunition types are the
// damage types 0 "Generic" .. 8 "Mercury" (weapons/pickups.h). A stored state without a label
// loads as stored. The shared weapon spot light is the game's hero light (gHeroLight,
// game/herolight.h); the battery charge it reads is the carrying hero's inventory's
// batteryStrength (0..100). Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/actor.h"
#include "actors/rigidbox.h"
#include "scene/models/keyframedinstance.h"

constexpr int WEAPON_STATE_LYING = 0;
constexpr int WEAPON_STATE_INVENTORY = 1;
constexpr int WEAPON_STATE_HAND = 2;
constexpr int WEAPON_STATE_HOOK = 3;
constexpr float WEAPON_DROP_TIME = 5.0f; // seconds a dropped weapon tumbles

class CWeapon : public CMorvexActor {
public:
    // "gat.kfm" (not bound), the table's defaults, and dormant (out of the set's collision list).
    CWeapon();
    ~CWeapon() override;

    // --- Overrides ----------------------------------------------------------------------------
    // The actor base's set-up, the model bound, the body rebuilt, drawnThisFrame 0.
    void setup() override;
    // One frame of dt = the game's frame time: the refire timer runs down; a free weapon lying
    // around tumbles while its simTimer runs; the rotation follows the angles; carried by the
    // local hero with the flashlight on (and canAttachLight) the flashlight shines from it.
    void process() override;
    // The model at frame 0 when its box is visible; drawnThisFrame says whether it was drawn in
    // a normal (not shadow) pass. The visibility.
    int render() override;
    // The model's frame-0 box.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override;
    // 0: no part in the set's collision queries.
    int getCollisionType(SCollisionInfo& shape) override;
    // 0 while carried or tumbling faster than 0.5; 3 to a CIcePick; 2 to any other hero;
    // otherwise 3 lying around or on a hook, else 0.
    int getPickupType(CMorvexActor* taker) override;
    void setCarrier(CMorvexActor* newCarrier) override { carrier = newCarrier; }
    // No carrier; the body rebuilt where the weapon is, with the velocity when one is given
    // (world units per second); lying around (through setWeaponState) for 5 s of tumbling.
    void dropAt(const CVector* velocity) override;
    CMorvexActor* getCarrier() override { return carrier; }
    // The actor base's drop when the carrier goes; the carrier is forgotten.
    void actorDeleted(CMorvexActor* actor) override;
    SActorType* getActorType() override;
    // The base's, "Model file (.kfm)", "Weapon state" and, lying around, "Sim timer".
    void buildPropertyList(CActorPropertyList* list) override;
    // The model's files.
    void addFilesToExtractList(std::FILE* list) override;
    // The base's, "modelName"; "carriedByActor" from version 3; "weaponState", "ammoCount",
    // "ammoType" from 4; at version 5 exactly a "descriptiveName" read and dropped (never
    // written); "simTimer" from 7.
    void archive() override;

    // --- Added operations, in slot order -------------------------------------------------------
    // Nothing.
    virtual void ejectShell();
    // Stores the state.
    virtual void setWeaponState(int state);
    // (0, top, front) of the model's overall box, in model space.
    virtual void getMuzzlePoint(CVector& point);
    // Takes one round: 1 when one was left, else 0 and nothing changes.
    virtual int fire();
    // 1 when refireTimer is exactly 0.
    virtual int isReady();
    // 0.
    virtual float getDamage();
    // The aiming laser from the muzzle along the weapon's forward axis for `range` units (not
    // in the shadow pass): kind 1, the laser colour, the spot, the friend check when a hero
    // carries it; the weapon and its carrier are not hit.
    virtual void traceBullet();
    // The hero light on the muzzle for this frame: aimed 20 degrees below the weapon's pitch,
    // view angle and reach 32, glow and beam on, filter scale 1.0 (a hero's battery below 15:
    // charge / 15); with the flashlight switch on, a point light at the muzzle.
    virtual void flashMuzzleLight();

    // The body as a cuboid of the model's frame-0 box at the actor's pose (bound model and live
    // actor only).
    void resetBody();

    // --- Fields, in this order, after the actor's -----------------------------------------------
    CKeyFramedModelInstance model;
    CBox body;
    int32_t weaponState = WEAPON_STATE_LYING;
    int32_t recoilKind = 0; // 1 the pistol, 2 the shotguns
    int32_t holdType = 0;
    int32_t pierces = 0;
    float range = 200.0f; // of a shot and of the aiming laser
    int32_t autoFire = 0;
    int32_t canAttachLight = 1;
    int32_t laserRed = 255, laserGreen = 0, laserBlue = 0;
    float refireTimer = 0.0f; // seconds
    CMorvexActor* carrier = nullptr;
    float bodyMass = 5.0f;
    int32_t ammoCount = 20;
    int32_t ammoType = 0;
    float simTimer = 0.0f; // seconds of free body simulation left
    int32_t drawnThisFrame = 0;
};
