// geofile_bench.cpp - loading a version-4 world geometry file of a generated 100,000-triangle
// level (CMorvexRaytrace::load: every count checked, every cube allocated and filled) against
// one read of the same file's bytes into memory, in the same run. Reports megabytes per second of
// each, the ratio (load time / read time), and the loaded level's and the load's peak of tracked
// memory against the file's size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/timepair.h"
#include "foundation/memusage.h"
#include "scene/world/raytrace.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using benchpair::seconds;

struct SFixture {
    size_t bytes = 0;
    SFixture() {
        geotest::build(geotest::randomTriangles(100000, 0, 300, 4, 17));
        gRaytrace.save("bench.geo");
        bytes = testhome::readBytes("data/bench.geo").size();
    }
};

void BM_LoadAgainstPlainRead(benchmark::State& state) {
    static SFixture fixture;
    const std::string path = testhome::hostFile("data/bench.geo");
    std::vector<uint8_t> buffer(fixture.bytes);
    double loadTime = 0, readTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (!gRaytrace.load("bench.geo")) state.SkipWithError("the file did not load");
        const auto t1 = std::chrono::steady_clock::now();
        const bool read = benchpair::plainRead(path, buffer);
        const auto t2 = std::chrono::steady_clock::now();
        if (!read) state.SkipWithError("the file could not be read");
        loadTime += seconds(t1 - t0);
        readTime += seconds(t2 - t1);
    }
    const double megabytes = double(fixture.bytes) * double(state.iterations()) / 1e6;
    state.counters["file_MB"] = double(fixture.bytes) / 1e6;
    state.counters["load_MB_s"] = megabytes / loadTime;
    state.counters["read_MB_s"] = megabytes / readTime;
    state.counters["ratio"] = loadTime / readTime; // how many times longer a load takes
    // One more load from nothing: what the level holds and the most the load held at once.
    gRaytrace.freeNewCubeList();
    const size_t before = debugUsage().liveBytes;
    resetDebugPeak();
    gRaytrace.load("bench.geo");
    const SDebugUsage after = debugUsage();
    state.counters["data_per_file_byte"] = double(after.liveBytes - before) / double(fixture.bytes);
    state.counters["peak_per_file_byte"] = double(after.peakBytes - before) / double(fixture.bytes);
}
BENCHMARK(BM_LoadAgainstPlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
