// wavedevices_test.cpp - the waveOut and waveIn devices on the fake audio backend: the output
// ring and its refill, the choice of capture format with its fallback, and reads of what was
// recorded, converted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audiotest.h"
#include "sound/recording.h"
#include "sound/sampleconvert.h"
#include "sound/sfx.h"
#include "sound/sounddevices.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "sound/wavedevices.h"
#include "tests/support/soundtest.h"

using namespace soundtest;
namespace at = plat::audiotest;
using testing::HasSubstr;

namespace {

// The fake backend's log lines that start with `prefix`, without it.
std::vector<std::string> audioLogAfter(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : at::audioLog())
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

class WaveOutTest : public CSoundTest {
protected:
    // The waveOut device selected and opened (the first in the list).
    void openWaveOut() {
        SoundDeviceInfo info;
        getSoundDeviceInfo(0, &info);
        ASSERT_STREQ(info.name, "WavOutWrite: Fake output 0");
        ASSERT_EQ(info.kind, SOUND_DEVICE_WAVE);
        selectSoundDevice(0);
        ASSERT_EQ(openSoundDevice(), 1);
    }

    static std::vector<std::string> queued() { return audioLogAfter("wave out queue "); }
};

TEST_F(WaveOutTest, FourBlocksOfAQuarterOfTheLatencyPolledThreeTimesPerBlock) {
    openWaveOut();
    EXPECT_FALSE(soundDevice()->hasListener());
    EXPECT_EQ(soundDevice()->allocateSfx(1), 0);
    EXPECT_EQ(soundDevice()->allocateSample(16, 1, 22050, 100), 0);
    ASSERT_EQ(setSoundOutputMode(16, 2, 22050), 1);
    ASSERT_EQ(soundStart(), 1);
    // 22,050 x 0.5 / 4 = 2,756.25: truncated, then up to a multiple of 16 frames of 4 bytes.
    EXPECT_EQ(queued(), (std::vector<std::string>{"0 11072", "1 11072", "2 11072", "3 11072"}));
    EXPECT_DOUBLE_EQ(getSoundThreadPeriod(), 2768.0 / 22050.0 / 3.0);
    EXPECT_EQ(at::fakeWaveQueue(false), (std::vector<uintptr_t>{0, 1, 2, 3}));
    EXPECT_EQ(isHwSoundMixingActive(), 0);
}

TEST_F(WaveOutTest, PollSendsExactlyThePlayedBlocksAgainInIndexOrder) {
    writeSound("a.wav", makeWav(16, 2, 22050, rampPcm(16, 2, 30000)));
    openWaveOut();
    ASSERT_EQ(soundStart(), 1);
    ASSERT_EQ(killSoundThread(), 1); // the test polls by itself
    at::clearAudioLog();
    lockSound();
    EXPECT_TRUE(soundDevice()->poll());
    EXPECT_TRUE(queued().empty());
    ASSERT_TRUE(at::completeFakeWaveBlock(2));
    ASSERT_TRUE(at::completeFakeWaveBlock(0));
    EXPECT_TRUE(soundDevice()->poll());
    EXPECT_EQ(queued(), (std::vector<std::string>{"0 11072", "2 11072"}));
    EXPECT_EQ(at::fakeWaveQueue(false), (std::vector<uintptr_t>{1, 3, 0, 2}));
    unlockSound();
    // A failing write is reported and fails the poll; the next poll tries again.
    ASSERT_TRUE(at::completeFakeWaveBlock(1));
    at::failAudioOp(at::eOpWaveQueue, plat::AUDIO_GENERIC);
    lockSound();
    EXPECT_FALSE(soundDevice()->poll());
    EXPECT_TRUE(soundDevice()->poll());
    unlockSound();
    EXPECT_THAT(consoleLog(), HasSubstr("waveOutWrite failed!"));
    EXPECT_THAT(consoleLog(), HasSubstr("WavOutDevice::poll - sendWavOutBuffer failed"));
    // Stopping hands every block back; closing releases the stream.
    ASSERT_EQ(closeSoundDevice(), 1);
    EXPECT_EQ(at::fakeOpenWaveStreams(false), 0);
}

TEST_F(WaveOutTest, ARefusedOpenIsReportedAndLeavesNoDeviceFormat) {
    openWaveOut();
    at::failAudioOp(at::eOpWaveOutOpen, plat::AUDIO_ALLOCATED);
    EXPECT_EQ(soundStart(), 0);
    EXPECT_THAT(consoleLog(), HasSubstr("waveOutOpen failed"));
    EXPECT_EQ(soundActive(), 0);
    EXPECT_EQ(soundStart(), 1);
}

// ---------------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------------

class WaveInTest : public CSoundTest {
protected:
    // One capture device offering `formats`; opened for recording in the given format.
    void openRecorder(uint32_t formats, int32_t bits, int32_t channels, int32_t rate,
                      int32_t isSigned) {
        ASSERT_EQ(closeRecordingDevice(), 1);
        at::SFakeAudioConfig config;
        config.captureFormats[0] = formats;
        reconfigureFakeAudio(config);
        ASSERT_EQ(getRecordingDeviceCount(), 1);
        SoundDeviceInfo info;
        getRecordingDeviceInfo(0, &info);
        EXPECT_STREQ(info.name, "WavIn: Fake capture 0");
        ASSERT_EQ(openRecordingDevice(), 1);
        ASSERT_EQ(setRecordingFormat(bits, channels, rate, isSigned), 1);
    }

