// skeleton_bench.cpp - the skeletal system's speed against references in the same run:
// - one advance (a 60th of a second) of each of 1,000 motion controllers, against as many calls
//   of an empty virtual operation;
// - loading a 100-bone, 3,000-frame skeleton (CSkeleton::load: every line parsed and checked,
//   the frame table allocated, the motion list read), against reading the same file with fread,
//   and against reading it line by line with std::getline (what any text reader must do at
//   least).
// Each reports ratio = reference time / our time (below 1: ours takes longer).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/timepair.h"
#include "skeletal/motioncontroller.h"
#include "skeletal/skeleton.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// The reference of the controllers: an empty virtual operation the compiler cannot see through.
class CEmpty {
public:
    virtual ~CEmpty() = default;
    virtual void step(float dt);
};
void CEmpty::step(float) {}

class CPatched : public CMotionController {
public:
    int32_t findPatchToFrame(int32_t, float, int32_t) override { return 0; }
};

void BM_AdvanceAgainstEmptyVirtualCalls(benchmark::State& state) {
    constexpr int COUNT = 1000;
    static CMotionList list;
    skeltest::fillControllerList(list);
    std::vector<CPatched> controllers(COUNT);
    std::vector<std::unique_ptr<CEmpty>> empties;
    for (int i = 0; i < COUNT; ++i) {
        CPatched& c = controllers[size_t(i)];
        c.setMotionList(&list);
        // Every kind of motion: playing, looping, tweening, waiting for a flowTo.
        c.setMotion(i % 4, float(i % 9));
        c.setDesiredState((i / 4) % 4, 1);
        empties.push_back(std::make_unique<CEmpty>());
    }
    int64_t signals = 0;
    benchpair::timePair(
        state,
        [&] {
            for (CPatched& c : controllers) {
                float dt = 1.0f / 60;
                signals += c.advance(dt);
            }
        },
        [&] {
            for (const std::unique_ptr<CEmpty>& e : empties) {
                CEmpty* target = e.get();
                benchmark::DoNotOptimize(target);
                target->step(1.0f / 60);
            }
        });
    benchmark::DoNotOptimize(signals);
}
BENCHMARK(BM_AdvanceAgainstEmptyVirtualCalls)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_LoadAgainstFread(benchmark::State& state) {
    static const std::string text = skeltest::bigSkeletonText(100, 3000);
    static const bool written = (testhome::writeFile("data/big.skl", text), true);
    (void)written;
    const std::string path = testhome::hostFile("data/big.skl");
    CSkeleton skeleton;
    std::vector<char> buffer(text.size() + 1);
    size_t got = 0;
    benchpair::timePair(
        state, [&] { skeleton.load("big.skl"); },
        [&] {
            std::FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) return;
            got = std::fread(buffer.data(), 1, buffer.size(), f);
            std::fclose(f);
            benchmark::DoNotOptimize(buffer.data());
        });
    if (skeleton.boneCount != 100 || skeleton.frameCount != 3000 || got != text.size())
        state.SkipWithError("the skeleton did not load whole");
    state.counters["file_MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_LoadAgainstFread)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_LoadAgainstGetline(benchmark::State& state) {
    static const std::string text = skeltest::bigSkeletonText(100, 3000);
    static const bool written = (testhome::writeFile("data/big.skl", text), true);
    (void)written;
    const std::string path = testhome::hostFile("data/big.skl");
    CSkeleton skeleton;
    size_t lines = 0;
    benchpair::timePair(
        state, [&] { skeleton.load("big.skl"); }, [&] { lines = benchpair::getlineCount(path); });
    if (skeleton.boneCount != 100 || skeleton.frameCount != 3000 || lines == 0)
        state.SkipWithError("the skeleton did not load whole");
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_LoadAgainstGetline)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
