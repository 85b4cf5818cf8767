// firesystem_bench.cpp - one step of the fire system with its light particle pools at capacity
// (2048 smoke puffs, 256 each of sparks, glass shards, popcorn and rain drops, all filled again
// before the step) against the same number of bare particles spawned and stepped by the particle
// base. Ratio: reference time / our time (1 would be as fast as the bare particles).
#include <benchmark/benchmark.h>

#include <vector>

#include "actors/particle.h"
#include "bench/timepair.h"
#include "game/game.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "weapons/firesystem.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int RECORDS =
    FIRE_SMOKE_COUNT + FIRE_SPARK_COUNT + FIRE_GLASS_COUNT + FIRE_POPCORN_COUNT + FIRE_RAIN_COUNT;

void fillPools() {
    const CVector up(1.0f, 6.0f, 0.5f), still(0.0f, 0.0f, 0.0f);
    const float u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
    for (int i = 0; i < FIRE_SMOKE_COUNT; ++i)
        gFire.addSmoke(CVector(float(i % 64), 20.0f, float(i / 64)), 1.0f, &still, 0x8000);
    for (int i = 0; i < 256; ++i) {
        const CVector at(float(i % 16), 20.0f, float(i / 16));
        gFire.addSpark(at, &up, 0x20000, 0x10000, i % 3, 0xffff);
        gFire.addGlassParticle(at, CVector(at.x + 0.3f, at.y, at.z),
                               CVector(at.x, at.y, at.z + 0.3f), u, v, nullptr, 0xffff);
        gFire.addPopcorn(at, &up);
        gFire.addRainDrop(at, &up);
    }
}

void BM_FireAdvanceAgainstBareParticles(benchmark::State& state) {
    querytest::resetWorld([] { querytest::addFloor(0.0f, -10.0f, 80.0f, 2); });
    gSet.windVector = CVector(0.5f, 0.0f, 0.0f);
    gGame->slamDT(1.0f / 60.0f);
    std::vector<CParticle> bare(RECORDS);
    const CVector up(1.0f, 6.0f, 0.5f);
    benchpair::timePair(
        state,
        [&] {
            fillPools();
            gFire.advance();
        },
        [&] {
            for (int i = 0; i < RECORDS; ++i) {
                bare[size_t(i)].spawn(CVector(float(i % 64), 20.0f, float(i / 64)), &up);
                bare[size_t(i)].update();
            }
        });
    state.counters["records"] = double(RECORDS);
    gFire.reset();
}
BENCHMARK(BM_FireAdvanceAgainstBareParticles)->Unit(benchmark::kMillisecond);

} // namespace
