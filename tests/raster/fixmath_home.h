// fixmath_home.h - gives each test process of the fixed-point pipeline tests a temporary
// program folder (GRIM_HOME), so that fatal stops write their gtfo.txt there. A death test's
// child process re-executes the program with the same environment and reuses the folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class CFixmathHome : public testing::Environment {
public:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (std::getenv("GRIM_FIXMATH_HOME")) return;
        mHome = std::filesystem::temp_directory_path() /
                ("grim-fixmath-" + std::to_string(getpid()));
        std::filesystem::create_directories(mHome);
        setenv("GRIM_FIXMATH_HOME", mHome.c_str(), 1);
        setenv("GRIM_HOME", mHome.c_str(), 1);
        setenv("GRIM_HEADLESS", "1", 1);
        mOwner = true;
    }
    void TearDown() override {
        if (mOwner) std::filesystem::remove_all(mHome);
    }

private:
    std::filesystem::path mHome;
    bool mOwner = false;
};

inline testing::Environment* const gFixmathHome =
    testing::AddGlobalTestEnvironment(new CFixmathHome);
