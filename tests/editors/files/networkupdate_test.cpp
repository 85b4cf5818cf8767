// networkupdate_test.cpp - the archive update from a network folder: one fixture per
// recommendation rule read back from the action list, the copy and mount of a missing archive,
// the actions of a pod.ini entry without a network counterpart, and a run that changes nothing.
#include "tests/editors/files/filemanager_testutil.h"

#include <filesystem>
#include <functional>

#include "foundation/strutil.h"

namespace {

using fmtest::CFileManagerTest;
using fmtest::JULY_4_1999;
using podwriter::SMember;

// Copies the rows of the open list and leaves it. At the action list this ends the run with
// nothing carried out; at the choice for one archive it returns to the list with the action
// unchanged.
constexpr const char* COPY_AND_LEAVE = "key:29 key:46|esc";
constexpr const char* ACTIONS_TITLE =
    "Select action for each pod, select \"Go!\" when you are done";

// A test sets up pairs of network and local archives that differ mainly in their times, writes
// pod.ini to say which are mounted, and runs updatePodsFromNetwork. The recommendations follow
// from those times, the loose files, the mounts and the checkout list.
class NetworkUpdate : public CFileManagerTest {
protected:
    void TearDown() override {
        // The directory is set outside the fixture and would outlast it, leaving later tests to
        // look for checkouts in a folder that belonged to this one.
        fileManager::setVersionControlDirectory("");
        CFileManagerTest::TearDown();
    }
    std::string net(const std::string& name) const { return mNetwork.file(name); }
    // An archive of one member <NAME>\A.TXT in the network folder at the time given, and
    // optionally its local copy (same bytes unless `differentLocal`) at its own time.
    void archive(const std::string& name, int32_t networkTime, int32_t localTime,
                 bool differentLocal = false) {
        std::string upper = name;
        for (char& c : upper) c = char(upperAscii(uint8_t(c)));
        // The member's folder is the archive's name in upper case, so each archive has its own:
        // fresh.pod holds FRESH\A.TXT. Loose files of one archive therefore cannot affect the rule
        // chosen for another.
        const std::string pod = podwriter::buildPod2({{upper + "\\A.TXT", "aaaa", JULY_4_1999}});
        testhome::writeFile(net(name + ".pod"), pod);
        touch(net(name + ".pod"), networkTime);
        // A local time of 0 means that there is no local copy.
        if (localTime == 0) return;
        // One extra byte makes the sizes differ even when the times are equal, which is how
        // diff.pod escapes the rules for archives in sync.
        testhome::writeFile(name + ".pod", differentLocal ? pod + "x" : pod);
        touch(name + ".pod", localTime);
    }
    // The loose file of that member, at the time given.
    void loose(const std::string& name, int32_t time) {
        // The text equals the member's, so the time alone decides whether the extracted file is
        // older or in sync. The folder is in the name's own case and is still matched to the
        // upper-case member.
        testhome::writeFile(name + "/A.TXT", "aaaa");
        touch(name + "/A.TXT", time);
    }
    testhome::CTempFolder mNetwork, mControl;
};

TEST_F(NetworkUpdate, EachRuleGivesItsRecommendationAndAction) {
    const int32_t T = JULY_4_1999;
    fileManager::setVersionControlDirectory(mControl.path().c_str());
    // "tester" is the user that SetUp sets. mine.pod is also in sync and not mounted, so its row
    // shows that the checkout rule goes before those.
    testhome::writeFile(mControl.file("checkout.txt"), "mine.pod = tester\n");
    archive("mine", T, T);        // 1. checked out by the user
    archive("fresh", T, 0);       // 2. no local copy
    archive("oldext", T, T - 10); // 3. older, its files extracted (older)
    loose("oldext", T - 10);
    archive("oldnm", T, T - 10); // 4. older, not mounted
    archive("oldm", T, T - 10);  // 5. older, mounted
    archive("newer", T, T + 10); // 6. newer
    archive("syncm", T - 1, T);  // 7. the same (1 s apart), mounted
    archive("syncx", T, T);      // 8. the same, extracted and in sync
    loose("syncx", T);
    archive("syncnm", T, T);     // 9. the same, not mounted
    archive("diff", T, T, true); // 10. no rule
    // Mounted here means listed in pod.ini, which separates oldm from oldnm and syncm from syncnm.
    // gone.pod is listed but has no network archive.
    testhome::writeFile("pod.ini", "3\noldm.pod\nsyncm.pod\ngone.pod\n");
    testhome::writeFile("gone.pod", podwriter::buildPod2({{"GONE\\A.TXT", "g", T}}));

    dialogs::CDialogDriver driver;
    driver.on("Enter path to update PODs from", "enter").on(ACTIONS_TITLE, COPY_AND_LEAVE);
    gFileManager.updatePodsFromNetwork(mNetwork.path().c_str());
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    // Network archives come first, sorted by name, then the pod.ini entries without a counterpart,
    // then Go!. The columns are name, finding and proposed action; a checked-out archive has a
    // fourth naming the user.
    EXPECT_EQ(std::string(gEdTools->getClipboardText()),
              "diff.pod\t(Cannot recommend action)\tSkip\n"
              "fresh.pod\tYou don't have this pod\tCopy & Mount\n"
              "mine.pod\tYou have this pod checked out\tSkip\tChecked out by tester\n"
              "newer.pod\tYour pod is newer\tSkip\n"
              "oldext.pod\tExtracted, your files are older\tCopy & Extract\n"
              "oldm.pod\tYour pod is older and mounted\tCopy\n"
              "oldnm.pod\tYour pod is older and not mounted\tCopy & Mount\n"
              "syncm.pod\tYour pod is in sync and mounted\tSkip\n"
              "syncnm.pod\tYour pod is in sync but not mounted\tSkip\n"
              "syncx.pod\tExtracted and in sync\tSkip\n"
              "gone.pod\tPOD not under version control\tSkip\n"
              "Go!\n");
}

TEST_F(NetworkUpdate, AMissingArchiveIsCopiedAndMounted) {
    archive("fresh", JULY_4_1999, 0);
    testhome::writeFile("pod.ini", "0\n");
    dialogs::CDialogDriver driver;
    // End moves to the last row, Go!, so the proposed action, Copy & Mount, runs without being
    // chosen.
    driver.on("Enter path to update PODs from", "enter")
        .on(ACTIONS_TITLE, "end|enter")
        .on("Message: 1 pods copied 1 pods mounted POD.INI re-written To apply these changes, "
            "you should restart the application.",
            "enter");
    gFileManager.updatePodsFromNetwork(mNetwork.path().c_str());
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    EXPECT_EQ(testhome::readFile("fresh.pod"), testhome::readFile(net("fresh.pod")));
    // The copy keeps the network file's time; otherwise the next run would find the local archive
    // newer.
    EXPECT_EQ(getFileTime(nullptr, "fresh.pod"), JULY_4_1999);
    EXPECT_EQ(testhome::readFile("pod.ini"), "1\nfresh.pod\n");
    // The run must leave the quiet flag as SetUp set it.
    EXPECT_EQ(gFileManager.quiet, 0);
}

TEST_F(NetworkUpdate, AnEntryWithoutANetworkArchiveCanBeDismountedAndDeleted) {
    // Keeps the network folder from being empty, which would end the run with an error box before
    // the list appears.
    archive("other", JULY_4_1999, JULY_4_1999);
    testhome::writeFile("gone.pod", podwriter::buildPod2({{"GONE\\A.TXT", "g", 0}}));
    testhome::writeFile("pod.ini", "2\nother.pod\ngone.pod\n");
    dialogs::CDialogDriver driver;
    // gone.pod is the second row. Its choices are first copied and left with Esc; the second visit
    // goes down twice from Skip to Dismount & Delete, and Go! then carries it out.
    driver.on("Enter path to update PODs from", "enter")
        .on(ACTIONS_TITLE, "down|enter")
        .on("gone.pod is mounted, but", COPY_AND_LEAVE)
        .on(ACTIONS_TITLE, "enter") // the list keeps its selection
        .on("gone.pod is mounted, but", "down|down|enter")
        .on(ACTIONS_TITLE, "end|enter")
        .on("Message: 1 pods dismounted 1 local pods deleted POD.INI re-written", "enter");
    gFileManager.updatePodsFromNetwork(mNetwork.path().c_str());
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(std::string(gEdTools->getClipboardText()), "Skip\nDismount\nDismount & Delete\n");
    EXPECT_FALSE(testhome::exists("gone.pod"));
    EXPECT_EQ(testhome::readFile("pod.ini"), "1\nother.pod\n");
}

TEST_F(NetworkUpdate, NothingDoneChangesNothing) {
    // In sync and mounted, so the proposed action is Skip and Go! has nothing to do.
    archive("same", JULY_4_1999, JULY_4_1999);
    testhome::writeFile("pod.ini", "1\nsame.pod\n");
    dialogs::CDialogDriver driver;
    driver.on("Enter path to update PODs from", "enter")
        .on(ACTIONS_TITLE, "end|enter")
        .on("Message: PODs not changed.", "enter");
    gFileManager.updatePodsFromNetwork(mNetwork.path().c_str());
    EXPECT_TRUE(driver.finished()) << driver.pending();

    // Without its only archive the network folder is empty, and the run ends in an error box
    // instead of the action list.
    std::filesystem::remove(net("same.pod"));
    driver.on("Enter path to update PODs from", "enter")
        .on("Error: No POD files found in", "enter");
    gFileManager.updatePodsFromNetwork(mNetwork.path().c_str());
    EXPECT_TRUE(driver.finished()) << driver.pending();
}

// A copy over a mounted archive that fails keeps the archive in the live mount table, its file
// whole, and nothing changed in the summary.
TEST_F(NetworkUpdate, AFailedCopyKeepsTheArchiveMounted) {
    struct SCase {
        const char* name;
        std::function<void()> arm;
        const char* box;
    };
    // The copy is written to oldm.pod.tmp first, so the first two cases fail on that name and the
    // local archive is never the file being written.
    const std::vector<SCase> cases = {
        {"create fails", [] { setOpenFailure("oldm.pod.tmp"); },
         "Error: Can't create local oldm.pod"},
        {"write fails", [] { setWriteFailure("oldm.pod.tmp", 10); },
         "Error: Error writing oldm.pod"},
        {"read-only local copy", [] { ASSERT_EQ(setFileAttributes("oldm.pod", eAttrReadOnly), 1); },
         "Error: oldm.pod exists and is read only.  Cannot copy POD."},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        archive("oldm", JULY_4_1999, JULY_4_1999 - 10);
        const std::string local = testhome::readFile("oldm.pod");
        testhome::writeFile("pod.ini", "1\noldm.pod\n");
        // The case before leaves its archive mounted. Emptying the table and reading pod.ini again
        // gives each case the same single mount.
        gPod->dismountAll();
        gPod->readPodIni();
        ASSERT_EQ(gPod->getCount(), 1);
        c.arm();
        dialogs::CDialogDriver driver;
        driver.on("Enter path to update PODs from", "enter")
            .on(ACTIONS_TITLE, "end|enter")
            .on(c.box, "enter")
            .on("Message: PODs not changed.", "enter");
        gFileManager.updatePodsFromNetwork(mNetwork.path().c_str());
        // The failures stay armed until cleared and must not reach the next case.
        setOpenFailure(nullptr);
        setWriteFailure(nullptr, 0);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
        EXPECT_EQ(gPod->getCount(), 1);
        // No loose OLDM\A.TXT exists, so the size, 4 for "aaaa", can only come through the mounted
        // archive. That shows the mount still works, beyond being counted.
        EXPECT_EQ(getFileSize("OLDM", "A.TXT"), 4);
        EXPECT_EQ(testhome::readFile("oldm.pod"), local);
        EXPECT_FALSE(testhome::exists("oldm.pod.tmp"));
        // Lifts the read-only attribute so that the file can be written or removed again.
        setFileAttributes("oldm.pod", 0);
    }
}

} // namespace
