// filemanager_build_test.cpp - the file manager's archive build from level.lst: the file list
// with its opacity rule, the audit trail over rebuilds, a first-version archive replaced, files
// missing from the disk, failures that leave the old archive whole, a read-only target, and the
// fatal limits of the list.
#include "tests/editors/files/filemanager_testutil.h"

#include <filesystem>

namespace {

using fmtest::CFileManagerTest;
using podwriter::SMember;

// Tests here write loose files and a level.lst, run buildPod, and read the result back through
// memberNames, auditOf and verifyPodFile or as raw bytes. The build helper is for builds that must
// succeed without other questions; tests expecting a refusal or an error call buildPod with a
// driver of their own.
class FileManagerBuild : public CFileManagerTest {
protected:
    // Builds name from the current level.lst with the volume "vol", answering the result list.
    void build(const char* name) {
        dialogs::CDialogDriver driver;
        driver.on("Successfully built", "enter");
        EXPECT_EQ(gFileManager.buildPod(name, "vol"), 1);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        // Copied out because the driver ends with this function, while
        // RebuildsAppendRemoveThenAddAndChangeInListOrder still needs the result text.
        mShown = driver.shown();
    }
    std::vector<std::string> mShown;
};

// Turns the records from index `from` onward into one string, so a test can skip those of earlier
// builds. The action value indexes NAMES directly and must be 0, 1 or 2, for add, remove and
// change.
std::string actionsOf(const std::vector<SPodAuditRecord>& records, size_t from) {
    static const char* const NAMES[] = {"Add", "Remove", "Change"};
    std::string text;
    for (size_t i = from; i < records.size(); ++i)
        text += std::string(NAMES[records[i].action]) + " " + records[i].member + ";";
    return text;
}

TEST_F(FileManagerBuild, ANameListedTwiceInTwoCasesIsOneMemberWithItsOpacityFile) {
    testhome::writeFile("art/door.raw", std::string(64, 'r'));
    // The opacity file is not listed. It joins the archive because it lies beside door.raw and has
    // the same size, 64 bytes.
    testhome::writeFile("art/door.opa", std::string(64, 'o'));
    testhome::writeFile("models/chair.bin", "chair");
    // Indentation, a carriage return and empty lines must not become part of a name or make a
    // member, and the last line repeats the first in capitals. Two distinct names remain, plus the
    // opacity file.
    testhome::writeFile("level.lst", "art\\door.raw\n  models\\chair.bin\r\n\n\nART\\DOOR.RAW\n");
    build("TEST.POD");
    EXPECT_EQ(memberNames("TEST.POD"),
              (std::vector<std::string>{"ART\\DOOR.OPA", "ART\\DOOR.RAW", "MODELS\\CHAIR.BIN"}));
    EXPECT_EQ(verifyPodFile("TEST.POD"), 1);
    const std::string bytes = testhome::readFile("TEST.POD");
    // Stops the test before the fixed offsets below are read from an archive that is too short.
    ASSERT_GE(bytes.size(), 96u);
    EXPECT_EQ(bytes.substr(0, 4), "POD2");
    EXPECT_STREQ(bytes.c_str() + 8, "vol");
    // The stored directory is in sorted order too, names upper case.
    EXPECT_EQ(bytes.substr(96 + 3 * 20, 13), std::string("ART\\DOOR.OPA\0", 13));
}

// Names listed with '/' are stored with '\\', found through the mount table either way, and a
// name listed both ways is one member.
TEST_F(FileManagerBuild, MemberNamesUseTheProgramsSeparator) {
    struct SCase {
        const char* list;
        std::vector<std::string> members;
    };
    const std::vector<SCase> cases = {
        {"data/a.txt\n", {"DATA\\A.TXT"}},
        {"data/a.txt\nDATA\\A.TXT\ndata\\a.txt\n", {"DATA\\A.TXT"}},
        {"data/sub/b.txt\ndata\\a.txt\n", {"DATA\\A.TXT", "DATA\\SUB\\B.TXT"}},
    };
    testhome::writeFile("data/a.txt", "alpha");
    testhome::writeFile("data/sub/b.txt", "bravo");
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.list);
        testhome::writeFile("level.lst", c.list);
        build("SEP.POD");
        EXPECT_EQ(memberNames("SEP.POD"), c.members);
        gPod->dismountAll();
        gPod->mountPod("SEP.POD");
        // Moving the loose files away leaves the mounted archive as the only source, so the size 5
        // of "alpha" proves that the stored name is found in either case.
        std::filesystem::rename(testhome::hostFile("data"), testhome::hostFile("moved"));
        EXPECT_EQ(getFileSize("DATA", "A.TXT"), 5);
        EXPECT_EQ(getFileSize("data", "a.txt"), 5);
        // The next case builds from the same loose files, so they have to be back in place.
        std::filesystem::rename(testhome::hostFile("moved"), testhome::hostFile("data"));
        gPod->dismountAll();
    }
}

