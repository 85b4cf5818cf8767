// pod_replay_test.cpp - replays a corpus of damaged pod.ini files through the mount table. Each
// input runs in this process, as the fuzz targets run theirs, and must either mount or stop
// through the fatal report (which then ends only that input), never crash and never trip a
// sanitizer.
#include "foundation/pod.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/foundation/podfile_testwriter.h"
#include "tests/support/replay.h"
#include "tests/support/testhome.h"
#include "tests/support/textdamage.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

namespace fs = std::filesystem;

using testhome::writeFile;

// The corpus: hand-made damage first, then seeded mutations of a good pod.ini.
std::vector<std::string> corpus() {
    std::vector<std::string> inputs = {
        "",
        "\n\n\n",
        "3",
        "3\n",
        "-3\na.pod\n",
        "2147483648\na.pod\n",
        "999999999\na.pod\n",
        "0x2\na.pod\nb.pod\n",
        "2 a.pod b.pod",
        "2\r\na.pod\r\nb.pod\r\n",
        "2\na.pod",
        std::string("2\na.pod\0b.pod\n", 14),
        std::string("\0\0\0\0", 4),
        "1\n" + std::string(255, 'a'),
        "1\n" + std::string(256, 'a'),
        "1\n" + std::string(100000, 'a'),
        "1\n" + std::string(100000, ' ') + "a.pod",
        "1\n/\n",
        "1\n..\\..\\..\\..\\..\\..\\etc\\passwd\n",
        "1\nC:\\windows\\x.pod\n",
        "1\nbroken.pod\n",
        "1\nempty.pod\n",
        "1\nsystem\n",
        "2\ncycle1.pod\ncycle2.pod\n",
        "1\nneedy.pod\n",
        "101\n" +
            [] {
                std::string s;
                for (int i = 0; i < 101; ++i) s += "a.pod\n";
                return s;
            }(),
    };
    const std::string good = "4\na.pod\nb.pod\nA.POD\nsub\\c.pod\n";
    const char alphabet[] = {'0', '1',  '9', '-', '+', ' ', '\n', '\r',       '\t',      '\0',
                             'x', '\\', '/', '.', ':', '*', '?',  char(0xFF), char(0x80)};
    const textdamage::SDamage damage = {{alphabet, sizeof alphabet}, 4, 4, 300, 'q', false};
    for (std::string& copy : textdamage::damagedCopies(good, damage, 80, 20260501))
        inputs.push_back(std::move(copy));
    return inputs;
}

class PodIniReplayTest : public testing::Test {
protected:
    void SetUp() override {
        std::vector<podwriter::SMember> members = podwriter::sampleMembers();
        writeFile("a.pod", podwriter::buildPod2(members));
        writeFile("b.pod", podwriter::buildPod3(members, 10, {{"a.pod", 1, 0}}));
        fs::create_directories(testhome::hostFile("sub"));
        writeFile("sub/c.pod", podwriter::buildPod1(members));
        writeFile("cycle1.pod", podwriter::buildPod3(members, 1, {{"cycle2", 1, 0}}));
        writeFile("cycle2.pod", podwriter::buildPod3(members, 1, {{"cycle1", 1, 0}}));
        writeFile("needy.pod", podwriter::buildPod3(members, 1, {{"nowhere.pod", 0, 1}}));
        std::string broken = podwriter::buildPod2(members);
        broken[88] = char(0xFF); // member count
        writeFile("broken.pod", broken);
        writeFile("empty.pod", "");
        fs::create_directories(testhome::hostFile("system"));
    }
};

TEST_F(PodIniReplayTest, DamagedPodIniMountsOrStopsCleanly) {
    const replay::SOutcomes outcomes = replay::replayFiles("pod.ini", "pod.ini", corpus(), [] {
        CMorvexPod pods;
        pods.readPodIni();
        pods.dismountAll();
    });
    // The corpus reaches both outcomes.
    EXPECT_GT(outcomes.finished, 5);
    EXPECT_GT(outcomes.stopped, 5);
}

} // namespace
