// gore_test.cpp - the blood system at a fixed step of 1/60 s over a floor and a wall: what blood
// type 2 makes, where a droplet's hit leaves a floor or a wall splat, the rings, the pool height
// and the pool query, ageing, the spray's directions, the footprints' corners on the ground and
// the prints a walker leaves through the actor's footsteps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/simrandom.h"
#include "game/game.h"
#include "sets/groundtypes.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "weapons/gore.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float DT = 1.0f / 60.0f;
constexpr float PI = 3.14159265358979f;
// How far a footprint's corners lie above the ground under them.
constexpr float LIFT = 1.0f / 12.0f;
constexpr float WALL_X = 5.0f;

// Concrete at height 0 for x below 20, a step up of `step` beyond x 20, a wall at x 5 above
// height 1 (z 20..40 only, out of the way of the floor tests) facing -x.
void buildRoom(float step) {
    querytest::addFloor(0.0f, -50.0f, 20.0f, GROUND_CONCRETE);
    // addFacing is given the direction opposite to the side that faces out: down for ground to
    // walk on, and +x for the wall that faces -x.
    const CVector down(0, -1, 0);
    querytest::addFacing(CVector(20, step, -50), CVector(50, step, -50), CVector(50, step, 50),
                         down, GROUND_CONCRETE);
    querytest::addFacing(CVector(20, step, -50), CVector(50, step, 50), CVector(20, step, 50), down,
                         GROUND_CONCRETE);
    const CVector east(1, 0, 0);
    querytest::addFacing(CVector(WALL_X, 1, 20), CVector(WALL_X, 10, 20), CVector(WALL_X, 10, 40),
                         east, GROUND_CONCRETE);
    querytest::addFacing(CVector(WALL_X, 1, 20), CVector(WALL_X, 10, 40), CVector(WALL_X, 1, 40),
                         east, GROUND_CONCRETE);
}

// Takes the place of the real player for these tests and returns handle 0, meaning no sound was
// started.
SfxHandle quiet(const void*, const char*, const CVector&) { return 0; }

int liveDroplets() {
    int n = 0;
    for (const CBloodParticle& p : gGore->particles) n += p.life > 0.0f;
    return n;
}

float speedOf(const CVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Pitch is negative for upward directions: (0, 1, 1) gives -45 degrees. A heading of 0 points
// along +z, and a quarter turn points along +x.
float pitchOf(const CVector& d) { return -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)); }
float headingOf(const CVector& d) { return std::atan2(d.x, d.z); }

// Each test starts with an empty gore system, a seeded generator and silent playback. Records are
// added through gGore and read straight from its arrays, and time passes only through run, which
// advances the system by 1/60 s a step.
class Gore : public testing::Test {
protected:
    void SetUp() override {
        querytest::resetWorld([] { buildRoom(0.75f); });
        gGame->slamDT(DT);
        gGame->simulatingFlag = 1; // the simulation generator, seeded
        setSimRandomSeed(90);
        gGore->reset();
        setSoundPlayAtTestHook(quiet);
        setListenerPos(0.0, 0.0, 0.0);
    }
    void TearDown() override {
        gGame->simulatingFlag = 0;
        gGore->reset();
        setSoundPlayAtTestHook(nullptr);
    }
    static void run(int steps) {
        for (int i = 0; i < steps; ++i) gGore->advance();
    }
};

} // namespace

// Goes through the entry points with and without a direction or normal. The untouched particleNext
// shows that a refused droplet does not even use up a slot.
TEST_F(Gore, BloodTypeTwoMakesNoDropletSplatOrPool) {
    const CVector at(0, 2, 0), along(0, 0, 3), up(0, 1, 0);
    gGore->bleed(at, nullptr, 10, 2);
    gGore->bleed(at, &along, 10, 2);
    gGore->addBloodParticle(at, &along, 2);
    gGore->addBloodPool(at, 2);
    gGore->addSplat(at, nullptr, 2);
    gGore->addSplat(at, &up, 2);
    EXPECT_EQ(liveDroplets(), 0);
    EXPECT_EQ(gGore->particleNext, 0);
    EXPECT_EQ(gGore->poolCount, 0);
    EXPECT_EQ(gGore->splatCount, 0);
}

