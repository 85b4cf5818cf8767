// soundfiletools_test.cpp - the sound file tools: the test play of one sample on the null device
// with the sound thread running; the MP3 length written into its ".sfx" (against the reference
// decoder's frame count, with the definition's other lines kept, and the fatal stops in child
// processes leaving the definition as it was); and the check of the sound folder, with its list
// of problems (golden image) and its two boxes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "platform/audiotest.h"
#include "sound/sample.h"
#include "sound/samplefile.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "sound/sounddevices.h"
#include "sound/sounderror.h"
#include "sound/soundfiletools.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/sound/mp3test.h"
#include "tests/support/soundtest.h"
#include "tests/support/golden.h"
#include "tests/support/heard.h"
#include "tests/support/testhome.h"
#include "tests/ui/edtools_testutil.h"

using namespace soundtest;
using testing::HasSubstr;
using testing::Not;
using namespace std::string_literals;

namespace {

constexpr int KEY_ESCAPE = 1;

// A WAV of `seconds` of a ramp, 16-bit stereo at 22,050 Hz.
std::string wavOf(double seconds) {
    return makeWav(16, 2, 22050, rampPcm(16, 2, int(22050 * seconds)));
}

// An MP3 of a second of tones from lame.
const std::string& lameMp3() {
    static const std::string mp3 =
        mp3test::lameEncode(mp3test::tonesWithSweep(22050, 2, 1.0), 22050, 2, {"-b", "64"});
    return mp3;
}

// The frames the reference decoder makes of it.
int32_t referenceFrames(const std::string& mp3, int channels) {
    return int32_t(mp3test::referenceDecode(mp3).size() / size_t(channels));
}

// ---------------------------------------------------------------------------------------------
// The test play
// ---------------------------------------------------------------------------------------------

class TestPlayTest : public CSoundTest {
protected:
    // The automatic choice of the null backend's devices, opened and started: its sound thread
    // runs, and the output plays at the real-time pace.
    void startNullOutput() {
        plat::audiotest::useAudioBackend(plat::audiotest::eAudioBackendNull);
        forgetSoundDevicesForTest();
        selectSoundDevice(-1);
        ASSERT_EQ(openSoundDevice(), 1);
        ASSERT_EQ(soundStart(), 1);
    }
};

TEST_F(TestPlayTest, PlaysToTheEndOrReportsWhyNot) {
    writeSound("a.wav", wavOf(1.0));
    writeSound("loop.wav", wavOf(2.0));
    writeSound("loop.klp", "1");
    writeSound("b.mp3", lameMp3());
    storeMp3LengthInSfx("sound\\b.mp3");
    startNullOutput();
    struct SCase {
        const char* name;
        const char* expected; // null: played
        bool escape = false;
        bool channelOff = false;
    } cases[] = {
        {"a.wav", nullptr},
        {"loop.wav", nullptr}, // returns when the position wraps
        {"b.mp3", nullptr},    // through the decoder
        {"a.wav", "Canceled", true},
        {"missing.wav", "Can't get sample info for missing.wav"},
        {"a.wav", "Error playing a.wav", false, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.escape) gKeyboard->pressKey(KEY_ESCAPE);
        enableSfxChannel(0, c.channelOff ? 0 : 1);
        const char* result = testPlaySample(c.name);
        gKeyboard->releaseKey(KEY_ESCAPE);
        if (c.expected)
            EXPECT_STREQ(result, c.expected);
        else
            EXPECT_EQ(result, nullptr) << result;
        // The test sound is gone, also the looping one and the one cancelled.
        EXPECT_EQ(countPlayingSfx(), 0);
    }
    enableSfxChannel(0, 1);
}

// Each tested sound reaches the device whole, in order, before output stops as the folder check
// stops it: the fake backend plays the DirectSound device's ring at the real-time pace and
// records what it played. The sounds are the same as the software test device mixes them
// offline, ten times faster from (0, 0, 20).
TEST_F(TestPlayTest, EachSoundIsHeardWholeBeforeOutputStops) {
    writeSound("a.wav", wavOf(0.5));
    writeSound("b.mp3", lameMp3());
    storeMp3LengthInSfx("sound\\b.mp3");
    // Offline: the mixer alone, as a test play places the sound.
    std::vector<std::vector<uint8_t>> offline;
    for (const char* name : {"b.mp3", "a.wav"}) {
        mSoftware.blockFrames = mSoftware.pullFrames = 1392;
        mSoftware.pcm.clear();
        ASSERT_EQ(adoptSoundDevice(&mSoftware), 1);
        ASSERT_EQ(soundStart(), 1);
        setListenerPos(0.0, 0.0, 0.0);
        setListenerOrient(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
        pushSfxOptions();
        setNextSfxPos(0.0, 0.0, 20.0);
        setNextSfxFreq(10.0f);
        ASSERT_NE(startSfx(name), 0u);
        popSfxOptions();
        for (int i = 0; i < 8; ++i) soundThreadPoll();
        ASSERT_EQ(closeSoundDevice(), 1);
        offline.push_back(mSoftware.pcm);
    }
    // Played through the device, then output stops at once.
    plat::audiotest::setFakeAutoPlay(true);
    forgetSoundDevicesForTest();
    selectSoundDevice(-1);
    ASSERT_EQ(openSoundDevice(), 1);
    ASSERT_EQ(soundStart(), 1);
    EXPECT_EQ(testPlaySample("b.mp3"), nullptr);
    EXPECT_EQ(testPlaySample("a.wav"), nullptr);
    ASSERT_EQ(soundStop(), 1);
    const std::vector<uint8_t> played = plat::audiotest::fakePlayed();
    plat::audiotest::setFakeAutoPlay(false);
    const std::vector<heard::SSound> sounds = heard::sounds(played, 2);
    ASSERT_EQ(sounds.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "b.mp3" : "a.wav");
        const std::vector<heard::SSound> expected = heard::sounds(offline[i], 2);
        ASSERT_EQ(expected.size(), 1u);
        ASSERT_TRUE(expected[0].ended);
        EXPECT_TRUE(sounds[i].ended);
        ASSERT_EQ(sounds[i].frames, expected[0].frames);
        EXPECT_EQ(heard::values(played, 2, sounds[i]), heard::values(offline[i], 2, expected[0]));
    }
}

// ---------------------------------------------------------------------------------------------
// The MP3 length tool
// ---------------------------------------------------------------------------------------------

class StoreLengthTest : public CSoundTest {};

TEST_F(StoreLengthTest, WritesTheFrameCountAndKeepsTheOtherLines) {
    const std::string mp3 = lameMp3();
    const int32_t frames = referenceFrames(mp3, 2);
    ASSERT_GT(frames, 22050);
    const std::string length = "length = " + std::to_string(frames) + "\n";
    struct SCase {
        const char* before; // null: no definition
        std::string after;
    } cases[] = {
        {nullptr, length},
        {"refDist = 10\n// note\nLENGTH = 5 // old\n", "refDist = 10\n// note\n" + length},
        {"  lengt=9\nloop\n", length + "loop\n"},
        {"refDist = 10\r\n// note\r\n", "refDist = 10\n// note\n" + length},
        {"refDist = 10", "refDist = 10\n" + length},
        {"// length = 3\nloop\n", "// length = 3\nloop\n" + length},
        {"", length},
    };
    testhome::writeFile("srcsound/b.mp3", mp3);
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.before ? c.before : "(none)");
        std::filesystem::remove(testhome::hostFile("srcsound/b.sfx"));
        if (c.before) testhome::writeFile("srcsound/b.sfx", c.before);
        storeMp3LengthInSfx("srcsound\\b.mp3");
        EXPECT_EQ(testhome::readFile("srcsound/b.sfx"), c.after);
        EXPECT_FALSE(testhome::exists("srcsound/b.sfx.tmp"));
    }
    // A line longer than a piece is kept as pieces of 299 characters.
    const std::string comment = "// " + std::string(397, 'x');
    testhome::writeFile("srcsound/b.sfx", comment + "\n");
    storeMp3LengthInSfx("srcsound\\b.mp3");
    EXPECT_EQ(testhome::readFile("srcsound/b.sfx"),
              comment.substr(0, 299) + "\n" + comment.substr(299) + "\n" + length);
    // A line holding a NUL byte is reported with its line number and kept byte for byte, and
    // so is the empty line after it.
    const std::string withNul = "a\0b\n\nlength = 1\n"s;
    testhome::writeFile("srcsound/b.sfx", withNul);
    storeMp3LengthInSfx("srcsound\\b.mp3");
    EXPECT_EQ(testhome::readFile("srcsound/b.sfx"), "a\0b\n\n"s + length);
    EXPECT_THAT(consoleLog(), HasSubstr("line 1 of srcsound\\b.sfx holds a NUL byte"));
    // Past a long line the count goes by lines, not pieces; a NUL in the length line's comment
    // leaves it the length line.
    testhome::writeFile("srcsound/b.sfx", comment + "\n" + "x\0\r\nlength = 2 //\0\n"s);
    storeMp3LengthInSfx("srcsound\\b.mp3");
    EXPECT_EQ(testhome::readFile("srcsound/b.sfx"),
              comment.substr(0, 299) + "\n" + comment.substr(299) + "\n" + "x\0\n"s + length);
    EXPECT_THAT(consoleLog(), HasSubstr("line 2 of srcsound\\b.sfx holds a NUL byte"));
    EXPECT_THAT(consoleLog(), HasSubstr("line 3 of srcsound\\b.sfx holds a NUL byte"));
    // The sample reads the length back.
    writeSound("r.mp3", mp3);
    storeMp3LengthInSfx("sound\\r.mp3");
    SampleInfo info;
    copyString(info.name, sizeof info.name, "r.mp3");
    ASSERT_EQ(getSampleInfo(&info), 1);
    EXPECT_EQ(info.length, frames);
}

