// globalnew_test.cpp - grimedit's global operators in a probe program with a host library:
// only the program's own blocks reach the leak report, whatever the host library allocates,
// keeps or frees after the leak checker; blocks cross between the two both ways.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/testhome.h"

namespace {

class GlobalNewTest : public testing::Test {
protected:
    // The probe ends and reports in a program folder of this test's own.
    testhome::SChildRun runProbe(const std::string& what) {
        return testhome::CChildProcess({GRIM_TEST_NEWPROBE, what},
                                       {{"GRIM_HOME", mHome.path()}, {"GRIM_HEADLESS", "1"}}, true)
            .finish();
    }
    std::string file(const std::string& name) const { return mHome.file(name); }

    testhome::CTempFolder mHome;
};

TEST_F(GlobalNewTest, HostLibraryBlocksStayOutOfTheReport) {
    const testhome::SChildRun run = runProbe("clean");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(testhome::exists(file("memdbg.txt"))) << testhome::readFile(file("memdbg.txt"));
    EXPECT_FALSE(testhome::exists(file("gtfo.txt"))) << testhome::readFile(file("gtfo.txt"));
}

TEST_F(GlobalNewTest, TheProgramsOwnLeakIsStillReportedAlone) {
    const testhome::SChildRun run = runProbe("leak");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(testhome::readFile(file("memdbg.txt")), "40 bytes, (unknown) line 0\n");
    EXPECT_NE(testhome::readFile(file("gtfo.txt")).find("Msg: Memory leaks detected.  Check "
                                                        "memdbg.txt\n"),
              std::string::npos);
}

// What is allocated inside a host call, or on a thread the program did not start, is the host's
// even when program code (a template the program instantiated) serves the allocation: a video
// driver keeps such blocks past the leak checker. A thread the program started is the program's.
TEST_F(GlobalNewTest, BlocksOfHostCallsAndHostThreadsStayOutOfTheReport) {
    for (const char* what : {"hostcall", "hostthread"}) {
        const testhome::SChildRun run = runProbe(what);
        EXPECT_EQ(run.exitCode, 0) << what << "\n" << run.err;
        EXPECT_FALSE(testhome::exists(file("memdbg.txt")))
            << what << "\n"
            << testhome::readFile(file("memdbg.txt"));
    }
    const testhome::SChildRun run = runProbe("programthread");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(testhome::readFile(file("memdbg.txt")), "40 bytes, (unknown) line 0\n");
}

TEST_F(GlobalNewTest, ByteWrittenPastAHostBlockIsFatalWhenDeleted) {
    const testhome::SChildRun run = runProbe("hostoverrun");
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(testhome::readFile(file("gtfo.txt"))
                  .find("Msg: Tail memory corruption detected in 16-byte block (0x"),
              std::string::npos)
        << testhome::readFile(file("gtfo.txt"));
}

} // namespace
