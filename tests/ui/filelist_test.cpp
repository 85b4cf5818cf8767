// filelist_test.cpp - the file-list builders over a mounted archive and the disk, and the two
// file choosers driven by input scripts: the flat list with its preselection and the folder
// browser, which keeps the process's current folder.
#include "tests/ui/edtools_testutil.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>

#include "foundation/fileio.h"
#include "foundation/pod.h"
#include "tests/foundation/podfile_testwriter.h"
#include "tests/support/dialogs.h"
#include "ui/filelist.h"
#include "ui/strlist.h"

namespace {

using edtest::CToolkitTest;

// Runs the list builders and the file choosers on a small set of files in which BOX.MDL exists
// both in a mounted archive and on the disk, with different sizes. The FileLists fixture fixes the
// time zone, writes the files, registers the archive lookup and then the disk lookup, and mounts
// the archive last. The Browser fixture uses plain folders and remembers the process's current
// folder, so that its tests can check that browsing restores it. Scripted keys or a dialog driver
// are set up before each chooser call, because the call returns only once a choice is made or
// cancelled.
constexpr int32_t JULY_4_1999 = 931093509; // 13:05:09 UTC

std::string currentFolder() {
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class FileLists : public CToolkitTest {
protected:
    void SetUp() override {
        CToolkitTest::SetUp();
        // The expected texts are in local time, so the zone is pinned here; tzset makes the C
        // library take up the new value.
        setenv("TZ", "UTC0", 1);
        tzset();
        // This copy has 8 bytes and the archive's has 12, so the size shown in a list tells which
        // of them it describes.
        testhome::writeFile("models/BOX.MDL", "disk box");
        testhome::writeFile("models/ALPHA.MDL", "alpha");
        testhome::writeFile("models/notes.txt", "x");
        testhome::writeFile("TEST.POD",
                            podwriter::buildPod2({{"MODELS\\BOX.MDL", "archive box!", JULY_4_1999},
                                                  {"MODELS\\CONE.MDL", "cone", JULY_4_1999}}));
        // Hooks left from elsewhere are dropped first. The archive hook goes in before the disk
        // hook, and the tests expect the archive's data for a file that both hold.
        resetFileInfoHooksForTest();
        addGetFileInfoHook(podFileInfoHook);
        addGetFileInfoHook(getDiskFileInfo);
        gPod->mountPod("TEST.POD");
    }
    void TearDown() override {
        gPod->dismountAll();
        resetFileInfoHooksForTest();
        CToolkitTest::TearDown();
    }
};

TEST_F(FileLists, TimesFormatInLocalTime) {
    char text[FILE_TIME_TEXT_SIZE];
    formatFileTime(text, sizeof text, JULY_4_1999);
    EXPECT_STREQ(text, "07/04/99 01:05:09 PM");
    // The sign in a POSIX TZ string is reversed: XYZ-2 is two hours ahead of UTC, so 13:05 becomes
    // 15:05. The next SetUp puts UTC0 back.
    setenv("TZ", "XYZ-2", 1); // two hours east
    tzset();
    formatFileTime(text, sizeof text, JULY_4_1999);
    EXPECT_STREQ(text, "07/04/99 03:05:09 PM");
}

TEST_F(FileLists, AFileInTheArchiveAndOnTheDiskIsListedOnceWithTheArchivesData) {
    CStrList list;
    addFileEntries(&list, "models", "*.mdl");
    // Four files match, but BOX is found twice and kept once. The entries are sorted by name,
    // which puts the disk's ALPHA before the two from the archive.
    ASSERT_EQ(list.getCount(), 3);
    // The tab-separated columns are name, extension, size, time and archive; getColumn counts them
    // from 0. The size 12 shows that the archive's copy was taken.
    EXPECT_STREQ(list.get(1), "BOX\tMDL\t12\t07/04/99 01:05:09 PM\tTEST.POD");
    EXPECT_STREQ(list.get(2), "CONE\tMDL\t4\t07/04/99 01:05:09 PM\tTEST.POD");
    char column[64];
    list.getColumn(0, column, sizeof column, 0);
    EXPECT_STREQ(column, "ALPHA");
    list.getColumn(0, column, sizeof column, 2);
    EXPECT_STREQ(column, "5");
    list.getColumn(0, column, sizeof column, 4);
    EXPECT_STREQ(column, ""); // on the disk

    // An entry already listed is not added again.
    addFileEntry(&list, "box.mdl", nullptr, 1, 0);
    // The lower-case box.mdl counts as the listed BOX, so case does not make a new entry.
    EXPECT_EQ(list.getCount(), 3);
    addFileEntry(&list, "b.mdl", nullptr, 1, 0);
    // B sorts between ALPHA and BOX. Time 0 prints as the epoch, and the null archive leaves an
    // empty last column after its tab.
    EXPECT_STREQ(list.get(1), "B\tMDL\t1\t01/01/70 12:00:00 AM\t");
}

TEST_F(FileLists, NamesComeFromTheArchivesFirst) {
    CStrList list;
    addFileNames(&list, "models", "*.MDL");
    // Unlike the entry list, this one is not sorted as a whole: the archive's names come first,
    // then the disk adds what is not there yet.
    ASSERT_EQ(list.getCount(), 3);
    EXPECT_STREQ(list.get(0), "BOX.MDL");
    EXPECT_STREQ(list.get(1), "CONE.MDL");
    EXPECT_STREQ(list.get(2), "ALPHA.MDL");

    CStrList paths;
    addMatchingPaths(&paths, "models", "whatever\\*.mdl");
    // The folder inside the pattern is ignored in favour of "models". CONE.MDL exists only in the
    // archive and is absent, so these paths come from the disk alone.
    ASSERT_EQ(paths.getCount(), 2);
    EXPECT_STREQ(paths.get(0), "models\\ALPHA.MDL");
    EXPECT_STREQ(paths.get(1), "models\\BOX.MDL");
}

TEST_F(FileLists, ChooseFilePreselectsAndReturnsTheName) {
    // The buffer is both input and output: with the last argument 1 its name selects the starting
    // row, regardless of case, and the listed spelling replaces it.
    char path[MAX_PATH_SIZE] = "box.mdl";
    script({{2, "key 28"}});
    EXPECT_EQ(gEdTools->chooseFile("Open", "models", "*.mdl", path, 1), 1);
    EXPECT_STREQ(path, "BOX.MDL");
    script({{2, "key 28"}});
    // With 0 the name in the buffer is not looked up, so the first row, ALPHA.MDL, is accepted
    // although the buffer still holds BOX.MDL.
    EXPECT_EQ(gEdTools->chooseFile("Open", "models", "*.mdl", path, 0), 1);
    EXPECT_STREQ(path, "ALPHA.MDL");
    script({{2, "key 1"}});
    // Cancelling returns 0 and leaves the buffer as it was.
    EXPECT_EQ(gEdTools->chooseFile("Open", "models", "*.mdl", path, 0), 0);
    EXPECT_STREQ(path, "ALPHA.MDL");

    script({{2, "key 28"}});
    // With nothing to list the call shows an error box, which the scripted key closes, and returns
    // 0. No window may stay open afterwards.
    EXPECT_EQ(gEdTools->chooseFile("Open", "models", "*.xyz", path, 0), 0);
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "No files found");
    EXPECT_EQ(gEdToolsState.windowCount, 0);
}

class Browser : public CToolkitTest {
protected:
    void SetUp() override {
        CToolkitTest::SetUp();
        testhome::writeFile("browse/FILE.TXT", "text");
        testhome::writeFile("browse/sub/inner.dat", "data");
        mFolder = currentFolder();
        ASSERT_TRUE(getFullPath(mProgramFolder, "."));
    }
    std::string mFolder;
    char mProgramFolder[MAX_PATH_SIZE];
};

TEST_F(Browser, DotDotListsTheFolderAboveAndAFileChoiceGivesItsAbsolutePath) {
    char path[MAX_PATH_SIZE] = "browse\\sub";
    script({{2, "key 336"}, {4, "key 28"}, {9, "key 28"}}); // "..", then FILE.TXT
    EXPECT_EQ(gEdTools->browseForFile("Open", "*.*", path, 1), 1);
    EXPECT_EQ(std::string(path), std::string(mProgramFolder) + "\\browse\\FILE.TXT");
    // The way up through ".." must not leave the process in another folder. The result is absolute
    // and therefore still opens from here.
    EXPECT_EQ(currentFolder(), mFolder);
    std::FILE* file = openInDir(nullptr, path, "rb");
    ASSERT_NE(file, nullptr);
    DEBUG_FCLOSE(file);
}

TEST_F(Browser, ChangePathAsksAgainAfterAMissingFolder) {
    char path[MAX_PATH_SIZE] = "browse\\sub";
    script({{2, "key 335"},
            {4, "key 28"}, // "(Change Path)"
            {9, "char nowhere"},
            {10, "key 28"}, // a missing folder: the error box
            {14, "key 28"}, // closes it
            {18, "char .."},
            {19, "key 28"},   // the folder above
            {24, "key 28"}}); // its first file
    EXPECT_EQ(gEdTools->browseForFile("Open", nullptr, path, 1), 1);
    // The text of the error box stays in the state after the box is closed, so it can be checked
    // once the whole call is over.
    EXPECT_STREQ(gEdToolsState.messages[eEdError], "Can't change to nowhere");
    EXPECT_EQ(std::string(path), std::string(mProgramFolder) + "\\browse\\FILE.TXT");
    EXPECT_EQ(gEdToolsState.windowCount, 0);
    EXPECT_EQ(currentFolder(), mFolder);
}

// A file whose folder and name reach 256 characters is refused with a box naming the path, and
// the browser stays open; one of 255 characters is given whole.
TEST_F(Browser, APathThatDoesNotFitIsRefusedNotCut) {
    const std::string folder = std::string(mProgramFolder) + "\\long";
    // Folder, separator and this many characters make exactly 256, one more than fits beside the
    // terminating zero. With a folder of 100 characters it is 155.
    const size_t nameChars = size_t(MAX_PATH_SIZE) - folder.size() - 1; // with the '\\'
    ASSERT_GT(nameChars, 2u);
    // Keeps the name below the 255 bytes that common file systems allow for one name.
    ASSERT_LT(nameChars, 250u);
    // The first letters set the order in the list: A, the path that is too long, is the first file
    // and gets the first Enter, while B is one row below and one character shorter.
    const std::string tooLong = "A" + std::string(nameChars - 1, 'X');
    const std::string fits = "B" + std::string(nameChars - 2, 'X');
    testhome::writeFile("long/" + tooLong, "a");
    testhome::writeFile("long/" + fits, "b");
    char path[MAX_PATH_SIZE] = "long\\";
    dialogs::CDialogDriver driver;
    // The second "Open" step works only if the browser is still open after the refusal, with the
    // selection where it was, so that one step down reaches the B file.
    driver.on("Open", "enter")
        .on("is too long (at most 255 characters).", "enter")
        .on("Open", "down|enter");
    EXPECT_EQ(gEdTools->browseForFile("Open", "*.*", path, 1), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // The box has to show the whole path, including the part that would not fit the caller's
    // buffer.
    EXPECT_TRUE(driver.wasShown(folder + "\\" + tooLong)) << driver.pending();
    EXPECT_EQ(std::string(path), folder + "\\" + fits);
    EXPECT_EQ(std::strlen(path), size_t(MAX_PATH_SIZE - 1));
}

} // namespace
