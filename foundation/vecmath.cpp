// vecmath.cpp - the shared maths types: CVector's layout, CBoundingBox3D's segment test and
// CMatrix (see vecmath.h for the rotation convention).
#include "foundation/vecmath.h"

#include <cmath>
#include <type_traits>

#include "foundation/gtfo.h"

// Finds where a segment enters an axis-aligned box, and builds, applies, multiplies and inverts
// 3x3 matrices. The box test works on local arrays so that one loop serves all three axes. The
// matrix methods share the rotation helpers, whose templates read elements through an accessor,
// and angleFromSinCos turns their sine and cosine pairs back into angles.
static_assert(sizeof(CVector) == 3 * sizeof(float), "CVector is three packed floats");
static_assert(std::is_trivially_copyable_v<CVector>, "CVector is copied as plain memory");
static_assert(sizeof(CBoundingBox3D) == 6 * sizeof(float), "a box is six packed floats");
static_assert(std::is_trivially_copyable_v<CBoundingBox3D>, "a box is copied as plain memory");

// The latest of the per-axis entries is the only possible entry point. For a box 0..1 on each
// axis, start (-1, 0.5, 0.5) and delta (4, 0, 0), x gives m = 1 and t = 0.25, y and z are already
// within; the result is 0.25 with normal (-1, 0, 0).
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
            // m is positive here, so a delta that is too short, zero or pointing away is a miss;
            // past this test d[a] >= m, which keeps the division off zero and t within 0..1.
            if (m > d[a]) return -1.0f;
            t[a] = m / d[a];
            side[a] = -1.0f;
            inside = false;
        } else if (s[a] > hi[a]) {
            // The mirror case: m and any delta that reaches the plane are both negative.
            const float m = hi[a] - s[a];
            if (m < d[a]) return -1.0f;
            t[a] = m / d[a];
            side[a] = 1.0f;
            inside = false;
        } else {
            // Lies below every real fraction, so an axis already within its slab cannot be chosen
            // while another is outside.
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
        // The chosen axis is on its plane by construction; testing it could turn rounding into a
        // false miss.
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

// ---------------------------------------------------------------------------------------------
// CMatrix
// ---------------------------------------------------------------------------------------------

namespace {

constexpr float PI = 3.14159265359f;

} // namespace

// The rotation of an angle vector, M = Ry(heading) * Rx(pitch) * Rz(bank).
void rotation::ofAngles(float r[3][3], const CVector& angles) {
    const float sp = std::sin(angles.x), cp = std::cos(angles.x);
    const float sh = std::sin(angles.y), ch = std::cos(angles.y);
    const float sb = std::sin(angles.z), cb = std::cos(angles.z);
    r[0][0] = ch * cb + sh * sp * sb;
    r[0][1] = sh * sp * cb - ch * sb;
    r[0][2] = sh * cp;
    r[1][0] = cp * sb;
    r[1][1] = cp * cb;
    // This element holds the pitch alone, which is why anglesOf starts from it. Column 2 is the
    // forward direction, so a positive pitch lowers it.
    r[1][2] = -sp;
    r[2][0] = sp * ch * sb - sh * cb;
    r[2][1] = sp * ch * cb + sh * sb;
    r[2][2] = cp * ch;
}

// Uses whichever inverse function is not near its steep end, where small errors in the argument
// grow. The other value of the pair then picks the half of the circle.
float angleFromSinCos(float sine, float cosine) {
    float theta;
    if (sine > -0.707f && sine < 0.707f) {
        theta = std::asin(sine);
        if (cosine < 0.0f) theta = PI - theta;
    } else {
        // Rounding can push a cosine slightly past 1 or -1, where acos would return NaN.
        if (cosine <= -1.0f)
            theta = PI;
        else if (cosine >= 1.0f)
            theta = 0.0f;
        else
            theta = std::acos(cosine);
        if (sine < 0.0f) theta = -theta;
    }
    // Brings back a mirrored asin result: sine -0.5 with cosine -0.866 gives asin -0.524, then PI
    // + 0.524 = 3.665, and here -2.618.
    if (theta < -PI)
        theta += 2.0f * PI;
    else if (theta > PI)
        theta -= 2.0f * PI;
    return theta;
}

void CMatrix::setRotation(const CVector& angles) { rotation::ofAngles(m, angles); }

// With the pitch straight up or down, heading and bank turn about the same axis: the bank comes
// back as 0 and the heading carries both, so the angles can differ from those set.
void CMatrix::getAngles(CVector& angles) const {
    rotation::anglesOf(angles, [this](int i, int j) { return m[i][j]; });
}

void CMatrix::transformVector(CVector& out, const CVector& v) const {
    const CVector in = v; // out may alias v
    out.x = m[0][0] * in.x + m[0][1] * in.y + m[0][2] * in.z;
    out.y = m[1][0] * in.x + m[1][1] * in.y + m[1][2] * in.z;
    out.z = m[2][0] * in.x + m[2][1] * in.y + m[2][2] * in.z;
}

// The transpose equals the inverse only for a pure rotation; a matrix with scale needs invert.
void CMatrix::inverseTransformVector(CVector& out, const CVector& v) const {
    const CVector in = v;
    out.x = m[0][0] * in.x + m[1][0] * in.y + m[2][0] * in.z;
    out.y = m[0][1] * in.x + m[1][1] * in.y + m[2][1] * in.z;
    out.z = m[0][2] * in.x + m[1][2] * in.y + m[2][2] * in.z;
}

// The product applies b to a vector first, then a.
CMatrix CMatrix::multiply(const CMatrix& a, const CMatrix& b) {
    CMatrix out;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    return out;
}

void CMatrix::invert() {
    auto element = [this](int i, int j) { return m[i][j]; };
    const float det = rotation::determinantOf(element);
    if (det == 0.0f) GTFO("CMatrix::invert - Singular matrix");
    // The accessor reads m itself, so the results stay here until all nine are computed.
    float out[3][3];
    rotation::inverseOf(out, element, det);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = out[i][j];
}