// The archive goes into the program folder: a target that is not a plain name is refused.
TEST_F(FileManagerBuild, ATargetThatIsNotAPlainNameIsRefused) {
    testhome::writeFile("data/a.txt", "alpha");
    testhome::writeFile("level.lst", "data\\a.txt\n");
    // A parent folder, a subfolder, a drive prefix, a path from the root and a bare ".." each
    // break the plain-name rule in a different way.
    for (const char* target : {"..\\EVIL.POD", "sub/X.POD", "C:X.POD", "\\tmp\\X.POD", ".."}) {
        SCOPED_TRACE(target);
        dialogs::CDialogDriver driver;
        driver.on(std::string("Error: Can't create ") + target, "enter");
        EXPECT_EQ(gFileManager.buildPod(target, "vol"), 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::path(testhome::programFolder()).parent_path() / "EVIL.POD"));
}

TEST_F(FileManagerBuild, AnOpacityFileOfAnotherSizeIsFatal) {
    testhome::writeFile("art/door.raw", std::string(64, 'r'));
    testhome::writeFile("art/door.opa", std::string(63, 'o'));
    testhome::writeFile("level.lst", "art\\door.raw\n");
    // The pattern is a regular expression, so its dots also match the backslash in the names.
    EXPECT_DEATH(gFileManager.readExtractList(),
                 "ART.DOOR.OPA is not the same size as ART.DOOR.RAW");
}

TEST_F(FileManagerBuild, RebuildsAppendRemoveThenAddAndChangeInListOrder) {
    testhome::writeFile("data/a.txt", "alpha");
    testhome::writeFile("data/b.txt", "bravo");
    testhome::writeFile("data/c.txt", "charlie");
    testhome::writeFile("level.lst", "data\\a.txt\ndata\\b.txt\ndata\\c.txt\n");
    build("LEVEL.POD");
    const auto first = auditOf("LEVEL.POD");
    ASSERT_EQ(actionsOf(first, 0), "Add DATA\\A.TXT;Add DATA\\B.TXT;Add DATA\\C.TXT;");
    EXPECT_STREQ(first[0].user, "tester");
    // An added member has the old size 0; a removed one, further down, has the new size 0.
    EXPECT_EQ(first[0].oldSize, 0);
    EXPECT_EQ(first[0].newSize, 5);

    // An unchanged rebuild adds nothing.
    build("LEVEL.POD");
    // The three records of the first build are carried into the new archive and none is added, so
    // the trail grows by differences and not by builds.
    EXPECT_EQ(auditOf("LEVEL.POD").size(), 3u);

    // One removed, one added (sorting before the changed one), one changed.
    testhome::writeFile("data/b.txt", "bravo two");
    testhome::writeFile("data/aa.txt", "new");
    testhome::writeFile("level.lst", "data\\aa.txt\ndata\\b.txt\ndata\\c.txt\n");
    build("LEVEL.POD");
    const auto third = auditOf("LEVEL.POD");
    ASSERT_EQ(third.size(), 6u);
    // Records 0 to 2 are the first build's. DATA\C.TXT is unchanged and leaves no record, so the
    // three differences fill 3 to 5.
    EXPECT_EQ(actionsOf(third, 3), "Remove DATA\\A.TXT;Add DATA\\AA.TXT;Change DATA\\B.TXT;");
    EXPECT_EQ(third[3].oldSize, 5);
    EXPECT_EQ(third[3].newSize, 0);
    EXPECT_EQ(third[5].oldSize, 5);
    EXPECT_EQ(third[5].newSize, 9);
    // The total counts member contents only: "new" is 3 bytes, "bravo two" 9 and "charlie" 7,
    // which makes 19. The pod size is taken from the finished file, which also holds the header,
    // directory and trail.
    const std::string done = dialogs::squeezed(
        "Successfully built LEVEL.POD\n\n3 files totaling 19 bytes\n\n1 files added\n1 files "
        "removed\n1 files changed\n\nTotal pod size " +
        std::to_string(testhome::readFile("LEVEL.POD").size()) + " bytes");
    EXPECT_NE(std::find(mShown.begin(), mShown.end(), done), mShown.end())
        << (mShown.empty() ? "" : mShown.back());
    EXPECT_EQ(verifyPodFile("LEVEL.POD"), 1);
}

