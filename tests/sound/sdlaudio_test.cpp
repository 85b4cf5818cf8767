// sdlaudio_test.cpp - the sound devices over SDL2, on SDL's disk driver (its output and input
// files in the test's folder): through the DirectSound and the waveOut device a scene plays
// byte for byte as the same scene mixed offline, output goes on while the main thread holds the
// sound lock, a test play is heard whole although output stops right after it, and recording
// delivers the input file converted.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audiotest.h"
#include "sound/recording.h"
#include "sound/sampleconvert.h"
#include "sound/sfx.h"
#include "sound/sounddevices.h"
#include "sound/soundlock.h"
#include "sound/soundfiletools.h"
#include "sound/soundoutput.h"
#include "tests/support/soundtest.h"
#include "tests/support/heard.h"
#include "tests/support/testhome.h"

using namespace soundtest;
namespace at = plat::audiotest;

namespace {

constexpr int FRAME_BYTES = 4; // 16-bit stereo
constexpr float LATENCY = 0.25f;

class SdlAudioTest : public CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        ASSERT_FALSE(mFolder.path().empty());
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", outFile().c_str(), 1);
        setenv("SDL_DISKAUDIOFILEIN", inFile().c_str(), 1);
        at::useAudioBackend(at::eAudioBackendSdl);
        ASSERT_EQ(at::audioBackendInUse(), at::eAudioBackendSdl);
        forgetSoundDevicesForTest();
        setMaxSwSoundLatency(LATENCY);
    }
    void TearDown() override {
        closeSoundDevice();
        closeRecordingDevice();
        setMaxSwSoundLatency(0.5f);
        CSoundTest::TearDown();
        for (const char* name : {"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN"})
            unsetenv(name);
    }

    std::string outFile() const { return mFolder.file("out.raw"); }
    std::string inFile() const { return mFolder.file("in.raw"); }

    // Selects and opens the first device of the kind.
    static void openKind(int32_t kind) {
        for (int i = 0; i < getSoundDeviceCount(); ++i) {
            SoundDeviceInfo info;
            getSoundDeviceInfo(i, &info);
            if (info.kind != kind) continue;
            selectSoundDevice(i);
            ASSERT_EQ(openSoundDevice(), 1) << info.name;
            return;
        }
        FAIL() << "no device of kind " << kind;
    }

    // A looping stereo sample, loud from its first frame (no frame holds a zero).
    static void writeScene() {
        std::string pcm;
        for (int i = 0; i < 22050; ++i)
            for (int c = 0; c < 2; ++c) {
                const uint16_t v = uint16_t(3000 + (i * 37 + c * 5000) % 20000);
                pcm += char(v & 0xFF);
                pcm += char(v >> 8);
            }
        writeSound("scene.wav", makeWav(16, 2, 22050, pcm));
        writeSound("scene.klp", "1");
    }

    // The output file from its first frame that is not silence.
    std::vector<uint8_t> heard() const {
        std::vector<uint8_t> bytes = testhome::readBytes(outFile());
        size_t first = 0;
        while (first + FRAME_BYTES <= bytes.size() &&
               std::all_of(bytes.begin() + long(first), bytes.begin() + long(first + FRAME_BYTES),
                           [](uint8_t b) { return b == 0; }))
            first += FRAME_BYTES;
        bytes.erase(bytes.begin(), bytes.begin() + long(first));
        return bytes;
    }

    // Plays the scene through the device of the kind until `blocks` blocks of it are heard,
    // holds the sound lock for 200 ms meanwhile, and returns what was heard and the block size.
    void playScene(int32_t kind, int blocks, std::vector<uint8_t>& out, int32_t& blockFrames) {
        writeScene();
        openKind(kind);
        ASSERT_EQ(soundStart(), 1);
        ASSERT_NE(startSfxNonSpatial("scene.wav"), 0u);
        blockFrames = kind == SOUND_DEVICE_DIRECTSOUND ? 704 : 1392;
        const size_t wanted = size_t(blocks) * size_t(blockFrames) * FRAME_BYTES;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (heard().size() < wanted && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        out = heard();
        ASSERT_GE(out.size(), wanted);
        out.resize(wanted);
        // The host keeps playing what the ring holds while the program holds the lock.
        const size_t before = testhome::readBytes(outFile()).size();
        lockSound();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const size_t during = testhome::readBytes(outFile()).size();
        unlockSound();
        EXPECT_GT(during, before);
        ASSERT_EQ(closeSoundDevice(), 1);
    }

    // The same scene mixed offline, `blocks` blocks of `blockFrames` frames.
    std::vector<uint8_t> mixedOffline(int blocks, int32_t blockFrames) {
        mSoftware.blockFrames = blockFrames;
        mSoftware.pullFrames = blockFrames;
        mSoftware.pcm.clear();
        EXPECT_EQ(adoptSoundDevice(&mSoftware), 1);
        EXPECT_EQ(soundStart(), 1);
        EXPECT_NE(startSfxNonSpatial("scene.wav"), 0u);
        lockSound();
        for (int i = 0; i < blocks; ++i) mSoftware.poll();
        unlockSound();
        closeSoundDevice();
        return mSoftware.pcm;
    }

    testhome::CTempFolder mFolder;
};

