// vector.h - CVector, the float vector of points, directions and angle vectors, under the actor
// framework's name; the type lives in foundation/vecmath.h with the other shared maths types.
// Beside it, the few vector sums and products the actor framework's bodies and particles use,
// each in single precision.
#pragma once

#include "foundation/vecmath.h"

inline CVector vecAdd(const CVector& a, const CVector& b) {
    return CVector(a.x + b.x, a.y + b.y, a.z + b.z);
}
inline CVector vecSub(const CVector& a, const CVector& b) {
    return CVector(a.x - b.x, a.y - b.y, a.z - b.z);
}
inline CVector vecScale(const CVector& v, float s) { return CVector(v.x * s, v.y * s, v.z * s); }
inline float vecDot(const CVector& a, const CVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline CVector vecCross(const CVector& a, const CVector& b) {
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
// v - 2 (n . v) n: v mirrored in the plane of the unit normal n.
inline CVector vecReflect(const CVector& v, const CVector& n) {
    return vecSub(v, vecScale(n, 2.0f * vecDot(n, v)));
}
