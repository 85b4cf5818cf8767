// soundlevels.cpp - the mixed output's levels and spectrum, and the radix-2 transforms.
#include "sound/soundlevels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/gtfo.h"
#include "sound/mixer.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"

namespace {

constexpr double PI = 3.14159265358979323846;

// The mix count of the block each channel's spectrum buffers hold; -1 before the first.
int64_t sTransformedBlock[MAX_OUTPUT_CHANNELS] = {-1, -1, -1, -1, -1, -1, -1, -1};
uint32_t sTransformCount = 0;

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

// The transform of n points (a power of two) into re and im: the input copied in bit-reversed
// order (the index's bits reversed over log2 n), then for spans m = 2, 4, ... n the butterflies
// of each group of m values with the twiddle factors e^(-i theta k), theta = pi / (m / 2), stepped
// by the recurrence w(k+1) = 2 cos theta w(k) - w(k-1) on their real and imaginary parts.
void transform(const float* realIn, const float* imagIn, float* re, float* im, int n) {
    int bits = 0;
    while ((1 << bits) < n) ++bits;
    for (int i = 0; i < n; ++i) {
        int r = 0;
        for (int b = 0; b < bits; ++b) r |= ((i >> b) & 1) << (bits - 1 - b);
        re[r] = realIn[i];
        im[r] = imagIn ? imagIn[i] : 0.0f;
    }
    for (int m = 2; m <= n; m <<= 1) {
        const int half = m / 2;
        const double theta = PI / half;
        const double twoCos = 2.0 * std::cos(theta);
        // w(0) = 1 and w(-1) = e^(i theta).
        double wr = 1.0, wi = 0.0;
        double prevR = std::cos(theta), prevI = std::sin(theta);
        for (int k = 0; k < half; ++k) {
            const float cr = float(wr), ci = float(wi);
            for (int j = k; j < n; j += m) {
                const int l = j + half;
                const float tr = cr * re[l] - ci * im[l];
                const float ti = cr * im[l] + ci * re[l];
                re[l] = re[j] - tr;
                im[l] = im[j] - ti;
                re[j] += tr;
                im[j] += ti;
            }
            const double nextR = twoCos * wr - prevR;
            const double nextI = twoCos * wi - prevI;
            prevR = wr;
            prevI = wi;
            wr = nextR;
            wi = nextI;
        }
    }
}

} // namespace

void fftComplex(const float* realIn, const float* imagIn, float* realOut, float* imagOut, int n) {
    if (!isPowerOfTwo(n)) GTFO("fftComplex - invalid size %d", n);
    transform(realIn, imagIn, realOut, imagOut, n);
}

void fftReal(const float* realIn, int n, float* realOut, float* imagOut) {
    if (!isPowerOfTwo(n)) GTFO("fftReal - invalid size %d", n);
    transform(realIn, nullptr, realOut, imagOut, n);
}

uint32_t getSpectrumTransformCount() { return sTransformCount; }

float getSpectrumLevel(int channel, float lowHz, float highHz) {
    // 1. History, spectrum buffers and a block length of at least 1.
    SMixChannelBuffers mix;
    if (!getMixChannelBuffers(channel, &mix) || !isPowerOfTwo(mix.blockLen)) return 0.0f;
    // 2. A block not transformed yet.
    const uint32_t count = getMixCount();
    if (sTransformedBlock[channel] != int64_t(count)) {
        transform(mix.block, nullptr, mix.real, mix.imag, mix.blockLen);
        sTransformedBlock[channel] = count;
        ++sTransformCount;
    }
    // 3. The band's bins.
    const int32_t rate = getSoundOutputRate();
    if (rate <= 0) return 0.0f;
    const int bins = mix.blockLen / 2 + 1;
    double lo = std::floor(double(lowHz) * bins / rate);
    double hi = std::floor(double(highHz) * bins / rate);
    // 4. Outside the band nothing; otherwise cut to the bins there are (a NaN counts as outside).
    if (!(lo < bins) || !(hi > 0.0)) return 0.0f;
    hi = std::min(hi, double(bins));
    lo = std::max(lo, 0.0);
    int first = int(lo), n = int(hi) - int(lo);
    if (hi - lo < 1.0) {
        n = 1;
        if (hi >= bins) first = bins - 1;
    }
    // 5. The level.
    double sum = 0.0;
    for (int k = first; k < first + n; ++k)
        sum += std::sqrt(double(mix.real[k]) * mix.real[k] + double(mix.imag[k]) * mix.imag[k]);
    return float(2.0 * std::sqrt(sum / n / bins));
}

void getMixLevels(int channel, float* peak, float* mean) {
    float largest = 0.0f, average = 0.0f;
    lockSound();
    SMixChannelBuffers mix;
    if (getMixChannelBuffers(channel, &mix)) {
        double sum = 0.0;
        for (int32_t i = 0; i < mix.blockLen; ++i) {
            const float v = std::fabs(mix.block[i]);
            largest = std::max(largest, v);
            sum += v;
        }
        average = float(sum / mix.blockLen);
    }
    unlockSound();
    if (peak) *peak = std::min(largest, 1.0f);
    if (mean) *mean = std::min(average, 1.0f);
}
