// characterstate.cpp - the character queries conditions read.
#include "skeletal/characterstate.h"

// STAND-IN: the character class replaces these three.
int characterDeathState(CMorvexActor*) { return 0; }
float characterSpeechTime(CMorvexActor*) { return 0.0f; }
bool characterReachedDest(CMorvexActor*) { return false; }
