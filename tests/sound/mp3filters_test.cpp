// mp3filters_test.cpp - the MPEG audio decoder's filter kernels: the SSE2 and AVX2 kernels give
// the same bits as the portable ones (history, samples and IMDCT outputs) on seeded random blocks with
// quiet sub-bands, zeros, clipping levels and NaNs; and the matrixing by the 32 independent
// columns gives the same history as the whole 64-column matrix of the definition.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "sound/mp3filters.h"
#include "sound/mp3tables.h"

namespace {

constexpr float THRESHOLD = 0.00001f;

// A block of 32 sub-band samples of the given kind: 0 ordinary, 1 mostly quiet (around the
// threshold), 2 mostly zero, 3 loud enough to clip, 4 with a NaN.
std::vector<float> subbandBlock(std::mt19937& rng, int kind) {
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> s(32);
    for (float& x : s) {
        x = unit(rng) * 0.3f;
        if (kind == 1 && rng() % 2) x = (rng() % 3 == 0 ? THRESHOLD : unit(rng) * 2e-5f);
        if (kind == 2 && rng() % 4) x = 0.0f;
        if (kind == 3) x *= 40.0f;
    }
    if (kind == 4) s[rng() % 32] = std::numeric_limits<float>::quiet_NaN();
    return s;
}

bool sameBits(const float* a, const float* b, size_t n) {
    return std::memcmp(a, b, n * sizeof(float)) == 0;
}

// The fast kernels against the portable ones on 400 blocks of every kind.
void expectThePortableKernelsBits(const SMp3Filters* sse2) {
    const SMp3Filters& portable = mp3PortableFilters();
    const SMp3Tables& t = mp3Tables("test");
    std::mt19937 rng(46);
    alignas(16) float historyA[1024] = {}, historyB[1024] = {};
    int32_t offset = 0;
    for (int block = 0; block < 400; ++block) {
        SCOPED_TRACE(block);
        const int kind = block < 100 ? 0 : block % 5;
        const std::vector<float> s = subbandBlock(rng, kind);
        offset = (offset - 64) & 1023;
        const int32_t stride = block % 2 ? 2 : 1;
        int16_t outA[64] = {}, outB[64] = {};
        portable.synthesise(t, s.data(), THRESHOLD, historyA, offset, outA, stride);
        sse2->synthesise(t, s.data(), THRESHOLD, historyB, offset, outB, stride);
        ASSERT_TRUE(sameBits(historyA + offset, historyB + offset, 64));
        ASSERT_EQ(std::memcmp(outA, outB, sizeof outA), 0);
        if (kind == 4) {
            // The NaN spreads through the history: recover as a stream start would.
            std::memset(historyA, 0, sizeof historyA);
            std::memset(historyB, 0, sizeof historyB);
        }

        std::vector<float> x(18);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (float& v : x) v = rng() % 3 ? unit(rng) : 0.0f;
        for (int type = 0; type < 4; ++type) {
            float zA[36], zB[36];
            if (type == 2) {
                portable.imdctShort(t, x.data(), zA);
                sse2->imdctShort(t, x.data(), zB);
            } else {
                portable.imdctLong(t, x.data(), t.blockWindow[type], zA);
                sse2->imdctLong(t, x.data(), t.blockWindow[type], zB);
            }
            ASSERT_TRUE(sameBits(zA, zB, 36)) << "block type " << type;
        }
    }
}

} // namespace

TEST(Mp3FiltersTest, Sse2KernelsGiveThePortableKernelsBits) {
    const SMp3Filters* sse2 = mp3Sse2Filters();
    if (!sse2) GTEST_SKIP() << "this build has no SSE2 kernels";
    expectThePortableKernelsBits(sse2);
}

TEST(Mp3FiltersTest, Avx2KernelsGiveThePortableKernelsBits) {
    const SMp3Filters* avx2 = mp3Avx2Filters();
    if (!avx2) GTEST_SKIP() << "this build or processor has no AVX2 kernels";
    expectThePortableKernelsBits(avx2);
    EXPECT_EQ(&mp3Filters(), avx2); // the fastest the processor has
}

TEST(Mp3FiltersTest, MatrixingByTheIndependentColumnsGivesTheWholeMatrixHistory) {
    const SMp3Tables& t = mp3Tables("test");
    const double pi = 3.14159265358979323846;
    float matrix[32][64];
    for (int k = 0; k < 32; ++k)
        for (int i = 0; i < 64; ++i)
            matrix[k][i] =
                float(std::round(std::cos((16 + i) * (2 * k + 1) * pi / 64) * 1e9) / 1e9);
    std::mt19937 rng(7);
    const SMp3Filters& kernels = mp3Filters();
    for (int block = 0; block < 50; ++block) {
        const std::vector<float> s = subbandBlock(rng, block % 3);
        float v[64] = {};
        for (int k = 0; k < 32; ++k) {
            if (std::fabs(s[size_t(k)]) <= THRESHOLD) continue;
            for (int i = 0; i < 64; ++i) v[i] += s[size_t(k)] * matrix[k][i];
        }
        alignas(16) float history[1024] = {};
        int16_t out[32];
        kernels.synthesise(t, s.data(), THRESHOLD, history, 0, out, 1);
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ(history[i] + 0.0f, v[i] + 0.0f) << "block " << block << " entry " << i;
    }
}