TEST_F(Gore, AHitNormalAbovePointNineMakesAFloorSplatAndAnyOtherAWallSplat) {
    struct SCase {
        // The limit itself belongs to the walls: 0.9 gives kind 1 and 0.95 gives kind 0. A
        // ceiling, with -1, counts as a wall too.
        float normalY;
        int kind;
    } const cases[] = {{0.9f, 1}, {0.95f, 0}, {1.0f, 0}, {0.0f, 1}, {-1.0f, 1}};
    for (const SCase& c : cases) {
        gGore->reset();
        CBloodParticle drop;
        const CVector v(0, -1, 0);
        drop.start(CVector(1, 0.5f, 2), &v, 1);
        // Fills x so that the normal has length 1, which the angles worked out from it need.
        const CVector normal(std::sqrt(1.0f - c.normalY * c.normalY), c.normalY, 0.0f);
        EXPECT_EQ(drop.onHit(normal), 1) << "the droplet ends";
        ASSERT_EQ(gGore->splatCount, 1);
        const SBloodSplat& s = gGore->splats[0];
        EXPECT_EQ(s.kind, c.kind) << c.normalY;
        EXPECT_EQ(s.bloodType, 1);
        EXPECT_EQ(s.age, 0.0f);
        // Positions are kept with 8 fraction bits as well: 1 * 256 = 256 and 0.5 * 256 = 128.
        EXPECT_EQ(s.fixedPosition[0], 256);
        EXPECT_EQ(s.fixedPosition[1], 128);
        if (c.kind == 0) {
            // A floor splat has a fixed upright normal of 0xffff whatever the slope that was hit,
            // so 0.95 and 1.0 give the same value. A wall splat keeps the real one: 0.9 * 65536 is
            // cut to 58982.
            EXPECT_EQ(s.fixedNormal[1], 0xffff);
            EXPECT_EQ(s.angles[0], 0.0f);
        } else {
            EXPECT_EQ(s.fixedNormal[1], int32_t(c.normalY * 65536.0f));
            EXPECT_NEAR(s.angles[0], -std::asin(c.normalY), 1e-5f);
            EXPECT_NEAR(s.angles[1], std::atan2(normal.x, normal.z), 1e-5f);
            EXPECT_EQ(s.angles[2], 0.0f);
        }
    }
}

TEST_F(Gore, FallingDropletsSplatOnTheFloorAndTheWall) {
    const CVector down(0, -2, 0), east(20, 0, 0);
    gGore->addBloodParticle(CVector(-3, 2, -3), &down, 0);
    // At 20 units a second the wall, 2 units away, is reached after about 0.1 s. The height of 4
    // and z 30 lie well inside it, so the fall on the way does not matter.
    gGore->addBloodParticle(CVector(3, 4, 30), &east, 0);
    run(60);
    EXPECT_EQ(liveDroplets(), 0);
    ASSERT_EQ(gGore->splatCount, 2);
    int floors = 0, walls = 0;
    for (int i = 0; i < 2; ++i) {
        const SBloodSplat& s = gGore->splats[i];
        if (s.kind == 0) {
            ++floors;
            EXPECT_GE(s.position.y, 0.0f);
            // A splat may lie a little in front of its surface but not behind it, where the
            // surface would hide it.
            EXPECT_LT(s.position.y, 0.2f);
        } else {
            ++walls;
            EXPECT_LE(s.position.x, WALL_X);
            EXPECT_GT(s.position.x, WALL_X - 0.2f);
            EXPECT_NEAR(std::fabs(float(s.fixedNormal[0])), 65536.0f, 2.0f);
        }
    }
    EXPECT_EQ(floors, 1);
    EXPECT_EQ(walls, 1);
}

