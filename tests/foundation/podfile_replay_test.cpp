// podfile_replay_test.cpp - replay driver for the archive reader: valid archives of every
// variant are damaged in the test (every truncation, bit flips, extreme counts and offsets,
// seeded random corruption) and each image runs through every archive reader. The run is clean
// when no image crashes, trips the sanitizers or breaks an invariant of an opened archive.
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/foundation/podfile_exercise.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

using namespace podwriter;

namespace {

// Standard error goes to /dev/null while the images run.
class CQuietStderr {
public:
    CQuietStderr() {
        std::fflush(stderr);
        mSaved = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~CQuietStderr() {
        std::fflush(stderr);
        dup2(mSaved, 2);
        close(mSaved);
    }

private:
    int mSaved;
};

struct SSeed {
    const char* name;
    const char* file;
};

void PrintTo(const SSeed& s, std::ostream* out) { *out << s.name; }

std::string seedBytes(const std::string& name) {
    std::vector<SMember> members = {{"ART\\DOOR.RAW", "door", 10},
                                    {"art\\door.raw", "duplicate under the comparison", 11},
                                    {"SOUND\\_X.WAV", "", 12}};
    if (name == "first") return buildPod1(members);
    if (name == "pod2")
        return buildPod2(members, {{"ann", 1, ePodAuditAdd, "ART\\DOOR.RAW", 0, 0, 1, 4}});
    if (name == "pod3")
        return buildPod3(members, 7, {{"base.pod", 1, 1}},
                         {{"bob", 2, ePodAuditChange, "SOUND\\_X.WAV", 1, 1, 2, 0}});
    return buildEpd(members);
}

// The damaged images of one valid archive.
std::vector<std::string> corpus(const std::string& valid) {
    std::vector<std::string> images;
    images.push_back(valid);
    for (size_t length = 0; length < valid.size(); ++length)
        images.push_back(valid.substr(0, length));
    for (size_t at = 0; at < valid.size(); ++at) {
        std::string flipped = valid;
        flipped[at] = char(flipped[at] ^ (1 << (at % 8)));
        images.push_back(flipped);
    }
    const uint32_t extremes[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 99999, 100000,
                                 uint32_t(valid.size()), uint32_t(valid.size() - 1), 0x40000000};
    for (size_t at = 0; at + 4 <= valid.size() && at < 1200; at += 4)
        for (uint32_t value : extremes) {
            std::string image = valid;
            set32(image, at, value);
            images.push_back(image);
        }
    std::mt19937 random(12345);
    for (int n = 0; n < 300; ++n) {
        std::string image = valid;
        int changes = 1 + int(random() % 8);
        for (int c = 0; c < changes; ++c) image[random() % image.size()] = char(random());
        images.push_back(image);
    }
    return images;
}

class PodReplayTest : public testing::TestWithParam<SSeed> {
protected:
    // The exercise's file hook goes with the test: the tests after look files up without it.
    void SetUp() override {
        resetFileInfoHooksForTest();
        addGetFileInfoHook(podexercise::exerciseHook);
    }
    void TearDown() override { resetFileInfoHooksForTest(); }
};

TEST_P(PodReplayTest, DamagedArchivesNeverCrashOrReadOutside) {
    testhome::clearProgramFolder();
    const std::string valid = seedBytes(GetParam().name);
    ASSERT_EQ(podexercise::exercise(valid, GetParam().file), "");
    {
        CPodFile pod;
        ASSERT_EQ(pod.openPodFile(GetParam().file), 1) << "the seed must be valid";
    }
    int opened = 0, index = 0;
    std::vector<std::string> problems;
    {
        CQuietStderr quiet;
        for (const std::string& image : corpus(valid)) {
            std::string problem = podexercise::exercise(image, GetParam().file);
            if (!problem.empty()) problems.push_back(std::to_string(index) + ": " + problem);
            CPodFile pod;
            opened += pod.openPodFile(GetParam().file);
            ++index;
        }
    }
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? "" : problems.front());
    EXPECT_GT(opened, 0);
    std::printf("%s: %d images, %d opened\n", GetParam().name, index, opened);
}

INSTANTIATE_TEST_SUITE_P(Variants, PodReplayTest,
                         testing::Values(SSeed{"first", "a.pod"}, SSeed{"pod2", "a.pod"},
                                         SSeed{"pod3", "a.pod"}, SSeed{"epd", "a.epd"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
