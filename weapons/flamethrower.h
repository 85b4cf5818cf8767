// flamethrower.h - the last two hand weapons: CFlameThrower, which sprays gun flames of the fire
// system (weapons/firesystem.h) from its muzzle while the fire control is held, burning four
// units of fuel (its rounds) a second under a looping roar; and CFlashlight, a weapon that
// never fires, held so that the weapon base's flashlight shines from it. Main thread only.
#pragma once

#include <cstdint>

#include "sound/sfx.h"
#include "weapons/weapon.h"

constexpr float FLAME_THROWER_FUEL_TIME = 0.25f; // seconds of spraying per unit of fuel

class CFlameThrower : public CWeapon {
public:
    // "flamegun.kfm", hold type 2, range 15, automatic, mass 8.0, 20 units of fuel.
    CFlameThrower();
    // The roar stops.
    ~CFlameThrower() override;
    SActorType* getActorType() override;
    // The base's; while fire was called this frame the roar ("fl-throw.wav") plays and one
    // unit of fuel burns every 0.25 s (never below 0); otherwise the roar stops.
    void process() override;
    // Without fuel 0; else three burning gun flames from the muzzle along the weapon's angles,
    // one unit of fuel at the start of a burst, and 1. Every call sprays.
    int fire() override;
    // 0 for blanks (6), else uniform 150 to 200.
    float getDamage() override;
    // Nothing.
    void traceBullet() override;

    // --- Fields, in this order ------------------------------------------------------------------
    int32_t firing = 0; // fire was called this frame
    SfxHandle flameSound = 0;
    int32_t wasFiring = 0;  // fire was called in the frame before
    float fuelTimer = 0.0f; // seconds to the next unit of fuel
};

class CFlashlight : public CWeapon {
public:
    // "flashlit.kfm", hold type 5, range 0, mass 8.0, no rounds.
    CFlashlight();
    ~CFlashlight() override;
    SActorType* getActorType() override;
    // 0; nothing changes.
    int fire() override;
    // 0.
    float getDamage() override;
};

// The factories: a new weapon, or null when out of memory.
CMorvexActor* createCFlameThrower();
CMorvexActor* createCFlashlight();
