// grave.h - CGrave, the grave a zombie rises from, as far as the zombie reaches it: its class and
// the start of its opening. Main thread only.
#pragma once

#include "actors/actor.h"
#include "actors/actorclasses.h"

// STAND-IN: the grave prop replaces this least form (its model, its opening and its stored form).
class CGrave : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCGrave; }
    // Starts the grave's opening. STAND-IN: the grave prop opens; this least form does nothing.
    virtual void start() {}
};
