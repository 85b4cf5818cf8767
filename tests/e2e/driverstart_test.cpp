// driverstart_test.cpp - grimedit started for real, headless, with hardware rendering wanted and
// a test driver library in its drivers folder: the driver is loaded for the main window at
// start-up with the init record's words set by start-up, and killed at shutdown; a driver that
// fails the information check leaves the program in software. Both runs end cleanly.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/testdriver.h"
#include "tests/support/testhome.h"

namespace fs = std::filesystem;

namespace {

constexpr int ESCAPE_FRAME = 12;
constexpr int RUN_TIMEOUT_MS = 120000;

class DriverStartTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(mTemp.path().empty());
        mHome = mTemp.path() + "/home";
        ASSERT_TRUE(testhome::prepareGrimeditFolder(mHome));
    }

    // The variant in the drivers folder, named by the settings with hardware wanted; then a run
    // that leaves with Escape.
    testhome::SChildRun runWith(const std::string& variant) {
        const std::string name = drivertest::install(mHome, variant);
        const fs::path ini = fs::path(mHome) / "system/grimholt.ini";
        std::string settings = testhome::readFile(ini);
        const std::string header = "[Graphics]\n";
        const size_t at = settings.find(header);
        EXPECT_NE(at, std::string::npos) << settings;
        settings.insert(at + header.size(), "useDirect3D=1\nrendererDLLPath=" + name + "\n");
        std::ofstream(ini, std::ios::binary) << settings;

        const std::string script = mTemp.file("input.txt");
        std::ofstream(script) << ESCAPE_FRAME << " key 1\n";
        testhome::CChildProcess child = testhome::startGrimedit(mHome, script);
        EXPECT_TRUE(child.started());
        return child.finish(RUN_TIMEOUT_MS);
    }

    void expectCleanEnd(const testhome::SChildRun& result) {
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_FALSE(fs::exists(fs::path(mHome) / "memdbg.txt"))
            << testhome::readFile(fs::path(mHome) / "memdbg.txt");
        EXPECT_FALSE(fs::exists(fs::path(mHome) / "gtfo.txt"));
    }

    std::vector<std::string> driverLog() const {
        return drivertest::logLines(mHome + "/drivertest.log");
    }

    testhome::CTempFolder mTemp;
    std::string mHome;
};

TEST_F(DriverStartTest, TheDriverIsLoadedAtStartAndKilledAtShutdown) {
    expectCleanEnd(runWith("full"));
    const std::vector<std::string> lines = driverLog();
    EXPECT_EQ(drivertest::callNames(lines),
              (std::vector<std::string>{"APIDLLInformation", "APIDLLinit", "APIDLLselectCard",
                                        "APIDLLkill"}));
    // The window and the words that start-up set before anything else.
    const std::vector<std::string> init =
        drivertest::fields(drivertest::firstCall(lines, "APIDLLinit"));
    ASSERT_GT(init.size(), 27u);
    EXPECT_EQ(init[1], "window=1");
    EXPECT_EQ(init[2 + 26], "w26=0");
    EXPECT_EQ(init[2 + 20], "w20=65536");
    EXPECT_EQ(init[2 + 24], "w24=1");
    EXPECT_EQ(init[2 + 11], "w11=255");
    EXPECT_EQ(init[2 + 25], "w25=2");
    // Start-up cleared hardware wanted again (step 10), which is never written back.
    const std::string settings = testhome::readFile(fs::path(mHome) / "system/grimholt.ini");
    EXPECT_NE(settings.find("useDirect3D=1\n"), std::string::npos) << settings;
    EXPECT_EQ(settings.find("useDirect3D=0"), std::string::npos) << settings;
}

TEST_F(DriverStartTest, ADriverOfAnotherVersionLeavesTheProgramInSoftware) {
    expectCleanEnd(runWith("version2"));
    EXPECT_EQ(drivertest::callNames(driverLog()), std::vector<std::string>{"APIDLLInformation"});
}

} // namespace
