// motioncompile_test.cpp - grimedit headless on a copy of the sample folder with a motion script
// and its .BON files in mot\: Ctrl+D and Enter show the debug/editor menu; S opens the skeleton
// system; 5 browses for the script (skeledit.ini remembers mot\test.mot, so Enter takes it), the
// skeleton's name TEST is typed, the script is compiled and data\TEST.SKL saved; Escape three
// times ends the run cleanly. The saved skeleton loads with the script's motions.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "skeletal/skeleton.h"
#include "tests/skeletal/bon_testutil.h"
#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 120000;

constexpr const char* SCRIPT = "10 down 29\n"
                               "11 key 32\n" // Ctrl+D: the pod.ini question
                               "12 up 29\n"
                               "22 key 28\n" // all pods mounted; the debug/editor menu
                               "32 char s\n" // the skeleton system
                               "42 char 5\n" // the browser, on mot\test.mot
                               "52 key 28\n" // takes it; the skeleton's name
                               "62 char test\n"
                               // Compiled and saved: the progress window presents frames of its
                               // own, so the keys that leave wait until it is done.
                               "72 key 28\n"
                               "200 key 1\n" // leaves the skeleton menu
                               "210 key 1\n" // leaves the debug/editor menu
                               "220 key 1\n"; // leaves the front end

TEST(MotionCompileRun, TheMenuCompilesAScriptIntoASavedSkeleton) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    const std::string bones = bontest::bonText(bontest::chainBones(), bontest::chainFrames(12, 1));
    testhome::writeFile(home + "/mot/home.bon", bontest::bonText(bontest::chainBones(),
                                                                 bontest::chainFrames(1, 0)));
    testhome::writeFile(home + "/mot/walk.bon", bones);
    testhome::writeFile(home + "/mot/idle.bon", bones);
    testhome::writeFile(home + "/mot/test.mot",
                        "// states\n2\n// names\nidle walk\n// home pose\n\"home.bon\"\n"
                        "// motions\nanimation \"idle\" : idle\nframes 0 - 3\n-> (loop)\n"
                        "animation \"walk\" : walk // the whole file\nif idle skipTo \"idle\"\n");
    // The browser takes absolute program paths: the host path with backslashes.
    std::string script = home + "/mot/test.mot";
    for (char& c : script)
        if (c == '/') c = '\\';
    testhome::writeFile(home + "/skeledit.ini",
                        "// version\n1\n// lastPOSimported\n\"\"\n// lastMOTimported\n\"" +
                            script + "\"\n// lastTestSkeletonDir\n\"\"\n");

    scriptedrun::run(temp, home, SCRIPT, {}, RUN_TIMEOUT_MS);
    ASSERT_TRUE(std::filesystem::exists(home + "/data/TEST.SKL"));
    std::FILE* file = std::fopen((home + "/data/TEST.SKL").c_str(), "rt");
    ASSERT_NE(file, nullptr);
    CSkeleton skeleton;
    skeleton.loadStream(file);
    std::fclose(file);
    EXPECT_EQ(skeleton.boneCount, 3);
    EXPECT_EQ(skeleton.frameCount, 16);
    const CMotionList& l = skeleton.motionList;
    ASSERT_EQ(l.motionCount, 2);
    EXPECT_STREQ(l.motions[0].name, "idle");
    EXPECT_EQ(l.motions[0].frameCount, 4);
    EXPECT_STREQ(l.motions[1].name, "walk");
    EXPECT_EQ(l.motions[1].frameStart, 4);
    EXPECT_EQ(l.motions[1].transitionCount, 1);
}

} // namespace
