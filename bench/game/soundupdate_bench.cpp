// soundupdate_bench.cpp - the sound front end's frame update on a castle set whose camera moves
// every frame (the listener, the 16 x 16 openness grid with its depth reads, unprojections and
// ceiling probes, the ambience) against its 256 ceiling probes alone at the same points. Ratio:
// reference time / our time (below 1: the update does more than its probes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/timepair.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "tests/sets/querytest.h"
#include "tests/support/rasterstate.h"

namespace {

constexpr int WIDTH = 160, HEIGHT = 120;

void BM_SoundUpdateOnACastleSet(benchmark::State& state) {
    // A floor under a high ceiling: every grid point sees ground and probes the ceiling.
    querytest::resetWorld([] {
        querytest::addFloor(0.0f, -300.0f, 300.0f, 2);
        querytest::addFacing(CVector(-300, 100, -300), CVector(300, 100, -300),
                             CVector(300, 100, 300), CVector(0, 1, 0), 2);
        querytest::addFacing(CVector(-300, 100, -300), CVector(300, 100, 300),
                             CVector(-300, 100, 300), CVector(0, 1, 0), 2);
    });
    rastertest::resetRasterState();
    std::vector<uint8_t> frame(size_t(WIDTH) * HEIGHT * 4);
    std::vector<uint32_t> depth(size_t(WIDTH) * HEIGHT);
    mapFrameBuffer(frame.data(), WIDTH, HEIGHT, 32, 0);
    std::vector<uint32_t*> savedRows;
    for (int y = 0; y < HEIGHT; ++y) {
        savedRows.push_back(gScreen.zRowTable[y]);
        gScreen.zRowTable[y] = depth.data() + size_t(y) * WIDTH;
    }
    gSetCamera.prepare();
    gSetCamera.position = CVector(0, 20, 0);
    gSetCamera.orientation.setRotation(CVector(0.8f, 0, 0));
    gSetCamera.beginScene(0);
    gSetCamera.endScene();
    // Every pixel 30 units away.
    for (uint32_t& z : depth) z = uint32_t(DEPTH_NOTHING) / uint32_t(30 * 256);
    copyString(gSet.geometryName, sizeof gSet.geometryName, "castle1.geo");
    gFrameSeconds = 0.02f;

    // The reference's points: the grid's ground points raised by 1.
    std::vector<CVector> probes;
    for (int j = 1; j < 32; j += 2)
        for (int i = 1; i < 32; i += 2) {
            int32_t screen[3], world[3];
            gSetCamera.getScreenPoint(i * gSetCamera.width / 32, j * gSetCamera.height / 32,
                                      screen);
            screen[2] -= 768;
            gSetCamera.unproject(screen, world);
            probes.push_back(
                CVector(world[0] / 256.0f, world[1] / 256.0f + 1.0f, world[2] / 256.0f));
        }
    float step = 0.01f;
    benchpair::timePair(
        state,
        [&] {
            gSetCamera.position.x += step;
            step = -step;
            gSound.update();
            benchmark::DoNotOptimize(gSoundGame.windTarget);
        },
        [&] {
            for (const CVector& p : probes) benchmark::DoNotOptimize(gSet.getCeilingHeight(p));
        });
    gSetCamera.freeBuffers();
    for (int y = 0; y < HEIGHT; ++y) gScreen.zRowTable[y] = savedRows[size_t(y)];
    unmapFrameBuffer();
}
BENCHMARK(BM_SoundUpdateOnACastleSet)->Unit(benchmark::kMicrosecond);

} // namespace
