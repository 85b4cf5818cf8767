// characterstate.cpp - the character queries conditions read.
#include "skeletal/characterstate.h"

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "skeletal/character.h"

namespace {
CCharacter* asCharacter(CMorvexActor* actor) {
    return static_cast<CCharacter*>(actorCast(actor, gTypeCCharacter.hash));
}
} // namespace

// 0 (alive, silent) for an actor that is not a character.
int characterDeathState(CMorvexActor* actor) {
    CCharacter* character = asCharacter(actor);
    return character ? character->getDeathState() : 0;
}
float characterSpeechTime(CMorvexActor* actor) {
    CCharacter* character = asCharacter(actor);
    return character ? character->speakingTime : 0.0f;
}

// STAND-IN: the character class's walk destination replaces this.
bool characterReachedDest(CMorvexActor*) { return false; }
