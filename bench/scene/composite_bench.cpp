// composite_bench.cpp - the lighting composite against memcpy in the same run: compositeLighting
// of a 640 x 480 frame at 16 and 32 bits per pixel against memcpy of the bytes it reads
// (backdrop, light and fog), and clearLightBuffer with eight addLightToBuffer against memcpy of
// the bytes those read (the pool buffers of every lit pixel). Reports the ratio (memcpy time /
// ours; above 1 is faster).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "raster/palette.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/composite.h"
#include "scene/filter.h"
#include "scene/fog.h"
#include "scene/light.h"
#include "bench/timepair.h"
#include "tests/support/rasterstate.h"

namespace {

using benchpair::timePair;

// A 640 x 480 screen of the given depth with a 480-line camera whose backdrop, light and fog
// hold noise.
struct SCompositeRig {
    std::vector<uint8_t> frame;
    CMorvexCamera camera;

    explicit SCompositeRig(int bits) : frame(size_t(640) * 480 * size_t(bits / 8)) {
        rastertest::resetRasterState();
        mapFrameBuffer(frame.data(), 640, 480, bits, 0);
        if (bits == 16)
            setPixelFormat(0xF800, 0x07E0, 0x001F);
        else
            setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
        buildPixelTables16();
        camera.prepare();
        std::mt19937 rng(1);
        for (int i = 0; i < 640 * 480; ++i) camera.frameBuffer[i] = rng() & 0xFFFFFF;
        for (int i = 0; i < LIGHT_BUFFER_SIZE; ++i) {
            gLightBuffer[i] = uint8_t(rng() & 127);
            gFogImages.current[i] = uint8_t(rng() & 63);
        }
        gFogImages.frameCount = 1;
    }
    ~SCompositeRig() { unmapFrameBuffer(); }
};

void BM_CompositeLighting(benchmark::State& state) {
    const int bits = int(state.range(0));
    SCompositeRig rig(bits);
    const size_t backdrop = size_t(640) * 480 * 4;
    std::vector<uint8_t> sink(backdrop + 2 * LIGHT_BUFFER_SIZE);
    timePair(
        state, [&] { rig.camera.compositeLighting(); },
        [&] {
            std::memcpy(sink.data(), rig.camera.frameBuffer, backdrop);
            std::memcpy(sink.data() + backdrop, gLightBuffer, LIGHT_BUFFER_SIZE);
            std::memcpy(sink.data() + backdrop + LIGHT_BUFFER_SIZE, gFogImages.current,
                        LIGHT_BUFFER_SIZE);
        });
}
BENCHMARK(BM_CompositeLighting)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_ClearAndAddEightLights(benchmark::State& state) {
    SCompositeRig rig(32);
    makeLightFilters();
    // Eight lights whose every pixel passes: their pool buffers filled by hand.
    struct SPool {
        std::vector<int32_t> depth, texel, filter;
    };
    std::vector<std::unique_ptr<CMorvexLight>> lights;
    std::vector<SPool> pools(8);
    std::mt19937 rng(5);
    for (int l = 0; l < 8; ++l) {
        lights.push_back(std::make_unique<CMorvexLight>(64, 64));
        CMorvexLight& light = *lights.back();
        light.init();
        std::fill(light.depthImage, light.depthImage + 64 * 64, uint16_t(5000));
        SPool& pool = pools[size_t(l)];
        pool.depth.assign(LIGHT_BUFFER_SIZE, 0);
        pool.texel.assign(LIGHT_BUFFER_SIZE, 0);
        pool.filter.assign(LIGHT_BUFFER_SIZE, 0);
        for (int i = 0; i < LIGHT_BUFFER_SIZE; ++i) {
            pool.depth[size_t(i)] = 4000 + int32_t(rng() % 2000); // some pass, some not
            pool.texel[size_t(i)] = 1 + int32_t(rng() % 4096);
            pool.filter[size_t(i)] = int32_t(rng() % 4096);
        }
        light.precomputedDepth = pool.depth.data();
        light.precomputedTexel = pool.texel.data();
        light.precomputedFilter = pool.filter.data();
        for (int r = 0; r < 240; ++r) {
            light.firstLitColumn[r] = 1;
            light.lastLitColumn[r] = 316;
        }
    }
    std::vector<uint8_t> sink(size_t(LIGHT_BUFFER_SIZE) * 12);
    timePair(
        state,
        [&] {
            rig.camera.clearLightBuffer();
            for (auto& light : lights) rig.camera.addLightToBuffer(*light);
        },
        [&] {
            std::memset(gSmoothedLight, 0, LIGHT_BUFFER_SIZE);
            for (SPool& pool : pools) {
                std::memcpy(sink.data(), pool.depth.data(), LIGHT_BUFFER_SIZE * 4);
                std::memcpy(sink.data() + LIGHT_BUFFER_SIZE * 4, pool.texel.data(),
                            LIGHT_BUFFER_SIZE * 4);
                std::memcpy(sink.data() + LIGHT_BUFFER_SIZE * 8, pool.filter.data(),
                            LIGHT_BUFFER_SIZE * 4);
            }
        });
    for (auto& light : lights)
        light->precomputedDepth = light->precomputedTexel = light->precomputedFilter = nullptr;
}
BENCHMARK(BM_ClearAndAddEightLights)->Unit(benchmark::kMicrosecond);

} // namespace
