// lzw_bench.cpp - LZW encode and decode throughput against zlib (compress2 at level 1 and
// uncompress) on the same 16 MB of mixed data in the same run. Each pass times both coders and
// reports MB/s of each, the speed ratio (LZW / zlib) and the compressed sizes relative to the
// input. Saved-game parameters: capacity 32768, 8-bit symbols.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>
#include <zlib.h>

#include "bench/timepair.h"
#include "foundation/bytestream.h"
#include "foundation/lzw.h"
#include "tests/support/growingstream.h"

namespace {

using benchpair::seconds;

// Must stay a multiple of 65,536, because the generator fills whole blocks and would write past
// the end of a partial one. 16 MB gives 256 blocks, 64 of each kind.
constexpr size_t DATA_SIZE = 16u << 20;
// Encoder and decoder are both built from this capacity and ROOT_BITS; they have to agree for the
// data to come back.
constexpr int32_t CAPACITY = 32768;
constexpr int32_t ROOT_BITS = 8;

using Bytes = std::vector<uint8_t>;

// Mixed data in 64 KB blocks: noise, text-like phrases, long runs and smooth 6-bit ramps (the
// kind of shade data fog files hold).
const Bytes& mixedData() {
    // Built once, on the first call; both benchmarks call mixedData() before their timed loops, so
    // this work is never measured.
    static const Bytes data = [] {
        Bytes bytes(DATA_SIZE);
        uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return (state >> 16) & 0x7FFF;
        };
        static const char* const words[] = {"the ",     "hero ",  "opens ", "a ",    "door ",
                                            "monster ", "falls ", "into ",  "fire ", "\n"};
        for (size_t block = 0; block < DATA_SIZE; block += 65536) {
            const int kind = int((block / 65536) % 4);
            size_t i = block;
            const size_t end = block + 65536;
            while (i < end) {
                switch (kind) {
                case 0:
                    bytes[i++] = uint8_t(next());
                    break;
                case 1:
                    // A phrase is cut off at the block's end, so the next kind starts exactly on
                    // its boundary.
                    for (const char* w = words[next() % 10]; *w && i < end; ++w)
                        bytes[i++] = uint8_t(*w);
                    break;
                case 2: {
                    const uint8_t value = uint8_t(next());
                    // Runs are 0 to 199 bytes long. A zero run writes nothing, and the outer loop
                    // simply draws a new value and length.
                    for (uint32_t run = next() % 200; run > 0 && i < end; --run) bytes[i++] = value;
                    break;
                }
                default:
                    // The base rises by one every 17 bytes, with 0 to 2 of jitter, and wraps at
                    // 64. At i = 196608, the first ramp byte, 196608 / 17 is 11565, which masks to
                    // 45, so the byte is 45, 46 or 47.
                    bytes[i] = uint8_t((i / 17 + (next() % 3)) & 0x3F);
                    ++i;
                    break;
                }
            }
        }
        return bytes;
    }();
    return data;
}

Bytes lzwEncode(const Bytes& input) {
    CLZWCompress coder(CAPACITY, ROOT_BITS);
    coder.reset();
    CGrowingStream out;
    // Reserves the input's size up front, so the output vector need not keep regrowing inside the
    // timed span.
    out.bytes.reserve(input.size());
    int32_t size = int32_t(input.size());
    coder.processBuffer(input.data(), size, out);
    coder.finish(out);
    // out.bytes is a member of a local, which a plain return would copy; the move hands over the
    // buffer instead.
    return std::move(out.bytes);
}

Bytes zlibCompress(const Bytes& input) {
    // compress2 takes the buffer's capacity in size and puts the written length back there.
    // compressBound covers the worst case, and the resize below trims to the real length.
    uLongf size = compressBound(uLong(input.size()));
    Bytes out(size);
    compress2(out.data(), &size, input.data(), uLong(input.size()), 1);
    out.resize(size);
    return out;
}

void BM_EncodeAgainstZlib(benchmark::State& state) {
    const Bytes& data = mixedData();
    double lzwTime = 0, zlibTime = 0;
    size_t lzwSize = 0, zlibSize = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const Bytes lzw = lzwEncode(data);
        const auto t1 = std::chrono::steady_clock::now();
        const Bytes z = zlibCompress(data);
        const auto t2 = std::chrono::steady_clock::now();
        lzwTime += seconds(t1 - t0);
        zlibTime += seconds(t2 - t1);
        lzwSize = lzw.size();
        zlibSize = z.size();
    }
    const double megabytes = double(DATA_SIZE) * double(state.iterations()) / 1e6;
    state.counters["lzw_MBps"] = megabytes / lzwTime;
    state.counters["zlib_MBps"] = megabytes / zlibTime;
    state.counters["ratio"] = zlibTime / lzwTime; // > 1: LZW is faster
    // Output over input, so 0.5 means half the size and a value above 1 means the data grew.
    state.counters["lzw_size"] = double(lzwSize) / double(DATA_SIZE);
    state.counters["zlib_size"] = double(zlibSize) / double(DATA_SIZE);
}
BENCHMARK(BM_EncodeAgainstZlib)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DecodeAgainstZlib(benchmark::State& state) {
    const Bytes& data = mixedData();
    const Bytes lzw = lzwEncode(data);
    const Bytes z = zlibCompress(data);
    // Allocated once and shared by both decoders, so neither pays for its output buffer in the
    // timed spans.
    Bytes out(DATA_SIZE);
    double lzwTime = 0, zlibTime = 0;
    bool same = true;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        CLZWDecompress coder(CAPACITY, ROOT_BITS);
        coder.reset();
        int32_t size = int32_t(lzw.size());
        int32_t room = int32_t(out.size());
        coder.processBufferToBuffer(lzw.data(), size, out.data(), room, 1);
        const auto t1 = std::chrono::steady_clock::now();
        // room must come back as 0, meaning the whole buffer was filled. The comparison sits
        // between t1 and t2, so neither decoder is charged for it.
        same = same && room == 0 && out == data;
        const auto t2 = std::chrono::steady_clock::now();
        uLongf zSize = uLongf(out.size());
        uncompress(out.data(), &zSize, z.data(), uLong(z.size()));
        const auto t3 = std::chrono::steady_clock::now();
        same = same && zSize == out.size() && out == data;
        lzwTime += seconds(t1 - t0);
        zlibTime += seconds(t3 - t2);
    }
    // A mismatch in any pass clears the flag for good and is reported here, after the loop.
    if (!same) state.SkipWithError("a decoder did not restore the data");
    const double megabytes = double(DATA_SIZE) * double(state.iterations()) / 1e6;
    state.counters["lzw_MBps"] = megabytes / lzwTime;
    state.counters["zlib_MBps"] = megabytes / zlibTime;
    state.counters["ratio"] = zlibTime / lzwTime; // > 1: LZW is faster
}
BENCHMARK(BM_DecodeAgainstZlib)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
