// geoquery_bench.cpp - traceSegment on a generated 100,000-triangle level (the grid walk through
// the cubes) against the brute-force answer that tests every triangle of every cube, on the same
// random segments in the same run. Reports rays per second of each and the ratio (walk / brute).
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <vector>

#include "bench/timepair.h"
#include "scene/world/raytrace.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using benchpair::seconds;

constexpr int SEGMENTS = 200;

struct SFixture {
    std::vector<CVector> starts, ends;
    SFixture() {
        geotest::build(geotest::randomTriangles(100000, 0, 300, 4, 17));
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> u(0.0f, 300.0f), d(-40.0f, 40.0f);
        for (int i = 0; i < SEGMENTS; ++i) {
            const CVector s(u(rng), u(rng), u(rng));
            starts.push_back(s);
            ends.push_back(CVector(s.x + d(rng), s.y + d(rng), s.z + d(rng)));
        }
    }
};

// The smallest t over every triangle of every cube.
float bruteForce(const CVector& s, const CVector& e) {
    const CVector d(e.x - s.x, e.y - s.y, e.z - s.z);
    float best = -1.0f;
    for (int64_t i = 0; i < gRaytrace.cellCount(); ++i) {
        const CMorvexCube& c = gRaytrace.cubes[i];
        for (int32_t k = 0; k < c.triangleCount; ++k) {
            const float t = c.triangles[k].intersectSegment(s, d);
            if (t >= 0.0f && t <= 1.0f && (best < 0.0f || t < best)) best = t;
        }
    }
    return best;
}

void BM_TraceSegmentAgainstBruteForce(benchmark::State& state) {
    static SFixture fixture;
    double walkTime = 0, bruteTime = 0;
    int disagree = 0;
    for (auto _ : state) {
        std::vector<float> walk(SEGMENTS), brute(SEGMENTS);
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < SEGMENTS; ++i)
            walk[size_t(i)] = gRaytrace.traceSegment(fixture.starts[size_t(i)],
                                                     fixture.ends[size_t(i)], nullptr, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < SEGMENTS; ++i)
            brute[size_t(i)] = bruteForce(fixture.starts[size_t(i)], fixture.ends[size_t(i)]);
        const auto t2 = std::chrono::steady_clock::now();
        for (int i = 0; i < SEGMENTS; ++i)
            disagree += std::fabs(walk[size_t(i)] - brute[size_t(i)]) > 1e-5f;
        walkTime += seconds(t1 - t0);
        bruteTime += seconds(t2 - t1);
    }
    if (disagree) state.SkipWithError("the walk and the brute force disagree");
    const double rays = double(SEGMENTS) * double(state.iterations());
    state.counters["walk_rays_s"] = rays / walkTime;
    state.counters["brute_rays_s"] = rays / bruteTime;
    state.counters["ratio"] = bruteTime / walkTime; // how many times faster the walk is
}
BENCHMARK(BM_TraceSegmentAgainstBruteForce)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
