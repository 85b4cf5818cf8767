// querytest.h - shared by the set's query tests: a configurable actor (box, cylinder, custom or
// any collision type, answering any class record), world levels built from triangles, and a
// set holding the actors.
#pragma once

#include <memory>
#include <vector>

#include "actors/actorclasses.h"
#include "scene/world/raytrace.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "sets/water.h"
#include "skeletal/character.h"
#include "skeletal/damage.h"
#include "tests/ui/edtools_headless.h"

namespace querytest {

// Derived from the least character so that it may answer the character record too.
class CShapeActor : public CCharacter {
public:
    SActorType* getActorType() override { return record; }
    int getCollisionType(SCollisionInfo& shape) override {
        shape.cylinderBottom = cylinderBottom;
        shape.cylinderTop = cylinderTop;
        shape.cylinderRadius = cylinderRadius;
        shape.keyFramedModelInstancePtr = keyFramed;
        return collisionType;
    }
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box = localBox;
        return box;
    }
    int getGroundType() override { return groundType; }
    int damageAlongSegment(const CVector&, const CVector&, SDamageInfo& damage,
                           CVector*) override {
        ++segmentDamages;
        damage.amount = 0.0f; // the record is the character's own copy
        return 0;
    }

    SActorType* record = &gTypeCHostage;
    int collisionType = 1;
    float cylinderBottom = 0.0f, cylinderTop = 8.0f, cylinderRadius = 2.0f;
    CBoundingBox3D localBox{CVector(-4, 0, -4), CVector(4, 8, 4)};
    int groundType = 7;
    CKeyFramedModelInstance* keyFramed = nullptr;
    int segmentDamages = 0;
};

// The set forgets the actor before it goes (its lists rebuilt without it), so that no test after
// meets it in the set's lists once it is freed.
struct SActorDeleter {
    void operator()(CShapeActor* actor) const {
        int32_t kept = 0;
        for (int32_t i = 0; i < gSet.actors.count; ++i)
            if (gSet.actors.actors[i] != actor) gSet.actors.actors[kept++] = gSet.actors.actors[i];
        if (kept != gSet.actors.count) {
            gSet.actors.count = kept;
            gSet.buildActorLists();
            gSet.buildCollisionList();
            gSet.resetRayQuery();
        }
        destroyActor(actor);
    }
};
using ActorPtr = std::unique_ptr<CShapeActor, SActorDeleter>;

inline ActorPtr makeActor(const CVector& at, int type, const CVector& angles = CVector(0, 0, 0)) {
    ActorPtr actor(new ("querytest", 1) CShapeActor);
    actor->collisionType = type;
    actor->setPosition(at, angles);
    return actor;
}

// A triangle whose stored normal points along down (the world's convention: a segment hits it
// moving along its stored normal; floors face down).
inline void addFacing(const CVector& a, const CVector& b, const CVector& c, const CVector& down,
                      int groundType) {
    CMorvexTriangle t;
    t.set(a, b, c);
    if (t.normal.x * down.x + t.normal.y * down.y + t.normal.z * down.z < 0.0f)
        gRaytrace.addTriangle(a, c, b, groundType);
    else
        gRaytrace.addTriangle(a, b, c, groundType);
}

// A square floor at height y over x, z in [lo, hi] (two triangles, facing up).
inline void addFloor(float y, float lo, float hi, int groundType) {
    const CVector down(0, -1, 0);
    addFacing(CVector(lo, y, lo), CVector(hi, y, lo), CVector(hi, y, hi), down, groundType);
    addFacing(CVector(lo, y, lo), CVector(hi, y, hi), CVector(lo, y, hi), down, groundType);
}

// Resets the set's lists, query state and water, and builds the world from build().
template <typename Build>
void resetWorld(Build build) {
    edtest::useHeadlessToolkit(); // the crunch shows its progress window
    gRaytrace.init();
    build();
    gRaytrace.crunch(GEOMETRY_CELL_SIZE);
    gSet.actors.clear();
    gSet.buildActorLists();
    gSet.buildCollisionList();
    gSet.resetRayQuery();
    gSet.defaultGroundType = DEFAULT_GROUND_TYPE;
    gWater.height = 0.0f;
    gRaytraceStack.depth = 0;
}

// Puts the actors into the set and rebuilds its lists.
inline void place(const std::vector<CShapeActor*>& list) {
    gSet.actors.clear();
    for (CShapeActor* a : list) gSet.actors.add(a);
    gSet.buildActorLists();
    gSet.buildCollisionList();
}

} // namespace querytest
