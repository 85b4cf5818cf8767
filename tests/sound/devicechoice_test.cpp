// devicechoice_test.cpp - the device lists and the automatic choice, the recording list, the
// sample format conversion and the Sound section of the settings file, on the fake audio
// backend.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/inifile.h"
#include "platform/audiotest.h"
#include "sound/recording.h"
#include "sound/sampleconvert.h"
#include "sound/sfx.h"
#include "sound/sounddevices.h"
#include "sound/soundoutput.h"
#include "sound/soundsettings.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"

using namespace soundtest;
namespace at = plat::audiotest;

namespace {

// Shared base for the tests that need to see the device list. deviceNames asks for the count and
// then for each entry, so one comparison checks both the contents and the order of the list as the
// fake currently presents it.
class DeviceChoiceTest : public CSoundTest {
protected:
    static std::vector<std::string> deviceNames() {
        std::vector<std::string> out;
        for (int i = 0; i < getSoundDeviceCount(); ++i) {
            SoundDeviceInfo info;
            getSoundDeviceInfo(i, &info);
            out.push_back(info.name);
        }
        return out;
    }
};

TEST_F(DeviceChoiceTest, WaveDevicesFirstThenDirectSoundAtMostEightInAll) {
    at::SFakeAudioConfig config;
    // Three wave entries and six DirectSound ones would make nine. The list stops at eight, so the
    // expected names end at "DirectSound: Fake output 4" and output 5 is dropped.
    config.outputs = 3;
    config.bufferOnlyOutputs = 3;
    config.defaultOutput = 1;
    reconfigureFakeAudio(config);
    EXPECT_EQ(deviceNames(), (std::vector<std::string>{
                                 "WavOutWrite: Fake output 0", "WavOutWrite: Fake output 1",
                                 "WavOutWrite: Fake output 2", "DirectSound: Fake output 0",
                                 "DirectSound: Fake output 1", "DirectSound: Fake output 2",
                                 "DirectSound: Fake output 3", "DirectSound: Fake output 4"}));
    // A position in the list is not the index stored in the entry. The index counts within its own
    // kind: position 3 is the first DirectSound device and holds index 0, while position 2 is the
    // third wave device and holds index 2.
    SoundDeviceInfo info;
    getSoundDeviceInfo(3, &info);
    EXPECT_EQ(info.kind, SOUND_DEVICE_DIRECTSOUND);
    EXPECT_EQ(info.index, 0);
    getSoundDeviceInfo(2, &info);
    EXPECT_EQ(info.kind, SOUND_DEVICE_WAVE);
    EXPECT_EQ(info.index, 2);
    EXPECT_EXIT(getSoundDeviceInfo(8, &info), testing::ExitedWithCode(1),
                "getSoundDeviceInfo - invalid index");
    // The automatic choice: the default DirectSound device.
    selectSoundDevice(-1);
    // Output 1 is the default and three wave entries come first, so its DirectSound entry sits at
    // 3 + 1 = 4.
    EXPECT_EQ(getSelectedSoundDevice(), 4);
    selectSoundDevice(2);
    EXPECT_EQ(getSelectedSoundDevice(), 2);
    // Passing -1 does not force a new choice: a valid selection already made stays. The
    // out-of-range 8 below does fall back to the automatic choice, 4.
    selectSoundDevice(-1);
    EXPECT_EQ(getSelectedSoundDevice(), 2);
    selectSoundDevice(8);
    EXPECT_EQ(getSelectedSoundDevice(), 4);
    // The device has to be open for the next check. EXPECT_EXIT runs its statement in a child
    // process, so the exit does not end this test.
    ASSERT_EQ(openSoundDevice(), 1);
    EXPECT_EXIT(selectSoundDevice(0), testing::ExitedWithCode(1),
                "selectSoundDevice - device already open.");
}

// Each row holds rivals that only a later step would take, so the order of the steps is tested as
// well as the steps themselves. In row 1 the hardware mixing device wins at 2 although it is
// emulated and device 1 is a default that is not. In rows 2 and 3 the wave device at 0 is not
// emulated either, yet it is passed over, so those steps look at DirectSound devices only.
TEST(PickDefaultSoundDevice, TakesTheFirstOfFiveStepsThatFinds) {
    // kind (0 wave, 1 DirectSound), hardware mixing, default, emulated
    struct SDevice {
        int kind, hw, isDefault, emulated;
    };
    const struct {
        const char* step;
        std::vector<SDevice> devices;
        int expected;
    } cases[] = {
        {"1 hardware mixing", {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 0, 1}}, 2},
        {"2 default, not emulated", {{0, 0, 0, 0}, {1, 0, 1, 1}, {1, 0, 0, 0}, {1, 0, 1, 0}}, 3},
        {"3 not emulated", {{0, 0, 0, 0}, {1, 0, 1, 1}, {1, 0, 0, 0}}, 2},
        {"4 the first waveOut", {{1, 0, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}}, 1},
        {"5 device 0", {{1, 0, 1, 1}, {1, 0, 0, 1}}, 0},
        {"empty", {}, -1},
    };
    for (const auto& c : cases) {
        std::vector<SoundDeviceInfo> list;
        for (const SDevice& d : c.devices) {
            // The braces zero the fields that the table does not set, so no stray value can sway
            // the choice.
            SoundDeviceInfo info{};
            info.kind = d.kind;
            info.hwMixing = d.hw;
            info.isDefault = d.isDefault;
            info.emulated = d.emulated;
            list.push_back(info);
        }
        // For the empty row the count is 0 and the pointer has nothing behind it to read. The
        // answer must then be -1, not device 0.
        EXPECT_EQ(pickDefaultSoundDevice(list.data(), int(list.size())), c.expected) << c.step;
    }
}

