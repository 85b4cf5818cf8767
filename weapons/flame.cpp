// flame.cpp - the least flame effect actor the characters hold.
#include "weapons/flame.h"

#include "actors/actorclasses.h"

SActorType* CFlame::getActorType() { return &gTypeCFlame; }

// STAND-IN: the flame effect replaces these three; until then a flame neither loads, moves nor
// draws anything.
void CFlame::setup() { CHECK_ACTOR(this); }
void CFlame::step(float) { CHECK_ACTOR(this); }
int CFlame::renderTransparent() {
    CHECK_ACTOR(this);
    return 0;
}
