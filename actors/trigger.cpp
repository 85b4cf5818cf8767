// trigger.cpp - the trigger actor's least form.
#include "actors/trigger.h"

#include "actors/actorclasses.h"

SActorType* CTrigger::getActorType() { return &gTypeCTrigger; }
