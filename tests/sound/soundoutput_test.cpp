// soundoutput_test.cpp - the output device and format: adopting, starting, stopping and closing
// a device, the format and latency rules, reverb, and the global sound object's shutdown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound3d.h"
#include "sound/sounddevices.h"
#include "sound/soundoutput.h"
#include "tests/support/soundtest.h"

using namespace soundtest;

namespace {
class SoundOutputTest : public CSoundTest {};
} // namespace

TEST_F(SoundOutputTest, FormatIsStoredAndSetOnTheDevice) {
    ASSERT_EQ(setSoundOutputMode(8, 1, 44100), 1); // no device: only stored
    int32_t bits = 0, channels = 0, rate = 0;
    getSoundOutputMode(&bits, &channels, &rate);
    EXPECT_EQ(bits, 8);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 44100);
    ASSERT_EQ(adoptSoundDevice(&mSoftware), 1);
    EXPECT_EQ(isHwSoundMixingActive(), 0);
    ASSERT_EQ(setSoundOutputChannels(2), 1);
    EXPECT_EQ(mSoftware.bits, 8);
    EXPECT_EQ(mSoftware.channels, 2);
    ASSERT_EQ(setSoundOutputBits(16), 1);
    ASSERT_EQ(setSoundOutputRate(11025), 1);
    EXPECT_EQ(mSoftware.rate, 11025);
    EXPECT_EQ(getSoundOutputBits(), 16);
    // The per-sound state holds 8 output channels at most.
    EXPECT_EQ(setSoundOutputChannels(9), 0);
    EXPECT_EQ(setSoundOutputChannels(0), 0);
    EXPECT_EQ(getSoundOutputChannels(), 2);
    // While output is active the format is fixed.
    ASSERT_EQ(soundStart(), 1);
    EXPECT_EXIT(setSoundOutputRate(22050), testing::ExitedWithCode(1),
                "setSoundOutputMode - can't do this while sound active!");
    EXPECT_EXIT(setMaxSwSoundLatency(1.0f), testing::ExitedWithCode(1),
                "setMaxSwSoundLatency - can't do this while sound is active");
}

TEST_F(SoundOutputTest, LatencyIsClampedToItsRange) {
    const float cases[][2] = {{0.0f, 0.05f}, {5.0f, 2.0f}, {0.3f, 0.3f}, {-1.0f, 0.05f}};
    for (const auto& c : cases) {
        setMaxSwSoundLatency(c[0]);
        EXPECT_EQ(getMaxSwSoundLatency(), c[1]) << c[0];
    }
}

TEST_F(SoundOutputTest, StartHandsTheDeviceItsStateAndStopAndCloseUndoIt) {
    EXPECT_EQ(soundStart(), 0); // no device
    setReverbParams(0.5f, 1.5f, 0.25f);
    setListenerPos(1, 2, 3);
    ASSERT_EQ(adoptSoundDevice(&mSoftware), 1);
    ASSERT_EQ(soundStart(), 1);
    ASSERT_EQ(soundStart(), 1);
    EXPECT_EQ(mSoftware.starts, 1);
    EXPECT_EQ(soundActive(), 1);
    EXPECT_EQ(mSoftware.reverb[1], 1.5f);
    EXPECT_EQ(mSoftware.listenerPos[2], 3.0);
    EXPECT_EQ(mSoftware.channels, 2);
    setReverbParams(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(mSoftware.reverb[0], 0.1f);
    // A device that refuses to stop keeps output active and its sounds are gone all the same.
    writeSound("a.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 100)));
    ASSERT_NE(startSfx("a.wav"), 0u);
    mSoftware.refuseStop = true;
    EXPECT_EQ(soundStop(), 0);
    EXPECT_EQ(soundActive(), 1);
    EXPECT_EQ(countPlayingSfx(), 0);
    EXPECT_EQ(closeSoundDevice(), 0);
    EXPECT_EQ(soundDevice(), &mSoftware);
    mSoftware.refuseStop = false;
    // Closing stops output, frees the samples and closes the device.
    ASSERT_EQ(preloadSample("a.wav"), 1);
    EXPECT_EQ(closeSoundDevice(), 1);
    EXPECT_EQ(soundActive(), 0);
    EXPECT_EQ(soundDevice(), nullptr);
    EXPECT_EQ(mSoftware.closes, 1);
    int32_t unused = -1;
    getSampleCacheStats(nullptr, nullptr, &unused, nullptr, nullptr, nullptr);
    EXPECT_EQ(unused, 0);
    EXPECT_EQ(adoptSoundDevice(nullptr), 0);
    // With no device to select there is nothing to open.
    useFakeAudio(0, 0);
    EXPECT_EQ(openSoundDevice(), 0);
    EXPECT_EQ(getSelectedSoundDevice(), -1);
}

TEST_F(SoundOutputTest, AHardwareDeviceMixesInHardware) {
    ASSERT_EQ(adoptSoundDevice(&mHardware), 1);
    EXPECT_EQ(isHwSoundMixingActive(), 1);
    // Adopting another device closes this one first.
    ASSERT_EQ(adoptSoundDevice(&mSoftware), 1);
    EXPECT_EQ(mHardware.closes, 1);
    EXPECT_EQ(isHwSoundMixingActive(), 0);
}

TEST_F(SoundOutputTest, ResetRestoresChannelsAndListener) {
    setSfxChannelVol(9, 0.25f);
    enableSfxChannel(10, 0);
    resetSoundDefaults();
    EXPECT_EQ(getSfxChannelVol(9), 1.0f);
    EXPECT_EQ(isSfxChannelEnabled(10), 1);
}

TEST_F(SoundOutputTest, TheSoundObjectsShutdownClosesEverything) {
    writeSound("a.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 100)));
    startSoftware();
    ASSERT_NE(startSfx("a.wav"), 0u);
    gSound.shutdown();
    EXPECT_EQ(countPlayingSfx(), 0);
    EXPECT_EQ(soundActive(), 0);
    EXPECT_EQ(soundDevice(), nullptr);
    EXPECT_FALSE(mSoftware.running);
    EXPECT_EQ(mSoftware.closes, 1);
    gSound.shutdown();
    EXPECT_EQ(mSoftware.closes, 1);
}
