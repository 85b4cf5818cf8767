// melee.h - the swung weapons: CMelee, a melee weapon set up per placed actor (model, strength,
// allowed attacks, damage type, hit sounds) that drips its last victim's blood from its tip for
// a while, and CShovel, a fixed shovel. Both hold with hold type 7: the carrier attacks with its
// own melee attacks, asks the weapon for the attack record (getAttackInfo) and tells it of each
// hit (attackHit). Neither fires. Main thread only.
#pragma once

#include <cstdint>

#include "weapons/weapon.h"

constexpr int MELEE_SOUND_SIZE = 100;    // a hit sound name with its terminator
constexpr int32_t MELEE_HOLD_TYPE = 7;   // the carrier's own melee attacks
constexpr int32_t MELEE_DRIP_COUNT = 20; // blood drops after a hit on a character

class CMelee : public CWeapon {
public:
    // "melee.kfm", hold type 7, no rounds, range 5, no attached light, the field defaults.
    CMelee();
    ~CMelee() override;
    SActorType* getActorType() override;
    // The base's, then the drip: one drop of the victim's blood at the muzzle each time the
    // timer runs out, the gap growing by 1.15 each time.
    void process() override;
    // The allowed attack types (this class's answer to the actor base's stick-shape slot).
    int getStickShape() override;
    // The actor base's record, then amount getDamage, severing chance dismemberProb and effect
    // damageType.
    void getAttackInfo(int mode, SDamageInfo& info, CMorvexActor* victim) override;
    // A character: the drip starts (20 drops, the first after 1 s) and the thrust (mode 1) or
    // swing sound plays; any other victim: the other sound; none: nothing.
    void attackHit(int mode, SDamageInfo& info, CMorvexActor* victim) override;
    // 2 to a hero when it may go in the inventory, else 3.
    int getPickupType(CMorvexActor* taker) override;
    // The base's, "Allowed attack types", the strengths, "Can attach light", the dismember
    // chance, "Can go in inventory", "Damage type" and the three sounds.
    void buildPropertyList(CActorPropertyList* list) override;
    // The base's, then by version: "allowedAttackTypes" from 2; "strengthLo", "strengthHi",
    // "canAttachLight" from 3; "dismemberProb" from 4; "canGoInInventory" from 5; a second
    // "ammoType" holding damageType from 6; the three sound names from 7.
    void archive() override;
    // The drip stops, then the base's.
    void setWeaponState(int state) override;
    // Never called for a melee weapon: fatal "CMelee::fire - should never be called...".
    int fire() override;
    // Uniform between strengthLo and strengthHi (either order).
    float getDamage() override;
    // Nothing.
    void traceBullet() override;

    // --- Fields, in this order ------------------------------------------------------------------
    int32_t allowedAttackTypes = 1;
    float strengthLo = 10.0f, strengthHi = 15.0f;
    float dismemberProb = 0.5f;
    int32_t canGoInInventory = 0;
    int32_t bloodType = 0;
    int32_t bleedCount = 0;
    float bleedTimer = 0.0f;    // seconds to the next drop
    float bleedInterval = 0.0f; // seconds
    int32_t damageType = 0;     // 0 "Generic" .. 8 "Mercury"; another stored value stays
    char thrustHitCharacterSound[MELEE_SOUND_SIZE] = "shovel?.wav";
    char swingHitCharacterSound[MELEE_SOUND_SIZE] = "shvl-f?.wav";
    char hitOtherSound[MELEE_SOUND_SIZE] = "shvl-s?.wav";
};

class CShovel : public CWeapon {
public:
    // "shoveit.kfm", hold type 7, no rounds, ammunition type -1, range 5.
    CShovel();
    ~CShovel() override;
    SActorType* getActorType() override;
    // Logs "Warning: called fire() for melee weapon <name>" and returns 0.
    int fire() override;
    // Uniform 10 to 15.
    float getDamage() override;
    // Nothing.
    void traceBullet() override;
};

// The factories: a new weapon, or null when out of memory.
CMorvexActor* createCMelee();
CMorvexActor* createCShovel();
