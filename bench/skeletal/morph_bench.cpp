// morph_bench.cpp - the morph's pairing against a reference in the same run: CMorph::getReady of
// two models of 2,000 points each (a sphere-like shell and a stretched, twisted one), against a
// plain nearest-point search over flat float arrays with the same box stretching. Reports ratio =
// reference time / our time (near 1: the point records cost nothing over flat arrays).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "bench/timepair.h"
#include "skeletal/morph.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int POINTS = 2000;

// Points (integers x 256) on a shell, stretched by (sx, sy, sz) and twisted by twist radians.
std::vector<int32_t> shell(float sx, float sy, float sz, float twist) {
    std::vector<int32_t> out;
    for (int i = 0; i < POINTS; ++i) {
        const float t = float(i) / float(POINTS);
        const float a = 2399.963f * float(i) * 0.001f + twist * t; // golden angle steps
        const float y = 1.0f - 2.0f * t;
        const float r = std::sqrt(1.0f - y * y);
        out.push_back(int32_t(std::lround(std::cos(a) * r * sx * 256.0f)));
        out.push_back(int32_t(std::lround(y * sy * 256.0f)));
        out.push_back(int32_t(std::lround(std::sin(a) * r * sz * 256.0f)));
    }
    return out;
}

struct SFlat {
    std::vector<float> x, y, z;
    float lo[3], hi[3];
};

SFlat flat(const std::vector<int32_t>& points) {
    SFlat f;
    for (size_t i = 0; i < points.size(); i += 3) {
        f.x.push_back(float(points[i]) / 256.0f);
        f.y.push_back(float(points[i + 1]) / 256.0f);
        f.z.push_back(float(points[i + 2]) / 256.0f);
    }
    const std::vector<float>* axes[3] = {&f.x, &f.y, &f.z};
    for (int a = 0; a < 3; ++a) {
        f.lo[a] = f.hi[a] = (*axes[a])[0];
        for (float v : *axes[a]) {
            f.lo[a] = v < f.lo[a] ? v : f.lo[a];
            f.hi[a] = v > f.hi[a] ? v : f.hi[a];
        }
    }
    return f;
}

// Every point of `from` stretched onto `to`'s box and paired with its nearest point there.
void pairFlat(const SFlat& from, const SFlat& to, std::vector<int32_t>& match) {
    float ratio[3];
    for (int a = 0; a < 3; ++a) ratio[a] = (to.hi[a] - to.lo[a]) / (from.hi[a] - from.lo[a]);
    for (size_t i = 0; i < from.x.size(); ++i) {
        const float qx = (from.x[i] - from.lo[0]) * ratio[0] + to.lo[0];
        const float qy = (from.y[i] - from.lo[1]) * ratio[1] + to.lo[1];
        const float qz = (from.z[i] - from.lo[2]) * ratio[2] + to.lo[2];
        float best = 1e30f;
        int32_t found = -1;
        for (size_t j = 0; j < to.x.size(); ++j) {
            const float dx = to.x[j] - qx, dy = to.y[j] - qy, dz = to.z[j] - qz;
            const float d = dx * dx + dy * dy + dz * dz;
            if (d < best) {
                best = d;
                found = int32_t(j);
            }
        }
        match[i] = found;
    }
}

void BM_MorphGetReady(benchmark::State& state) {
    const std::vector<int32_t> first = shell(1.0f, 1.0f, 1.0f, 0.0f);
    const std::vector<int32_t> second = shell(0.5f, 3.0f, 1.5f, 2.0f);
    CMorph morph;
    morph.setupFromFaces(0, POINTS, first.data(), 0, nullptr, nullptr, nullptr);
    morph.setupFromFaces(1, POINTS, second.data(), 0, nullptr, nullptr, nullptr);
    const SFlat a = flat(first), b = flat(second);
    std::vector<int32_t> matchA(POINTS), matchB(POINTS);
    benchpair::timePair(
        state, [&] { morph.getReady(); },
        [&] {
            pairFlat(a, b, matchA);
            pairFlat(b, a, matchB);
        });
    benchmark::DoNotOptimize(morph.models[1].points[POINTS - 1].match);
    benchmark::DoNotOptimize(matchB.data());
}
BENCHMARK(BM_MorphGetReady)->Unit(benchmark::kMillisecond);

} // namespace
