// firesystem_test.cpp - the fire system's pools (ring reuse, the laser list's limit), its reset
// and step order, the "Fire state" block, the light particles' steps at a fixed step time and the
// beams' arcs and glare.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/failreason.h"
#include "game/game.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"
#include "tests/support/written.h"
#include "weapons/firesystem.h"

// The tests drive the global gFire directly: they add effects or fill a crater slot, step time
// with gGame->slamDT() and gFire.advance(), then read the public pools back. Expected positions,
// brightness and life are computed from the step time, with tolerances for rounding and the random
// wander. The crater tests instead go through text, saving to a stream, loading the same or
// damaged text and comparing. Since reset() empties the pools but leaves the laser list alone, an
// empty system takes reset() followed by advance().
GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float DT = 1.0f / 60.0f;

// The fixture works on globals that outlive each test, so whatever a test changes in them must be
// set again in SetUp or undone in TearDown.
class FireSystem : public testing::Test {
protected:
    void SetUp() override {
        // A floor far below, so that every particle falls freely.
        querytest::resetWorld([] { querytest::addFloor(-100.0f, -50.0f, 50.0f, 2); });
        // The wind test leaves its wind set; without this line it would push the smoke of
        // whichever test ran next.
        gSet.windVector = CVector(0, 0, 0);
        // The scroll test leaves a step of 0.3 s behind, while the particle tests count in steps
        // of DT.
        gGame->slamDT(DT);
        gFire.reset();
        gFire.advance(); // the laser list empty
    }
    void TearDown() override {
        // Taken out before the advance() below, which would otherwise still report its steps to
        // the last test's hook.
        setFireAdvanceTestHook(nullptr);
        gFire.reset();
        gFire.advance();
    }
};

// --- Pools ------------------------------------------------------------------------------------

struct SRing {
    const char* name;
    int capacity;
    // Points at gFire's own counter, so the test sees it move with each add.
    int32_t* next;
    std::function<void(const CVector&)> add;
    std::function<CVector(int)> positionOf;
    // The pools mark a live record differently: smoke has an active flag, the others a life above
    // 0.
    std::function<bool(int)> live;
};

TEST_F(FireSystem, EveryRingReusesItsOldestRecordWhileItIsStillLive) {
    // The adders below capture these by reference, so they must stay in scope as long as the rings
    // are used.
    const CVector up(0, 5, 0);
    const float u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    const SRing rings[] = {
        {"smoke", FIRE_SMOKE_COUNT, &gFire.smokeNext,
         [](const CVector& p) { gFire.addSmoke(p, 1.0f, nullptr, 0xffff); },
         [](int i) { return gFire.smoke[i].position; },
         [](int i) { return gFire.smoke[i].active != 0; }},
        {"sparks", FIRE_SPARK_COUNT, &gFire.sparkNext,
         [&](const CVector& p) { gFire.addSpark(p, &up, 0x20000, 0x10000, 0, 0xffff); },
         [](int i) { return gFire.sparks[i].position; },
         [](int i) { return gFire.sparks[i].life > 0; }},
        {"glass", FIRE_GLASS_COUNT, &gFire.glassNext,
         [&](const CVector& p) { gFire.addGlassParticle(p, p, p, u, v, nullptr, 0xffff); },
         [](int i) { return gFire.glass[i].position; },
         [](int i) { return gFire.glass[i].life > 0; }},
        {"popcorn", FIRE_POPCORN_COUNT, &gFire.popcornNext,
         [&](const CVector& p) { gFire.addPopcorn(p, &up); },
         [](int i) { return gFire.popcorn[i].position; },
         [](int i) { return gFire.popcorn[i].life > 0; }},
        {"rain", FIRE_RAIN_COUNT, &gFire.rainDropNext,
         [&](const CVector& p) { gFire.addRainDrop(p, &up); },
         [](int i) { return gFire.rainDrops[i].position; },
         [](int i) { return gFire.rainDrops[i].life > 0; }},
    };
    for (const SRing& ring : rings) {
        // Each record's x is its own index, which later tells a kept record from a replaced one.
        for (int i = 0; i < ring.capacity; ++i) ring.add(CVector(float(i), 0, 0));
        EXPECT_EQ(*ring.next, 0) << ring.name << ": the position wraps to 0";
        gFire.advance();
        // The record must be live here, or the add below would only show that a free slot gets
        // filled.
        ASSERT_TRUE(ring.live(0)) << ring.name << ": the first record still lives";
        ring.add(CVector(0, 0, 7)); // one past the capacity
        EXPECT_EQ(*ring.next, 1) << ring.name;
        EXPECT_EQ(ring.positionOf(0).z, 7.0f) << ring.name << ": the oldest gave way";
        // The tolerance covers the one step taken since the add; smoke, for instance, wanders up
        // to 1/60 = 0.017 sideways.
        EXPECT_NEAR(ring.positionOf(1).x, 1.0f, 0.1f) << ring.name << ": the second kept";
    }
}

