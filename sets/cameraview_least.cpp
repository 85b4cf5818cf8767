// cameraview_least.cpp - the least camera switch the virtual director calls.
#include "foundation/gtfo.h"
#include "scene/camera.h"
#include "sets/set.h"

namespace {
constexpr float AVOID_SECONDS = 3.0f; // of the penalty on the camera just left
}

// STAND-IN: the set's rendering (the background, light lists and static lights of the new
// camera) replaces this; until then the switch records the cameras and applies the new one.
void CMorvexSet::setCameraView(int32_t index) {
    if (index < 0 || index >= cameraCount)
        GTFO("CMorvexSet::setCameraView - invalid index: %d", int(index));
    avoidTimer = AVOID_SECONDS;
    avoidCamera = currentCamera;
    currentCamera = index;
    cameras[index].apply(gSetCamera, ambient);
}
