// checkout_test.cpp - the version control of the file manager between a temporary program folder
// ("local"), a second folder ("network") and a version-control folder: check-out by two users,
// the check-out list's lock held by another process, check-in with its history and the kept
// check-out, the corrupt list, failures forced through the file layer, the log-on, and the
// replace question's answers.
#include "tests/editors/files/filemanager_testutil.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "editors/files/checkoutlist.h"

namespace {

using fmtest::CFileManagerTest;
using fmtest::JULY_4_1999;

class CheckOut : public CFileManagerTest {
protected:
    void SetUp() override {
        CFileManagerTest::SetUp();
        setFileManagerUserForTest("ann");
        fileManager::setVersionControlDirectory(mControl.path().c_str());
        // An empty user name means that no log-on is attempted; ALogOnUserCannotLogOnHere shows a
        // check-out ending when one is set.
        fileManager::setVersionControlUser("", nullptr, "");
        testhome::writeFile(net("data/a.txt"), "network version");
        // A fixed time lets the tests see whether a copy carries the file time across or takes the
        // time of copying.
        touch(net("data/a.txt"), JULY_4_1999);
        std::filesystem::create_directories(testhome::hostFile("data"));
    }
    void TearDown() override {
        fileManager::setVersionControlDirectory("");
        fileManager::setVersionControlUser("", nullptr, "");
        CFileManagerTest::TearDown();
    }
    // Builds a host path with "/", for looking at files directly. The file manager itself is given
    // names with "\\".
    std::string net(const std::string& name) const { return mNetwork.file(name); }
    std::string list() const { return testhome::readFile(mControl.file("checkout.txt")); }
    // The history of a file named with "/" ("data/a.txt").
    std::string history(const std::string& name) const {
        // The file's folder is repeated below history, so "data/a.txt" is read from
        // history/data/a.txt.history.
        return testhome::readFile(mControl.file("history/" + name + ".history"));
    }
    static bool readOnly(const std::string& path) {
        // The null folder makes the second argument the whole path, which is how files outside the
        // program folder are reached here.
        return (getFileAttributes(nullptr, path.c_str()) & eAttrReadOnly) != 0;
    }
    // Checks data\a.txt out as ann, answering nothing.
    void checkOutA() {
        dialogs::CDialogDriver driver;
        // A failed ASSERT leaves only this helper, not the test that called it; the test runs on
        // with the failure recorded.
        ASSERT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), "data\\a.txt"), 1);
        ASSERT_TRUE(driver.shown().empty()) << driver.shown().front();
    }

    testhome::CTempFolder mNetwork, mControl;
};

TEST_F(CheckOut, WithoutAVersionControlFolderItStops) {
    // Takes back what SetUp configured. The death check runs its statement in a child process, so
    // the abort does not end the test program.
    fileManager::setVersionControlDirectory("");
    EXPECT_DEATH(gFileManager.checkOut(mNetwork.path().c_str(), "data\\a.txt"),
                 "versionControlDirectory not set!");
}

TEST_F(CheckOut, ASecondUserIsRefusedWithTheFirstUsersName) {
    checkOutA();
    // A check-out brings the network text and its time over and leaves the local copy writable,
    // while the list gains one "name = user" line.
    EXPECT_EQ(testhome::readFile("data/a.txt"), "network version");
    EXPECT_FALSE(readOnly("data/a.txt"));
    EXPECT_EQ(getFileTime("data", "a.txt"), JULY_4_1999);
    EXPECT_EQ(list(), "data\\a.txt = ann\n");

    setFileManagerUserForTest("bob");
    dialogs::CDialogDriver driver;
    // The name is asked for in capitals but the entry is in lower case, so the lookup has to
    // ignore case. The message repeats the name as it was asked for, not as it was stored.
    driver.on("Error: DATA\\A.TXT is currently checked out by ann", "enter");
    EXPECT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), "DATA\\A.TXT"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();

    setFileManagerUserForTest("ann");
    // The owner is refused as well, with a message of its own, and the list must not gain a second
    // line for the same file.
    driver.on("Error: You already have data\\a.txt checked out", "enter");
    EXPECT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), "data\\a.txt"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(list(), "data\\a.txt = ann\n");

    // Undo: the entry goes and the network copy comes back read-only.
    testhome::writeFile("data/a.txt", "local edit");
    EXPECT_EQ(gFileManager.undoCheckOut(mNetwork.path().c_str(), "data\\a.txt"), 1);
    EXPECT_EQ(list(), "");
    EXPECT_EQ(testhome::readFile("data/a.txt"), "network version");
    EXPECT_TRUE(readOnly("data/a.txt"));
}

