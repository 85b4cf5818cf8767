// mixer_test.cpp - the software mixer against reference mixes the test computes from the
// formulas (gain = channel volume x volume / 2^(bits - 1) x the ear's distance gain, frame index
// trunc(j x step), the ear delays), its edge cases, and a streamed WAV mixed over 200 passes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sound/mixer.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/support/soundtest.h"

using namespace soundtest;

namespace {

class MixerTest : public CSoundTest {
protected:
    // Output in this format through the software device, whose poll pulls `frames` a pass.
    void startOutput(int bits, int channels, int rate) {
        ASSERT_EQ(setSoundOutputMode(bits, channels, rate), 1);
        startSoftware();
    }
    // Runs one pass of the sound thread pulling `frames` frames; returns what it wrote.
    std::vector<uint8_t> pull(int32_t frames) {
        mSoftware.pullFrames = frames;
        const size_t before = mSoftware.pcm.size();
        soundThreadPoll();
        return std::vector<uint8_t>(mSoftware.pcm.begin() + long(before), mSoftware.pcm.end());
    }
    // Output sample (frame, channel) of interleaved PCM.
    static int sampleAt(const std::vector<uint8_t>& pcm, int bits, int channels, int frame,
                        int channel) {
        const size_t at = (size_t(frame) * size_t(channels) + size_t(channel)) * size_t(bits / 8);
        if (bits == 8) return pcm[at];
        int16_t v;
        std::memcpy(&v, &pcm[at], 2);
        return v;
    }
};

// The output sample the formulas give for a mix value: in single precision, as the mix is.
int convertFloat(float v, int bits) {
    if (bits == 16)
        return v <= -1.0f ? -32767 : v >= 1.0f ? 32767 : int(std::nearbyint(v * 32766.0f));
    return v <= -1.0f ? 0 : v >= 1.0f ? 255 : int(std::nearbyint(v * 127.0f + 128.0f));
}

// The same from an exact value (the reference mixes, which allow one step).
int convert(double v, int bits) {
    if (bits == 16) return v <= -1.0 ? -32767 : v >= 1.0 ? 32767 : int(std::nearbyint(v * 32766));
    return v <= -1.0 ? 0 : v >= 1.0 ? 255 : int(std::nearbyint(v * 127 + 128));
}

// A sample value of frame i, channel c (0 left, 1 right) of rampPcm's data, as the mixer reads
// it (8-bit values centred on 128).
double rampValue(int bits, int channels, int i, int c) {
    if (channels == 1) c = 0;
    if (bits == 8) return double(((i + c * 50) & 0xFF) - 128);
    return double(int16_t(uint16_t(i * 7 + c * 1000)));
}

struct SReference {
    const char* what;
    int sampleBits, sampleChannels, sampleRate;
    int outBits, outChannels, outRate;
    float vol, channelVol, freq;
    bool spatial;   // at (100, 0, 0), else non-spatial
    double gain[2]; // distance gain of ears 0 and 1
    int delay[2];   // ear delays
};

} // namespace

