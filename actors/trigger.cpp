// trigger.cpp - the trigger actor's least form.
#include "actors/trigger.h"

#include "actors/actorclasses.h"
#include "foundation/console.h"
#include "foundation/strutil.h"

SActorType* CTrigger::getActorType() { return &gTypeCTrigger; }

bool CTrigger::acceptsDamageFrom(CMorvexActor* actor) {
    if (actor == nullptr || whoTriggers != TRIGGER_BY_DAMAGE) return false;
    if (damageActorWildcard[0] == 0) return true;
    return wildcardMatch(damageActorWildcard, actor->name, false);
}

void CTrigger::takeDamage(float amount) {
    if (whoTriggers != TRIGGER_BY_DAMAGE || damagePause > 0.0f) return;
    hitPoints -= amount;
    if (hitPoints < 0.0f) hitPoints = 0.0f;
    consolePrintf(gConsole, "%s received %g damage, hitpoints %g\n", name, double(amount),
                  double(hitPoints));
    damagePause = 1.0f;
}
