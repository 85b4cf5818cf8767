// firearms.h - the hitscan firearms: the pistol CGun, the pump shotgun CShotgun, the double gun
// CElephantGun and the submachine gun CTommyGun; and the bullet trace they share with the
// crossbow (weapons/crossbow.h).
//
// A shot is a segment of the current set traced with the bullet ray type from just behind the
// muzzle to `range` in front of it, through at most four things: a living character takes a
// damage record (a friendly one is refused by the weapon's friendly rule), breakable glass is
// shattered and passed, a trigger registers the hit and is passed, a crate explodes, a fuel can
// ignites, anything else gets a ricochet and ends the bullet. Sounds and flashes go through the
// sound object and the fire system (weapons/firesystem.h). Main thread only.
#pragma once

#include <cstdint>

#include "sound/sfx.h"
#include "weapons/weapon.h"

// How a friendly character met by a bullet is treated.
enum EFriendRule : int32_t {
    eFriendRefuse, // met first: the shot is refused; met later: the bullet ends
    eFriendStop,   // the bullet (pellet) ends
    eFriendHarm,   // damaged like any other character
};

// One bullet of a weapon: the segment and the rules of what it meets.
struct SBulletTrace {
    CWeapon* weapon = nullptr;
    CVector start{0.0f, 0.0f, 0.0f};
    CVector end{0.0f, 0.0f, 0.0f};
    EFriendRule friendRule = eFriendRefuse;
    int32_t damageKind = 101;
    float dismember = 0.15f;
    // 0: a character takes getDamage; n > 0: getDamage x (1 - t) / n, t the hit fraction.
    int32_t pelletCount = 0;
    // The crossbow's bolt: crates and fuel cans are no special case, and what ends the bolt
    // gets a stake in place of a ricochet.
    bool bolt = false;
};

// Traces the bullet through the current set (the ray query reset before and after, the weapon
// and its carrier ignored): 1 when a friendly character was the first thing met under
// eFriendRefuse (nothing else happened), else 0.
int traceWeaponBullet(const SBulletTrace& bullet);

// The muzzle point in world, and start/end of a shot along the local direction `local` (whose
// length is the reach): end = P + D, start = P - D x behind / range.
void shotSegment(CWeapon& weapon, const CVector& local, float behind, CVector& muzzle,
                 CVector& start, CVector& end);

class CGun : public CWeapon {
public:
    // "gat.kfm", recoil 1, hold 0, piercing, range 50, mass 5.0.
    CGun();
    SActorType* getActorType() override;
    // The pistol shot: "45-dry-!.wav" when empty; the bullet, the flash, "45.wav", a 0.333 s
    // refire time and a "gatbullet.kfm" shell. 0 when empty or refused by the friendly rule.
    int fire() override;
    // Uniform 10 to 15.
    float getDamage() override;
};

class CShotgun : public CWeapon {
public:
    // "shotgun.kfm", recoil 2, hold 1, piercing, range 15, mass 8.0, spread 10 degrees.
    CShotgun();
    SActorType* getActorType() override;
    // The cone light when the aiming cone was drawn since the last frame, then the base's.
    void process() override;
    // The spray of 10 to 15 pellets, damage falling off to nothing at full range;
    // "shotgun-noammo.wav" when empty.
    int fire() override;
    // A "shell.kfm" shell and the cock sound, only with rounds left.
    void ejectShell() override;
    // 0 for blanks (6), else uniform 150 to 200: the whole spray's damage.
    float getDamage() override;
    // The green aiming cone of the spray (not in the shadow pass).
    void traceBullet() override;

    float spreadAngle = 10.0f; // degrees
    int32_t coneShown = 0;
    float coneLength = 0.0f;

protected:
    // The shot's sound, refire time, record values and cock sound of the kind.
    virtual const char* shotSound() const { return "shotgun.wav"; }
    virtual const char* cockSound() const { return "shotgun-cock.wav"; }
    virtual float refireTime() const { return 0.666f; }
    virtual int32_t damageKind() const { return 101; }
    virtual float dismember() const { return 0.15f; }
};

class CElephantGun : public CShotgun {
public:
    // As the shotgun, with "elephantgun.kfm".
    CElephantGun();
    SActorType* getActorType() override;
    // 0 for blanks (6), else uniform 450 to 600.
    float getDamage() override;

protected:
    const char* shotSound() const override { return "elephantgun.wav"; }
    const char* cockSound() const override { return "sh-cock.wav"; }
    float refireTime() const override { return 1.0f; }
    int32_t damageKind() const override { return 107; }
    float dismember() const override { return 1.0f; }
};

class CTommyGun : public CWeapon {
public:
    // "tommygun.kfm", recoil 0, hold 4, piercing, range 100, automatic, mass 8.0.
    CTommyGun();
    ~CTommyGun() override;
    // Constructs a submachine gun in the memory given (the vehicles arm their mobsters so); the
    // memory must be suitably sized and aligned. Returns it.
    static CTommyGun* constructAt(void* memory);
    SActorType* getActorType() override;
    // The loop while the trigger is held; on release the tail from the loop's place.
    void process() override;
    // At most one round per frame, ten a second: 0 while the refire time runs, when empty
    // ("45-dry-!.wav @2.0", the loop stopped) or refused by the friendly rule (a hero's gun).
    int fire() override;
    // Uniform 10 to 15.
    float getDamage() override;
    // The loop stopped at once, then the base's.
    void setWeaponState(int state) override;

    int32_t triggerHeld = 0; // frames
    SfxHandle loopSound = 0;
    SfxHandle tailSound = 0;

private:
    void stopLoop();
};

// The factories: a new weapon, or null when out of memory.
CMorvexActor* createCGun();
CMorvexActor* createCShotgun();
CMorvexActor* createCElephantGun();
CMorvexActor* createCTommyGun();
