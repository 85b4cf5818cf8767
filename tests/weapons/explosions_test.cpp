// explosions_test.cpp - explosions, their blast zone, craters and thrown dynamite at a fixed step
// of 1/60 s: the blast of the earlier explosion, its half second and its push, crater corners on
// a slope, fuses through the adder and through create, the fatal toss type and craters that
// smoke on after a save and load.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "tests/support/fatalchild.h"
#include "tests/support/textdamage.h"
#include "tests/support/written.h"
#include "tests/weapons/effecttest.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using effecttest::advance;
using effecttest::countPlayed;

// gFire is one global pool shared by the tests, so each test starts from freshStart and ends with
// finish; otherwise checks on fixed slots such as explosions[0] would see records of an earlier
// test.
class Explosions : public testing::Test {
protected:
    void SetUp() override { effecttest::freshStart(); }
    void TearDown() override { effecttest::finish(); }
};

// Pool records stay in place after their end, so a life above zero is what marks an explosion as
// live.
int liveExplosions() {
    int n = 0;
    for (const CExplosion& e : gFire.explosions) n += e.life > 0.0f;
    return n;
}

TEST_F(Explosions, AnExplosionShakesSoundsThrowsDebrisAndLeavesACrater) {
    gFire.explode(CVector(2, 1, 3), 8.0f, 100.0f, 4.0f);
    const CExplosion& e = gFire.explosions[0];
    EXPECT_EQ(e.life, 1.0f);
    EXPECT_EQ(e.size, 8.0f);
    EXPECT_EQ(e.damage, 100.0f);
    EXPECT_EQ(countPlayed("xplode?.wav @ 6.0"), 1);
    // Ten rocks are thrown and the five debris models are handed out in turn, so each model
    // appears twice.
    ASSERT_EQ(gFire.rockNext, 10);
    for (int i = 0; i < 10; ++i) {
        const CRock& rock = gFire.rocks[i];
        EXPECT_EQ(rock.model, &gFire.debrisModels[i % 5]);
        EXPECT_EQ(rock.position.y, 2.0f) << "one above the explosion";
        EXPECT_NEAR(rock.velocity.length(), 30.0f, 1e-3f);
        // The lower bound is 30 x sin 45 degrees, about 21.2: a rock leaves at 45 degrees or
        // steeper, never flat along the floor.
        EXPECT_GE(rock.velocity.y, 30.0f * std::sin(3.14159265f / 4.0f) - 1e-3f);
    }
    const CCrater& crater = gFire.craters[0];
    EXPECT_EQ(crater.active, 1);
    EXPECT_EQ(crater.centre.y, 0.0f) << "on the floor";
    // The explosion stands at x = 2 and the crater's size is 4, so this corner lies at 2 + 4 = 6.
    // It is raised 0.15 above the floor while the centre stays on it.
    EXPECT_EQ(crater.corners[2].x, 6.0f);
    EXPECT_EQ(crater.corners[2].y, 0.15f);
    // One second of life is 60 steps; the 61st keeps rounding in the subtraction from deciding the
    // result.
    advance(61);
    EXPECT_EQ(liveExplosions(), 0);
}

TEST_F(Explosions, TheBlastIsTheEarlierExplosionsForHalfASecondAndPushesFortyAway) {
    // Both centres are about 2.06 from the point asked about, sqrt(0.25 + 4), within the reach of
    // 2.5. With equal distances and different damage, the answer shows that pool order decides,
    // not nearness.
    gFire.explode(CVector(0, 1, 0), 4.0f, 100.0f, 1.0f);
    gFire.explode(CVector(1, 1, 0), 4.0f, 50.0f, 1.0f);
    CVector push(7, 7, 7);
    float damage = -1.0f;
    // Within 4 x 0.5 + 0.5 of both.
    ASSERT_EQ(gFire.getBlastAt(CVector(0.5f, 3, 0), 0.5f, &push, &damage), 1);
    EXPECT_EQ(damage, 100.0f) << "the first in the pool answers";
    EXPECT_NEAR(push.length(), 40.0f, 1e-4f);
    EXPECT_NEAR(push.y / push.x, 2.0f / 0.5f, 1e-4f) << "away from the first's centre";
    // Out of reach: nothing written.
    push = CVector(7, 7, 7);
    // The point is 3.0 from the first centre and about 3.16 from the second, both beyond 2.5. The
    // 7 put into push must survive, so callers may rely on their values staying as they were on a
    // miss.
    EXPECT_EQ(gFire.getBlastAt(CVector(0, 1, 3.0f), 0.5f, &push, &damage), 0);
    EXPECT_EQ(push.x, 7.0f);
    // The very centre is pushed straight up.
    ASSERT_EQ(gFire.getBlastAt(CVector(0, 1, 0), 0.0f, &push, nullptr), 1);
    EXPECT_EQ(push.x, 0.0f);
    EXPECT_EQ(push.y, 40.0f);
    EXPECT_EQ(push.z, 0.0f);
    advance(29); // life 0.5166
    EXPECT_EQ(gFire.getBlastAt(CVector(0, 1, 0), 0.0f, nullptr, nullptr), 1);
    advance(1); // life 0.5 (or just above): one more step ends the zone
    advance(1);
    EXPECT_EQ(gFire.getBlastAt(CVector(0, 1, 0), 0.0f, nullptr, nullptr), 0);
    EXPECT_EQ(liveExplosions(), 2) << "the sprite lives on";
}

