// query_test.cpp - the set's collision and ray queries: the table of their cases on small
// levels, and every fatal report (each in a child process).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "scene/models/keyframedinstance.h"
#include "scene/models/keyframedmodel.h"
#include "tests/sets/querytest.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"

// Checks the collision queries of gSet against answers worked out by hand. A typical test rebuilds
// the world, makes actors, hands them to place so that the set's lists hold them, then compares
// both the returned value and the hit fields the query leaves in gSet. Those fields, the ignore
// list, the ray type and gWater are shared by the tests, so a test resets the world before it
// places anything. The fatal cases are closures run through testhome::fatalTextOf, which yields
// the report text to match.
GRIM_TEST_PROGRAM_FOLDER();

using namespace querytest;
using testing::HasSubstr;

namespace {

void emptyLevel() {
    // No triangles are added, but resetWorld still crunches the world and clears the actor lists,
    // so this must come before place.
    resetWorld([] {});
}

void floorLevel() {
    // Ground type 5 differs from the 7 that the test actors answer, so hitGroundType tells the
    // floor from an actor.
    resetWorld([] { addFloor(0.0f, -50.0f, 50.0f, 5); });
}

TEST(SetQueries, TraceThatHitsNothing) {
    emptyLevel();
    gSet.hitPoint = CVector(1, 2, 3);
    // The pointer is only a non-null marker and is not followed: a miss must clear hitActor yet
    // leave hitPoint as it was.
    gSet.hitActor = reinterpret_cast<CMorvexActor*>(&gSet);
    EXPECT_FLOAT_EQ(gSet.traceLine(CVector(0, 5, 0), CVector(10, 5, 0)), 1.01f);
    EXPECT_EQ(gSet.hitPoint.x, 1.0f);
    EXPECT_EQ(gSet.hitPoint.y, 2.0f);
    EXPECT_EQ(gSet.hitActor, nullptr);
}

TEST(SetQueries, TraceHitsBoxActorAndWritesResults) {
    emptyLevel();
    ActorPtr box = makeActor(CVector(0, 0, 0), 1);
    place({box.get()});
    const float t = gSet.traceLine(CVector(-10, 4, 0), CVector(10, 4, 0));
    // The box spans x -4 to 4 and the segment runs 20 units from x = -10, so it enters at (-4 +
    // 10) / 20 = 0.3.
    EXPECT_NEAR(t, 0.3f, 1e-6f);
    EXPECT_EQ(gSet.hitActor, box.get());
    EXPECT_NEAR(gSet.hitNormal.x, -1.0f, 1e-6f);
    EXPECT_NEAR(gSet.hitPoint.x, -4.0f, 1e-5f);
    EXPECT_EQ(gSet.hitGroundType, 7);
    EXPECT_EQ(gSet.hitActorPart, -1);
    EXPECT_TRUE(gSet.isLineBlocked(CVector(-10, 4, 0), CVector(10, 4, 0)));
    EXPECT_FALSE(gSet.isLineBlocked(CVector(-10, 40, 0), CVector(10, 40, 0)));
}

TEST(SetQueries, ActorExactlyAtEitherBoundIsNotTaken) {
    emptyLevel();
    ActorPtr box = makeActor(CVector(0, 0, 0), 1);
    place({box.get()});
    const CVector a(-10, 4, 0), b(10, 4, 0);
    // The first and last arguments bound the accepted fraction from below and above; -1 and 1.01
    // let the hit at 0.3 through.
    const float u = gSet.traceActors(-1.0f, a, b, 1.01f);
    ASSERT_LT(u, 1.0f);
    // Both bounds are exclusive. With u as the lower bound the hit is dropped and the upper bound
    // comes back; with u as the upper bound, u comes back but hitActor stays null.
    EXPECT_EQ(gSet.traceActors(u, a, b, 1.01f), 1.01f);
    EXPECT_EQ(gSet.hitActor, nullptr);
    EXPECT_EQ(gSet.traceActors(-1.0f, a, b, u), u);
    EXPECT_EQ(gSet.hitActor, nullptr);
    EXPECT_EQ(gSet.traceActors(u - 0.01f, a, b, u + 0.01f), u);
    EXPECT_EQ(gSet.hitActor, box.get());
    // Of two actors in line, the nearer is reported whatever their order.
    ActorPtr nearer = makeActor(CVector(-5, 0, 0), 1);
    // This box covers x -6 to -4, so its hit is at (-6 + 10) / 20 = 0.2, and it is placed after
    // the farther one.
    nearer->localBox = CBoundingBox3D{CVector(-1, 0, -1), CVector(1, 8, 1)};
    place({box.get(), nearer.get()});
    EXPECT_NEAR(gSet.traceLine(a, b), 0.2f, 1e-6f);
    EXPECT_EQ(gSet.hitActor, nearer.get());
}

TEST(SetQueries, IgnoreAllActorsSeesWorldOnly) {
    floorLevel();
    ActorPtr box = makeActor(CVector(0, 0, 0), 1);
    ActorPtr cylinder = makeActor(CVector(20, 0, 0), 2);
    place({box.get(), cylinder.get()});
    gSet.ignoreAllActors();
    // Adding one actor while all are ignored must keep the count at -1; a count of 0 would mean
    // that nobody is ignored.
    gSet.ignore(box.get());
    EXPECT_EQ(gSet.ignoreCount, -1);
    EXPECT_FLOAT_EQ(gSet.traceLine(CVector(-10, 4, 0), CVector(10, 4, 0)), 1.01f);
    EXPECT_NEAR(gSet.getFloorHeight(CVector(0, 9, 0), 0.0f), 0.0f, 1e-5f);
    EXPECT_EQ(gSet.hitActor, nullptr);
    EXPECT_FLOAT_EQ(gSet.sweepCylinderXZ(10, 0, 10, 0, 1, 1, 3), 1.01f);
    gSet.resetRayQuery();
    EXPECT_NEAR(gSet.getFloorHeight(CVector(0, 9, 0), 0.0f), 8.0f, 1e-5f);
    // The sweep goes from x = 10 to 20 and meets the cylinder, of reach 1 + 2 = 3, at x = 17,
    // which is 0.7 of the way.
    EXPECT_LT(gSet.sweepCylinderXZ(10, 0, 10, 0, 1, 1, 3), 1.0f);
    gSet.ignore(nullptr);
    EXPECT_EQ(gSet.ignoreCount, 0);
    gSet.ignore(box.get());
    EXPECT_EQ(gSet.ignoreCount, 1);
    EXPECT_FLOAT_EQ(gSet.traceLine(CVector(-10, 4, 0), CVector(10, 4, 0)), 1.01f);
}

TEST(SetQueries, ZeroSweepSkipsWorldAndOverlapIsCapped) {
    resetWorld([] {
        addFacing(CVector(1, -10, -10), CVector(1, 10, -10), CVector(1, 10, 10), CVector(1, 0, 0),
                  1);
    });
    ActorPtr cylinder = makeActor(CVector(0.5f, 0, 0), 2);
    cylinder->cylinderRadius = 0.5f;
    place({cylinder.get()});
    // A marker value: if it survives the sweep, the world's triangle at x = 1 was not consulted.
    gLastHitTriangle[0] = CVector(9, 9, 9);
    // The z move is negative zero, which must count as no movement just like plain zero.
    const float t = gSet.sweepCylinderXZ(0, 0, 0, -0.0f, 1.0f, 1, 3);
    EXPECT_EQ(gLastHitTriangle[0].x, 9.0f) << "the world geometry was asked";
    EXPECT_LE(t, -0.001f);
    EXPECT_EQ(gSet.hitActor, cylinder.get());
    EXPECT_NEAR(gSet.hitNormal.x, -1.0f, 1e-6f);
    // Barely touching: the penetration is capped at -0.001.
    cylinder->setPosition(CVector(1.4999f, 0, 0), CVector(0, 0, 0));
    // The axes are 1.4999 apart and the radii add up to 1.5, so the raw depth of about -0.0001
    // becomes -0.001.
    EXPECT_FLOAT_EQ(gSet.sweepCylinderXZ(0, 0, 0, 0, 1.0f, 1, 3), -0.001f);
    // A cylinder out of the query's height range takes no part.
    EXPECT_FLOAT_EQ(gSet.sweepCylinderXZ(0, 0, 0, 0, 1.0f, 9, 12), 1.01f);
}

TEST(SetQueries, SweepMeetsCylinderAndBox) {
    emptyLevel();
    ActorPtr cylinder = makeActor(CVector(10, 0, 0), 2);
    place({cylinder.get()});
    // Radius 1 + 2 = 3: contact when the axis reaches x = 7.
    EXPECT_NEAR(gSet.sweepCylinderXZ(0, 0, 10, 0, 1.0f, 1, 3), 0.7f, 1e-6f);
    EXPECT_NEAR(gSet.hitNormal.x, -1.0f, 1e-6f);
    ActorPtr box = makeActor(CVector(10, 0, 0), 1);
    place({box.get()});
    // Box face at x = 6, radius 1: contact at x = 5.
    EXPECT_NEAR(gSet.sweepCylinderXZ(0, 0, 10, 0, 1.0f, 1, 3), 0.5f, 1e-5f);
    EXPECT_EQ(gSet.hitActor, box.get());
    EXPECT_NEAR(gSet.hitNormal.x, -1.0f, 1e-5f);
}

TEST(SetQueries, FloorsOfActors) {
    floorLevel();
    ActorPtr box = makeActor(CVector(0, 0, 0), 1);
    ActorPtr spike = makeActor(CVector(20, 0, 0), 1);
    spike->record = &gTypeCSpike;
    ActorPtr cylinder = makeActor(CVector(-20, 0, 0), 2);
    place({box.get(), spike.get(), cylinder.get()});
    EXPECT_NEAR(gSet.getFloorHeight(CVector(0, 9, 0), 0.0f), 8.0f, 1e-5f);
    EXPECT_EQ(gSet.hitActor, box.get());
    EXPECT_NEAR(gSet.hitNormal.y, 1.0f, 1e-6f);
    EXPECT_EQ(gSet.hitGroundType, 7);
    // The spike has the same box as the first actor, but its class record keeps it from serving as
    // a floor, so the ground at 0 answers.
    EXPECT_NEAR(gSet.getFloorHeight(CVector(20, 9, 0), 0.0f), 0.0f, 1e-5f);
    EXPECT_EQ(gSet.hitActor, nullptr);
    EXPECT_EQ(gSet.hitGroundType, 5);
    // A cylinder gives no floor either, although its top at 8 lies just under the point.
    EXPECT_NEAR(gSet.getFloorHeight(CVector(-20, 9, 0), 0.5f), 0.0f, 1e-5f);
    EXPECT_EQ(gSet.hitActor, nullptr);
}

TEST(SetQueries, CeilingUnderOpenSky) {
    emptyLevel();
    // With nothing overhead the answer is the point's own height plus 151.51, not a special value.
    EXPECT_NEAR(gSet.getCeilingHeight(CVector(3, 12, 4)), 12.0f + 151.51f, 1e-3f);
    ActorPtr box = makeActor(CVector(3, 20, 4), 1);
    place({box.get()});
    EXPECT_NEAR(gSet.getCeilingHeight(CVector(3, 12, 4)), 20.0f, 1e-3f);
}

TEST(SetQueries, UnderWater) {
    emptyLevel();
    ActorPtr water = makeActor(CVector(0, 0, 0), 0);
    water->record = &gTypeCWaterActor;
    place({water.get()});
    // The water box spans -4 to 4 in x and z and 0 to 8 in y, edges included, and also reaches 10
    // below its bottom: y = -10 is inside, -10.5 is not.
    struct SCase {
        CVector point;
        int inside;
    } cases[] = {
        {CVector(0, 4, 0), 1},      {CVector(4, 8, 4), 1},     {CVector(0, -10, 0), 1},
        {CVector(0, -10.5f, 0), 0}, {CVector(4.01f, 4, 0), 0}, {CVector(0, 8.01f, 0), 0},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(gSet.isUnderWater(c.point), c.inside) << c.point.x << " " << c.point.y;
    // The global level holds everywhere, even at x = 100, far from the water actor.
    gWater.height = 20.0f;
    EXPECT_EQ(gSet.isUnderWater(CVector(100, 19, 100)), 1);
    EXPECT_EQ(gSet.isUnderWater(CVector(100, 21, 100)), 0);
    gWater.height = 0.0f;
}

TEST(SetQueries, Trajectory) {
    floorLevel();
    // Falling 16 units from rest in 1 second means a pull of 32 units per second squared: 32 * 1 *
    // 1 / 2 = 16.
    EXPECT_NEAR(gSet.traceTrajectory(CVector(0, 16, 0), CVector(0, 0, 0)), 1.0f, 1e-4f);
    // The floor ends at x = 50, so this fall meets nothing and gives -1.
    EXPECT_EQ(gSet.traceTrajectory(CVector(1000, 16, 0), CVector(0, 0, 0)), -1.0f);
}

TEST(SetQueries, StackSavesAndRestoresTheState) {
    emptyLevel();
    gSet.setRayTypeLaser(1, 2, 3, 4);
    ActorPtr box = makeActor(CVector(0, 0, 0), 1);
    gSet.ignore(box.get());
    gSet.pushRaytraceState();
    gSet.resetRayQuery();
    // Type 2 differs from the laser's type 3, so a pop that failed to restore the type would show.
    gSet.setRayType(2);
    gSet.popRaytraceState();
    EXPECT_EQ(gSet.rayType, 3);
    EXPECT_EQ(gSet.laserParams[3], 4);
    EXPECT_EQ(gSet.ignoreCount, 1);
    EXPECT_EQ(gSet.ignoreList[0], box.get());
    EXPECT_EQ(gRaytraceStack.depth, 0);
    // Characters are skipped on request.
    place({box.get()});
    box->record = &gTypeCHostage;
    gSet.resetRayQuery();
    EXPECT_EQ(gSet.isIgnored(box.get()), 0);
    gSet.ignoreCharacters();
    // The expected value comes from the class records, so the test follows the class tree instead
    // of assuming that a hostage is a character.
    EXPECT_EQ(gSet.isIgnored(box.get()), isActorKindOf(box.get(), gTypeCCharacter.hash));
}

TEST(SetQueries, SegmentDamageReachesEveryCharacter) {
    emptyLevel();
    ActorPtr a = makeActor(CVector(0, 0, 0), 2), b = makeActor(CVector(50, 0, 0), 2);
    ActorPtr crate = makeActor(CVector(5, 0, 0), 1);
    // The record is set before place, because the character list is built there from the actors'
    // classes.
    crate->record = &gTypeCSpike;
    place({a.get(), crate.get(), b.get()});
    ASSERT_EQ(gSet.characters.count, 2);
    gSet.ignore(a.get()); // not consulted
    SDamageInfo damage;
    damage.amount = 10.0f;
    // The segment is only 1 unit long and b stands at x = 50, yet b is called too: the set leaves
    // it to each character to decide whether it is hit.
    gSet.damageCharactersAlongSegment(CVector(0, 1, 0), CVector(1, 1, 0), damage);
    EXPECT_EQ(a->segmentDamages, 1);
    EXPECT_EQ(b->segmentDamages, 1);
    EXPECT_EQ(crate->segmentDamages, 0);
    // Each test actor zeroes the amount it receives, so an intact 10 proves that the caller's
    // record was not passed on directly.
    EXPECT_EQ(damage.amount, 10.0f);
}

TEST(SetQueries, FatalReports) {
    struct SCase {
        const char* text;
        std::function<void()> body;
    } cases[] = {
        {"CMorvexSet::ignore - ignore list is full",
         [] {
             emptyLevel();
             ActorPtr a = makeActor(CVector(0, 0, 0), 1);
             // The same actor is added 11 times; repeats must take up a slot each, or the list
             // would never fill.
             for (int i = 0; i < 11; ++i) gSet.ignore(a.get());
         }},
        {"CMorvexSet::setRayType - use setRayTypeLaser", [] { gSet.setRayType(3); }},
        {"CMorvexSet::pushRaytraceState - stack full",
         [] {
             for (int i = 0; i < 6; ++i) gSet.pushRaytraceState();
         }},
        {"CMorvexSet::popRaytraceState - stack empty", [] { gSet.popRaytraceState(); }},
        {"Invalid collision type!",
         [] {
             emptyLevel();
             ActorPtr a = makeActor(CVector(0, 0, 0), 4);
             place({a.get()});
             // The point is far from the actor, so the bad type must be reported even where
             // distance alone would rule the actor out.
             gSet.getFloorHeight(CVector(1e8f, 1e8f, 1e8f), 1.0f);
         }},
        {"Invalid collision type!",
         [] {
             emptyLevel();
             ActorPtr a = makeActor(CVector(0, 0, 0), 4);
             place({a.get()});
             gSet.sweepCylinderXZ(1e8f, 1e8f, 1, 0, 1, 1e8f - 100, 1e8f + 100);
         }},
        {"CMorvexActor::rayIntersect - Invalid collision type!",
         [] {
             emptyLevel();
             ActorPtr a = makeActor(CVector(0, 0, 0), 4);
             place({a.get()});
             // Floats near 1e8 are 8 apart, so the end lands 8 units away and the segment keeps a
             // length.
             gSet.traceLine(CVector(1e8f, 1e8f, 1e8f), CVector(1e8f + 10, 1e8f, 1e8f));
         }},
        {"info.keyFramedModelInstancePtr != NULL, but plain.kfm doesn't have exact collision",
         [] {
             floorLevel();
             static CKeyFramedModel model;
             // The report quotes this name, so it must match the expected text above.
             std::strcpy(model.name, "plain.kfm");
             static CKeyFramedModelInstance instance;
             instance.model = &model;
             ActorPtr a = makeActor(CVector(0, 0, 0), 1);
             // The actor hands this instance out through getCollisionType, which makes the floor
             // query want exact collision from a model that has none.
             a->keyFramed = &instance;
             place({a.get()});
             gSet.getFloorHeight(CVector(0, 9, 0), 0.0f);
         }},
    };
    for (const SCase& c : cases)
        EXPECT_THAT(testhome::fatalTextOf(c.body), HasSubstr(c.text)) << c.text;
}

} // namespace
