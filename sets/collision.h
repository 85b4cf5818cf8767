// collision.h - the records of the set's collision and ray queries that an actor fills: the
// shape it collides with (SCollisionInfo) and the answer of a segment test (SCollisionReturnInfo).
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

class CDeformableModelInstance;
class CKeyFramedModelInstance;

// Ray types: 0 movement and floor, 1 shot, 2 sight, 3 laser. Collision types an actor answers:
// 0 not taking part, 1 its bounding box, 2 the vertical cylinder below, 3 its custom tests.
// STAND-IN: the set's collision and ray queries complete these records.
struct SCollisionInfo {
    int32_t rayType = 0;
    float cylinderBottom = 0.0f; // the cylinder's y range and radius, relative to the actor
    float cylinderTop = 0.0f;
    float cylinderRadius = 0.0f;
    // Optional models that refine a hit on the shape; not owned.
    CDeformableModelInstance* deformableModelInstancePtr = nullptr;
    CKeyFramedModelInstance* keyFramedModelInstancePtr = nullptr;
};

struct SCollisionReturnInfo {
    CVector normal{0.0f, 0.0f, 0.0f}; // world space
    int32_t part = -1;                // hit part, level of detail, triangle and bone of a model
    int32_t lod = -1;
    int32_t triangle = -1;
    int32_t bone = -1;
};