TEST_F(SdlAudioTest, TheDirectSoundDevicePlaysTheSceneAsMixedOffline) {
    std::vector<uint8_t> played;
    int32_t blockFrames = 0;
    playScene(SOUND_DEVICE_DIRECTSOUND, 8, played, blockFrames);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(played == mixedOffline(8, blockFrames));
}

TEST_F(SdlAudioTest, TheWaveOutDevicePlaysTheSceneAsMixedOffline) {
    std::vector<uint8_t> played;
    int32_t blockFrames = 0;
    playScene(SOUND_DEVICE_WAVE, 4, played, blockFrames);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(played == mixedOffline(4, blockFrames));
}

TEST_F(SdlAudioTest, ATestPlayIsHeardWholeBeforeOutputStops) {
    // Half a second played ten times faster: 1,103 frames at 22,050 Hz.
    writeSound("a.wav", makeWav(16, 2, 22050, rampPcm(16, 2, 11025)));
    openKind(SOUND_DEVICE_DIRECTSOUND);
    ASSERT_EQ(soundStart(), 1);
    EXPECT_EQ(testPlaySample("a.wav"), nullptr);
    ASSERT_EQ(soundStop(), 1);
    ASSERT_EQ(closeSoundDevice(), 1);
    const std::vector<uint8_t> played = testhome::readBytes(outFile());
    const std::vector<heard::SSound> sounds = heard::sounds(played, 2);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0].ended);
    EXPECT_NEAR(double(sounds[0].frames), 1103.0, 2.0);
}

TEST_F(SdlAudioTest, RecordingDeliversTheInputFileConverted) {
    // A third of a second of 16-bit mono at 22,050 Hz; read as unsigned 16-bit in 4 channels,
    // the device records mono (the first of the rows that differ only in their channels).
    constexpr int FRAMES = 7350;
    std::vector<uint8_t> input;
    for (int i = 0; i < FRAMES; ++i) {
        const uint16_t v = uint16_t(i * 13 - 20000);
        input.push_back(uint8_t(v & 0xFF));
        input.push_back(uint8_t(v >> 8));
    }
    testhome::writeFile(inFile(), input);
    ASSERT_GE(getRecordingDeviceCount(), 1);
    ASSERT_EQ(openRecordingDevice(), 1);
    ASSERT_EQ(setRecordingFormat(16, 4, 22050, 0), 1);
    ASSERT_EQ(recordingStart(), 1);
    std::vector<uint8_t> read;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (read.size() < size_t(FRAMES) * 8 && std::chrono::steady_clock::now() < deadline) {
        std::vector<uint8_t> piece(8 * 1000);
        const int32_t got = readRecording(piece.data(), 1000);
        ASSERT_GE(got, 0);
        read.insert(read.end(), piece.begin(), piece.begin() + 8 * got);
        if (got == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GE(read.size(), size_t(FRAMES) * 8);
    read.resize(size_t(FRAMES) * 8);
    std::vector<uint8_t> expected(size_t(FRAMES) * 8);
    convertSampleFormat(16, 1, 22050, 1, input.data(), 16, 4, 22050, 0, expected.data(), FRAMES);
    EXPECT_TRUE(read == expected);
    EXPECT_EQ(recordingStop(), 1);
}

} // namespace
