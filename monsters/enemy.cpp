// enemy.cpp - the monster queries conditions read.
#include "monsters/enemy.h"

// STAND-IN: the monster class replaces these two.
CMorvexActor* enemyVictim(CMorvexActor*) { return nullptr; }
bool enemyUntargetable(CMorvexActor*) { return false; }

namespace {
char sDisabledMarker;
} // namespace

CMorvexActor* const ENEMY_VICTIM_DISABLED = reinterpret_cast<CMorvexActor*>(&sDisabledMarker);

// STAND-IN: the monster class replaces this.
void enemySetScriptVictim(CMorvexActor*, CMorvexActor*) {}
