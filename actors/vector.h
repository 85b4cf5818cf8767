// vector.h - CVector, the float vector of points, directions and angle vectors.
//
// Three 32-bit floats read and written directly. As an angle vector, x is the pitch, y the
// heading and z the bank, in radians. The empty constructor leaves the fields uninitialised.
#pragma once

class CVector {
public:
    CVector() {}
    CVector(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    float x, y, z;
};

// The component of v on axis 0 (x), 1 (y) or 2 (z; any other value).
inline float axisOf(const CVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
