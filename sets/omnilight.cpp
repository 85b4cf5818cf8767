// omnilight.cpp - the omni lights' colour at a water vertex.
#include "raster/pipeline3d.h"
#include "sets/set.h"

namespace {
constexpr int32_t NO_OMNI_LEVEL = 128 << 8; // each channel without omni lights
}

// STAND-IN: the set's vertex lighting replaces this with the sum of the camera's omni lights;
// until then no set has omni lights, and every channel is 128.
void CMorvexSet::getOmniLightAt(const CVector&, const CVector&, int32_t vertexIndex) {
    SVertex48& v = gVertexPool[vertexIndex];
    v.shade = v.lightGreen = v.lightBlue = NO_OMNI_LEVEL;
}
