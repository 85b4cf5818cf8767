// crc_bench.cpp - throughput of the archive CRC (CRC-32/MPEG-2) over one 64 MB buffer against
// ISA-L's crc32_ieee called directly (the same CRC) and zlib's crc32 (another polynomial, the
// same work). Each pass times all three and reports GB/s of each and the two ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>
#include <isa-l/crc.h>
#include <zlib.h>

#include "bench/timepair.h"
#include "foundation/podfile.h"

namespace {

using benchpair::seconds;

constexpr size_t BUFFER_SIZE = 64u << 20;

const std::vector<unsigned char>& buffer() {
    static std::vector<unsigned char> bytes = [] {
        std::vector<unsigned char> b(BUFFER_SIZE);
        uint32_t state = 1;
        for (auto& c : b) {
            state = state * 1103515245u + 12345u;
            c = static_cast<unsigned char>(state >> 16);
        }
        return b;
    }();
    return bytes;
}

void BM_CrcAgainstZlib(benchmark::State& state) {
    const auto& bytes = buffer();
    double podTime = 0, isalTime = 0, zlibTime = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        uint32_t pod = crcAddBuffer(bytes.data(), bytes.size(), POD_CRC_INIT);
        auto t1 = std::chrono::steady_clock::now();
        uint32_t isal = crc32_ieee(0, bytes.data(), bytes.size());
        auto t2 = std::chrono::steady_clock::now();
        uLong z = crc32(0L, bytes.data(), uInt(bytes.size()));
        auto t3 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(pod);
        benchmark::DoNotOptimize(isal);
        benchmark::DoNotOptimize(z);
        podTime += seconds(t1 - t0);
        isalTime += seconds(t2 - t1);
        zlibTime += seconds(t3 - t2);
    }
    const double gigabytes = double(BUFFER_SIZE) * double(state.iterations()) / 1e9;
    state.counters["pod_GBps"] = gigabytes / podTime;
    state.counters["isal_GBps"] = gigabytes / isalTime;
    state.counters["zlib_GBps"] = gigabytes / zlibTime;
    state.counters["vs_isal"] = isalTime / podTime; // 1: as fast as crc32_ieee called directly
    state.counters["ratio"] = zlibTime / podTime;   // > 1: the archive CRC is faster than zlib
}
BENCHMARK(BM_CrcAgainstZlib)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
