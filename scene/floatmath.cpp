// floatmath.cpp - float rotations, transforms and quaternions (see floatmath.h for the
// convention shared by all three types).
#include "scene/floatmath.h"

#include <cmath>

#include "foundation/gtfo.h"
#include "raster/angles.h"

namespace {

// Builds and combines float transforms and quaternions. A CXform is filled from angles, an axis, a
// scale or a mirror plane, chained with multiply and undone with inverse, while the rotation
// helpers called here do the angle, determinant and 3x3 inversion work. CQuat converts to and from
// the 3x3 block of a CXform, and its angle methods and CXform::interpolate go through that
// conversion. The small row-vector helpers serve the orthogonality methods. No state is shared
// between calls, but an object has to be filled by a setter before its elements are read.
constexpr float PI = 3.14159265359f;

// 1 / length of each row of a 3x3 block, or 0 for a row of length 0.
template <typename Row>
void rowFactors(float factor[3], Row row) {
    for (int i = 0; i < 3; ++i) {
        const float length =
            std::sqrt(row(i, 0) * row(i, 0) + row(i, 1) * row(i, 1) + row(i, 2) * row(i, 2));
        factor[i] = length > 0.0f ? 1.0f / length : 0.0f;
    }
}

// One matrix row copied out, so that orthogonalityError and orthonormalize can scale and mix rows
// without touching m.
struct SRow {
    float v[3];
};

// Right-handed: rows 0 and 1 of a proper rotation give row 2. orthonormalize depends on this sign
// to end with a rotation.
SRow cross(const SRow& a, const SRow& b) {
    return {{a.v[1] * b.v[2] - a.v[2] * b.v[1], a.v[2] * b.v[0] - a.v[0] * b.v[2],
             a.v[0] * b.v[1] - a.v[1] * b.v[0]}};
}

float dot(const SRow& a, const SRow& b) {
    return a.v[0] * b.v[0] + a.v[1] * b.v[1] + a.v[2] * b.v[2];
}

float length(const SRow& a) { return std::sqrt(dot(a, a)); }

// a / |a|, left as it is when its length is 0.
SRow normalised(const SRow& a) {
    const float len = length(a);
    if (len <= 0.0f) return a;
    return {{a.v[0] / len, a.v[1] / len, a.v[2] / len}};
}

SRow addScaled(const SRow& a, const SRow& b, float scale) {
    return {{a.v[0] + b.v[0] * scale, a.v[1] + b.v[1] * scale, a.v[2] + b.v[2] * scale}};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CXform
// ---------------------------------------------------------------------------------------------

void CXform::setIdentity() {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
}

void CXform::resetRotation() {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = i == j ? 1.0f : 0.0f;
}

void CXform::clearTranslation() { m[0][3] = m[1][3] = m[2][3] = 0.0f; }

void CXform::set(const CVector& position, const CVector& angles) {
    float r[3][3];
    rotation::ofAngles(r, angles);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r[i][j];
    m[0][3] = position.x;
    m[1][3] = position.y;
    m[2][3] = position.z;
}

// World to camera is the inverse of set. A rotation's inverse is its transpose, hence r[j][i], and
// the translation is minus the transposed rotation times position, so position itself maps to the
// origin.
void CXform::setView(const CVector& position, const CVector& angles) {
    float r[3][3];
    rotation::ofAngles(r, angles);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = r[j][i];
    // Reads the rotation elements written just above, so it has to come after that loop.
    for (int i = 0; i < 3; ++i)
        m[i][3] = -(m[i][0] * position.x + m[i][1] * position.y + m[i][2] * position.z);
}

// Turns +y towards +z for a positive angle. The Y form turns +z towards +x and the Z form turns +x
// towards +y.
void CXform::setRotationX(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    setIdentity();
    m[1][1] = c;
    m[1][2] = -s;
    m[2][1] = s;
    m[2][2] = c;
}

void CXform::setRotationY(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    setIdentity();
    m[0][0] = c;
    m[0][2] = s;
    m[2][0] = -s;
    m[2][2] = c;
}

void CXform::setRotationZ(float angle) {
    const float s = std::sin(angle), c = std::cos(angle);
    setIdentity();
    m[0][0] = c;
    m[0][1] = -s;
    m[1][0] = s;
    m[1][1] = c;
}

void CXform::setTranslation(const CVector& v) {
    setIdentity();
    m[0][3] = v.x;
    m[1][3] = v.y;
    m[2][3] = v.z;
}

void CXform::setScale(float s) { setScale(CVector(s, s, s)); }

void CXform::setScale(const CVector& s) {
    setIdentity();
    m[0][0] = s.x;
    m[1][1] = s.y;
    m[2][2] = s.z;
}

// The coordinate becomes 2d - x, so points on the plane stay put: with d = 3, x = 1 goes to 5 and
// x = 3 stays 3.
void CXform::setMirrorX(float d) {
    setIdentity();
    m[0][0] = -1.0f;
    m[0][3] = 2.0f * d;
}

void CXform::setMirrorY(float d) {
    setIdentity();
    m[1][1] = -1.0f;
    m[1][3] = 2.0f * d;
}

void CXform::setMirrorZ(float d) {
    setIdentity();
    m[2][2] = -1.0f;
    m[2][3] = 2.0f * d;
}

// Moves the plane into a view space where it is z = 0, flips z there and moves back. The normal
// need not have unit length but must not be zero, because scale divides by its squared length.
void CXform::mirrorPlane(const CVector& normal, float d) {
    // normal * scale is the point of the plane closest to the origin: normal (0, 0, 2) with d = 4
    // gives scale 1 and the point (0, 0, 2), whose dot product with the normal is 4.
    const float scale = d / (normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
    CVector angles;
    vectorToAngles(angles, normal);
    CXform view;
    view.setView(CVector(normal.x * scale, normal.y * scale, normal.z * scale), angles);
    CXform mirror;
    mirror.setMirrorZ(0.0f);
    *this = multiply(multiply(view, mirror), view.inverse());
}

void CXform::transformPoint(CVector& out, const CVector& p) const {
    const CVector in = p; // out may alias p
    out.x = m[0][0] * in.x + m[0][1] * in.y + m[0][2] * in.z + m[0][3];
    out.y = m[1][0] * in.x + m[1][1] * in.y + m[1][2] * in.z + m[1][3];
    out.z = m[2][0] * in.x + m[2][1] * in.y + m[2][2] * in.z + m[2][3];
}

void CXform::transformPointInPlace(CVector& p) const { transformPoint(p, p); }

void CXform::rotateVector(CVector& out, const CVector& v) const {
    // Copied first so that out and v may be the same vector.
    const CVector in = v;
    out.x = m[0][0] * in.x + m[0][1] * in.y + m[0][2] * in.z;
    out.y = m[1][0] * in.x + m[1][1] * in.y + m[1][2] * in.z;
    out.z = m[2][0] * in.x + m[2][1] * in.y + m[2][2] * in.z;
}

// As matrices this is second * first, since vectors are columns. The translation of first goes
// through the 3x3 block of second: moving by 5 along x and then scaling by 2 gives a translation
// of 10. The result is built in a local, so postMultiply can assign it back over its own operand.
CXform CXform::multiply(const CXform& first, const CXform& second) {
    CXform out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = second.m[i][0] * first.m[0][j] + second.m[i][1] * first.m[1][j] +
                          second.m[i][2] * first.m[2][j];
        out.m[i][3] = second.m[i][0] * first.m[0][3] + second.m[i][1] * first.m[1][3] +
                      second.m[i][2] * first.m[2][3] + second.m[i][3];
    }
    return out;
}

void CXform::postMultiply(const CXform& other) { *this = multiply(*this, other); }

float CXform::determinant() const {
    return rotation::determinantOf([this](int i, int j) { return m[i][j]; });
}

// A singular matrix has determinant 0 and so counts as not mirrored.
int CXform::isMirrored() const { return determinant() < 0.0f ? 1 : 0; }

// Inverts the whole 3x3 block instead of transposing it, so scaled and mirrored transforms are
// handled too.
CXform CXform::inverse() const {
    auto element = [this](int i, int j) { return m[i][j]; };
    const float det = rotation::determinantOf(element);
    if (det == 0.0f) GTFO("inverse() - Singular matrix");
    float r[3][3];
    rotation::inverseOf(r, element, det);
    CXform out;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) out.m[i][j] = r[i][j];
        // From p' = R * p + t follows p = R^-1 * p' - R^-1 * t, so the new translation needs the
        // inverted block, not the old one.
        out.m[i][3] = -(r[i][0] * m[0][3] + r[i][1] * m[1][3] + r[i][2] * m[2][3]);
    }
    return out;
}

