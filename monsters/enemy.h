// enemy.h - what the other subsystems read of a monster (an actor of class CEnemy): the least
// monster class with its victim, the character it is after, and the queries conditions make.
#pragma once

#include "skeletal/character.h"

// The monster base class. Every actor whose class record derives from the registry's "CEnemy"
// is one of these (the registry's class test makes the down-cast safe).
// STAND-IN: the monster class (hunting, models, randomizing) replaces this least form; until then
// nothing sets a monster's victim.
class CEnemy : public CCharacter {
public:
    SActorType* getActorType() override;

    CMorvexActor* victim = nullptr; // the character the monster is after; null: none
};

// The monster's victim (null for an actor that is no monster).
CMorvexActor* enemyVictim(CMorvexActor* enemy);
// STAND-IN: the monster class's untargetable flag replaces this (until then: targetable).
bool enemyUntargetable(CMorvexActor* enemy);

// The "disabled" marker of a monster's scripted victim.
extern CMorvexActor* const ENEMY_VICTIM_DISABLED;
// Sets the monster's scripted victim: a character, null for none, or ENEMY_VICTIM_DISABLED.
// STAND-IN: the monster class replaces this; until then it does nothing.
void enemySetScriptVictim(CMorvexActor* enemy, CMorvexActor* victim);