// Holds the exclusive lock of the check-out list in a second process for `seconds`.
testhome::CChildProcess holdListLock(const std::string& path, double seconds) {
    return testhome::CChildProcess([path, seconds] {
        // O_CREAT is needed because no check-out has been made yet, so checkout.txt may not exist
        // when the lock is taken.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0644);
        // Exit code 3 comes without the word "locked", so a holder that failed to get the lock
        // also fails the parent's wait for that word.
        if (fd < 0 || flock(fd, LOCK_EX) != 0) return 3;
        // Printed only once the lock is held; the parent waits for it so that its own attempt
        // cannot get in first.
        std::printf("locked\n");
        // Output to a pipe is normally held back until the buffer fills, so without the flush the
        // parent could see the word only after the sleep, when the lock is about to go.
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        // No explicit unlock is needed: the lock goes when the process ends and its descriptor
        // closes.
        return 0;
    });
}

TEST_F(CheckOut, AHeldListLockDelaysTheCheckOutOrEndsIt) {
    const std::string path = mControl.file("checkout.txt");
    {
        testhome::CChildProcess holder = holdListLock(path, 0.75);
        ASSERT_TRUE(holder.waitForOutput("locked"));
        const auto start = std::chrono::steady_clock::now();
        checkOutA();
        // The lock is held for 750 ms but only 500 ms is demanded. The clock starts after the
        // parent has seen "locked", so up to 250 ms of that delay does not fail the test.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
        EXPECT_EQ(holder.finish().exitCode, 0);
    }
    EXPECT_EQ(list(), "data\\a.txt = ann\n");

    // This holder keeps the lock for 30 seconds, so the check-out is expected to give up instead
    // of waiting it out.
    testhome::CChildProcess holder = holdListLock(path, 30);
    ASSERT_TRUE(holder.waitForOutput("locked"));
    setFileManagerUserForTest("bob");
    dialogs::CDialogDriver driver;
    driver.on("Error: Can't access " + mControl.path() + "\\checkout.txt.", "enter");
    // data\b.txt is not in the network folder, yet the expected message is about the list, so the
    // list is reached before the missing file is noticed.
    EXPECT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), "data\\b.txt"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