TEST_F(FileManagerBuild, OverAFirstVersionArchiveTheTrailStartsWithThisBuild) {
    // A.TXT has the same bytes here as on the disk, and GONE.TXT is not in level.lst, so the
    // removal is the only difference to record.
    testhome::writeFile("OLD.POD", podwriter::buildPod1({{"DATA\\A.TXT", "alpha", 0},
                                                         {"DATA\\GONE.TXT", "gone", 0}}));
    testhome::writeFile("data/a.txt", "alpha");
    testhome::writeFile("level.lst", "data\\a.txt\n");
    dialogs::CDialogDriver driver;
    driver.on("Successfully built", "enter");
    EXPECT_EQ(gFileManager.buildPod("OLD.POD", "vol"), 1);
    EXPECT_TRUE(driver.wasShown("Upgrading version 1 Pod...Computing individual file CRCs"));
    const std::string bytes = testhome::readFile("OLD.POD");
    EXPECT_EQ(bytes.substr(0, 4), "POD2");
    // Same bytes, so no "Change": the trail is this build's removal only.
    EXPECT_EQ(actionsOf(auditOf("OLD.POD"), 0), "Remove DATA\\GONE.TXT;");
    EXPECT_EQ(verifyPodFile("OLD.POD"), 1);
}

TEST_F(FileManagerBuild, AFileOnlyInAMountedArchiveIsMissing) {
    testhome::writeFile("MOUNTED.POD", podwriter::buildPod2({{"DATA\\ONLY.TXT", "x", 0}}));
    // Once mounted, the archive can supply DATA\ONLY.TXT to ordinary lookups. The build must still
    // call it missing, since it takes members from the hard disk alone.
    gPod->mountPod("MOUNTED.POD");
    testhome::writeFile("data/here.txt", "here");
    testhome::writeFile("level.lst", "data\\only.txt\ndata\\here.txt\n");
    dialogs::CDialogDriver driver;
    driver.on("Couldn't build NEW.POD because the following files don't exist on the hard disk",
              "esc");
    EXPECT_EQ(gFileManager.buildPod("NEW.POD", "vol"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_FALSE(testhome::exists("NEW.POD"));
}

TEST_F(FileManagerBuild, ASourceThatFailsToOpenLeavesTheOldArchiveWhole) {
    testhome::writeFile("data/a.txt", "alpha");
    testhome::writeFile("data/b.txt", "bravo");
    testhome::writeFile("level.lst", "data\\a.txt\ndata\\b.txt\n");
    build("KEEP.POD");
    const std::string before = testhome::readFile("KEEP.POD");
    // The source is changed so that a finished rebuild would give different bytes; otherwise the
    // comparison with the old archive would prove nothing.
    testhome::writeFile("data/b.txt", "bravo changed");

    setOpenFailure("b.txt");
    dialogs::CDialogDriver driver;
    driver.on("Error: Can't open DATA\\B.TXT", "enter");
    // The result is 1 here as it is after a good build, so it does not tell the two apart. The
    // error dialog and the untouched archive do.
    EXPECT_EQ(gFileManager.buildPod("KEEP.POD", "vol"), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile("KEEP.POD"), before);
    EXPECT_FALSE(testhome::exists("KEEP.POD.tmp"));

    // A write that fails part way does the same.
    setOpenFailure(nullptr);
    // The failure is set on the temporary file, since the new archive is written there and takes
    // the old one's place only when complete.
    setWriteFailure("KEEP.POD.tmp", 200);
    dialogs::CDialogDriver writing;
    writing.on("Error: Error writing KEEP.POD", "enter");
    EXPECT_EQ(gFileManager.buildPod("KEEP.POD", "vol"), 1);
    EXPECT_TRUE(writing.finished()) << writing.pending();
    EXPECT_EQ(testhome::readFile("KEEP.POD"), before);
    EXPECT_FALSE(testhome::exists("KEEP.POD.tmp"));
}

TEST_F(FileManagerBuild, AReadOnlyTargetIsNotBuilt) {
    testhome::writeFile("data/a.txt", "alpha");
    testhome::writeFile("level.lst", "data\\a.txt\n");
    testhome::writeFile("LOCKED.POD", "old");
    ASSERT_EQ(setFileAttributes("LOCKED.POD", eAttrReadOnly), 1);
    dialogs::CDialogDriver driver;
    driver.on("Error: LOCKED.POD exists and is read only.  Cannot build POD.", "enter");
    EXPECT_EQ(gFileManager.buildPod("LOCKED.POD", "vol"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile("LOCKED.POD"), "old");
    setFileAttributes("LOCKED.POD", 0);
}

TEST_F(FileManagerBuild, PromptsForTheNamesAndEndsOnEscape) {
    testhome::writeFile("data/a.txt", "alpha");
    testhome::writeFile("level.lst", "data\\a.txt\n");
    dialogs::CDialogDriver driver;
    // The typed name "asked" gains the extension and turns into capitals: the success message and
    // the file are both ASKED.POD.
    driver.on("Enter name of .POD to build", "type:asked|enter")
        .on("Enter volume name", "type:My volume|enter")
        .on("Successfully built ASKED.POD", "enter");
    EXPECT_EQ(gFileManager.buildPod(nullptr, nullptr), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_STREQ(testhome::readFile("ASKED.POD").c_str() + 8, "My volume");

    dialogs::CDialogDriver cancelled;
    cancelled.on("Enter name of .POD to build", "esc");
    EXPECT_EQ(gFileManager.buildPod(nullptr, nullptr), 0);
    EXPECT_TRUE(cancelled.finished()) << cancelled.pending();

    // A list of blank lines yields no names, and the build refuses to make an empty archive.
    testhome::writeFile("level.lst", "\n  \n");
    dialogs::CDialogDriver empty;
    empty.on("Error: No files!!", "enter");
    EXPECT_EQ(gFileManager.buildPod("X.POD", "vol"), 0);
    EXPECT_TRUE(empty.finished()) << empty.pending();
}

TEST_F(FileManagerBuild, TheListsLimitsAreFatal) {
    // A line of 128 characters would not fit the list's names.
    testhome::writeFile("level.lst", "data\\" + std::string(123, 'x') + "\n");
    EXPECT_DEATH(gFileManager.readExtractList(), "Bad line in level.lst");
    testhome::writeFile("level.lst", "data\\" + std::string(122, 'x') + "\n");
    gFileManager.readExtractList();
    // The fatal read above ran in a child process, so the count here comes from the accepted list
    // alone.
    EXPECT_EQ(gFileManager.fileCount, 1);
    // The 10,000th name.
    EXPECT_DEATH(
        {
            gFileManager.fileCount = 0;
            char name[32];
            for (int i = 0; i < FILE_LIST_SLOTS; ++i) {
                // Each name is distinct because a repeated one would merge into an existing entry
                // and the limit would not be reached. The reset of fileCount and the filling
                // happen in the child process and leave the parent's list alone.
                std::snprintf(name, sizeof name, "DATA\\%05d.TXT", i);
                gFileManager.addFileToList(name);
            }
        },
        "Too many files for one archive \\(at most 9999\\)");
}

} // namespace
