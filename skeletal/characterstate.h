// characterstate.h - what conditions read of a character (an actor of class CCharacter): its
// death state (above 1: dead), its remaining speech time and whether it reached its walk
// destination.
#pragma once

class CMorvexActor;

// STAND-IN: the character class's death state replaces this (until then: alive, 0).
int characterDeathState(CMorvexActor* character);
// STAND-IN: the character class's speech time replaces this (until then: silent, 0).
float characterSpeechTime(CMorvexActor* character);
// STAND-IN: the character class's walk destination replaces this (until then: not arrived).
bool characterReachedDest(CMorvexActor* character);