TEST_F(CheckOut, CheckInKeepsOrReleasesAndWritesTheHistory) {
    checkOutA();
    const char* network = mNetwork.path().c_str();
    dialogs::CDialogDriver driver;
    // The local copy is as it was checked out, so a warning comes first, and its second choice
    // goes on with the check-in. Enter on the next question keeps the file checked out.
    driver.on("Checking in file that didn't change.", "down|enter")
        .on("Keep data\\a.txt checked out after updating to network?", "enter");
    // The result tells the outcomes apart: 2 for checked in and kept, 1 for checked in and
    // released, 0 for stopped.
    EXPECT_EQ(gFileManager.checkIn(network, "data\\a.txt"), 2);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(list(), "data\\a.txt = ann\n");
    EXPECT_FALSE(readOnly("data/a.txt"));
    // The network copy becomes read-only after a check-in, while the local one stays writable
    // because ann still holds the file.
    EXPECT_TRUE(readOnly(net("data/a.txt")));
    // The version is padded to four characters. regex_match has to cover the whole text, so this
    // also proves that the history holds exactly one record.
    const std::regex first("   1: \\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d \"ann\"\n");
    EXPECT_TRUE(std::regex_match(history("data/a.txt"), first)) << history("data/a.txt");

    testhome::writeFile("data/a.txt", "changed locally");
    // Text and time now both differ from the network copy, and no answer for the unchanged-file
    // warning is queued below.
    touch("data/a.txt", JULY_4_1999 + 100);
    driver.on("Select file to check in", "enter")
        .on("Keep data\\a.txt checked out after updating to network?", "type:n");
    // A null name brings up the list of files to choose from; data\a.txt is the only check-out, so
    // Enter takes it.
    EXPECT_EQ(gFileManager.checkIn(network, nullptr), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(list(), "");
    EXPECT_TRUE(readOnly("data/a.txt"));
    EXPECT_EQ(testhome::readFile(net("data/a.txt")), "changed locally");
    EXPECT_EQ(getFileTime(nullptr, net("data/a.txt").c_str()), JULY_4_1999 + 100);
    const std::string lines = history("data/a.txt");
    // Looks just past the first newline: the new record is appended after the old one and its
    // number goes from 1 to 2.
    EXPECT_EQ(lines.substr(lines.find('\n') + 1, 6), "   2: ") << lines;
}

TEST_F(CheckOut, ACorruptListStopsEveryOperation) {
    // The first line is sound and names the very file checked in below. One bad line is enough to
    // refuse the whole list, so a valid entry is not acted on either.
    testhome::writeFile(mControl.file("checkout.txt"), "data\\a.txt = ann\nno separator here\n");
    const char* message = "Error: Checkout file is corrupt, or file I/O error. Get Tobrik, this "
                          "is a serious situation.";
    dialogs::CDialogDriver driver;
    driver.on(message, "enter").on(message, "enter").on(message, "enter");
    EXPECT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), "data\\b.txt"), 0);
    EXPECT_EQ(gFileManager.checkIn(mNetwork.path().c_str(), "data\\a.txt"), 0);
    EXPECT_EQ(gFileManager.undoCheckOut(mNetwork.path().c_str(), "data\\a.txt"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();

    CCheckOutList entries;
    // On an empty list even index 0 is out of range, and that ends the program instead of being
    // ignored.
    EXPECT_DEATH(entries.remove(0), "CCheckOutList::remove - invalid index!");
}

TEST_F(CheckOut, GettingFromTheNetworkReplacesOnlyWhatIsOutOfDate) {
    const char* network = mNetwork.path().c_str();
    testhome::writeFile("data/a.txt", "old local copy");
    EXPECT_EQ(gFileManager.getFromNetwork(network, "data\\a.txt"), 1);
    EXPECT_EQ(testhome::readFile("data/a.txt"), "network version");
    EXPECT_EQ(getFileTime("data", "a.txt"), JULY_4_1999);
    // A file fetched without a check-out is read-only, unlike the writable copy that checkOut
    // leaves.
    EXPECT_TRUE(readOnly("data/a.txt"));

    // A copy that fails part way leaves the old local copy whole.
    testhome::writeFile(net("data/a.txt"), "a newer network version");
    // The fetch above left the file read-only, so the mark is cleared before the test writes its
    // old text again.
    setFileAttributes("data\\a.txt", 0);
    testhome::writeFile("data/a.txt", "old local copy");
    // The failure is aimed at a.txt.tmp, the temporary file that receives the copy. data\a.txt is
    // not touched until that file is complete, and the temporary one must be gone afterwards.
    setWriteFailure("a.txt.tmp", 5);
    dialogs::CDialogDriver driver;
    driver.on("Error: Error writing data\\a.txt", "enter");
    EXPECT_EQ(gFileManager.getFromNetwork(network, "data\\a.txt"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile("data/a.txt"), "old local copy");
    EXPECT_FALSE(testhome::exists("data/a.txt.tmp"));
    // Turned off so that the refusal in the next case can come only from the name.
    setWriteFailure(nullptr, 0);

    // A name that would leave the program folder is not written.
    testhome::writeFile(net("escape.txt"), "x");
    driver.on("Error: Can't create ..\\escape.txt.", "enter");
    // With the data folder as the network root, "..\\escape.txt" leads to the file written just
    // above. The source therefore exists, and what is refused is the target outside the program
    // folder.
    EXPECT_EQ(gFileManager.getFromNetwork((mNetwork.path() + "/data").c_str(), "..\\escape.txt"),
              0);
    EXPECT_FALSE(std::filesystem::exists(
        std::filesystem::path(testhome::programFolder()).parent_path() / "escape.txt"));
}

TEST_F(CheckOut, ACheckInThatCannotRenameLeavesTheNetworkFileAndTheCheckOut) {
    checkOutA();
    testhome::writeFile("data/a.txt", "my change");
    setRenameFailure("a.txt");
    dialogs::CDialogDriver driver;
    // The failing rename leads to a waiting dialog; Escape ends the wait, and only then does the
    // error appear.
    driver.on("Keep data\\a.txt checked out after updating to network?", "type:n")
        .on("Waiting for", "esc")
        .on("Error: Error renaming", "enter");
    EXPECT_EQ(gFileManager.checkIn(mNetwork.path().c_str(), "data\\a.txt"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile(net("data/a.txt")), "network version");
    // The answer "n" asked for a release, but the entry stays because the network file was never
    // replaced. The history stays empty for the same reason: no version is recorded for a check-in
    // that failed.
    EXPECT_EQ(list(), "data\\a.txt = ann\n");
    EXPECT_FALSE(testhome::exists(net("data/$$$.a.txt.$$$")));
    EXPECT_EQ(history("data/a.txt"), "");
}

TEST_F(CheckOut, ALogOnUserCannotLogOnHere) {
    fileManager::setVersionControlUser("vcuser", "not kept", "DOMAIN");
    dialogs::CDialogDriver driver;
    driver.on("Error: Can't log on to server as version control user.", "enter");
    EXPECT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), "data\\a.txt"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // The log-on comes before any other effect: there is no list entry and no local copy after it
    // fails.
    EXPECT_EQ(list(), "");
    EXPECT_FALSE(testhome::exists("data/a.txt"));
}

TEST_F(CheckOut, TheReplaceQuestionsAnswersAndHotKeys) {
    testhome::writeFile("data/a.txt", "writable local");
    dialogs::CDialogDriver driver;
    driver.on("A writable copy of data\\a.txt exists.  Replace it?", "key:49");
    EXPECT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), "data\\a.txt"), 0);
    EXPECT_EQ(testhome::readFile("data/a.txt"), "writable local");
    // The same question comes up again, so the refusal given to the first check-out was not
    // remembered. Each of these answers counts for one file only.
    driver.on("A writable copy of data\\a.txt exists.  Replace it?", "key:21");
    EXPECT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), "data\\a.txt"), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile("data/a.txt"), "network version");

    // "to all" and Escape are remembered until the answers are reset; read-only is not asked.
    fileManager::resetReplaceAnswers();
    driver.on("You currently have data\\a.txt checked out.", "key:30");
    EXPECT_EQ(gFileManager.confirmLocalReplace("data\\a.txt", true), 1);
    // No second dialog is queued: the answer given just before covers this call.
    EXPECT_EQ(gFileManager.confirmLocalReplace("data\\a.txt", true), 1);
    // The true and false arguments lead to different questions, each with its own remembered
    // answer. The yes given for checked-out files does not silence the question about writable
    // copies.
    driver.on("A writable copy of data\\a.txt exists.", "esc");
    EXPECT_EQ(gFileManager.confirmLocalReplace("data\\a.txt", false), -1);
    EXPECT_EQ(gFileManager.confirmLocalReplace("data\\a.txt", false), -1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    setFileAttributes("data\\a.txt", eAttrReadOnly);
    // Without the reset, the remembered Escape could answer -1 here and hide how a read-only file
    // is treated.
    fileManager::resetReplaceAnswers();
    EXPECT_EQ(gFileManager.confirmLocalReplace("data\\a.txt", false), 1);
    EXPECT_EQ(gFileManager.confirmLocalReplace("data\\missing.txt", true), 1);
}

