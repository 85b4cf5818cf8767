// skeletonsystem_test.cpp - grimedit headless on a copy of the sample folder: Ctrl+D and Enter
// show the debug/editor menu; S opens the skeleton system; 3 and Enter view the sample's skinned
// model; P and Home hold it at frame 0 for a shot; F1 shows the key list and a key leaves it;
// Escape three times leaves the viewer, the skeleton menu and the debug/editor menu, and a
// fourth ends the run cleanly (exit code 0, no gtfo.txt, no memdbg.txt), with skeledit.ini
// written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;
constexpr int STATUS_ROWS = 11; // the bottom line shows the frame rate, which the host sets

constexpr const char* SCRIPT = "10 down 29\n"
                               "11 key 32\n" // Ctrl+D: the pod.ini question
                               "12 up 29\n"
                               "22 key 28\n" // all pods mounted; the debug/editor menu
                               "32 char s\n" // the skeleton system
                               "40 shot menu.png\n"
                               "42 char 3\n" // the chooser of models\*.dfm
                               "46 char w\n" // typed ahead to wave.dfm
                               "52 key 28\n" // the viewer
                               "70 key 25\n" // P: paused
                               "75 key 71\n" // Home: frame 0
                               "85 shot viewer.png\n"
                               "90 key 59\n" // F1: the key list
                               "100 shot keys.png\n"
                               "105 char k\n" // back to the viewer
                               "120 key 1\n"  // leaves the viewer
                               "130 key 1\n"  // leaves the skeleton menu
                               "140 key 1\n"  // leaves the debug/editor menu
                               "150 key 1\n"; // leaves the front end

TEST(SkeletonSystemRun, TheMenuViewsTheSampleModelAndWritesTheSettings) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    ASSERT_FALSE(std::filesystem::exists(home + "/skeledit.ini"));

    scriptedrun::run(temp, home, SCRIPT, {"menu.png", "viewer.png", "keys.png"}, RUN_TIMEOUT_MS);
    EXPECT_FALSE(std::filesystem::exists(home + "/memdbg.txt"))
        << testhome::readFile(home + "/memdbg.txt");
    EXPECT_EQ(testhome::readFile(home + "/skeledit.ini"),
              "// version\n1\n// lastPOSimported\n\"\"\n// lastMOTimported\n\"\"\n"
              "// lastTestSkeletonDir\n\"\"\n");

    golden::expectImage("e2e/skeletonmenu", 640, 480, scriptedrun::shot(temp, "menu.png"));
    golden::expectImage("e2e/modelviewer_keys", 640, 480, scriptedrun::shot(temp, "keys.png"));
    // The viewer at frame 0, without its frame-rate line.
    std::vector<uint32_t> viewer = scriptedrun::shot(temp, "viewer.png");
    ASSERT_EQ(viewer.size(), size_t(640 * 480));
    viewer.resize(size_t(640 * (480 - STATUS_ROWS)));
    golden::expectImage("e2e/modelviewer", 640, 480 - STATUS_ROWS, viewer);
}

} // namespace
