// boxactor.h - CBoxActor, a box the hero may push, as far as the hero reaches it: whether it can
// be pushed, who holds it, and its sound while held. Main thread only.
#pragma once

#include <cstdint>

#include "actors/actor.h"
#include "actors/actorclasses.h"

// STAND-IN: the box actor (simulation, pushing, sounds, archive) replaces this least form.
class CBoxActor : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCBoxActor; }
    // Starts (stops) the box's looping sound, following it, while a hero holds it.
    // STAND-IN: the box actor's sounds replace these; until then they are silent.
    void startHeldSound() {}
    void stopHeldSound() {}

    int32_t pushable = 0;           // non-zero: a hero may push it
    CMorvexActor* holder = nullptr; // the hero holding it, or null
};
