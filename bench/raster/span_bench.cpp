// span_bench.cpp - the span fillers over whole 640x480 frames (one full-width span per row):
// - flat fill (the full filler with mode word 0: colour, no depth) at 16 and 32 bits per pixel
//   against memset of the same bytes; counter "vs_memset" = memset time / fill time (goal 0.9
//   or more); the spans come through two edge records, as from a scan converter;
// - textured fill (the full filler with mode word 717: textured, RGB light, fog, Z test and Z
//   write; vertex format 6) at 16 and 32 bits per pixel, and spanPerspectiveTextured at 32,
//   against the flat fill of the same spans; counter "vs_flat" = textured time / flat time.
// Counter "ns_per_pixel" is the measured routine's time per pixel.
// Each benchmark keeps to the processor it starts on: a move to another core in the middle of a
// run leaves whichever routine runs next with cold caches, which only adds noise to the ratios.
#include <benchmark/benchmark.h>
#include <sched.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"
#include "tests/support/rasterstate.h"

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
constexpr int32_t ONE = 65536;

using Clock = std::chrono::steady_clock;

// The rasteriser state at its start, a frame and Z buffer mapped as the screen, with a 256 x 256
// texture current.
class CBenchScreen {
public:
    explicit CBenchScreen(int bpp)
        : mPixels(size_t(WIDTH) * HEIGHT * size_t(bpp / 8) + 64), mDepth(size_t(WIDTH) * HEIGHT),
          mTexels(256 * 256) {
        rastertest::resetRasterState();
        uint8_t* aligned =
            mPixels.data() + (64 - (reinterpret_cast<uintptr_t>(mPixels.data()) & 63));
        mapFrameBuffer(aligned, WIDTH, HEIGHT, bpp, 0);
        if (bpp == 16)
            setPixelFormat(0xF800, 0x07E0, 0x001F);
        else
            setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
        buildPixelTables16();
        for (int y = 0; y < HEIGHT; ++y) {
            mSavedZ[y] = gScreen.zRowTable[y];
            gScreen.zRowTable[y] = mDepth.data() + size_t(y) * WIDTH;
        }
        std::vector<uint8_t> palette(768);
        for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i * 7);
        buildTextureColorTables(palette.data());
        for (size_t i = 0; i < mTexels.size(); ++i) mTexels[i] = uint8_t(i * 2654435761u >> 24);
        gCurrentTexels = mTexels.data();
        gCurrentOpacity = nullptr;
        gCurrentTextureSide = 256;
        gTextureUShift = 16;
        gTextureVShift = 8;
        gTextureUMask = 255;
        gTextureVMask = 0xFF00;
        gScreen.currentColor = 0x336699;
        gScreen.fogColor.pixel = 0x405060;
    }
    ~CBenchScreen() {
        for (int y = 0; y < HEIGHT; ++y) gScreen.zRowTable[y] = mSavedZ[y];
        unmapFrameBuffer();
    }
    uint8_t* row(int y) { return gScreen.rowTable[y]; }
    void clearDepth() { std::memset(mDepth.data(), 0, mDepth.size() * 4); }

private:
    std::vector<uint8_t> mPixels;
    std::vector<uint32_t> mDepth;
    std::vector<uint8_t> mTexels;
    uint32_t* mSavedZ[HEIGHT];
};

// One span per row over the whole width, with every interpolated value varying.
struct SSpans {
    std::vector<SEdge> left, right;
    SSpans(bool perspective) : left(HEIGHT), right(HEIGHT) {
        for (int y = 0; y < HEIGHT; ++y) {
            SEdge& l = left[size_t(y)];
            SEdge& r = right[size_t(y)];
            l = SEdge{};
            r = SEdge{};
            l.x = 0;
            r.x = WIDTH << 16;
            l.depth = 1000000 + y * 100;
            r.depth = 400000 + y * 50;
            l.u = y * ONE / 2;
            r.u = l.u + 300 * ONE;
            l.v = 10 * ONE;
            r.v = 10 * ONE + y * ONE;
            if (perspective) {
                // Format 3 edges: u x w and v x w with w the depth value.
                l.u = int32_t((int64_t(l.depth) * (l.u >> 8)) >> 16);
                r.u = int32_t((int64_t(r.depth) * (r.u >> 8)) >> 16);
                l.v = int32_t((int64_t(l.depth) * (l.v >> 8)) >> 16);
                r.v = int32_t((int64_t(r.depth) * (r.v >> 8)) >> 16);
            }
            l.shade = 0xF000;
            r.shade = 0x4000;
            l.green = 0x8000;
            r.green = 0xE000;
            l.blue = 0x2000;
            r.blue = 0xC000;
            l.alpha = 0x1000;
            r.alpha = 0xC000;
        }
    }
    void draw(SpanRoutine routine) {
        for (int y = 0; y < HEIGHT; ++y) routine(y, &left[size_t(y)], &right[size_t(y)]);
    }
    // Every row through the first row's two edge records: a scan converter hands the routine
    // the same two records row after row, so they stay in the first-level cache (as here) and
    // the flat fill, which reads only x, draws the same full-width spans.
    // The two records are held in locals, as the edge walker holds its current edges, so the
    // loop does not reload the vectors' storage after every call.
    void drawSameEdges(SpanRoutine routine) {
        SEdge* const l = left.data();
        SEdge* const r = right.data();
        for (int y = 0; y < HEIGHT; ++y) routine(y, l, r);
    }
};