TEST_F(DeviceChoiceTest, RecordingDevicesAreListedWithoutTheOutputList) {
    at::SFakeAudioConfig config;
    // No outputs at all, so the recording list has to be built without any help from the output
    // list.
    config.outputs = 0;
    config.captures = 3;
    reconfigureFakeAudio(config);
    EXPECT_EQ(getRecordingDeviceCount(), 3);
    SoundDeviceInfo info;
    getRecordingDeviceInfo(2, &info);
    EXPECT_STREQ(info.name, "WavIn: Fake capture 2");
    EXPECT_EQ(info.kind, SOUND_DEVICE_WAVE);
    EXPECT_EXIT(getRecordingDeviceInfo(3, &info), testing::ExitedWithCode(1),
                "getRecordingDeviceInfo - invalid index");
    // With nothing chosen yet, -1 settles on the first recording device.
    selectRecordingDevice(-1);
    EXPECT_EQ(getSelectedRecordingDevice(), 0);
    selectRecordingDevice(2);
    EXPECT_EQ(getSelectedRecordingDevice(), 2);
    ASSERT_EQ(openRecordingDevice(), 1);
    EXPECT_EQ(isRecordingDeviceOpen(), 1);
    ASSERT_EQ(closeRecordingDevice(), 1);
    EXPECT_EQ(isRecordingDeviceOpen(), 0);
    // Without outputs nothing is selected for output.
    EXPECT_EQ(getSoundDeviceCount(), 0);
    // The automatic choice has no device to fall back on here, so the selection stays at -1
    // instead of becoming 0.
    selectSoundDevice(-1);
    EXPECT_EQ(getSelectedSoundDevice(), -1);
}

