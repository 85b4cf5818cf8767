// filemanager_tools_test.cpp - the file manager's archive tools: extraction with its replace
// question, quiet mode and members that would leave the program folder; the catalogue, audit
// trail, comparison, duplicates and search lists (read back through the pick list's copy to the
// clipboard); audit removal; pod.ini, the mount selection and the pod.ini question.
#include "tests/editors/files/filemanager_testutil.h"

#include <filesystem>
#include <functional>

#include "ui/strlist.h"

namespace {

using fmtest::CFileManagerTest;
using fmtest::JULY_4_1999;
using podwriter::SAudit;
using podwriter::SMember;

// Ctrl+C in a pick list copies its items to the clipboard; then the list is left.
constexpr const char* COPY_AND_LEAVE = "key:29 key:46|esc";

// Each test builds small archives with podwriter, writes them into the emptied program folder and
// calls gFileManager directly. The boxes an action opens are answered from a script, so the
// expected texts and keys must be queued on a CDialogDriver before the call. Results are read from
// the disk, from pod.ini, or from a pick list copied to the clipboard.
class FileManagerTools : public CFileManagerTest {
protected:
    // Holds the rows of the list copied last: one line per row, ended by a newline, with tabs
    // between the columns.
    static std::string clipboard() { return gEdTools->getClipboardText(); }
};

// The archive is extracted three times over the same folder. Each round first puts back the old
// files it needs, because the round before has replaced them.
TEST_F(FileManagerTools, ExtractionAsksOnceAndYesToAllReplacesTheRest) {
    testhome::writeFile("X.POD", podwriter::buildPod2({{"ART\\X.RAW", "new x", JULY_4_1999},
                                                       {"ART\\Y.RAW", "new y", JULY_4_1999},
                                                       {"README", "text", JULY_4_1999}}));
    testhome::writeFile("art/x.raw", "old x");
    testhome::writeFile("art/y.raw", "old y");
    dialogs::CDialogDriver driver;
    // Two files are in the way but only one question is scripted: the answer "a" to X.RAW covers
    // Y.RAW as well. The "k" is for the key awaited at the end of an extraction that is not quiet.
    driver.on("ART\\X.RAW already exists on disk.", "type:a").on("", "type:k");
    gFileManager.extractPod("X.POD", 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // finished() covers the scripted boxes; this check would catch a second question, for Y.RAW.
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    // The member ART\X.RAW replaces art/x.raw, so an existing file is found without regard to
    // case.
    EXPECT_EQ(testhome::readFile("art/x.raw"), "new x");
    EXPECT_EQ(testhome::readFile("art/y.raw"), "new y");
    EXPECT_EQ(testhome::readFile("README"), "text");
    // The file takes the member's time, not the time of extraction. comparePod judges by that time
    // and would otherwise report a freshly extracted file as newer.
    EXPECT_EQ(getFileTime("art", "y.raw"), JULY_4_1999);
    // README has no folder part, so making the folders for a member must not turn its whole name
    // into a folder.
    EXPECT_FALSE(std::filesystem::is_directory(testhome::hostFile("README")));

    // No: the file stays and is skipped; the question comes again for the next one.
    testhome::writeFile("art/x.raw", "old x");
    testhome::writeFile("art/y.raw", "old y");
    dialogs::CDialogDriver asking;
    // "n" keeps the old X.RAW. Enter alone takes the default answer for Y.RAW, which is yes: "old
    // y" becomes "new y" below.
    asking.on("ART\\X.RAW already exists on disk.", "type:n")
        .on("ART\\Y.RAW already exists on disk.", "enter")
        .on("", "type:k");
    gFileManager.extractPod("X.POD", 0);
    EXPECT_TRUE(asking.finished()) << asking.pending();
    EXPECT_EQ(testhome::readFile("art/x.raw"), "old x");
    EXPECT_EQ(testhome::readFile("art/y.raw"), "new y");

    // Quiet: nothing is asked and no key awaited.
    testhome::writeFile("art/x.raw", "old x");
    // Quiet replaces existing files without asking, so "old x" is overwritten. The flag stays set
    // for the rest of this test; SetUp clears it for the next.
    gFileManager.quiet = 1;
    dialogs::CDialogDriver quiet;
    gFileManager.extractPod("X.POD", 0);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(quiet.shown().empty()) << quiet.shown().front();
    EXPECT_TRUE(quiet.unexpected().empty()) << quiet.pending();
    EXPECT_EQ(testhome::readFile("art/x.raw"), "new x");
}

TEST_F(FileManagerTools, MembersThatWouldLeaveTheProgramFolderAreNotWritten) {
    const std::string probe = "fm_escape_probe.txt";
    // Three names point outside the folder: by going up, by an absolute path and by a drive
    // letter. The fourth is an ordinary member placed last, to show that extraction goes on after
    // the refusals.
    testhome::writeFile("CRAFTED.POD",
                        podwriter::buildPod2({{"..\\" + probe, "out", 0},
                                              {"\\tmp\\" + probe, "abs", 0},
                                              {"C:\\" + probe, "drive", 0},
                                              {"DATA\\INSIDE.TXT", "in", JULY_4_1999}}));
    gFileManager.quiet = 1;
    dialogs::CDialogDriver driver;
    // One box for each refused member. Quiet mode drops questions, not errors.
    for (int i = 0; i < 3; ++i) driver.on("Error: Unable to extract file:", "enter");
    gFileManager.extractPod("CRAFTED.POD", 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    const std::filesystem::path home = testhome::programFolder();
    // From the program folder, "..\" would land in its parent and "\tmp\" in the host's /tmp, so
    // those two places are checked.
    EXPECT_FALSE(std::filesystem::exists(home.parent_path() / probe));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path("/tmp") / probe));
    // The folder is made in upper case, as the member names it.
    EXPECT_EQ(testhome::readFile("DATA/INSIDE.TXT"), "in");
}

TEST_F(FileManagerTools, ExtractingMemberByMemberRemovesEachFromTheList) {
    testhome::writeFile("X.POD", podwriter::buildPod2({{"ART\\X.RAW", "x", JULY_4_1999},
                                                       {"ART\\Y.RAW", "y", JULY_4_1999}}));
    dialogs::CDialogDriver driver;
    // The first Enter takes X.POD. In the member list "down|enter" takes the second row,
    // ART\Y.RAW; the list then opens again without it, and that shorter list is what gets copied.
    driver.on("Select POD file to extract", "enter")
        .on("Select file to extract", "down|enter")
        .on("Select file to extract", COPY_AND_LEAVE);
    gFileManager.extractInteractively();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // A new file takes the member's case inside the existing art folder.
    EXPECT_EQ(testhome::readFile("art/Y.RAW"), "y");
    EXPECT_FALSE(testhome::exists("art/X.RAW"));
    EXPECT_EQ(clipboard(), "ART\\X.RAW\t1\n");
}

TEST_F(FileManagerTools, CatalogueAuditTrailAndSearchList) {
    const std::vector<SAudit> audits = {{"ann", JULY_4_1999, 0, "ART\\X.RAW", 0, 0, JULY_4_1999, 4},
                                        {"ann", JULY_4_1999, 2, "ART\\Y.RAW", 1, 2, 3, 4},
                                        {"bob", JULY_4_1999, 7, "ART\\Z.RAW", 0, 0, 0, 0}};
    testhome::writeFile("X.POD",
                        podwriter::buildPod2({{"art\\x.raw", "xxxx", JULY_4_1999}}, audits));
    dialogs::CDialogDriver driver;
    driver.on("Contents of pod file: X.POD", COPY_AND_LEAVE);
    gFileManager.catalogPod("X.POD");
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // The catalogue splits the member art\x.raw into folder, name and extension and shows them in
    // upper case, followed by the size, 4, and the time. 13:05:09 UTC prints as 01:05:09 PM only
    // because SetUp fixes the time zone.
    EXPECT_EQ(clipboard(), "ART\\\tX\tRAW\t4\t07/04/99 01:05:09 PM\n");

    dialogs::CDialogDriver trail;
    trail.on("Viewing audit history for: X.POD", COPY_AND_LEAVE);
    gFileManager.viewAuditTrail("X.POD");
    EXPECT_TRUE(trail.finished()) << trail.pending();
    // Records that share user and time stand under one "--" heading, as ann's two do. Bob's record
    // has the same time but another user, so it starts a new heading.
    EXPECT_EQ(clipboard(),
              "--\tann\t07/04/99 01:05:09 PM\n\tAdd\tART\\X.RAW\n\tChange\tART\\Y.RAW\n"
              "--\tbob\t07/04/99 01:05:09 PM\n\t???\tART\\Z.RAW\n");

    // Without audit records an error box takes the place of an empty list.
    testhome::writeFile("EMPTY.POD", podwriter::buildPod2({{"A", "a", 0}}));
    dialogs::CDialogDriver none;
    none.on("Error: EMPTY.POD doesn't contain any audit information", "enter");
    gFileManager.viewAuditTrail("EMPTY.POD");
    EXPECT_TRUE(none.finished()) << none.pending();

    // The search goes through the mount table, so both archives are mounted first.
    gPod->mountPod("X.POD");
    gPod->mountPod("EMPTY.POD");
    dialogs::CDialogDriver search;
    search.on("*", COPY_AND_LEAVE);
    gFileManager.searchPods("*");
    EXPECT_TRUE(search.finished()) << search.pending();
    char x[MAX_PATH_SIZE], empty[MAX_PATH_SIZE];
    getFullPath(x, "X.POD");
    getFullPath(empty, "EMPTY.POD");
    // Each row pairs a member with the full path of its archive. A comes first although X.POD was
    // mounted first, and art\x.raw keeps its stored case here, unlike in the catalogue.
    EXPECT_EQ(clipboard(), std::string("A\t") + empty + "\nart\\x.raw\t" + x + "\n");

    dialogs::CDialogDriver nothing;
    nothing.on("Error: No files found matching *.ZZZ", "enter");
    gFileManager.searchPods("*.ZZZ");
    EXPECT_TRUE(nothing.finished()) << nothing.pending();
}

// Each of the five members meets a different outcome. Up to two seconds counts as the same time:
// +2 for A.TXT is in sync, +3 for B.TXT is newer and -3 for C.TXT is older.
TEST_F(FileManagerTools, CompareUsesTheTwoSecondTolerance) {
    testhome::writeFile("C.POD", podwriter::buildPod2({{"DATA\\A.TXT", "aaaa", JULY_4_1999},
                                                       {"DATA\\B.TXT", "bbbb", JULY_4_1999},
                                                       {"DATA\\C.TXT", "cccc", JULY_4_1999},
                                                       {"DATA\\D.TXT", "dddd", JULY_4_1999},
                                                       {"DATA\\E.TXT", "eeee", JULY_4_1999}}));
    // The local text differs from the member's "aaaa" in case only. It is still reported as the
    // same, because size and time decide and the content is not compared.
    testhome::writeFile("data/a.txt", "AAAA");
    touch("data/a.txt", JULY_4_1999 + 2);
    testhome::writeFile("data/b.txt", "BBBB");
    touch("data/b.txt", JULY_4_1999 + 3);
    testhome::writeFile("data/c.txt", "CCCC");
    touch("data/c.txt", JULY_4_1999 - 3);
    // One byte against the member's four, at exactly the same time, so only the size can tell them
    // apart.
    testhome::writeFile("data/d.txt", "D");
    touch("data/d.txt", JULY_4_1999);
    dialogs::CDialogDriver driver;
    // The heading carries the totals. Every file falls into one group, so the five counts of 1 add
    // up to the 5 files in the archive.
    driver.on("Comparing files in: C.POD ----------------------- 1 files in sync with local files "
              "1 files in pod don't exist locally 1 files with local file newer than file in pod "
              "1 files with local file older than file in pod 1 sizeMismatch "
              "----------------------- 5 total files in pod",
              COPY_AND_LEAVE);
    gFileManager.comparePod("C.POD");
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(clipboard(), "DATA\\A.TXT\tsame\nDATA\\B.TXT\tLocal file is newer\n"
                           "DATA\\C.TXT\tLocal file is older\n"
                           "DATA\\D.TXT\tLocal file has different size\n"
                           "DATA\\E.TXT\tNo local file\n");
}

// Duplicates go by member name, ignoring case, and not by content: the three X.TXT members hold
// "one", "two" and "three". ONLY.TXT occurs once and is left out.
TEST_F(FileManagerTools, ADuplicateIsListedOnceUnderTheFirstArchive) {
    testhome::writeFile("dups/A.POD", podwriter::buildPod2(
                                          {{"DATA\\X.TXT", "one", 0}, {"DATA\\ONLY.TXT", "a", 0}}));
    testhome::writeFile("dups/B.POD", podwriter::buildPod2({{"DATA\\X.TXT", "two", 0}}));
    testhome::writeFile("dups/C.POD", podwriter::buildPod2({{"data\\x.txt", "three", 0}}));
    char folder[MAX_PATH_SIZE];
    ASSERT_EQ(getFullPath(folder, "dups"), 1);
    dialogs::CDialogDriver driver;
    driver.on("List of duplicates", COPY_AND_LEAVE);
    gFileManager.findDuplicates(folder);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // getFullPath gives the folder without a closing backslash, so one is added to build the
    // archive paths.
    const std::string base = std::string(folder) + "\\";
    char crc[3][16];
    std::snprintf(crc[0], 16, "%08X", podwriter::referenceCrc("one"));
    std::snprintf(crc[1], 16, "%08X", podwriter::referenceCrc("two"));
    std::snprintf(crc[2], 16, "%08X", podwriter::referenceCrc("three"));
    // A group starts with an empty row. The member name stands on the first archive's row only;
    // the others leave that column blank. The CRC, as eight upper-case hex digits, shows whether
    // the copies really differ.
    EXPECT_EQ(clipboard(), "\nDATA\\X.TXT\t" + base + "A.POD\t" + crc[0] + "\n\t" + base +
                               "B.POD\t" + crc[1] + "\n\t" + base + "C.POD\t" + crc[2] + "\n");

    testhome::writeFile("single/A.POD", podwriter::buildPod2({{"DATA\\X.TXT", "one", 0}}));
    getFullPath(folder, "single");
    dialogs::CDialogDriver none;
    none.on("Message: No duplicates found.", "enter");
    gFileManager.findDuplicates(folder);
    EXPECT_TRUE(none.finished()) << none.pending();
}

TEST_F(FileManagerTools, RemovingAuditRecordsKeepsThoseFromTheCutOffOn) {
    // JULY_4_1999 less 13 h 5 min 9 s: 931093509 - 47109 = 931046400. The date typed below becomes
    // this value only while the time zone is UTC.
    constexpr int32_t MIDNIGHT = 931046400; // 1999-07-04 00:00:00 UTC
    // The records lie one second before the cut-off, exactly on it and a day after it. Only the
    // first is earlier, so B and C stay.
    const std::vector<SAudit> audits = {{"ann", MIDNIGHT - 1, 0, "A", 0, 0, 1, 1},
                                        {"ann", MIDNIGHT, 2, "B", 1, 1, 2, 2},
                                        {"bob", MIDNIGHT + 86400, 1, "C", 3, 3, 0, 0}};
    testhome::writeFile("OLD.POD", podwriter::buildPod2({{"A", "a", 0}}, audits));
    dialogs::CDialogDriver driver;
    // 02/30/99 has the right form but no such day exists, so a box appears and the question
    // returns. A two-digit year is accepted as well: 99 is read as 1999.
    driver.on("Remove audit records earlier than this date (MM/DD/YYYY)", "type:02/30/99|enter")
        .on("Error: Please enter a valid date", "enter")
        .on("Remove audit records earlier than this date", "type:07/04/99|enter");
    // A cut-off of 0 makes the manager ask for the date; the calls below pass a time and get no
    // question.
    gFileManager.removeAuditRecords("OLD.POD", 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    const auto kept = auditOf("OLD.POD");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_STREQ(kept[0].member, "B");
    EXPECT_STREQ(kept[1].user, "bob");
    // The archive is rewritten by way of a temporary file. The result must still verify, and the
    // temporary file must be gone.
    EXPECT_EQ(verifyPodFile("OLD.POD"), 1);
    EXPECT_FALSE(testhome::exists("OLD.POD.tmp"));

    dialogs::CDialogDriver none;
    none.on("Message: No audit records removed", "enter");
    // The records left are at or after midnight, so the same cut-off finds nothing more to remove.
    gFileManager.removeAuditRecords("OLD.POD", MIDNIGHT);
    EXPECT_TRUE(none.finished()) << none.pending();

    testhome::writeFile("ONE.POD", podwriter::buildPod1({{"A", "a", 0}}));
    dialogs::CDialogDriver version;
    version.on("Error: Can't remove audit records on POD of this version.", "enter");
    gFileManager.removeAuditRecords("ONE.POD", MIDNIGHT);
    EXPECT_TRUE(version.finished()) << version.pending();
}

TEST_F(FileManagerTools, TheMountSelectionRewritesPodIniAndRemounts) {
    testhome::writeFile("A.POD", podwriter::buildPod2({{"DATA\\A.TXT", "a", 0}}));
    testhome::writeFile("B.POD", podwriter::buildPod2({{"DATA\\B.TXT", "b", 0}}));
    // The count and the name share a line, separated by blanks, which the reader accepts. Writing
    // the list back gives the regular form, with the count and each name on its own line.
    testhome::writeFile("pod.ini", "1   A.POD");
    dialogs::CDialogDriver driver;
    // Esc closes the selection but does not cancel it: pod.ini is still rewritten and its archives
    // are mounted, although the mount table was empty before.
    driver.on("Select PODs you wish to have mounted", "esc");
    gFileManager.selectMountedPods();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile("pod.ini"), "1\nA.POD\n");
    ASSERT_EQ(gPod->getCount(), 1);

    // Choosing B mounts it; the list is shown again until Close.
    dialogs::CDialogDriver toggle;
    // The second row is B.POD, not yet mounted. Enter switches it on, and the list shown next,
    // with both mounted, is the one copied.
    toggle.on("Select PODs you wish to have mounted", "down|enter")
        .on("Select PODs you wish to have mounted", COPY_AND_LEAVE);
    gFileManager.selectMountedPods();
    EXPECT_TRUE(toggle.finished()) << toggle.pending();
    EXPECT_EQ(clipboard(), "A.POD\tMounted\nB.POD\tMounted\n");
    EXPECT_EQ(testhome::readFile("pod.ini"), "2\nA.POD\nB.POD\n");
    EXPECT_EQ(gPod->getCount(), 2);
}

TEST_F(FileManagerTools, BadPodIniListsAreFatal) {
    CStrList list;
    testhome::writeFile("pod.ini", "-1\n");
    // EXPECT_DEATH runs the call in a child process, so whatever it does to the list is lost there
    // and the list is still empty for the good pod.ini below. A negative count is fatal, and so is
    // a count higher than the number of names that follow.
    EXPECT_DEATH(gFileManager.readPodIniList(&list), "Error parsing POD.INI");
    testhome::writeFile("pod.ini", "2\nA.POD\n");
    EXPECT_DEATH(gFileManager.readPodIniList(&list), "Error parsing POD.INI");
    // Windows line ends must not leave a carriage return on the names.
    testhome::writeFile("pod.ini", "2\r\nA.POD\r\nsub\\B.POD\r\n");
    gFileManager.readPodIniList(&list);
    ASSERT_EQ(list.getCount(), 2);
    EXPECT_STREQ(list.get(1), "sub\\B.POD");
    // The search ignores case and treats "/" like "\". It returns the position in the list, or -1
    // when the name is absent.
    EXPECT_EQ(findInPodIniList(&list, "SUB/b.pod"), 1);
    EXPECT_EQ(findInPodIniList(&list, "C.POD"), -1);
}

TEST_F(FileManagerTools, WithoutPodIniTheQuestionCreatesOne) {
    testhome::writeFile("B.POD", podwriter::buildPod2({{"B", "b", 0}}));
    testhome::writeFile("A.POD", podwriter::buildPod2({{"A", "a", 0}}));
    dialogs::CDialogDriver driver;
    // The box has three outcomes: Esc writes nothing and returns 0, the second choice writes an
    // empty list, and the first lists the archives found. The answers are queued one at a time on
    // the same driver, each just before its call.
    driver.on("You do not have a POD.INI file.", "esc");
    EXPECT_EQ(gFileManager.ensurePodIni(), 0);
    EXPECT_FALSE(testhome::exists("pod.ini"));
    driver.on("You do not have a POD.INI file.", "down|enter");
    EXPECT_EQ(gFileManager.ensurePodIni(), 1);
    EXPECT_EQ(testhome::readFile("pod.ini"), "0\n");
    // An existing pod.ini suppresses the question, so it has to go before the next choice can be
    // tried.
    std::filesystem::remove(testhome::hostFile("pod.ini"));
    driver.on("You do not have a POD.INI file.", "enter");
    EXPECT_EQ(gFileManager.ensurePodIni(), 1);
    // The archives are listed by name: B.POD was created first but comes second.
    EXPECT_EQ(testhome::readFile("pod.ini"), "2\nA.POD\nB.POD\n");
    // pod.ini exists now, so this call returns 1 without a box; no answer is queued for it.
    EXPECT_EQ(gFileManager.ensurePodIni(), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

// An archive name that pod.ini cannot hold (a blank) is left out with a box naming it, the rest
// is written, and the list reads back as meant.
TEST_F(FileManagerTools, MountListsLeaveOutNamesWithBlanks) {
    struct SCase {
        const char* name;
        // The action that has to leave a pod.ini behind; the loop reads that file and compares it
        // with `listed`.
        std::function<void()> run;
        std::vector<std::string> listed; // pod.ini read back
    };
    const std::vector<SCase> cases = {
        {"all pods mounted",
         [this] {
             dialogs::CDialogDriver driver;
             driver.on("You do not have a POD.INI file.", "enter")
                 .on("Error: my level.pod can't be mounted: pod.ini can't hold a name with "
                     "blanks.",
                     "enter");
             // Leaving a name out does not count as failure. Written as it stands, "3 a.pod my
             // level.pod z.pod" would read back as a.pod, my and level.pod, and z.pod would be
             // lost.
             EXPECT_EQ(gFileManager.ensurePodIni(), 1);
             EXPECT_TRUE(driver.finished()) << driver.pending();
         },
         {"a.pod", "z.pod"}},
        {"the mount selection",
         [this] {
             testhome::writeFile("pod.ini", "1\nz.pod\n");
             dialogs::CDialogDriver driver;
             // The rows are a.pod, my level.pod and z.pod. The first visit switches on the name
             // with the blank, the second moves up to a.pod. The box comes only when the list is
             // closed, and a.pod is written after z.pod, which was already listed.
             driver.on("Select PODs you wish to have mounted", "down|enter")
                 .on("Select PODs you wish to have mounted", "up|enter")
                 .on("Select PODs you wish to have mounted", "esc")
                 .on("Error: my level.pod can't be mounted", "enter");
             gFileManager.selectMountedPods();
             EXPECT_TRUE(driver.finished()) << driver.pending();
         },
         {"z.pod", "a.pod"}},
        {"names without blanks",
         [] {
             CStrList list;
             // The names are written in the order given, unsorted. Neither b.pod nor sub\c.pod
             // exists on disk, so writing the list does not depend on the files.
             for (const char* name : {"b.pod", "sub\\c.pod", "a.pod"}) list.add(name);
             EXPECT_TRUE(gFileManager.writePodIniList(&list));
         },
         {"b.pod", "sub\\c.pod", "a.pod"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case needs pod.ini to be absent, and no case may read the list of the one
        // before. Removing a file that does not exist is not an error here.
        std::filesystem::remove(testhome::hostFile("pod.ini"));
        for (const char* pod : {"a.pod", "my level.pod", "z.pod"})
            testhome::writeFile(pod, podwriter::buildPod2({{std::string("M\\") + pod, "m", 0}}));
        c.run();
        CStrList read;
        gFileManager.readPodIniList(&read);
        std::vector<std::string> listed;
        for (int i = 0; i < read.getCount(); ++i) listed.push_back(read.get(i));
        EXPECT_EQ(listed, c.listed);
    }
}

TEST_F(FileManagerTools, VerifyTellsAValidFromADamagedArchive) {
    testhome::writeFile("GOOD.POD", podwriter::buildPod2({{"A", "aaaa", 0}}));
    std::string bad = podwriter::buildPod2({{"A", "aaaa", 0}});
    // Flipping one bit keeps the archive's length and still changes its CRC. The damaged archive
    // gets two boxes, the list of failed files and then the warning; the good one gets a single
    // message.
    bad[bad.size() - 1] ^= 1;
    testhome::writeFile("BAD.POD", bad);
    dialogs::CDialogDriver driver;
    driver.on("Message: CRC check is valid", "enter")
        .on("!!!CRC CHECK FAILED!! on these files:", "esc")
        .on("Message: WARNING!  CRC is invalid.  This may be an old .POD", "enter");
    gFileManager.verifyPod("GOOD.POD");
    gFileManager.verifyPod("BAD.POD");
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

} // namespace
