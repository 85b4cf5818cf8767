// enemy.cpp - the monster queries conditions read.
#include "monsters/enemy.h"

// STAND-IN: the monster class replaces these two.
CMorvexActor* enemyVictim(CMorvexActor*) { return nullptr; }
bool enemyUntargetable(CMorvexActor*) { return false; }
