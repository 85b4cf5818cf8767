// timepair.h - shared by the benchmarks that measure a routine against a reference in the same
// run: both timed in every iteration, reported with their ratio; and the clock's durations in
// seconds for the benchmarks that time their pairs themselves.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace benchpair {

// A steady-clock duration in seconds.
inline double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The loaders' reference: one plain read of the host file into buffer (sized to the file).
// True when it filled the buffer.
inline bool plainRead(const std::string& hostPath, std::vector<uint8_t>& buffer) {
    std::FILE* f = std::fopen(hostPath.c_str(), "rb");
    const size_t got = f ? std::fread(buffer.data(), 1, buffer.size(), f) : 0;
    if (f) std::fclose(f);
    benchmark::DoNotOptimize(buffer.data());
    return got == buffer.size();
}

// The text readers' reference: the host file read line by line with std::getline (what any text
// reader must do at least); the number of lines.
inline size_t getlineCount(const std::string& hostPath) {
    std::ifstream in(hostPath);
    std::string line;
    size_t lines = 0;
    while (std::getline(in, line)) ++lines;
    benchmark::DoNotOptimize(line.data());
    return lines;
}

// Times ours and the reference one after the other in every iteration and reports both (ms per
// iteration) and the ratio reference / ours (above 1: ours is faster).
template <typename Ours, typename Reference>
void timePair(benchmark::State& state, Ours&& ours, Reference&& reference) {
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        ours();
        benchmark::ClobberMemory();
        auto t1 = std::chrono::steady_clock::now();
        reference();
        benchmark::ClobberMemory();
        auto t2 = std::chrono::steady_clock::now();
        oursSeconds += seconds(t1 - t0);
        referenceSeconds += seconds(t2 - t1);
    }
    state.counters["ours_ms"] = oursSeconds * 1e3 / double(state.iterations());
    state.counters["memcpy_ms"] = referenceSeconds * 1e3 / double(state.iterations());
    state.counters["ratio"] = referenceSeconds / oursSeconds;
}

} // namespace benchpair