TEST(ConvertSampleFormat, ConvertsWidthsChannelsRatesAndSigns) {
    const auto bytes = [](std::initializer_list<int> values) {
        std::vector<uint8_t> out;
        for (int v : values) out.push_back(uint8_t(v));
        return out;
    };
    // Stores each value low byte first, as 16-bit samples lie in memory; -5 becomes 0xFB, 0xFF.
    // Only the low 16 bits count, so 0x8000 and -32768 give the same two bytes and either may be
    // used for unsigned data.
    const auto words = [](std::initializer_list<int> values) {
        std::vector<uint8_t> out;
        for (int v : values) {
            out.push_back(uint8_t(v & 0xFF));
            out.push_back(uint8_t((v >> 8) & 0xFF));
        }
        return out;
    };
    // The source format and data come first, then the target format. The frames field counts
    // output frames, not input frames: the rate 2 to 5 row has two input frames and asks for five.
    struct SCase {
        const char* what;
        int bits, channels, rate, isSigned;
        std::vector<uint8_t> in;
        int toBits, toChannels, toRate, toSigned;
        int frames;
        std::vector<uint8_t> expected;
    };
    // Mixing to mono averages signed values and rounds down: 1000 and 3001 give 2000, and unsigned
    // 0x7F and 0x80 count as -1 and 0, giving -1, which is 0x7F again. Going to 16 bits keeps the
    // half that 8 bits would lose: 10 and 20 give 30 * 128, and -1 and 0 give -128. A rate change
    // repeats or skips frames without blending; output frame i takes input frame i * from / to, so
    // 2 to 5 reads 0, 0, 0, 1, 1.
    const SCase cases[] = {
        {"16-bit stereo to mono", 16, 2, 100, 1, words({1000, 3001, -4000, -2000}), 16, 1, 100, 1,
         2, words({2000, -3000})},
        {"16-bit mono to stereo", 16, 1, 100, 1, words({1234, -5}), 16, 2, 100, 1, 2,
         words({1234, 1234, -5, -5})},
        {"8-bit stereo to mono", 8, 2, 100, 1, bytes({10, 21, 0xF0, 0xF8}), 8, 1, 100, 1, 2,
         bytes({15, 0xF4})},
        {"8 to 16 bits", 8, 1, 100, 1, bytes({0x12, 0x80}), 16, 1, 100, 1, 2,
         words({0x1200, -32768})},
        {"8 to 16 bits, stereo to mono", 8, 2, 100, 1, bytes({10, 20}), 16, 1, 100, 1, 1,
         words({30 * 128})},
        {"16 to 8 bits", 16, 1, 100, 1, words({0x1234, -256}), 8, 1, 100, 1, 2,
         bytes({0x12, 0xFF})},
        {"16 to 8 bits, stereo to mono", 16, 2, 100, 1, words({0x1000, 0x3000}), 8, 1, 100, 1, 1,
         bytes({0x20})},
        {"unsigned 8 to signed 16", 8, 1, 100, 0, bytes({0x80, 0x00, 0xFF}), 16, 1, 100, 1, 3,
         words({0, -32768, 0x7F00})},
        {"rate 4 to 3: frames 0, 1, 2", 16, 1, 4, 1, words({1, 2, 3, 4}), 16, 1, 3, 1, 3,
         words({1, 2, 3})},
        {"rate 2 to 5: frames 0, 0, 0, 1, 1", 8, 1, 2, 1, bytes({7, 9}), 16, 1, 5, 1, 5,
         words({7 << 8, 7 << 8, 7 << 8, 9 << 8, 9 << 8})},
        {"stereo 8-bit unsigned to signed", 8, 2, 100, 0, bytes({0x80, 0x81, 0x00, 0xFF}), 8, 2,
         100, 1, 2, bytes({0x00, 0x01, 0x80, 0x7F})},
        {"16-bit signed to unsigned", 16, 1, 100, 1, words({0, 0x0102}), 16, 1, 100, 0, 2,
         words({0x8000, 0x8102})},
        {"no frames", 16, 1, 100, 1, words({5}), 8, 1, 100, 0, 0, bytes({0xAA})},
        // Unsigned channels on both sides of silence average to silence, not to full scale.
        {"8-bit unsigned stereo to mono", 8, 2, 100, 0, bytes({0x7F, 0x80, 0x80, 0x81, 0, 0xFF}), 8,
         1, 100, 0, 3, bytes({0x7F, 0x80, 0x7F})},
        {"8-bit unsigned stereo to signed mono", 8, 2, 100, 0, bytes({0x7F, 0x80, 0xFF, 0xFF}), 8,
         1, 100, 1, 2, bytes({0xFF, 0x7F})},
        {"8-bit unsigned stereo to 16-bit mono", 8, 2, 100, 0,
         bytes({0x7F, 0x80, 0x80, 0x80, 0x00, 0x00, 0xFF, 0xFF}), 16, 1, 100, 1, 4,
         words({-128, 0, -32768, 0x7F00})},
        {"8-bit unsigned stereo to unsigned 16-bit mono", 8, 2, 100, 0, bytes({0x7F, 0x80}), 16, 1,
         100, 0, 1, words({0x8000 - 128})},
        {"8-bit signed stereo to unsigned mono", 8, 2, 100, 1, bytes({0xFF, 0x00}), 8, 1, 100, 0, 1,
         bytes({0x7F})},
        {"16-bit unsigned stereo to mono", 16, 2, 100, 0, words({0x7FFF, -32768}), 16, 1, 100, 1, 1,
         words({-1})},
    };
    for (const SCase& c : cases) {
        // The 0xAA filling shows up any byte the conversion fails to write. It is also what the
        // "no frames" row expects to find untouched.
        std::vector<uint8_t> out(c.expected.size(), 0xAA);
        convertSampleFormat(c.bits, c.channels, c.rate, c.isSigned, c.in.data(), c.toBits,
                            c.toChannels, c.toRate, c.toSigned, out.data(), c.frames);
        EXPECT_EQ(out, c.expected) << c.what;
    }
    // In place with nothing to convert but the sign.
    std::vector<uint8_t> same = bytes({0x80, 0x7F});
    // Source and target are the same buffer. Width, channels and rate are equal, so each result
    // lands exactly on the sample it came from; the sign change only flips the top bit, 0x80 to
    // 0x00 and 0x7F to 0xFF.
    convertSampleFormat(8, 1, 100, 1, same.data(), 8, 1, 100, 0, same.data(), 2);
    EXPECT_EQ(same, bytes({0x00, 0xFF}));
}

