// characterstate.h - what conditions read of a character (an actor of class CCharacter): its
// death state (above 1: dead), its remaining speech time and whether it reached its walk
// destination.
#pragma once

class CMorvexActor;

// The character's getDeathState and its speaking time (seconds).
int characterDeathState(CMorvexActor* character);
float characterSpeechTime(CMorvexActor* character);
// STAND-IN: the character class's walk destination replaces this (until then: not arrived).
bool characterReachedDest(CMorvexActor* character);
