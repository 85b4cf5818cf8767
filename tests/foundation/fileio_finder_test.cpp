// fileio_finder_test.cpp - CFileFinder: wildcard searches, the end of a search, attribute bits,
// sizes and the time conversion (local wall time read back with daylight saving off).
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/fileio.h"
#include "tests/support/testhome.h"

// The tests put real files into the program folder and search them with CFileFinder, where
// findFirst starts a search and open steps to the next entry. Fatal stops are checked through
// gtfo.txt, which the child process leaves in that folder for the parent to read.
GRIM_TEST_PROGRAM_FOLDER();

namespace fs = std::filesystem;
using testhome::hostFile;
using testhome::writeFile;

namespace {

class FileFinderTest : public testing::Test {
protected:
    void SetUp() override { testhome::clearProgramFolder(); }
    // TZ belongs to the whole process, so a zone set by one test would otherwise reach the tests
    // after it. This also runs when an ASSERT has ended the test.
    void TearDown() override { setZone(nullptr); }

    static void setZone(const char* zone) {
        if (zone) setenv("TZ", zone, 1);
        else unsetenv("TZ");
        // Makes the C library read TZ again; without it a changed zone might not reach the local
        // time functions.
        tzset();
    }

    static std::vector<std::string> names(const char* pattern) {
        std::vector<std::string> found;
        CFileFinder finder;
        // The name is copied before open steps on, because the finder reuses that field for the
        // next entry.
        for (int more = finder.findFirst(pattern); more; more = finder.open())
            found.push_back(finder.name);
        return found;
    }

