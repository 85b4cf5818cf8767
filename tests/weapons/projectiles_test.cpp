// projectiles_test.cpp - the fire system's solid pieces at a fixed step of 1/60 s: stakes in
// water, wood and stone; fireballs burning out, hurting, lighting and bursting; rocks spinning
// with their speed; shells bouncing, clinking once and ending their spin.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/weapons/effecttest.h"

// Drives the global fire system directly: each test adds pieces through its add methods, advances
// a number of fixed steps and reads the slots, counters and recorded sounds. The fixture starts
// and finishes the shared test world, and tests that run several cases reset the system between
// them so that a new piece lands in slot 0. Gravity is set to zero where a piece has to stay clear
// of the floor. A life of exactly 0 marks a piece as finished.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using effecttest::advance;
using effecttest::countPlayed;

constexpr float PI = 3.14159265358979f;

class Projectiles : public testing::Test {
protected:
    void SetUp() override { effecttest::freshStart(); }
    void TearDown() override { effecttest::finish(); }
};

// Finished fireballs stay in the array with a life of 0, so the slots have to be filtered by life
// as well as by type.
int liveFireballs(int type) {
    int n = 0;
    for (const CFireball& f : gFire.fireballs) n += f.life > 0.0f && f.type == type;
    return n;
}

TEST_F(Projectiles, AStakeLeavesNothingInWaterSticksInWoodAndBouncesOffStone) {
    // Flying along +z, pitched down a little, into a wall facing -z.
    const CVector angles(0.3f, 0.0f, 0.0f), normal(0, 0, -1), hit(0, 2, 10);
    struct SCase {
        int groundType;
        int count;
        bool awake;
        int thuds;
    } const cases[] = {{6, 0, false, 0}, {7, 1, false, 1}, {2, 1, true, 0}, {8, 1, true, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.groundType);
        gFire.reset();
        // The recorded sounds are not part of the fire system, so its reset doesn't clear them;
        // without this the thud of one case would count in the next.
        effecttest::gPlayed.clear();
        gFire.addStake(hit, angles, normal, c.groundType);
        ASSERT_EQ(gFire.stakeCount, c.count);
        EXPECT_EQ(countPlayed("a-wood?.wav"), c.thuds);
        // With no stake added, slot 0 has nothing to say about this case.
        if (c.count == 0) continue;
        const CStake& stake = gFire.stakes[0];
        EXPECT_EQ(stake.body.awake != 0, c.awake);
        EXPECT_EQ(stake.baked, 0);
        // 0.7 back along the flight from the hit point.
        const CVector back(hit.x - stake.body.position.x, hit.y - stake.body.position.y,
                           hit.z - stake.body.position.z);
        EXPECT_NEAR(back.length(), 0.7f, 1e-4f);
        // The flight is pitched by 0.3, so only 0.7 * cos(0.3), about 0.669, of the distance back
        // lies along z.
        EXPECT_NEAR(back.z, 0.7f * std::cos(0.3f), 1e-4f);
        const CVector before = stake.body.position;
        advance(3);
        if (c.awake) {
            // d - 2(d.n)n turns the flight back off the wall: it moves toward -z.
            EXPECT_LT(stake.body.velocity.z, -5.0f);
            EXPECT_LT(stake.body.position.z, before.z);
        } else {
            EXPECT_EQ(stake.body.position.z, before.z) << "a stuck stake never moves";
        }
    }
}

TEST_F(Projectiles, TheStakeCountGrowsTo256AndTheRingWraps) {
    // Three stakes more than there are slots: the count stops at the size of the array while the
    // next index wraps to 3, so the oldest three are overwritten.
    for (int i = 0; i < FIRE_STAKE_COUNT + 3; ++i)
        gFire.addStake(CVector(float(i % 40), 1, 0), CVector(0, 0, 0), CVector(0, 0, -1), 7);
    EXPECT_EQ(gFire.stakeCount, FIRE_STAKE_COUNT);
    EXPECT_EQ(gFire.stakeNext, 3);
}

