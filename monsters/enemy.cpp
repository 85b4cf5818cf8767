// enemy.cpp - the least monster class and the monster queries conditions read.
#include "monsters/enemy.h"

#include "actors/actorclasses.h"

SActorType* CEnemy::getActorType() { return &gTypeCEnemy; }

CMorvexActor* enemyVictim(CMorvexActor* enemy) {
    CMorvexActor* monster = actorCast(enemy, gTypeCEnemy.hash);
    return monster ? static_cast<CEnemy*>(monster)->victim : nullptr;
}

// STAND-IN: the monster class replaces this.
bool enemyUntargetable(CMorvexActor*) { return false; }

namespace {
char sDisabledMarker;
} // namespace

CMorvexActor* const ENEMY_VICTIM_DISABLED = reinterpret_cast<CMorvexActor*>(&sDisabledMarker);

// STAND-IN: the monster class replaces this.
void enemySetScriptVictim(CMorvexActor*, CMorvexActor*) {}
