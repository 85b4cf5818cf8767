// gunflames_test.cpp - flame-thrower flames (their jet, their colour over their life, what they
// set alight by burn mode, the list of 50 characters, the cans), muzzle flashes and isIdle,
// lightning bolts, trails and trail lines, and bullet trails.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "raster/pipeline3d.h"
#include "tests/weapons/effecttest.h"
#include "tests/weapons/fireimage.h"
#include "weapons/flamecan.h"

namespace {

using effecttest::advance;

// The tests work on the one global gFire, so its state is renewed before each test. A test that
// runs several cases has to reset gFire between them itself.
class GunFlames : public testing::Test {
protected:
    void SetUp() override { effecttest::freshStart(); }
    void TearDown() override { effecttest::finish(); }
};

TEST_F(GunFlames, AJetSpreadsThreeDegreesAtItsSpeedAndSlowsAndRises) {
    // Zero angles aim the jet along +z, so the checks below read z as the way forward and x as the
    // sideways spread.
    gFire.addGunFlames(CVector(0, 1, 0), CVector(0, 0, 0), 40, 0);
    EXPECT_EQ(gFire.gunFlameNext, 40);
    for (int i = 0; i < 40; ++i) {
        const CGunFlame& f = gFire.gunFlames[i];
        EXPECT_GE(f.life, 1.8f);
        EXPECT_LE(f.life, 2.0f);
        const float speed = f.velocity.length();
        EXPECT_GE(speed, 5.1f - 1e-4f);
        EXPECT_LE(speed, 6.4f + 1e-4f);
        // Three degrees are 0.05236 radians; 0.0525 leaves a little room for rounding.
        EXPECT_LE(std::fabs(f.velocity.x / f.velocity.z), std::tan(0.0525f));
        // A flame may start up to a tenth of a second along its path: at speed 6 that is at most
        // 0.6 ahead of the nozzle.
        EXPECT_LE(f.position.z, 0.1f * speed + 1e-4f);
        EXPECT_GE(f.frame, 0.0f);
        EXPECT_LE(f.frame, 19.0f);
    }
    const CVector v = gFire.gunFlames[0].velocity;
    advance(1);
    // One step keeps 97 percent of the velocity on each axis; the upward part then gains 0.2 a
    // second, which makes the flame rise.
    EXPECT_NEAR(gFire.gunFlames[0].velocity.z, v.z * 0.97f, 1e-5f);
    EXPECT_NEAR(gFire.gunFlames[0].velocity.y, v.y * 0.97f + effecttest::DT * 0.2f, 1e-5f);
    // 120 further steps are two seconds and outlast the longest life of 2.0. Life must stop at
    // exactly 0 and not run below it.
    advance(2 * 60);
    for (const CGunFlame& f : gFire.gunFlames) EXPECT_EQ(f.life, 0.0f);
}

// The test characters of the burn checks: their model bound, placed and listed in the set.
struct SCrowd {
    // The characters are built in place and never moved, so the pointers given to the actor list
    // stay valid. 51 is one more than the burn check takes.
    std::deque<chartest::CTestNPC> npcs = std::deque<chartest::CTestNPC>(51);
    effecttest::CTestHero hero;
};

// Runs the burn check once, and for certain, with a single flame near (0, 1, 0). Fire counts on
// the characters are left alone, so callers that repeat it must clear them.
void burnOnce(int32_t burnMode) {
    gFire.reset();
    gFire.addGunFlames(CVector(0, 1, 0), CVector(0, 0, 0), 1, burnMode);
    // With the long step below, a flame at its usual speed would travel 5 units or more, and the
    // distances to the characters would mean nothing.
    gFire.gunFlames[0].velocity = CVector(0, 0, 0);
    gGame->slamDT(1.0f); // the burn check runs with probability dt
    advance(1);
    // The step length is global, so the usual one is put back for whatever the test advances next.
    gGame->slamDT(effecttest::DT);
}

TEST_F(GunFlames, FlamesSetBurnableCharactersAlightAndHeroesOnlyInBurnModeTwo) {
    chartest::CTestNPC npc, far;
    effecttest::CTestHero hero;
    effecttest::bindCharacter(npc, "npc1", CVector(1, 0, 1));
    effecttest::bindCharacter(far, "npc2", CVector(10, 0, 0));
    effecttest::bindCharacter(hero, "hero", CVector(-1, 0, 1));
    // The far character could burn as well, so distance alone spares it: about 10 units against
    // 1.7 for the near one. The hero's flag stays 0, yet mode 2 must light him.
    npc.canBurn = far.canBurn = 1;
    hero.canBurn = 0;
    effecttest::placeActors({&npc, &far, &hero});
    effecttest::makeLocalHero(&hero);
    struct SCase {
        int32_t mode;
        bool npc, hero;
    } const cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.mode);
        // The same actors serve all three modes and burnOnce resets only gFire. The far
        // character's count is left to add up, since it must be 0 throughout.
        npc.fireCount = hero.fireCount = 0;
        burnOnce(c.mode);
        EXPECT_EQ(npc.fireCount > 0, c.npc);
        EXPECT_EQ(hero.fireCount > 0, c.hero);
        EXPECT_EQ(far.fireCount, 0) << "beyond 5";
    }
}

