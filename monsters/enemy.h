// enemy.h - what conditions read of a monster (an actor of class CEnemy): its victim, the
// character it is after.
#pragma once

class CMorvexActor;

// STAND-IN: the monster class's victim replaces this (until then: none, null).
CMorvexActor* enemyVictim(CMorvexActor* enemy);
// STAND-IN: the monster class's untargetable flag replaces this (until then: targetable).
bool enemyUntargetable(CMorvexActor* enemy);
