// crate.cpp - the crate's least form.
#include "props/crate.h"

#include "actors/actorclasses.h"

// STAND-IN: the crate class replaces these.
SActorType* CCrate::getActorType() { return &gTypeCCrate; }

void CCrate::explode() { CHECK_ACTOR(this); }
