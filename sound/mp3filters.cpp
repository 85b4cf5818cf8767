// mp3filters.cpp - the MPEG audio decoder's filter kernels (synthesis and IMDCT), portable and
// SSE2, and the synthesis in AVX2. Every form multiplies and adds in the same order as the plain
// definitions (a product, then its sum; no fused operations), which keeps every result bit for
// bit the same.
#include "sound/mp3filters.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "sound/mp3tables.h"

namespace {

// ---------------------------------------------------------------------------------------------
// Portable C++
// ---------------------------------------------------------------------------------------------

// The 64 matrixed values from the 32 independent ones: a = v[0..15], b = v[48..63].
void expandMatrixed(const float* a, const float* b, float* v) {
    for (int i = 0; i < 16; ++i) {
        v[i] = a[i];
        v[48 + i] = b[i];
    }
    v[16] = 0.0f;
    for (int i = 0; i < 16; ++i) v[32 - i] = -a[i];
    for (int i = 33; i < 48; ++i) v[i] = b[48 - i]; // v[96 - i]
}

// Windowing: output j sums 16 products, from blocks 0 and 3 of every 128 history entries.
void windowPortable(const SMp3Tables& t, const float* history, int32_t offset, int16_t* out,
                    int32_t stride) {
    float sum[32] = {};
    for (int32_t i = 0; i < 8; ++i) {
        const float* a = history + ((offset + 128 * i) & 1023);
        const float* b = history + ((offset + 128 * i + 96) & 1023);
        const float* d = t.window + 64 * i;
        for (int32_t j = 0; j < 32; ++j) sum[j] += d[j] * a[j] + d[32 + j] * b[j];
    }
    for (int32_t j = 0; j < 32; ++j) {
        // Rounded to nearest and clamped (a NaN clamps low).
        float x = sum[j];
        if (!(x > -32768.0f)) x = -32768.0f;
        if (x > 32767.0f) x = 32767.0f;
        out[j * stride] = int16_t(std::nearbyint(x));
    }
}

void synthesisePortable(const SMp3Tables& t, const float* subbands, float threshold, float* history,
                        int32_t offset, int16_t* out, int32_t stride) {
    // Matrixing the 32 independent values: sub-bands too quiet to matter are left out.
    float a[16] = {}, b[16] = {};
    for (int32_t k = 0; k < 32; ++k) {
        const float s = subbands[k];
        if (std::fabs(s) <= threshold) continue;
        const float* row = t.synthesis[k];
        for (int32_t i = 0; i < 16; ++i) {
            a[i] += s * row[i];
            b[i] += s * row[16 + i];
        }
    }
    expandMatrixed(a, b, history + offset);
    windowPortable(t, history, offset, out, stride);
}

void imdctLongPortable(const SMp3Tables& t, const float* x, const float* blockWindow, float* z) {
    float sum[36] = {};
    for (int32_t k = 0; k < 18; ++k) {
        const float xk = x[k];
        if (xk == 0.0f) continue;
        const float* row = t.imdctLong[k];
        for (int32_t i = 0; i < 36; ++i) sum[i] += xk * row[i];
    }
    for (int32_t i = 0; i < 36; ++i) z[i] = sum[i] * blockWindow[i];
}

void imdctShortPortable(const SMp3Tables& t, const float* x, float* z) {
    std::memset(z, 0, 36 * sizeof(float));
    const float* window = t.blockWindow[2];
    for (int32_t w = 0; w < 3; ++w) {
        float y[12] = {};
        for (int32_t k = 0; k < 6; ++k) {
            const float xk = x[3 * k + w];
            if (xk == 0.0f) continue;
            for (int32_t i = 0; i < 12; ++i) y[i] += xk * t.imdctShort[k][i];
        }
        for (int32_t i = 0; i < 12; ++i) z[6 + 6 * w + i] += y[i] * window[i];
    }
}

const SMp3Filters PORTABLE = {synthesisePortable, imdctLongPortable, imdctShortPortable};

// ---------------------------------------------------------------------------------------------
// SSE2
// ---------------------------------------------------------------------------------------------

#if defined(__SSE2__)

// The four lanes in reverse order.
inline __m128 reversed(__m128 x) { return _mm_shuffle_ps(x, x, _MM_SHUFFLE(0, 1, 2, 3)); }

void synthesiseSse2(const SMp3Tables& t, const float* subbands, float threshold, float* history,
                    int32_t offset, int16_t* out, int32_t stride) {
    // Matrixing: acc[0..3] are v[0..15], acc[4..7] v[48..63].
    __m128 acc[8];
    for (__m128& x : acc) x = _mm_setzero_ps();
    for (int32_t k = 0; k < 32; ++k) {
        const float s = subbands[k];
        if (std::fabs(s) <= threshold) continue;
        const __m128 sv = _mm_set1_ps(s);
        const float* row = t.synthesis[k];
        for (int j = 0; j < 8; ++j)
            acc[j] = _mm_add_ps(acc[j], _mm_mul_ps(sv, _mm_load_ps(row + 4 * j)));
    }
    // The 64 values: v[17..32] are v[15..0] negated, v[33..48] are v[63..48]; v[16] is 0.
    float* v = history + offset;
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int j = 0; j < 4; ++j) {
        _mm_store_ps(v + 4 * j, acc[j]);
        _mm_storeu_ps(v + 17 + 4 * j, _mm_xor_ps(reversed(acc[3 - j]), sign));
    }
    v[16] = 0.0f;
    for (int j = 0; j < 4; ++j) _mm_storeu_ps(v + 33 + 4 * j, reversed(acc[7 - j]));
    for (int j = 0; j < 4; ++j) _mm_store_ps(v + 48 + 4 * j, acc[4 + j]);

