// trap.h - CTrap, a trap the hero carries and sets down, as far as the hero reaches it: its
// class. Main thread only.
#pragma once

#include "actors/actor.h"
#include "actors/actorclasses.h"

// STAND-IN: the traps (bear traps, spikes and the others) replace this least form.
class CTrap : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCTrap; }
};
