// enemy.h - what conditions read of a monster (an actor of class CEnemy): its victim, the
// character it is after.
#pragma once

class CMorvexActor;

// STAND-IN: the monster class's victim replaces this (until then: none, null).
CMorvexActor* enemyVictim(CMorvexActor* enemy);
// STAND-IN: the monster class's untargetable flag replaces this (until then: targetable).
bool enemyUntargetable(CMorvexActor* enemy);

// The "disabled" marker of a monster's scripted victim.
extern CMorvexActor* const ENEMY_VICTIM_DISABLED;
// Sets the monster's scripted victim: a character, null for none, or ENEMY_VICTIM_DISABLED.
// STAND-IN: the monster class replaces this; until then it does nothing.
void enemySetScriptVictim(CMorvexActor* enemy, CMorvexActor* victim);