TEST_F(Projectiles, ABigFireballTouchingNothingBurnsOutAtFiveSeconds) {
    const CVector still(0, 0, 0);
    gFire.addFireball(CVector(0, 20, 0), &still, 0, 0);
    CFireball& ball = gFire.fireballs[0];
    ball.gravity = 0.0f; // it floats
    EXPECT_GE(ball.brightness, 0xc000);
    EXPECT_EQ(ball.fadeRate, 0x2000);
    // 298 steps end just short of five seconds and the next three go just past it, which leaves
    // room for rounding in the summed step times.
    advance(5 * 60 - 2);
    EXPECT_GT(ball.life, 0.0f);
    // From at least 0xc000 and at 0x2000 a second, about 4.97 s leave more than 0x2000. The ball
    // therefore ends by its life and not by fading out.
    EXPECT_GT(ball.brightness, 0x1000) << "its brightness would last 8 s at most";
    advance(3);
    EXPECT_EQ(ball.life, 0.0f);
}

TEST_F(Projectiles, EachStepAFireballHurtsTheCharactersItPassesWithItsRadiusAndAmount) {
    effecttest::CCylinderNPC npc;
    effecttest::bindCharacter(npc, "npc1", CVector(0, 0, 0));
    effecttest::placeActors({&npc});
    const CVector still(0, 0, 0);
    // Only type 0 has the wide radius and the large amount. Types 1 and 2 fade four times as fast,
    // but five steps take only about 0xaaa off their brightness, so they last through the case.
    struct SCase {
        int type;
        float radius, amount;
        int32_t fade;
    } const cases[] = {{0, 4.0f, 20.0f, 0x2000}, {1, 1.0f, 5.0f, 0x8000}, {2, 1.0f, 5.0f, 0x8000}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        gFire.reset();
        npc.requests.clear();
        gFire.addFireball(CVector(0, 30, 0), &still, c.type, 0);
        gFire.fireballs[0].gravity = 0.0f;
        EXPECT_EQ(gFire.fireballs[0].fadeRate, c.fade);
        advance(5);
        // Five steps make five requests: the amount is given per step and is not spread over the
        // second.
        ASSERT_EQ(npc.requests.size(), 5u);
        for (const auto& r : npc.requests) {
            EXPECT_EQ(r.radius, c.radius);
            EXPECT_EQ(r.amount, c.amount);
        }
    }
}

TEST_F(Projectiles, ABigFireballSmokesSparksAndLightsEverySixteenthOfASecond) {
    const CVector still(0, 0, 0);
    gFire.addFireball(CVector(0, 20, 0), &still, 0, 0);
    gFire.fireballs[0].gravity = 0.0f;
    // Replaces the 1/60 s step. A sixteenth of a second is 0.0625 s, so the first step at 0.05 is
    // too early and the second at 0.1 is due.
    gGame->slamDT(0.05f);
    advance(2); // 0.05 and 0.1 s on its smoke clock: one puff
    EXPECT_EQ(gFire.smokeNext, 1);
    EXPECT_EQ(gFire.smoke[0].size, 2.0f);
    // Four sparks come with the one puff.
    EXPECT_EQ(gFire.sparkNext, 4);
    EXPECT_EQ(gFire.fireballs[0].light.radiusF, 8.0f);
    EXPECT_EQ(gFire.fireballs[0].light.intensity, gFire.fireballs[0].brightness);
}

TEST_F(Projectiles, ABigFireballBurstsOnTheFloorIntoEightSmallOnesAndASmallOneBounces) {
    const CVector down(0, -20, 0);
    gFire.addFireball(CVector(0, 1, 0), &down, 0, 0);
    // At 20 units a second, ten steps cover over 3 units, enough to reach the floor from a height
    // of 1.
    advance(10);
    EXPECT_EQ(liveFireballs(0), 0);
    EXPECT_EQ(liveFireballs(1), 8);
    EXPECT_EQ(countPlayed("rock-x.wav"), 1);
    // A lower bound, since the falling ball may also leave sparks on its way down.
    EXPECT_GE(gFire.sparkNext, 8);

    gFire.reset();
    gFire.addFireball(CVector(0, 1, 0), &down, 1, 0);
    advance(10);
    ASSERT_EQ(liveFireballs(1), 1);
    EXPECT_GT(gFire.fireballs[0].velocity.y, 0.0f) << "it bounced";

    gFire.reset();
    // Clears the burst sound of the big ball, so that the count below belongs to type 2 alone.
    effecttest::gPlayed.clear();
    gFire.addFireball(CVector(0, 1, 0), &down, 2, 0);
    advance(10);
    EXPECT_EQ(liveFireballs(2), 0);
    EXPECT_EQ(countPlayed("rock-x.wav"), 1);
    EXPECT_EQ(gFire.sparks[0].colour, 2);
}

