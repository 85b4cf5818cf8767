// moon_bench.cpp - the menu scene's cloud pass over a 640 x 480 frame of 32-bit pixels (two
// layers of saturating additions) against a memcpy of the same frame. Ratio: reference time / our
// time (the pass reads and writes the frame once and looks up two colours per pixel pair).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/timepair.h"
#include "game/moon.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

void BM_MenuCloudPass(benchmark::State& state) {
    std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT), copy(frame.size());
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint32_t(i * 2654435761u) & 0x3f3f3f3f;
    std::vector<uint8_t> cloud(MENU_CLOUD_SIDE * MENU_CLOUD_SIDE);
    for (size_t i = 0; i < cloud.size(); ++i) cloud[i] = uint8_t(i * 31 + (i >> 8));
    std::vector<uint32_t> colours(256);
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = uint32_t(i) * 0x00010101u;
    uint32_t* rows[HEIGHT];
    for (int y = 0; y < HEIGHT; ++y) rows[y] = frame.data() + size_t(y) * WIDTH;
    int32_t s1 = 0, s2 = 0;
    benchpair::timePair(
        state,
        [&] {
            addMenuClouds(rows, cloud.data(), colours.data(), s1++, s2 += 3);
            benchmark::DoNotOptimize(frame.data());
        },
        [&] {
            std::memcpy(copy.data(), frame.data(), frame.size() * sizeof frame[0]);
            benchmark::DoNotOptimize(copy.data());
        });
}
BENCHMARK(BM_MenuCloudPass)->Unit(benchmark::kMicrosecond);

} // namespace
