// kfmfile_bench.cpp - loading a 5,000-polygon, 10-frame keyframed model in the text form
// (CKeyFramedModel::load: every line parsed and checked, the arrays allocated, the bounds
// computed) against reading the same file line by line with std::getline, in the same run.
// Reports the ratio (load time / line-reading time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>

#include "scene/models/keyframedmodel.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

struct SFixture {
    size_t bytes = 0;
    SFixture() {
        // 50 x 50 quads as two triangles each: 5,000 polygons, 2,601 vertices, 10 frames.
        const std::string text = kfmtest::text(kfmtest::gridModel(50, 10, 4, true), 8);
        testhome::writeFile("models/bench.kfm", text);
        bytes = text.size();
    }
};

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
}
BENCHMARK(BM_LoadAgainstGetline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
