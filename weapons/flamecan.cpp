// flamecan.cpp - the fuel can's least form.
#include "weapons/flamecan.h"

#include "actors/actorclasses.h"

// STAND-IN: the flame and fuel can class replaces these.
SActorType* CFlameCan::getActorType() { return &gTypeCFlameCan; }

void CFlameCan::ignite() { CHECK_ACTOR(this); }