TEST_F(Gore, EveryRingOverwritesItsOldestRecordAndCountsUpToItsCapacity) {
    // The loop runs one past the capacity. Pool 32 therefore lands in slot 0, slot 1 still holds
    // pool 1, the count stays at the capacity and the next slot is 1.
    for (int i = 0; i <= MAX_BLOOD_POOLS; ++i) gGore->addBloodPool(CVector(float(i), 1, 0), 0);
    EXPECT_EQ(gGore->poolCount, MAX_BLOOD_POOLS);
    EXPECT_EQ(gGore->poolNext, 1);
    EXPECT_EQ(gGore->pools[0].position.x, 32.0f) << "the 33rd pool overwrites the first";
    EXPECT_EQ(gGore->pools[1].position.x, 1.0f);

    for (int i = 0; i <= MAX_BLOOD_SPLATS; ++i)
        gGore->addSplat(CVector(float(i), 1, 0), nullptr, 0);
    EXPECT_EQ(gGore->splatCount, MAX_BLOOD_SPLATS);
    EXPECT_EQ(gGore->splats[0].position.x, 2000.0f);

    const CVector angles(0, 0, 0);
    // Taking the remainder by 40 keeps the prints between x 0 and 39, where the room has ground.
    for (int i = 0; i <= MAX_FOOTSTEPS; ++i)
        gGore->addFootstep(CVector(float(i % 40), 0, 0), angles, GROUND_CONCRETE, 0x4000, 0);
    EXPECT_EQ(gGore->footstepCount, MAX_FOOTSTEPS);
    EXPECT_EQ(gGore->footstepNext, 1);

    const CVector v(0, 1, 0);
    for (int i = 0; i <= BLOOD_PARTICLE_COUNT; ++i)
        gGore->addBloodParticle(CVector(0, 5, 0), &v, 0);
    EXPECT_EQ(gGore->particleNext, 1);
    EXPECT_EQ(liveDroplets(), BLOOD_PARTICLE_COUNT);
}

TEST_F(Gore, APoolLiesATenthAboveTheFloorAndSplatsAndPoolsAgeToTheirLimits) {
    // The pool is asked for at height 3 but drops to the floor at 0 and lies at 0.1. In fixed
    // point that is 0.1 * 256 = 25.6, cut to 25.
    gGore->addBloodPool(CVector(1, 3, 1), 1);
    ASSERT_EQ(gGore->poolCount, 1);
    const SBloodPool& p = gGore->pools[0];
    EXPECT_FLOAT_EQ(p.position.y, 0.1f);
    EXPECT_EQ(p.fixedPosition[0], 256);
    EXPECT_EQ(p.fixedPosition[1], 25);
    EXPECT_EQ(p.age, 0.0f);
    EXPECT_GE(p.variant, 0);
    EXPECT_LE(p.variant, 3);
    gGore->addSplat(CVector(0, 0.1f, 0), nullptr, 0);
    run(1);
    EXPECT_FLOAT_EQ(gGore->splats[0].age, DT);
    EXPECT_FLOAT_EQ(gGore->pools[0].age, DT);
    // This makes 150 steps, or 2.5 s. The exact comparison holds because an age stops at its limit
    // instead of running past it. The pool needs longer and is done by step 240, at 4 s.
    run(149);
    EXPECT_EQ(gGore->splats[0].age, SPLAT_MAX_AGE);
    EXPECT_LT(gGore->pools[0].age, POOL_MAX_AGE);
    run(90);
    EXPECT_EQ(gGore->pools[0].age, POOL_MAX_AGE);
}