    // Windowing.
    __m128 sum[8];
    for (__m128& x : sum) x = _mm_setzero_ps();
    for (int32_t i = 0; i < 8; ++i) {
        const float* a = history + ((offset + 128 * i) & 1023);
        const float* b = history + ((offset + 128 * i + 96) & 1023);
        const float* d = t.window + 64 * i;
        for (int j = 0; j < 8; ++j) {
            const __m128 pa = _mm_mul_ps(_mm_load_ps(d + 4 * j), _mm_load_ps(a + 4 * j));
            const __m128 pb = _mm_mul_ps(_mm_load_ps(d + 32 + 4 * j), _mm_load_ps(b + 4 * j));
            sum[j] = _mm_add_ps(sum[j], _mm_add_ps(pa, pb));
        }
    }
    // Clamped first (max takes the bound for a NaN), then rounded to nearest even (the
    // processor's default rounding) and packed.
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    alignas(16) int16_t samples[32];
    for (int j = 0; j < 4; ++j) {
        const __m128i x0 = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(sum[2 * j], low), high));
        const __m128i x1 = _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(sum[2 * j + 1], low), high));
        _mm_store_si128(reinterpret_cast<__m128i*>(samples + 8 * j), _mm_packs_epi32(x0, x1));
    }
    if (stride == 1) {
        std::memcpy(out, samples, sizeof samples);
    } else {
        for (int32_t j = 0; j < 32; ++j) out[j * stride] = samples[j];
    }
}

void imdctLongSse2(const SMp3Tables& t, const float* x, const float* blockWindow, float* z) {
    __m128 sum[9];
    for (__m128& s : sum) s = _mm_setzero_ps();
    for (int32_t k = 0; k < 18; ++k) {
        const float xk = x[k];
        if (xk == 0.0f) continue;
        const __m128 xv = _mm_set1_ps(xk);
        const float* row = t.imdctLong[k];
        for (int j = 0; j < 9; ++j)
            sum[j] = _mm_add_ps(sum[j], _mm_mul_ps(xv, _mm_load_ps(row + 4 * j)));
    }
    for (int j = 0; j < 9; ++j)
        _mm_storeu_ps(z + 4 * j, _mm_mul_ps(sum[j], _mm_loadu_ps(blockWindow + 4 * j)));
}

void imdctShortSse2(const SMp3Tables& t, const float* x, float* z) {
    // y[w] holds window w's 12 values, windowed.
    __m128 y[3][3];
    const float* window = t.blockWindow[2];
    for (int32_t w = 0; w < 3; ++w) {
        __m128 s[3] = {_mm_setzero_ps(), _mm_setzero_ps(), _mm_setzero_ps()};
        for (int32_t k = 0; k < 6; ++k) {
            const float xk = x[3 * k + w];
            if (xk == 0.0f) continue;
            const __m128 xv = _mm_set1_ps(xk);
            for (int j = 0; j < 3; ++j)
                s[j] = _mm_add_ps(s[j], _mm_mul_ps(xv, _mm_load_ps(t.imdctShort[k] + 4 * j)));
        }
        for (int j = 0; j < 3; ++j) y[w][j] = _mm_mul_ps(s[j], _mm_load_ps(window + 4 * j));
    }
    // z[6 + 6w + i] = 0 + window w's values, in window order: z[0..5] and z[30..35] stay 0;
    // z[6..11] window 0 alone, z[12..17] windows 0 and 1, z[18..23] windows 1 and 2, z[24..29]
    // window 2 alone. In lanes: window 0 ends at 17 and window 1 starts at 12.
    alignas(16) float w0[12], w1[12], w2[12];
    for (int j = 0; j < 3; ++j) {
        _mm_store_ps(w0 + 4 * j, y[0][j]);
        _mm_store_ps(w1 + 4 * j, y[1][j]);
        _mm_store_ps(w2 + 4 * j, y[2][j]);
    }
    for (int i = 0; i < 6; ++i) {
        z[i] = 0.0f;
        z[6 + i] = 0.0f + w0[i];
        z[12 + i] = (0.0f + w0[6 + i]) + w1[i];
        z[18 + i] = (0.0f + w1[6 + i]) + w2[i];
        z[24 + i] = 0.0f + w2[6 + i];
        z[30 + i] = 0.0f;
    }
}

