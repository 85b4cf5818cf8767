// filemanager_userfiles_test.cpp - the file manager keeps the user's work: a file the user names
// or chooses that is missing or cannot be written ends the action with an error box naming it,
// and the menu stays open; damaged content stays fatal (tested beside its readers).
#include "tests/foundation/filemanager_testutil.h"

#include <filesystem>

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

} // namespace
