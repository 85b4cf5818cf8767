// dsounddevice_test.cpp - the DirectSound device on the fake audio backend: the streaming ring
// and its refill, hardware mixing with device samples, hardware sounds, the listener and the
// property sets, the enumeration, creation and the error report.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/audiotest.h"
#include "sound/dsounddevice.h"
#include "sound/sample.h"
#include "sound/sound3d.h"
#include "sound/sfx.h"
#include "sound/sounddevices.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/support/soundtest.h"

using namespace soundtest;
namespace at = plat::audiotest;
using testing::HasSubstr;

namespace {

class DirectSoundTest : public CSoundTest {
protected:
    // The fake with one output of `hardwareBuffers` hardware buffers; the DirectSound device
    // selected and opened.
    void openDirectSound(int hardwareBuffers, bool propertySets = true) {
        at::SFakeAudioConfig config;
        config.hardwareBuffers[0] = hardwareBuffers;
        config.propertySets = propertySets;
        reconfigureFakeAudio(config);
        for (int i = 0; i < getSoundDeviceCount(); ++i) {
            SoundDeviceInfo info;
            getSoundDeviceInfo(i, &info);
            if (info.kind == SOUND_DEVICE_DIRECTSOUND) selectSoundDevice(i);
        }
        ASSERT_EQ(openSoundDevice(), 1);
    }

    // The live buffers of a kind: primary, streaming, static originals or duplicates.
    static std::vector<at::SFakeBuffer> buffers(bool (*keep)(const at::SFakeBuffer&)) {
        std::vector<at::SFakeBuffer> out;
        for (const at::SFakeBuffer& b : at::fakeBuffers())
            if (keep(b)) out.push_back(b);
        return out;
    }
    static bool isStreaming(const at::SFakeBuffer& b) {
        return !(b.flags & (plat::AUDIO_BUFFER_PRIMARY | plat::AUDIO_BUFFER_STATIC));
    }
    static bool isDuplicate(const at::SFakeBuffer& b) { return b.original != 0; }

    // The fake's view of the hardware sound of a handle (its duplicate buffer).
    static at::SFakeBuffer soundBuffer(SfxHandle h) {
        const std::vector<at::SFakeBuffer> dups = buffers(isDuplicate);
        // Duplicates are made in the order the hardware sounds were allocated, the lowest free
        // index first; the test's sounds never free an index before the one looked at.
        const int32_t hw = gSfxSlots[h & 63].hwSfx;
        EXPECT_GE(hw, 1);
        EXPECT_LE(size_t(hw), dups.size());
        return hw >= 1 && size_t(hw) <= dups.size() ? dups[size_t(hw) - 1] : at::SFakeBuffer{};
    }

