// weather_bench.cpp - the weather's drawing against the renderer alone in the same run:
// CWeather::render of 200 rain drops (each a textured, lit, additive quad facing the camera,
// with its visibility test) against 200 untextured quads of the same size at the same places
// drawn straight through the renderer. Ratio: reference time / our time (below 1: ours does
// more than the reference).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/timepair.h"
#include "raster/fixedmath.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "sets/weather.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace {

using benchpair::timePair;

constexpr int WIDTH = 640, HEIGHT = 480;

// A 640 x 480 x 32 frame with its depth rows, the rain texture in the program folder, and the
// 200 drops in a block 10 to 30 units in front of the camera.
struct SWeatherRig {
    std::vector<uint8_t> frame;
    std::vector<uint32_t> depth;

    SWeatherRig() : frame(size_t(WIDTH) * HEIGHT * 4), depth(size_t(WIDTH) * HEIGHT, 0) {
        testhome::startWithEmptyProgramFolder();
        std::vector<uint8_t> texels(256 * 256), palette(768);
        for (int i = 0; i < 256 * 256; ++i) texels[size_t(i)] = uint8_t(i % 256);
        for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i / 3);
        testhome::writeFile("art/RAINDRP1.raw", texels);
        testhome::writeFile("art/RAINDRP1.act", palette);
        rastertest::resetRasterState();
        mapFrameBuffer(frame.data(), WIDTH, HEIGHT, 32, 0);
        setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
        buildPixelTables16();
        setWindow(0, 0, WIDTH - 1, HEIGHT - 1);
        for (int y = 0; y < HEIGHT; ++y) gScreen.zRowTable[y] = depth.data() + size_t(y) * WIDTH;
        fillReciprocalTable();
        initSinCosTables();
        allocTextureCache();
        CMorvexRenderer& r = *gRenderer;
        r.setCameraPosition(CVector(0.0f, 0.0f, 0.0f));
        r.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
        gWeather.setType(1);
        for (int i = 0; i < WEATHER_DROPS; ++i)
            gWeather.drops[i] = CVector(float(i % 20) - 10.0f, float(i / 20 % 10) - 5.0f,
                                        10.0f + float(i % 7) * 3.0f);
    }
    ~SWeatherRig() {
        freeTextureCache();
        unmapFrameBuffer();
    }
};

// The same quads as the rain drops (0.1 x 0.8 units facing the camera), untextured, drawn by
// the renderer without the weather's visibility test and lighting.
void drawPlainQuads() {
    CMorvexRenderer& r = *gRenderer;
    const int32_t w = fixedUnitsOf(0.05f), h = fixedUnitsOf(0.4f);
    const int32_t corners[4][3] = {{w, h, 0}, {-w, h, 0}, {-w, -h, 0}, {w, -h, 0}};
    const int32_t poly[10] = {0, 4, 0, 0, 0, 0, 0, 1, 2, 3};
    r.setColor(120, 130, 160);
    for (int i = 0; i < WEATHER_DROPS; ++i) {
        r.translate(gWeather.drops[i]);
        r.pushTransform(CVector(0.0f, 0.0f, 0.0f), nullptr);
        for (int c = 0; c < 4; ++c) transformByMatrix(c, corners[c]);
        r.drawTrueColorPoly(poly);
        r.popTransform();
    }
}

void BM_RainAgainstPlainQuads(benchmark::State& state) {
    SWeatherRig rig;
    timePair(
        state, [] { gWeather.render(); }, [] { drawPlainQuads(); });
}
BENCHMARK(BM_RainAgainstPlainQuads)->Unit(benchmark::kMicrosecond);

} // namespace
