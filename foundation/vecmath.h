// vecmath.h - the maths types shared by every layer: CVector (the float vector of points,
// directions and angle vectors), CBoundingBox3D (the axis-aligned box), CMatrix (the 3x3 float
// rotation) and the conversions between world units and the renderer's 24.8 units.
//
// CMatrix follows the convention of the float transforms in scene/floatmath.h: vectors are
// columns, an angle vector's rotation is Ry(heading) * Rx(pitch) * Rz(bank), the forward
// direction of an orientation is M * (0, 0, 1). The rotation helpers at the end serve CMatrix
// here and the transforms built on it.
//
// CBoundingBox3D's visibility test, screen height and drawing reach the renderer, the camera, the
// shadow light and the set: they are declared here and defined by the actor framework
// (actors/boundingbox.cpp), so that this module includes nothing above it.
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

    // sqrt(x^2 + y^2 + z^2) in single precision.
    float length() const;
    void setZero();
    // Each coordinate times 256 to the nearest integer (ties to even; NaN or out of range gives
    // INT32_MIN): the renderer's 24.8 form of model points.
    void toFixedPoint(int32_t out[3]) const;

    float x, y, z;
};

// The Euclidean distance between two points.
float distanceBetween(const CVector& a, const CVector& b);

// The component of v on axis 0 (x), 1 (y) or 2 (z; any other value).
inline float axisOf(const CVector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// --- CBoundingBox3D --------------------------------------------------------------------------
// Six floats (minimum x, y, z, then maximum x, y, z, world units); an aggregate whose empty
// constructor leaves them unset. The empty box (clear) has every minimum at 1e37 and every
// maximum at -1e37. Corners are numbered 0..7 by three bits: bit 0 takes the maximum x, bit 1 the
// maximum y, bit 2 the maximum z (0 the minimum corner, 7 the maximum corner). An actor's box is
// in its local frame; isVisible, getScreenHeight and draw take a box in world coordinates.
class CBoundingBox3D {
public:
    // The empty box.
    void clear();
    // True when the minimum exceeds the maximum on any axis.
    bool isEmpty() const;
    // Swaps minimum and maximum on each axis where the minimum is the greater.
    void normalize();
    // Grows the box to hold the point (both bounds are tested on every axis).
    void addPoint(const CVector& p);
    // The box of count (at least 1) points: both corners start at the first; each further
    // point lowers the minimum where below it, else raises the maximum where above it.
    void setFromVectors(int count, const CVector* points);
    // The box of count (at least 1) 24.8 integer points, each bound then times 1/256.
    void setFromPoints(int count, const int32_t (*points)[3]);
    // Corner 0..7 (see above) into out; returns out.
    CVector& getCorner(CVector& out, int corner) const;
    // True when the boxes overlap or touch on all three axes (closed intervals).
    bool intersects(const CBoundingBox3D& other) const;
    // The midpoint of the two corners.
    CVector centre() const {
        return CVector((minimum.x + maximum.x) * 0.5f, (minimum.y + maximum.y) * 0.5f,
                       (minimum.z + maximum.z) * 0.5f);
    }
    // The largest of max x, max y, max z (max x when above both, else max y when above max z,
    // else max z).
    float getMaxCoordinate() const;
    // The point clamped into the box per axis, into out; returns out.
    CVector& closestPoint(const CVector& p, CVector& out) const;
    // True when the point lies within distance of the box (squared distances compared).
    bool isWithinDistance(const CVector& p, float distance) const;

    // Defined by the actor framework (actors/boundingbox.cpp), drawing-time only:
    // True when the box may show in the current pass of the current camera (clip codes, the
    // camera's box test, in the shadow pass the shadow light's mask); sets the object fog level
    // for what is drawn next. Uses the vertex pool's first eight entries; allocates nothing.
    // Leaves the box's near depth for the caller (lastNearDepth).
    bool isVisible() const;
    // The smallest camera-space depth of the corners of the box isVisible tested last (24.8
    // world units, negative behind the eye); INT32_MAX before any test.
    static int32_t lastNearDepth();
    // The projected height in screen units; 99999.0 when the centre is at or behind the camera.
    float getScreenHeight() const;
    // Draws the six faces flat in colour 708 through the set's vertex transform (debug views).
    void draw() const;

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
