// trigger.h - CTrigger, the trigger actor, as far as the set reaches it: who sets it off and
// whether the player's weapons aim at it.
//
// STAND-IN: the trigger actor (its volume, rule lists, properties and processing) replaces this
// least form; the class stays "not built yet" in the class registry until then.
#pragma once

#include <cstdint>

#include "actors/actor.h"

// whoTriggers value: the trigger is set off by bullets.
constexpr int32_t TRIGGER_BY_BULLET = 4;

class CTrigger : public CMorvexActor {
public:
    SActorType* getActorType() override;

    int32_t whoTriggers = 0; // what sets it off; 4 "Bullet triggers me"
    int32_t autoAimAtMe = 0; // the player's weapons aim at it
};