TEST_F(Explosions, ACraterOnASlopeFlattensTheCornersMoreThanOneFromItsCentre) {
    // Floors under the four corners of a crater of size 2 at (0, 6, 0): -x lies 0.8 higher,
    // +x 1.5 higher; the centre stands on the floor at 1.
    querytest::resetWorld([] {
        chartest::addRect(1.0f, -1.0f, 1.0f, -5.0f, 5.0f);
        chartest::addRect(1.8f, -5.0f, -1.0f, -5.0f, 5.0f);
        chartest::addRect(2.5f, 1.0f, 5.0f, -5.0f, 5.0f);
    });
    // The crater is asked for at y = 6 and drops to the floor at 1. Corners 0 and 3 find the floor
    // at 1.8, only 0.8 away, and get 1.8 + 0.15 = 1.95. Corners 1 and 2 find it at 2.5, which is
    // 1.5 away, so they take the centre's height of 1.0 without the lift.
    gFire.addCrater(CVector(0, 6, 0), 2.0f);
    const CCrater& c = gFire.craters[0];
    EXPECT_EQ(c.centre.y, 1.0f);
    struct SCase {
        int corner;
        float x, y;
    } const cases[] = {{0, -2.0f, 1.95f}, {1, 2.0f, 1.0f}, {2, 2.0f, 1.0f}, {3, -2.0f, 1.95f}};
    for (const SCase& k : cases) {
        EXPECT_EQ(c.corners[k.corner].x, k.x) << k.corner;
        EXPECT_NEAR(c.corners[k.corner].y, k.y, 1e-5f) << k.corner;
    }
    // The smoke points ignore the slope: they all take the centre's height and lie within 1 of it
    // along x and z.
    for (const CVector& p : c.smokePoints) {
        EXPECT_EQ(p.y, 1.0f);
        EXPECT_LE(std::fabs(p.x), 1.0f);
        EXPECT_LE(std::fabs(p.z), 1.0f);
    }
}

TEST_F(Explosions, ACraterWaitsATenthThenBakesOnceAndSmokesEveryFifthOfASecond) {
    gFire.addCrater(CVector(0, 1, 0), 2.0f);
    CCrater& c = gFire.craters[0];
    // Six steps make exactly 0.1 s, which is not yet past the delay; the seventh sets waiting,
    // which then stays set until a marking draw.
    advance(6);
    EXPECT_EQ(c.waiting, 0);
    advance(1);
    EXPECT_EQ(c.waiting, 1);
    EXPECT_EQ(c.bakeDelay, 0.0f);
    EXPECT_EQ(gFire.smokeNext, 0);
    advance(6); // 13 steps: past 0.2 s
    ASSERT_EQ(gFire.smokeNext, 3);
    EXPECT_EQ(gFire.smoke[0].size, 1.0f);
    EXPECT_EQ(gFire.smoke[0].velocity.y, 1.0f);
    gFire.renderBulletHoles(0, 0);
    EXPECT_EQ(c.waiting, 1) << "drawn without marking";
    // Only a pass with the second argument set clears waiting, so the crater is baked once; the
    // pass before it left the flag alone.
    gFire.renderBulletHoles(0, 1);
    EXPECT_EQ(c.waiting, 0);
}

