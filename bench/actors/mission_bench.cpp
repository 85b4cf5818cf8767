// mission_bench.cpp - loading a mission: a file of 2,000 test actors (crates with a rule list and
// a reference, tests/actors/missiontest.h) read whole (actors created, named, their blocks read),
// against reading the same file line by line with std::getline (what any text reader must do at
// least). Ratio: reference time / our time (1 would be as fast as the reference).
#include <benchmark/benchmark.h>

#include <string>

#include "actors/mission.h"
#include "bench/timepair.h"
#include "tests/actors/missiontest.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int ACTORS = 2000;

void BM_LoadMissionAgainstGetline(benchmark::State& state) {
    missiontest::install();
    gSit->init();
    gSit->actorsPrepared = 1;
    missiontest::place("CHeroPlaceholder", "Start");
    for (int i = 1; i < ACTORS; ++i) {
        auto* crate = static_cast<missiontest::CTestCrate*>(
            missiontest::place("CCrate", ("Crate" + std::to_string(i)).c_str(), float(i)));
        crate->target = gSit->firstActor;
        crate->rules.insert(0, "isDead(Zombie1)", "raise(open)");
    }
    gSit->save("big.msn");
    gSit->release();
    const std::string path = testhome::hostFile("world/big.msn");
    size_t lines = 0;
    int loaded = 0;
    benchpair::timePair(
        state,
        [&] {
            gSit->load("big.msn", 1);
            loaded = gSit->countActors();
            gSit->release();
        },
        [&] { lines = benchpair::getlineCount(path); });
    if (loaded != ACTORS || lines == 0) state.SkipWithError("the mission did not load");
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_LoadMissionAgainstGetline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
