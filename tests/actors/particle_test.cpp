// particle_test.cpp - the particle base: spawning with a given or a random velocity, the stop
// short of a surface, the damped bounce, ageing, and the base's refusal to draw; on a level with
// height (a wall) and on a level flat in y, where every point lies in the one voxel layer.
#include <gtest/gtest.h>

#include <gmock/gmock.h>

#include <cmath>
#include <functional>

#include "actors/particle.h"
#include "actors/simrandom.h"
#include "game/game.h"
#include "tests/support/fatalchild.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float PI = 3.14159265358979f;

class CBouncer : public CParticle {
public:
    int onHit(const CVector& normal) override {
        lastNormal = normal;
        return 0;
    }
    CVector lastNormal{0, 0, 0};
};

// A floor at height 0 and, with height, a wall far off that gives the level 30 units of height.
void buildLevel(bool withWall) {
    querytest::resetWorld([withWall] {
        querytest::addFloor(0.0f, -50.0f, 50.0f, 2);
        if (withWall) {
            gRaytrace.addTriangle(CVector(40, -10, -50), CVector(40, 20, -50), CVector(40, 20, 50),
                                  2);
            gRaytrace.addTriangle(CVector(40, -10, -50), CVector(40, 20, 50), CVector(40, -10, 50),
                                  2);
        }
    });
}

class Particle : public testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        buildLevel(GetParam());
        gGame->slamDT(0.05f);
    }
    void TearDown() override { gGame->simulatingFlag = 0; }
};

TEST_P(Particle, SpawnKeepsAGivenVelocityOrDrawsOne) {
    CParticle p;
    EXPECT_EQ(p.life, 0.0f);
    const CVector given(1.25f, -2.5f, 3.75f);
    p.spawn(CVector(1, 2, 3), &given);
    EXPECT_EQ(p.velocity.x, given.x);
    EXPECT_EQ(p.velocity.y, given.y);
    EXPECT_EQ(p.velocity.z, given.z);
    EXPECT_EQ(p.life, 5.0f);
    EXPECT_EQ(p.gravity, -32.0f);
    EXPECT_EQ(p.position.y, 2.0f);

    // The elevation is drawn first, then the heading.
    gGame->simulatingFlag = 1;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        setSimRandomSeed(seed * 7919u);
        const float e = randomFloat(PI / 4.0f, PI / 2.0f);
        const float h = randomFloat(0.0f, 2.0f * PI);
        setSimRandomSeed(seed * 7919u);
        p.spawn(CVector(0, 0, 0), nullptr);
        EXPECT_NEAR(p.velocity.length(), 10.0f, 1e-4f);
        EXPECT_GE(p.velocity.y, 10.0f * std::sin(PI / 4.0f) - 1e-4f);
        EXPECT_LE(p.velocity.y, 10.0f + 1e-4f);
        EXPECT_NEAR(p.velocity.x, std::cos(e) * std::cos(h) * 10.0f, 1e-5f);
        EXPECT_NEAR(p.velocity.z, std::cos(e) * std::sin(h) * 10.0f, 1e-5f);
    }
}

TEST_P(Particle, StopsShortOfTheSurfaceAndDies) {
    CParticle p;
    const CVector down(0, -50, 0);
    p.spawn(CVector(0, 2, 0), &down);
    p.update();
    // The move 2 -> -0.58 meets the floor at 2 / 2.58 of the way; 80 % of that is 1.6 down.
    EXPECT_EQ(p.inside, 1);
    EXPECT_NEAR(p.position.y, 0.4f, 1e-5f);
    EXPECT_EQ(p.life, 0.0f);
    const CVector still = p.position;
    p.update();
    EXPECT_EQ(p.position.y, still.y) << "a dead particle does nothing";
}

TEST_P(Particle, BouncesWithSevenTenthsOfItsSpeed) {
    CBouncer p;
    const CVector down(0, -50, 0);
    p.spawn(CVector(0, 2, 0), &down);
    p.update();
    EXPECT_NEAR(p.position.y, 0.4f, 1e-5f);
    EXPECT_NEAR(p.velocity.y, 0.7f * 51.6f, 1e-4f);
    EXPECT_NEAR(p.velocity.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.lastNormal.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.life, 4.95f, 1e-6f);
    // Leaving the floor, it was inside and traces once more, finding nothing.
    p.update();
    EXPECT_GT(p.position.y, 0.4f);
}

TEST_P(Particle, DiesAfterFiveSeconds) {
    gGame->slamDT(0.125f);
    CParticle p;
    const CVector still(0, 0, 0);
    p.spawn(CVector(1000, 1000, 1000), &still);
    for (int i = 0; i < 39; ++i) p.update();
    EXPECT_GT(p.life, 0.0f);
    p.update();
    EXPECT_EQ(p.life, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, Particle, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithHeight" : "FlatInY";
                         });

// Whether the move was traced shows where it passes through the floor: a traced move stops short
// of the surface, an untraced one goes through. Open space in a level with height is left
// untraced; in a level flat in y every point lies in the one voxel layer and is traced.
TEST(ParticleVoxels, OpenSpaceNeedsNoTraceOnlyWhereTheLevelHasHeight) {
    const CVector down(0, -200, 0); // 6 -> -4.08 in one step, through the floor at 0
    struct SCase {
        bool withWall;
        int inside;
        float y; // -4.08 untraced; 1.2 (80 % of the way to the floor) traced
    } const cases[] = {{true, 0, -4.08f}, {false, 1, 1.2f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.withWall);
        buildLevel(c.withWall);
        gGame->slamDT(0.05f);
        CParticle p;
        p.spawn(CVector(0, 6, 0), &down);
        p.update();
        EXPECT_EQ(p.inside, c.inside);
        EXPECT_NEAR(p.position.y, c.y, 1e-4f);
    }
}

TEST(ParticleBase, RenderStops) {
    EXPECT_THAT(testhome::fatalTextOf([] {
                    CParticle p;
                    p.render();
                }),
                testing::HasSubstr("Base class shouldn't render"));
}

} // namespace
