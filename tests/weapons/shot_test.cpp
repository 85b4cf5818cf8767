// shot_test.cpp - laser shots through a test set (a wall, facing mirrors, a pass-through trigger,
// water, a friendly character) counted in the beam segments they add, and ricochets: the holes
// they leave or not, the ring of 256 holes, the smoke and sparks, the ricochet sounds and holes
// stuck to a moving actor that goes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/mission.h"
#include "foundation/crandom.h"
#include "game/game.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "tests/weapons/lasertest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firesystem.h"
#include "weapons/shot.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using querytest::CShapeActor;

constexpr float WALL_Z = 50.0f;

using lasertest::CLaserTarget;
using lasertest::FACING_BACK;
using lasertest::FACING_UP;
using lasertest::makeTarget;

// A wall across z = 50 facing the origin, and a floor far below.
void buildWorld() {
    const CVector towardWall(0, 0, 1);
    querytest::addFacing(CVector(-50, -50, WALL_Z), CVector(50, -50, WALL_Z),
                         CVector(50, 50, WALL_Z), towardWall, 3);
    querytest::addFacing(CVector(-50, -50, WALL_Z), CVector(50, 50, WALL_Z),
                         CVector(-50, 50, WALL_Z), towardWall, 3);
    querytest::addFloor(-60.0f, -60.0f, 60.0f, 2);
}

class Shots : public testing::Test {
protected:
    void SetUp() override {
        gSit->init();
        querytest::resetWorld(buildWorld);
        gFire.reset();
        gFire.advance(); // the laser list empty
    }
    void TearDown() override {
        gFire.reset();
        gFire.advance();
        gSet.actors.clear();
        gSet.buildActorLists();
        gSet.buildCollisionList();
        gSet.resetRayQuery();
        gSit->init();
    }

    static std::vector<CLaserBeam> segments() {
        return std::vector<CLaserBeam>(gFire.lasers, gFire.lasers + gFire.laserCount);
    }
};

float lengthOf(const CLaserBeam& b) { return vecSub(b.end, b.start).length(); }

} // namespace

TEST_F(Shots, LaserBeamsThroughTheTestSet) {
    // Facing mirrors at x = 0 (z = 10 and 30), a pass-through trigger at x = 20, water at
    // x = 40 (y = -10), a friendly character at x = 60 (z = 20), the wall at z = 50.
    auto mirrorNear = makeTarget(CVector(0, 0, 10), CVector(0, 0, 0), 1.0f, 0.0f, false);
    auto mirrorFar = makeTarget(CVector(0, 0, 30), FACING_BACK, 1.0f, 0.0f, false);
    auto trigger = makeTarget(CVector(20, 0, 20), FACING_BACK, 0.0f, 1.0f, true);
    auto water = makeTarget(CVector(40, -10, 0), FACING_UP, 0.3f, 0.8f, false);
    auto buddy = makeTarget(CVector(60, 0, 20), FACING_BACK, 0.0f, 0.0f, false, true);
    querytest::place({mirrorNear.get(), mirrorFar.get(), trigger.get(), water.get(), buddy.get()});
    CLaserTarget* const all[] = {mirrorNear.get(), mirrorFar.get(), trigger.get(), water.get(),
                                 buddy.get()};
    struct SCase {
        const char* what;
        CVector start, beam;
        std::vector<float> lengths;     // of the segments in the order added (children first)
        std::vector<float> intensities; // the same
        int hits[5];                    // of the actors above
        int green;                      // of the colour afterwards, in the caller's record too
    } cases[] = {
        {"into nothing", CVector(100, 0, 0), CVector(0, 0, -20), {20}, {1}, {0, 0, 0, 0, 0}, 0},
        {"wall", CVector(-30, 0, 0), CVector(0, 0, 100), {50}, {1}, {0, 0, 0, 0, 0}, 0},
        {"mirrors",
         CVector(0, 0, 15),
         CVector(0, 0, 100),
         {20, 20, 15},
         {1, 1, 1},
         {1, 2, 0, 0, 0},
         0},
        {"trigger", CVector(20, 0, 0), CVector(0, 0, 100), {50}, {1}, {0, 0, 1, 0, 0}, 0},
        {"water",
         CVector(40, 0, 0),
         CVector(0, -20, 0),
         {20, 20, 10},
         {0.3f, 0.8f, 1},
         {0, 0, 0, 1, 0},
         0},
        {"friend", CVector(60, 0, 0), CVector(0, 0, 100), {20}, {1}, {0, 0, 0, 0, 1}, 255},
    };
    for (const SCase& c : cases) {
        gFire.advance();
        for (CLaserTarget* t : all) t->hits = 0;
        gSet.resetRayQuery();
        SLaserInfo info;
        info.showSpot = 1;
        info.checkFriend = 1;
        gFire.traceShot(c.start, c.beam, info, 0);
        const std::vector<CLaserBeam> got = segments();
        ASSERT_EQ(got.size(), c.lengths.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(lengthOf(got[i]), c.lengths[i], 1e-3f) << c.what << " " << i;
            EXPECT_FLOAT_EQ(got[i].intensity, c.intensities[i]) << c.what << " " << i;
        }
        // The shot's own segment comes last and starts at the start.
        EXPECT_EQ(vecSub(got.back().start, c.start).length(), 0.0f) << c.what;
        for (int k = 0; k < 5; ++k) EXPECT_EQ(all[k]->hits, c.hits[k]) << c.what << " " << k;
        EXPECT_EQ(info.green, c.green) << c.what;
        EXPECT_EQ(got.back().green, c.green * 128) << c.what;
        EXPECT_EQ(gRaytraceStack.depth, 0) << c.what;
    }
}

