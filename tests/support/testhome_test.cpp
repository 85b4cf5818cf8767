// testhome_test.cpp - the shared test support: the program's temporary folder as its death-test
// children see it, the file helpers, and child processes with their exit code and output.
#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"

namespace fs = std::filesystem;

// Checks the test support by letting this one executable play several roles: the test run that
// owns the temporary folder, the "echo" helper, death-test children and forked bodies. The folder
// is set up in an early constructor, ahead of gHelper's initialiser, so a helper already has its
// program folder when it prints it. A helper ends inside that initialiser and never reaches the
// tests. Parent and children share state through the environment and the files in the folder, and
// the tests compare exit codes, captured output and what is left on disk.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// Helper "echo": one line on each stream, then the exit code GRIM_TEST_CODE.
[[maybe_unused]] const int gHelper = [] {
    // In the test run helperName() is "", so the comparison fails and start-up goes on to the
    // tests.
    if (std::strcmp(testhome::helperName(), "echo") == 0) {
        std::printf("out %s\n", plat::programFolder());
        std::fprintf(stderr, "err\n");
        std::fflush(nullptr);
        // GRIM_TEST_CODE must be set whenever "echo" is started, because atoi cannot take the null
        // that getenv returns otherwise.
        plat::exitNow(std::atoi(std::getenv("GRIM_TEST_CODE")));
    }
    return 0;
}();

TEST(TestHome, TheProgramRunsInAFreshTemporaryFolderThatItOwns) {
    const fs::path folder = testhome::programFolder();
    // The temporary path may hold a symbolic link or a trailing slash, so it is resolved before
    // the comparison.
    EXPECT_EQ(folder.parent_path(), fs::canonical(fs::temp_directory_path()));
    EXPECT_EQ(folder.filename().string().rfind("grimtest-", 0), 0u) << folder;
    EXPECT_STREQ(std::getenv("GRIM_HOME"), folder.c_str());
    // This and the death-test style below hold as long as the environment does not preset other
    // values.
    EXPECT_STREQ(std::getenv("GRIM_HEADLESS"), "1");
    EXPECT_TRUE(testhome::ownsProgramFolder());
    EXPECT_EQ(GTEST_FLAG_GET(death_test_style), "threadsafe");
}

