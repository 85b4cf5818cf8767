// podbuild_test.cpp - the archive writer without any window: the joined CRC, the bytes of an
// archive against the format's tables (tests/foundation/podfile_testwriter.h), and failures
// that leave the old archive and no temporary file.
#include "foundation/podbuild.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/foundation/podfile_testwriter.h"
#include "tests/support/testhome.h"

namespace {

// Checks the archive writer from three sides: the CRC of two joined pieces, the exact bytes of a
// finished archive, and what is left on the disk after a build fails. The CRC test works in memory
// alone. The other two use the PodWriter fixture, which writes source files into a temporary
// folder, and call writePod2Archive with hostPodBuildIo. The good archive is compared with one
// that podwriter::buildPod2 makes independently from the same members and trail.
TEST(PodBuild, JoinedCrcsEqualTheCrcOfTheWhole) {
    std::mt19937 rng(1125);
    for (int round = 0; round < 200; ++round) {
        // The first round forces an empty second piece, where joining must give back the first CRC
        // unchanged.
        std::string a(rng() % 300, '\0'), b(round == 0 ? 0 : rng() % 70000, '\0');
        for (char& c : a) c = char(rng());
        for (char& c : b) c = char(rng());
        const uint32_t crcA = crcAddBuffer(a.data(), a.size(), POD_CRC_INIT);
        const uint32_t crcB = crcAddBuffer(b.data(), b.size(), POD_CRC_INIT);
        // The expected value carries on over b from crcA, while crcConcat gets just the two CRCs
        // and the length of b.
        EXPECT_EQ(crcConcat(crcA, crcB, b.size()), crcAddBuffer(b.data(), b.size(), crcA))
            << a.size() << " + " << b.size();
    }
}

class PodWriter : public testing::Test {
protected:
    std::string file(const std::string& name) const { return mFolder.file(name); }
    SPodBuildMember member(const std::string& name, const std::string& bytes, int32_t time) {
        // The counter gives each member its own source file, even when names repeat.
        const std::string path = file("src_" + std::to_string(mSources++));
        testhome::writeFile(path, bytes);
        return {name, path, int32_t(bytes.size()), time};
    }
    testhome::CTempFolder mFolder;
    int mSources = 0;
};

TEST_F(PodWriter, WritesTheFormatsBytesWithTheTrail) {
    SPodBuildInput input;
    input.members = {member("ART\\A.RAW", "alpha", 100), member("ART\\B.RAW", "", 200),
                     member("DATA\\C.TXT", std::string(70000, 'c'), 300)};
    input.volumeName = "volume";
    input.userName = "builder";
    input.buildTime = 5000;
    input.target = file("OUT.POD");
    // The fields are name, time, size and CRC. A.RAW has a new time but the same contents, so it
    // counts as unchanged; B.RAW shrank from 3 bytes to none, GONE.RAW is missing from the new
    // list and C.TXT is new.
    input.oldMembers = {{"art\\a.raw", 90, 5, podwriter::referenceCrc("alpha")},
                        {"ART\\B.RAW", 80, 3, 1234},
                        {"ART\\GONE.RAW", 70, 9, 1}};
    SPodAuditRecord old = {};
    std::snprintf(old.user, sizeof old.user, "%s", "before");
    old.time = 10;
    std::snprintf(old.member, sizeof old.member, "%s", "ART\\GONE.RAW");
    input.oldAudit = {old};

    std::vector<int64_t> progress;
    SPodBuildProgress report;
    report.member = [](void* context, int64_t done, int64_t total) {
        auto* seen = static_cast<std::vector<int64_t>*>(context);
        seen->push_back(done);
        EXPECT_EQ(total, 70005);
    };
    report.context = &progress;
    const SPodBuildResult result = writePod2Archive(input, hostPodBuildIo(), &report);
    ASSERT_EQ(result.error, ePodBuildDone) << result.file;
    // The callback comes before each member with the bytes done so far: 0, then 5 after "alpha",
    // and 5 again after the empty B.RAW. The full 70005 is never reported as done.
    EXPECT_EQ(progress, (std::vector<int64_t>{0, 5, 5}));
    EXPECT_EQ(result.added, 1);
    EXPECT_EQ(result.removed, 1);
    EXPECT_EQ(result.changed, 1);
    EXPECT_EQ(result.dataBytes, 70005);

    // The old trail is kept in front, followed by the removal (1), the change (2) and the addition
    // (0), each stamped with the builder's name and the build time.
    const std::string expected =
        podwriter::buildPod2({{"ART\\A.RAW", "alpha", 100},
                              {"ART\\B.RAW", "", 200},
                              {"DATA\\C.TXT", std::string(70000, 'c'), 300}},
                             {{"before", 10, 0, "ART\\GONE.RAW", 0, 0, 0, 0},
                              {"builder", 5000, 1, "ART\\GONE.RAW", 70, 9, 0, 0},
                              {"builder", 5000, 2, "ART\\B.RAW", 80, 3, 200, 0},
                              {"builder", 5000, 0, "DATA\\C.TXT", 0, 0, 300, 70000}},
                             "volume");
    EXPECT_EQ(testhome::readFile(input.target), expected);
    EXPECT_EQ(result.podSize, int64_t(expected.size()));
    EXPECT_FALSE(testhome::exists(input.target + ".tmp"));
}

TEST_F(PodWriter, AFailedBuildLeavesTheOldArchiveAndNoTemporaryFile) {
    testhome::writeFile(file("OUT.POD"), "the old archive");
    SPodBuildInput input;
    // The first source is good and the second missing, so the failure comes from a later member of
    // the list.
    input.members = {member("A", "aaaa", 1), {"B", file("missing"), 4, 1}};
    input.target = file("OUT.POD");
    SPodBuildResult result = writePod2Archive(input, hostPodBuildIo(), nullptr);
    EXPECT_EQ(result.error, ePodBuildCannotOpen);
    EXPECT_EQ(result.file, file("missing"));
    EXPECT_EQ(testhome::readFile(input.target), "the old archive");
    EXPECT_FALSE(testhome::exists(input.target + ".tmp"));

    // A source shorter than its listed size is a read error.
    input.members[1] = member("B", "bb", 1);
    // The file holds 2 bytes while 4 are promised.
    input.members[1].size = 4;
    result = writePod2Archive(input, hostPodBuildIo(), nullptr);
    EXPECT_EQ(result.error, ePodBuildReadError);
    EXPECT_EQ(testhome::readFile(input.target), "the old archive");

    // An archive whose offsets would pass 2 GB is refused before anything is written.
    input.members[1].size = INT32_MAX - 100;
    result = writePod2Archive(input, hostPodBuildIo(), nullptr);
    EXPECT_EQ(result.error, ePodBuildTooLarge);
    EXPECT_FALSE(testhome::exists(input.target + ".tmp"));

    // No folder for the temporary file.
    input.members.pop_back();
    // Only the good first member is left, which makes the missing folder the one possible cause of
    // failure.
    input.target = file("nowhere/OUT.POD");
    result = writePod2Archive(input, hostPodBuildIo(), nullptr);
    EXPECT_EQ(result.error, ePodBuildCannotCreate);
}

} // namespace