void CXform::invert() { *this = inverse(); }

CVector CXform::getTranslation() const { return CVector(m[0][3], m[1][3], m[2][3]); }

// Runs the full inverse, so a singular matrix is fatal here as well.
CVector CXform::getInverseTranslation() const { return inverse().getTranslation(); }

// A scale applied after the rotation multiplies whole rows. Dividing each row by its length
// removes it before the angles are taken, and m itself is not changed.
void CXform::getAngles(CVector& angles) const {
    float f[3];
    rowFactors(f, [this](int i, int j) { return m[i][j]; });
    rotation::anglesOf(angles, [this, &f](int i, int j) { return m[i][j] * f[i]; });
}

void CXform::getViewAngles(CVector& angles) const {
    float f[3];
    rowFactors(f, [this](int i, int j) { return m[i][j]; });
    // Element (i, j) of the transposed rotation is stored at (j, i), scaled by its row's factor.
    rotation::anglesOf(angles, [this, &f](int i, int j) { return m[j][i] * f[j]; });
}

void CXform::normalizeRows() {
    for (int i = 0; i < 3; ++i) {
        const float squared = m[i][0] * m[i][0] + m[i][1] * m[i][1] + m[i][2] * m[i][2];
        // Rows of length zero stay zero instead of dividing by 0, and rows already of unit length
        // skip the square root.
        if (squared != 0.0f && squared != 1.0f) {
            const float len = std::sqrt(squared);
            for (int j = 0; j < 3; ++j) m[i][j] /= len;
        }
    }
}

