// setframe_least.cpp - the least set frame the mission calls when it changes sets.
#include "sets/set.h"

// STAND-IN: the set frame's initScene and resetLights (renderer lights, static shadows) replace
// these; until then a set has no renderer lights to make or destroy.
void CMorvexSet::initScene() {}
void CMorvexSet::resetLights() {}