TEST_F(StoreLengthTest, AStreamWithoutFramesGetsNoLengthAndIsReported) {
    testhome::writeFile("srcsound/noise.mp3", std::string(3000, '\x55'));
    testhome::writeFile("srcsound/noise.sfx", "refDist = 10\n");
    storeMp3LengthInSfx("srcsound\\noise.mp3");
    EXPECT_EQ(testhome::readFile("srcsound/noise.sfx"), "refDist = 10\n");
    testhome::writeFile("srcsound/silent.mp3", std::string(3000, '\x55'));
    storeMp3LengthInSfx("srcsound\\silent.mp3");
    EXPECT_FALSE(testhome::exists("srcsound/silent.sfx"));
    EXPECT_THAT(
        testhome::readFile(SOUND_ERROR_LOG),
        HasSubstr("Msg: storeMp3LengthInSfx - no MPEG audio frames in srcsound\\noise.mp3"));
    EXPECT_THAT(consoleLog(), HasSubstr("no MPEG audio frames in srcsound\\silent.mp3"));
}

TEST_F(StoreLengthTest, FatalStopsLeaveTheDefinitionAsItWas) {
    testhome::CTempFolder folder;
    testhome::writeFile(
        folder.file("in.wav"),
        makeWav(16, 2, 44100, mp3test::pcmOf(mp3test::tonesWithSweep(44100, 2, 0.3))));
    mp3test::runTool({"twolame", "--quiet", folder.file("in.wav"), folder.file("out.mp2")});
    testhome::writeFile("srcsound/layer2.mp3", testhome::readFile(folder.file("out.mp2")));
    testhome::writeFile("srcsound/b.mp3", lameMp3());
    const std::string twoLengths = "length = 5\r\nrefDist = 10\nLength=7 // again\n";
    const std::string kept = "refDist = 10\n";
    testhome::writeFile("srcsound/layer2.sfx", kept);
    testhome::writeFile("srcsound/b.sfx", twoLengths);
    struct SCase {
        const char* path;
        const char* fatal;
    } cases[] = {
        {"srcsound\\b.mp3", "Multiple 'length' statements found in srcsound\\b.sfx"},
        {"srcsound\\layer2.mp3",
         "MPEG Layer 2 - pick_table - can't load tables!  File: srcsound\\layer2.mp3"},
        {"srcsound\\missing.mp3", "Can't open srcsound\\missing.mp3"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.path);
        const testhome::SChildRun run = testhome::runForked([&] {
            storeMp3LengthInSfx(c.path);
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_THAT(run.err, HasSubstr(c.fatal));
    }
    EXPECT_EQ(testhome::readFile("srcsound/b.sfx"), twoLengths);
    EXPECT_EQ(testhome::readFile("srcsound/layer2.sfx"), kept);
    EXPECT_FALSE(testhome::exists("srcsound/missing.sfx"));
    EXPECT_FALSE(testhome::exists("srcsound/b.sfx.tmp"));
}

// ---------------------------------------------------------------------------------------------
// The check of the sound folder
// ---------------------------------------------------------------------------------------------

// The editor toolkit on the headless display with the sound system reset; the software test
// device plays with its sound thread, faster than real time.
class FolderCheckTest : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        resetSoundSystem();
        gEdToolsState.messages[eEdError][0] = 0;
        gEdToolsState.messages[eEdMessage][0] = 0;
    }
    void TearDown() override {
        closeSoundSystem();
        CToolkitTest::TearDown();
    }
    void adoptDevice() {
        mDevice.threadPeriod = 0.002;
        mDevice.pullFrames = 2048;
        ASSERT_EQ(adoptSoundDevice(&mDevice), 1);
    }
    // Runs the check; Escape arrives at frame `escapeFrame`.
    void check(int escapeFrame) {
        script({{escapeFrame, "key 1"}});
        findOrphanedSfxFiles();
        EXPECT_EQ(gEdToolsState.windowCount, 0);
        EXPECT_EQ(soundActive(), 0);
    }

    CSoftwareDevice mDevice;
};

