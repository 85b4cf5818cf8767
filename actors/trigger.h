// trigger.h - CTrigger, the trigger actor, as far as the set and the actor base's damage reach
// it: who sets it off, whether the player's weapons aim at it, and the damage it takes.
//
// STAND-IN: the trigger actor (its volume, rule lists, properties and processing) replaces this
// least form; the class stays "not built yet" in the class registry until then.
#pragma once

#include <cstdint>

#include "actors/actor.h"

// whoTriggers value: the trigger is set off by bullets.
constexpr int32_t TRIGGER_BY_BULLET = 4;
// whoTriggers value: the trigger is set off when its hit points reach 0.
constexpr int32_t TRIGGER_BY_DAMAGE = 7;
constexpr int TRIGGER_WILDCARD_SIZE = 100;

class CTrigger : public CMorvexActor {
public:
    SActorType* getActorType() override;

    int32_t whoTriggers = 0; // what sets it off; 4 "Bullet triggers me"
    int32_t autoAimAtMe = 0; // the player's weapons aim at it

    // STAND-IN: the trigger actor completes these (its properties, saving and processing).
    // False for a null actor or a trigger not of the damage kind; with a damage actor name
    // wildcard, whether the actor's name matches it ("?", "*", case ignored); without one, true.
    bool acceptsDamageFrom(CMorvexActor* actor);
    // Damage kind only, and only while the damage pause is over: the hit points drop by amount
    // (not below 0), the console gets "%s received %g damage, hitpoints %g\n" and the next
    // damage counts one second later.
    void takeDamage(float amount);
    float hitPoints = 100.0f;
    char damageActorWildcard[TRIGGER_WILDCARD_SIZE] = {};
    float damagePause = 0.0f; // seconds before the next damage counts
};
