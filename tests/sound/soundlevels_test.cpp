// soundlevels_test.cpp - the spectrum and the levels of mixer blocks made on the software test
// device (a sine on one DFT bin, the band's edges, one transform per block), and the radix-2
// transforms against a direct DFT.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "sound/sfx.h"
#include "sound/soundlevels.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/support/soundtest.h"

using namespace soundtest;

namespace {

constexpr int RATE = 22050;
constexpr int BLOCK = 256;
constexpr int BINS = BLOCK / 2 + 1;
constexpr double PI = 3.14159265358979323846;

// 16-bit mono samples of a sine of peak `value` on DFT bin k of the block length.
std::vector<int16_t> sine(int k, double value, int frames) {
    std::vector<int16_t> out(size_t(frames), 0);
    for (int n = 0; n < frames; ++n)
        out[size_t(n)] = int16_t(std::lrint(value * std::sin(2 * PI * k * n / BLOCK)));
    return out;
}

std::string pcm(const std::vector<int16_t>& samples) {
    return std::string(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
}

// A frequency whose bin index, floor(f x bins / rate), is `index`.
float frequencyOfIndex(int index) { return float((index + 0.5) * RATE / BINS); }

class SoundLevelsTest : public CSoundTest {
protected:
    // Output at the test rate in blocks of BLOCK frames; every pass of the sound thread mixes
    // exactly one block.
    void start() {
        mSoftware.blockFrames = BLOCK;
        ASSERT_EQ(setSoundOutputMode(16, 2, RATE), 1);
        startSoftware();
        mSoftware.pullFrames = BLOCK;
    }
    // Plays the samples as `name` (a name of their own: samples are cached by name), not placed
    // in space, at `vol`, and mixes the first block.
    void play(const std::string& name, const std::vector<int16_t>& samples, float vol = 1.0f) {
        writeSound(name, makeWav(16, 1, RATE, pcm(samples)));
        setNextSfxVol(vol);
        ASSERT_NE(startSfxNonSpatial(name.c_str()), 0u);
        soundThreadPoll();
    }
};

TEST_F(SoundLevelsTest, SpectrumOfASineOnOneBin) {
    const double value = 16384.0, amplitude = value / 32768.0;
    // The level of the bin alone, and of a band of `count` bins that holds it.
    const auto expected = [&](int count) {
        return 2.0 * std::sqrt(amplitude * BLOCK / 2.0 / count / BINS);
    };
    struct SCase {
        int k;
        float low, high;
        double level;
    } cases[] = {
        {8, frequencyOfIndex(8), frequencyOfIndex(8), expected(1)},    // low = high: one bin
        {40, frequencyOfIndex(40), frequencyOfIndex(40), expected(1)}, // another bin
        {8, frequencyOfIndex(8), 30000.0f, expected(BINS - 8)},        // past the rate: to the end
        {8, 0.0f, 2000.0f, expected(2000 * BINS / RATE)},              // bins 0 .. 10
        {8, -500.0f, frequencyOfIndex(4), 0.0},                        // bins 0 .. 3: none of it
        {8, float(RATE), 30000.0f, 0.0},                               // lo at bins
        {8, 10.0f, 0.0f, 0.0},                                         // hi at 0
        {8, 10.0f, -20.0f, 0.0},                                       // hi below 0
    };
    start();
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "k " << c.k << " band " << c.low << ".." << c.high);
        killAllSfx();
        play("bin" + std::to_string(c.k) + ".wav", sine(c.k, value, BLOCK * 8));
        for (int channel = 0; channel < 2; ++channel) {
            const double level = getSpectrumLevel(channel, c.low, c.high);
            if (c.level == 0.0)
                EXPECT_LT(level, 1e-3);
            else
                EXPECT_NEAR(level, c.level, c.level * 0.001);
        }
    }
    EXPECT_EQ(getSpectrumLevel(2, 0.0f, 30000.0f), 0.0f); // no such output channel
    EXPECT_EQ(getSpectrumLevel(-1, 0.0f, 30000.0f), 0.0f);
}