TEST_F(Projectiles, ARockSpinsWithItsSpeedAndBouncesForFiveSeconds) {
    const CVector fast(16, 0, 0);
    gFire.addRock(CVector(0, 30, 0), &fast, &gFire.debrisModels[0]);
    CRock& rock = gFire.rocks[0];
    rock.gravity = 0.0f;
    advance(1);
    // 16 units/s: 2 and 4 turns per second in fixed point at 32767.7 per unit of speed.
    EXPECT_NEAR(rock.spin[0], std::trunc(16.0 * 32767.7 / 8.0 / 60.0), 1.0);
    EXPECT_NEAR(rock.spin[1], std::trunc(16.0 * 32767.7 / 4.0 / 60.0), 1.0);
    const CVector down(0, -20, 0);
    // A rock without a model still moves, bounces and ages. It takes slot 1, as the first rock is
    // still in slot 0.
    gFire.addRock(CVector(0, 1, 0), &down, nullptr);
    advance(10);
    EXPECT_GT(gFire.rocks[1].life, 0.0f);
    EXPECT_GT(gFire.rocks[1].velocity.y, 0.0f) << "it bounced";
    advance(5 * 60);
    EXPECT_EQ(gFire.rocks[1].life, 0.0f);
}

TEST_F(Projectiles, AShellClinksOnceAndStopsSpinningAfterItsFourthBounce) {
    // Two different models, because the model decides which clink is heard; each of the two sound
    // patterns must turn up once at the end.
    CKeyFramedModelInstance shell, other;
    shell.setModelName("SHELL.KFM");
    other.setModelName("casing.kfm");
    const CVector down(0, -10, 0);
    gFire.ejectShell(CVector(0, 1, 0), CVector(0.1f, 0.2f, 0.3f), &down, &shell);
    gFire.ejectShell(CVector(5, 1, 0), CVector(0, 0, 0), &down, &other);
    CShell& s = gFire.shells[0];
    EXPECT_EQ(s.life, 3.0f);
    // The spins are random, so only their limits can be checked: a full turn either way for the
    // first angle and half a turn for the second.
    EXPECT_LE(std::fabs(s.spin[0]), 2.0f * PI);
    EXPECT_LE(std::fabs(s.spin[1]), PI);
    int bounces = 0;
    // 180 steps are the shell's three seconds of life.
    for (int i = 0; i < 180 && s.life > 0.0f; ++i) {
        const int before = s.bounceCount;
        gFire.advance();
        // A bounce shows only as a change of the count across one step; steps without one are
        // passed over.
        if (s.bounceCount == before) continue;
        ++bounces;
        if (s.bounceCount < 4) {
            EXPECT_NE(s.spin[0], 0.0f) << "bounce " << s.bounceCount;
        } else {
            EXPECT_EQ(s.spin[0], 0.0f) << "bounce " << s.bounceCount;
            EXPECT_EQ(s.spin[1], 0.0f);
        }
    }
    // At least one bounce must follow the fourth, so that the loop has also seen the spin stay at
    // zero afterwards.
    EXPECT_GE(bounces, 5);
    EXPECT_EQ(countPlayed("sh-sh?c @ .15"), 1);
    EXPECT_EQ(countPlayed("44-sh?c @ .2"), 1);
    EXPECT_EQ(s.angles[2], 0.3f) << "the third angle never spins";
}

} // namespace
