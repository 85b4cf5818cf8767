// drip.h - CDrip, a drop of water or lava or a stalactite hanging in a set, as far as the vampire
// boss reaches it: its class, its type and the drop on demand. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "actors/actorclasses.h"

constexpr int32_t DRIP_WATER = 0;
constexpr int32_t DRIP_LAVA = 1;
constexpr int32_t DRIP_STALACTITE = 2;

// STAND-IN: the drip prop replaces this least form (its model, its fall, the damage it does and
// its stored form); until then the registry makes no drip, so none is ever found in a set.
class CDrip : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCDrip; }
    // Releases the drip: the hang timer becomes 0, so it falls in its next step whatever its own
    // timer says.
    void drop() { hangTimer = 0.0f; }

    int32_t type = DRIP_STALACTITE;
    float hangTimer = 0.0f; // seconds until it falls
};