TEST_F(SoundLevelsTest, EachBlockIsTransformedOnce) {
    start();
    play("bin8.wav", sine(8, 16384.0, BLOCK * 8));
    const uint32_t before = getSpectrumTransformCount();
    const float level = getSpectrumLevel(0, frequencyOfIndex(8), frequencyOfIndex(8));
    EXPECT_GT(level, 0.0f);
    EXPECT_EQ(getSpectrumLevel(0, frequencyOfIndex(8), frequencyOfIndex(8)), level);
    EXPECT_GT(getSpectrumLevel(0, 0.0f, 30000.0f), 0.0f);
    EXPECT_EQ(getSpectrumTransformCount(), before + 1);
    // The other channel has its own buffers.
    getSpectrumLevel(1, 0.0f, 30000.0f);
    EXPECT_EQ(getSpectrumTransformCount(), before + 2);
    // The next block is transformed again: a silent one after the sound is gone.
    killAllSfx();
    soundThreadPoll();
    EXPECT_LT(getSpectrumLevel(0, frequencyOfIndex(8), frequencyOfIndex(8)), 1e-6f);
    EXPECT_EQ(getSpectrumTransformCount(), before + 3);
}

TEST_F(SoundLevelsTest, LevelsOfTheCurrentBlock) {
    float peak = -1.0f, mean = -1.0f;
    // No history: output never started.
    getMixLevels(0, &peak, &mean);
    EXPECT_EQ(peak, 0.0f);
    EXPECT_EQ(mean, 0.0f);
    EXPECT_EQ(getSpectrumLevel(0, 0.0f, 30000.0f), 0.0f);

    start();
    const std::vector<int16_t> tone = sine(8, 16384.0, BLOCK * 8);
    double sum = 0.0;
    for (int n = 0; n < BLOCK; ++n) sum += std::abs(tone[size_t(n)]) / 32768.0;
    play("tone.wav", tone);
    getMixLevels(1, &peak, &mean);
    EXPECT_NEAR(peak, 0.5, 1e-6); // the sine's crest falls on a frame
    EXPECT_NEAR(mean, sum / BLOCK, 1e-6);
    getMixLevels(0, nullptr, &mean);
    EXPECT_NEAR(mean, sum / BLOCK, 1e-6);
    getMixLevels(0, &peak, nullptr);
    EXPECT_NEAR(peak, 0.5, 1e-6);
    // Beyond full scale both are capped at 1.
    killAllSfx();
    play("tone.wav", tone, 4.0f);
    getMixLevels(0, &peak, &mean);
    EXPECT_EQ(peak, 1.0f);
    EXPECT_EQ(mean, 1.0f);
    // A channel the output does not have.
    getMixLevels(5, &peak, &mean);
    EXPECT_EQ(peak, 0.0f);
    EXPECT_EQ(mean, 0.0f);
    // Output stopped: the history is gone.
    ASSERT_EQ(soundStop(), 1);
    getMixLevels(0, &peak, &mean);
    EXPECT_EQ(peak, 0.0f);
    EXPECT_EQ(getSpectrumLevel(0, 0.0f, 30000.0f), 0.0f);
}

// The transforms against a direct DFT of the same input, within 1e-4 of the largest magnitude.
TEST(SoundTransforms, MatchADirectDft) {
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    for (int n : {1, 2, 8, 1024}) {
        for (bool complexInput : {false, true}) {
            SCOPED_TRACE(testing::Message() << "n " << n << (complexInput ? " complex" : " real"));
            std::vector<float> re(static_cast<size_t>(n)), im(static_cast<size_t>(n), 0.0f);
            for (float& v : re) v = value(rng);
            if (complexInput)
                for (float& v : im) v = value(rng);
            std::vector<float> outRe(static_cast<size_t>(n)), outIm(static_cast<size_t>(n));
            if (complexInput)
                fftComplex(re.data(), im.data(), outRe.data(), outIm.data(), n);
            else if (n % 2)
                fftComplex(re.data(), nullptr, outRe.data(), outIm.data(), n);
            else
                fftReal(re.data(), n, outRe.data(), outIm.data());
            std::vector<std::complex<double>> direct(static_cast<size_t>(n));
            double largest = 0.0;
            for (int k = 0; k < n; ++k) {
                std::complex<double> sum = 0.0;
                for (int j = 0; j < n; ++j)
                    sum += std::complex<double>(re[size_t(j)], im[size_t(j)]) *
                           std::polar(1.0, -2.0 * PI * double(j) * k / n);
                direct[size_t(k)] = sum;
                largest = std::max(largest, std::abs(sum));
            }
            double worst = 0.0;
            for (int k = 0; k < n; ++k)
                worst = std::max(
                    worst, std::abs(direct[size_t(k)] -
                                    std::complex<double>(outRe[size_t(k)], outIm[size_t(k)])));
            EXPECT_LE(worst, 1e-4 * largest);
        }
    }
    std::vector<float> buffer(6);
    EXPECT_EXIT(fftReal(buffer.data(), 6, buffer.data(), buffer.data()), testing::ExitedWithCode(1),
                "fftReal - invalid size 6");
}

} // namespace