// Sums the squared cosines between pairs of rows, so row lengths do not count: two rows 60 degrees
// apart and a third square to both give 0.25. A reflection also scores 0.
float CXform::orthogonalityError() const {
    SRow r[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = {{m[i][0], m[i][1], m[i][2]}};
        float len = length(r[i]);
        // A zero row is divided by 1 and stays zero, adding nothing to the sum.
        if (len <= 0.0f) len = 1.0f;
        for (float& v : r[i].v) v /= len;
    }
    const float d01 = dot(r[0], r[1]), d02 = dot(r[0], r[2]), d12 = dot(r[1], r[2]);
    return d01 * d01 + d02 * d02 + d12 * d12;
}

// Straightens the rows by repeated averaging, which spreads the correction over all three instead
// of favouring one. The translation column is not touched.
void CXform::orthonormalize(int keepScale) {
    SRow r[3];
    float len[3];
    for (int i = 0; i < 3; ++i) {
        r[i] = {{m[i][0], m[i][1], m[i][2]}};
        len[i] = length(r[i]);
        if (len[i] <= 0.0f) len[i] = 1.0f;
        for (float& v : r[i].v) v /= len[i];
    }
    // Each pass pulls every row towards the cross product of the other two, keeping half of its
    // old direction. All three new rows are computed from the old ones before any is stored. A
    // reflection flips over in the first pass: diag(1, 1, -1) becomes diag(-1, -1, 1), because the
    // cross product outweighs the half row of opposite sign.
    for (int iteration = 0; iteration < 10; ++iteration) {
        const SRow r0 = normalised(addScaled(cross(r[1], r[2]), r[0], 0.5f));
        const SRow r1 = normalised(addScaled(cross(r[2], r[0]), r[1], 0.5f));
        const SRow r2 = normalised(addScaled(cross(r[0], r[1]), r[2], 0.5f));
        r[0] = r0;
        r[1] = r1;
        r[2] = r2;
    }
    // Rebuilding row 0 from the other two fixes the handedness.
    r[0] = cross(r[1], r[2]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] = keepScale ? r[i].v[j] * len[i] : r[i].v[j];
}

// At or beyond the ends the input is returned whole, scale included. In between, the 3x3 block
// comes from a quaternion and is a pure rotation, so a scale in a or b is not carried over.
CXform CXform::interpolate(const CXform& a, const CXform& b, float t) {
    if (t <= 0.0f) return a;
    if (t >= 1.0f) return b;
    CQuat qa, qb;
    qa.fromXform(a);
    qb.fromXform(b);
    CXform out;
    CQuat::slerp(qa, qb, t).toXform(out);
    // toXform fills only the 3x3 block, so the translation is blended separately, in a straight
    // line.
    for (int i = 0; i < 3; ++i) out.m[i][3] = (1.0f - t) * a.m[i][3] + t * b.m[i][3];
    return out;
}