    // Lines of the call log that contain `text`.
    static std::vector<std::string> logLines(const std::string& text) {
        std::vector<std::string> out;
        for (const std::string& line : at::audioLog())
            if (line.find(text) != std::string::npos) out.push_back(line);
        return out;
    }
};

TEST_F(DirectSoundTest, SoftwareRingHoldsEightBlocksOfAnEighthOfTheLatency) {
    openDirectSound(0);
    EXPECT_EQ(isHwSoundMixingActive(), 0);
    EXPECT_FALSE(soundDevice()->hasListener());
    int32_t blockFrames = -1;
    ASSERT_TRUE(soundDevice()->setFormat(16, 2, 44100, blockFrames));
    // 44,100 x 0.5 / 8 = 2,756.25: truncated, then up to a multiple of 16.
    EXPECT_EQ(blockFrames, 2768);
    const std::vector<at::SFakeBuffer> rings = buffers(isStreaming);
    ASSERT_EQ(rings.size(), 1u);
    EXPECT_EQ(rings[0].bytes, 8u * 11072u);
    EXPECT_EQ(rings[0].format.rate, 44100);
    // The voice manager's mode was set through the property set of a temporary 3D buffer.
    EXPECT_EQ(logLines("properties voice manager 0 1").size(), 1u);
    EXPECT_TRUE(buffers(isDuplicate).empty());
    // The reverb goes to its property set.
    setReverbParams(0.5f, 1.0f, 0.25f);
    EXPECT_EQ(logLines("properties reverb 0 0 0.5 1 0.25").size(), 1u);
    // Output at 22,050 Hz runs the thread twice per block and plays the ring.
    ASSERT_EQ(soundStart(), 1);
    EXPECT_DOUBLE_EQ(getSoundThreadPeriod(), 1392.0 / 22050.0 * 0.5);
    EXPECT_THAT(at::fakeBuffers(),
                testing::Contains(testing::Field(&at::SFakeBuffer::playing, true)));
}

TEST_F(DirectSoundTest, PollFillsTheBlocksUpToThePlayingOneAndNoOther) {
    openDirectSound(0);
    ASSERT_EQ(soundStart(), 1);
    ASSERT_EQ(killSoundThread(), 1); // the test polls by itself
    const at::SFakeBuffer ring = buffers(isStreaming).at(0);
    const uint32_t blockBytes = ring.bytes / 8;
    // start filled every block once, then played the ring from 0.
    EXPECT_EQ(logLines(" lock ").size(), 8u);
    at::clearAudioLog();
    ASSERT_TRUE(at::setFakeBufferPosition(ring.id, 3 * blockBytes + 10));
    lockSound();
    EXPECT_TRUE(soundDevice()->poll());
    const std::string prefix = "buffer " + std::to_string(ring.id) + " lock ";
    EXPECT_EQ(logLines(" lock "),
              (std::vector<std::string>{
                  prefix + "0 " + std::to_string(blockBytes),
                  prefix + std::to_string(blockBytes) + " " + std::to_string(blockBytes),
                  prefix + std::to_string(2 * blockBytes) + " " + std::to_string(blockBytes)}));
    // Nothing more is due until the play position moves on.
    at::clearAudioLog();
    EXPECT_TRUE(soundDevice()->poll());
    EXPECT_TRUE(logLines(" lock ").empty());
    // A play position in the last block fills up to it, wrapping after block 7.
    ASSERT_TRUE(at::setFakeBufferPosition(ring.id, ring.bytes - 4));
    EXPECT_TRUE(soundDevice()->poll());
    EXPECT_EQ(logLines(" lock ").size(), 4u);
    unlockSound();
}

TEST_F(DirectSoundTest, ALockWithASecondRegionIsGivenBackAndFailsTheFill) {
    openDirectSound(0);
    ASSERT_EQ(soundStart(), 1);
    ASSERT_EQ(killSoundThread(), 1);
    const at::SFakeBuffer ring = buffers(isStreaming).at(0);
    at::splitAudioLocks(true);
    at::clearAudioLog();
    ASSERT_TRUE(at::setFakeBufferPosition(ring.id, ring.bytes / 8));
    lockSound();
    EXPECT_FALSE(soundDevice()->poll());
    unlockSound();
    const std::vector<std::string> log = at::audioLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_THAT(log[0], HasSubstr(" lock 0 "));
    EXPECT_THAT(log[1], HasSubstr(" unlock"));
    // A start whose first fill fails stops the device again.
    ASSERT_EQ(soundStop(), 1);
    EXPECT_EQ(soundStart(), 0);
    EXPECT_EQ(soundActive(), 0);
}

TEST_F(DirectSoundTest, HardwareMixingHasNoRingAndUpdatesSoundsTwentyTimesASecond) {
    openDirectSound(8);
    EXPECT_EQ(isHwSoundMixingActive(), 1);
    int32_t blockFrames = -1;
    ASSERT_TRUE(soundDevice()->setFormat(16, 2, 44100, blockFrames));
    EXPECT_EQ(blockFrames, 0);
    EXPECT_TRUE(buffers(isStreaming).empty());
    ASSERT_EQ(soundStart(), 1);
    EXPECT_DOUBLE_EQ(getSoundThreadPeriod(), 0.05);
    // Hardware mixing switched off opens the same device mixing in software.
    ASSERT_EQ(closeSoundDevice(), 1);
    enableHwSoundMixing(0);
    ASSERT_EQ(openSoundDevice(), 1);
    EXPECT_EQ(isHwSoundMixingActive(), 0);
    ASSERT_EQ(closeSoundDevice(), 1);
    enableHwSoundMixing(1);
    EXPECT_EXIT(
        {
            openSoundDevice();
            enableHwSoundMixing(0);
        },
        testing::ExitedWithCode(1),
        "enableHwSoundMixing - Can't do this while the device is open.");
}

TEST_F(DirectSoundTest, ListenerTakesMetresAndTheThirdAxisAsFront) {
    openDirectSound(8);
    ASSERT_EQ(soundStart(), 1);
    setListenerPos(1, 2, 3);
    setListenerOrient(1, 0, 0, 0, 0, 1, 0, -1, 0);
    setListenerVel(4, 5, 6);
    setSoundDistanceFactor(10.0);
    const at::SFakeListener l = at::fakeListener();
    ASSERT_TRUE(l.present);
    EXPECT_EQ(l.position[2], 3.0f);
    EXPECT_EQ(l.velocity[0], 4.0f);
    EXPECT_EQ(l.front[1], -1.0f);
    EXPECT_EQ(l.top[2], 1.0f);
    EXPECT_FLOAT_EQ(l.distanceFactor, 3.048f);
    setSoundDistanceFactor(1.0);
}

// Volumes become hundredths of a decibel; the channel volume narrows a placed sound's range.
TEST_F(DirectSoundTest, VolumesAndChannelVolumesReachTheHardwareSound) {
    writeSound("a.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 1000)));
    openDirectSound(8);
    ASSERT_EQ(soundStart(), 1);
    const SfxHandle h = startSfxNonSpatial("a.wav");
    ASSERT_NE(h, 0u);
    const struct {
        float vol;
        int32_t attenuation;
    } cases[] = {{0.5f, -603}, {0.0f, -10000}, {2.0f, 0}, {1.0f, 0}, {0.001f, -6000}};
    for (const auto& c : cases) {
        ASSERT_EQ(setSfxVol(h, c.vol), 1);
        EXPECT_EQ(soundBuffer(h).volume, c.attenuation) << c.vol;
    }
    // Channel 5 at 0.5: a placed sound keeps its level and hears over half the distances; a
    // flat one gets half its level.
    setSfxChannelVol(5, 0.5f);
    setNextSfxChannel(5);
    const SfxHandle placed = startSfxAt("a.wav", 10, 0, 0);
    setNextSfxChannel(5);
    const SfxHandle flat = startSfxNonSpatial("a.wav");
    setNextSfxChannel(0);
    ASSERT_TRUE(placed && flat);
    const SfxSlot& slot = gSfxSlots[placed & 63];
    const at::SFakeBuffer p = soundBuffer(placed), f = soundBuffer(flat);
    EXPECT_EQ(p.volume, 0);
    EXPECT_FLOAT_EQ(p.minDistance, slot.refDist * 0.5f);
    EXPECT_FLOAT_EQ(p.maxDistance, slot.maxDist * 0.5f);
    EXPECT_EQ(p.mode, plat::AUDIO_3D_NORMAL);
    EXPECT_FLOAT_EQ(p.position[0], 10.0f);
    EXPECT_EQ(f.volume, -603);
    EXPECT_FLOAT_EQ(f.minDistance, slot.refDist);
    EXPECT_EQ(f.mode, plat::AUDIO_3D_DISABLED);
    // The frequency is the sample's rate times the sound's own factor.
    ASSERT_EQ(setSfxFreq(placed, 1.5f), 1);
    EXPECT_EQ(soundBuffer(placed).frequency, 33075u);
}

TEST_F(DirectSoundTest, DeviceSamplesAndHardwareSoundsRunOut) {
    writeSound("a.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 100)));
    openDirectSound(8);
    ASSERT_EQ(soundStart(), 1);
    SoundOutputDevice& device = *soundDevice();
    // 30 hardware sounds of one sample; the 31st start is refused.
    std::vector<SfxHandle> handles;
    for (int i = 0; i < 30; ++i) handles.push_back(startSfx("a.wav"));
    EXPECT_EQ(std::count(handles.begin(), handles.end(), 0u), 0);
    EXPECT_EQ(startSfx("a.wav"), 0u);
    EXPECT_THAT(consoleLog(), HasSubstr("DirectSoundDevice::allocateSfx - no free buffers\n"));
    killAllSfx();
    freeAllSamples();
    // 24 device samples; the 25th is refused.
    std::vector<int32_t> samples;
    for (int i = 0; i < 24; ++i) samples.push_back(device.allocateSample(16, 1, 22050, 10));
    for (int i = 0; i < 24; ++i) EXPECT_EQ(samples[size_t(i)], i + 1);
    EXPECT_EQ(device.allocateSample(16, 1, 22050, 10), 0);
    for (int32_t handle : samples) device.freeSample(handle);
    EXPECT_EQ(device.allocateSample(16, 1, 22050, 10), 1);
    device.freeSample(1);
    EXPECT_EXIT(device.freeSample(1), testing::ExitedWithCode(1),
                "DirectSoundDevice::freeSample - Invalid handle: 1");
    EXPECT_EXIT(device.unlockSample(25), testing::ExitedWithCode(1),
                "DirectSoundDevice::unlockSample - Can't unlock invalid handle: 25");
    EXPECT_EXIT(device.allocateSfx(0), testing::ExitedWithCode(1),
                "DirectSoundDevice::allocateSfx - Invalid sample handle: 0");
    EXPECT_EQ(device.lockSample(3, 0, 1), nullptr);
}

TEST_F(DirectSoundTest, StaleKillsOnlyReportAndLoopsMustStartAtTheBeginning) {
    writeSound("loop.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 1000)));
    writeSound("loop.klp", "1");
    writeSound("once.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 1000)));
    writeSound("odd.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 1000)));
    openDirectSound(8);
    ASSERT_EQ(soundStart(), 1);
    const SfxHandle loop = startSfx("loop.wav");
    const SfxHandle once = startSfx("once.wav");
    ASSERT_TRUE(loop && once);
    EXPECT_TRUE(soundBuffer(loop).looping);
    EXPECT_TRUE(soundBuffer(loop).playing);
    EXPECT_FALSE(soundBuffer(once).looping);
    // A sound whose index is no longer valid is only reported.
    SfxSlot stale;
    stale.hwSfx = 29;
    lockSound();
    soundDevice()->killSfx(stale);
    EXPECT_FALSE(soundDevice()->isSfxAlive(stale));
    unlockSound();
    EXPECT_THAT(consoleLog(),
                HasSubstr("DirectSoundDevice::killSfx - handle wasn't valid, call ignored"));
    EXPECT_EQ(countPlayingSfx(), 2);
    // A loop back to frame 100 cannot play in hardware.
    EXPECT_EXIT(
        {
            lockSound();
            SfxSample* odd = loadSample("odd.wav");
            odd->regionLoopTo[0] = 100;
            unlockSound();
            startSfx("odd.wav");
        },
        testing::ExitedWithCode(1),
        "DirectSoundDevice::startSfx - exotic jump sequences not allowed for hardware mixed "
        "sounds");
}

TEST_F(DirectSoundTest, TheEnumerationRecordsTwelveDevices) {
    at::SFakeAudioConfig config;
    config.outputs = 13;
    config.defaultOutput = 2;
    config.emulated[1] = true;
    config.hardwareBuffers[4] = 16;
    reconfigureFakeAudio(config);
    SoundDeviceInfo info;
    ASSERT_TRUE(getDirectSoundDeviceInfo(11, &info));
    EXPECT_STREQ(info.name, "DirectSound: Fake output 11");
    EXPECT_FALSE(getDirectSoundDeviceInfo(12, &info));
    ASSERT_TRUE(getDirectSoundDeviceInfo(2, &info));
    EXPECT_EQ(info.isDefault, 1);
    EXPECT_EQ(info.kind, SOUND_DEVICE_DIRECTSOUND);
    EXPECT_EQ(info.index, 2);
    ASSERT_TRUE(getDirectSoundDeviceInfo(1, &info));
    EXPECT_EQ(info.emulated, 1);
    EXPECT_EQ(info.isDefault, 0);
    ASSERT_TRUE(getDirectSoundDeviceInfo(4, &info));
    EXPECT_EQ(info.hwMixing, 1);
    // A default that is none of the outputs comes first; a device whose capabilities cannot be
    // read is not recorded.
    config.outputs = 2;
    config.defaultOutput = plat::AUDIO_DEFAULT_DEVICE;
    at::configureFakeAudio(config);
    at::failAudioOp(at::eOpDeviceCaps, plat::AUDIO_GENERIC, 1);
    forgetSoundDevicesForTest();
    ASSERT_TRUE(getDirectSoundDeviceInfo(0, &info));
    EXPECT_STREQ(info.name, "DirectSound: Fake output 0");
    EXPECT_EQ(info.isDefault, 0);
    EXPECT_FALSE(getDirectSoundDeviceInfo(2, &info));
    EXPECT_THAT(consoleLog(), HasSubstr("DirectSux: Unable to Querry DirectSound capabilities.  "
                                        "(DSERR_GENERIC: An undetermined error occurred inside "
                                        "the DirectSound subsystem.)"));
}

TEST_F(DirectSoundTest, FailingCallsAreReportedWithTheirStepAndTheCodesText) {
    const struct {
        uint32_t code;
        const char* text;
    } table[] = {
        {0x80004001, "DSERR_UNSUPPORTED: The function called is not supported at this time."},
        {0x88780064, "DSERR_BADFORMAT: The specified wave format is not supported."},
        {0x887800AA, "DSERR_UNINITIALIZED: The IDirectSound::Initialize method has not been "
                     "called or has not been called successfully before other methods were "
                     "called."},
        {0x12345678, "DSERR_ELIFINO: Unknown error status code."},
        {0x80004005 + 1, "DSERR_ELIFINO: Unknown error status code."},
    };
    for (const auto& row : table) EXPECT_STREQ(describeDSError(row.code), row.text);
    EXPECT_TRUE(reportDSError(0, "never"));
    EXPECT_FALSE(reportDSError(0x12345678, "Frobnicate"));
    EXPECT_THAT(consoleLog(),
                HasSubstr("DirectSux: Unable to Frobnicate.  (DSERR_ELIFINO: Unknown error status "
                          "code.)"));
    // Creation: a refused priority level fails it; a refused 3D primary buffer is tried again
    // without 3D control.
    at::SFakeAudioConfig config;
    reconfigureFakeAudio(config);
    at::failAudioOp(at::eOpPriorityLevel, 0x88780046);
    EXPECT_EQ(createDirectSoundDevice(0), nullptr);
    EXPECT_THAT(consoleLog(), HasSubstr("DirectSux: Unable to Set cooperative level.  "
                                        "(DSERR_PRIOLEVELNEEDED: The caller does not have the "
                                        "priority level required for the function to succeed.)"));
    at::failAudioOp(at::eOpCreatePrimary, plat::AUDIO_OUT_OF_MEMORY);
    SoundOutputDevice* device = createDirectSoundDevice(0);
    ASSERT_NE(device, nullptr);
    EXPECT_THAT(consoleLog(), HasSubstr("DirectSux: Unable to Create the primary buffer."));
    EXPECT_EQ(logLines("create primary").back().find(" 3d"), std::string::npos);
    // A refused format leaves no ring.
    at::failAudioOp(at::eOpSetFormat, plat::AUDIO_BAD_FORMAT);
    int32_t frames = 0;
    EXPECT_FALSE(device->setFormat(16, 2, 22050, frames));
    EXPECT_THAT(consoleLog(), HasSubstr("DirectSux: Unable to Set Primary buffer format.  "
                                        "(DSERR_BADFORMAT"));
    EXPECT_TRUE(buffers(isStreaming).empty());
    EXPECT_TRUE(device->close());
}

} // namespace
