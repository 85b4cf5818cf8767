// console_home.h - gives a test process a temporary program folder (GRIM_HOME) of its own, so
// that console.txt and the gtfo.txt of fatal stops land there. The program folder is fixed when
// a process starts, so only the child processes of death tests (which re-execute the program
// with the same environment and reuse the folder) run inside it; the parent reads the files.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

class CSupportHome : public testing::Environment {
public:
    void SetUp() override
    {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        setenv("GRIM_HEADLESS", "1", 1);
        if (const char* inherited = std::getenv("GRIM_SUPPORT_HOME")) {
            path() = inherited;
            return;
        }
        path() = std::filesystem::temp_directory_path() /
                 ("grim-support-" + std::to_string(getpid()));
        std::filesystem::create_directories(path());
        setenv("GRIM_SUPPORT_HOME", path().c_str(), 1);
        setenv("GRIM_HOME", path().c_str(), 1);
        mOwner = true;
    }
    void TearDown() override
    {
        if (mOwner)
            std::filesystem::remove_all(path());
    }

    // The temporary program folder.
    static std::filesystem::path& path()
    {
        static std::filesystem::path home;
        return home;
    }
    static std::string read(const char* name)
    {
        std::ifstream in(path() / name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    bool mOwner = false;
};

inline testing::Environment* const gSupportHome =
    testing::AddGlobalTestEnvironment(new CSupportHome);
