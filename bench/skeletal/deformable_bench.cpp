// deformable_bench.cpp - the deformable model's speed against references in the same run:
// - skinning 4,000 and 20,000 vertices of 1, 2 and 3 bones (CDeformableModel::deformVertices)
//   against a plain loop of the same transforms over flat arrays, and against memcpy of the
//   points;
// - one updatePose with a tween running for 30 and 100 bones against as many CQuat::slerp and
//   CQuat::toXform calls;
// - loading a 5-LOD, 5,000-vertex .dfm (every line parsed and checked) against fread of the file,
//   and against reading it line by line with std::getline (what any text reader must do at least).
// Each reports ratio = reference time / our time (below 1: ours takes longer).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/timepair.h"
#include "skeletal/deformable.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int32_t BONES = 30;

// A model of `lods` LODs on a chain of BONES bones: LOD l has vertices / (l + 1) vertices of
// `bonesPerVertex` bones each and as many triangles, one part, one texture.
void fillBigModel(CDeformableModel& m, int32_t lods, int32_t vertices, int32_t bonesPerVertex) {
    m.allocMemory(lods, 1, 1, 1);
    m.setSkeletonName("big.skl");
    m.partList[0] = CDeformableModel::SPart();
    copyString(m.partList[0].name, PART_NAME_SIZE, "all");
    copyString(m.textureSets[0][0].name, TEXTURE_NAME_SIZE, "skin.raw");
    for (int32_t lod = 0; lod < lods; ++lod) {
        const int32_t n = vertices / (lod + 1);
        m.allocLOD(lod, n, n, 0);
        m.partList[0].triCount[lod] = n;
        for (int32_t i = 0; i < n; ++i) {
            CDeformableModel::SVert& v = m.vertexList[lod][i];
            v.boneCount = uint8_t(bonesPerVertex);
            for (int32_t k = 0; k < bonesPerVertex; ++k) {
                v.boneIndex[k] = uint8_t((i + k) % BONES);
                v.weight[k] = 1.0f / float(bonesPerVertex);
                v.boneLocal[k] = CVector(0.01f * float(i % 97), 0.5f * float(k), -0.25f);
            }
            dfmtest::setTri(m.triList[lod][i], i, (i + 1) % n, (i + 2) % n);
        }
    }
    for (int32_t b = 0; b < BONES; ++b) m.boneOrigins[b] = CVector(0, 0.1f, 0);
}

void fillBoneTransforms(CXform* t) {
    for (int32_t b = 0; b < BONES; ++b) {
        CQuat q;
        q.setRotationY(0.1f * float(b));
        q.toXform(t[b]);
        t[b].m[0][3] = float(b);
        t[b].m[1][3] = 0.5f;
        t[b].m[2][3] = -float(b);
    }
}

// The reference skinning: the same sums over flat arrays of indices, weights and positions.
struct SFlat {
    std::vector<int32_t> count, bone;
    std::vector<float> weight, local;
};

SFlat flatten(const CDeformableModel& m) {
    SFlat f;
    for (int32_t i = 0; i < m.vertexCount[0]; ++i) {
        const CDeformableModel::SVert& v = m.vertexList[0][i];
        f.count.push_back(v.boneCount);
        for (int32_t k = 0; k < 3; ++k) {
            f.bone.push_back(v.boneIndex[k]);
            f.weight.push_back(v.weight[k]);
            f.local.insert(f.local.end(), {v.boneLocal[k].x, v.boneLocal[k].y, v.boneLocal[k].z});
        }
    }
    return f;
}

void skinFlat(const SFlat& f, const CXform* t, int32_t (*out)[3]) {
    const size_t n = f.count.size();
    for (size_t i = 0; i < n; ++i) {
        float p[3] = {0, 0, 0};
        for (int32_t k = 0; k < f.count[i]; ++k) {
            const float(&m)[3][4] = t[f.bone[i * 3 + k]].m;
            const float* l = &f.local[(i * 3 + size_t(k)) * 3];
            const float w = f.count[i] == 1 ? 1.0f : f.weight[i * 3 + k];
            for (int r = 0; r < 3; ++r)
                p[r] += w * (m[r][0] * l[0] + m[r][1] * l[1] + m[r][2] * l[2] + m[r][3]);
        }
        for (int r = 0; r < 3; ++r) out[i][r] = int32_t(std::nearbyint(p[r] * 256.0f));
    }
}

