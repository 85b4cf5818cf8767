// modeltools_bench.cpp - the skeleton editor's ground bias against its core in the same run:
// CDeformableModel::groundBias on a 4,000-vertex model of 30 bones (an instance made and bound,
// the pose, LOD 0 skinned, the lowest point found, the roots moved) against one skinning of LOD
// 0 by the same transforms (CDeformableModel::deformVertices). Reports ratio = reference time /
// our time. Binding an instance measures its first pose, so the tool skins LOD 0 twice: a ratio
// near 0.5 means the instance, the pose and the search add little beside those two skinnings.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/timepair.h"
#include "skeletal/deformable.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int32_t BONES = 30;
constexpr int32_t VERTICES = 4000;

// A chain of BONES bones without frames (posed in its home pose).
void fillChain(CSkeleton& s) {
    s.allocMemory(BONES, 0);
    for (int32_t b = 0; b < BONES; ++b) {
        std::snprintf(s.boneList[b].name, BONE_NAME_SIZE, "bone%d", b);
        s.boneList[b].parent = b - 1;
        s.referenceBoneOrigins[b] = CVector(0, 0.1f, 0);
    }
}

// VERTICES vertices of two bones each and as many triangles, one part, one texture.
void fillModel(CDeformableModel& m) {
    m.allocMemory(1, 1, 1, 1);
    m.setSkeletonName("chain.skl");
    m.partList[0] = CDeformableModel::SPart();
    copyString(m.partList[0].name, PART_NAME_SIZE, "all");
    copyString(m.textureSets[0][0].name, TEXTURE_NAME_SIZE, "skin.raw");
    m.allocLOD(0, VERTICES, VERTICES, 0);
    m.partList[0].triCount[0] = VERTICES;
    for (int32_t i = 0; i < VERTICES; ++i) {
        CDeformableModel::SVert& v = m.vertexList[0][i];
        v.boneCount = 2;
        for (int32_t k = 0; k < 2; ++k) {
            v.boneIndex[k] = uint8_t((i + k) % BONES);
            v.weight[k] = 0.5f;
            v.boneLocal[k] = CVector(0.01f * float(i % 97), 0.5f * float(k), -0.25f);
        }
        dfmtest::setTri(m.triList[0][i], i, (i + 1) % VERTICES, (i + 2) % VERTICES);
    }
    for (int32_t b = 0; b < BONES; ++b) m.boneOrigins[b] = CVector(0, 0.1f, 0);
}

void BM_GroundBiasAgainstOneSkinning(benchmark::State& state) {
    CSkeleton chain;
    fillChain(chain);
    CDeformableModel m;
    fillModel(m);
    m.setSkeleton(&chain);
    CDeformableModelInstance posed;
    posed.bindModel(&m);
    std::vector<int32_t> points(size_t(VERTICES) * 3);
    auto* out = reinterpret_cast<int32_t(*)[3]>(points.data());
    benchpair::timePair(
        state, [&] { m.groundBias(0, 0.0f); },
        [&] {
            m.deformVertices(0, posed.boneTransforms, out);
            benchmark::DoNotOptimize(points.data());
        });
}
BENCHMARK(BM_GroundBiasAgainstOneSkinning)->Unit(benchmark::kMicrosecond);

} // namespace
