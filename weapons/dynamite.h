// dynamite.h - CDynamite, a stack of dynamite sticks carried as a weapon: the carrier lights the
// stick in hand, whose fuse hisses and sparks for 3.5 seconds, and fire throws it as a tossed
// stick of the fire system (weapons/firesystem.h) that takes over the fuse time and sound and
// explodes when the fuse runs out. Each throw uses one round. Main thread only.
#pragma once

#include <cstdint>

#include "sound/sfx.h"
#include "weapons/weapon.h"

constexpr float DYNAMITE_FUSE_TIME = 3.5f; // seconds

class CDynamite : public CWeapon {
public:
    // "dynamitestick.kfm", mass 1.0, hold type 3, range 200, no attached light, unlit.
    CDynamite();
    ~CDynamite() override;
    SActorType* getActorType() override;
    // The base's; then, while the fuse is lit or burnt down, it burns: past 0 it stays at 0 and
    // the hiss stops; before that a spark from the fuse end now and then (about five a second
    // on a fresh fuse, fewer as it burns down).
    void process() override;
    // Throws the stick in hand (one round; 0 and nothing changes without one) from the weapon's
    // position and angles with throwVelocity, handing the toss the fuse time and the hiss; the
    // next stick is unlit and the velocity 0. 1.
    int fire() override;
    // Uniform 400 to 500.
    float getDamage() override;
    // Nothing.
    void traceBullet() override;

    // The fuse at 3.5 s with "fuse.wav" hissing at the weapon.
    void lightFuse();
    // 1 while the fuse burns (above 0).
    int isFuseBurning() const;
    // 1 exactly when a lit fuse has burnt down (0); an unlit stick (-1) answers 0.
    int isFuseUnlit() const;

    // --- Fields, in this order ------------------------------------------------------------------
    float fuseTimer = -1.0f;                 // seconds; < 0 unlit, > 0 burning, 0 burnt down
    CVector throwVelocity{0.0f, 0.0f, 0.0f}; // world units per second, set by the carrier
    SfxHandle fuseSound = 0;
};

// The factory: a new stack, or null when out of memory.
CMorvexActor* createCDynamite();