TEST_F(Explosions, AReusedCraterRecordIsDrawnOnceMoreByTheNextPassOfNewDecals) {
    // Filling the pool exactly replaces nothing. One crater more reuses slot 0, whose old record
    // is kept in replacedCraters until the next marking pass has drawn it.
    for (int i = 0; i < FIRE_CRATER_COUNT; ++i) gFire.addCrater(CVector(float(i), 1, 0), 1.0f);
    EXPECT_EQ(gFire.replacedCraters[0].active, 0);
    gFire.addCrater(CVector(-5, 1, 0), 1.0f);
    EXPECT_EQ(gFire.replacedCraters[0].active, 1);
    EXPECT_EQ(gFire.replacedCraters[0].centre.x, 0.0f) << "the old crater";
    EXPECT_EQ(gFire.craters[0].centre.x, -5.0f);
    gFire.renderBulletHoles(0, 1);
    EXPECT_EQ(gFire.replacedCraters[0].active, 0);
}

TEST_F(Explosions, AFuseOfZeroEndsAtTheFirstAdvanceThroughTheAdderAndAfterFiveSecondsByCreate) {
    const CVector angles(0, 0, 0), velocity(0, 0, 0);
    gFire.addToss(CVector(0, 0.5f, 0), angles, velocity, 0.0f, 0);
    // The adder turns a zero fuse into a tiny positive one, so it is still burning when added and
    // the first step of 1/60 s takes it past zero.
    EXPECT_EQ(gFire.tosses[0].fuse, 0.0001f);
    advance(1);
    EXPECT_EQ(gFire.tosses[0].fuse <= 0.0f, true);
    ASSERT_EQ(liveExplosions(), 1);
    EXPECT_EQ(gFire.explosions[0].size, 16.0f);
    EXPECT_EQ(gFire.explosions[0].damage, 100.0f);
    EXPECT_EQ(gFire.craters[0].corners[2].x - gFire.craters[0].centre.x, 4.0f);

    gFire.reset();
    CToss& toss = gFire.tosses[0];
    // Calling create directly takes zero to mean the default of five seconds, unlike the adder
    // above.
    toss.create(0, CVector(0, 3, 0), angles, CVector(1, 8, 0), 0.0f);
    EXPECT_EQ(toss.fuse, 5.0f);
    EXPECT_EQ(toss.body.angularVelocity.x, 3.0f * 3.14159265f);
    EXPECT_EQ(toss.body.mass, 1.0f / 32.0f);
    // 299 steps leave about 1/60 s on the fuse. The toss is stepped by itself here, without the
    // rest of the pool.
    for (int i = 0; i < 5 * 60 - 1; ++i) toss.step(effecttest::DT);
    EXPECT_GT(toss.fuse, 0.0f);
    EXPECT_EQ(liveExplosions(), 0);
    EXPECT_EQ(gFire.sparkNext, (5 * 60 - 1) % FIRE_SPARK_COUNT)
        << "a spark at the lit end each step";
    // Rounding over 300 subtractions may leave a sliver of fuse, so one or two steps are allowed;
    // the check keeps a toss that has ended from being stepped again.
    for (int i = 0; i < 2; ++i)
        if (toss.fuse > 0.0f) toss.step(effecttest::DT);
    EXPECT_LE(toss.fuse, 0.0f);
    EXPECT_EQ(liveExplosions(), 1);
}

TEST_F(Explosions, ATossOfAnotherTypeStopsWithItsText) {
    // Type 0 is the one the other tests create; type 1 must end in the fatal error, so the call
    // runs inside fatalTextOf, which hands back the text.
    const std::string text = testhome::fatalTextOf([] {
        gFire.tosses[0].create(1, CVector(0, 3, 0), CVector(0, 0, 0), CVector(0, 0, 0), 1.0f);
    });
    EXPECT_NE(text.find("CToss::create - invalid toss type."), std::string::npos) << text;
}

TEST_F(Explosions, ASavedAndLoadedCraterKeepsSmokingEveryFifthOfASecond) {
    gFire.addCrater(CVector(3, 1, -2), 2.0f);
    // Twenty steps take the crater past its first wait and its first puffs, so a crater already
    // smoking is saved. The reset before loading ensures that what follows comes from the saved
    // text.
    advance(20);
    const std::string saved = written::textOf([](std::FILE* f) { gFire.saveState(f); });
    gFire.reset();
    std::FILE* in = textdamage::streamOf(saved);
    ASSERT_EQ(gFire.loadState(in), 1);
    std::fclose(in);
    ASSERT_EQ(gFire.craters[0].active, 1);
    EXPECT_EQ(gFire.craters[0].centre.x, 3.0f);
    const int before = gFire.smokeNext;
    // Sixty steps are one second: five intervals of 0.2 s with three puffs each give 15.
    advance(60);
    EXPECT_EQ(gFire.smokeNext - before, 15) << "three puffs five times a second";
}

} // namespace