// Keeps the thread on the processor it is running on until destroyed (no-op where the system
// refuses).
class CStayOnCpu {
public:
    CStayOnCpu() {
        mSaved = sched_getaffinity(0, sizeof mMask, &mMask) == 0;
        const int cpu = sched_getcpu();
        if (!mSaved || cpu < 0) return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }
    ~CStayOnCpu() {
        if (mSaved) sched_setaffinity(0, sizeof mMask, &mMask);
    }
    CStayOnCpu(const CStayOnCpu&) = delete;
    CStayOnCpu& operator=(const CStayOnCpu&) = delete;

private:
    cpu_set_t mMask;
    bool mSaved = false;
};

double seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Flat fill (mode word 0) against memset of the same bytes.
void flatFillVsMemset(benchmark::State& state) {
    const CStayOnCpu stay;
    const int bpp = int(state.range(0));
    CBenchScreen screen(bpp);
    SSpans spans(false);
    const SpanRoutine routine = bpp == 32 ? spanFillMMX32 : spanFillMMX16;
    const size_t rowBytes = size_t(WIDTH) * size_t(bpp / 8);
    double fill = 0, set = 0;
    for (auto _ : state) {
        gRaster.modeWord = 0;
        gRaster.vertexFormat = 6;
        const auto t0 = Clock::now();
        spans.drawSameEdges(routine);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        for (int y = 0; y < HEIGHT; ++y) std::memset(screen.row(y), 0x5A, rowBytes);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        fill += seconds(t0, t1);
        set += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["vs_memset"] = fill > 0 ? set / fill : 0;
    state.counters["ns_per_pixel"] = fill * 1e9 / (double(state.iterations()) * WIDTH * HEIGHT);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(rowBytes) * HEIGHT);
}

// A textured routine (full filler mode 717 format 6, or the perspective routine) against the
// flat fill of the same spans.
void texturedVsFlat(benchmark::State& state) {
    const CStayOnCpu stay;
    const int bpp = int(state.range(0));
    const bool perspective = state.range(1) != 0;
    CBenchScreen screen(bpp);
    SSpans spans(perspective);
    const SpanRoutine flat = bpp == 32 ? spanFillMMX32 : spanFillMMX16;
    const SpanRoutine textured = perspective ? spanPerspectiveTextured : flat;
    double texturedTime = 0, flatTime = 0;
    for (auto _ : state) {
        screen.clearDepth();
        gRaster.modeWord = perspective ? 193 : 717;
        gRaster.vertexFormat = perspective ? 3 : 6;
        const auto t0 = Clock::now();
        spans.draw(textured);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        gRaster.modeWord = 0;
        gRaster.vertexFormat = 6;
        spans.draw(flat);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        texturedTime += seconds(t0, t1);
        flatTime += seconds(t1, t2);
        state.SetIterationTime(seconds(t0, t1));
    }
    state.counters["vs_flat"] = flatTime > 0 ? texturedTime / flatTime : 0;
    state.counters["ns_per_pixel"] =
        texturedTime * 1e9 / (double(state.iterations()) * WIDTH * HEIGHT);
}

BENCHMARK(flatFillVsMemset)->ArgNames({"bpp"})->Arg(16)->Arg(32)->UseManualTime();
BENCHMARK(texturedVsFlat)
    ->ArgNames({"bpp", "perspective"})
    ->Args({16, 0})
    ->Args({32, 0})
    ->Args({32, 1})
    ->UseManualTime();

} // namespace
