// boundingbox.cpp - the segment test of CBoundingBox3D.
#include "actors/boundingbox.h"

#include <cmath>
#include <type_traits>

static_assert(sizeof(CBoundingBox3D) == 6 * sizeof(float), "a box is six packed floats");
static_assert(std::is_trivially_copyable_v<CBoundingBox3D>, "a box is copied as plain memory");

float CBoundingBox3D::intersectLine(const CVector& start, const CVector& delta,
                                    CVector* normal) const {
    const float s[3] = {start.x, start.y, start.z};
    const float d[3] = {delta.x, delta.y, delta.z};
    const float lo[3] = {minimum.x, minimum.y, minimum.z};
    const float hi[3] = {maximum.x, maximum.y, maximum.z};
    float t[3];
    float side[3];
    bool inside = true;
    // 1. Per axis: the fraction at which the segment reaches the slab's near plane.
    for (int a = 0; a < 3; ++a) {
        side[a] = 0.0f;
        if (s[a] < lo[a]) {
            const float m = lo[a] - s[a];
            if (m > d[a]) return -1.0f;
            t[a] = m / d[a];
            side[a] = -1.0f;
            inside = false;
        } else if (s[a] > hi[a]) {
            const float m = hi[a] - s[a];
            if (m < d[a]) return -1.0f;
            t[a] = m / d[a];
            side[a] = 1.0f;
            inside = false;
        } else {
            t[a] = -1.0f;
        }
    }
    // 2. The start lies inside.
    if (inside) {
        if (normal) {
            const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            *normal = length > 0.0f ? CVector(-d[0] / length, -d[1] / length, -d[2] / length)
                                    : CVector(0.0f, 0.0f, 0.0f);
        }
        return 0.0f;
    }
    // 3. The axis reached last (a tie keeps the earlier axis).
    int axis = 0;
    if (t[1] > t[axis]) axis = 1;
    if (t[2] > t[axis]) axis = 2;
    // 4. The entry point must lie on the face.
    for (int a = 0; a < 3; ++a) {
        if (a == axis) continue;
        const float p = s[a] + t[axis] * d[a];
        if (p < lo[a] || p > hi[a]) return -1.0f;
    }
    if (normal) {
        float n[3] = {0.0f, 0.0f, 0.0f};
        n[axis] = side[axis];
        *normal = CVector(n[0], n[1], n[2]);
    }
    return t[axis];
}