const SMp3Filters SSE2 = {synthesiseSse2, imdctLongSse2, imdctShortSse2};

#if defined(__x86_64__) && defined(__GNUC__)
#define MP3_HAS_AVX2 1

// The synthesis in eight lanes where the processor has AVX2 (without FMA, so that a product and
// its sum stay two roundings): each lane does what a lane of synthesiseSse2 does, in the same
// order, so it gives the same bits; the moves and the rounding are synthesiseSse2's.
__attribute__((target("avx2"))) void synthesiseAvx2(const SMp3Tables& t, const float* subbands,
                                                    float threshold, float* history, int32_t offset,
                                                    int16_t* out, int32_t stride) {
    // Matrixing: acc[0..1] are v[0..15], acc[2..3] v[48..63].
    __m256 acc[4];
    for (__m256& x : acc) x = _mm256_setzero_ps();
    for (int32_t k = 0; k < 32; ++k) {
        const float s = subbands[k];
        if (std::fabs(s) <= threshold) continue;
        const __m256 sv = _mm256_set1_ps(s);
        const float* row = t.synthesis[k];
        for (int j = 0; j < 4; ++j)
            acc[j] = _mm256_add_ps(acc[j], _mm256_mul_ps(sv, _mm256_loadu_ps(row + 8 * j)));
    }
    alignas(32) float m[32];
    for (int j = 0; j < 4; ++j) _mm256_store_ps(m + 8 * j, acc[j]);
    float* v = history + offset;
    const __m128 sign = _mm_set1_ps(-0.0f);
    for (int j = 0; j < 4; ++j) {
        _mm_store_ps(v + 4 * j, _mm_load_ps(m + 4 * j));
        _mm_storeu_ps(v + 17 + 4 * j, _mm_xor_ps(reversed(_mm_load_ps(m + 12 - 4 * j)), sign));
    }
    v[16] = 0.0f;
    for (int j = 0; j < 4; ++j)
        _mm_storeu_ps(v + 33 + 4 * j, reversed(_mm_load_ps(m + 28 - 4 * j)));
    for (int j = 0; j < 4; ++j) _mm_store_ps(v + 48 + 4 * j, _mm_load_ps(m + 16 + 4 * j));

    // Windowing.
    __m256 sum[4];
    for (__m256& x : sum) x = _mm256_setzero_ps();
    for (int32_t i = 0; i < 8; ++i) {
        const float* a = history + ((offset + 128 * i) & 1023);
        const float* b = history + ((offset + 128 * i + 96) & 1023);
        const float* d = t.window + 64 * i;
        for (int j = 0; j < 4; ++j) {
            const __m256 pa = _mm256_mul_ps(_mm256_loadu_ps(d + 8 * j), _mm256_loadu_ps(a + 8 * j));
            const __m256 pb =
                _mm256_mul_ps(_mm256_loadu_ps(d + 32 + 8 * j), _mm256_loadu_ps(b + 8 * j));
            sum[j] = _mm256_add_ps(sum[j], _mm256_add_ps(pa, pb));
        }
    }
    alignas(32) float w[32];
    for (int j = 0; j < 4; ++j) _mm256_store_ps(w + 8 * j, sum[j]);
    const __m128 low = _mm_set1_ps(-32768.0f), high = _mm_set1_ps(32767.0f);
    alignas(16) int16_t samples[32];
    for (int j = 0; j < 4; ++j) {
        const __m128i x0 =
            _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_load_ps(w + 8 * j), low), high));
        const __m128i x1 =
            _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(_mm_load_ps(w + 8 * j + 4), low), high));
        _mm_store_si128(reinterpret_cast<__m128i*>(samples + 8 * j), _mm_packs_epi32(x0, x1));
    }
    if (stride == 1) {
        std::memcpy(out, samples, sizeof samples);
    } else {
        for (int32_t j = 0; j < 32; ++j) out[j * stride] = samples[j];
    }
}

const SMp3Filters AVX2 = {synthesiseAvx2, imdctLongSse2, imdctShortSse2};
#endif

#endif

} // namespace

const SMp3Filters& mp3PortableFilters() { return PORTABLE; }

const SMp3Filters* mp3Sse2Filters() {
#if defined(__SSE2__)
    return &SSE2;
#else
    return nullptr;
#endif
}

const SMp3Filters* mp3Avx2Filters() {
#if defined(MP3_HAS_AVX2)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? &AVX2 : nullptr;
#else
    return nullptr;
#endif
}

const SMp3Filters& mp3Filters() {
    static const SMp3Filters* const fastest = [] {
        const SMp3Filters* avx2 = mp3Avx2Filters();
        return avx2 ? avx2 : mp3Sse2Filters();
    }();
    return fastest ? *fastest : PORTABLE;
}
