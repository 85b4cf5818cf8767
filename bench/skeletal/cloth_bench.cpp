// cloth_bench.cpp - the cloth step's speed against a reference in the same run: one collide of an
// 800-vertex cloth (40 x 20, the top row locked) pierced by 10 cylinders, with the approximate
// roots on the float's bit pattern, against the same step with std::sqrt and 1 / std::sqrt. Each
// cloth keeps swinging from step to step. Reports ratio = reference time / our time (above 1: the
// approximations are faster).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/timepair.h"
#include "skeletal/cloth.h"
#include "tests/skeletal/cloth_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int COLUMNS = 40;
constexpr int ROWS = 20;
constexpr int CYLINDERS = 10;

// The cloth, reset, with the cylinders along z through the cloth's plane.
std::unique_ptr<CCloth> benchCloth() {
    testhome::writeFile("models/keep.txt", "");
    clothtest::saveGrid("bench.kfm", COLUMNS, 0.1f, ROWS);
    testhome::writeFile("models/bench.cth",
                        clothtest::cthText(3, "bench.kfm", clothtest::topRow(COLUMNS)));
    auto cloth = std::make_unique<CCloth>();
    cloth->load("bench.cth");
    cloth->reset(CVector(0, 0, 0), CVector(0, 0, 0), nullptr);
    cloth->collideBoneCount = CYLINDERS;
    for (int c = 0; c < CYLINDERS; ++c) {
        SClothBone& b = cloth->bones[c];
        b.skeletonBone = 0;
        b.xRadius = b.yRadius = 0.15f;
        b.invXRadius = b.invYRadius = 1 / 0.15f;
        b.length = 2;
        b.worldOrigin = CVector(-1.8f + 0.4f * float(c), -0.3f - 0.15f * float(c % 4), -1);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) b.worldRotation[i][j] = i == j ? 1.0f : 0.0f;
    }
    return cloth;
}

void BM_ClothStep(benchmark::State& state) {
    auto ours = benchCloth();
    auto reference = benchCloth();
    int step = 0;
    benchpair::timePair(
        state,
        [&] {
            const CVector at(0.05f * float(step % 9), 0, 0);
            ours->collideWith<SApproxRoots>(at, CVector(0, 0.01f * float(step % 5), 0), 0.02f,
                                            -5.0f, nullptr);
        },
        [&] {
            const CVector at(0.05f * float(step % 9), 0, 0);
            reference->collideWith<SExactRoots>(at, CVector(0, 0.01f * float(step % 5), 0), 0.02f,
                                                -5.0f, nullptr);
            ++step;
        });
    benchmark::DoNotOptimize(ours->vertices[799].position);
    benchmark::DoNotOptimize(reference->vertices[799].position);
}
BENCHMARK(BM_ClothStep)->Unit(benchmark::kMicrosecond);

} // namespace
