// platform.h - what the script reaches of a platform (an actor of class CPlatform): an actor
// riding along and the platform's goal.
#pragma once

class CMorvexActor;

// The actor rides along on the platform.
// STAND-IN: the platform class replaces this; until then it does nothing.
void platformAttachActor(CMorvexActor* platform, CMorvexActor* actor);
// The platform's destination (0 to 1) and rate (parameter per second).
// STAND-IN: the platform class replaces this; until then it does nothing.
void platformSetParam(CMorvexActor* platform, float destination, float rate);
