// lightgun.h - CLightGun, the charged light cannon: it draws on the battery of the local hero's
// inventory (game/inventory.h) to charge up to 30, fires one blinding beam when full, and that
// beam hurts only the light-shy monster classes caught inside the lit volume of the shared
// weapon spot light (gHeroLight, game/herolight.h) with nothing solid in between. While held it
// keeps a charging hum that rises with the charge. Its ammoCount is the charge in percent, which
// the inventory shows. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "sound/sfx.h"
#include "weapons/weapon.h"

constexpr float LIGHT_GUN_FULL_CHARGE = 30.0f;
constexpr int32_t LIGHT_GUN_DAMAGE_KIND = 108; // the beam's damage kind
constexpr float LIGHT_GUN_DAMAGE = 0.1f;       // what one beam hands each target

class CLightGun : public CWeapon {
public:
    // "cre.kfm", hold type 2, range 32, automatic, no flashlight, mass 8.0; fully charged.
    CLightGun();
    // The hum stops.
    ~CLightGun() override;
    SActorType* getActorType() override;
    // step(the game's frame time).
    void process() override;
    // One step of dt seconds after the base's process: the charge grows by 30 / L x dt (L the
    // local hero's batteryLife(30); no local hero, no charge), at most 30; ammoCount is the
    // charge in percent (truncated). In hand: the hum (volume 2.0 .. 2.5, frequency 1.0 .. 2.0
    // with the charge), the spot light on the muzzle, after a beam its mask "lgunmask.raw" and a
    // flash of the weather; otherwise the hum stops. The inventory steps carried guns so.
    void step(float dt);
    // Only at full charge: one beam. 0 below full charge, or when the first thing before the
    // muzzle is a friendly living character (the charge stays full, nothing else happens);
    // otherwise the charge goes to 0, triggers in front are hit, each target class inside the
    // lit volume with a clear line (through glass and triggers) takes 0.1 of kind 108, and 1.
    int fire() override;
    // 0 for blanks (6), else uniform 150 to 200 (only triggers take it).
    float getDamage() override;
    // The beam cone (not in the shadow pass) and, once after a shot, the flash: nine more cones
    // and 64 sparks along the beam.
    void traceBullet() override;
    // Nothing.
    void addFilesToExtractList(std::FILE* list) override;

    // The shared weapon spot light on the muzzle along the weapon's rotation: glow off, reach 32,
    // view angle 112, volume on, filter scale 1.0.
    void placeLight();

    // --- Fields, in this order ------------------------------------------------------------------
    int32_t beamShown = 0; // a beam went off since the last step
    SfxHandle chargeSound = 0;
    float charge = LIGHT_GUN_FULL_CHARGE;
    float chargeFraction = 1.0f; // charge / 30
    int32_t flashPending = 0;    // the firing flash is drawn once
    float beamLength = 0.0f;     // of the last beam, up to what it hit
};

// The class's factory: a new light gun, or null when out of memory.
CMorvexActor* createCLightGun();
