// setsystem_test.cpp - grimedit headless on a copy of the sample folder with the hand-made room
// scene as models\room.s3d and an empty GroundTypes folder: Ctrl+D, Enter and 4 show the set
// editor's menu (golden image); 3 and Enter import the scene (Y to the four questions, no to
// both precomputations, the ground-type list's second choice); H sets the weather to rain; 2 and
// Enter save models\ROOM.SET (the browser lists names in upper case); Escape leaves each menu and the run ends cleanly (exit code 0, no
// gtfo.txt, no memdbg.txt). The set file reads back with weather 1 and the ground-type file
// lists both textures.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 180000;

constexpr const char* SCRIPT = "10 down 29\n"
                               "11 key 32\n" // Ctrl+D: the pod.ini question
                               "12 up 29\n"
                               "22 key 28\n" // all pods mounted; the debug/editor menu
                               "30 char 4\n" // the set editor
                               "40 shot setmenu.png\n"
                               "42 char 3\n" // import: the browser in models
                               "52 key 28\n" // room.s3d: the questions
                               "60 char y\n"
                               "64 char y\n"
                               "68 char y\n"
                               "72 char y\n"
                               "80 char n\n" // "Precompute light visibility?"
                               "88 char n\n" // "Precompute fog?"
                               "98 key 336\n" // the ground-type list: leave the defaults
                               "104 key 28\n"
                               "140 char h\n" // weather: rain
                               "152 char 2\n" // save: ROOM.SET proposed
                               "162 key 28\n"
                               "175 key 1\n"  // leaves the set editor
                               "185 key 1\n"  // leaves the debug/editor menu
                               "195 key 1\n"; // leaves the front end

std::string roomScene() {
    std::ifstream in(GRIM_TEST_DATA "/sets/room.s3d", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SetSystemRun, TheMenuImportsASceneAndSavesTheSet) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    testhome::writeFile(home + "/models/room.s3d", roomScene());
    std::filesystem::create_directories(home + "/GroundTypes");

    scriptedrun::run(temp, home, SCRIPT, {"setmenu.png"}, RUN_TIMEOUT_MS);
    EXPECT_FALSE(std::filesystem::exists(home + "/memdbg.txt"))
        << testhome::readFile(home + "/memdbg.txt");
    int width = 0, height = 0;
    const std::vector<uint32_t> menu = golden::readImage(temp.file("setmenu.png"), &width, &height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    golden::expectImage("e2e/setmenu", width, height, menu);

    // The browser gives the scene's name as it lists it, in upper case: the geometry, the set
    // and the ground-type file are named ROOM.
    ASSERT_TRUE(std::filesystem::exists(home + "/models/ROOM.SET"));
    const std::string set = testhome::readFile(home + "/models/ROOM.SET");
    EXPECT_NE(set.find("ROOM.geo"), std::string::npos);
    EXPECT_NE(set.find("weatherType\n1\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(home + "/data/ROOM.geo"));
    EXPECT_EQ(testhome::readFile(home + "/GroundTypes/ROOM.txt"),
              "Wall, DEFAULT\nfloor, DEFAULT\n");
}

} // namespace
