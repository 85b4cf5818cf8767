// mp3sample_test.cpp - MP3 samples on the software test device: a long MP3 streamed through its
// two-second buffer (from the start and from 4.5 s) and a looping MP3 shorter than its buffer mix
// byte for byte like WAVs of the decoder's own PCM; an MP3 with its ".sfx" length loads whole;
// without a length it gives no information and cannot start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/mp3decoder.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/sound/mp3test.h"
#include "tests/support/soundtest.h"

using namespace mp3test;
using soundtest::makeWav;
using soundtest::writeSound;
using testing::HasSubstr;

namespace {

constexpr int RATE = 22050;

class Mp3SampleTest : public soundtest::CSoundTest {
protected:
    // Writes name.mp3 with its ".sfx" length and a WAV of our decode of it (namepcm.wav), each
    // with a ".klp" marker when looping; the frames.
    int32_t writePair(const std::string& name, const std::string& mp3, bool loop) {
        writeSound(name + ".mp3", mp3);
        CMP3Decoder d;
        d.open((name + ".mp3").c_str());
        const std::vector<int16_t> pcm = decodeFile(d);
        const int32_t frames = int32_t(pcm.size() / 2);
        writeSound(name + "pcm.wav", makeWav(16, 2, RATE, pcmOf(pcm)));
        writeSound(name + ".sfx", "length = " + std::to_string(frames) + "\n");
        if (loop) {
            writeSound(name + ".klp", "1");
            writeSound(name + "pcm.klp", "1");
        }
        return frames;
    }
    // What the device mixes in `passes` passes of 1,600 frames after starting `file` at
    // `seconds`.
    std::vector<uint8_t> mix(const std::string& file, double seconds, int passes) {
        EXPECT_EQ(closeSoundDevice(), 1);
        mSoftware.pcm.clear();
        EXPECT_EQ(setSoundOutputMode(16, 2, RATE), 1);
        startSoftware();
        setNextSfxStartPos(seconds, SFX_POS_SECONDS);
        EXPECT_NE(startSfxNonSpatial(file.c_str()), 0u) << file;
        mSoftware.pullFrames = 1600;
        for (int i = 0; i < passes; ++i) soundThreadPoll();
        return mSoftware.pcm;
    }
};

} // namespace

TEST_F(Mp3SampleTest, StreamedMp3MixesLikeAWavOfItsOwnPcm) {
    const int32_t frames =
        writePair("long", lameEncode(tonesWithSweep(RATE, 2, 10.0), RATE, 2, {"-b", "64"}), false);
    ASSERT_GT(frames, 10 * RATE);
    for (double from : {0.0, 4.5}) {
        SCOPED_TRACE(from);
        const std::vector<uint8_t> streamed = mix("long.mp3", from, 150);
        const std::vector<uint8_t> whole = mix("longpcm.wav", from, 150);
        ASSERT_EQ(streamed.size(), size_t(150 * 1600 * 4));
        EXPECT_TRUE(streamed == whole);
        // Sound reached the output, and it ended with the sample.
        EXPECT_NE(std::count(streamed.begin(), streamed.end(), 0), long(streamed.size()));
    }
}

TEST_F(Mp3SampleTest, LoopingMp3ShorterThanItsBufferRepeatsFromTheStart) {
    const int32_t frames =
        writePair("loop", lameEncode(noiseBursts(RATE, 2, 1.0, 21), RATE, 2, {"-b", "96"}), true);
    ASSERT_LT(frames, 2 * RATE);
    const std::vector<uint8_t> streamed = mix("loop.mp3", 0.0, 60);
    const std::vector<uint8_t> whole = mix("looppcm.wav", 0.0, 60);
    EXPECT_TRUE(streamed == whole);
    // Three seconds and more: it went round at least twice.
    const size_t bytesPerLoop = size_t(frames) * 4;
    ASSERT_GT(streamed.size(), 2 * bytesPerLoop + 4000);
    EXPECT_EQ(std::memcmp(streamed.data() + 2000, streamed.data() + bytesPerLoop + 2000, 2000), 0);
}

TEST_F(Mp3SampleTest, LengthFromTheDefinitionLoadsWholeWithoutItNothingStarts) {
    const std::string mp3 = lameEncode(tonesWithSweep(RATE, 2, 0.5), RATE, 2, {});
    const int32_t frames = writePair("short", mp3, false);
    startSoftware();
    ASSERT_EQ(preloadSample("short.mp3"), 1);
    SampleInfo info;
    std::strcpy(info.name, "short.mp3");
    ASSERT_EQ(getSampleInfo(&info), 1);
    EXPECT_EQ(info.bits, 16);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.rate, RATE);
    EXPECT_EQ(info.length, frames);
    const std::string wav = testhome::readFile("sound/shortpcm.wav");
    EXPECT_EQ(std::memcmp(info.data, wav.data() + 44, size_t(frames) * 4), 0);

    writeSound("bare.mp3", mp3);
    testhome::SChildRun run = testhome::runForked([] {
        SampleInfo bare;
        std::strcpy(bare.name, "bare.mp3");
        getSampleInfo(&bare);
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("getSampleInfo - can't determine length for bare.mp3"));
    run = testhome::runForked([] {
        startSfxNonSpatial("bare.mp3");
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("SampleInfo::cvtPlaybackPos - can't use relative sample "
                                   "position when length of bare.mp3 is not known."));
}