TEST_F(FireSystem, TheLaserListRefusesItsSixtyFifthBeamUntilTheNextAdvance) {
    const CVector a(0, 0, 0), b(0, 0, 10);
    // The adder returns the number of beams now in the list, so 1 for the first, which leaves 0
    // free to mean refused.
    for (int i = 1; i <= FIRE_LASER_COUNT; ++i)
        ASSERT_EQ(gFire.addLaserBeam(a, b, 1.0f, 255, 0, 0, 0.0f), i);
    EXPECT_EQ(gFire.addLaserBeam(a, b, 1.0f, 255, 0, 0, 0.0f), 0);
    // Beams and segments share one list, so a list filled by one adder refuses the other as well.
    EXPECT_EQ(gFire.addLaserSegment(a, b, 1.0f, 1.0f, nullptr, 0, 255, 0, 0.05f), 0);
    EXPECT_EQ(gFire.laserCount, FIRE_LASER_COUNT);
    gFire.reset();
    EXPECT_EQ(gFire.laserCount, FIRE_LASER_COUNT) << "reset leaves the beams to the next advance";
    gFire.advance();
    EXPECT_EQ(gFire.laserCount, 0);
    for (int i = 1; i <= FIRE_LASER_COUNT; ++i)
        ASSERT_EQ(gFire.addLaserSegment(a, b, 1.0f, 0.0f, nullptr, 1, 2, 255, 0.05f), i);
}

TEST_F(FireSystem, BeamsStoreTheirColourTimes128AndTheirWidth) {
    const CVector a(0, 0, 0), b(0, 0, 10), n(0, 1, 0);
    gFire.addLaserBeam(a, b, 0.5f, 255, 1, 0, 0.3f);
    gFire.addLaserSegment(a, b, 0.5f, 0.75f, &n, 0, 2, 255, 0.07f);
    // 255 x 128 = 32640, and the green of 1 gives 128.
    EXPECT_EQ(gFire.lasers[0].red, 32640);
    EXPECT_EQ(gFire.lasers[0].green, 128);
    // addLaserBeam() takes neither a width nor a spot, so it stores the standard width and a spot
    // of 0; addLaserSegment() takes both but no cone angle, which it leaves at 0.
    EXPECT_EQ(gFire.lasers[0].width, LASER_WIDTH);
    EXPECT_EQ(gFire.lasers[0].spotIntensity, 0.0f);
    EXPECT_EQ(gFire.lasers[0].coneAngle, 0.3f);
    EXPECT_EQ(gFire.lasers[1].blue, 32640);
    EXPECT_EQ(gFire.lasers[1].width, 0.07f);
    EXPECT_EQ(gFire.lasers[1].spotNormal.y, 1.0f);
    EXPECT_EQ(gFire.lasers[1].coneAngle, 0.0f);
}

