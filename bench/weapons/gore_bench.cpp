// gore_bench.cpp - the blood system's pool query with its rings full (32 pools and 2000 splats,
// every query missing them all, so every record is tested) against a bare loop over the same
// 2032 positions testing each for the same half-unit box. Ratio: reference time / our time (1
// would be as fast as the bare loop).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/timepair.h"
#include "tests/sets/querytest.h"
#include "tests/support/testhome.h"
#include "weapons/gore.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int QUERIES = 64;

void BM_PoolQueryAgainstBareLoop(benchmark::State& state) {
    querytest::resetWorld([] { querytest::addFloor(0.0f, -100.0f, 100.0f, 2); });
    gGore->reset();
    std::vector<CVector> positions;
    for (int i = 0; i < MAX_BLOOD_POOLS; ++i) {
        gGore->addBloodPool(CVector(float(i % 8) * 4.0f, 1.0f, float(i / 8) * 4.0f), 0);
        positions.push_back(gGore->pools[i].position);
    }
    for (int i = 0; i < MAX_BLOOD_SPLATS; ++i) {
        const CVector at(float(i % 50) * 1.5f, 0.05f, 20.0f + float(i / 50) * 1.5f);
        gGore->addSplat(at, nullptr, 1);
        positions.push_back(at);
    }
    std::vector<CVector> queries;
    for (int i = 0; i < QUERIES; ++i) queries.emplace_back(0.7f + float(i), 5.0f, 0.7f);
    int hits = 0;
    benchpair::timePair(
        state,
        [&] {
            for (const CVector& q : queries) hits += gGore->isInBloodPool(q, nullptr);
        },
        [&] {
            for (const CVector& q : queries)
                for (const CVector& p : positions)
                    if (std::fabs(q.x - p.x) <= 0.5f && std::fabs(q.y - p.y) <= 0.5f &&
                        std::fabs(q.z - p.z) <= 0.5f) {
                        ++hits;
                        break;
                    }
        });
    benchmark::DoNotOptimize(hits);
    state.counters["records"] = double(positions.size());
    gGore->reset();
}
BENCHMARK(BM_PoolQueryAgainstBareLoop)->Unit(benchmark::kMicrosecond);

} // namespace