// ---------------------------------------------------------------------------------------------
// The Sound section
// ---------------------------------------------------------------------------------------------

class SoundSettingsTest : public DeviceChoiceTest {
protected:
    // The settings code gets the path with a backslash, while write and read below use a forward
    // slash. Both must reach the same file, or the tests would load something other than what they
    // wrote.
    static constexpr const char* FILE = "system\\sound.ini";

    void SetUp() override {
        DeviceChoiceTest::SetUp();
        // The latency is global and outlives a test, so its value is kept here for TearDown to put
        // back.
        mLatency = getMaxSwSoundLatency();
    }
    void TearDown() override {
        // Closing comes first because enableHwSoundMixing ends the program when it is called while
        // a device is open.
        closeSoundDevice();
        setMaxSwSoundLatency(mLatency);
        enableHwSoundMixing(1);
        DeviceChoiceTest::TearDown();
    }

    // Callers pass only the key lines, each with its own line end. An empty string leaves the bare
    // section header, which is how the tests get a section with every key missing.
    static void write(const std::string& section) {
        testhome::writeFile("system/sound.ini", "[Sound]\n" + section);
    }
    static std::string read() { return testhome::readFile("system/sound.ini"); }
    static void load() {
        // A new CIniFile for each load and save, so none is still alive when a test rewrites or
        // reads the file.
        CIniFile ini(FILE, "Sound");
        loadSoundSettings(ini);
    }
    static void save() {
        CIniFile ini(FILE, "Sound");
        saveSoundSettings(ini);
    }

    float mLatency = 0.5f;
};

TEST_F(SoundSettingsTest, AnAbsentDeviceKeepsTheAutomaticChoice) {
    at::SFakeAudioConfig config;
    config.outputs = 2;
    config.defaultOutput = 1;
    reconfigureFakeAudio(config);
    selectSoundDevice(-1);
    // Two wave devices come first, so default output 1 is at 2 + 1 = 3. The load below must leave
    // this alone, since the name it finds matches no device.
    ASSERT_EQ(getSelectedSoundDevice(), 3);
    write("DeviceName=DirectSound: Gone\n");
    load();
    EXPECT_EQ(getSelectedSoundDevice(), 3);
    // A name that is in the list, in another case, selects its device.
    write("DeviceName=wavoutwrite: fake OUTPUT 1\n");
    load();
    EXPECT_EQ(getSelectedSoundDevice(), 1);
    // Loading closes the open device first.
    ASSERT_EQ(openSoundDevice(), 1);
    write("DeviceName=DirectSound: Fake output 0\n");
    load();
    // Loading leaves the device closed even though the new name was found; opening it again is up
    // to the caller.
    EXPECT_EQ(soundDevice(), nullptr);
    EXPECT_EQ(getSelectedSoundDevice(), 2);
}