TEST_F(Shots, AMissDrawsTheWholeBeamWithItsSpotFacingBack) {
    SLaserInfo info;
    info.showSpot = 1;
    info.intensity = 0.5f;
    info.width = 0.07f;
    gFire.traceShot(CVector(1, 2, 3), CVector(0, 0, -20), info, 0);
    ASSERT_EQ(gFire.laserCount, 1);
    const CLaserBeam& beam = gFire.lasers[0];
    EXPECT_EQ(beam.end.z, -17.0f);
    EXPECT_EQ(beam.spotIntensity, 0.5f);
    EXPECT_EQ(beam.width, 0.07f);
    EXPECT_EQ(beam.spotNormal.z, 1.0f);
    // Beyond depth 2 nothing is traced.
    gFire.traceShot(CVector(1, 2, 3), CVector(0, 0, -20), info, 3);
    EXPECT_EQ(gFire.laserCount, 1);
}

TEST_F(Shots, SpotsKeepWhatTheChildrenLeaveAndTheIncidenceIsHandedOver) {
    auto trigger = makeTarget(CVector(0, 0, 20), FACING_BACK, 0.0f, 1.0f, true);
    auto water = makeTarget(CVector(0, -10, 0), FACING_UP, 0.3f, 0.8f, false);
    querytest::place({trigger.get(), water.get()});
    SLaserInfo info;
    info.showSpot = 1;
    gFire.traceShot(CVector(0, 0, 0), CVector(0, 0, 100), info, 0);
    ASSERT_EQ(gFire.laserCount, 1);
    EXPECT_EQ(gFire.lasers[0].spotIntensity, 1.0f); // the wall's spot, past the trigger
    // The incidence: the unit direction dotted with the beam (its length 100), so 0.
    EXPECT_EQ(trigger->seenIncidence, 0.0f);
    EXPECT_EQ(info.incidence, 0.0f);
    EXPECT_EQ(info.localHit.z, 0.0f); // the hit in the trigger's frame: its plane

    gFire.advance();
    gSet.resetRayQuery();
    SLaserInfo wet;
    wet.showSpot = 1;
    gFire.traceShot(CVector(0, 0, 0), CVector(0, -0.5f, 0), wet, 0); // a beam shorter than 1
    EXPECT_FLOAT_EQ(water->seenIncidence, -1.0f);                    // it reaches no water
    gFire.advance();
    gSet.resetRayQuery();
    gFire.traceShot(CVector(0, 0, 0), CVector(0, -20, 0), wet, 0);
    const std::vector<CLaserBeam> got = segments();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_GT(got[0].end.y, got[0].start.y); // mirrored up
    EXPECT_LT(got[1].end.y, -10.0f);         // on down past the surface
    // The spot keeps what neither child took: (1 - 0.3) 0.25 (1 - 0.8) 0.25.
    EXPECT_FLOAT_EQ(got[2].spotIntensity, 0.7f * 0.25f * 0.2f * 0.25f);
}

