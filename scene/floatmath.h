// floatmath.h - float rotations and transforms: CMatrix (3x3, in foundation/vecmath.h), CXform
// (3x3 plus translation) and CQuat (quaternion), all with one convention.
//
// Convention:
// - Vectors are columns: R maps v to R * v, (R * v)[i] = sum over j of R[i][j] * v[j].
// - An angle vector (CVector) holds pitch in x, heading in y and bank in z, in radians. Its
//   rotation is M = Ry(heading) * Rx(pitch) * Rz(bank) with the right-handed single-axis forms,
//   so a positive heading turns +z towards +x and a positive pitch turns +z towards -y; the
//   forward direction of an object or camera is M * (0, 0, 1). Camera space: x right, y up,
//   z forward.
// - Composition reads first, then second: multiply(first, second) applies first, then second.
// - Quaternions are (w, x, y, z) with the Hamilton product; a rotation by a about the unit axis n
//   is (cos(a/2), sin(a/2) * n).
//
// All three types are plain values (no constructors); every operation works on single floats
// owned by the caller. Only an exactly singular inversion is fatal.
#pragma once

#include "foundation/vecmath.h"

class CXform {
public:
    void setIdentity();
    void resetRotation();       // R = identity, t kept
    void clearTranslation();    // t = 0, R kept
    void set(const CVector& position, const CVector& angles);      // object placed in the world
    void setView(const CVector& position, const CVector& angles);  // world to camera
    void setRotationX(float angle);
    void setRotationY(float angle);
    void setRotationZ(float angle);
    void setTranslation(const CVector& v);
    void setScale(float s);
    void setScale(const CVector& s);
    void setMirrorX(float d);   // reflection in the plane x = d
    void setMirrorY(float d);
    void setMirrorZ(float d);
    void mirrorPlane(const CVector& normal, float d);   // reflection in the plane n . p = d

    void transformPoint(CVector& out, const CVector& p) const;   // R * p + t
    void transformPointInPlace(CVector& p) const;
    void rotateVector(CVector& out, const CVector& v) const;     // R * v

    static CXform multiply(const CXform& first, const CXform& second);
    void postMultiply(const CXform& other);   // this = multiply(this, other)

    float determinant() const;
    int isMirrored() const;                   // 1 when the determinant is negative
    // The inverse transform; a determinant of exactly zero is fatal.
    CXform inverse() const;
    void invert();
    CVector getTranslation() const;
    CVector getInverseTranslation() const;    // for a view transform: the camera's position

    void getAngles(CVector& angles) const;    // rows normalised first
    void getViewAngles(CVector& angles) const; // of the transposed rotation (undoes setView)
    void normalizeRows();
    float orthogonalityError() const;         // 0 for an orthogonal R
    void orthonormalize(int keepScale);       // always a rotation, never a reflection
    static CXform interpolate(const CXform& a, const CXform& b, float t);
    void fromQuat(const class CQuat& q);

    float m[3][4];   // rows r0 r1 r2 each followed by its translation component
};

class CQuat {
public:
    void setIdentity();
    void setRotationX(float angle);
    void setRotationY(float angle);
    void setRotationZ(float angle);
    void setAxisAngle(float angle, const CVector& unitAxis);
    // Either output may be null.
    void getAngleAxis(float* angle, CVector* axis) const;
    static CQuat multiply(const CQuat& first, const CQuat& second);   // first, then second
    void postMultiply(const CQuat& other);
    CQuat inverse() const;                    // (-w, x, y, z)
    // Writes the rotation rows of xform (scaled so a non-unit q still gives a rotation); the
    // translation column is left untouched.
    void toXform(CXform& xform) const;
    void fromXform(const CXform& xform);
    // Shorter-arc spherical interpolation; the result is not renormalised.
    static CQuat slerp(const CQuat& p, const CQuat& q, float t);
    void setAngles(const CVector& angles);
    void setViewAngles(const CVector& angles);
    void getAngles(CVector& angles) const;
    void getViewAngles(CVector& angles) const;

    float w, x, y, z;
};