TEST_F(SoundSettingsTest, LatencyIsClampedAndMissingKeysKeepTheirValues) {
    // Below the range, above it and inside it: 0 is raised to 0.05, 5 is lowered to 2, and 0.25
    // passes unchanged.
    const struct {
        const char* value;
        float expected;
    } cases[] = {{"0", 0.05f}, {"5", 2.0f}, {"0.25", 0.25f}};
    for (const auto& c : cases) {
        write(std::string("MaxSwLatency=") + c.value + "\n");
        load();
        EXPECT_FLOAT_EQ(getMaxSwSoundLatency(), c.expected) << c.value;
    }
    // Values other than the usual ones, so a load that reset missing keys to defaults would be
    // noticed. The 0.25 latency checked at the end is left over from the last row above.
    setSoundOutputMode(8, 1, 11025);
    setSfxChannelVol(1, 0.75f);
    write("");
    load();
    EXPECT_EQ(getSoundOutputBits(), 8);
    EXPECT_EQ(getSoundOutputRate(), 11025);
    EXPECT_EQ(getSfxChannelVol(1), 0.75f);
    EXPECT_FLOAT_EQ(getMaxSwSoundLatency(), 0.25f);
}

TEST_F(SoundSettingsTest, SavedKeysLoadBackAsTheyWere) {
    at::SFakeAudioConfig config;
    config.outputs = 2;
    config.captures = 2;
    reconfigureFakeAudio(config);
    // The keys checked below rest on this count: channels 0 to 2 are written and there must be no
    // SfxChannel3.
    ASSERT_EQ(getNumberOfSfxChannels(), 3);
    selectSoundDevice(1);
    enableHwSoundMixing(0);
    setMaxSwSoundLatency(1.5f);
    setSoundOutputMode(8, 1, 44100);
    setSoundMuted(1);
    enableSfxChannel(1, 0);
    setSfxChannelVol(2, 0.5f);
    // The recording device is put in the file by hand, neither loaded nor selected. Its line must
    // survive the save, which therefore may not drop or blank it.
    write("RecordingDeviceName=WavIn: Fake capture 1\n");
    save();
    const std::string saved = read();
    // The line end is part of each text searched for, so a longer value that merely starts the
    // same does not match.
    for (const char* line :
         {"DeviceName=WavOutWrite: Fake output 1\n", "Bits=8\n", "Channels=1\n", "Hz=44100\n",
          "HwMixingEnabled=0\n", "MaxSwLatency=1.5\n", "Mute=1\n", "SfxChannel0Enabled=1\n",
          "SfxChannel0Vol=1\n", "SfxChannel1Enabled=0\n", "SfxChannel2Vol=0.5\n",
          "RecordingDeviceName=WavIn: Fake capture 1\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << saved;
    EXPECT_EQ(saved.find("SfxChannel3"), std::string::npos);

    // Everything back to the defaults, then loaded from the file.
    selectSoundDevice(0);
    enableHwSoundMixing(1);
    setMaxSwSoundLatency(0.5f);
    setSoundOutputMode(16, 2, 22050);
    setSoundMuted(0);
    resetSoundDefaults();
    load();
    EXPECT_EQ(getSelectedSoundDevice(), 1);
    EXPECT_EQ(getSelectedRecordingDevice(), 1);
    EXPECT_EQ(isHwSoundMixingEnabled(), 0);
    EXPECT_FLOAT_EQ(getMaxSwSoundLatency(), 1.5f);
    EXPECT_EQ(getSoundOutputBits(), 8);
    EXPECT_EQ(getSoundOutputChannels(), 1);
    EXPECT_EQ(getSoundOutputRate(), 44100);
    EXPECT_EQ(soundMuted(), 1);
    EXPECT_EQ(isSfxChannelEnabled(1), 0);
    EXPECT_EQ(isSfxChannelEnabled(0), 1);
    EXPECT_EQ(getSfxChannelVol(2), 0.5f);
    save();
    // Saving what was just loaded must give the same text to the byte, so numbers such as 1.5 and
    // 0.5 do not drift from one save to the next.
    EXPECT_EQ(read(), saved);
    // The TearDown above restores only the latency and hardware mixing itself, so mute, channel
    // settings and output mode are put back here.
    setSoundMuted(0);
    resetSoundDefaults();
    setSoundOutputMode(16, 2, 22050);

    // Nothing to select: the device name is written empty.
    useFakeAudio(0, 0);
    write("");
    save();
    EXPECT_NE(read().find("DeviceName=\n"), std::string::npos) << read();
}

} // namespace