void CXform::fromQuat(const CQuat& q) {
    // toXform leaves the translation as it was, possibly never set, so it is cleared afterwards.
    q.toXform(*this);
    clearTranslation();
}

// ---------------------------------------------------------------------------------------------
// CQuat
// ---------------------------------------------------------------------------------------------

void CQuat::setIdentity() {
    w = 1.0f;
    x = y = z = 0.0f;
}

void CQuat::setRotationX(float angle) {
    w = std::cos(angle / 2.0f);
    x = std::sin(angle / 2.0f);
    y = z = 0.0f;
}

void CQuat::setRotationY(float angle) {
    w = std::cos(angle / 2.0f);
    y = std::sin(angle / 2.0f);
    x = z = 0.0f;
}

void CQuat::setRotationZ(float angle) {
    w = std::cos(angle / 2.0f);
    z = std::sin(angle / 2.0f);
    x = y = 0.0f;
}

void CQuat::setAxisAngle(float angle, const CVector& unitAxis) {
    const float s = std::sin(angle / 2.0f);
    w = std::cos(angle / 2.0f);
    x = s * unitAxis.x;
    y = s * unitAxis.y;
    z = s * unitAxis.z;
}

// Expects a unit quaternion. The angle lies in 0 to 2 pi.
void CQuat::getAngleAxis(float* angle, CVector* axis) const {
    if (angle) {
        // Rounding can push w slightly outside -1..1, where acos gives NaN, so both ends are
        // answered directly.
        if (w <= -1.0f)
            *angle = 2.0f * PI;
        else if (w >= 1.0f)
            *angle = 0.0f;
        else
            *angle = 2.0f * std::acos(w);
    }
    if (axis) {
        // For a unit quaternion this is the squared sine of half the angle. At 0 there is no
        // rotation to take an axis from, and the zero vector is returned.
        const float rest = 1.0f - w * w;
        if (rest <= 0.0f) {
            *axis = CVector(0.0f, 0.0f, 0.0f);
        } else {
            const float scale = 1.0f / std::sqrt(rest);
            *axis = CVector(x * scale, y * scale, z * scale);
        }
    }
}

// The Hamilton product s * f, in the same order as CXform::multiply: f acts first.
CQuat CQuat::multiply(const CQuat& f, const CQuat& s) {
    CQuat out;
    out.w = s.w * f.w - (s.x * f.x + s.y * f.y + s.z * f.z);
    out.x = s.w * f.x + f.w * s.x + s.y * f.z - s.z * f.y;
    out.y = s.w * f.y + f.w * s.y + s.z * f.x - s.x * f.z;
    out.z = s.w * f.z + f.w * s.z + s.x * f.y - s.y * f.x;
    return out;
}

void CQuat::postMultiply(const CQuat& other) { *this = multiply(*this, other); }

// The negative of the usual conjugate (w, -x, -y, -z). q and -q describe the same rotation, so it
// undoes a unit quaternion equally well.
CQuat CQuat::inverse() const { return CQuat{-w, x, y, z}; }

void CQuat::toXform(CXform& xform) const {
    // Dividing by the squared length makes the result independent of the quaternion's length; all
    // four components must not be zero together.
    const float s = 2.0f / (w * w + x * x + y * y + z * z);
    xform.m[0][0] = 1.0f - s * (y * y + z * z);
    xform.m[0][1] = s * (x * y - w * z);
    xform.m[0][2] = s * (x * z + w * y);
    xform.m[1][0] = s * (x * y + w * z);
    xform.m[1][1] = 1.0f - s * (x * x + z * z);
    xform.m[1][2] = s * (y * z - w * x);
    xform.m[2][0] = s * (x * z - w * y);
    xform.m[2][1] = s * (y * z + w * x);
    xform.m[2][2] = 1.0f - s * (x * x + y * y);
}

