// spine_home.h - a temporary program folder for tests that start child processes.
//
// The program folder is fixed when a process starts (GRIM_HOME), so a death test runs in a
// re-executed child ("threadsafe" style) that inherits the variables set here: the parent makes
// the folder and exports it; the child finds SPINE_TEST_HOME set and reuses the same folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class SpineHomeTest : public testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setenv("GRIM_HEADLESS", "1", 1);
        if (const char* inherited = std::getenv("SPINE_TEST_HOME")) {
            mHome = inherited;
            return;
        }
        mHome = std::filesystem::temp_directory_path() /
                ("grim-spine-" + std::to_string(getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(mHome);
        std::filesystem::create_directories(mHome);
        setenv("SPINE_TEST_HOME", mHome.c_str(), 1);
        setenv("GRIM_HOME", mHome.c_str(), 1);
        mOwner = true;
    }

    void TearDown() override {
        if (!mOwner) return;
        unsetenv("SPINE_TEST_HOME");
        unsetenv("GRIM_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(mHome, ignored);
    }

    std::string readFile(const char* name) const {
        std::ifstream in(mHome / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    void writeFile(const char* name, const std::string& bytes) const {
        std::filesystem::create_directories((mHome / name).parent_path());
        std::ofstream out(mHome / name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    std::filesystem::path mHome;
    bool mOwner = false;
};
