// healthitem.h - CHealthItem, an item that heals its user, as far as the hero reaches it: its
// class (the hero uses one whatever it holds). Main thread only.
#pragma once

#include "actors/actor.h"
#include "actors/actorclasses.h"

// STAND-IN: the health item (charges, healing, archive) replaces this least form.
class CHealthItem : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCHealthItem; }
};