    static std::vector<std::string> opens() { return audioLogAfter("wave in open "); }
};

TEST(CaptureFormat, TheLowestScoreWinsTheFirstOnATie) {
    const struct {
        uint32_t candidates;
        int32_t bits, channels, rate;
        int expected; // row of the table
    } cases[] = {
        {0xFFF, 16, 2, 22050, 7},      // exact
        {8 | 2048, 16, 2, 22050, 11},  // a higher rate (1) beats a lower one (2)
        {128 | 512, 16, 1, 22050, 7},  // more channels (2) beat fewer bits, more of both (5)
        {16 | 128, 16, 1, 22050, 4},   // fewer bits (2) and more channels (2): the first
        {1 | 4, 16, 2, 11025, 1},      // fewer channels (3) beat fewer bits and channels (5)
        {16 | 64, 8, 1, 22050, 4},     // exact among two
        {2 | 8, 8, 2, 48000, 2},       // both lower rates; the 8-bit row fits better
        {256 | 1024, 12, 1, 44100, 9}, // 8 bits (2) and 16 bits (1): 16 wins
        {0, 16, 2, 22050, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(chooseCaptureFormat(c.candidates, c.bits, c.channels, c.rate), c.expected)
            << c.candidates << " " << c.bits << "/" << c.channels << "/" << c.rate;
}

TEST_F(WaveInTest, TheBestOfferedFormatIsRecordedAndTheNextBestWhenItFails) {
    // 16-bit stereo at 22,050 Hz where only 11,025 and 44,100 Hz are offered: 44,100 Hz.
    openRecorder(8 | 2048, 16, 2, 22050, 1);
    EXPECT_EQ(opens(), (std::vector<std::string>{"0 16/2/44100"}));
    // Mono on a stereo-only device takes the stereo row.
    openRecorder(128, 16, 1, 22050, 1);
    EXPECT_EQ(opens(), (std::vector<std::string>{"0 16/2/22050"}));
    // A refused open falls back to the next best.
    openRecorder(8 | 2048, 16, 2, 22050, 1);
    at::clearAudioLog();
    at::failAudioOp(at::eOpWaveInOpen, plat::AUDIO_ALLOCATED);
    ASSERT_EQ(setRecordingFormat(16, 2, 22050, 1), 1);
    EXPECT_EQ(opens(), (std::vector<std::string>{"0 16/2/11025"}));
    // When every offered format fails, recording cannot start.
    at::failAudioOp(at::eOpWaveInOpen, plat::AUDIO_ALLOCATED, -1);
    EXPECT_EQ(recordingStart(), 0);
    EXPECT_EQ(recordingActive(), 0);
    EXPECT_THAT(consoleLog(), HasSubstr("WavInDevice::setMode - Can't set any recording modes!"));
    EXPECT_EQ(readRecording(nullptr, 10), -1);
}

TEST_F(WaveInTest, ReadsGiveWhatWasRecordedAndNothingBeforeIt) {
    openRecorder(128, 16, 2, 22050, 1);
    ASSERT_EQ(recordingStart(), 1);
    EXPECT_EQ(recordingStart(), 1);
    // 20 buffers of 50 ms are queued.
    EXPECT_EQ(at::fakeWaveQueue(true).size(), 20u);
    std::vector<int16_t> out(4 * 22050, 0);
    EXPECT_EQ(readRecording(out.data(), 100), 0);
    // Two and a half buffers (1,102 frames each) recorded: the full ones are read.
    const std::string pcm = rampPcm(16, 2, 2756);
    EXPECT_EQ(at::deliverFakeCapture(pcm.data(), pcm.size()), pcm.size());
    EXPECT_EQ(readRecording(out.data(), 22050), 2204);
    EXPECT_EQ(std::memcmp(out.data(), pcm.data(), 2204 * 4), 0);
    EXPECT_EQ(readRecording(out.data(), 22050), 0);
    // Each buffer read went back to the end of the queue.
    EXPECT_EQ(at::fakeWaveQueue(true).size(), 20u);
    EXPECT_EXIT(setRecordingFormat(8, 1, 11025, 0), testing::ExitedWithCode(1),
                "setRecordingFormat - can't do this while recording active!");
    EXPECT_EXIT(selectRecordingDevice(0), testing::ExitedWithCode(1),
                "selectRecordingDevice - device already open.");
    ASSERT_EQ(recordingStop(), 1);
    EXPECT_EQ(readRecording(out.data(), 10), -1);
    // Nothing recorded while stopped.
    EXPECT_EQ(at::deliverFakeCapture(pcm.data(), 400), 0u);
}

TEST_F(WaveInTest, EightBitMonoReadAsSixteenBitStereoIsContiguousAcrossBuffers) {
    openRecorder(1, 16, 2, 11025, 1);
    EXPECT_EQ(opens(), (std::vector<std::string>{"0 8/1/11025"}));
    ASSERT_EQ(recordingStart(), 1);
    // Three buffers of 551 frames of a ramp of unsigned bytes.
    std::string captured(3 * 551, 0);
    for (size_t i = 0; i < captured.size(); ++i) captured[i] = char(i * 7);
    ASSERT_EQ(at::deliverFakeCapture(captured.data(), captured.size()), captured.size());
    std::vector<int16_t> expected(2 * captured.size());
    convertSampleFormat(8, 1, 11025, 0, captured.data(), 16, 2, 11025, 1, expected.data(),
                        int32_t(captured.size()));
    // Read in pieces that straddle the buffer boundaries.
    std::vector<int16_t> read;
    for (int32_t piece : {300, 300, 300, 300, 500, 100}) {
        std::vector<int16_t> part(2 * size_t(piece));
        const int32_t got = readRecording(part.data(), piece);
        ASSERT_GE(got, 0);
        read.insert(read.end(), part.begin(), part.begin() + 2 * got);
    }
    EXPECT_EQ(read, expected);
}

} // namespace
