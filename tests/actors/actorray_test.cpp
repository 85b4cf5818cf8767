// actorray_test.cpp - the actor base's ray tests: the segment against box, cylinder (inside,
// side, caps) and exact model, the world normal, the cylinder point and segment tests and the
// floor under an actor.
#include <gtest/gtest.h>

#include <cmath>

#include "scene/models/keyframedinstance.h"
#include "scene/models/keyframedmodel.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

using namespace querytest;

namespace {

// Bottom and top are heights along y and the radius is measured across x and z, all in the shape's
// own space.
SCollisionInfo cylinderShape(float bottom, float top, float radius) {
    SCollisionInfo shape;
    shape.cylinderBottom = bottom;
    shape.cylinderTop = top;
    shape.cylinderRadius = radius;
    return shape;
}

// t is the fraction of dir travelled at the hit, 0 when starting inside and 2 for a miss, which is
// beyond any point of the segment. In the side case x runs from -6 by 8 and meets the surface at
// -2, so t is 4/8 = 0.5. In the last case the path crosses x = -2 at height 9.33, above the top,
// and so lands on the cap at t = 1 instead.
TEST(ActorRay, CylinderCases) {
    const SCollisionInfo shape = cylinderShape(0.0f, 8.0f, 2.0f);
    struct SCase {
        const char* what;
        CVector start, dir;
        float t;
        CVector normal;
    } cases[] = {
        {"inside the volume", CVector(0.5f, 4, 0), CVector(3, 0, 4), 0.0f,
         CVector(-0.6f, 0, -0.8f)},
        {"inside, zero move", CVector(0.5f, 4, 0), CVector(0, 0, 0), 0.0f, CVector(0, 0, 0)},
        {"above the top, down far enough", CVector(0.5f, 10, 0), CVector(0, -4, 0), 0.5f,
         CVector(0, 1, 0)},
        {"above the top, too short", CVector(0.5f, 10, 0), CVector(0, -1, 0), 2.0f,
         CVector(0, 0, 0)},
        {"above the top, moving up", CVector(0.5f, 10, 0), CVector(0, 4, 0), 2.0f,
         CVector(0, 0, 0)},
        {"below the bottom, up", CVector(0, -2, 1), CVector(0, 4, 0), 0.5f, CVector(0, -1, 0)},
        {"side", CVector(-6, 4, 0), CVector(8, 0, 0), 0.5f, CVector(-1, 0, 0)},
        {"side, too short", CVector(-6, 4, 0), CVector(3, 0, 0), 2.0f, CVector(0, 0, 0)},
        {"side, passing by", CVector(-6, 4, 3), CVector(12, 0, 0), 2.0f, CVector(0, 0, 0)},
        {"side, moving away", CVector(-6, 4, 0), CVector(-8, 0, 0), 2.0f, CVector(0, 0, 0)},
        {"over the side onto the cap", CVector(-6, 12, 0), CVector(6, -4, 0), 1.0f,
         CVector(0, 1, 0)},
    };
    for (const SCase& c : cases) {
        CVector normal(0, 0, 0);
        const float t = intersectSegmentCylinderXZ(shape, c.start, c.dir, &normal);
        EXPECT_NEAR(t, c.t, 1e-5f) << c.what;
        // The normal counts only for a hit, so the zero normals in the rows that miss are
        // placeholders.
        if (t <= 1.0f) {
            EXPECT_NEAR(normal.x, c.normal.x, 1e-5f) << c.what;
            EXPECT_NEAR(normal.y, c.normal.y, 1e-5f) << c.what;
            EXPECT_NEAR(normal.z, c.normal.z, 1e-5f) << c.what;
        }
    }
}

class ActorRayTest : public testing::Test {
protected:
    void SetUp() override {
        resetWorld([] { addFloor(0.0f, -50.0f, 50.0f, 5); });
    }
};

TEST_F(ActorRayTest, RayIntersectMissesAndRefinement) {
    ActorPtr box = makeActor(CVector(0, 0, 0), 1);
    SCollisionInfo shape;
    SCollisionReturnInfo hit;
    const CVector start(-10, 4, 0), dir(20, 0, 0);
    // The box's near face lies at x = -4, so the hit comes after 6 of the 20 units, at 0.3. With
    // collision type 0 in the next call the same segment misses.
    EXPECT_NEAR(box->rayIntersect(start, dir, hit, shape, 1, nullptr), 0.3f, 1e-6f);
    EXPECT_EQ(box->rayIntersect(start, dir, hit, shape, 0, nullptr), 2.0f);
    // The segment's box misses the shape's; so does a query box elsewhere.
    EXPECT_EQ(box->rayIntersect(CVector(-10, 40, 0), dir, hit, shape, 1, nullptr), 2.0f);
    // The optional last argument limits the query to a region; an actor whose box lies outside it
    // is passed over even though the segment would hit.
    CBoundingBox3D elsewhere{CVector(100, 100, 100), CVector(101, 101, 101)};
    EXPECT_EQ(box->rayIntersect(start, dir, hit, shape, 1, &elsewhere), 2.0f);
    // An exact model that the segment misses cancels the hit, unless boxes only are tested.
    CKeyFramedModel model;
    CKeyFramedModelInstance instance;
    instance.model = &model;
    shape.keyFramedModelInstancePtr = &instance;
    EXPECT_EQ(box->rayIntersect(start, dir, hit, shape, 1, nullptr), 2.0f);
    // This switch sits in the shared set and not in the call, so it must be reset below or later
    // queries would go on ignoring exact models.
    gSet.useCollisionBoxesOnly();
    EXPECT_NEAR(box->rayIntersect(start, dir, hit, shape, 1, nullptr), 0.3f, 1e-6f);
    gSet.resetRayQuery();
    // intersectSegment asks the actor's own type.
    EXPECT_NEAR(box->intersectSegment(start, dir, hit, 1, nullptr), 0.3f, 1e-6f);
    box->collisionType = 0;
    EXPECT_EQ(box->intersectSegment(start, dir, hit, 1, nullptr), 2.0f);
}

TEST_F(ActorRayTest, NormalTurnedBackToWorld) {
    // Turned a quarter about y: the box's local -x face faces world +z or -z.
    ActorPtr box = makeActor(CVector(0, 0, 0), 1, CVector(0, 1.5707963f, 0));
    // Thin in x and long in z, so the turn matters: in the world the box reaches from -4 to 4 in x
    // and from -1 to 1 in z. The hit is then at 6/20 = 0.3, where an unturned box would give 9/20
    // = 0.45.
    box->localBox = CBoundingBox3D{CVector(-1, 0, -4), CVector(1, 8, 4)};
    SCollisionInfo shape;
    SCollisionReturnInfo hit;
    const float t =
        box->rayIntersect(CVector(-10, 4, 0), CVector(20, 0, 0), hit, shape, 1, nullptr);
    EXPECT_NEAR(t, 0.3f, 1e-5f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-5f);
    EXPECT_NEAR(hit.normal.z, 0.0f, 1e-5f);
    // A hit on the plain box belongs to no part, which is reported as -1.
    EXPECT_EQ(hit.part, -1);
    CBoundingBox3D world;
    box->getCollisionShape(world, shape, 1);
    EXPECT_NEAR(world.minimum.x, -4.0f, 1e-5f);
    EXPECT_NEAR(world.maximum.z, 1.0f, 1e-5f);
    // For type 4 the box is put out at 1e8, far from any ordinary segment.
    box->getCollisionShape(world, shape, 4);
    EXPECT_EQ(world.minimum.y, 1e8f);
    EXPECT_EQ(world.maximum.x, 1e8f);
}

TEST_F(ActorRayTest, CylinderPointAndSegment) {
    ActorPtr cylinder = makeActor(CVector(5, 0, 5), 2);
    // Points are relative to the actor, so its place at (5, 0, 5) does not enter. The margin of
    // 0.5 widens radius 2 to 2.5 and height 8 to 8.5, and a point exactly on those limits is still
    // inside.
    EXPECT_EQ(cylinder->pointInCylinder(CVector(2.5f, 8.5f, 0), 0.5f), 1);
    EXPECT_EQ(cylinder->pointInCylinder(CVector(2.6f, 4, 0), 0.5f), 0);
    EXPECT_EQ(cylinder->pointInCylinder(CVector(0, -0.6f, 0), 0.5f), 0);
    CVector hit(0, 0, 0);
    // This test takes the two end points, not a start and a direction. The second segment ends at
    // x = -3, short of the surface at -2.
    EXPECT_EQ(cylinder->rayHitsCylinder(CVector(-6, 4, 0), CVector(2, 4, 0), &hit), 1);
    EXPECT_NEAR(hit.x, -2.0f, 1e-5f);
    EXPECT_EQ(cylinder->rayHitsCylinder(CVector(-6, 4, 0), CVector(-3, 4, 0), nullptr), 0);
    ActorPtr box = makeActor(CVector(0, 0, 0), 1);
    // The point lies within the box, yet both cylinder tests answer 0 for an actor of the box
    // type.
    EXPECT_EQ(box->pointInCylinder(CVector(0, 4, 0), 0.0f), 0);
    EXPECT_EQ(box->rayHitsCylinder(CVector(-6, 4, 0), CVector(6, 4, 0), nullptr), 0);
}

TEST_F(ActorRayTest, FindFloorKeepsPlatformsOnly) {
    ActorPtr walker = makeActor(CVector(0, 9, 0), 2);
    ActorPtr platform = makeActor(CVector(0, 0, 0), 1);
    platform->record = &gTypeCPlatform;
    place({walker.get(), platform.get()});
    // Set beforehand so that the checks below can tell whether findFloor put the query state back
    // and left the raytrace stack balanced.
    gSet.setRayType(1);
    CVector normal(0, 0, 0);
    // The walker stands at height 9 and the platform's top is at 8, so that top is found before
    // the set's floor at 0.
    EXPECT_NEAR(walker->findFloor(0.0f, &normal), 8.0f, 1e-5f);
    EXPECT_EQ(walker->floorActor, platform.get());
    EXPECT_NEAR(normal.y, 1.0f, 1e-6f);
    EXPECT_EQ(gSet.rayType, 1) << "the query state is restored";
    EXPECT_EQ(gRaytraceStack.depth, 0);
    // The same box under another actor type no longer counts as a platform, and the floorActor
    // remembered from the first call must be cleared.
    platform->record = &gTypeCHostage;
    walker->findFloor(0.0f, nullptr);
    EXPECT_EQ(walker->floorActor, nullptr);
}

} // namespace
