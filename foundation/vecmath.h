// vecmath.h - the maths types shared by every layer: CVector (the float vector of points,
// directions and angle vectors), CBoundingBox3D (the axis-aligned box), CMatrix (the 3x3 float
// rotation) and the conversions between world units and the renderer's 24.8 units.
//
// CMatrix follows the convention of the float transforms in scene/floatmath.h: vectors are
// columns, an angle vector's rotation is Ry(heading) * Rx(pitch) * Rz(bank), the forward
// direction of an orientation is M * (0, 0, 1). The rotation helpers at the end serve CMatrix
// here and the transforms built on it.
//
// STAND-IN: the actor framework's box operations (clear, points, corners, overlap, visibility,
// screen height, drawing) complete CBoundingBox3D.
#pragma once

#include <cmath>
#include <cstdint>

// --- CVector ---------------------------------------------------------------------------------
// Three 32-bit floats read and written directly. As an angle vector, x is the pitch, y the
// heading and z the bank, in radians. The empty constructor leaves the fields uninitialised.
class CVector {
public:
    CVector() {}
    CVector(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    float x, y, z;
};

// The component of v on axis 0 (x), 1 (y) or 2 (z; any other value).
inline float axisOf(const CVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// --- CBoundingBox3D --------------------------------------------------------------------------
// Six floats (minimum x, y, z, then maximum x, y, z, world units).
class CBoundingBox3D {
public:
    // The fraction 0..1 along start .. start + delta at which the segment enters the box (a slab
    // test on the segment, not an endless ray; the bounds are closed); 0 when the start lies
    // inside, with normal (when given) -delta normalised or zero; -1.0 when it misses. On an
    // entry the normal is the unit vector of the face entered, pointing out of the box.
    float intersectLine(const CVector& start, const CVector& delta, CVector* normal) const;

    CVector minimum;
    CVector maximum;
};

// --- World units and 24.8 units --------------------------------------------------------------
// Double to int32 as the x86 truncating conversion does it: toward zero; NaN or a value
// outside the int32 range gives INT32_MIN (never undefined behaviour).
inline int32_t truncToInt32(double value) {
    if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A coordinate or length in world units as the renderer's 24.8 units: times 256, truncated
// toward zero (truncToInt32: NaN or out of range gives INT32_MIN).
inline int32_t fixedUnitsOf(float value) { return truncToInt32(double(value) * 256.0); }
// A point in world units as the renderer's 24.8 point, component by component.
inline void fixedPointOf(const CVector& v, int32_t out[3]) {
    out[0] = fixedUnitsOf(v.x);
    out[1] = fixedUnitsOf(v.y);
    out[2] = fixedUnitsOf(v.z);
}
// A 24.8 point (positions of models and geometry) in world units: each component / 256.
inline CVector worldPointOf(const int32_t p[3]) {
    return CVector(float(p[0]) / 256.0f, float(p[1]) / 256.0f, float(p[2]) / 256.0f);
}

// --- CMatrix ---------------------------------------------------------------------------------
// The angle in -pi..pi of a sine and cosine pair: asin near the horizontal (|s| < 0.707), acos
// near the vertical, so the result is accurate everywhere.
float angleFromSinCos(float sine, float cosine);

// A plain value (no constructors).
class CMatrix {
public:
    void setRotation(const CVector& angles);
    void getAngles(CVector& angles) const;
    void transformVector(CVector& out, const CVector& v) const;        // out = M * v
    void inverseTransformVector(CVector& out, const CVector& v) const; // out = M^T * v
    static CMatrix multiply(const CMatrix& a, const CMatrix& b);       // a * b
    // Column c of M, M * the unit vector of axis c: for an orientation, the object's right (0),
    // up (1) or forward (2) direction in the world.
    CVector column(int c) const { return CVector(m[0][c], m[1][c], m[2][c]); }
    // Replaces M by its inverse; a determinant of exactly zero is fatal.
    void invert();

    float m[3][3]; // row-major
};

// --- Rotation helpers shared by CMatrix and the float transforms ------------------------------
namespace rotation {

// The rotation of an angle vector, M = Ry(heading) * Rx(pitch) * Rz(bank).
void ofAngles(float r[3][3], const CVector& angles);

// Angles of a rotation whose element (i, j) is read through the accessor; shared by the matrix
// and transform forms (plain, row-normalised and transposed).
template <typename Element>
void anglesOf(CVector& angles, Element r) {
    constexpr float HALF_PI = 1.57079632679f;
    const float sp = -r(1, 2);
    if (sp > -1.0f && sp < 1.0f) {
        angles.x = std::asin(sp);
        const float cp = std::sqrt(1.0f - sp * sp);
        angles.y = angleFromSinCos(r(0, 2) / cp, r(2, 2) / cp);
        angles.z = angleFromSinCos(r(1, 0) / cp, r(1, 1) / cp);
    } else {
        angles.x = sp <= -1.0f ? -HALF_PI : HALF_PI;
        angles.z = 0.0f;
        angles.y = angleFromSinCos(-r(2, 0), r(0, 0));
    }
}

template <typename Element>
float determinantOf(Element r) {
    return r(0, 0) * (r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1)) -
           r(0, 1) * (r(1, 0) * r(2, 2) - r(1, 2) * r(2, 0)) +
           r(0, 2) * (r(1, 0) * r(2, 1) - r(1, 1) * r(2, 0));
}

// out = adjugate(r) / det.
template <typename Element>
void inverseOf(float out[3][3], Element r, float det) {
    out[0][0] = (r(1, 1) * r(2, 2) - r(1, 2) * r(2, 1)) / det;
    out[0][1] = (r(0, 2) * r(2, 1) - r(0, 1) * r(2, 2)) / det;
    out[0][2] = (r(0, 1) * r(1, 2) - r(0, 2) * r(1, 1)) / det;
    out[1][0] = (r(1, 2) * r(2, 0) - r(1, 0) * r(2, 2)) / det;
    out[1][1] = (r(0, 0) * r(2, 2) - r(0, 2) * r(2, 0)) / det;
    out[1][2] = (r(0, 2) * r(1, 0) - r(0, 0) * r(1, 2)) / det;
    out[2][0] = (r(1, 0) * r(2, 1) - r(1, 1) * r(2, 0)) / det;
    out[2][1] = (r(0, 1) * r(2, 0) - r(0, 0) * r(2, 1)) / det;
    out[2][2] = (r(0, 0) * r(1, 1) - r(0, 1) * r(1, 0)) / det;
}

} // namespace rotation