TEST_F(GunFlames, OfFiftyOneLiveCharactersNearAHeroTheLastInListOrderNeverBurns) {
    SCrowd crowd;
    std::vector<CMorvexActor*> actors;
    for (int i = 0; i < 51; ++i) {
        chartest::CTestNPC& n = crowd.npcs[size_t(i)];
        char name[16];
        std::snprintf(name, sizeof name, "npc%d", i);
        // A tight grid, ten to a row and 0.05 apart, keeps all 51 within about 1.2 units of the
        // flame, so distance cannot decide who is left out.
        effecttest::bindCharacter(n, name,
                                  CVector(0.05f * float(i % 10), 0, 0.05f * float(i / 10)));
        n.canBurn = 1;
        actors.push_back(&n);
    }
    effecttest::bindCharacter(crowd.hero, "hero", CVector(30, 0, 30));
    actors.push_back(&crowd.hero);
    effecttest::placeActors(actors);
    effecttest::makeLocalHero(&crowd.hero);
    burnOnce(1);
    for (int i = 0; i < 50; ++i) EXPECT_GT(crowd.npcs[size_t(i)].fireCount, 0) << i;
    // The last one stands at (0, 0, 0.25), nearer to the flame than number 49, which does burn.
    // Its place in the list is what spares it.
    EXPECT_EQ(crowd.npcs[50].fireCount, 0);
}

// Counts the calls in place of the can's own ignition, so a test sees how often the fire reached
// it without the can's reaction.
class CCountingCan : public CFlameCan {
public:
    void ignite() override { ++ignitions; }
    int ignitions = 0;
};

TEST_F(GunFlames, ACanWithinFiveIgnites) {
    CCountingCan near, far;
    near.setPosition(CVector(3, 0, 0), CVector(0, 0, 0));
    far.setPosition(CVector(7, 0, 0), CVector(0, 0, 0));
    effecttest::placeActors({&near, &far});
    burnOnce(1);
    EXPECT_EQ(near.ignitions, 1);
    EXPECT_EQ(far.ignitions, 0);
}