TEST_F(MixerTest, ReferenceMixesWithinOneStep) {
    // clang-format off
    const SReference cases[] = {
        {"16-bit mono, half volume on a half channel",
                              16, 1, 22050, 16, 2, 22050, 0.5f, 0.5f, 1.0f, false, {1, 1}, {0, 0}},
        {"8-bit mono, half volume on a half channel",
                               8, 1, 22050,  8, 2, 22050, 0.5f, 0.5f, 1.0f, false, {1, 1}, {0, 0}},
        {"stereo sample into four channels",
                              16, 2, 22050, 16, 4, 22050, 1.0f, 1.0f, 1.0f, false, {1, 1}, {0, 0}},
        {"stereo sample into stereo",
                              16, 2, 22050, 16, 2, 22050, 0.8f, 1.0f, 1.0f, false, {1, 1}, {0, 0}},
        {"frequency factor 1.5",
                              16, 1, 22050, 16, 2, 22050, 1.0f, 1.0f, 1.5f, false, {1, 1}, {0, 0}},
        {"8-bit stereo at 1.5",
                               8, 2, 22050, 16, 2, 22050, 1.0f, 1.0f, 1.5f, false, {1, 1}, {0, 0}},
        {"11,025 Hz into 22,050 Hz",
                              16, 1, 11025, 16, 2, 22050, 1.0f, 1.0f, 1.0f, false, {1, 1}, {0, 0}},
        {"mono output",
                              16, 2, 22050, 16, 1, 22050, 1.0f, 1.0f, 1.0f, false, {1, 1}, {0, 0}},
        {"100 feet to the right",
                              16, 1, 22050, 16, 2, 22050, 1.0f, 1.0f, 1.0f, true,
                              {20.0 / 100.5, 20.0 / 99.5}, {19, 0}},
    };
    // clang-format on
    constexpr int FRAMES = 1000;
    for (const SReference& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        writeSound("v.wav", makeWav(c.sampleBits, c.sampleChannels, c.sampleRate,
                                    rampPcm(c.sampleBits, c.sampleChannels, 4000)));
        startOutput(c.outBits, c.outChannels, c.outRate);
        setSfxChannelVol(1, c.channelVol);
        setNextSfxChannel(1);
        setNextSfxVol(c.vol);
        setNextSfxFreq(c.freq);
        const SfxHandle h =
            c.spatial ? startSfxAt("v.wav", 100, 0, 0) : startSfxNonSpatial("v.wav");
        ASSERT_NE(h, 0u);
        const std::vector<uint8_t> pcm = pull(FRAMES);
        const double step = double(c.sampleRate) / c.outRate * c.freq;
        const double base = double(c.channelVol) * c.vol / std::ldexp(1.0, c.sampleBits - 1);
        for (int ch = 0; ch < c.outChannels; ++ch) {
            const int ear = c.outChannels == 2 ? ch : 0;
            for (int j = 0; j < FRAMES; ++j) {
                const int from = j - c.delay[ear];
                const double v = from < 0 ? 0.0
                                          : rampValue(c.sampleBits, c.sampleChannels,
                                                      int(std::trunc(from * step)), ch & 1) *
                                                base * c.gain[ear];
                const int diff = std::abs(sampleAt(pcm, c.outBits, c.outChannels, j, ch) -
                                          convert(v, c.outBits));
                ASSERT_LE(diff, 1) << "frame " << j << " channel " << ch;
            }
        }
        TearDown();
    }
}

