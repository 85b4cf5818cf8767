// damagedfiles_test.cpp - start-up on a copy of the generated sample program folder with one
// file damaged: a damaged archive and a damaged font bitmap (the real grimedit, headless), and a
// settings file that cannot be made writable (the program's own start-up in a forked child of
// this test, with the file layer's failure hook set: the tests run as root, for whom no file is
// read-only). Each ends with the fatal text it has always ended with, and stderr.txt holds the
// reader's reason on the line before the fatal report.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "tests/support/refusal.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;

// How a run that stopped on a refused file must end.
void expectRefusal(const testhome::SChildRun& run, const fs::path& home, const std::string& reason,
                   const std::string& fatal) {
    EXPECT_EQ(run.exitCode, 1) << run.err;
    // The fatal text as it always was: the box and the record of gtfo.txt.
    EXPECT_THAT(run.err, HasSubstr("message box \"Grimholt Editor\": " + fatal + "\n\nFile: "));
    EXPECT_THAT(testhome::readFile(home / "gtfo.txt"), HasSubstr("\nMsg: " + fatal + "\nFile: "));
    // The reader's reason on the line before the report in stderr.txt.
    EXPECT_THAT(testhome::readFile(home / "stderr.txt"), refusal::stops(reason, fatal));
}

class DamagedFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mTemp.path().empty());
        mHome = fs::path(mTemp.path()) / "home";
        ASSERT_TRUE(testhome::prepareGrimeditFolder(mHome.string()));
    }

    testhome::SChildRun run() {
        testhome::CChildProcess child = testhome::startGrimedit(mHome.string(), "");
        EXPECT_TRUE(child.started());
        return child.finish(RUN_TIMEOUT_MS);
    }

    testhome::CTempFolder mTemp;
    fs::path mHome;
};

TEST_F(DamagedFileTest, AnArchiveWhoseDirectoryRunsPastTheEndOfTheFile) {
    const fs::path archive = mHome / "enemy.pod";
    std::string bytes = testhome::readFile(archive);
    ASSERT_EQ(bytes.substr(0, 4), "POD2");
    // The member count of the "POD2" header (offset 88): 100000 entries of 20 bytes from 96.
    bytes[88] = char(0xA0);
    bytes[89] = char(0x86);
    bytes[90] = char(0x01);
    bytes[91] = 0;
    std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
    expectRefusal(run(), mHome,
                  "enemy.pod: directory runs past the end of the file (100000 entries of 20 bytes "
                  "from byte 96 end at byte 2000096, the file has " +
                      std::to_string(bytes.size()) + ")",
                  "Can't mount enemy.pod");
}

TEST_F(DamagedFileTest, AFontBitmapCutShort) {
    const fs::path font = mHome / "art" / "zyrfont.raw";
    ASSERT_TRUE(fs::exists(font));
    fs::resize_file(font, 1000);
    expectRefusal(run(), mHome,
                  "art\\zyrfont.raw: the file holds 1000 bytes, a 310 x 430 bitmap needs 133300",
                  "Invalid font file size (zyrfont.raw).");
}

TEST(DamagedFileStartTest, ASettingsFileThatCannotBeMadeWritable) {
    testhome::clearProgramFolder();
    const fs::path home = testhome::programFolder();
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home.string()));
    ASSERT_TRUE(fs::exists(home / "system" / "grimholt.ini"));
    const testhome::SChildRun run = testhome::runForked(
        [] {
            setMakeFileWritableFailure(true);
            return winMain();
        },
        RUN_TIMEOUT_MS);
    expectRefusal(run, home, ".\\system\\grimholt.ini: its read-only attribute cannot be cleared",
                  "Please copy Grimholt to your hard drive");
}

} // namespace
