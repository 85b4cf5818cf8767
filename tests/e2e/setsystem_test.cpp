// setsystem_test.cpp - grimedit headless on a copy of the sample folder with the hand-made room
// scene as models\room.s3d and an empty GroundTypes folder: Ctrl+D, Enter and 4 show the set
// editor's menu; 3 and Enter import the scene (Y to the four questions, no to both
// precomputations, the ground-type list's second choice); H sets the weather to rain; G shows
// the box editor, I inserts a box, F1 shows its help until a key; E, I and Enter add a room;
// 2 and Enter save models\ROOM.SET (the browser lists names in upper case); 4 shows the viewer
// and C the coverage; I and Enter open the ground-type list, where floor becomes GRASS and Y
// saves it. Escape leaves each screen and the run ends cleanly (exit code 0, no gtfo.txt, no
// memdbg.txt). The set file reads back with weather 1, one box and one room; the ground-type
// file names GRASS. Golden images of the menu, the box editor, its help, the viewer and the
// ground-type list (the viewer's frame-rate line and the pointers, which follow the clock, left
// out).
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
constexpr int POINTER_SIZE = 12; // the pointer's corner of the shots, left out
constexpr int LIST_LEFT = 168, LIST_TOP = 192, LIST_RIGHT = 472, LIST_BOTTOM = 288;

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
                               "80 char n\n"  // "Precompute light visibility?"
                               "88 char n\n"  // "Precompute fog?"
                               "98 key 336\n" // the ground-type list: leave the defaults
                               "104 key 28\n"
                               "140 char h\n" // weather: rain
                               "150 char g\n" // the box editor
                               "165 key 23\n" // a box at the viewer
                               "180 shot boxeditor.png\n"
                               "182 key 59\n" // the help screen
                               "192 shot boxhelp.png\n"
                               "194 key 28\n"
                               "204 key 1\n"  // leaves the box editor
                               "214 char e\n" // the room editor
                               "224 key 23\n" // "Create new room"
                               "234 key 28\n" // Outside
                               "244 key 1\n"  // leaves the room editor
                               "254 char 2\n" // save: ROOM.SET proposed
                               "264 key 28\n"
                               "274 char 4\n" // the viewer
                               "290 key 46\n" // the coverage probe
                               "305 shot viewer.png\n"
                               "307 down 1\n" // leaves the viewer
                               "309 up 1\n"
                               "320 char i\n" // the ground-type file: ROOM.txt preselected
                               "330 key 28\n"
                               "340 shot groundtypes.png\n"
                               "342 key 28\n" // floor: its type list
                               "350 key 336\n"
                               "353 key 336\n"
                               "356 key 336\n"
                               "359 key 336\n"
                               "365 key 28\n" // GRASS
                               "375 key 1\n"  // "Save changes?"
                               "385 char y\n"
                               "395 key 1\n"  // leaves the set editor
                               "405 key 1\n"  // leaves the debug/editor menu
                               "415 key 1\n"; // leaves the front end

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

    scriptedrun::run(
        temp, home, SCRIPT,
        {"setmenu.png", "boxeditor.png", "boxhelp.png", "viewer.png", "groundtypes.png"},
        RUN_TIMEOUT_MS);
    EXPECT_FALSE(std::filesystem::exists(home + "/memdbg.txt"))
        << testhome::readFile(home + "/memdbg.txt");
    // The pointer (its colour follows the clock) in the top left corner, and the viewer's frame
    // rate on its last rows, are left out. The box editor's wire box takes the pointer's colour
    // too: its shot is checked for the selected box's green over the room instead.
    struct SShot {
        const char* name;
        int skipBottomRows;
    };
    for (const SShot& shot : {SShot{"setmenu", 0}, SShot{"boxhelp", 0}, SShot{"viewer", 12}}) {
        int width = 0, height = 0;
        std::vector<uint32_t> image =
            golden::readImage(temp.file(std::string(shot.name) + ".png"), &width, &height);
        ASSERT_EQ(width, 640) << shot.name;
        ASSERT_EQ(height, 480) << shot.name;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if ((x < POINTER_SIZE && y < POINTER_SIZE) || y >= height - shot.skipBottomRows)
                    image[size_t(y) * size_t(width) + size_t(x)] = 0;
        golden::expectImage(std::string("e2e/") + shot.name, width, height, image);
    }

    // The ground-type list's window (the status line behind it follows the import's timing).
    {
        int width = 0, height = 0;
        const std::vector<uint32_t> list =
            golden::readImage(temp.file("groundtypes.png"), &width, &height);
        ASSERT_EQ(width, 640);
        std::vector<uint32_t> window;
        for (int y = LIST_TOP; y <= LIST_BOTTOM; ++y)
            for (int x = LIST_LEFT; x <= LIST_RIGHT; ++x)
                window.push_back(list[size_t(y) * 640 + size_t(x)]);
        golden::expectImage("e2e/groundtypes", LIST_RIGHT - LIST_LEFT + 1,
                            LIST_BOTTOM - LIST_TOP + 1, window);
    }
    {
        int width = 0, height = 0;
        const std::vector<uint32_t> box =
            golden::readImage(temp.file("boxeditor.png"), &width, &height);
        ASSERT_EQ(width, 640);
        int green = 0;
        for (uint32_t p : box) {
            const uint32_t r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
            green += g > r + 40 && g > b;
        }
        EXPECT_GT(green, 60000);
    }

    // The browser gives the scene's name as it lists it, in upper case: the geometry, the set
    // and the ground-type file are named ROOM.
    ASSERT_TRUE(std::filesystem::exists(home + "/models/ROOM.SET"));
    const std::string set = testhome::readFile(home + "/models/ROOM.SET");
    EXPECT_NE(set.find("ROOM.geo"), std::string::npos);
    EXPECT_NE(set.find("weatherType\n1\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(home + "/data/ROOM.geo"));
    EXPECT_NE(set.find("Room size info\n0\n1\n"), std::string::npos);
    EXPECT_NE(set.find("Virtual director boxes\n1\n"), std::string::npos);
    EXPECT_EQ(testhome::readFile(home + "/GroundTypes/ROOM.txt"), "Wall, DEFAULT\nfloor, GRASS\n");
}

} // namespace
