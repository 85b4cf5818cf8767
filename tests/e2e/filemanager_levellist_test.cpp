// filemanager_levellist_test.cpp - grimedit headless on a fresh copy of the sample folder, the file
// manager driven as a user would through an input script: a response file of a 40-character name
// becomes level.lst whole; option 4 given level.lst itself and option R given a folder that does
// not exist leave level.lst byte for byte; leaving the file manager shows the frame shown before
// it opened (the debug/editor menu) again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;
constexpr const char* RESPONSE = "a_response_file_with_a_long_name_0040.rsp"; // 41 characters
constexpr const char* OLD_LIST = "DATA\\OLD.TXT\n";
constexpr const char* NEW_LIST = "DATA\\NEW.TXT\n";

// Each event leaves the screen it answers some frames to appear; a prompt's name is typed a few
// characters a frame. "key 28" is Enter, "key 1" Escape.
std::string script() {
    std::string text = "12 down 29\n"
                       "13 key 32\n" // Ctrl+D: the pod.ini question
                       "14 up 29\n"
                       "24 key 28\n" // all pods mounted; the debug/editor menu
                       "30 shot before.png\n"
                       "32 char a\n" // the file manager
                       "44 char 4\n";
    // 4 with the long response file name, ten characters a frame.
    int frame = 54;
    const std::string name = RESPONSE;
    for (size_t at = 0; at < name.size(); at += 10)
        text += std::to_string(frame++) + " char " + name.substr(at, 10) + "\n";
    text += "60 key 28\n" // the list is copied; the build asks for the archive's name
            "70 key 1\n"  // no build
            "80 char 4\n"
            "90 char level.lst\n"
            "91 key 28\n"
            "101 key 1\n"
            "111 char r\n"
            "121 char nowhere\n"
            "122 key 28\n" // the box naming the folder
            "132 key 28\n"
            "142 key 1\n" // leaves the file manager
            "152 shot after.png\n"
            "162 key 1\n"  // leaves the debug/editor menu
            "172 key 1\n"; // leaves the front end
    return text;
}

TEST(FileManagerLists, TheLevelListIsNeverLostAndLeavingRestoresTheFrame) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    std::ofstream(home + "/level.lst", std::ios::binary) << OLD_LIST;
    std::ofstream(home + "/" + RESPONSE, std::ios::binary) << NEW_LIST;
    scriptedrun::run(temp, home, script(), {"before.png", "after.png"}, RUN_TIMEOUT_MS);
    // The long name reached the reader whole; level.lst itself and the missing folder kept it.
    EXPECT_EQ(testhome::readFile(home + "/level.lst"), NEW_LIST);
    EXPECT_FALSE(std::filesystem::exists(home + "/level.lst.tmp"));
    // The frame after leaving is the one before opening.
    ASSERT_TRUE(std::filesystem::exists(temp.file("before.png")));
    ASSERT_TRUE(std::filesystem::exists(temp.file("after.png")));
    EXPECT_TRUE(testhome::readFile(temp.file("before.png")) ==
                testhome::readFile(temp.file("after.png")));
}

} // namespace
