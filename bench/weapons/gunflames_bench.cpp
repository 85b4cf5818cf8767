// gunflames_bench.cpp - one advance of the fire system with 500 flame-thrower flames that all run
// their burn check (a step of 1 s), 50 live characters near a hero and 150 fuel cans, all out of
// the flames' reach, against the bare squared-distance tests of the same 500 x 200 pairs. Ratio:
// reference time / our time (1 would be as fast as the bare distance tests).
#include <benchmark/benchmark.h>

#include <deque>
#include <vector>

#include "actors/actorclasses.h"
#include "bench/timepair.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sets/set.h"
#include "skeletal/character.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "weapons/firesystem.h"
#include "weapons/flamecan.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int CHARACTERS = 50, CANS = 150;

// A character of the plain class.
class CBenchCharacter : public CCharacter {
public:
    SActorType* getActorType() override { return &gTypeCCharacter; }
};

// A can that is never set alight here.
class CBenchCan : public CFlameCan {
public:
    void ignite() override { ++ignitions; }
    int ignitions = 0;
};

void BM_GunFlameAdvanceAgainstBareDistanceTests(benchmark::State& state) {
    registerActorClasses();
    querytest::resetWorld([] { querytest::addFloor(-10.0f, -80.0f, 80.0f, 2); });
    std::deque<CBenchCharacter> characters(CHARACTERS);
    std::deque<CBenchCan> cans(CANS);
    gSet.actors.clear();
    std::vector<CVector> targets;
    for (int i = 0; i < CHARACTERS; ++i) {
        characters[size_t(i)].setPosition(
            CVector(float(i % 10) * 2.0f, 0.0f, 20.0f + float(i / 10)), CVector(0, 0, 0));
        characters[size_t(i)].canBurn = 1;
        gSet.actors.add(&characters[size_t(i)]);
        targets.push_back(characters[size_t(i)].position());
    }
    for (int i = 0; i < CANS; ++i) {
        cans[size_t(i)].setPosition(CVector(float(i % 15) * 2.0f, 0.0f, -20.0f - float(i / 15)),
                                    CVector(0, 0, 0));
        gSet.actors.add(&cans[size_t(i)]);
        targets.push_back(cans[size_t(i)].position());
    }
    gSet.buildActorLists();
    gHeroCount = 1;
    gHeros[0] = &characters[0];
    gSet.windVector = CVector(0, 0, 0);
    gGame->slamDT(1.0f);
    std::vector<CVector> flames(FIRE_GUN_FLAME_COUNT);
    int near = 0;
    benchpair::timePair(
        state,
        [&] {
            gFire.reset();
            gFire.addGunFlames(CVector(0, 1, 0), CVector(0, 1.5708f, 0), FIRE_GUN_FLAME_COUNT, 1);
            gFire.advance();
        },
        [&] {
            for (int i = 0; i < FIRE_GUN_FLAME_COUNT; ++i)
                flames[size_t(i)] = gFire.gunFlames[i].position;
            for (const CVector& f : flames)
                for (const CVector& t : targets) {
                    const float dx = f.x - t.x, dy = f.y - t.y, dz = f.z - t.z;
                    near += dx * dx + dy * dy + dz * dz <= 25.0f;
                }
            benchmark::DoNotOptimize(near);
        });
    state.counters["pairs"] = double(FIRE_GUN_FLAME_COUNT) * double(CHARACTERS + CANS);
    gHeroCount = 0;
    gHeros[0] = nullptr;
    gSet.actors.clear();
    gSet.buildActorLists();
    gFire.reset();
}
BENCHMARK(BM_GunFlameAdvanceAgainstBareDistanceTests)->Unit(benchmark::kMillisecond);

} // namespace
