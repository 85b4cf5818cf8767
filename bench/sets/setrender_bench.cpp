// setrender_bench.cpp - the set's frame against its references in the same run: a frame
// (CMorvexSet::render with the shadow passes after it) in which one actor's box moves, against a
// memcpy of the frame's bytes, and against the camera switch (CMorvexSet::setCameraView) of the
// same camera that draws everything static. The set: the test room, one camera with its
// backdrop, a static spot light with a gobo filter, fog; 640 x 480 at 32 bits per pixel.
// Ratio: reference time / our time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/timepair.h"
#include "tests/sets/setscene.h"

namespace {

using benchpair::timePair;
using setscene::CRecordingActor;

struct SSetRig {
    scenerig::CScreen screen{640, 480, 32};
    CRecordingActor box{"box", 2.0f};
    std::vector<uint8_t> copy = std::vector<uint8_t>(size_t(640) * 480 * 4);
    int step = 0;

    SSetRig() {
        testhome::startWithEmptyProgramFolder();
        setscene::buildTestSet("benchcam");
        box.setPosition(CVector(-5, 0, 7), CVector(0, 0, 0));
        setscene::addActor(&box);
        gSet.setCameraView(0);
        gSet.render(1);
    }
    ~SSetRig() {
        setscene::resetSet();
        gFilterCache.freeAll();
    }
    // One game frame: the box steps along x, the frame, the shadow passes.
    void frame() {
        step = (step + 1) % 8;
        box.setPosition(CVector(-5.0f + float(step), 0, 7), CVector(0, 0, 0));
        gSet.render(1);
        gSet.renderStaticLights();
    }
    void copyFrame() {
        std::memcpy(copy.data(), gScreen.rowTable[0], copy.size());
        benchmark::DoNotOptimize(copy.data());
    }
};

void BM_FrameAgainstMemcpy(benchmark::State& state) {
    SSetRig rig;
    timePair(state, [&] { rig.frame(); }, [&] { rig.copyFrame(); });
}
BENCHMARK(BM_FrameAgainstMemcpy)->Unit(benchmark::kMillisecond);

void BM_FrameAgainstCameraSwitch(benchmark::State& state) {
    SSetRig rig;
    timePair(state, [&] { rig.frame(); }, [] { gSet.setCameraView(0); });
}
BENCHMARK(BM_FrameAgainstCameraSwitch)->Unit(benchmark::kMillisecond);

} // namespace
