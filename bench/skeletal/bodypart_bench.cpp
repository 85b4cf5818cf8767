// bodypart_bench.cpp - the severed body part's launch (its 144-candidate search for the compact
// orientation, the centring, the vertex normals and the box) of a 500-vertex part, against a loop
// of the same number of 16.16 matrix-vector products as the search makes (144 x 500). Ratio:
// reference time / our time (below 1: the launch does more than its products).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/timepair.h"
#include "skeletal/bodypart.h"

namespace {

constexpr int VERTICES = 500;
constexpr int TRIANGLES = 996;
constexpr int CANDIDATES = 144;

struct SMesh {
    std::vector<int32_t> points; // three per vertex, 256 per unit
    std::vector<int> corners;    // three per triangle
};

// A lumpy limb: points scattered along a 6-unit rod, triangles between neighbours.
SMesh makeMesh() {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int32_t> across(-300, 300), along(0, 6 * 256);
    SMesh mesh;
    for (int v = 0; v < VERTICES; ++v) {
        mesh.points.push_back(along(rng));
        mesh.points.push_back(across(rng));
        mesh.points.push_back(across(rng));
    }
    for (int t = 0; t < TRIANGLES; ++t) {
        const int a = t % (VERTICES - 2);
        mesh.corners.insert(mesh.corners.end(), {a, a + 1, a + 2});
    }
    return mesh;
}

void fill(CBodyPart& part, const SMesh& mesh) {
    part.setCounts(0, 0);
    part.setCounts(VERTICES, TRIANGLES);
    std::memcpy(part.vertices, mesh.points.data(), sizeof(int32_t) * mesh.points.size());
    for (int t = 0; t < TRIANGLES; ++t) {
        std::memset(part.triangles[t].words, 0, sizeof part.triangles[t].words);
        for (int k = 0; k < 3; ++k) part.triangles[t].corner(k) = mesh.corners[size_t(3 * t + k)];
    }
    part.location = SLocation4D{0, 0, 0, 0};
    part.orient = CVector(0, 0, 0);
    part.updateOrientation();
}

void BM_LaunchAgainstItsProducts(benchmark::State& state) {
    const SMesh mesh = makeMesh();
    CBodyPart part;
    const int32_t m[3][3] = {{65536, 0, 0}, {0, 56756, -32768}, {0, 32768, 56756}};
    std::vector<int32_t> out(size_t(VERTICES) * 3);
    benchpair::timePair(
        state,
        [&] {
            fill(part, mesh);
            part.launch();
            benchmark::DoNotOptimize(part.vertices);
        },
        [&] {
            for (int c = 0; c < CANDIDATES; ++c) {
                for (int v = 0; v < VERTICES; ++v) {
                    const int32_t* p = &mesh.points[size_t(3 * v)];
                    for (int r = 0; r < 3; ++r) {
                        int64_t sum = 0;
                        for (int k = 0; k < 3; ++k) sum += (int64_t(m[r][k]) * p[k]) >> 16;
                        out[size_t(3 * v + r)] = int32_t(sum);
                    }
                }
                benchmark::DoNotOptimize(out.data());
            }
        });
}
BENCHMARK(BM_LaunchAgainstItsProducts)->Unit(benchmark::kMillisecond);

} // namespace