TEST_F(FireSystem, ResetEmptiesEveryPoolAndAdvanceRunsItsStepsInOrder) {
    gFire.addSmoke(CVector(0, 0, 0), 1.0f, nullptr, 0xffff);
    gFire.addSpark(CVector(0, 0, 0), nullptr, 0x20000, 0x10000, 1, 0xffff);
    gFire.addRainDrop(CVector(0, 0, 0), nullptr);
    gFire.craters[3].active = gFire.craters[3].waiting = 1;
    gFire.reset();
    EXPECT_EQ(gFire.smokeNext + gFire.sparkNext + gFire.rainDropNext, 0);
    EXPECT_EQ(gFire.smoke[0].active, 0);
    EXPECT_EQ(gFire.sparks[0].life, 0.0f);
    EXPECT_EQ(gFire.rainDrops[0].life, 0.0f);
    EXPECT_EQ(gFire.craters[3].active + gFire.craters[3].waiting, 0);

    // Static, so that the hook's lambda can reach it without a capture; it keeps its content
    // between runs, hence the clear.
    static std::vector<int> steps;
    steps.clear();
    setFireAdvanceTestHook([](int step) { steps.push_back(step); });
    gFire.advance();
    EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
}

TEST_F(FireSystem, TheBeamScrollCountersWrapAt256And128) {
    // SetUp's own advance() has already moved both counters, so they are put back to 0 for exact
    // sums.
    gFire.beamScroll[0] = gFire.beamScroll[1] = 0.0f;
    gGame->slamDT(0.75f);
    gFire.advance();
    EXPECT_FLOAT_EQ(gFire.beamScroll[0], 192.0f);
    EXPECT_FLOAT_EQ(gFire.beamScroll[1], 0.0f); // 384 wraps twice at 128
    gGame->slamDT(0.3f);
    gFire.advance();
    // The first counter gains 256 a second: 192 + 0.3 x 256 = 268.8, less 256 is 12.8.
    EXPECT_NEAR(gFire.beamScroll[0], 12.8f, 1e-3f);
    // The second gains 512 a second: 0 + 0.3 x 512 = 153.6, less 128 is 25.6.
    EXPECT_NEAR(gFire.beamScroll[1], 25.6f, 1e-3f);
}

TEST_F(FireSystem, IsIdleAnswersForAFadingMuzzleFlash) {
    // With the pools just emptied the answer is 0, and a flash in state 2 keeps it 0. State 1 in
    // slot 5 alone turns it to 1, so slots past the first count too.
    EXPECT_EQ(gFire.isIdle(), 0);
    gFire.muzzleFlashes[5].state = 2;
    EXPECT_EQ(gFire.isIdle(), 0);
    gFire.muzzleFlashes[5].state = 1;
    EXPECT_EQ(gFire.isIdle(), 1);
}

// --- The "Fire state" block --------------------------------------------------------------------

std::string savedState() {
    return written::textOf([](std::FILE* f) { gFire.saveState(f); });
}

// Returns loadState()'s own result, 1 for a block taken and 0 for one refused, and closes the
// stream either way.
int loadText(const std::string& text) {
    std::FILE* f = textdamage::streamOf(text);
    const int result = gFire.loadState(f);
    std::fclose(f);
    return result;
}

