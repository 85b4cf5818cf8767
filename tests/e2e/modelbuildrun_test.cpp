// modelbuildrun_test.cpp - grimedit headless on a copy of the sample folder (at a fixed path,
// which the list shows) with a .POS file whose bone links differ from the only skeleton's: Ctrl+D
// and Enter show the debug/editor menu; S opens the skeleton system; 6 browses for the .POS
// (skeledit.ini remembers it, so Enter takes it), Enter chooses the skeleton, Escape declines a
// segmented scene and Enter an interactive build; the hierarchy mismatch's list shows; Escape
// leaves it and Enter the error box naming the mismatch; Escape three times ends the run cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/editors/skeletal/modelbuild_testutil.h"
#include "tests/skeletal/dfm_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;
// The list names the .POS by its absolute path, which the image shows: the program folder has a
// fixed path, and a lock keeps two runs of this test (other build folders) from sharing it.
constexpr const char* FIXED_FOLDER = "/tmp/grimholt-modelbuildrun";
constexpr const char* FIXED_LOCK = "/tmp/grimholt-modelbuildrun.lock";

// Holds the lock for its life and leaves the fixed folder empty on both ends.
class CFixedFolder {
public:
    CFixedFolder() : mLock(::open(FIXED_LOCK, O_RDWR | O_CREAT, 0644)) {
        if (mLock >= 0) ::flock(mLock, LOCK_EX);
        std::filesystem::remove_all(FIXED_FOLDER);
        std::filesystem::create_directories(FIXED_FOLDER);
    }
    ~CFixedFolder() {
        std::error_code error;
        std::filesystem::remove_all(FIXED_FOLDER, error);
        if (mLock >= 0) ::close(mLock);
    }
    CFixedFolder(const CFixedFolder&) = delete;
    CFixedFolder& operator=(const CFixedFolder&) = delete;

private:
    int mLock;
};

constexpr const char* SCRIPT = "10 down 29\n"
                               "11 key 32\n" // Ctrl+D: the pod.ini question
                               "12 up 29\n"
                               "22 key 28\n" // all pods mounted; the debug/editor menu
                               "32 char s\n" // the skeleton system
                               "42 char 6\n" // the browser, on src\bad.pos
                               "52 key 28\n" // takes it; the skeleton chooser
                               "62 key 28\n" // rig.skl
                               "72 key 1\n"  // no segmented scene
                               "82 key 28\n" // an interactive build: the mismatch's list
                               "100 shot mismatch.png\n"
                               "110 key 1\n"  // leaves the list: the error box
                               "120 key 28\n" // leaves the box
                               "130 key 1\n"  // leaves the skeleton menu
                               "140 key 1\n"  // leaves the debug/editor menu
                               "150 key 1\n"; // leaves the front end

TEST(ModelBuildRun, AHierarchyMismatchShowsItsListAndTheRunEndsCleanly) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const CFixedFolder fixed;
    const std::string home = std::string(FIXED_FOLDER) + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    std::filesystem::remove(home + "/data/wave.skl");
    testhome::writeFile(home + "/data/rig.skl", dfmtest::rigText());
    bontest::SBonFrame frame(3);
    const std::vector<CVector> square = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    testhome::writeFile(home + "/src/bad.pos",
                        buildtest::posText({{"root", -1}, {"a", 0}, {"b", 0}}, frame, {"stone.tga"},
                                           {buildtest::tri(0, 0, 1, 2)}, square,
                                           {{{0, 1}}, {{0, 1}}, {{0, 1}}, {{0, 1}}}));
    // The browser takes absolute program paths: the host path with backslashes.
    std::string pos = home + "/src/bad.pos";
    for (char& c : pos)
        if (c == '/') c = '\\';
    testhome::writeFile(home + "/skeledit.ini", "// version\n1\n// lastPOSimported\n\"" + pos +
                                                    "\"\n// lastMOTimported\n\"\"\n"
                                                    "// lastTestSkeletonDir\n\"\"\n");

    scriptedrun::run(temp, home, SCRIPT, {"mismatch.png"}, RUN_TIMEOUT_MS);
    int width = 0, height = 0;
    const std::vector<uint32_t> image =
        golden::readImage(temp.file("mismatch.png"), &width, &height);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    // The mouse pointer (at the top left corner) takes its colour from the clock.
    golden::expectImage("e2e/modelbuild_mismatch", 640, 480, image, {0, 0, 8, 8});
}

} // namespace
