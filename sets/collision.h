// collision.h - the records of the set's collision and ray queries: the shape an actor answers
// with (SCollisionInfo), the answer of its segment test (SCollisionReturnInfo), one saved copy of
// the query state (SRaytraceState) and the program-wide stack of saved states.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

class CMorvexActor;
class CDeformableModelInstance;
class CKeyFramedModelInstance;

constexpr int RAYTRACE_STACK_SIZE = 6; // slots; five saved states, the sixth push is fatal
constexpr int MAX_IGNORED_ACTORS = 10; // the set's ignore list
constexpr float TRACE_NO_HIT = 1.01f;  // traceLine's answer when nothing is in the way

// Ray types: 0 movement and floor, 1 shot, 2 sight, 3 laser (set by setRayTypeLaser only).
// Collision types an actor answers: 0 not taking part, 1 its bounding box turned by its
// orientation, 2 the vertical cylinder below, 3 its custom tests; any other is fatal.
struct SCollisionInfo {
    int32_t rayType;        // the query's ray type (input)
    int32_t laserParams[4]; // copy of the set's laser parameters (input)
    float cylinderBottom;   // the cylinder's y range and radius, relative to the actor (type 2)
    float cylinderTop;
    float cylinderRadius;
    // Optional models that refine a hit on the shape; not owned.
    CDeformableModelInstance* deformableModelInstancePtr;
    CKeyFramedModelInstance* keyFramedModelInstancePtr;

    // rayType 0 and both model pointers null (the rest as the actor writes it).
    SCollisionInfo()
        : rayType(0), laserParams{}, cylinderBottom(0.0f), cylinderTop(0.0f), cylinderRadius(0.0f),
          deformableModelInstancePtr(nullptr), keyFramedModelInstancePtr(nullptr) {}
};

struct SCollisionReturnInfo {
    CVector normal{0.0f, 0.0f, 0.0f}; // world space
    int32_t part = -1;                // hit part, level of detail, triangle and bone of a model;
    int32_t lod = -1;                 // -1 when the hit is on the collision shape
    int32_t triangle = -1;
    int32_t bone = -1;
};

// One saved copy of the set's query parameters and results.
struct SRaytraceState {
    int32_t rayType;
    int32_t laserParams[4];
    int32_t ignoreCount;
    int32_t ignoreCharactersFlag;
    CMorvexActor* ignoreList[MAX_IGNORED_ACTORS];
    CVector traceStart, traceEnd;
    int32_t collisionBoxesOnly;
    CVector hitNormal;
    int32_t hitGroundType;
    CVector hitPoint;
    CMorvexActor* hitActor;
    int32_t hitActorPart, hitActorBone;
};

// The program-wide stack of pushRaytraceState / popRaytraceState (main thread only).
struct SRaytraceStack {
    SRaytraceState states[RAYTRACE_STACK_SIZE];
    int32_t depth = 0;
};
extern SRaytraceStack gRaytraceStack;