TEST_F(GunFlames, IsIdleFromTheFirstAdvanceAfterAFlashUntilTheNext) {
    CMatrix turn;
    turn.setRotation(CVector(0.1f, 0.2f, 0.3f));
    gFire.addMuzzleFlash(CVector(1, 2, 3), turn);
    const CMuzzleFlash& m = gFire.muzzleFlashes[0];
    EXPECT_EQ(m.state, 2);
    EXPECT_NEAR(m.angles[1], 0.2f, 1e-5f);
    EXPECT_EQ(m.light.radiusF, 8.0f);
    EXPECT_EQ(m.light.intensity, 0x8000);
    // The flash is not reported until a step has run: isIdle goes 0, 1, 0 over the two steps that
    // follow.
    EXPECT_EQ(gFire.isIdle(), 0);
    advance(1);
    EXPECT_EQ(gFire.isIdle(), 1);
    ASSERT_EQ(gFire.smokeNext, 1);
    EXPECT_EQ(gFire.smoke[0].size, 0.6f);
    advance(1);
    EXPECT_EQ(gFire.isIdle(), 0);
    // The single puff of smoke came with the first step; the second adds none.
    EXPECT_EQ(gFire.smokeNext, 1);
    // A new flash before each step keeps the answer at 1 without a gap.
    for (int i = 0; i < 5; ++i) {
        gFire.addMuzzleFlash(CVector(1, 2, 3), turn);
        advance(1);
        EXPECT_EQ(gFire.isIdle(), 1) << i;
    }
}

TEST_F(GunFlames, BoltsLiveAQuarterSecondAndTrailsFadeAndShrink) {
    gFire.addLightningBolt(CVector(0, 0, 0), 8.0f, 0, 0.0f);
    gFire.addLightningBoltBetween(CVector(0, 0, 0), CVector(0, 9, 0), 1, 0.5f, 0.1f);
    EXPECT_EQ(gFire.bolts[1].kind, 1);
    EXPECT_EQ(gFire.bolts[1].end.y, 9.0f);
    // 14 steps are 0.233 seconds and 16 are 0.267, on either side of a quarter second. Step 15
    // would land on the limit, where rounding decides.
    advance(14);
    EXPECT_GT(gFire.bolts[0].life, 0.0f);
    advance(2);
    EXPECT_EQ(gFire.bolts[0].life, 0.0f);
    EXPECT_EQ(gFire.bolts[1].life, 0.0f);

    // The trail is given this reference's address; being static, it is still there when TearDown
    // runs.
    static STextureRef glow{TEXTURE_REF_TYPE, 0, "SPARK.RAW"};
    gFire.addTrail(CVector(0, 0, 0), 2.0f, 0.8f, 1.0f, &glow);
    advance(30);
    // Half of the one second life has passed, so half of the 0.8 is left.
    EXPECT_NEAR(gFire.trails[0].opacity, 0.4f, 1e-4f);
    advance(31);
    EXPECT_EQ(gFire.trails[0].life, 0.0f);
}

TEST_F(GunFlames, ATrailLineHasEightSpritesASizeUnitAndAShortOneOneAtItsStart) {
    static STextureRef glow{TEXTURE_REF_TYPE, 0, "SPARK.RAW"};
    // The count is 8 * length / size cut to a whole number, plus one: 8 * 3 / 0.5 + 1 = 49, while
    // 0.8 is cut to 0 and gives 1. A size of zero or less gives no sprites.
    struct SCase {
        float length, size;
        int sprites;
    } const cases[] = {{0.1f, 1.0f, 1},
                       {0.0f, 1.0f, 1},
                       {2.0f, 1.0f, 17},
                       {3.0f, 0.5f, 49},
                       {1.0f, 0.0f, 0},
                       {1.0f, -1.0f, 0},
                       {100.0f, 1.0f, FIRE_TRAIL_COUNT}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.length);
        gFire.reset();
        gFire.addTrailLine(CVector(1, 2, 3), CVector(1 + c.length, 2, 3), c.size, 1.0f, 1.0f,
                           &glow);
        int live = 0;
        for (const CTrail& t : gFire.trails) live += t.life > 0.0f;
        EXPECT_EQ(live, c.sprites);
        if (c.sprites == 1) {
            EXPECT_EQ(gFire.trails[0].position.x, 1.0f);
        }
    }
    // Of 801 sprites the last 100 stay, the last of all at the ring's end.
    const CTrail& last = gFire.trails[(gFire.trailNext + FIRE_TRAIL_COUNT - 1) % FIRE_TRAIL_COUNT];
    // These checks read what the last case left in gFire, so the line of length 100 must stay last
    // in the table. Sprite 800 of 801 sits at 99.875 along it, just short of the end.
    EXPECT_NEAR(last.position.x, 1.0f + 100.0f * 800.0f / 801.0f, 1e-3f);
    EXPECT_EQ(gFire.trailNext, 801 % FIRE_TRAIL_COUNT);
}

