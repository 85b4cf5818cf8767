// lever.cpp - the lever's least form.
#include "props/lever.h"

#include "actors/actorclasses.h"

SActorType* CLever::getActorType() { return &gTypeCLever; }

// STAND-IN: the lever replaces this.
void CLever::setValue(float newValue) {
    CHECK_ACTOR(this);
    value = newValue;
}
