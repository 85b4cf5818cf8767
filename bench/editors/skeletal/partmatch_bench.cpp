// partmatch_bench.cpp - the part determination's matching of model triangles to segmented faces
// against its core in the same run: matchModelTriangles on a 2,000-triangle model (a 40 x 25
// grid of squares, the scene its own copy 0.01 units off) against computing the same pair scores
// once in a plain loop (every triangle against every face in its three rotations, no choosing).
// Reports ratio = reference time / our time; near 1 means the choosing and the re-queue add
// little beside the scores themselves.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/timepair.h"
#include "editors/skeletal/partmatch.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int COLUMNS = 40, ROWS = 25;

struct SGrid {
    std::vector<CVector> sceneVerts;
    std::vector<SSegFace> faces;
    std::vector<SModelTri> tris;
};

SGrid makeGrid() {
    SGrid g;
    auto at = [](int x, int y, float lift) { return CVector(float(x), float(y), lift); };
    for (int y = 0; y < ROWS; ++y)
        for (int x = 0; x < COLUMNS; ++x) {
            const int corners[2][3][2] = {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {1, 1}, {0, 1}}};
            for (const auto& t : corners) {
                SModelTri tri{};
                SSegFace face{};
                face.kind = SEG_FACE_TRIANGLE;
                face.match = -1;
                for (int c = 0; c < 3; ++c) {
                    tri.corner[c] = at(x + t[c][0], y + t[c][1], 0.0f);
                    face.index[c] = int32_t(g.sceneVerts.size());
                    g.sceneVerts.push_back(at(x + t[c][0], y + t[c][1], 0.01f));
                }
                tri.normal = partMatchNormal(tri.corner[0], tri.corner[1], tri.corner[2]);
                face.normal = tri.normal;
                g.tris.push_back(tri);
                g.faces.push_back(face);
            }
        }
    return g;
}

void BM_MatchingAgainstThePairScores(benchmark::State& state) {
    SGrid grid = makeGrid();
    double sum = 0.0;
    benchpair::timePair(
        state,
        [&] {
            for (SSegFace& f : grid.faces) f.match = -1;
            matchModelTriangles(grid.faces, grid.sceneVerts, grid.tris, nullptr);
            benchmark::DoNotOptimize(grid.faces.data());
        },
        [&] {
            for (const SModelTri& tri : grid.tris)
                for (const SSegFace& face : grid.faces) {
                    const CVector corners[3] = {grid.sceneVerts[size_t(face.index[0])],
                                                grid.sceneVerts[size_t(face.index[1])],
                                                grid.sceneVerts[size_t(face.index[2])]};
                    for (int r = 0; r < 3; ++r) sum += partMatchScore(tri, corners, r, 4.0);
                }
            benchmark::DoNotOptimize(sum);
        });
    state.counters["triangles"] = double(grid.tris.size());
}
BENCHMARK(BM_MatchingAgainstThePairScores)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
