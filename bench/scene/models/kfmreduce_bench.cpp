// kfmreduce_bench.cpp - welding the vertices of a 10,000-vertex, 20-frame keyframed model
// (CKeyFramedModel::reduceVertices: its part checks, the unused-vertex passes, the progress
// window and the weld) against a plain all-pairs pass over the same vertices that compares their
// squared distances frame by frame, in the same run. Reports the ratio (weld time / all-pairs
// time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include "scene/models/keyframedmodel.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_headless.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int32_t CELLS = 50; // 50 x 50 quads of four vertices of their own: 10,000 vertices
constexpr int32_t FRAMES = 20;
constexpr float TOLERANCE = 0.01f;

// Each quad has its own four corners, so the corners it shares with its neighbours coincide in
// every frame (a model exported with split vertices); every frame bends the sheet a little.
kfmtest::SModel splitSheet() {
    kfmtest::SModel m;
    m.frames = FRAMES;
    m.vertices = CELLS * CELLS * 4;
    for (int32_t f = 0; f < FRAMES; ++f)
        for (int32_t z = 0; z < CELLS; ++z)
            for (int32_t x = 0; x < CELLS; ++x)
                for (const auto& c : {std::array<int32_t, 2>{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
                    const int32_t px = x + c[0], pz = z + c[1];
                    const int32_t y = int32_t(std::lround(64.0 * std::sin(0.3 * px + 0.1 * f) *
                                                          std::cos(0.2 * pz - 0.05 * f)));
                    m.positions.push_back({px * 256, y, pz * 256});
                }
    for (int32_t q = 0; q < CELLS * CELLS; ++q)
        m.polys.push_back(kfmtest::poly(0, {4 * q, 4 * q + 1, 4 * q + 2, 4 * q + 3}));
    m.textures = {"sheet.raw"};
    m.parts = {{m.vertices, int32_t(m.polys.size())}};
    return m;
}

// The reference: every pair of vertices, their squared distance frame by frame (stopping at the
// first frame that parts them), counting the pairs that stay within the tolerance.
int64_t allPairs(const CKeyFramedModel& m, float tolerance) {
    const double limit = double(tolerance) * double(tolerance) * 65536.0;
    const int64_t stride = int64_t(m.vertexCount) * 3;
    int64_t together = 0;
    for (int32_t i = 0; i < m.vertexCount; ++i)
        for (int32_t j = i + 1; j < m.vertexCount; ++j) {
            const int32_t* p = m.positions + int64_t(i) * 3;
            const int32_t* q = m.positions + int64_t(j) * 3;
            bool within = true;
            for (int32_t f = 0; f < m.frameCount && within; ++f, p += stride, q += stride) {
                const double dx = double(q[0]) - p[0], dy = double(q[1]) - p[1],
                             dz = double(q[2]) - p[2];
                within = dx * dx + dy * dy + dz * dz <= limit;
            }
            together += within;
        }
    return together;
}

void BM_ReduceVerticesAgainstAllPairs(benchmark::State& state) {
    edtest::useHeadlessToolkit(); // the weld shows a status line and a progress window
    testhome::writeFile("models/sheet.kfm", kfmtest::text(splitSheet(), 8));
    CKeyFramedModel model;
    double weldTime = 0, pairTime = 0;
    int64_t pairs = 0;
    int32_t welded = 0;
    for (auto _ : state) {
        model.load("sheet.kfm");
        const auto t0 = std::chrono::steady_clock::now();
        pairs = allPairs(model, TOLERANCE);
        const auto t1 = std::chrono::steady_clock::now();
        model.reduceVertices(TOLERANCE);
        const auto t2 = std::chrono::steady_clock::now();
        welded = model.vertexCount;
        benchmark::DoNotOptimize(pairs);
        pairTime += std::chrono::duration<double>(t1 - t0).count();
        weldTime += std::chrono::duration<double>(t2 - t1).count();
    }
    if (welded != (CELLS + 1) * (CELLS + 1)) state.SkipWithError("the sheet did not weld whole");
    state.counters["vertices_after"] = double(welded);
    state.counters["pairs_within"] = double(pairs);
    state.counters["weld_ms"] = 1e3 * weldTime / double(state.iterations());
    state.counters["allpairs_ms"] = 1e3 * pairTime / double(state.iterations());
    state.counters["ratio"] = weldTime / pairTime; // the weld's time as a share of the pass's
}
BENCHMARK(BM_ReduceVerticesAgainstAllPairs)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
