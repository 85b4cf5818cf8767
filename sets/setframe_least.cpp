// setframe_least.cpp - the least set frame the mission calls when it changes sets.
#include "sets/set.h"

// STAND-IN: the set frame's initScene and resetLights (renderer lights, static shadows) replace
// these; until then a set has no renderer lights to make or destroy, and initScene only groups
// the director boxes and gives every camera its director group.
void CMorvexSet::initScene() {
    groupDirectorBoxes();
    for (int32_t i = 0; i < cameraCount; ++i)
        cameras[i].directorGroup = findDirectorGroup(cameras[i].pos);
}
void CMorvexSet::resetLights() {}
