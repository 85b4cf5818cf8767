// filemanager_userfiles_test.cpp - the file manager keeps the user's work: a file the user names
// or chooses that is missing or cannot be written ends the action with an error box naming it,
// and the menu stays open; damaged content stays fatal (tested beside its readers).
#include "tests/editors/files/filemanager_testutil.h"

#include <filesystem>
#include <functional>

#include "foundation/podini.h"

namespace {

using fmtest::CFileManagerTest;

class FileManagerUserFiles : public CFileManagerTest {};

// Menu keys whose files are missing: each ends in its box, and the menu takes the next key.
TEST_F(FileManagerUserFiles, AMissingFileEndsTheActionNotTheProgram) {
    struct SCase {
        const char* name;
        std::string keys;                                       // at the menu
        std::vector<std::pair<std::string, std::string>> boxes; // shown, answered
    };
    const std::vector<SCase> cases = {
        {"1. Rebuild last .POD without level.lst",
         "type:1",
         {{"Error: Unable to open read level.lst", "enter"}}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs::CDialogDriver driver;
        driver.on("", c.keys);
        for (const auto& [shown, answer] : c.boxes) driver.on(shown, answer);
        driver.on("", "esc");
        fileManagerMenu();
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    }
}

// The sound copy: a source that cannot be opened, a destination that is read-only or whose
// write fails: a box naming the file, 0, the destination as it was and no temporary file left.
TEST_F(FileManagerUserFiles, AFailedSoundCopyIsABoxAndKeepsTheOldFile) {
    struct SCase {
        const char* name;
        std::function<void()> arm;
        const char* box;
    };
    const std::vector<SCase> cases = {
        {"source refused", [] { setOpenFailure("a.wav"); }, "Error: Can't open src\\a.wav"},
        {"read-only destination",
         [] { ASSERT_EQ(setFileAttributes("sound\\a.wav", eAttrReadOnly), 1); },
         "Error: Can't create sound\\a.wav"},
        {"write fails", [] { setWriteFailure("a.wav.tmp", 3); },
         "Error: Error writing sound\\a.wav"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        testhome::writeFile("src/a.wav", "the new sound");
        testhome::writeFile("sound/a.wav", "old");
        c.arm();
        dialogs::CDialogDriver driver;
        driver.on(c.box, "enter");
        EXPECT_EQ(gFileManager.copyNewerFiles("src", "*.wav", "sound"), 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        setOpenFailure(nullptr);
        setWriteFailure(nullptr, 0);
        EXPECT_EQ(testhome::readFile("sound/a.wav"), "old");
        EXPECT_FALSE(testhome::exists("sound/a.wav.tmp"));
        setFileAttributes("sound\\a.wav", 0);
    }
}

// A pod.ini that cannot be rewritten: a box, the old list and the mount table as they were.
TEST_F(FileManagerUserFiles, APodIniThatCannotBeRewrittenKeepsTheOldList) {
    testhome::writeFile("A.POD", podwriter::buildPod2({{"DATA\\A.TXT", "a", 0}}));
    testhome::writeFile("B.POD", podwriter::buildPod2({{"DATA\\B.TXT", "b", 0}}));
    testhome::writeFile("pod.ini", "1\nA.POD\n");
    gPod->readPodIni();
    ASSERT_EQ(gPod->getCount(), 1);
    ASSERT_EQ(setFileAttributes("pod.ini", eAttrReadOnly), 1);
    dialogs::CDialogDriver driver;
    driver.on("Select PODs you wish to have mounted", "down|enter")
        .on("Select PODs you wish to have mounted", "esc")
        .on("Error: Can't re-write pod.ini", "enter");
    gFileManager.selectMountedPods();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile("pod.ini"), "1\nA.POD\n");
    EXPECT_EQ(gPod->getCount(), 1);
    setFileAttributes("pod.ini", 0);

    // A write that fails.
    setPodIniWriteFailure(true);
    dialogs::CDialogDriver writing;
    writing.on("Select PODs you wish to have mounted", "down|enter")
        .on("Select PODs you wish to have mounted", "esc")
        .on("Error: Can't create POD.INI!", "enter");
    gFileManager.selectMountedPods();
    setPodIniWriteFailure(false);
    EXPECT_TRUE(writing.finished()) << writing.pending();
    EXPECT_EQ(testhome::readFile("pod.ini"), "1\nA.POD\n");
    EXPECT_EQ(gPod->getCount(), 1);
}

} // namespace
