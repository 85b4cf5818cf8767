// seteditorfiles_test.cpp - grimedit headless on a copy of the sample folder: the set editor's
// Load of a set file its reader refuses, and its Save of a set that has no geometry yet (a spot
// light "lamp" added in the light editor, then S as "myset"), each answer an error box that Enter
// closes; the editor goes on (and asks "Save changes?" when it is left with the light unsaved), every menu is left with Escape and the run ends with exit code 0
// and no gtfo.txt. The refused save writes no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/scriptedrun.h"
#include "tests/support/testhome.h"

namespace {

constexpr int RUN_TIMEOUT_MS = 240000;

constexpr const char* LOAD_SCRIPT = "10 down 29\n"
                                    "11 key 32\n" // Ctrl+D
                                    "12 up 29\n"
                                    "22 key 28\n"  // the debug/editor menu
                                    "30 char 4\n"  // the set editor
                                    "40 char 1\n"  // load: the chooser
                                    "50 key 28\n"  // BAD.SET
                                    "65 key 28\n"  // closes the error box
                                    "80 key 1\n"   // leaves the set editor
                                    "90 key 1\n"   // leaves the debug/editor menu
                                    "100 key 1\n"; // leaves the front end

constexpr const char* SAVE_SCRIPT = "10 down 29\n"
                                    "11 key 32\n" // Ctrl+D
                                    "12 up 29\n"
                                    "22 key 28\n" // the debug/editor menu
                                    "30 char 4\n" // the set editor
                                    "40 char 7\n" // the light editor
                                    "60 char 1\n" // add a spot light: positioning
                                    "75 key 57\n" // Space accepts
                                    "90 char lamp\n"
                                    "95 key 28\n"  // the name
                                    "105 char n\n" // no precomputation
                                    "125 char s\n" // save: the name input
                                    "135 char myset\n"
                                    "140 key 28\n"
                                    "155 key 28\n" // closes the error box
                                    "170 key 1\n"  // leaves the light editor
                                    "185 key 1\n"  // the set editor asks "Save changes?"
                                    "195 char n\n" // No: leaves the set editor
                                    "205 key 1\n"  // leaves the debug/editor menu
                                    "215 key 1\n"; // leaves the front end

TEST(SetEditorFiles, ALoadTheReaderRefusesIsABoxAndTheEditorGoesOn) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    testhome::writeFile(home + "/models/BAD.SET", "28\n1.0\n");
    scriptedrun::run(temp, home, LOAD_SCRIPT, {}, RUN_TIMEOUT_MS);
}

TEST(SetEditorFiles, ASaveWithoutGeometryIsABoxAndWritesNothing) {
    testhome::CTempFolder temp;
    ASSERT_FALSE(temp.path().empty());
    const std::string home = temp.path() + "/home";
    ASSERT_TRUE(testhome::prepareGrimeditFolder(home));
    scriptedrun::run(temp, home, SAVE_SCRIPT, {}, RUN_TIMEOUT_MS);
    EXPECT_FALSE(std::filesystem::exists(home + "/models/MYSET.SET"));
    EXPECT_FALSE(std::filesystem::exists(home + "/models/myset.set"));
}

} // namespace