TEST_F(Gore, APointStandsInAPoolWithinItsSquareOrOnAFloorSplatWithinHalfAUnit) {
    gGore->addBloodPool(CVector(0, 2, 0), 1); // its centre (0, 0.1, 0)
    gGore->addSplat(CVector(10, 0.05f, 10), nullptr, 0);
    const CVector wallNormal(-1, 0, 0);
    gGore->addSplat(CVector(-10, 0.05f, -10), &wallNormal, 0);
    // The pool's reach is a square: (1.3, 1.3) is inside although it is about 1.84 from the
    // centre, while 1.4 along one axis is outside. Height counts as well, with 0.4 off the pool
    // accepted and 0.6 refused. The floor splat includes its edge at half a unit, and the wall
    // splat never answers.
    struct SCase {
        CVector at;
        int answer;
        int32_t type;
    } const cases[] = {
        {CVector(1.3f, 0.5f, 1.3f), 1, 1},   {CVector(-1.3f, -0.3f, -1.3f), 1, 1},
        {CVector(1.4f, 0.5f, 0), 0, -1},     {CVector(0, 0.7f, 0), 0, -1},
        {CVector(10.5f, 0.55f, 9.5f), 1, 0}, {CVector(10.6f, 0.05f, 10), 0, -1},
        {CVector(10, 0.6f, 10), 0, -1},      {CVector(-10, 0.05f, -10), 0, -1},
    };
    for (const SCase& c : cases) {
        // A miss must leave the caller's value alone, so the -1 has to survive it.
        int32_t type = -1;
        EXPECT_EQ(gGore->isInBloodPool(c.at, &type), c.answer) << c.at.x << " " << c.at.y;
        EXPECT_EQ(type, c.type) << c.at.x << " " << c.at.y;
    }
    // The type is optional; a null pointer asks only whether there is blood here.
    EXPECT_EQ(gGore->isInBloodPool(CVector(0, 0, 0), nullptr), 1);
}

TEST_F(Gore, ASprayAlongADirectionKeepsItsSpeedWithinAQuarterTurnOfItsAngles) {
    // This heading is about 27 degrees. With 45 degrees to either side it stays far from the half
    // turn where atan2 jumps, so the plain differences below are valid.
    const CVector d(1, 1, 2);
    gGore->bleed(CVector(0, 3, 0), &d, 40, 0);
    ASSERT_EQ(liveDroplets(), 40);
    float lowest = 10.0f, highest = -10.0f;
    for (int i = 0; i < 40; ++i) {
        const CBloodParticle& p = gGore->particles[i];
        EXPECT_NEAR(speedOf(p.velocity), speedOf(d), 1e-4f);
        EXPECT_LE(std::fabs(pitchOf(p.velocity) - pitchOf(d)), PI / 4.0f + 1e-4f);
        // Up to 45 degrees to either side, a quarter turn from edge to edge. The spread check
        // below rules out droplets that keep close to the given heading.
        EXPECT_LE(std::fabs(headingOf(p.velocity) - headingOf(d)), PI / 4.0f + 1e-4f);
        EXPECT_GE(p.picture, 0);
        EXPECT_LE(p.picture, 15);
        lowest = std::fmin(lowest, headingOf(p.velocity));
        highest = std::fmax(highest, headingOf(p.velocity));
    }
    EXPECT_GT(highest - lowest, PI / 4.0f) << "the headings spread";

    // Without a direction: the particle base's launch, speed 10 and steeply up.
    gGore->reset();
    gGore->bleed(CVector(0, 3, 0), nullptr, 20, 1);
    for (int i = 0; i < 20; ++i) {
        const CBloodParticle& p = gGore->particles[i];
        EXPECT_NEAR(speedOf(p.velocity), 10.0f, 1e-4f);
        // Upward pitch is negative, so the sign is turned: the launch climbs at 45 degrees or
        // more.
        EXPECT_GE(-pitchOf(p.velocity), PI / 4.0f - 1e-4f);
        EXPECT_EQ(p.bloodType, 1);
    }
}

