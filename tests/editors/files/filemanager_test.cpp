// filemanager_test.cpp - grimedit headless on a fresh copy of the sample folder, which has no
// pod.ini: Ctrl+D opens the debug/editor menu, whose pod.ini question writes a list of every
// archive; the file manager menu shows; V and Enter on ENEMY.POD in the browser verify it; the
// menu and the front end are left with Escape.
//
// GRIM_UPDATE_GOLDEN=1 rewrites tests/data/e2e/filemanager_menu.png (the whole menu frame) and
// filemanager_crc.png (the message box's window only: the status line behind it names the
// temporary folder, and the pointer stays in the top left corner, outside the window).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;
// The frames of the script: the front end runs from a few frames after start-up; each event
// leaves the screen it answers some frames to appear, and each shot is taken well inside the
// frames during which its screen waits.
constexpr const char* SCRIPT = "10 down 29\n"
                               "11 key 32\n" // Ctrl+D: the pod.ini question
                               "12 up 29\n"
                               "22 key 28\n" // "Create a POD.INI file now with all pods mounted."
                               "30 char a\n" // the debug/editor menu: the file manager
                               "38 shot menu.png\n"
                               "44 char v\n" // Verify: the folder browser
                               "54 key 28\n" // ENEMY.POD, the first file
                               "70 shot crc.png\n"
                               "76 key 28\n"  // closes "CRC check is valid"
                               "86 key 1\n"   // leaves the file manager menu
                               "96 key 1\n"   // leaves the debug/editor menu
                               "106 key 1\n"; // leaves the front end

// The message box's window in the 640 x 480 frame.
constexpr golden::SRect BOX = {225, 187, 414, 292};

TEST(FileManagerRun, CtrlDWritesPodIniShowsTheMenuAndVerifiesTheSampleArchive) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    ASSERT_FALSE(std::filesystem::exists(home + "/pod.ini"));
    scriptedrun::run(temp, home, SCRIPT, {"menu.png", "crc.png"}, RUN_TIMEOUT_MS);
    EXPECT_EQ(testhome::readFile(home + "/pod.ini"), "1\nenemy.pod\n");

    int width = 0, height = 0;
    const std::vector<uint32_t> menu = golden::readImage(temp.file("menu.png"), &width, &height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    golden::expectImage("e2e/filemanager_menu", width, height, menu);

    const std::vector<uint32_t> crc = golden::readImage(temp.file("crc.png"), &width, &height);
    ASSERT_EQ(width, 640);
    golden::expectImage("e2e/filemanager_crc", BOX.right - BOX.left + 1, BOX.bottom - BOX.top + 1,
                        golden::cutImage(crc, width, BOX));
}

} // namespace
