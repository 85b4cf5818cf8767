// lasertest.h - shared by the shot tests and the shot tracing benchmark: a flat test actor that
// a laser meets only through its front face and that answers the beam as it is told (a mirror,
// a pass-through trigger, water, a friendly character).
#pragma once

#include <cmath>
#include <memory>

#include "tests/sets/querytest.h"
#include "weapons/shot.h"

namespace lasertest {

using querytest::CShapeActor;

// A flat actor in its local plane z = 0 that a beam meets only moving into its front (+z) face
// within 5 units of its centre, and that answers a beam as it is told.
class CLaserTarget : public CShapeActor {
public:
    CLaserTarget(float reflect, float pass, bool passUntouched, bool friendly = false)
        : mReflect(reflect), mPass(pass), mUntouched(passUntouched), mFriendly(friendly) {
        collisionType = 3;
        localBox = CBoundingBox3D{CVector(-5, -5, -0.01f), CVector(5, 5, 0.01f)};
    }
    float customRayIntersect(const CVector& start, const CVector& dir, CVector* normal) override {
        if (!(start.z > 0.0f && dir.z < 0.0f)) return 2.0f;
        const float t = -start.z / dir.z;
        const float x = start.x + dir.x * t, y = start.y + dir.y * t;
        if (t > 1.0f || std::fabs(x) > 5.0f || std::fabs(y) > 5.0f) return 2.0f;
        if (normal) *normal = CVector(0, 0, 1);
        return t;
    }
    void laserHit(SLaserInfo& info) override {
        ++hits;
        seenIncidence = info.incidence;
        info.reflectFraction = mReflect;
        info.passFraction = mPass;
        info.passToken = mUntouched ? info.incidence : info.incidence + 1.0f;
    }
    int isFriendly() override { return mFriendly ? 1 : 0; }

    int hits = 0;
    float seenIncidence = -1.0f;

private:
    float mReflect, mPass;
    bool mUntouched, mFriendly;
};

using TargetPtr = std::unique_ptr<CLaserTarget, querytest::SActorDeleter>;

// A target at the point whose front faces along the heading (0: +z, pi: -z; pitch -pi/2: up).
inline TargetPtr makeTarget(const CVector& at, const CVector& angles, float reflect, float pass,
                            bool untouched, bool friendly = false) {
    TargetPtr target(new ("lasertest", 1) CLaserTarget(reflect, pass, untouched, friendly));
    target->setPosition(at, angles);
    return target;
}

inline const CVector FACING_BACK(0, 3.14159265f, 0); // front towards -z
inline const CVector FACING_UP(-1.5707963f, 0, 0);   // front towards +y

} // namespace lasertest