    static void touch(const std::string& relative, std::time_t utc) {
        writeFile(relative, "x");
        // The stamp has to be set after the write, which itself changes the file's time.
        fs::last_write_time(hostFile(relative),
                            std::chrono::file_clock::from_sys(
                                std::chrono::system_clock::from_time_t(utc)));
    }
};

TEST_F(FileFinderTest, AWildcardFindsFilesWithoutRegardToCase) {
    writeFile("x.pod", "pod");
    writeFile("notes.txt", "t");
    CFileFinder finder;
    ASSERT_EQ(finder.findFirst("*.POD"), 1);
    // The name comes back as it is spelled on the disk, not as in the pattern.
    EXPECT_STREQ(finder.name, "x.pod");
    EXPECT_EQ(finder.size, 3);
    EXPECT_EQ(finder.attributes, eAttrArchive);
    EXPECT_EQ(finder.open(), 0);
    EXPECT_STREQ(finder.name, "");
    EXPECT_EQ(finder.open(), 0);   // the search stays open at its end
}

TEST_F(FileFinderTest, NoMatchGivesZeroAndAnEmptyName) {
    writeFile("x.pod", "pod");
    CFileFinder finder;
    ASSERT_EQ(finder.findFirst("x.pod"), 1);
    // The same finder is used again after a hit, so the name and the open flag of the first search
    // must be cleared by the failed one.
    EXPECT_EQ(finder.findFirst("*.epd"), 0);
    EXPECT_STREQ(finder.name, "");
    EXPECT_EQ(finder.openFlag, 0);
    // A missing folder and a path with a drive are plain misses that give 0; they do not stop the
    // program.
    EXPECT_EQ(finder.findFirst("nofolder\\*.*"), 0);
    EXPECT_EQ(finder.findFirst("C:\\*.*"), 0);
}

TEST_F(FileFinderTest, SteppingANeverOpenedSearchStops) {
    CFileFinder finder;
    // The empty pattern accepts whatever the child prints; the message itself is checked in the
    // file below.
    EXPECT_EXIT(finder.open(), testing::ExitedWithCode(1), "");
    EXPECT_THAT(testhome::readFile("gtfo.txt"),
                testing::HasSubstr("CFileFinder::open - search not opened!"));
}

TEST_F(FileFinderTest, EntriesComeInFoldedNameOrderWithDotEntries) {
    writeFile("world/b.msn", "");
    writeFile("world/A.MSN", "");
    writeFile("world/_x.msn", "");
    writeFile("world/c.set", "");
    writeFile("world/README", "");
    fs::create_directories(hostFile("world/sub"));
    // Names compare as lower case: '_' (95) comes before 'a' (97), though it would come after 'A'
    // (65).
    EXPECT_THAT(names("WORLD\\*.msn"), testing::ElementsAre("_x.msn", "A.MSN", "b.msn"));
    // "?.*" wants one character and then a point, so ".." fits while "." is too short.
    EXPECT_THAT(names("world\\?.*"), testing::ElementsAre("..", "A.MSN", "b.msn", "c.set"));
    // "*.*" also finds names without a point, such as README and sub.
    EXPECT_THAT(names("world\\*.*"), testing::ElementsAre(".", "..", "_x.msn", "A.MSN", "b.msn",
                                                          "c.set", "README", "sub"));
}

TEST_F(FileFinderTest, AttributeBitsOfFoldersHiddenAndReadOnlyFiles) {
    fs::create_directories(hostFile("data/sub"));
    writeFile("data/.hidden", "");
    writeFile("data/ro.dat", "");
    fs::permissions(hostFile("data/ro.dat"), fs::perms::owner_read);
    CFileFinder finder;
    ASSERT_EQ(finder.findFirst("data\\sub"), 1);
    // A folder carries its own bit without the archive bit that the files here have.
    EXPECT_EQ(finder.attributes, eAttrFolder);
    EXPECT_EQ(finder.size, 0);
    ASSERT_EQ(finder.findFirst("data\\.hidden"), 1);
    EXPECT_EQ(finder.attributes, eAttrArchive | eAttrHidden);
    ASSERT_EQ(finder.findFirst("data\\RO.DAT"), 1);
    EXPECT_EQ(finder.attributes, eAttrArchive | eAttrReadOnly);
    ASSERT_EQ(finder.findFirst("data\\.."), 1);
    EXPECT_STREQ(finder.name, "..");
    EXPECT_EQ(finder.attributes, eAttrFolder);
}

TEST_F(FileFinderTest, AFileOf2GBStops) {
    CFileFinder finder;
    // 2^31 is one more than the largest 32-bit signed size, 2147483647. Handing the entry straight
    // to convertStruct avoids creating a file that big.
    SFindEntry big{"huge.avi", false, false, int64_t(1) << 31, 0};
    EXPECT_EXIT(finder.convertStruct(big), testing::ExitedWithCode(1), "");
    EXPECT_THAT(testhome::readFile("gtfo.txt"),
                testing::HasSubstr("CFileFinder::convertStruct - file too big!"));
    SFindEntry largest{"big.avi", false, false, INT32_MAX, 0};
    finder.convertStruct(largest);
    EXPECT_EQ(finder.size, INT32_MAX);
}

// The stamp is converted to local time (with the daylight saving in force at the stamp) and
// read back as standard time, so a summer stamp in London comes out one hour late.
TEST_F(FileFinderTest, TimesAreLocalWallTimeReadAsStandardTime) {
    const std::time_t summer = 1593604800;   // 2020-07-01 12:00:00 UTC
    const std::time_t winter = 1579089600;   // 2020-01-15 12:00:00 UTC
    // In summer New York shows 08:00 for 12:00 UTC; read as standard time, five hours behind, that
    // is 13:00 UTC, hence 3600 seconds more. In winter both steps use the same offset and cancel
    // out.
    struct { const char* zone; std::time_t stamp; std::time_t expected; } cases[] = {
        {"Europe/London", summer, summer + 3600},
        {"Europe/London", winter, winter},
        {"UTC", summer, summer},
        {"America/New_York", summer, summer + 3600},
        {"America/New_York", winter, winter},
    };
    touch("stamp.dat", 0);
    for (const auto& c : cases) {
        // The zone must be set before the search, since the finder converts the stamp while it
        // finds the file.
        setZone(c.zone);
        fs::last_write_time(hostFile("stamp.dat"),
                            std::chrono::file_clock::from_sys(
                                std::chrono::system_clock::from_time_t(c.stamp)));
        CFileFinder finder;
        ASSERT_EQ(finder.findFirst("stamp.dat"), 1);
        EXPECT_EQ(finder.time, int32_t(c.expected)) << c.zone << " " << c.stamp;
        // The disk hook keeps the stamp itself.
        SFileInfo info{};
        std::strcpy(info.name, "stamp.dat");
        ASSERT_EQ(getDiskFileInfo(&info), 1);
        EXPECT_EQ(info.time, int32_t(c.stamp));
    }
}

} // namespace