std::string dataFile(const std::string& name) {
    // Binary, so that the line ends are compared byte for byte; a file that can't be opened yields
    // an empty string and fails the comparison.
    std::ifstream in(std::string(GRIM_TEST_DATA) + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(FireSystem, AnEmptyPoolSavesTwentyInactiveCraters) {
    EXPECT_EQ(savedState(), dataFile("weapons/fire-state-empty.txt"));
    // A block with no active crater is still a valid one and must load with 1.
    ASSERT_EQ(loadText(savedState()), 1);
    for (const CCrater& c : gFire.craters) EXPECT_EQ(c.active, 0);
}

// Slots 0 and 13 are used so that a save or load that closed up the gap between active craters
// would show.
void fillTwoCraters() {
    CCrater& a = gFire.craters[0];
    a.active = a.waiting = 1;
    a.bakeDelay = 0.1f;
    a.smokeTimer = 0.75f;
    a.centre = CVector(1.5f, -2.0f, 3.25f);
    for (int k = 0; k < 3; ++k) a.smokePoints[k] = CVector(float(k), 0.5f, -float(k));
    for (int k = 0; k < 4; ++k) a.corners[k] = CVector(-1.0f - float(k), 0.0f, 1.0f + float(k));
    CCrater& b = gFire.craters[13];
    b = a;
    // The second crater differs from the first in its waiting flag and centre, so records that got
    // mixed up can't pass for each other.
    b.waiting = 0;
    b.centre = CVector(-100.125f, 7.0f, 1e6f);
}

TEST_F(FireSystem, CratersSaveLoadAndSaveAgainToTheSameText) {
    fillTwoCraters();
    const std::string first = savedState();
    // A crater's head line holds active, waiting, bakeDelay and smokeTimer, and its centre follows
    // on the next line.
    EXPECT_NE(first.find("1,1,0.100000,0.750000\n1.500000,-2.000000,3.250000\n"),
              std::string::npos);
    // Emptied first, or a load that changed nothing would pass.
    gFire.reset();
    ASSERT_EQ(loadText(first), 1);
    EXPECT_EQ(gFire.craters[13].active, 1);
    EXPECT_EQ(gFire.craters[13].centre.x, -100.125f);
    EXPECT_EQ(savedState(), first);
    // CR LF line ends and a long header line read the same.
    gFire.reset();
    std::string crlf = textdamage::withCrlf(first);
    // The ten characters replaced are "Fire state", so the loader must skip the header line
    // whatever its text or length, and not compare it.
    crlf.replace(0, 10, std::string(400, 'F'));
    ASSERT_EQ(loadText(crlf), 1);
    EXPECT_EQ(savedState(), first);
}

TEST_F(FireSystem, ADamagedBlockIsRefusedWithItsReasonAndLeavesNoCrater) {
    fillTwoCraters();
    const std::string good = savedState();
    // Only the first match is replaced, which for the number lines lies in crater 0. If the text
    // isn't found, replace() throws and the test fails, so a changed format can't leave a case
    // undamaged unnoticed.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = good;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"no version", "Fire state\n"},
        {"version not a number", replaced("\n1\n", "\none\n")},
        {"short line", replaced("1.500000,-2.000000,3.250000\n", "1.500000,-2.000000\n")},
        {"nan in a corner", replaced("-1.000000,0.000000,1.000000\n", "-1.000000,nan,1.000000\n")},
        {"inf in the head", replaced("1,1,0.100000,0.750000", "1,1,inf,0.750000")},
        {"cut off", good.substr(0, good.size() / 2)},
        {"trailing junk", replaced("1,1,0.100000,0.750000", "1,1,0.100000,0.750000x")},
    };
    for (const auto& c : cases) {
        // Filled again for every case, so that craters surviving a refused load would show as
        // active.
        fillTwoCraters();
        // Without this, a reason left by the case before would satisfy the check even if this load
        // gave none.
        clearFailReason();
        EXPECT_EQ(loadText(c.text), 0) << c.what;
        EXPECT_STRNE(pendingFailReason(), "") << c.what;
        for (const CCrater& crater : gFire.craters) EXPECT_EQ(crater.active, 0) << c.what;
    }
    clearFailReason();
}

// --- Particles at a fixed step ------------------------------------------------------------------

TEST_F(FireSystem, ASmokePuffRisesStraightUpWithASmallWanderAndEndsAfter80Steps) {
    const CVector start(3, 4, 5);
    gFire.addSmoke(start, 1.0f, nullptr, 0x8000);
    // A reference into the pool, so it follows the puff through each advance(); the first add
    // after a reset goes to slot 0.
    const CSmokeParticle& puff = gFire.smoke[0];
    CVector last = puff.position;
    for (int step = 1; step <= 80; ++step) {
        gFire.advance();
        // 80 steps of 1/60 s make 4/3 s. The last step ends the puff, so its movement is checked
        // only up to step 79.
        if (step < 80) {
            ASSERT_EQ(puff.active, 1) << step;
            // The wander is at most 1 unit a second on each horizontal axis; the factor 1.0001
            // allows for float rounding.
            EXPECT_LE(std::fabs(puff.position.x - last.x), DT * 1.0001f) << step;
            EXPECT_LE(std::fabs(puff.position.z - last.z), DT * 1.0001f) << step;
            EXPECT_NEAR(puff.position.y - last.y, DT * puff.riseFactor, 1e-5f) << step;
            last = puff.position;
        }
    }
    EXPECT_EQ(puff.active, 0) << "4/3 s at 30 frames per second";
    EXPECT_GE(puff.riseFactor, 0.95f);
    EXPECT_LE(puff.riseFactor, 1.05f);
}

TEST_F(FireSystem, SmokeFollowsItsVelocityAndTheWind) {
    const CVector velocity(6, 0, 0);
    gSet.windVector = CVector(0, 0, -12);
    gFire.addSmoke(CVector(0, 0, 0), 0.0f, &velocity, 0x8000);
    for (int i = 0; i < 30; ++i) gFire.advance();
    // 30 steps are 0.5 s: 6 x 0.5 = 3 from the velocity here and -12 x 0.5 = -6 from the wind
    // below. The 0.5 of tolerance is the most the wander can add in that time.
    EXPECT_NEAR(gFire.smoke[0].position.x, 3.0f, 0.5f + 1e-3f);
    EXPECT_NEAR(gFire.smoke[0].position.z, -6.0f, 0.5f + 1e-3f);
}

TEST_F(FireSystem, ASparkAtHalfTimeScaleFallsAndFadesAtHalfSpeed) {
    const CVector v(2, 3, 0);
    // The last argument is the spark's time scale in 16.16 fixed point: 0x10000 is full speed,
    // 0x8000 half.
    gFire.addSpark(CVector(0, 0, 0), &v, 0x20000, 0x10000, 0, 0x10000);
    gFire.addSpark(CVector(0, 0, 0), &v, 0x20000, 0x10000, 0, 0x8000);
    CSpark& fast = gFire.sparks[0];
    CSpark& slow = gFire.sparks[1];
    // Set by hand because the adder scales the brightness by a random factor, which would make the
    // two sparks start unequal.
    slow.brightness = fast.brightness = 0xc000;
    gFire.advance(); // the first step fades nothing
    EXPECT_EQ(fast.brightness, 0xc000);
    EXPECT_EQ(fast.started, 1);
    for (int i = 0; i < 19; ++i) gFire.advance();
    // 19 fading steps: the fast one lost 19 x dt x 2.0, the slow one half of it.
    EXPECT_NEAR(0xc000 - fast.brightness, 19 * DT * 2.0 * 65536, 20);
    // The fast spark loses 19 / 60 x 2.0 x 65536 = 41506 and the slow one 20753. Both losses stay
    // below 0xc000 = 49152, so neither is cut short at 0; the tolerance of 20 allows about one
    // unit of rounding a step.
    EXPECT_NEAR(0xc000 - slow.brightness, 19 * DT * 1.0 * 65536, 20);
    // After 20 steps the slow one stands where the fast one stood after 10 (its own clock).
    EXPECT_NEAR(slow.position.x, 20 * DT * 0.5f * 2.0f, 1e-4f);
    EXPECT_NEAR(fast.position.x, 20 * DT * 2.0f, 1e-4f);
    // Life runs on the spark's own clock too: 20 steps at half speed take 10 / 60 s off the 5 s.
    EXPECT_NEAR(slow.life, 5.0f - 10 * DT, 1e-4f);
    EXPECT_NEAR(fast.life, 5.0f - 20 * DT, 1e-4f);
    EXPECT_EQ(gGame->getFrameTime(), DT) << "the step time is put back";
    // Faded out: the life ends.
    fast.brightness = 10;
    // One step takes about 0x20000 / 60 = 2184, far more than the 10 left, so the brightness must
    // stop at 0 and not turn negative.
    gFire.advance();
    EXPECT_EQ(fast.brightness, 0);
    EXPECT_EQ(fast.life, 0.0f);
}

TEST_F(FireSystem, SparkBrightnessIsScaledByThreeQuartersToOne) {
    // The factor is random, so many sparks are tried; each is read back from its own slot, which
    // needs a pool of at least 200.
    for (int i = 0; i < 200; ++i) gFire.addSpark(CVector(0, 0, 0), nullptr, 0, 0x10000, 2, 0xffff);
    for (int i = 0; i < 200; ++i) {
        EXPECT_GE(gFire.sparks[i].brightness, 0xc000);
        EXPECT_LE(gFire.sparks[i].brightness, 0xffff);
    }
}

TEST_F(FireSystem, AShardWhoseCornersCoincideDropsStraightDown) {
    const CVector p(1, 2, 3);
    const float u[3] = {1, 2, 3}, v[3] = {4, 5, 6};
    gFire.addGlassParticle(p, p, p, u, v, nullptr, 0xffff);
    const CGlassParticle& shard = gFire.glass[0];
    // Three equal corners span no area and give no direction to fly in; the velocity must come out
    // as zero and not as the result of a division by zero.
    EXPECT_EQ(shard.velocity.length(), 0.0f);
    for (int i = 0; i < 30; ++i) gFire.advance();
    EXPECT_EQ(shard.position.x, 1.0f);
    EXPECT_EQ(shard.position.z, 3.0f);
    EXPECT_LT(shard.position.y, 2.0f);
    // The fade per step is cut to a whole number: 65536 / 360 = 182.04 becomes 182, so 30 steps
    // take 5460.
    EXPECT_NEAR(shard.shade, 0xffff - 30 * int32_t(DT / 6.0f * 65536.0f), 1);
}

TEST_F(FireSystem, AShardStartsAtTheCentreAndFliesAtTenTimesItsSize) {
    const float u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    gFire.addGlassParticle(CVector(0, 0, 0), CVector(3, 0, 0), CVector(0, 0, 3), u, v, nullptr,
                           0xffff);
    const CGlassParticle& shard = gFire.glass[0];
    // The centre is the mean of the corners, (0 + 3 + 0) / 3 = 1, and corners are kept relative to
    // it, so the second one's x becomes 3 - 1 = 2.
    EXPECT_FLOAT_EQ(shard.position.x, 1.0f);
    EXPECT_FLOAT_EQ(shard.position.z, 1.0f);
    EXPECT_FLOAT_EQ(shard.corners[1].x, 2.0f);
    // The two edges from the first corner are 3 long, which gives the speed of 30. The direction
    // is partly random but climbs at 45 degrees or more, so the upward part is at least 30 x 0.707
    // = 21.2.
    EXPECT_NEAR(shard.velocity.length(), 30.0f, 1e-3f);
    EXPECT_GE(shard.velocity.y, 30.0f * std::sin(3.14159265f / 4.0f) - 1e-3f);
    EXPECT_EQ(shard.life, 5.0f);
}

TEST_F(FireSystem, ARainDropLivesAQuarterSecondAtAnyVelocity) {
    const CVector velocities[] = {{0, 0, 0}, {0, -40, 0}, {25, 10, -3}};
    for (const CVector& v : velocities) {
        gFire.reset();
        gFire.addRainDrop(CVector(0, 0, 0), &v);
        EXPECT_EQ(gFire.rainDrops[0].life, RAIN_DROP_LIFE);
        // 14 steps are 0.233 s of the 0.25 s. The fifteenth lands on the limit, where rounding may
        // leave a trace of life, so the end is checked after the sixteenth.
        for (int i = 0; i < 14; ++i) gFire.advance();
        EXPECT_GT(gFire.rainDrops[0].life, 0.0f);
        gFire.advance();
        gFire.advance();
        EXPECT_EQ(gFire.rainDrops[0].life, 0.0f);
    }
    gFire.addPopcorn(CVector(0, 0, 0), nullptr);
    EXPECT_EQ(gFire.popcorn[gFire.popcornNext - 1].life, 5.0f);
}

// --- Beams ---------------------------------------------------------------------------------------

TEST_F(FireSystem, AnArcIsCutIntoPiecesAndOnlyTheLastCarriesTheSpot) {
    // Pieces last 0.05 s until that would take more than 20 of them: 0.5 s gives 10, while 2 s
    // would need 40 and gets 20 of 0.1 s. An arc shorter than one piece is a single piece of its
    // own length.
    const struct {
        float duration;
        int pieces;
        float piece;
    } cases[] = {{0.5f, 10, 0.05f}, {2.0f, 20, 0.1f}, {0.3f, 6, 0.05f}, {0.01f, 1, 0.01f}};
    const CVector normal(0, 1, 0);
    for (const auto& c : cases) {
        // Empties the list of the arc before, so that laserCount and the indices below belong to
        // this one.
        gFire.advance();
        gFire.traceBallistic(CVector(0, 10, 0), CVector(4, 8, 0), 1.0f, 0.8f, &normal, c.duration,
                             255, 255, 0);
        ASSERT_EQ(gFire.laserCount, c.pieces) << c.duration;
        for (int i = 0; i < c.pieces; ++i) {
            const CLaserBeam& b = gFire.lasers[i];
            EXPECT_NEAR(b.end.x - b.start.x, 4.0f * c.piece, 1e-4f) << c.duration << " " << i;
            EXPECT_EQ(b.spotIntensity, i + 1 == c.pieces ? 0.8f : 0.0f) << c.duration << " " << i;
            EXPECT_EQ(b.width, LASER_WIDTH);
            if (i > 0) {
                // Compared exactly: each piece starts at the very point where the last one ended,
                // so the arc has no gaps.
                EXPECT_EQ(b.start.y, gFire.lasers[i - 1].end.y);
            }
        }
        // The end lies on the parabola.
        const float t = c.duration;
        // The fall is half of 32 x t squared: after 0.5 s the height is 10 + 4 - 4 = 10, after 2 s
        // it is 10 + 16 - 64 = -38.
        EXPECT_NEAR(gFire.lasers[c.pieces - 1].end.y, 10.0f + 8.0f * t - 16.0f * t * t, 1e-3f);
    }
}

TEST_F(FireSystem, GlareIsZeroFromBehindAndHidesTheBodyNearTheAxisAhead) {
    CLaserBeam beam;
    beam.start = CVector(0, 0, 0);
    beam.end = CVector(0, 0, 20);
    EXPECT_EQ(beam.glareAt(CVector(0, 0, -5)), 0.0f) << "behind the start";
    EXPECT_GT(beam.glareAt(CVector(0.01f, 0, 10)), 0.5f) << "ahead, near the axis";
    EXPECT_EQ(beam.glareAt(CVector(5, 0, 10)), 0.0f) << "ahead, far off the axis";
    // From here the same beam is a cone: a point on its axis gets the full glare of 1, while (10,
    // 0, 1), though ahead of the start, lies some 84 degrees off the axis and gets none.
    beam.coneAngle = 0.5f;
    EXPECT_EQ(beam.glareAt(CVector(0, 0, -5)), 0.0f);
    EXPECT_NEAR(beam.glareAt(CVector(0, 0, 10)), 1.0f, 1e-5f);
    EXPECT_EQ(beam.glareAt(CVector(10, 0, 1)), 0.0f) << "outside the cone";
}

} // namespace
