// startup_test.cpp - start-up's standard error step and whole grimedit runs, headless, in a
// program folder of the test's own.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "platform/platform.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace fs = std::filesystem;
using testhome::hostFile;
using testhome::readFile;
using testing::HasSubstr;

namespace {

// Each case starts from an empty program folder.
class StartupTest : public testing::Test {
protected:
    void SetUp() override { testhome::startWithEmptyProgramFolder(); }
};

const char* const COPY_MESSAGE = "Please copy Grimholt to your hard drive";

// Child: redirect, write one line, leave without running any exit handler.
[[noreturn]] void redirectAndWrite() {
    redirectStandardError();
    std::fputs("after redirect\n", stderr);
    std::fflush(stderr);
    plat::exitNow(0);
}

} // namespace

TEST_F(StartupTest, StderrThatCannotBeMadeWritableStopsStartUp) {
    testhome::writeFile("stderr.txt", "kept\n");
    fs::permissions(hostFile("stderr.txt"), fs::perms(0444));
    EXPECT_EXIT(
        {
            setMakeFileWritableFailure(true);
            redirectStandardError();
        },
        testing::ExitedWithCode(1), HasSubstr(COPY_MESSAGE));
    EXPECT_EQ(readFile("stderr.txt"), "kept\n");
}

TEST_F(StartupTest, ReadOnlyStderrIsMadeWritableTruncatedAndUsed) {
    testhome::writeFile("stderr.txt", "an old run's output\n");
    fs::permissions(hostFile("stderr.txt"), fs::perms(0444));
    EXPECT_EXIT(redirectAndWrite(), testing::ExitedWithCode(0), testing::Not(HasSubstr("after")));
    auto perms = fs::status(hostFile("stderr.txt")).permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(readFile("stderr.txt"), "after redirect\n");
}

TEST_F(StartupTest, MissingStderrIsCreated) {
    EXPECT_EXIT(redirectAndWrite(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile("stderr.txt"), "after redirect\n");
}

// Standard error stays unbuffered after the redirect: a line written just before an abort
// (nothing flushes the streams then) is in the file.
TEST_F(StartupTest, LineWrittenJustBeforeAnAbortReachesStderrTxt) {
    EXPECT_DEATH(
        {
            redirectStandardError();
            std::fputs("Recursive GTFO!\n", stderr);
            std::abort();
        },
        "");
    EXPECT_EQ(readFile("stderr.txt"), "Recursive GTFO!\n");
}

TEST_F(StartupTest, GrimeditStartsRunsTheLoopUntilEscapeAndExitsZero) {
    const std::string home = testhome::programFolder();
    testhome::prepareGrimeditFolder(home);
    // Escape is held from a frame well after start-up's own presents (each display mode set
    // shows black frames), so the front end is the loop that sees it.
    testhome::writeFile("escape.txt", "30 down 1\n");
    testhome::writeFile("stderr.txt", "an old run's output\n");
    testhome::CChildProcess grimedit = testhome::startGrimedit(home, hostFile("escape.txt"));
    ASSERT_TRUE(grimedit.started());
    // The loop only ends on the script's Escape, which needs thirty presented frames.
    const testhome::SChildRun run = grimedit.finish(60000);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(testhome::exists("gtfo.txt")) << readFile("gtfo.txt");
    EXPECT_TRUE(testhome::exists("stderr.txt"));
    EXPECT_THAT(readFile("stderr.txt"), testing::Not(HasSubstr("an old run")));
    // Shutdown ran to its end: the settings were written back and nothing leaked.
    EXPECT_THAT(readFile("system/grimholt.ini"), HasSubstr("firstTimeFlag=0"));
    EXPECT_FALSE(testhome::exists("memdbg.txt")) << readFile("memdbg.txt");
}

TEST_F(StartupTest, SecondInstanceRaisesTheFirstAndReturnsZero) {
    const std::string home = testhome::programFolder();
    testhome::prepareGrimeditFolder(home);
    // The first instance goes inactive at frame 2 and idles in 20 ms passes until frame 300
    // (about 6 s), then is activated and gets Escape. Frame 2 falls inside start-up (setting
    // the display modes presents black frames), so Escape is held rather than tapped: a tap
    // would be over before the front end runs.
    testhome::writeFile("first.txt", "2 activate 0\n300 activate 1\n301 down 1\n");
    testhome::CChildProcess first = testhome::startGrimedit(home, hostFile("first.txt"));
    ASSERT_TRUE(first.started());
    // Start-up has claimed the folder once stderr.txt exists.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!testhome::exists("stderr.txt") && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(testhome::exists("stderr.txt"));

    const testhome::SChildRun second = testhome::startGrimedit(home, "").finish(4000);
    EXPECT_EQ(second.exitCode, 0) << second.err;
    // The first was still idling when the second ended.
    EXPECT_TRUE(first.running());

    const testhome::SChildRun run = first.finish(60000);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("raise requested"));
}
