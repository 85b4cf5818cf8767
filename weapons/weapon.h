// weapon.h - CWeapon, the base of the hand weapons a character carries, and CGun, the hero's
// default pistol, as far as the hero reaches them: the ammunition count. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"

// STAND-IN: the weapon base class (shots, ricochets, pickups, its archive) replaces this least
// form, which keeps only the ammunition count.
class CWeapon : public CMorvexActor {
public:
    SActorType* getActorType() override;

    int32_t ammoCount = 0;
};

// STAND-IN: the hand weapons (firearms, melee weapons, dynamite, crossbow, flame thrower,
// flashlight) replace this least gun, which fires nothing.
class CGun : public CWeapon {
public:
    SActorType* getActorType() override;
};