void BM_SkinAgainstFlatLoop(benchmark::State& state) {
    const int32_t vertices = int32_t(state.range(1));
    CDeformableModel m;
    fillBigModel(m, 1, vertices, int32_t(state.range(0)));
    CXform t[MAX_BONES];
    fillBoneTransforms(t);
    const SFlat flat = flatten(m);
    std::vector<int32_t> ours(size_t(vertices) * 3), reference(size_t(vertices) * 3);
    auto* o = reinterpret_cast<int32_t(*)[3]>(ours.data());
    auto* r = reinterpret_cast<int32_t(*)[3]>(reference.data());
    benchpair::timePair(
        state, [&] { m.deformVertices(0, t, o); }, [&] { skinFlat(flat, t, r); });
    if (std::abs(ours[3] - reference[3]) > 1) state.SkipWithError("the skins differ");
}
BENCHMARK(BM_SkinAgainstFlatLoop)
    ->ArgsProduct({{1, 2, 3}, {4000, 20000}})
    ->Unit(benchmark::kMicrosecond);

void BM_SkinAgainstMemcpy(benchmark::State& state) {
    CDeformableModel m;
    fillBigModel(m, 1, 4000, int32_t(state.range(0)));
    CXform t[MAX_BONES];
    fillBoneTransforms(t);
    std::vector<int32_t> ours(4000 * 3), copy(4000 * 3);
    auto* o = reinterpret_cast<int32_t(*)[3]>(ours.data());
    benchpair::timePair(
        state, [&] { m.deformVertices(0, t, o); },
        [&] {
            std::memcpy(copy.data(), ours.data(), ours.size() * sizeof(int32_t));
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK(BM_SkinAgainstMemcpy)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

void BM_UpdatePoseAgainstSlerps(benchmark::State& state) {
    const int32_t bones = int32_t(state.range(0));
    freeAllSkeletons();
    testhome::writeFile("data/big.skl", skeltest::bigSkeletonText(bones, 8));
    CDeformableModel m;
    fillBigModel(m, 1, 10, 1);
    m.setSkeleton(loadSkeleton("big.skl"));
    CDeformableModelInstance d;
    d.bindModel(&m);
    d.curFrameNumber = 1.5f;
    d.tweenMotion = 0;
    d.tweenFrame = 4.25f;
    d.tweenPosition = 0.3f;
    std::vector<CQuat> a(static_cast<size_t>(bones)), b(static_cast<size_t>(bones));
    std::vector<CXform> x(static_cast<size_t>(bones));
    for (int32_t i = 0; i < bones; ++i) {
        a[size_t(i)].setRotationX(0.01f * float(i));
        b[size_t(i)].setRotationY(0.02f * float(i));
    }
    benchpair::timePair(
        state, [&] { d.updatePose(); },
        [&] {
            for (size_t i = 0; i < size_t(bones); ++i) CQuat::slerp(a[i], b[i], 0.3f).toXform(x[i]);
            benchmark::DoNotOptimize(x.data());
        });
    freeAllSkeletons();
}
BENCHMARK(BM_UpdatePoseAgainstSlerps)->Arg(30)->Arg(100)->Unit(benchmark::kMicrosecond);

// Writes models\big.dfm: 5 LODs, 5,000 vertices of 2 bones; the text.
const std::string& writeBigModel() {
    static const std::string text = [] {
        CDeformableModel big;
        fillBigModel(big, 5, 5000, 2);
        CSkeleton chain;
        chain.allocMemory(BONES, 0);
        for (int32_t b = 0; b < BONES; ++b) chain.boneList[b].parent = b - 1;
        big.skeleton = &chain;
        std::string out = dfmtest::modelText(big);
        big.skeleton = nullptr;
        return out;
    }();
    testhome::writeFile("models/big.dfm", text);
    return text;
}

void BM_LoadAgainstFread(benchmark::State& state) {
    const std::string& text = writeBigModel();
    std::vector<uint8_t> buffer(text.size());
    CDeformableModel m;
    bool read = false;
    benchpair::timePair(
        state, [&] { m.load("big.dfm"); },
        [&] { read = benchpair::plainRead(testhome::hostFile("models/big.dfm"), buffer); });
    if (m.lodCount != 5 || m.vertexCount[0] != 5000 || !read)
        state.SkipWithError("the model did not load whole");
    state.counters["file_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_LoadAgainstFread)->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LoadAgainstGetline(benchmark::State& state) {
    writeBigModel();
    CDeformableModel m;
    size_t lines = 0;
    benchpair::timePair(
        state, [&] { m.load("big.dfm"); },
        [&] { lines = benchpair::getlineCount(testhome::hostFile("models/big.dfm")); });
    if (m.lodCount != 5 || m.vertexCount[0] != 5000 || lines == 0)
        state.SkipWithError("the model did not load whole");
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_LoadAgainstGetline)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace
