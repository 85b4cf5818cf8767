// process_test.cpp - the program folder, the original standard error and the immediate exit.
#include "platform/platform.h"
#include "tests/support/testhome.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unistd.h>

namespace {

// Runs a helper process that reports its program folder and writes to both error streams, then
// leaves through exitNow; the tests check its output, its exit code and the file it left behind.
// Other tests query the folder functions directly in the test process. The helper must run in a
// process of its own, since it changes the working directory, redirects stderr and ends the
// process.
int folderHelper() {
    std::printf("folder=%s\n", plat::programFolder());
    std::printf("file=%s\n", plat::programFile("memdbg.txt"));
    if (!plat::enterProgramFolder()) return 2;
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof(cwd))) return 3;
    std::printf("cwd=%s\n", cwd);
    // stderr goes to a file, the original stays with the process's first stderr.
    if (!std::freopen(plat::programFile("stderr.txt"), "w", stderr)) return 4;
    std::fprintf(stderr, "to-the-file\n");
    std::fprintf(plat::originalStderr(), "to-the-original\n");
    std::atexit([] { std::printf("atexit-ran\n"); });
    // There is no newline or fflush here, so the text can still sit in the stdio buffer when
    // exitNow is called.
    std::printf("unflushed-tail");
    // Code 7 marks a full run; 2, 3 and 4 name the step that failed.
    plat::exitNow(7);
}

// Runs during static initialisation, so a process started as the helper exits before main and no
// tests run in it. The outer exitNow is reached only when folderHelper returns early with a
// failure code.
[[maybe_unused]] const int gHelper = [] {
    if (std::strcmp(testhome::helperName(), "folder") == 0) plat::exitNow(folderHelper());
    return 0;
}();

TEST(Process, ProgramFolderFromGrimHome) {
    testhome::CTempFolder home;
    // The folder has to exist for the path "/sub/../" below to resolve.
    std::filesystem::create_directory(home.file("sub"));
    // The temporary path may itself contain symbolic links, while the helper must report the
    // resolved form.
    std::string real = std::filesystem::canonical(home.path()).string();
    testhome::SChildRun run =
        testhome::runHelper("folder", {{"GRIM_HOME", home.path() + "/sub/../"}});
    EXPECT_EQ(run.exitCode, 7) << run.err;
    // The newline in the searched text also proves that the folder carries no trailing slash.
    EXPECT_NE(run.out.find("folder=" + real + "\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("file=" + real + "/memdbg.txt\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("cwd=" + real + "\n"), std::string::npos) << run.out;
    // exitNow flushes the streams but runs no exit handlers.
    EXPECT_NE(run.out.find("unflushed-tail"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("atexit-ran"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("to-the-original\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("to-the-file"), std::string::npos) << run.err;
    EXPECT_EQ(testhome::readFile(home.file("stderr.txt")), "to-the-file\n");
}

TEST(Process, ProgramFolderDefaultsToTheProgramsOwn) {
    if (std::getenv("GRIM_HOME")) GTEST_SKIP() << "GRIM_HOME is set for this run";
    // With GRIM_HOME unset, the expected folder is the one holding the executable, whatever the
    // working directory is.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string();
    EXPECT_EQ(std::string(plat::programFolder()), exe);
    EXPECT_EQ(std::string(plat::programFile("gtfo.txt")), exe + "/gtfo.txt");
}

TEST(Process, OverriddenFolderAndLongNamesAreCut) {
    // The folder is the process's own: the test puts the one it found back for the tests after.
    const std::string before = plat::programFolder();
    testhome::CTempFolder home;
    plat::overrideProgramFolder((home.path() + "/").c_str());
    EXPECT_EQ(std::string(plat::programFolder()), std::filesystem::canonical(home.path()).string());
    // With PATH_MAX at 4096 the name has 8192 characters, and the result must stay below 4352.
    std::string longName(PATH_MAX * 2, 'x');
    const char* p = plat::programFile(longName.c_str());
    EXPECT_LT(std::strlen(p), size_t(PATH_MAX + 256));
    // A null name counts as an empty one, giving the folder and its slash.
    EXPECT_EQ(std::string(plat::programFile(nullptr)), std::string(plat::programFolder()) + "/");
    plat::overrideProgramFolder(before.c_str());
}

// EXPECT_EXIT runs each call in a child process, so the test program survives and can compare the
// exit codes.
TEST(ProcessDeathTest, ExitNowEndsWithTheCode) {
    EXPECT_EXIT(plat::exitNow(1), ::testing::ExitedWithCode(1), "");
    EXPECT_EXIT(plat::exitNow(0), ::testing::ExitedWithCode(0), "");
}

} // namespace