TEST_F(Shots, AFriendHitFirstTurnsACheckingBeamYellow) {
    struct SCase {
        bool check;
        bool viaMirror; // the friend is met at depth 1
        int red, green, blue;
    } cases[] = {
        {true, false, 255, 255, 0},
        {false, false, 255, 0, 0},
        {true, true, 255, 0, 0},
    };
    for (const SCase& c : cases) {
        gFire.advance();
        auto buddy = makeTarget(CVector(0, 0, 20), FACING_BACK, 0.0f, 0.0f, false, true);
        auto mirror = makeTarget(CVector(0, 0, 10), FACING_BACK, 1.0f, 0.0f, false);
        querytest::place({buddy.get(), mirror.get()});
        gSet.resetRayQuery();
        SLaserInfo info;
        info.checkFriend = c.check;
        // Towards the buddy from in front, or into the mirror from behind the buddy's back.
        if (c.viaMirror)
            gFire.traceShot(CVector(0, 0, 25), CVector(0, 0, -100), info, 0);
        else
            gFire.traceShot(CVector(0, 0, 15), CVector(0, 0, 100), info, 0);
        EXPECT_EQ(info.red, c.red);
        EXPECT_EQ(info.green, c.green);
        EXPECT_EQ(info.blue, c.blue);
        EXPECT_EQ(gFire.lasers[gFire.laserCount - 1].green, c.green * 128);
        EXPECT_EQ(buddy->hits, c.viaMirror ? 0 : 1);
    }
}

// --- Ricochets ---------------------------------------------------------------------------------

namespace {

// The camera at the point looking along +z, so that a sphere there is in its range (and one
// behind it is not).
void cameraAt(const CVector& at) {
    fixedPointOf(at, gSetCamera.fixedPosition);
    for (int i = 0; i < 9; ++i) gSetCamera.fixedRotation[i] = i % 4 == 0 ? 65536 : 0;
}

int liveSmoke() {
    int n = 0;
    for (const CSmokeParticle& s : gFire.smoke) n += s.active ? 1 : 0;
    return n;
}
int liveSparks() {
    int n = 0;
    for (const CSpark& s : gFire.sparks) n += s.life > 0.0f ? 1 : 0;
    return n;
}

// A seed of the C-library generator whose first draw makes a one-in-six chance hold.
uint32_t seedForChance() {
    for (uint32_t seed = 1;; ++seed) {
        grimSrand(seed);
        if (float(grimRand()) / 32767.0f < 1.0f / 6.0f) return seed;
    }
}

class CMovingActor : public CShapeActor {
public:
    int isMover() override { return 1; }
};

} // namespace

TEST_F(Shots, RicochetsLeaveHolesOnWallsOnly) {
    const CVector wallNormal(0, 0, -1);
    struct SCase {
        const char* what;
        CVector hit, normal;
        int groundType;
        int holes, smoke, sparks;
    } cases[] = {
        {"wall", CVector(0, 0, 50), wallNormal, 3, 1, 8, 0},
        {"floor", CVector(0, -60, 10), CVector(0, 1, 0), 2, 0, 8, 8},
        {"slanted wall", CVector(0, 0, 50), CVector(0, 0.19f, -0.98f), 5, 1, 8, 8},
        {"ceiling", CVector(0, 0, 50), CVector(0, -0.2f, -0.98f), 8, 0, 8, 8},
    };
    for (const SCase& c : cases) {
        gFire.reset();
        cameraAt(c.hit);
        gFire.ricochet(c.hit, c.normal, c.groundType, nullptr);
        EXPECT_EQ(gFire.bulletHoleCount, c.holes) << c.what;
        EXPECT_EQ(liveSmoke(), c.smoke) << c.what;
        EXPECT_EQ(liveSparks(), c.sparks) << c.what;
        if (c.holes) {
            const CVector off = vecSub(gFire.bulletHoles[0].position, c.hit);
            EXPECT_NEAR(off.length(), 0.1f * c.normal.length(), 1e-4f) << c.what;
            EXPECT_EQ(gFire.bulletHoles[0].isNew, 1);
        }
    }
    // Out of the camera's range: the hole, but no smoke and no sparks.
    gFire.reset();
    cameraAt(CVector(0, 0, 500)); // looking away
    gFire.ricochet(CVector(0, 0, 50), wallNormal, 2, nullptr);
    EXPECT_EQ(gFire.bulletHoleCount, 1);
    EXPECT_EQ(liveSmoke() + liveSparks(), 0);
    // A static actor takes no hole; a moving one does.
    CShapeActor still;
    gFire.ricochet(CVector(10, 0, 50), wallNormal, 2, &still);
    EXPECT_EQ(gFire.bulletHoleCount, 1);
}

