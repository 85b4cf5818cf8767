// boxfaces.cpp - the box's fixed-point corners and face records.
#include "actors/boxfaces.h"

#include <cmath>

#include "raster/fixedmath.h"

namespace {
// Corners of each face, wound so that the face is seen from outside.
constexpr int FACE_CORNERS[BOX_FACE_COUNT][4] = {
    {0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6},
};

int32_t nearestFixed(float value) { return truncToInt32(std::nearbyint(double(value) * 256.0)); }
} // namespace

void boxCornersFixed(const CBoundingBox3D& box, int32_t out[8][3]) {
    const int32_t lo[3] = {nearestFixed(box.minimum.x), nearestFixed(box.minimum.y),
                           nearestFixed(box.minimum.z)};
    const int32_t hi[3] = {nearestFixed(box.maximum.x), nearestFixed(box.maximum.y),
                           nearestFixed(box.maximum.z)};
    for (int n = 0; n < 8; ++n) {
        for (int axis = 0; axis < 3; ++axis) out[n][axis] = (n >> axis & 1) ? hi[axis] : lo[axis];
    }
}

void boxFaceRecord(const CBoundingBox3D& box, int face, int firstSlot,
                   int32_t out[BOX_FACE_WORDS]) {
    const int axis = face / 2;
    const bool maxSide = (face & 1) != 0;
    out[0] = 0;
    out[1] = 4;
    out[2] = out[3] = out[4] = 0;
    out[2 + axis] = maxSide ? 1 : -1;
    const CVector& bound = maxSide ? box.maximum : box.minimum;
    const int32_t d = nearestFixed(axisOf(bound, axis));
    out[5] = maxSide ? d : -d;
    for (int i = 0; i < 4; ++i) out[6 + i] = firstSlot + FACE_CORNERS[face][i];
}
