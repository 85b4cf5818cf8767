// director_bench.cpp - the virtual director against plain depth comparisons in the same run:
// CMorvexSet::chooseCamera in mode 1 over 250 cameras that all see the hero (each scored by six
// face fills of the hero box counted against its 64 x 48 depth thumbnail) against a plain loop
// comparing six thumbnails' worth of depth values per camera. Ratio: reference time / our time
// (below 1: ours does more than the reference).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "actors/actor.h"
#include "bench/sets/screenrig.h"
#include "bench/timepair.h"
#include "foundation/frametime.h"
#include "raster/fixedmath.h"
#include "raster/palette.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "sets/director.h"
#include "sets/set.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace {

using benchpair::timePair;

constexpr int CAMERAS = 250;

struct SDirectorRig {
    benchsets::SScreenRig screen;

    SDirectorRig() {
        gSet.cameraCount = CAMERAS;
        gSet.vdBoxCount = 0;
        for (int i = 0; i < CAMERAS; ++i) {
            C3DSCamera& c = gSet.cameras[i];
            c.reset();
            c.pos = CVector(float(i % 25) - 12.0f, 4.0f, -20.0f - float(i / 25));
            c.vmat.setRotation(c.orient);
            c.directorEnabled = 1;
            c.directorGroup = -1;
            gZThumbs[i].build(c.pos, c.orient, ZTHUMB_WIDTH, ZTHUMB_HEIGHT, c.fov / 18.0f,
                              nullptr);
            for (int k = 0; k < ZTHUMB_WIDTH * ZTHUMB_HEIGHT; ++k)
                gZThumbs[i].depth[k] = 1000 + (k * 37 + i) % 5000;
        }
        gSet.currentCamera = 0;
        gFrameSeconds = 0.05f;
    }
    ~SDirectorRig() {
        gSet.releaseZThumbs();
        gSet.cameraCount = 0;
    }
};

void BM_ChooseCameraAgainstPlainCompares(benchmark::State& state) {
    SDirectorRig rig;
    CMorvexActor hero;
    hero.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    int32_t seen = 0;
    timePair(
        state, [&] { benchmark::DoNotOptimize(gSet.chooseCamera(&hero, 1)); },
        [&] {
            for (int i = 0; i < CAMERAS; ++i) {
                const int32_t* d = gZThumbs[i].depth;
                for (int face = 0; face < 6; ++face)
                    for (int k = 0; k < ZTHUMB_WIDTH * ZTHUMB_HEIGHT; ++k)
                        seen += d[k] < 3000 + face;
            }
            benchmark::DoNotOptimize(seen);
        });
}
BENCHMARK(BM_ChooseCameraAgainstPlainCompares)->Unit(benchmark::kMillisecond);

} // namespace
