// setframe_least.cpp - the least set frame the mission calls when it changes sets.
#include "sets/set.h"

// STAND-IN: the set frame's initScene and resetLights (renderer lights, static shadows) replace
// these; until then a set has no renderer lights to make or destroy.
void CMorvexSet::initScene() {}
void CMorvexSet::resetLights() {}

// STAND-IN: the set's vertex lighting replaces this; until then no light reaches any point.
int32_t CMorvexSet::getLightAt(const int32_t*, const int32_t*) { return 0; }

// STAND-IN: the virtual director replaces this.
void CMorvexSet::holdCamera(int32_t camera, float seconds) {
    heldCamera = camera;
    holdTime = seconds;
}