TEST_F(FolderCheckTest, NoSoundFilesSayThereIsNothingToCheck) {
    // Without the folder, and with a folder of other files only: nothing is played or listed.
    adoptDevice();
    for (bool folder : {false, true}) {
        if (folder) testhome::writeFile("sound/readme.txt", "no sounds here");
        check(5);
        EXPECT_STREQ(gEdToolsState.messages[eEdMessage],
                     "No sound files to check: the folder sound holds no .sfx, .mp3 or .wav file")
            << folder;
        EXPECT_STREQ(gEdToolsState.messages[eEdError], "") << folder;
        EXPECT_EQ(mDevice.polls, 0) << folder;
    }
}

TEST_F(FolderCheckTest, WithoutOutputNothingIsPlayed) {
    writeSound("a.wav", wavOf(0.5));
    check(5);
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "Can't start sound output to test sounds");
    EXPECT_EQ(mDevice.polls, 0);
}

TEST_F(FolderCheckTest, GoodFilesGiveTheBox) {
    writeSound("a.wav", wavOf(0.5));
    writeSound("a.sfx", "refDist = 10\n");
    writeSound("b.mp3", lameMp3());
    storeMp3LengthInSfx("sound\\b.mp3");
    adoptDevice();
    check(60);
    EXPECT_STREQ(gEdToolsState.messages[eEdMessage], "No sound file problems found");
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "");
    EXPECT_GT(mDevice.polls, 0);
}

TEST_F(FolderCheckTest, ProblemsAreListed) {
    writeSound("b.mp3", lameMp3());
    storeMp3LengthInSfx("sound\\b.mp3");
    writeSound("c.mp3", lameMp3());
    writeSound("c.wav", wavOf(0.5));
    writeSound("d.sfx", "loop\n");
    writeSound("e.mp3", lameMp3());
    writeSound("e.sfx", "length = 1000\n");
    ASSERT_EQ(setFileTime("sound\\e.sfx", getFileTime("sound", "e.mp3") - 60), 1);
    std::string bad = makeWav(16, 2, 22050, rampPcm(16, 2, 100));
    bad[28] ^= 0x40; // a byte rate that fits neither width
    writeSound("bad.wav", bad);
    adoptDevice();
    check(60);
    EXPECT_STREQ(gEdToolsState.messages[eEdMessage], "");
    // The pick list of exactly the five problems, in the order found.
    golden::expectImage("sound/folder_check_problems", 274, 132, shownRect(184, 174, 457, 305));
    EXPECT_THAT(testhome::readFile(SOUND_ERROR_LOG),
                HasSubstr("Msg: WAV file is invalid: Invalid bytes/sec value"));
}

} // namespace
