// fill_bench.cpp - throughput of the frame clear, fastFill and fastCopy against memset and
// memcpy over the same buffers. Each pass times both and reports GB/s of each and the ratio
// (ours / the C library's; above 1 is faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/timepair.h"
#include "raster/backend.h"
#include "raster/fastfill.h"
#include "raster/screen.h"

namespace {

using benchpair::seconds;

void report(benchmark::State& state, size_t bytes, double ours, double reference) {
    const double gigabytes = double(bytes) * double(state.iterations()) / 1e9;
    state.counters["ours_GBps"] = gigabytes / ours;
    state.counters["libc_GBps"] = gigabytes / reference;
    state.counters["ratio"] = reference / ours;
}

// clearFrameBuffer on a 640x480 frame of the given depth (mapped as the screen) against one
// memset of the same bytes.
void BM_FrameClear(benchmark::State& state) {
    const int bits = int(state.range(0));
    const size_t bytes = size_t(640) * 480 * size_t(bits / 8);
    std::vector<uint8_t> frame(bytes, 1);
    mapFrameBuffer(frame.data(), 640, 480, bits, 0);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        clearFrameBuffer();
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        std::memset(frame.data(), 0, bytes);
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        ours += seconds(t1 - t0);
        reference += seconds(t2 - t1);
    }
    unmapFrameBuffer();
    report(state, bytes, ours, reference);
}
BENCHMARK(BM_FrameClear)->Arg(16)->Arg(32);

// fastFill against memset; the destination starts 3 bytes past an aligned address.
void BM_FastFill(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> buffer(bytes + 16);
    uint8_t* d = buffer.data() + 3;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        fastFill(d, 0x5A, bytes);
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        std::memset(d, 0x5A, bytes);
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        ours += seconds(t1 - t0);
        reference += seconds(t2 - t1);
    }
    report(state, bytes, ours, reference);
}
BENCHMARK(BM_FastFill)->Arg(61)->Arg(4096)->Arg(640 * 480 * 4);

// fastCopy against memcpy, destination and source at different alignments.
void BM_FastCopy(benchmark::State& state) {
    const size_t bytes = size_t(state.range(0));
    std::vector<uint8_t> from(bytes + 16, 7), to(bytes + 16);
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        fastCopy(to.data() + 5, from.data() + 2, bytes);
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        std::memcpy(to.data() + 5, from.data() + 2, bytes);
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        ours += seconds(t1 - t0);
        reference += seconds(t2 - t1);
    }
    report(state, bytes, ours, reference);
}
BENCHMARK(BM_FastCopy)->Arg(61)->Arg(4096)->Arg(640 * 480 * 4);

} // namespace
