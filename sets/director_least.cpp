// director_least.cpp - the least camera hold release the mission calls when it prepares a run.
#include "sets/set.h"

// STAND-IN: the virtual director's releaseHeldCamera replaces this; until then no camera is
// ever held.
void CMorvexSet::releaseHeldCamera() {}

// STAND-IN: the virtual director's chooseCamera replaces this; until then the camera stays.
void CMorvexSet::chooseCamera(CMorvexActor*, int32_t) {}
