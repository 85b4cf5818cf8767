// actordestination.h - CActorDestination, a place an item of one class may be put (a projector's
// reel, a stone's socket), as far as the hero reaches it: which class it takes and the actor
// last accepted. Main thread only.
#pragma once

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "actors/actortype.h"

constexpr int ACTOR_DESTINATION_CLASS_SIZE = 32;

// STAND-IN: the actor destination (placing, events, archive) replaces this least form.
class CActorDestination : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCActorDestination; }
    // Non-zero when the actor is of the destination's class (or derived); it then becomes
    // destActor.
    int acceptsActor(CMorvexActor* actor) {
        const SActorType* wanted = findActorType(actorClass);
        if (!actor || !wanted || !isActorKindOf(actor, wanted->hash)) return 0;
        destActor = actor;
        return 1;
    }

    char actorClass[ACTOR_DESTINATION_CLASS_SIZE] = {}; // the class it takes
    CMorvexActor* destActor = nullptr;
};