TEST_F(MixerTest, AnotherFormatGetsNothingAndRequestsSpanBlocks) {
    writeSound("v.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 4000)));
    mSoftware.blockFrames = 100; // mixed in blocks of 128 frames
    startOutput(16, 2, 22050);
    ASSERT_NE(startSfx("v.wav"), 0u);
    const uint32_t before = getMixCount();
    mSoftware.pullBits = 8;
    std::vector<uint8_t> pcm = pull(100);
    EXPECT_EQ(pcm, std::vector<uint8_t>(200, 0xA5));
    mSoftware.pullBits = 0;
    mSoftware.pullRate = 44100;
    pcm = pull(100);
    EXPECT_EQ(pcm, std::vector<uint8_t>(400, 0xA5));
    EXPECT_EQ(getMixCount(), before);
    mSoftware.pullRate = 0;
    // Two requests of 100 frames make exactly two block mixes.
    pull(100);
    EXPECT_EQ(getMixCount(), before + 1);
    pull(100);
    EXPECT_EQ(getMixCount(), before + 2);
    pull(56);
    EXPECT_EQ(getMixCount(), before + 2);
}

TEST_F(MixerTest, OneShotEndsAfterItsLastFrame) {
    writeSound("v.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 300)));
    startOutput(16, 1, 22050);
    const SfxHandle h = startSfxNonSpatial("v.wav");
    std::vector<uint8_t> pcm = pull(256);
    EXPECT_EQ(isSfxPlaying(h), 1);
    // The third block holds the end: the slot dies in that block, not in the next.
    pcm = pull(1);
    EXPECT_EQ(isSfxPlaying(h), 0);
    pcm = pull(127);
    EXPECT_NE(sampleAt(pcm, 16, 1, 43 - 1, 0), 0); // frame 299
    for (int j = 43; j < 127; ++j) ASSERT_EQ(sampleAt(pcm, 16, 1, j, 0), 0) << j;
}

TEST_F(MixerTest, LoopRestartsAtFrameZeroWhateverTheStep) {
    writeSound("v.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 100)));
    writeSound("v.klp", "1");
    startOutput(16, 1, 22050);
    setNextSfxFreq(1.5f);
    ASSERT_NE(startSfxNonSpatial("v.wav"), 0u);
    const std::vector<uint8_t> pcm = pull(400);
    // floor(100 / 1.5) = 66 frames per pass through the sample, each pass from frame 0.
    for (int j = 0; j < 400; ++j) {
        const int frame = int(std::trunc((j % 66) * 1.5));
        ASSERT_EQ(sampleAt(pcm, 16, 1, j, 0), convert(rampValue(16, 1, frame, 0) / 32768, 16)) << j;
    }
}

// A start position that is not a number or infinite plays from frame 0, once or looping, and so
// does one before the start of a sample that plays once (a looping one wraps it), on the 16-bit
// stereo path and the general one (mono output, 8-bit samples).
TEST_F(MixerTest, StartPositionsOutsideTheSamplePlayFromTheStart) {
    for (int bits : {16, 8}) {
        for (int channels : {1, 2}) {
            for (int outChannels : {2, 1}) {
                for (bool loops : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << bits << "-bit, " << channels << " to " << outChannels
                                 << " channels" << (loops ? ", looping" : ""));
                    const auto play = [&](double start, int32_t type) {
                        SetUp();
                        writeSound("v.wav",
                                   makeWav(bits, channels, 22050, rampPcm(bits, channels, 300)));
                        if (loops) writeSound("v.klp", "1");
                        startOutput(16, outChannels, 22050);
                        setNextSfxStartPos(start, type);
                        const SfxHandle h = startSfxNonSpatial("v.wav");
                        EXPECT_NE(h, 0u);
                        EXPECT_EQ(getSfxPlaybackPos(h, SFX_POS_FRAMES), 0.0);
                        std::vector<uint8_t> pcm = pull(400);
                        TearDown();
                        return pcm;
                    };
                    const std::vector<uint8_t> fromZero = play(0.0, SFX_POS_FRAMES);
                    std::vector<double> starts = {std::nan(""), INFINITY, -INFINITY};
                    if (!loops) starts.push_back(-1.0);
                    for (double start : starts) {
                        for (int32_t type : {SFX_POS_FRAMES, SFX_POS_SECONDS, SFX_POS_FRACTION})
                            EXPECT_EQ(play(start, type), fromZero) << start << " type " << type;
                    }
                }
            }
        }
    }
}

TEST_F(MixerTest, RateZeroMixesNothingAndStaysLive) {
    writeSound("v.wav", makeWav(8, 1, 0, std::string(500, char(200))));
    startOutput(16, 2, 22050);
    const SfxHandle h = startSfxNonSpatial("v.wav");
    ASSERT_NE(h, 0u);
    const std::vector<uint8_t> pcm = pull(300);
    EXPECT_EQ(pcm, std::vector<uint8_t>(1200, 0));
    EXPECT_EQ(isSfxPlaying(h), 1);
    EXPECT_EQ(getSfxPlaybackPos(h, SFX_POS_FRAMES), 0.0);
}

TEST_F(MixerTest, FullScaleSumsClip) {
    std::string high, low;
    for (int i = 0; i < 200; ++i) {
        high += std::string("\xff\x7f", 2);
        low += std::string("\x00\x80", 2);
    }
    for (int bits : {16, 8}) {
        SCOPED_TRACE(bits);
        SetUp();
        writeSound("high.wav", makeWav(16, 1, 22050, high));
        writeSound("low.wav", makeWav(16, 1, 22050, low));
        startOutput(bits, 2, 22050);
        setNextSfxFlags(SFX_NON_SPATIAL);
        // Whole blocks of 128 frames each time, so that every check reads a fresh mix.
        startSfx("high.wav");
        startSfx("high.wav");
        EXPECT_EQ(sampleAt(pull(128), bits, 2, 50, 0), bits == 16 ? 32767 : 255);
        killAllSfx();
        startSfx("low.wav");
        startSfx("low.wav");
        EXPECT_EQ(sampleAt(pull(128), bits, 2, 60, 1), bits == 16 ? -32767 : 0);
        // One sound alone: 32,767 / 32,768 x 32,766 to nearest is 32,765; -32,768 is -1.0.
        killAllSfx();
        startSfx("high.wav");
        EXPECT_EQ(sampleAt(pull(128), bits, 2, 70, 0), bits == 16 ? 32765 : 255);
        killAllSfx();
        startSfx("low.wav");
        EXPECT_EQ(sampleAt(pull(128), bits, 2, 70, 0), bits == 16 ? -32767 : 0);
        TearDown();
    }
    float nan = std::nanf("");
    uint8_t out[2] = {7, 7};
    convertMixBufToOutput(&nan, out, 16, 1, 2);
    EXPECT_EQ(out[0] | out[1], 0);
    convertMixBufToOutput(&nan, out, 8, 1, 1);
    EXPECT_EQ(out[0], 128);
    uint8_t silence[6] = {1, 2, 3, 4, 5, 6};
    generateSilence(silence, 8, 2);
    generateSilence(silence + 2, 16, 2);
    EXPECT_EQ(std::vector<uint8_t>(silence, silence + 6),
              (std::vector<uint8_t>{128, 128, 0, 0, 0, 0}));
    EXPECT_EXIT(convertMixBufToOutput(&nan, out, 12, 1, 1), testing::ExitedWithCode(1),
                "convertMixBufToOutput - invalid bits: 12");
    EXPECT_EXIT(generateSilence(out, 24, 1), testing::ExitedWithCode(1),
                "generateSilence - invalid bit depth!");
}

TEST_F(MixerTest, EarDelayChangesKeepOneFrameAndStretchMore) {
    // A constant-gain sound mixed straight through SfxSlot::mix into a target of our own.
    writeSound("v.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 4000)));
    startOutput(16, 2, 22050);
    const SfxHandle h = startSfxNonSpatial("v.wav");
    lockSound();
    SfxSlot& slot = gSfxSlots[h & 63];
    constexpr int F = 16, MAX_DELAY = 48;
    std::vector<float> left(F + MAX_DELAY, 0.0f), right(F + MAX_DELAY, 0.0f);
    SMixTarget target = {{left.data(), right.data()}, F, 2, 22050, MAX_DELAY};
    slot.chanVol[0] = slot.chanVol[1] = 1.0f / 32768;
    slot.prevDelay[0] = slot.prevDelay[1] = 5;
    slot.delay[0] = 6; // one frame: the old delay stays
    slot.delay[1] = 8; // three frames: 16 frames stretched over 19
    slot.mix(target);
    for (int j = 0; j < F + MAX_DELAY; ++j) {
        const float straight = j >= 5 && j < 5 + F ? float(rampValue(16, 1, j - 5, 0)) / 32768 : 0;
        ASSERT_EQ(left[size_t(j)], straight) << j;
        const float stretched =
            j >= 5 && j < 5 + 19 ? float(rampValue(16, 1, ((j - 5) * F) / 19, 0)) / 32768 : 0;
        ASSERT_EQ(right[size_t(j)], stretched) << j;
    }
    EXPECT_EQ(slot.prevDelay[0], 5);
    EXPECT_EQ(slot.prevDelay[1], 8);
    // A delay beyond the history behind the block is held at its end.
    slot.delay[1] = 1000;
    slot.prevDelay[1] = 1000;
    std::fill(right.begin(), right.end(), 0.0f);
    slot.mix(target);
    EXPECT_EQ(right[MAX_DELAY], float(rampValue(16, 1, F, 0)) / 32768);
    EXPECT_EQ(slot.prevDelay[1], MAX_DELAY);
    unlockSound();
}

TEST_F(MixerTest, QuietVoicesAddNothingButKeepTime) {
    writeSound("v.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 4000)));
    startOutput(16, 2, 22050);
    setNextSfxFlags(SFX_NON_SPATIAL);
    setNextSfxVol(1.0f / 128); // exactly 1/128: silent
    const SfxHandle quiet = startSfx("v.wav");
    std::vector<uint8_t> pcm = pull(256);
    EXPECT_EQ(pcm, std::vector<uint8_t>(1024, 0));
    EXPECT_EQ(getSfxPlaybackPos(quiet, SFX_POS_FRAMES), 256.0);
    setSfxVol(quiet, 1.0f / 120); // a little louder: heard
    pcm = pull(256);
    EXPECT_EQ(getSfxPlaybackPos(quiet, SFX_POS_FRAMES), 512.0);
    int heard = 0;
    for (int j = 0; j < 256; ++j) heard += sampleAt(pcm, 16, 2, j, 0) != 0;
    EXPECT_GT(heard, 200);
}

TEST_F(MixerTest, MisuseWithoutTheLockIsFatal) {
    startOutput(16, 2, 22050);
    uint8_t out[8];
    void* outputs[2] = {out, out + 2};
    EXPECT_EXIT(pollSfx(outputs, 16, 2, 22050, 1, 4), testing::ExitedWithCode(1),
                "pollSfx - must be locked!");
    EXPECT_EXIT(nextMixingBuffer(), testing::ExitedWithCode(1),
                "nextMixingBuffer - must be locked!");
    EXPECT_EXIT(
        {
            lockSound();
            pollSfx(outputs, 16, 2, 22050, 1, 4); // leaves 127 frames pending
            nextMixingBuffer();
        },
        testing::ExitedWithCode(1), "nextMixingBuffer - shouldn't have any data pending!");
    EXPECT_EXIT(gSfxSlots[0].mix(SMixTarget{}), testing::ExitedWithCode(1),
                "SfxSlot::mix - must be locked!");
}

TEST_F(MixerTest, StreamedWavMixesLikeItsDataAndStaysAhead) {
    constexpr int RATE = 32000, PASS = 1600; // passes of 0.05 s
    const size_t bytes = 3 * 1024 * 1024;
    std::string pcmData((bytes - 44) & ~size_t(1), 0);
    uint32_t state = 12345;
    for (size_t i = 0; i < pcmData.size(); ++i) {
        state = state * 1103515245u + 12345u;
        pcmData[i] = char(state >> 16);
    }
    writeSound("long.wav", makeWav(16, 1, RATE, pcmData));
    startOutput(16, 2, RATE);
    const SfxHandle h = startSfxNonSpatial("long.wav");
    ASSERT_NE(h, 0u);
    const SfxSample* stream = gSfxSlots[h & 63].sample;
    ASSERT_GE(stream->streamSlot, 0);
    const int least = int(1.7 * RATE), most = int(1.9 * RATE);
    bool drained = false;
    for (int pass = 0; pass < 200; ++pass) {
        pull(PASS);
        int ahead = int(std::trunc(stream->nextLoadDest - gSfxSlots[h & 63].bufPos));
        if (ahead < 0) ahead += stream->allocLength;
        ASSERT_GE(ahead, least) << pass;
        if (ahead <= most) drained = true;
        if (drained) {
            ASSERT_LE(ahead, most) << pass;
        }
    }
    EXPECT_TRUE(drained);
    // The refill that fills the whole buffer but one frame.
    refreshStreams(1);
    EXPECT_EQ((stream->nextLoadDest - int(gSfxSlots[h & 63].bufPos) + stream->allocLength) %
                  stream->allocLength,
              stream->allocLength - 1);
    const std::vector<uint8_t>& pcm = mSoftware.pcm;
    ASSERT_EQ(pcm.size(), size_t(200 * PASS * 4));
    const float gain = 1.0f / 32768;
    for (int j = 0; j < 200 * PASS; ++j) {
        int16_t v;
        std::memcpy(&v, &pcmData[size_t(j) * 2], 2);
        const int expected = convertFloat(float(v) * gain, 16);
        ASSERT_EQ(sampleAt(pcm, 16, 2, j, 0), expected) << j;
        ASSERT_EQ(sampleAt(pcm, 16, 2, j, 1), expected) << j;
    }
}
