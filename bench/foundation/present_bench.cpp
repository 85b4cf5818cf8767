// present_bench.cpp - page present of a 640x480 frame at 8, 16 and 32 bits per pixel (and the
// 32-bit frame on a display that only takes 24 bits) against a plain memcpy of the same bytes,
// on the headless display. The counter "vs_memcpy" is present time / memcpy time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/screendevice.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "raster/screen.h"

namespace {

__attribute__((constructor(101))) void useHeadlessDisplay() { setenv("GRIM_HEADLESS", "1", 1); }

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

// Arguments: bits per pixel of the frame, and 1 when the display refuses 32 bits.
void presentFrame(benchmark::State& state) {
    const int bits = int(state.range(0));
    const bool refuse32 = state.range(1) != 0;
    plat::headless::reset();
    plat::headless::refuseDepth(32, refuse32);
    allocScreenBuffers(0, 0);
    if (!setScreenResolution(WIDTH, HEIGHT, bits)) {
        state.SkipWithError("mode refused");
        return;
    }
    const size_t bytes = size_t(WIDTH) * HEIGHT * size_t(bits / 8);
    std::memset(screenFrameBuffer(), 0x5A, bytes);
    std::vector<uint8_t> source(bytes, 0x5A), target(bytes);

    using Clock = std::chrono::steady_clock;
    double presentSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        pagePresent();
        const auto t1 = Clock::now();
        std::memcpy(target.data(), source.data(), bytes);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        presentSeconds += std::chrono::duration<double>(t1 - t0).count();
        copySeconds += std::chrono::duration<double>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["vs_memcpy"] = copySeconds > 0 ? presentSeconds / copySeconds : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    freeScreenBuffers();
    plat::headless::reset();
}

BENCHMARK(presentFrame)
    ->ArgNames({"bpp", "display24"})
    ->Args({8, 0})
    ->Args({16, 0})
    ->Args({32, 0})
    ->Args({32, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace
