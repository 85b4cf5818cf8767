// sounderror_test.cpp - the sound error report: the console line and the record of the sound
// error log in its order (user and computer from their stand-ins, the selected device or none,
// the output format), a log that cannot be opened, and whole records from two threads at once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audiotest.h"
#include "platform/platform.h"
#include "sound/sounddevices.h"
#include "sound/sounderror.h"
#include "sound/soundoutput.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"

using namespace soundtest;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::MatchesRegex;

namespace {

const std::string DASHES(64, '-');

// The log's records, each as its lines (the dash line left out); a record not opened by the dash
// line is kept as it is, so that a torn record shows.
std::vector<std::vector<std::string>> records() {
    const std::string text = testhome::readFile(SOUND_ERROR_LOG);
    std::vector<std::vector<std::string>> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line == DASHES || out.empty()) out.emplace_back();
        if (line != DASHES) out.back().push_back(line);
    }
    return out;
}

std::string hostName() {
    char name[256] = "";
    plat::hostName(name, sizeof name);
    return name;
}

// Sets or removes environment variables for one test and puts them back afterwards.
class CEnvironment {
public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        mSaved.push_back({name, old ? old : "", old != nullptr});
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~CEnvironment() {
        for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it) {
            if (it->present)
                setenv(it->name.c_str(), it->value.c_str(), 1);
            else
                unsetenv(it->name.c_str());
        }
    }

private:
    struct SSaved {
        std::string name, value;
        bool present;
    };
    std::vector<SSaved> mSaved;
};

class SoundErrorTest : public CSoundTest {};

} // namespace

TEST_F(SoundErrorTest, RecordReadsInOrderWithTheNamesStandInsAndTheSelectedDevice) {
    CEnvironment env;
    env.set("USERNAME", nullptr);
    env.set("USER", "tester");
    env.set("COMPUTERNAME", nullptr);
    // No output device at all: nothing selected.
    useFakeAudio(0, 0);
    selectSoundDevice(-1);
    ASSERT_EQ(getSelectedSoundDevice(), -1);
    ASSERT_EQ(setSoundOutputMode(8, 1, 11025), 1);
    logSoundError("bad thing %d\n", 7);
    // The null backend's output, selected by the automatic choice.
    plat::audiotest::useAudioBackend(plat::audiotest::eAudioBackendNull);
    forgetSoundDevicesForTest();
    selectSoundDevice(-1);
    const int selected = getSelectedSoundDevice();
    ASSERT_GE(selected, 0);
    SoundDeviceInfo info;
    getSoundDeviceInfo(selected, &info);
    ASSERT_EQ(setSoundOutputMode(16, 2, 44100), 1);
    env.set("USERNAME", "windows user");
    env.set("COMPUTERNAME", "BOX");
    logSoundError("second");

    const auto log = records();
    ASSERT_EQ(log.size(), 2u);
    const std::string time = "Time: [A-Z][a-z][a-z] [A-Z][a-z][a-z] [ 0-9][0-9] "
                             "[0-9][0-9]:[0-9][0-9]:[0-9][0-9] [0-9]+";
    EXPECT_THAT(log[0], ElementsAre("Msg: bad thing 7", "", MatchesRegex(time), "USERNAME: tester",
                                    "COMPUTERNAME: " + hostName(), "selectedDeviceIndex: -1",
                                    "No device selected.", "Bits: 8", "Channels: 1", "Hz: 11025"));
    EXPECT_THAT(log[1],
                ElementsAre("Msg: second", MatchesRegex(time), "USERNAME: windows user",
                            "COMPUTERNAME: BOX", "selectedDeviceIndex: " + std::to_string(selected),
                            "Device: " + std::string(info.name) + ".", "Bits: 16", "Channels: 2",
                            "Hz: 44100"));
    EXPECT_THAT(consoleLog(), HasSubstr("bad thing 7\n\n"));
    EXPECT_THAT(consoleLog(), HasSubstr("second\n"));
}

TEST_F(SoundErrorTest, WithoutAUserVariableTheLineIsLeftOut) {
    CEnvironment env;
    env.set("USERNAME", nullptr);
    env.set("USER", nullptr);
    logSoundError("nobody");
    const auto log = records();
    ASSERT_EQ(log.size(), 1u);
    for (const std::string& line : log[0]) EXPECT_EQ(line.rfind("USERNAME:", 0), std::string::npos);
    EXPECT_EQ(log[0][2], "COMPUTERNAME: " + hostName());
}

TEST_F(SoundErrorTest, ALogThatCannotBeOpenedLeavesOnlyTheConsoleLine) {
    // A folder of that name: the log cannot be opened for appending.
    std::filesystem::create_directories(testhome::hostFile(SOUND_ERROR_LOG));
    logSoundError("lost %s", "record");
    EXPECT_THAT(consoleLog(), HasSubstr("lost record\n"));
    EXPECT_TRUE(std::filesystem::is_directory(testhome::hostFile(SOUND_ERROR_LOG)));
    std::filesystem::remove(testhome::hostFile(SOUND_ERROR_LOG));
    logSoundError("kept");
    EXPECT_EQ(records().size(), 1u);
}

TEST_F(SoundErrorTest, TwoThreadsLeaveEveryRecordWhole) {
    constexpr int REPORTS = 1000;
    CEnvironment env;
    env.set("USERNAME", "someone");
    const auto report = [](char thread) {
        for (int i = 0; i < REPORTS; ++i) logSoundError("thread %c report %d", thread, i);
    };
    std::thread main(report, 'A');
    std::thread other(report, 'B');
    main.join();
    other.join();
    const auto log = records();
    ASSERT_EQ(log.size(), size_t(2 * REPORTS));
    int next[2] = {0, 0};
    for (const auto& record : log) {
        ASSERT_EQ(record.size(), 9u) << testing::PrintToString(record);
        ASSERT_THAT(record[0], MatchesRegex("Msg: thread [AB] report [0-9]+"));
        EXPECT_EQ(record[8], "Hz: 22050");
        // Each thread's records in the order it wrote them.
        const int thread = record[0][12] - 'A';
        EXPECT_EQ(record[0], "Msg: thread " + std::string(1, char('A' + thread)) + " report " +
                                 std::to_string(next[thread]));
        ++next[thread];
    }
    EXPECT_EQ(next[0], REPORTS);
    EXPECT_EQ(next[1], REPORTS);
}
