// kfmfile_bench.cpp - loading a 5,000-polygon, 10-frame keyframed model (CKeyFramedModel::load:
// every line or field parsed and checked, the arrays allocated, the bounds computed): the text
// form against reading the same file line by line with std::getline, and the binary form
// against one plain read of its bytes, each in the same run. Reports the ratio (load time /
// reference time) and the load's peak of tracked memory against the file's size.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/timepair.h"
#include "foundation/memusage.h"
#include "scene/models/keyframedmodel.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

struct SFixture {
    size_t bytes = 0, binaryBytes = 0;
    SFixture() {
        // 50 x 50 quads as two triangles each: 5,000 polygons, 2,601 vertices, 10 frames.
        const kfmtest::SModel model = kfmtest::gridModel(50, 10, 4, true);
        const std::string text = kfmtest::text(model, 8);
        testhome::writeFile("models/bench.kfm", text);
        bytes = text.size();
        const std::string binary = kfmtest::binary(model, 4);
        testhome::writeFile("models/benchb.kfm", binary);
        binaryBytes = binary.size();
    }
};

// The most tracked memory one load of the model held beyond what was live before it, over the
// file's size.
double peakOverFile(const char* name, size_t fileBytes) {
    CKeyFramedModel model;
    const size_t before = debugUsage().liveBytes;
    resetDebugPeak();
    model.load(name);
    return double(debugUsage().peakBytes - before) / double(fileBytes);
}

void BM_LoadAgainstGetline(benchmark::State& state) {
    static SFixture fixture;
    const std::string path = testhome::hostFile("models/bench.kfm");
    CKeyFramedModel model;
    double loadTime = 0, readTime = 0;
    size_t lines = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        model.load("bench.kfm");
        const auto t1 = std::chrono::steady_clock::now();
        std::ifstream in(path);
        std::string line;
        lines = 0;
        while (std::getline(in, line)) ++lines;
        const auto t2 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(model.positions);
        benchmark::DoNotOptimize(lines);
        loadTime += std::chrono::duration<double>(t1 - t0).count();
        readTime += std::chrono::duration<double>(t2 - t1).count();
    }
    if (model.polyCount != 5000 || model.frameCount != 10)
        state.SkipWithError("the model did not load whole");
    state.counters["file_MB"] = double(fixture.bytes) / 1e6;
    state.counters["lines"] = double(lines);
    state.counters["load_ms"] = 1e3 * loadTime / double(state.iterations());
    state.counters["getline_ms"] = 1e3 * readTime / double(state.iterations());
    state.counters["ratio"] = loadTime / readTime; // how many times longer a load takes
    state.counters["peak_per_file_byte"] = peakOverFile("bench.kfm", fixture.bytes);
}
BENCHMARK(BM_LoadAgainstGetline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BinaryLoadAgainstPlainRead(benchmark::State& state) {
    static SFixture fixture;
    const std::string path = testhome::hostFile("models/benchb.kfm");
    CKeyFramedModel model;
    std::vector<uint8_t> buffer(fixture.binaryBytes);
    double loadTime = 0, readTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        model.load("benchb.kfm");
        const auto t1 = std::chrono::steady_clock::now();
        const bool read = benchpair::plainRead(path, buffer);
        const auto t2 = std::chrono::steady_clock::now();
        if (!read) state.SkipWithError("the file could not be read");
        benchmark::DoNotOptimize(model.positions);
        loadTime += std::chrono::duration<double>(t1 - t0).count();
        readTime += std::chrono::duration<double>(t2 - t1).count();
    }
    if (model.polyCount != 5000 || model.frameCount != 10)
        state.SkipWithError("the model did not load whole");
    state.counters["file_MB"] = double(fixture.binaryBytes) / 1e6;
    state.counters["load_ms"] = 1e3 * loadTime / double(state.iterations());
    state.counters["read_ms"] = 1e3 * readTime / double(state.iterations());
    state.counters["ratio"] = loadTime / readTime; // how many times longer a load takes
    state.counters["peak_per_file_byte"] = peakOverFile("benchb.kfm", fixture.binaryBytes);
}
BENCHMARK(BM_BinaryLoadAgainstPlainRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
