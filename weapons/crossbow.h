// crossbow.h - CCrossbow, which shoots bolts along a traced line with the firearms' hit rules
// (weapons/firearms.h) but its own damage kind, no muzzle flash, and a bolt that sticks where it
// meets anything but a character, glass or a trigger. Loaded with flaming bolts (ammunition type
// 5) and ready, it shows a small flame at its tip: an embedded CFlame it moves, steps and draws
// itself. Its model animates the reload. Main thread only.
#pragma once

#include <cstdint>

#include "weapons/flame.h"
#include "weapons/weapon.h"

class CCrossbow : public CWeapon {
public:
    // "crossbow.kfm", hold type 1, range 50; the tip flame (0.45, 0.85, 0.45), out.
    CCrossbow();
    // The flame goes with the crossbow.
    ~CCrossbow() override;
    SActorType* getActorType() override;
    // The base's; the flame at the muzzle, lit while in hand, loaded with flaming bolts and
    // ready (refireTimer 0 or less), else reset; stepped either way; drawn late while lit.
    void process() override;
    // The model at frame (0.666 - refireTimer) x 1.5015 x 11 when its frame-0 box is visible:
    // 0 right after a shot, 11 (loaded) once the reload is over. The visibility.
    int render() override;
    // The tip flame when lit: 1; else 0.
    int renderTransparent() override;
    // One bolt: 0 when empty (silent) or when a friendly character would be hit first (the
    // round given back); else "bow-!.wav", a 0.666 s reload and 1.
    int fire() override;
    // Uniform 10 to 15.
    float getDamage() override;

    // --- Fields, in this order ------------------------------------------------------------------
    int32_t flameLit = 0;
    CFlame flame;
};

// The factory: a new crossbow, or null when out of memory.
CMorvexActor* createCCrossbow();
