// hero.cpp - the least hero class the mission calls.
#include "game/hero.h"

#include "actors/actorclasses.h"

SActorType* CHero::getActorType() { return &gTypeCHero; }
