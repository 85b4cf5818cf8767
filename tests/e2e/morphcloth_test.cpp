// morphcloth_test.cpp - grimedit headless on copies of the sample folder: the morph system (B of
// the debug/editor menu) on the sample's skinned model chosen twice, tried with T and blended
// with "." held for a second; and the cloth editor (4 of the skeleton system) on the sample's
// model with a cloth made from cape.kfm, its locked-vertex editor and its bone editor. Both runs
// end cleanly (exit code 0, no gtfo.txt, no memdbg.txt) and their saved frames match.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/golden.h"
#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;
constexpr int WIDTH = 640, HEIGHT = 480;
constexpr int TEXT_ROWS = 11; // one line of the small font

constexpr const char* MORPH_SCRIPT = "10 down 29\n"
                                     "11 key 32\n" // Ctrl+D: the pod.ini question
                                     "12 up 29\n"
                                     "22 key 28\n" // the debug/editor menu
                                     "32 char b\n" // the morph system: the first chooser
                                     "36 char w\n" // typed ahead to wave.dfm
                                     "42 key 28\n"
                                     "46 char w\n" // wave.dfm again: the editor
                                     "52 key 28\n"
                                     "70 key 20\n" // T: the preview
                                     // "." held for at least a second of frames (the
                                     // frames come as fast as the host draws them): the
                                     // factor stops at 1 whatever the frames took.
                                     "80 down 52\n"
                                     "600 up 52\n"
                                     "610 shot preview.png\n"
                                     "620 key 1\n"  // leaves the preview
                                     "630 key 1\n"  // leaves the editor
                                     "640 key 1\n"  // leaves the debug/editor menu
                                     "650 key 1\n"; // leaves the front end

constexpr const char* CLOTH_SCRIPT = "10 down 29\n"
                                     "11 key 32\n" // Ctrl+D: the pod.ini question
                                     "12 up 29\n"
                                     "22 key 28\n" // the debug/editor menu
                                     "32 char s\n" // the skeleton system
                                     "40 shot skeletonmenu.png\n"
                                     "42 char 4\n" // the cloth editor
                                     "50 shot clothmenu.png\n"
                                     "52 char 4\n" // the chooser of models\*.dfm
                                     "58 char w\n" // typed ahead to wave.dfm
                                     "62 key 28\n"
                                     "72 char 7\n" // the chooser of models\*.kfm
                                     "76 char c\n" // typed ahead to cape.kfm
                                     "77 char a\n"
                                     "78 char p\n"
                                     "82 key 28\n"
                                     "92 char 3\n" // the locked-vertex editor
                                     "110 shot locked.png\n"
                                     "120 key 1\n"  // back to the menu
                                     "130 char 5\n" // the bone editor
                                     "150 shot bones.png\n"
                                     "160 key 1\n"  // back to the menu
                                     "170 key 1\n"  // leaves the cloth editor
                                     "180 key 1\n"  // leaves the skeleton menu
                                     "190 key 1\n"  // leaves the debug/editor menu
                                     "200 key 1\n"; // leaves the front end

// Rows first .. last of an image.
std::vector<uint32_t> rows(const std::vector<uint32_t>& image, int first, int last) {
    if (image.size() != size_t(WIDTH * HEIGHT)) return {};
    return std::vector<uint32_t>(image.begin() + first * WIDTH, image.begin() + (last + 1) * WIDTH);
}

void expectCleanEnd(const std::string& home) {
    EXPECT_FALSE(std::filesystem::exists(home + "/memdbg.txt"))
        << testhome::readFile(home + "/memdbg.txt");
}

TEST(MorphClothRun, TheMorphSystemBlendsTheSampleModelIntoItself) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    scriptedrun::run(temp, home, MORPH_SCRIPT, {"preview.png"}, RUN_TIMEOUT_MS);
    expectCleanEnd(home);
    golden::expectImage("e2e/morphpreview", WIDTH, HEIGHT, scriptedrun::shot(temp, "preview.png"));
}

TEST(MorphClothRun, TheClothEditorMakesACapeAndShowsItOnTheSampleModel) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    scriptedrun::run(temp, home, CLOTH_SCRIPT,
                     {"skeletonmenu.png", "clothmenu.png", "locked.png", "bones.png"},
                     RUN_TIMEOUT_MS);
    expectCleanEnd(home);
    // Option 7 wrote nothing: the cloth is saved only by option 2 (the sample's own cloths stay).
    for (const auto& entry : std::filesystem::directory_iterator(home + "/models")) {
        if (entry.path().extension().string() != ".cth") continue;
        EXPECT_TRUE(std::filesystem::exists(std::string(GRIM_TEST_SAMPLE) + "/models/" +
                                            entry.path().filename().string()))
            << entry.path();
    }
    golden::expectImage("e2e/skeletonmenu", WIDTH, HEIGHT,
                        scriptedrun::shot(temp, "skeletonmenu.png"));
    golden::expectImage("e2e/clothmenu", WIDTH, HEIGHT, scriptedrun::shot(temp, "clothmenu.png"));
    // The mouse pointer (at the top left corner) takes its colour from the clock.
    golden::expectImage("e2e/clothlocked", WIDTH, HEIGHT, scriptedrun::shot(temp, "locked.png"),
                        {0, 0, 8, 8});
    // The bone editor without its motion line and its frame-rate line, which follow the clock.
    golden::expectImage(
        "e2e/clothbones", WIDTH, HEIGHT - 2 * TEXT_ROWS,
        rows(scriptedrun::shot(temp, "bones.png"), TEXT_ROWS, HEIGHT - TEXT_ROWS - 1));
}

} // namespace