TEST_F(Gore, AFootprintsCornersLieOnTheGroundUnlessAStepIsHigherThanHalfAUnit) {
    struct SCase {
        float step;    // the floor beyond x 20
        float heading; // of the walker
        float x;       // of the walker (z 0)
        float heights[4];
    } const cases[] = {
        {0.75f, 0.0f, 0.0f, {LIFT, LIFT, LIFT, LIFT}},
        // Corners 1 and 2 (x + 0.5) lie on the step: too high, so corner 0's height.
        {0.75f, 0.0f, 20.0f, {LIFT, LIFT, LIFT, LIFT}},
        {0.4f, 0.0f, 20.0f, {LIFT, 0.4f + LIFT, 0.4f + LIFT, LIFT}},
        // Turned a quarter: corners 0 and 1 (x + 0.5) on the step.
        {0.4f, PI / 2.0f, 20.0f, {0.4f + LIFT, 0.4f + LIFT, LIFT, LIFT}},
        {0.75f, PI / 2.0f, 20.0f, {0.75f + LIFT, 0.75f + LIFT, 0.75f + LIFT, 0.75f + LIFT}},
        // Over no ground: the walker's height.
        {0.4f, 0.0f, 60.0f, {LIFT, LIFT, LIFT, LIFT}},
    };
    // Corner 0 is the reference for the others. With the 0.75 step and heading 0 it lies low, so
    // corners 1 and 2 are more than half a unit off and take its height. Turned a quarter it lies
    // on the step itself, so corners 2 and 3 are raised to it. The 0.4 step is within the limit,
    // and there the corners follow the ground.
    for (const SCase& c : cases) {
        querytest::resetWorld([&] { buildRoom(c.step); });
        gGore->reset();
        // The pitch of 0.3 and roll of 0.2 are there to be ignored: the expected corners depend on
        // the heading alone.
        gGore->addFootstep(CVector(c.x, 0, 0), CVector(0.3f, c.heading, 0.2f), FOOTPRINT_BLOODY,
                           0x8000, 1);
        const SFootstep& print = gGore->footsteps[0];
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(print.corners[i].y, c.heights[i], 1e-4f)
                << "step " << c.step << " heading " << c.heading << " x " << c.x << " corner " << i;
        EXPECT_EQ(print.bloody, 1);
        EXPECT_EQ(print.shade, 0x8000);
        EXPECT_EQ(print.bloodType, 1);
    }
    // Heading 0: corners (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5), (-0.5, -0.5) about the walker.
    const SFootstep& print = gGore->footsteps[0];
    const float xs[4] = {59.5f, 60.5f, 60.5f, 59.5f}, zs[4] = {0.5f, 0.5f, -0.5f, -0.5f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(print.corners[i].x, xs[i], 1e-5f) << i;
        EXPECT_NEAR(print.corners[i].z, zs[i], 1e-5f) << i;
    }
    // The kind of ground passed in decides whether a print is bloody: dirt gives a plain one,
    // unlike the bloody kind used above.
    gGore->addFootstep(CVector(0, 0, 0), CVector(0, 0, 0), GROUND_DIRT, 0x4000, 0);
    EXPECT_EQ(gGore->footsteps[1].bloody, 0);
}

TEST_F(Gore, AWalkerLeavingAPoolLaysEightFadingPrintsAndOnDirtPlainOnes) {
    querytest::ActorPtr walker = querytest::makeActor(CVector(0, 0, 0), 1);
    gGore->addBloodPool(CVector(0, 0, 0), 1);
    // The step inside the pool wets the feet without laying a print, as the total of 8 below
    // shows.
    walker->playFootstep(walker->position(), GROUND_CONCRETE, 1.0f);
    // The walker and the steps that follow are both well outside the pool, so the feet are not
    // wetted again.
    walker->setPosition(CVector(-10, 0, 0), CVector(0, 0, 0));
    for (int i = 0; i < 11; ++i)
        walker->playFootstep(CVector(-10.0f - float(i), 0, 0), GROUND_CONCRETE, 1.0f);
    ASSERT_EQ(gGore->footstepCount, 8) << "none after the eighth";
    for (int i = 0; i < 8; ++i) {
        // Each print loses 8192 of its shade: 65535, 57343 and so on down to 8191 for the eighth.
        // A ninth would fall below zero, so the trail ends there.
        EXPECT_EQ(gGore->footsteps[i].shade, 0xffff - 8192 * i) << i;
        EXPECT_EQ(gGore->footsteps[i].bloody, 1);
        EXPECT_EQ(gGore->footsteps[i].bloodType, 1);
    }
    EXPECT_EQ(gGore->footsteps[7].shade, 8191);

    // Dirt takes a print without any blood on the feet, with its own constant shade.
    walker->playFootstep(CVector(-30, 0, 0), GROUND_DIRT, 1.0f);
    ASSERT_EQ(gGore->footstepCount, 9);
    EXPECT_EQ(gGore->footsteps[8].shade, 0x4000);
    EXPECT_EQ(gGore->footsteps[8].bloody, 0);
}
