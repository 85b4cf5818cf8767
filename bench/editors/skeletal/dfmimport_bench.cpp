// dfmimport_bench.cpp - the geometry import's duplicate-triangle removal against a reference in
// the same run: removeDuplicateFaces over 5,000 triangles (one in ten a turned copy of an
// earlier one), against sorting the triangles' 64-bit keys with std::sort. Both restore their
// input in every iteration. Reports ratio = reference time / our time (below 1: ours takes
// longer).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "bench/timepair.h"
#include "skeletal/deformable.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_headless.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int TRIANGLES = 5000;
constexpr int VERTICES = 3000;

void BM_RemoveDuplicateFacesAgainstSortedKeys(benchmark::State& state) {
    edtest::useHeadlessToolkit(); // the removal shows its status lines
    std::mt19937 random(71);
    std::vector<SPackedTriangle> triangles(TRIANGLES);
    std::vector<int32_t> textures(TRIANGLES);
    for (int i = 0; i < TRIANGLES; ++i) {
        SPackedTriangle& t = triangles[size_t(i)];
        t = SPackedTriangle{};
        if (i > 0 && i % 10 == 0) {
            const SPackedTriangle& earlier = triangles[size_t(random() % uint32_t(i))];
            for (int k = 0; k < 3; ++k) t.index[k] = earlier.index[(k + 1) % 3];
            textures[size_t(i)] = textures[size_t(&earlier - triangles.data())];
            continue;
        }
        for (uint16_t& index : t.index) index = uint16_t(random() % VERTICES);
        textures[size_t(i)] = int32_t(random() % 4);
    }
    CDeformableModel model;
    model.allocMemory(1, 1, 4, 1);
    model.allocLOD(0, VERTICES, TRIANGLES, 0);
    std::vector<uint64_t> keys(TRIANGLES);
    int32_t left = 0;
    benchpair::timePair(
        state,
        [&] {
            model.triCount[0] = TRIANGLES;
            std::copy(triangles.begin(), triangles.end(), model.triList[0]);
            std::copy(textures.begin(), textures.end(), model.triTexture[0]);
            model.removeDuplicateFaces();
            left = model.triCount[0];
        },
        [&] {
            for (int i = 0; i < TRIANGLES; ++i) {
                const SPackedTriangle& t = triangles[size_t(i)];
                keys[size_t(i)] = uint64_t(uint32_t(textures[size_t(i)])) << 48 |
                                  uint64_t(t.index[0]) << 32 | uint64_t(t.index[1]) << 16 |
                                  t.index[2];
            }
            std::sort(keys.begin(), keys.end());
            benchmark::DoNotOptimize(keys.data());
        });
    state.counters["kept"] = double(left);
}
BENCHMARK(BM_RemoveDuplicateFacesAgainstSortedKeys)->Unit(benchmark::kMillisecond);

} // namespace