// Expects an unscaled rotation. One component is taken from a square root and the other three are
// divided by it, so the branches pick one that is well away from zero.
void CQuat::fromXform(const CXform& xform) {
    const float(&r)[3][4] = xform.m;
    const float d0 = r[0][0], d1 = r[1][1], d2 = r[2][2];
    const float trace = d0 + d1 + d2;
    // For a rotation the trace is 4w^2 - 1, so e is 2|w| and exceeds 1 here. The difference
    // r[2][1] - r[1][2] is 4wx, and dividing it by 2e leaves x.
    if (trace > 0.0f) {
        const float e = std::sqrt(trace + 1.0f);
        w = e / 2.0f;
        x = (r[2][1] - r[1][2]) / (2.0f * e);
        y = (r[0][2] - r[2][0]) / (2.0f * e);
        z = (r[1][0] - r[0][1]) / (2.0f * e);
    } else if (d0 > d1 && d0 > d2) {
        // Used when x is the largest of x, y and z. A half turn about x has the diagonal (1, -1,
        // -1), trace -1, so e = 2, x = 1 and w = 0, where the first branch would divide by zero.
        const float e = std::sqrt(d0 - (d1 + d2) + 1.0f);
        x = e / 2.0f;
        w = (r[2][1] - r[1][2]) / (2.0f * e);
        y = (r[1][0] + r[0][1]) / (2.0f * e);
        z = (r[0][2] + r[2][0]) / (2.0f * e);
    } else if (d1 > d2) { // here d0 <= d1
        const float e = std::sqrt(d1 - (d0 + d2) + 1.0f);
        y = e / 2.0f;
        w = (r[0][2] - r[2][0]) / (2.0f * e);
        x = (r[1][0] + r[0][1]) / (2.0f * e);
        z = (r[2][1] + r[1][2]) / (2.0f * e);
    } else {
        const float e = std::sqrt(d2 - (d0 + d1) + 1.0f);
        z = e / 2.0f;
        w = (r[1][0] - r[0][1]) / (2.0f * e);
        x = (r[0][2] + r[2][0]) / (2.0f * e);
        y = (r[2][1] + r[1][2]) / (2.0f * e);
    }
}

CQuat CQuat::slerp(const CQuat& p, const CQuat& q, float t) {
    if (t <= 0.0f) return p;
    if (t >= 1.0f) return q;
    CQuat target = q;
    float d = p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z;
    // q and -q are the same rotation, but a negative dot product means that q lies on the far
    // side, so its negative gives the shorter way round.
    if (d < 0.0f) {
        target = CQuat{-q.w, -q.x, -q.y, -q.z};
        d = -d;
    }
    float weightP, weightQ;
    // Nearly equal inputs make sinOmega almost 0, so linear weights are used. This also catches a
    // dot product rounded above 1, which would put a negative number under the square root below.
    if (d > 0.99999f) {
        weightP = 1.0f - t;
        weightQ = t;
    } else {
        const float omega = std::atan2(std::sqrt(1.0f - d * d), d);
        const float sinOmega = std::sin(omega);
        // With d = 0.5 omega is 60 degrees, and t = 0.5 gives both weights sin 30 / sin 60, about
        // 0.577.
        weightP = std::sin((1.0f - t) * omega) / sinOmega;
        weightQ = std::sin(t * omega) / sinOmega;
    }
    return CQuat{weightP * p.w + weightQ * target.w, weightP * p.x + weightQ * target.x,
                 weightP * p.y + weightQ * target.y, weightP * p.z + weightQ * target.z};
}

void CQuat::setAngles(const CVector& angles) {
    CXform xform;
    // Any position would do, as fromXform reads only the 3x3 block.
    xform.set(CVector(0.0f, 0.0f, 0.0f), angles);
    fromXform(xform);
}

void CQuat::setViewAngles(const CVector& angles) {
    CXform xform;
    xform.setView(CVector(0.0f, 0.0f, 0.0f), angles);
    fromXform(xform);
}

void CQuat::getAngles(CVector& angles) const {
    CXform xform;
    // Gives the translation column defined values, since toXform does not write it.
    xform.setIdentity();
    toXform(xform);
    xform.getAngles(angles);
}

void CQuat::getViewAngles(CVector& angles) const {
    CXform xform;
    xform.setIdentity();
    toXform(xform);
    xform.getViewAngles(angles);
}