TEST_F(Shots, HolesKeepTheirSpacingAndTheRingItsOldest) {
    cameraAt(CVector(0, 0, 500)); // looking away
    const CVector wallNormal(0, 0, -1);
    gFire.ricochet(CVector(0, 0, 50), wallNormal, 3, nullptr);
    const CVector first = gFire.bulletHoles[0].position; // (0, 0, 49.9)
    struct SCase {
        float away;
        int count;
    } cases[] = {{0.24f, 1}, {0.241f, 2}};
    for (const SCase& c : cases) {
        // A hit whose distance from the first hole's position is `away`, on the wall plane's
        // side of it.
        const CVector hit(first.x + c.away * 0.6f, first.y + c.away * 0.8f, first.z);
        gFire.ricochet(hit, wallNormal, 3, nullptr);
        EXPECT_EQ(gFire.bulletHoleCount, c.count) << c.away;
    }
    gFire.reset();
    for (int i = 0; i < FIRE_BULLET_HOLE_COUNT + 1; ++i)
        gFire.ricochet(CVector(float(i), 0, 50), wallNormal, 3, nullptr);
    EXPECT_EQ(gFire.bulletHoleCount, FIRE_BULLET_HOLE_COUNT);
    EXPECT_EQ(gFire.bulletHoles[0].position.x, float(FIRE_BULLET_HOLE_COUNT));
    EXPECT_EQ(gFire.bulletHoles[1].position.x, 1.0f);
    EXPECT_EQ(gFire.bulletHoleNext, 1);
}

TEST_F(Shots, RicochetSoundsFollowTheGroundType) {
    weapontest::CHeardSounds heard;
    cameraAt(CVector(0, 0, 500)); // looking away
    struct SCase {
        int groundType;
        const char* sound; // null: none
    } cases[] = {
        {2, "ric-ct!?.wav"}, {8, "ric-ct!?.wav"}, {5, "ric-mt!?.wav"}, {7, "ric-wd!?.wav"},
        {3, "ric-dt.wav"},   {4, "ric-dt.wav"},   {1, nullptr},        {6, nullptr},
    };
    const uint32_t seed = seedForChance();
    for (const SCase& c : cases) {
        weapontest::played().clear();
        grimSrand(seed);
        // A floor hit: no hole, so the chance is the only draw.
        gFire.ricochet(CVector(1, 2, 3), CVector(0, 1, 0), c.groundType, nullptr);
        if (!c.sound) {
            EXPECT_TRUE(weapontest::played().empty()) << c.groundType;
            continue;
        }
        ASSERT_EQ(weapontest::played().size(), 1u) << c.groundType;
        EXPECT_EQ(weapontest::played()[0].name, c.sound);
        EXPECT_EQ(weapontest::played()[0].position.y, 2.0f);
    }
    // Five draws in six stay silent.
    int heardCount = 0;
    weapontest::played().clear();
    grimSrand(7);
    for (int i = 0; i < 600; ++i) gFire.ricochet(CVector(1, 2, 3), CVector(0, 1, 0), 2, nullptr);
    heardCount = int(weapontest::played().size());
    EXPECT_GT(heardCount, 60);
    EXPECT_LT(heardCount, 140);
}

TEST_F(Shots, AHoleOnAMovingActorFollowsItAndGoesWithIt) {
    cameraAt(CVector(0, 0, 500)); // looking away
    CMovingActor* door = new ("shot_test", 1) CMovingActor;
    door->setPosition(CVector(0, 0, 40), CVector(0, 0, 0));
    gSit->addActor(door);
    gFire.ricochet(CVector(0, 1, 36), CVector(0, 0, -1), 3, door);
    ASSERT_EQ(gFire.bulletHoleCount, 1);
    EXPECT_EQ(gFire.bulletHoles[0].actor, door);
    door->setPosition(CVector(5, 0, 40), CVector(0, 0, 0));
    gFire.advance();
    EXPECT_FLOAT_EQ(gFire.bulletHoles[0].position.x, 5.0f);
    EXPECT_FLOAT_EQ(gFire.bulletHoles[0].position.z, 35.9f);
    // A free hole stays where it is, and keeps its place when the actor goes.
    gFire.ricochet(CVector(20, 0, 50), CVector(0, 0, -1), 3, nullptr);
    gSit->removeActor(door, 1);
    ASSERT_EQ(gFire.bulletHoleCount, 1);
    EXPECT_EQ(gFire.bulletHoles[0].actor, nullptr);
    EXPECT_EQ(gFire.bulletHoles[0].position.x, 20.0f);
    gFire.advance(); // nothing reads the deleted actor
    gFire.ricochet(CVector(-20, 0, 50), CVector(0, 0, -1), 3, nullptr);
    EXPECT_EQ(gFire.bulletHoleCount, 2);
    EXPECT_EQ(gFire.bulletHoles[1].position.x, -20.0f);
}