TEST_F(CheckOut, TheNetworkListShowsWhoHasWhat) {
    testhome::writeFile(net("b.txt"), "b");
    testhome::writeFile(mControl.file("checkout.txt"), "b.txt = bob\n");
    char chosen[MAX_PATH_SIZE] = "";
    dialogs::CDialogDriver driver;
    // Picking a file that bob holds gives the error and then the same list again, so the second
    // Escape is what ends the choice with 0.
    driver.on("Select file to check out", "key:29 key:46|enter")
        .on("Error: b.txt is currently checked out by bob", "enter")
        .on("Select file to check out", "esc");
    EXPECT_EQ(gFileManager.chooseNetworkFile(mNetwork.path().c_str(), "*.txt", chosen), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    // The list's text on the clipboard has a tab between the name and its holder, and one line per
    // file.
    EXPECT_STREQ(gEdTools->getClipboardText(), "b.txt\tChecked out by bob\n");
}

TEST_F(CheckOut, AnArchiveIsCheckedOutExtractedAndCheckedInAgain) {
    const char* network = mNetwork.path().c_str();
    testhome::writeFile(net("levels.pod"),
                        podwriter::buildPod2({{"LEVELS\\A.TXT", "first", JULY_4_1999}}));
    // pod.ini holds a count followed by that many archive names. Dismounting levels.pod has to
    // bring it to "0" with no name left behind.
    testhome::writeFile("pod.ini", "1\nlevels.pod\n");
    dialogs::CDialogDriver driver;
    driver.on("Select file to check out", "enter").on("Extract and dismount now?", "enter");
    EXPECT_EQ(gFileManager.checkOutPod(network, nullptr), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile("LEVELS/A.TXT"), "first");
    EXPECT_EQ(testhome::readFile("pod.ini"), "0\n");
    EXPECT_EQ(list(), "levels.pod = ann\n");

    // A loose file out of step: the warning, and "Oops" keeps the archive checked out.
    testhome::writeFile("LEVELS/A.TXT", "edited");
    driver.on("You are about to check in levels.pod, which is not in sync", "down|enter");
    EXPECT_EQ(gFileManager.checkInPod(network, "levels.pod"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();

    // Rebuilt from the loose files: checked in, the loose files deleted, not mounted.
    const std::string rebuilt = podwriter::buildPod2({{"LEVELS\\A.TXT", "edited", JULY_4_1999}});
    testhome::writeFile("levels.pod", rebuilt);
    touch("LEVELS/A.TXT", JULY_4_1999);
    // The second choice of the last dialog deletes the loose files without mounting the archive;
    // pod.ini therefore still reads "0" at the end.
    driver.on("Keep levels.pod checked out after updating to network?", "type:n")
        .on("levels.pod checked in", "down|enter");
    EXPECT_EQ(gFileManager.checkInPod(network, "levels.pod"), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile(net("levels.pod")), rebuilt);
    EXPECT_FALSE(testhome::exists("LEVELS/A.TXT"));
    EXPECT_EQ(list(), "");
    EXPECT_EQ(testhome::readFile("pod.ini"), "0\n");
}

// Names that checkout.txt would read back as another file are refused before anything is
// written; the list stays as it was, and the file stays free for a second user.
TEST_F(CheckOut, NamesTheListCannotHoldAreRefused) {
    checkOutA();
    const std::string before = list();
    // An "=" competes with the list's separator, a newline would split the entry in two, and
    // blanks or a carriage return at an end may be trimmed when the line is read.
    for (const char* name : {"a=b.txt", "data\\x = bob.txt", "two\nlines.txt", " lead.txt",
                             "trail.txt ", "cr\r.txt"}) {
        SCOPED_TRACE(name);
        // The file exists on the network under that exact name, so a refusal cannot be put down to
        // a missing source.
        testhome::writeFile(net(name), "x");
        dialogs::CDialogDriver driver;
        driver.on(std::string("Error: Can't check out ") + name, "enter");
        EXPECT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), name), 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_EQ(list(), before);
    }
    EXPECT_TRUE(checkOutListCanHold("data\\plain name.txt"));
    EXPECT_FALSE(checkOutListCanHold(""));
    // A name of CHECKOUT_FILE_SIZE characters leaves no room for the terminating NUL.
    EXPECT_FALSE(checkOutListCanHold(std::string(CHECKOUT_FILE_SIZE, 'x').c_str()));
    // Every other operation still reads the list.
    setFileManagerUserForTest("bob");
    dialogs::CDialogDriver other;
    other.on("Error: data\\a.txt is currently checked out by ann", "enter");
    EXPECT_EQ(gFileManager.checkOut(mNetwork.path().c_str(), "data\\a.txt"), 0);
    EXPECT_TRUE(other.finished()) << other.pending();
}

// Undoing an archive's check-out: the entry leaves the list, the network copy comes back
// read-only, and the loose files go on the first choice, which mounts the archive too.
TEST_F(CheckOut, UndoingAnArchivesCheckOutRestoresTheNetworkCopy) {
    const char* network = mNetwork.path().c_str();
    const std::string pod = podwriter::buildPod2({{"LEVELS\\A.TXT", "first", JULY_4_1999}});
    testhome::writeFile(net("levels.pod"), pod);
    testhome::writeFile("pod.ini", "0\n");
    dialogs::CDialogDriver driver;
    driver.on("Extract and dismount now?", "enter");
    ASSERT_EQ(gFileManager.checkOutPod(network, "levels.pod"), 1);
    // The local file is no longer an archive at all, so finding the original bytes afterwards
    // proves that they came from the network copy.
    testhome::writeFile("levels.pod", "edited locally");
    driver.on("Select file to undo check out", "enter").on("Undo checkout on levels.pod", "enter");
    EXPECT_EQ(gFileManager.undoPodCheckOut(network, nullptr), 1);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(list(), "");
    EXPECT_EQ(testhome::readFile("levels.pod"), pod);
    EXPECT_TRUE(readOnly("levels.pod"));
    EXPECT_FALSE(testhome::exists("LEVELS/A.TXT"));
    // The file started as "0"; mounting the restored archive raises the count and adds its name,
    // and gPod agrees with one mounted archive.
    EXPECT_EQ(testhome::readFile("pod.ini"), "1\nlevels.pod\n");
    EXPECT_EQ(gPod->getCount(), 1);
}

// The check-out taken away while the check-in waits for its question: the check-in stops with its
// message, the network file and the list as they were, no temporary network file left.
TEST_F(CheckOut, ACheckOutLostDuringTheCheckInStopsIt) {
    checkOutA();
    testhome::writeFile("data/a.txt", "my changed version");
    dialogs::CDialogDriver driver;
    // The callback rewrites the list while the question is open, so the check-in has to read the
    // list again after the answer. The new text is well formed, which keeps this apart from the
    // corrupt-list error.
    driver
        .on("Keep data\\a.txt checked out after updating to network?", "type:n",
            [this] { testhome::writeFile(mControl.file("checkout.txt"), "data\\b.txt = bob\n"); })
        .on("Error: Hell froze - we no longer have the file checked out!!!!", "enter");
    EXPECT_EQ(gFileManager.checkIn(mNetwork.path().c_str(), "data\\a.txt"), 0);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(testhome::readFile(net("data/a.txt")), "network version");
    EXPECT_EQ(list(), "data\\b.txt = bob\n");
    // Counting the folder's entries catches a leftover temporary file under whatever name it has;
    // only a.txt may remain.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(net("data")), {}), 1);
}

} // namespace
