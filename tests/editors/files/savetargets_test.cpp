// savetargets_test.cpp - the saves through a temporary file (CSafeSave, the archive writer, the
// pod.ini writer and the file manager's tools on them): a read-only target is never replaced and
// keeps bytes and mode, a replaced file keeps its permission bits, and a temporary file never
// meets an existing file, whatever its case.
#include "tests/editors/files/filemanager_testutil.h"

#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "foundation/podbuild.h"
#include "foundation/podini.h"
#include "foundation/safesave.h"

namespace {

using fmtest::CFileManagerTest;
using fmtest::JULY_4_1999;

namespace fs = std::filesystem;

// Checks how files are replaced on disk, by reading back bytes, mode bits and folder listings
// after each save. The two larger tests are tables: a case carries its own save as a lambda, and
// one loop prepares the files, runs the save and makes the same checks for each way of saving.
// Paths go to testhome relative to the program folder, while some savers take the host path from
// testhome::hostFile(). Bytes and modes are recorded or set before the save, so the order prepare,
// record, save, compare matters. modeOf() gives 0 for a file it can't stat, which matches none of
// the modes expected here.
mode_t modeOf(const std::string& programFolderFile) {
    struct stat st;
    if (stat(testhome::hostFile(programFolderFile).c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// ASSERT_EQ returns from this helper alone, so after a failed chmod the calling test still goes
// on, with the failure recorded.
void setMode(const std::string& programFolderFile, mode_t mode) {
    ASSERT_EQ(chmod(testhome::hostFile(programFolderFile).c_str(), mode), 0) << programFolderFile;
}

// Everything in the program folder's top folder and data/, with contents.
std::vector<std::string> filesIn(const std::string& folder) {
    // Directory iteration has no defined order, so the names are sorted to let two listings be
    // compared as whole vectors. Subfolders are neither entered nor listed, and the result holds
    // bare names without contents.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(testhome::hostFile(folder)))
        if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class SaveTargets : public CFileManagerTest {};

// Each way of saving, over a read-only target: refused, the target unchanged byte for byte and
// in mode, no temporary file left behind.
TEST_F(SaveTargets, AReadOnlyTargetIsNeverReplaced) {
    struct SCase {
        const char* name;
        const char* target;
        std::function<void()> save; // the save; its own expectations inside
    };
    // A rename asks for write permission on the folder, not on the file it replaces, so mode 0444
    // alone would not stop a save through a temporary file. The saver has to look at the target's
    // mode itself.
    const std::vector<SCase> cases = {
        {"safe save", "data/locked.txt",
         [] {
             // The backslash path names the same file as the case's target "data/locked.txt".
             // After a refused open() there is no stream to write to, and commit() must report
             // failure too.
             CSafeSave save("data\\locked.txt");
             EXPECT_EQ(save.open("wb"), nullptr);
             EXPECT_FALSE(save.commit());
         }},
        {"archive writer", "LOCKED.POD",
         [] {
             SPodBuildInput input;
             input.target = testhome::hostFile("LOCKED.POD");
             const SPodBuildResult result = writePod2Archive(input, hostPodBuildIo(), nullptr);
             EXPECT_EQ(result.error, ePodBuildCannotCreate);
         }},
        {"pod.ini writer", "pod.ini",
         [] { EXPECT_FALSE(writePodIni(testhome::hostFile("pod.ini"), {"A.POD"})); }},
        {"audit removal", "OLD.POD",
         [] {
             dialogs::CDialogDriver driver;
             driver.on("Error: Can't open OLD.POD to remove audit records", "enter");
             gFileManager.removeAuditRecords("OLD.POD", JULY_4_1999);
             EXPECT_TRUE(driver.finished()) << driver.pending();
         }},
    };
    const std::string archive =
        podwriter::buildPod2({{"A", "a", 0}}, {{"ann", 1000, 0, "A", 0, 0, 1, 1},
                                               {"bob", JULY_4_1999, 2, "A", 1, 1, 1, 1}});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The search is case-sensitive: LOCKED.POD and OLD.POD get the real archive, which the
        // audit removal has to be able to read, while pod.ini and locked.txt get plain text.
        const std::string before = std::string(c.target).find(".POD") != std::string::npos
                                       ? archive
                                       : std::string("old contents\n");
        testhome::writeFile(c.target, before);
        setMode(c.target, 0444);
        const fs::path folder = fs::path(testhome::hostFile(c.target)).parent_path();
        // Counted after the target is written, so the target is in both counts, and a leftover
        // temporary file would make the second count one higher.
        const size_t filesBefore = std::distance(fs::directory_iterator(folder), {});
        c.save();
        EXPECT_EQ(testhome::readFile(c.target), before);
        EXPECT_EQ(modeOf(c.target), mode_t(0444));
        EXPECT_EQ(size_t(std::distance(fs::directory_iterator(folder), {})), filesBefore);
        setMode(c.target, 0644);
    }
}

TEST_F(SaveTargets, AReplacedFileKeepsItsPermissionBits) {
    testhome::writeFile("data/shared.txt", "old");
    // Under the common umask 022 a newly created file gets 0644, so finding 0640 after the save
    // shows that the mode was carried over from the old file.
    setMode("data/shared.txt", 0640);
    {
        // The test never closes the stream: it belongs to the save, and commit() must get the
        // buffered "new" to disk before the file is read back below.
        CSafeSave save("data\\shared.txt");
        std::FILE* out = save.open("wb");
        ASSERT_NE(out, nullptr);
        std::fputs("new", out);
        ASSERT_TRUE(save.commit());
    }
    EXPECT_EQ(testhome::readFile("data/shared.txt"), "new");
    EXPECT_EQ(modeOf("data/shared.txt"), mode_t(0640));

    testhome::writeFile("pod.ini", "0\n");
    setMode("pod.ini", 0600);
    ASSERT_TRUE(writePodIni(testhome::hostFile("pod.ini"), {"A.POD"}));
    // The first line is the number of archives and the names follow, one to a line: "0" for the
    // empty list before, "1" and A.POD after.
    EXPECT_EQ(testhome::readFile("pod.ini"), "1\nA.POD\n");
    EXPECT_EQ(modeOf("pod.ini"), mode_t(0600));
}

// Files whose names a temporary file could take (in any case) stay as they are, and none is
// left behind after the save.
TEST_F(SaveTargets, TemporaryFilesNeverMeetExistingFiles) {
    struct SCase {
        const char* name;
        const char* folder;
        std::vector<const char*> bystanders;
        std::function<void()> setUp;
        std::function<void()> save;
        const char* saved; // the file the save wrote
    };
    // The spellings of a bystander name differ in case alone. They are separate files on a
    // case-sensitive file system, and the loop relies on that, since each one holds its own name
    // as contents.
    const std::vector<SCase> cases = {
        {"extraction",
         "data",
         {"data/NOTES.TMP", "data/notes.tmp", "data/NOTES.tmp"},
         [] {
             testhome::writeFile("N.POD",
                                 podwriter::buildPod2({{"DATA\\NOTES", "member", JULY_4_1999}}));
         },
         [] {
             // gFileManager is global, so quiet is set back to 0 after the extraction. The driver
             // has no dialog to answer here and just records whether one appeared.
             gFileManager.quiet = 1;
             dialogs::CDialogDriver driver;
             gFileManager.extractPod("N.POD", 0);
             gFileManager.quiet = 0;
             EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
         },
         "data/NOTES"},
        {"archive build",
         ".",
         {"B.POD.TMP", "B.POD.tmp", "b.pod.tmp"},
         [] {
             testhome::writeFile("data/a.txt", "alpha");
             testhome::writeFile("level.lst", "data\\a.txt\n");
         },
         [] {
             dialogs::CDialogDriver driver;
             driver.on("Successfully built", "enter");
             EXPECT_EQ(gFileManager.buildPod("B.POD", "vol"), 1);
             EXPECT_TRUE(driver.finished()) << driver.pending();
         },
         "B.POD"},
        {"pod.ini",
         ".",
         {"pod.ini.tmp", "POD.INI.TMP"},
         [] {},
         [] { EXPECT_TRUE(writePodIni(testhome::hostFile("pod.ini"), {"A.POD"})); },
         "pod.ini"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* bystander : c.bystanders)
            testhome::writeFile(bystander, std::string("keep ") + bystander);
        c.setUp();
        // Listed after the bystanders and the case's own setUp files exist, so that the save alone
        // can account for a difference.
        const std::vector<std::string> before = filesIn(c.folder);
        c.save();
        EXPECT_TRUE(testhome::exists(c.saved));
        for (const char* bystander : c.bystanders)
            EXPECT_EQ(testhome::readFile(bystander), std::string("keep ") + bystander);
        std::vector<std::string> after = filesIn(c.folder);
        std::vector<std::string> expected = before;
        // The saved file is added just when it was not there before, so the comparison works for a
        // new file as well as a replaced one. For "data/NOTES" the name added is "NOTES". Equal
        // lists then mean that no temporary file stayed and no bystander vanished.
        if (std::find(expected.begin(), expected.end(), fs::path(c.saved).filename().string()) ==
            expected.end())
            expected.push_back(fs::path(c.saved).filename().string());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(after, expected);
    }
    EXPECT_EQ(testhome::readFile("data/NOTES"), "member");
}

// An audit removal whose write fails part way reports it and leaves the archive whole.
TEST_F(SaveTargets, AFailedAuditRemovalKeepsTheArchive) {
    const std::string archive =
        podwriter::buildPod2({{"A", "a", 0}}, {{"ann", 1000, 0, "A", 0, 0, 1, 1},
                                               {"bob", JULY_4_1999, 2, "A", 1, 1, 1, 1}});
    testhome::writeFile("OLD.POD", archive);
    // The failure is tied to the temporary file's name, so this test depends on the removal
    // writing to OLD.POD.tmp. With another name the write would succeed and the expected error box
    // would not come.
    setWriteFailure("OLD.POD.tmp", 100);
    dialogs::CDialogDriver driver;
    driver.on("Error: Error accessing OLD.POD.  The POD may have been corrupted.", "enter");
    gFileManager.removeAuditRecords("OLD.POD", JULY_4_1999);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile("OLD.POD"), archive);
    EXPECT_FALSE(testhome::exists("OLD.POD.tmp"));
}

} // namespace
