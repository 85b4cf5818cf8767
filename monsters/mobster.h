// mobster.h - CMobster, the gangster, as far as the hero reaches it: whether it hides (a hero
// does not aim at a hiding one). Main thread only.
#pragma once

#include <cstdint>

#include "actors/actorclasses.h"
#include "monsters/enemy.h"

// STAND-IN: the zombie and the gangster replace this least form.
class CMobster : public CEnemy {
public:
    SActorType* getActorType() override { return &gTypeCMobster; }

    int32_t hiding = 0; // non-zero while it hides
};
