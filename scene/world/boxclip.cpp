// boxclip.cpp - clipping a triangle against an axis-aligned box, plane by plane.
#include "scene/world/boxclip.h"

#include <cmath>

#include "foundation/gtfo.h"
#include "scene/world/triangle.h"

CBoxClipper gCubeClipper;

namespace {

// The free-standing utility's clipper and its fan records.
CBoxClipper sUtilityClipper;
CMorvexTriangle sClippedTriangles[CLIP_MAX_TRIANGLES];
bool sUtilityHasResult = false;

void setCoordinate(CVector& p, int axis, float value) {
    if (axis == 0)
        p.x = value;
    else if (axis == 1)
        p.y = value;
    else
        p.z = value;
}

// One clip plane: the axis, the limit, and whether the inside is below (<=) the limit.
struct SClipPlane {
    int axis;
    bool keepBelow;
};

// The six planes in the order they are clipped (the limits come from the box).
constexpr SClipPlane CLIP_PLANES[6] = {{1, true},  {1, false}, {0, true},
                                       {0, false}, {2, false}, {2, true}};

bool inside(const CVector& p, const SClipPlane& plane, float limit) {
    const float c = axisOf(p, plane.axis);
    return plane.keepBelow ? c <= limit : c >= limit;
}

// Crossing point of the edge from the inside end a to the outside end b with the plane.
CVector crossing(const CVector& a, const CVector& b, const SClipPlane& plane, float limit) {
    const float h = axisOf(b, plane.axis) - axisOf(a, plane.axis);
    if (h == 0.0f) GTFO("Bad clip!");
    const float t = (limit - axisOf(a, plane.axis)) / h;
    CVector p(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
    setCoordinate(p, plane.axis, limit);
    return p;
}

bool finite(const CVector& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

uint32_t boxOutcode(const CVector& p, const CVector& minimum, const CVector& maximum) {
    uint32_t code = 0;
    if (p.x > maximum.x) code |= BOX_OUT_X_HIGH;
    if (p.y > maximum.y) code |= BOX_OUT_Y_HIGH;
    if (p.z > maximum.z) code |= BOX_OUT_Z_HIGH;
    if (p.x < minimum.x) code |= BOX_OUT_X_LOW;
    if (p.y < minimum.y) code |= BOX_OUT_Y_LOW;
    if (p.z < minimum.z) code |= BOX_OUT_Z_LOW;
    return code;
}

int CBoxClipper::clipStages(const CVector& minimum, const CVector& maximum) {
    for (int stage = 0; stage < 6; ++stage) {
        const SClipPlane& plane = CLIP_PLANES[stage];
        const float limit = axisOf(plane.keepBelow ? maximum : minimum, plane.axis);
        const CVector* in = mPoints[stage];
        const int n = mCount[stage];
        CVector* out = mPoints[stage + 1];
        int count = 0;
        for (int i = 0; i < n; ++i) {
            const CVector& current = in[i];
            const CVector& next = in[i + 1 < n ? i + 1 : 0];
            const bool currentIn = inside(current, plane, limit);
            const bool nextIn = inside(next, plane, limit);
            // A triangle against six planes never passes nine corners; only corners that are
            // not numbers could make more, and those beyond the buffer are dropped.
            if (currentIn && count < CLIP_BUFFER_POINTS) out[count++] = current;
            if (currentIn != nextIn && count < CLIP_BUFFER_POINTS)
                out[count++] = currentIn ? crossing(current, next, plane, limit)
                                         : crossing(next, current, plane, limit);
        }
        mCount[stage + 1] = count;
        if (count < 3) return -1;
    }
    return 6;
}

bool CBoxClipper::clip(const CVector* corners, const CVector& minimum, const CVector& maximum) {
    // A corner that is not a finite number has no place in any box: it clips to nothing (its
    // crossings would be not-a-number points, which every plane could keep).
    if (!finite(corners[0]) || !finite(corners[1]) || !finite(corners[2])) {
        mCount[0] = 0;
        mResult = 0;
        return false;
    }
    const uint32_t c0 = boxOutcode(corners[0], minimum, maximum);
    const uint32_t c1 = boxOutcode(corners[1], minimum, maximum);
    const uint32_t c2 = boxOutcode(corners[2], minimum, maximum);
    for (int i = 0; i < 3; ++i) mPoints[0][i] = corners[i];
    mCount[0] = 3;
    mResult = 0;
    if ((c0 | c1 | c2) == 0) return true;
    if ((c0 & c1 & c2) != 0) {
        mCount[0] = 0;
        return false;
    }
    const int last = clipStages(minimum, maximum);
    if (last < 0) {
        mCount[0] = 0;
        return false;
    }
    // Corners so far apart that their differences overflow give crossings that are not
    // numbers: such a result is refused like a non-finite corner.
    for (int i = 0; i < mCount[last]; ++i)
        if (!finite(mPoints[last][i])) {
            mCount[0] = 0;
            return false;
        }
    mResult = last;
    return true;
}

bool CBoxClipper::overlaps(const CVector* corners, const CVector& minimum, const CVector& maximum) {
    return clip(corners, minimum, maximum);
}

int clipTriangleToBox(const float* triangle, const CVector& minimum, const CVector& maximum) {
    const CVector corners[3] = {CVector(triangle[0], triangle[1], triangle[2]),
                                CVector(triangle[3], triangle[4], triangle[5]),
                                CVector(triangle[6], triangle[7], triangle[8])};
    sUtilityHasResult = sUtilityClipper.clip(corners, minimum, maximum);
    return sUtilityHasResult ? 1 : 0;
}

int getClippedVertexCount() { return sUtilityHasResult ? sUtilityClipper.resultCount() : 0; }

const CVector* getClippedVertices() { return sUtilityClipper.result(); }

int getClippedTriangleCount() {
    // A clip of three finite corners leaves at most nine, so seven triangles; the bound keeps
    // the fan inside its records whatever the clip left.
    const int n = getClippedVertexCount() - 2;
    return n <= 0 ? 0 : n < CLIP_MAX_TRIANGLES ? n : CLIP_MAX_TRIANGLES;
}

CMorvexTriangle* getClippedTriangles() {
    const CVector* p = getClippedVertices();
    const int n = getClippedTriangleCount();
    for (int i = 0; i < n; ++i) sClippedTriangles[i].set(p[0], p[i + 1], p[i + 2]);
    return sClippedTriangles;
}
