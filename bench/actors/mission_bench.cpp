// mission_bench.cpp - loading a mission: a file of 2,000 test actors (crates with a rule list and
// a reference, tests/actors/missiontest.h) read whole (actors created, named, their blocks read),
// against reading the same file line by line with std::getline (what any text reader must do at
// least). Two cases: every reference names the first actor (/0), or the last one (/1: a forward
// reference, found only by a look-up that does not walk the list). Ratio: reference time / our
// time (1 would be as fast as the reference); heap_MB what a loaded mission holds on the heap,
// file_MB the file's size.
#include <benchmark/benchmark.h>

#include <string>

#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "bench/timepair.h"
#include "tests/actors/missiontest.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int ACTORS = 2000;

// The bytes of every live block of the debug allocator.
size_t liveHeapBytes() {
    size_t total = 0;
    walkHeap(
        [](const SHeapBlockInfo& block, void* context) {
            *static_cast<size_t*>(context) += block.size;
            return true;
        },
        &total);
    return total;
}

void BM_LoadMissionAgainstGetline(benchmark::State& state) {
    missiontest::install();
    missiontest::saveCrates("big.msn", ACTORS, state.range(0) != 0);
    const std::string path = testhome::hostFile("world/big.msn");
    size_t lines = 0;
    int loaded = 0;
    benchpair::timePair(
        state,
        [&] {
            gSit->load("big.msn", 1);
            loaded = gSit->countActors();
            // The test crates log their names as they go: the log starts empty every time, so
            // that its growth over the iterations is not timed as the release's.
            missiontest::gDestroyed.clear();
            gSit->release();
        },
        [&] { lines = benchpair::getlineCount(path); });
    if (loaded != ACTORS || lines == 0) state.SkipWithError("the mission did not load");
    state.counters["lines"] = double(lines);
    // What a loaded mission holds on the heap, against the file's size (measured once more).
    const size_t before = liveHeapBytes();
    gSit->load("big.msn", 1);
    state.counters["heap_MB"] = double(liveHeapBytes() - before) / 1e6;
    gSit->release();
    state.counters["file_MB"] = double(testhome::readFile("world/big.msn").size()) / 1e6;
}
BENCHMARK(BM_LoadMissionAgainstGetline)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

} // namespace
