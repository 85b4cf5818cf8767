// missionscale_bench.cpp - how loading a mission grows with its actors: a file of 2,000 test
// actors (the most a file holds; crates with a rule list, tests/actors/missiontest.h) whose every
// reference names the last actor, against one of 200 built the same way, both loaded and released
// in every iteration. Counter "growth" = time of the 2,000 / time of the 200: 10 grows with the
// file, 100 with its square (goal: below 20).
#include <benchmark/benchmark.h>

#include <chrono>

#include "actors/mission.h"
#include "bench/timepair.h"
#include "tests/actors/missiontest.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int SMALL = 200;
constexpr int LARGE = 2000;

// Loads and releases world\<name>; the seconds the load took, and the actors it held.
double timeLoad(const char* name, int* actors) {
    const auto start = std::chrono::steady_clock::now();
    gSit->load(name, 1);
    const double took = benchpair::seconds(std::chrono::steady_clock::now() - start);
    *actors = gSit->countActors();
    // The test crates log their names as they go: the log starts empty every time.
    missiontest::gDestroyed.clear();
    gSit->release();
    return took;
}

void BM_MissionLoadGrowth(benchmark::State& state) {
    missiontest::install();
    missiontest::saveCrates("small.msn", SMALL, true);
    missiontest::saveCrates("large.msn", LARGE, true);
    double smallSeconds = 0, largeSeconds = 0;
    int smallActors = 0, largeActors = 0;
    for (auto _ : state) {
        smallSeconds += timeLoad("small.msn", &smallActors);
        largeSeconds += timeLoad("large.msn", &largeActors);
    }
    if (smallActors != SMALL || largeActors != LARGE)
        state.SkipWithError("a mission did not load whole");
    const double iterations = double(state.iterations());
    state.counters["small_ms"] = smallSeconds * 1e3 / iterations;
    state.counters["large_ms"] = largeSeconds * 1e3 / iterations;
    state.counters["growth"] = largeSeconds / smallSeconds;
}
BENCHMARK(BM_MissionLoadGrowth)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
