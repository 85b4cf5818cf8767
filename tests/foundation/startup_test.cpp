// startup_test.cpp - start-up's standard error step and whole grimedit runs, headless, in a
// program folder of the test's own.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>

#include "foundation/fileio.h"
#include "foundation/startup.h"
#include "platform/platform.h"
#include "tests/foundation/spine_home.h"
#include "tests/foundation/spine_process.h"

namespace fs = std::filesystem;
using testing::HasSubstr;

namespace {

class StartupTest : public SpineHomeTest {};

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
    writeFile("stderr.txt", "kept\n");
    fs::permissions(mHome / "stderr.txt", fs::perms(0444));
    EXPECT_EXIT(
        {
            setMakeFileWritableFailure(true);
            redirectStandardError();
        },
        testing::ExitedWithCode(1), HasSubstr(COPY_MESSAGE));
    EXPECT_EQ(readFile("stderr.txt"), "kept\n");
}

TEST_F(StartupTest, ReadOnlyStderrIsMadeWritableTruncatedAndUsed) {
    writeFile("stderr.txt", "an old run's output\n");
    fs::permissions(mHome / "stderr.txt", fs::perms(0444));
    EXPECT_EXIT(redirectAndWrite(), testing::ExitedWithCode(0), testing::Not(HasSubstr("after")));
    auto perms = fs::status(mHome / "stderr.txt").permissions();
    EXPECT_NE(perms & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(readFile("stderr.txt"), "after redirect\n");
}

TEST_F(StartupTest, MissingStderrIsCreated) {
    EXPECT_EXIT(redirectAndWrite(), testing::ExitedWithCode(0), "");
    EXPECT_EQ(readFile("stderr.txt"), "after redirect\n");
}

TEST_F(StartupTest, GrimeditStartsRunsTheLoopUntilEscapeAndExitsZero) {
    spine::prepareProgramFolder(mHome);
    // Escape is held from a frame well after start-up's own presents (each display mode set
    // shows black frames), so the front end is the loop that sees it.
    writeFile("escape.txt", "30 down 1\n");
    writeFile("stderr.txt", "an old run's output\n");
    pid_t pid = spine::startGrimedit(mHome, mHome / "escape.txt", mHome / "original-stderr.txt");
    ASSERT_GT(pid, 0);
    // The loop only ends on the script's Escape, which needs thirty presented frames.
    EXPECT_EQ(spine::waitGrimedit(pid, std::chrono::seconds(60)), 0)
        << spine::fileText(mHome / "original-stderr.txt");
    EXPECT_FALSE(fs::exists(mHome / "gtfo.txt")) << readFile("gtfo.txt");
    EXPECT_TRUE(fs::exists(mHome / "stderr.txt"));
    EXPECT_THAT(readFile("stderr.txt"), testing::Not(HasSubstr("an old run")));
    // Shutdown ran to its end: the settings were written back and nothing leaked.
    EXPECT_THAT(readFile("system/grimholt.ini"), HasSubstr("firstTimeFlag=0"));
    EXPECT_FALSE(fs::exists(mHome / "memdbg.txt")) << readFile("memdbg.txt");
}

TEST_F(StartupTest, SecondInstanceRaisesTheFirstAndReturnsZero) {
    spine::prepareProgramFolder(mHome);
    // The first instance goes inactive at frame 2 and idles in 20 ms passes until frame 300
    // (about 6 s), then is activated and gets Escape. Frame 2 falls inside start-up (setting
    // the display modes presents black frames), so Escape is held rather than tapped: a tap
    // would be over before the front end runs.
    writeFile("first.txt", "2 activate 0\n300 activate 1\n301 down 1\n");
    pid_t first = spine::startGrimedit(mHome, mHome / "first.txt", mHome / "first-stderr.txt");
    ASSERT_GT(first, 0);
    // Start-up has claimed the folder once stderr.txt exists.
    auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!fs::exists(mHome / "stderr.txt") && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(mHome / "stderr.txt"));

    pid_t second = spine::startGrimedit(mHome, {}, mHome / "second-stderr.txt");
    ASSERT_GT(second, 0);
    EXPECT_EQ(spine::waitGrimedit(second, std::chrono::seconds(4)), 0)
        << spine::fileText(mHome / "second-stderr.txt");
    // The first was still idling when the second ended.
    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0);

    EXPECT_EQ(spine::waitGrimedit(first, std::chrono::seconds(60)), 0)
        << spine::fileText(mHome / "first-stderr.txt");
    EXPECT_THAT(spine::fileText(mHome / "first-stderr.txt"), HasSubstr("raise requested"));
}
