// temphome.h - runs a test program in a program folder of its own.
//
// The program folder (GRIM_HOME) is fixed for the life of a process, so a test program that
// needs an empty one of its own defines main as
//     int main(int argc, char** argv) { return runTestsInTempHome(argc, argv); }
// The first start makes a fresh folder under the system's temporary folder and runs the program
// again with GRIM_HOME set to it; that run executes the tests and removes the folder at the end.
// Death tests run in the threadsafe style: their children inherit the folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/platform.h"

inline int runTestsInTempHome(int argc, char** argv) {
    const char* marker = std::getenv("GRIM_TEST_TEMP_HOME");
    if (!marker || std::string(marker) != plat::programFolder()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "grimtest-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::perror("mkdtemp");
            return 1;
        }
        std::string home = std::filesystem::canonical(pattern).string();
        setenv("GRIM_HOME", home.c_str(), 1);
        setenv("GRIM_TEST_TEMP_HOME", home.c_str(), 1);
        execv("/proc/self/exe", argv);
        std::perror("execv");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    // Death-test children start afresh (and so take the same program folder and a standard
    // error of their own, which the fatal box writes to).
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int result = RUN_ALL_TESTS();
    std::error_code error;
    std::filesystem::remove_all(plat::programFolder(), error);
    return result;
}