TEST_F(GunFlames, ABulletTrailShowsForTwoSteps) {
    gFire.addBulletTrail(CVector(0, 1, 0), CVector(0, 1, 20), &gFire.debrisModels[0], 0.5f);
    EXPECT_EQ(gFire.bulletTrails[0].counter, 2);
    advance(1);
    EXPECT_EQ(gFire.bulletTrails[0].counter, 1);
    advance(1);
    EXPECT_EQ(gFire.bulletTrails[0].counter, 0);
}

// --- Drawing -----------------------------------------------------------------------------------

class GunFlameDraw : public fireimage::CFireImageTest {
protected:
    void SetUp() override {
        CFireImageTest::SetUp();
        // Twenty images, fr46190 to fr46209, match the frames 0 to 19 that a flame can start on.
        for (int i = 190; i <= 209; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "fr46%03d", i);
            fireimage::writeTexture(name, i % 4, 255, 140, 40);
        }
        for (int i = 1; i <= 6; ++i)
            fireimage::writeTexture("BOLT" + std::to_string(i), i, 170, 190, 255);
    }
};

TEST_F(GunFlameDraw, AFlameTurnsFromWhiteToOrangeAndFadesOverItsTwoSeconds) {
    gFire.addGunFlames(CVector(0, 2, 4), CVector(0, 0, 0), 1, 0);
    CGunFlame& f = gFire.gunFlames[0];
    // Alpha falls evenly with life, 32768 * 0.02 / 2 = 327, but the colour drops faster: at half
    // life only a quarter of the way from orange to white is left, so red is 200 + 55 / 4, cut to
    // 213.
    struct SCase {
        float life;
        int32_t red, green, blue, alpha;
    } const cases[] = {{2.0f, 255 * 128, 255 * 128, 255 * 128, 32768},
                       {1.0f, 213 * 128, 176 * 128, 101 * 128, 16384},
                       {0.02f, 200 * 128, 150 * 128, 50 * 128, 327}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.life);
        f.life = c.life;
        draw();
        for (int v = 0; v < 4; ++v) {
            // The vertices carry red in shade and alpha in fog. Colours are scaled by 128, so the
            // tolerance is one and a half colour levels.
            EXPECT_NEAR(gVertexPool[v].shade, c.red, 128 * 1.5);
            EXPECT_NEAR(gVertexPool[v].lightGreen, c.green, 128 * 1.5);
            EXPECT_NEAR(gVertexPool[v].lightBlue, c.blue, 128 * 1.5);
            EXPECT_NEAR(gVertexPool[v].fog, c.alpha, 2);
        }
    }
}

TEST_F(GunFlameDraw, ABoltOfWidthZeroIsAQuarterOfItsHeightWide) {
    // Both bolts start from the same seed and so take the same random shape; the width of 8 / 4 =
    // 2 must then give the same picture to the pixel.
    setSimRandomSeed(99);
    gFire.addLightningBolt(CVector(0, 0, 6), 8.0f, 0, 0.0f);
    const std::vector<uint32_t> automatic = draw();
    // Without this, two empty pictures would pass as equal.
    EXPECT_GT(lit(automatic), 300);
    gFire.reset();
    clearScreen();
    setSimRandomSeed(99);
    gFire.addLightningBolt(CVector(0, 0, 6), 8.0f, 0, 2.0f);
    EXPECT_EQ(draw(), automatic);
}

} // namespace