TEST(TestHome, DeathTestChildrenShareTheFolderAndKeepWhatTheParentWrote) {
    testhome::startWithEmptyProgramFolder();
    testhome::writeFile("parent.txt", "from the parent");
    const std::string folder = testhome::programFolder();
    // The child runs this test again from its top, so the emptying call above must do nothing
    // there. Exit code 2 marks a different folder or a child that thinks it owns it.
    EXPECT_EXIT(
        {
            testhome::startWithEmptyProgramFolder();   // leaves the parent's files alone here
            const bool same = testhome::programFolder() == folder && !testhome::ownsProgramFolder();
            testhome::writeFile("child.txt", testhome::readFile("parent.txt"));
            std::exit(same ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
    // The second death test's child passes here too, and still finds child.txt because its own
    // start did not empty the folder.
    EXPECT_EQ(testhome::readFile("child.txt"), "from the parent");
    // Clearing on purpose works in a child too.
    EXPECT_EXIT(
        {
            testhome::clearProgramFolder();
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_FALSE(testhome::exists("parent.txt"));
    EXPECT_FALSE(testhome::exists("child.txt"));
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(TestHome, FilesLandBelowTheFolderOrAtTheirAbsolutePath) {
    testhome::startWithEmptyProgramFolder();
    testhome::writeFile("a/b/c.bin", std::vector<uint8_t>{0, 1, 255});
    EXPECT_EQ(testhome::hostFile("a/b/c.bin"), testhome::programFolder() + "/a/b/c.bin");
    EXPECT_EQ(testhome::readBytes("a/b/c.bin"), (std::vector<uint8_t>{0, 1, 255}));
    testhome::writeFile("a/b/c.bin", "xy");   // replaced, not appended
    EXPECT_EQ(testhome::readFile("a/b/c.bin"), "xy");
    EXPECT_EQ(testhome::readFile("missing.txt"), "");

    std::string kept;
    {
        testhome::CTempFolder temp;
        ASSERT_FALSE(temp.path().empty());
        kept = temp.path();
        testhome::writeFile(temp.file("sub/x.txt"), "x");
        EXPECT_EQ(testhome::readFile(temp.file("sub/x.txt")), "x");
        // Deleting x.txt needs write permission on sub, so for an ordinary user a plain recursive
        // removal would fail here.
        fs::permissions(temp.file("sub"), fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_FALSE(fs::exists(kept));   // removed, read-only folder and all
}

TEST(TestHome, HelpersReportTheirCodeAndBothStreams) {
    struct SCase { const char* code; int expected; } cases[] = {{"0", 0}, {"7", 7}};
    for (const SCase& c : cases) {
        const testhome::SChildRun run = testhome::runHelper("echo", {{"GRIM_TEST_CODE", c.code}});
        EXPECT_EQ(run.exitCode, c.expected);
        EXPECT_EQ(run.out, "out " + testhome::programFolder() + "\n");
        EXPECT_EQ(run.err, "err\n");
    }
    // Declared before the child, so the folder outlives the process that uses it.
    testhome::CTempFolder other;
    testhome::CChildProcess child =
        testhome::startHelper("echo", {{"GRIM_TEST_CODE", "3"}, {"GRIM_HOME", other.path()}});
    EXPECT_TRUE(child.waitForOutput("out " + other.path()));
    EXPECT_EQ(child.finish().exitCode, 3);
}

TEST(TestHome, ProgramsWithoutAFolderAreLookedUpInThePath) {
    const testhome::SChildRun run =
        testhome::CChildProcess({"sh", "-c", "echo found; exit 4"}, {}).finish();
    EXPECT_EQ(run.exitCode, 4);
    EXPECT_EQ(run.out, "found\n");
    // A failed start has to show as not started, not as a child that ran and exited with an error
    // code.
    EXPECT_FALSE(testhome::CChildProcess({"no-such-program-grimtest"}, {}).started());
}

TEST(TestHome, ProgramsStartInTheirFolderWithoutTheVariablesLeftOut) {
    testhome::CTempFolder folder;
    setenv("GRIMTEST_LEFT", "inherited", 1);
    setenv("GRIMTEST_KEPT", "inherited", 1);
    testhome::SChildOptions options;
    options.env = {{"GRIMTEST_SET", "set"}};
    options.without = {"GRIMTEST_LEFT"};
    options.workingFolder = folder.path();
    // ${GRIMTEST_LEFT-none} gives "none" only for an unset variable; one merely emptied would
    // print nothing, so the two cases differ.
    const testhome::SChildRun run =
        testhome::CChildProcess(
            options, {"sh", "-c", "pwd; echo ${GRIMTEST_LEFT-none} $GRIMTEST_KEPT $GRIMTEST_SET"})
            .finish();
    // The child has already been collected; unsetting keeps both variables out of children started
    // by later tests.
    unsetenv("GRIMTEST_LEFT");
    unsetenv("GRIMTEST_KEPT");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, folder.path() + "\nnone inherited set\n");
}

TEST(TestHome, ForkedBodiesReportCodesSignalsAndTimeOuts) {
    // The texts have no newline and the body does not flush, so the output must still be written
    // out when the body returns.
    const testhome::SChildRun run = testhome::runForked([] {
        std::fprintf(stderr, "to stderr ");
        std::fprintf(plat::originalStderr(), "to the original");
        std::printf("to stdout");
        return 5;
    });
    EXPECT_EQ(run.exitCode, 5);
    EXPECT_EQ(run.out, "to stdout");
    EXPECT_EQ(run.err, "to stderr to the original");
    // SIGKILL is 9 on Linux, so the expected code is 137.
    EXPECT_EQ(testhome::runForked([]() -> int { std::raise(SIGKILL); return 0; }).exitCode,
              128 + SIGKILL);
    // The body sleeps 30 s against a limit of 200 ms, so the run times out and gives -1.
    EXPECT_EQ(testhome::runForked([] { return int(sleep(30)); }, 200).exitCode, -1);
}

} // namespace
