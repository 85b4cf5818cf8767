// restorez_bench.cpp - the scene camera's depth restore (restoreMasterZ) against memcpy of the
// same rows in the same run: 64 scattered 32 x 32 rectangles, and the whole 640 x 480 camera.
// Reports the ratio (memcpy time / ours; above 1 is faster).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/screen.h"
#include "scene/camera.h"
#include "bench/timepair.h"
#include "tests/support/rasterstate.h"

namespace {

using benchpair::timePair;

// A 640 x 480 screen with a master depth of its own and a camera of the screen's size.
struct SRestoreRig {
    std::vector<uint8_t> frame = std::vector<uint8_t>(640 * 480 * 4);
    std::vector<uint32_t> master = std::vector<uint32_t>(640 * 480, 7);
    CMorvexCamera camera;

    SRestoreRig() {
        rastertest::resetRasterState();
        mapFrameBuffer(frame.data(), 640, 480, 32, 0);
        for (int y = 0; y < 480; ++y) gScreen.zRowTable[y] = master.data() + size_t(y) * 640;
        camera.init(480);
        for (int i = 0; i < 640 * 480; ++i) camera.depthBuffer[i] = uint32_t(i);
    }
    ~SRestoreRig() { unmapFrameBuffer(); }
};

void BM_RestoreScatteredRects(benchmark::State& state) {
    SRestoreRig rig;
    std::vector<SDirtyRect> rects;
    for (int i = 0; i < 64; ++i) {
        const int x = (i * 73) % (640 - 32), y = (i * 151) % (480 - 32);
        rects.push_back({x, x + 31, y, y + 31});
        rig.camera.addDirtyRect(x, x + 31, y, y + 31);
    }
    timePair(
        state, [&] { rig.camera.restoreMasterZ(); },
        [&] {
            for (const SDirtyRect& r : rects)
                for (int y = r.y0; y <= r.y1; ++y)
                    std::memcpy(gScreen.zRowTable[y] + r.x0,
                                rig.camera.depthBuffer + size_t(y) * 640 + size_t(r.x0), 32 * 4);
        });
}
BENCHMARK(BM_RestoreScatteredRects);

void BM_RestoreWholeCamera(benchmark::State& state) {
    SRestoreRig rig;
    for (int i = 0; i <= MAX_DIRTY_RECTS; ++i) rig.camera.addDirtyRect(0, 0, 0, 0);
    timePair(
        state, [&] { rig.camera.restoreMasterZ(); },
        [&] {
            for (int y = 0; y < 480; ++y)
                std::memcpy(gScreen.zRowTable[y], rig.camera.depthBuffer + size_t(y) * 640,
                            640 * 4);
        });
}
BENCHMARK(BM_RestoreWholeCamera);

} // namespace
