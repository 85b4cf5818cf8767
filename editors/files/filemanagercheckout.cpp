// filemanagercheckout.cpp - the file manager's version control: the version-control folder and
// log-on, the replace questions, getting a file from the network folder, check-out, undo and
// check-in of files and archives, and the choice of checked-out and network files.
#include "editors/files/filemanager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "editors/files/checkoutlist.h"
#include "foundation/clock.h"
#include "foundation/debugmem.h"
#include "editors/files/filemanagerinternal.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/podfile.h"
#include "foundation/safesave.h"
#include "foundation/screendevice.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "ui/edtools.h"
#include "ui/picklist.h"
#include "ui/strlist.h"

namespace {

constexpr size_t SHARED_COPY_BLOCK = 32768;
constexpr int64_t COPY_PROGRESS_ABOVE = 51200; // bytes
constexpr int RENAME_ROUNDS = 40;
// Lies outside the answers 1, 0 and -1 that confirmLocalReplace returns, so a remembered Cancel
// can be told from no answer at all.
constexpr int ASK = -2; // a replace answer not remembered
constexpr int LOG_ON_NAME_SIZE = 128;
constexpr const char* HISTORY_FOLDER = "history";

char sVersionControlFolder[MAX_PATH_SIZE] = "";
char sLogOnUser[LOG_ON_NAME_SIZE] = "";
char sLogOnDomain[LOG_ON_NAME_SIZE] = "";
// True only between a successful log-on with a user set and the matching log-off. With no log-on
// user it stays false, so log-ons may then nest without stopping the program.
bool sLoggedOn = false;
// The remembered answers of the two replace questions (checked out by the user; writable).
int sReplaceAnswers[2] = {ASK, ASK};
// The row preselected the next time a replace question is shown. Both questions share it, and
// resetReplaceAnswers leaves it as it is.
int sLastReplaceChoice = 0;

const char* const LONG_ERROR_END =
    "You still have the file checked out.  This may be harmless: it can happen when\n"
    "somebody else is getting the file while you check it in.\n"
    "Leave this message on the screen and call Tobrik, or else check the file in again\n"
    "and make sure the network file is the same as your local one.";

void requireVersionControl() {
    if (!sVersionControlFolder[0]) GTFO("versionControlDirectory not set!");
}

std::string checkOutListPath() {
    char path[MAX_PATH_SIZE];
    joinPath(path, sVersionControlFolder, CHECKOUT_LIST_FILE);
    return path;
}

// The name keeps its folders: ART\WALL.RAW gives history\ART\WALL.RAW.history below the
// version-control folder. That is why checkIn calls makeFoldersFor before it appends to the file.
std::string historyPath(const char* name) {
    const std::string relative = std::string(HISTORY_FOLDER) + "\\" + name + ".history";
    char path[MAX_PATH_SIZE];
    joinPath(path, sVersionControlFolder, relative.c_str());
    return path;
}

// Makes every folder on the way to the file.
void makeFoldersFor(const std::string& path) {
    // The search starts at index 1, so a leading separator does not yield an empty folder name.
    // For net\history\a.history it makes net, then net\history; the last part is the file and is
    // left alone. Results are ignored, because a folder usually exists already and a real failure
    // shows when the file itself is opened.
    for (size_t at = path.find_first_of("\\/", 1); at != std::string::npos;
         at = path.find_first_of("\\/", at + 1))
        makeFolder(path.substr(0, at).c_str());
}

bool isWritable(const char* path) {
    // A negative result means the attributes could not be had, as for a missing file; that counts
    // as not writable.
    const int32_t attributes = getFileAttributes(nullptr, path);
    return attributes >= 0 && !(attributes & eAttrReadOnly);
}

// Logged on from construction to destruction when a log-on user is set.
class CLogOn {
public:
    // Check ok() before going on. logOnAsVersionControlUser stops the program when somebody is
    // already logged on, so two of these must not overlap while a log-on user is set; functions
    // that log on by themselves, such as removeCheckOutBookkeeping, have to be called outside the
    // scope of another one.
    CLogOn() : mOk(fileManager::logOnAsVersionControlUser() == 1) {}
    // Harmless after a failed log-on or with no user set, since the log-off does nothing unless
    // sLoggedOn is true.
    ~CLogOn() { fileManager::logOffVersionControlUser(); }
    CLogOn(const CLogOn&) = delete;
    CLogOn& operator=(const CLogOn&) = delete;
    bool ok() const { return mOk; }

private:
    bool mOk;
};

// The check-out list open for a change from its reading to its writing; closed at the end.
class CListChange {
public:
    ~CListChange() { close(); }
    // Opens and reads it; the error shown is `accessError` (a format naming the path).
    bool open(const char* accessError) {
        const std::string path = checkOutListPath();
        // Reading and writing go through this one stream, so the list written back is the one read
        // here plus the caller's change. When parsing fails the stream stays open until close() or
        // the destructor.
        mStream = openSharedFile(path.c_str(), "r+t", nullptr);
        if (!mStream) {
            gEdTools->error(accessError, path.c_str());
            return false;
        }
        return list.parse(mStream) == 1;
    }
    // Needs an open() that returned true, as it writes to the stream that open() left in mStream.
    bool write() { return list.write(mStream) == 1; }
    void close() {
        // Clearing the pointer lets close() be called early, as checkIn does, with the destructor
        // then finding nothing to close.
        if (mStream) DEBUG_FCLOSE(mStream);
        mStream = nullptr;
    }
    CCheckOutList list;

private:
    std::FILE* mStream = nullptr;
};

// "You already have %s checked out" / "%s is currently checked out by %s" when the list holds
// the file; false when it is free.
bool refuseCheckedOut(const CCheckOutList& list, const char* name, const char* user) {
    // Shows its error box itself, so a caller just gives up on true. checkOut uses it twice, once
    // on a plain reading of the list and once on the list opened for the change.
    const int index = list.find(name);
    if (index < 0) return false;
    if (equalFolded(list.get(index).user, user))
        gEdTools->error("You already have %s checked out", name);
    else
        gEdTools->error("%s is currently checked out by %s", name, list.get(index).user);
    return true;
}

// Copies a whole stream in 32 KB blocks, with a progress window above 51,200 bytes. False with
// the error text ("Error reading %s" or "Error writing %s", a line break, the system's text).
bool copyShared(std::FILE* in, std::FILE* out, const char* from, const char* to, int64_t size,
                std::string* error) {
    char title[EDTOOLS_MESSAGE_SIZE];
    std::snprintf(title, sizeof title, "Copying %s -> %s (%d bytes)", from, to, int(size));
    // Exactly 51,200 bytes still copies without a window; 51,201 bytes opens one with the title.
    const ECopyResult copied =
        copyBytes(in, out, -1, SHARED_COPY_BLOCK, size > COPY_PROGRESS_ABOVE ? title : nullptr);
    if (copied == eCopyDone) return true;
    // The system's text is taken before the message is put together, so later calls cannot change
    // errno first. An errno of 0 falls back to the general input/output error, which keeps the
    // message from reporting success.
    const std::string system = std::strerror(errno ? errno : EIO);
    *error = std::string(copied == eCopyReadError ? "Error reading " : "Error writing ") +
             (copied == eCopyReadError ? from : to) + "\n" + system;
    return false;
}

// Waits half a second for the network file, presenting frames under the progress window of the
// check-in's renames; false when Escape gave up.
bool waitForNetworkFile(int round) {
    const uint32_t start = readClock();
    // Escape is looked at after each presented frame, so a cancel takes effect within the half
    // second and not at its end.
    while (readClock() - start < CLOCK_TICKS_PER_SECOND / 2) {
        gEdTools->updatePercentageWindow(float(round), float(RENAME_ROUNDS));
        pagePresent();
        if (gKeyboard->wasPressed(1)) return false;
    }
    return true;
}

// The check-in's long errors after the network copy was replaced.
void longError(const char* first, const char* path) {
    char text[EDTOOLS_MESSAGE_SIZE];
    // The first text must hold exactly one %s, for the path. The result is handed on as an
    // argument and not as a format, so a percent sign in a path does no harm.
    std::snprintf(text, sizeof text, first, path);
    gEdTools->error("%s\n%s", text, LONG_ERROR_END);
}

// The three choices after an archive's check-in or undo: delete the loose files (and mount), or
// keep them; a mounted archive only asks whether to delete them.
void offerLocalFiles(fileManager& manager, const char* podName, const char* title) {
    CStrList mounted;
    // Taken from pod.ini and not from the archives mounted at the moment. The same list is
    // extended and written back below when the user chooses to mount; remounting is left to the
    // caller.
    manager.readPodIniList(&mounted);
    if (findInPodIniList(&mounted, podName) >= 0) {
        if (gEdTools->askYesNo("Delete local files?")) manager.deleteLocalFiles(podName);
        return;
    }
    CPickList choices;
    choices.add("Delete local files and mount");
    choices.add("Delete local files but don't mount");
    choices.add("Keep files extracted and pod dismounted");
    // Escape gives a negative index, which matches neither test below and so acts like keeping the
    // files.
    const int chosen = choices.run(title, 0, 0);
    if (chosen == 0 || chosen == 1) manager.deleteLocalFiles(podName);
    if (chosen == 0) {
        mounted.add(podName);
        manager.writePodIniList(&mounted);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The version-control folder, log-on and replace questions
// ---------------------------------------------------------------------------------------------

const char* versionControlDirectory() { return sVersionControlFolder; }

void fileManager::setVersionControlDirectory(const char* folder) {
    copyString(sVersionControlFolder, sizeof sVersionControlFolder, folder);
}

void fileManager::setVersionControlUser(const char* user, const char*, const char* domain) {
    // The password is dropped: the program keeps none.
    copyString(sLogOnUser, sizeof sLogOnUser, user);
    copyString(sLogOnDomain, sizeof sLogOnDomain, domain);
}

int fileManager::logOnAsVersionControlUser() {
    if (sLoggedOn) GTFO("fileManager::logOnAsVersionControlUser - already logged on!");
    // No log-on user means the files are reached under the current account; this counts as success
    // and leaves sLoggedOn false.
    if (!sLogOnUser[0]) return 1;
    if (!logOnAsUser(sLogOnUser, sLogOnDomain)) {
        gEdTools->error("Can't log on to server as version control user.");
        return 0;
    }
    sLoggedOn = true;
    return 1;
}

void fileManager::logOffVersionControlUser() {
    if (!sLoggedOn) return;
    logOffUser();
    sLoggedOn = false;
}

// checkOut calls this before its question, so a "to all" answer given for an earlier file does not
// decide for the next check-out.
void fileManager::resetReplaceAnswers() { sReplaceAnswers[0] = sReplaceAnswers[1] = ASK; }

int fileManager::confirmLocalReplace(const char* name, bool checkedOutByUser) {
    SFileInfo local;
    if (!diskFileInfo(name, &local)) return 1;
    // A read-only copy is taken as an unmodified one from the network and is replaced without
    // asking. For a file the user has checked out this test is skipped, so the question comes even
    // when the copy is read-only.
    if (!checkedOutByUser && !isWritable(name)) return 1;
    const int which = checkedOutByUser ? 0 : 1;
    // The two questions remember separately: "Yes to all" for writable copies does not answer for
    // checked-out ones. A remembered -1 cancels without showing a box.
    if (sReplaceAnswers[which] != ASK) return sReplaceAnswers[which];
    char question[EDTOOLS_MESSAGE_SIZE];
    std::snprintf(question, sizeof question,
                  checkedOutByUser
                      ? "You currently have %s checked out.  Replace local copy with network copy?"
                      : "A writable copy of %s exists.  Replace it?",
                  name);
    CPickList choices;
    for (const char* text : {"[Y]es", "Yes to [A]ll", "[N]o", "N[o] to all", "Cancel"})
        choices.add(text);
    // Matched by position to the five texts above, so both lists must change together, along with
    // the cases of the switch below.
    const int HOT_KEYS[] = {21, 30, 49, 24, -1};
    for (int i = 0; i < 5; ++i) choices.setItemHotKey(i, HOT_KEYS[i]);
    const int chosen = choices.run(question, sLastReplaceChoice, 0);
    // Escape is negative and is not a row, so the earlier preselection stays.
    if (chosen >= 0) sLastReplaceChoice = chosen;
    switch (chosen) {
    case 0:
        return 1;
    case 1:
        return sReplaceAnswers[which] = 1;
    case 2:
        return 0;
    case 3:
        return sReplaceAnswers[which] = 0;
    case 4:
        return -1;
    default:
        return sReplaceAnswers[which] = -1; // Escape is remembered too
    }
}

// The missing flag tells a file that has no history yet (0, so its first check-in becomes version
// 1) from one that exists but cannot be opened (-1, which makes checkIn stop).
int fileManager::getLastVersion(const char*, const char* historyFile) {
    bool missing = false;
    std::FILE* stream = openSharedFile(historyFile, "rt", &missing);
    if (!stream) return missing ? 0 : -1;
    const int32_t version = highestHistoryVersion(stream);
    DEBUG_FCLOSE(stream);
    return version;
}

// ---------------------------------------------------------------------------------------------
// Getting a file from the network folder
// ---------------------------------------------------------------------------------------------

int fileManager::getFromNetwork(const char* networkFolder, const char* name) {
    char network[MAX_PATH_SIZE];
    joinPath(network, networkFolder, name);
    // Opened before anything local is touched: when the network file cannot be had, the local copy
    // keeps its bytes and attributes.
    std::FILE* in = openSharedFile(network, "rb", nullptr);
    if (!in) {
        gEdTools->error("Can't access %s.\nPerhaps someone else is checking it in, and it's "
                        "taking a while?\nTry again in a few minutes, and if that doesn't work, "
                        "get Tobrik",
                        network);
        return 0;
    }
    SFileInfo remote, local;
    const bool haveRemote = diskFileInfo(network, &remote);
    const bool haveLocal = diskFileInfo(name, &local);
    // Refused before the temporary file is created, so a name leading out of the program folder is
    // neither written nor marked read-only. The network stream is open by now and has to be closed
    // on this way out.
    if (!staysInsideFolder(name)) {
        DEBUG_FCLOSE(in);
        gEdTools->error("Can't create %s.", name);
        return 0;
    }
    // Equal size and a time within the tolerance count as the same file and skip the copy; the
    // read-only bit is still set below. The difference is taken in 64 bits because two 32-bit
    // times far apart could overflow.
    if (!haveRemote || !haveLocal || local.size != remote.size ||
        std::abs(int64_t(local.time) - remote.time) > FILE_TIME_TOLERANCE) {
        // The new copy is written beside the old one and renamed over it.
        CSafeSave save(name);
        std::FILE* out = save.open("wb");
        if (!out) {
            DEBUG_FCLOSE(in);
            gEdTools->error("Can't create %s.", name);
            return 0;
        }
        std::string error;
        const bool copied = copyShared(in, out, network, name, remote.size, &error);
        DEBUG_FCLOSE(in);
        in = nullptr;
        if (!copied) {
            gEdTools->error("%s", error.c_str());
            return 0;
        }
        // Until this succeeds the old local copy is still the one under this name; the time must
        // come afterwards, since it belongs to the file that has just been put in place.
        if (!save.commit()) {
            gEdTools->error("Error writing %s\n%s", name, std::strerror(errno ? errno : EIO));
            return 0;
        }
        // The network time is what makes the next comparison find the two copies equal. Without it
        // each later get would copy the file again.
        if (!setFileTime(name, remote.time)) {
            warnFileTime(name);
            return 0;
        }
    }
    // Still open only when the copy was skipped; the copying branch closed the stream and set the
    // pointer to null.
    if (in) DEBUG_FCLOSE(in);
    if (isWritable(name) && !setFileAttributes(name, eAttrReadOnly)) {
        gEdTools->error("Error turning on read-only bit for %s.", name);
        return 0;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Check-out, undo and the bookkeeping
// ---------------------------------------------------------------------------------------------

int fileManager::checkOut(const char* networkFolder, const char* name) {
    // Must come first: the list entry and the messages below use userName(), which is empty until
    // this succeeds.
    if (!getUserName()) return -1;
    requireVersionControl();
    // A name the list would read back as another file is refused before anything is written.
    if (!checkOutListCanHold(name)) {
        gEdTools->error("Can't check out %s: %s can't hold a file name with '=', a line break "
                        "or blanks at its ends.",
                        name, CHECKOUT_LIST_FILE);
        return 0;
    }
    {
        CCheckOutList list;
        // An early look that spares the user the replace question when the file is taken. It does
        // not reserve anything, so the test is repeated below on the list opened for the change.
        if (!list.read() || refuseCheckedOut(list, name, userName())) return 0;
    }
    resetReplaceAnswers();
    // Asked before the list is changed, so No (0) or Cancel (-1) leaves no entry behind. The list
    // was just found free of this file, hence false: only the question about a writable copy can
    // come up.
    const int replace = confirmLocalReplace(name, false);
    if (replace != 1) return replace;

    {
        if (sLogOnUser[0]) gEdTools->showStatus("Logging on as version control user...");
        // The braces around this step matter. The list is closed and the log-on ended before the
        // file is fetched, and removeCheckOutBookkeeping below opens the list and logs on again,
        // which would stop the program inside this scope when a log-on user is set.
        CLogOn logOn;
        if (!logOn.ok()) return 0;
        gEdTools->showStatus("Marking %s as checked out...", name);
        CListChange change;
        // Somebody else may have checked the file out while the question was on the screen, so the
        // fresh list decides.
        if (!change.open("Can't access %s.") || refuseCheckedOut(change.list, name, userName()))
            return 0;
        SCheckOutEntry entry = {};
        copyString(entry.file, sizeof entry.file, name);
        copyString(entry.user, sizeof entry.user, userName());
        if (!change.list.add(entry)) {
            gEdTools->error("Out of memory...Restart the application NOW.\nBetter yet, reboot the "
                            "computer.");
            return 0;
        }
        if (!change.write()) return 0;
    }

    gEdTools->showStatus("Getting %s...", name);
    // The entry is written before the file is fetched, so others see the lock during the copy. If
    // the fetch fails, the entry is taken out again.
    if (!getFromNetwork(networkFolder, name)) {
        removeCheckOutBookkeeping(name);
        return 0;
    }
    gEdTools->showStatus("Clearing read-only bit for %s...", name);
    SFileInfo local;
    // getFromNetwork leaves its copy read-only; a checked-out file has to be writable, and
    // confirmLocalReplace tells the two apart by that bit.
    if (!diskFileInfo(name, &local) || !makeFileWritable(name)) {
        gEdTools->error("Error turning off read-only bit for %s", name);
        return 0;
    }
    return 1;
}

int removeCheckOutBookkeeping(const char* name) {
    // Without a name no entry could match, so a caller must have had getUserName succeed before.
    if (!gFileManager.userName()[0]) GTFO("removeCheckOutBookkeeping - don't know user name!");
    requireVersionControl();
    CLogOn logOn;
    if (!logOn.ok()) return 0;
    gEdTools->showStatus("Marking %s as no longer checked out", name);
    CListChange change;
    if (!change.open("Can't access %s.")) return 0;
    const int index = change.list.find(name);
    // An entry of another user is left alone. The result is still 1, because the current user
    // holds no lock here, so undoCheckOut goes on to restore the network copy.
    if (index < 0 || !equalFolded(change.list.get(index).user, gFileManager.userName())) {
        gEdTools->warning("Tried to undo checkout on %s, but you didn't have the file checked "
                          "out!\nThis should never happen.\nPlease leave this on your screen and "
                          "show this to Tobrik.",
                          name);
        return 1;
    }
    change.list.remove(index);
    return change.write() ? 1 : 0;
}

int fileManager::undoCheckOut(const char* networkFolder, const char* name) {
    if (!getUserName()) return 0;
    requireVersionControl();
    char chosen[MAX_PATH_SIZE];
    // A given name is checked against the list, a null one leads to the pick list; either way
    // chosen holds the name as the list spells it.
    if (!chooseCheckedOutFile(networkFolder, name, chosen, "Select file to undo check out", "*"))
        return 0;
    // The lock goes first. If the fetch then fails, the result is 0 although the file is no longer
    // checked out. A local copy that never changed is not copied again, just made read-only.
    if (!removeCheckOutBookkeeping(chosen)) return 0;
    return getFromNetwork(networkFolder, chosen);
}

int fileManager::chooseCheckedOutFile(const char*, const char* name, char* out, const char* title,
                                      const char* wildcard) {
    requireVersionControl();
    CCheckOutList list;
    if (!list.read()) return 0;
    if (name) {
        const int index = list.find(name);
        // Compares with userName() and does not ask for it, so callers get the user name first.
        if (index < 0 || !equalFolded(list.get(index).user, userName())) {
            gEdTools->error("You do not currently have %s checked out", name);
            return 0;
        }
        copyString(out, MAX_PATH_SIZE, list.get(index).file);
        return 1;
    }
    CPickList files;
    for (int i = 0; i < list.getCount(); ++i)
        if (equalFolded(list.get(i).user, userName()) &&
            wildcardMatch(wildcard, list.get(i).file, false))
            files.add(list.get(i).file);
    // Also reached when the user has files checked out but none fits the wildcard, for example
    // loose textures when "*.pod" was asked for.
    if (files.getCount() == 0) {
        gEdTools->error("You currently don't have any files checked out.");
        return 0;
    }
    const int chosen = files.run(title, 0, 0);
    if (chosen < 0) return 0;
    copyString(out, MAX_PATH_SIZE, files.get(chosen));
    return 1;
}

int fileManager::chooseNetworkFile(const char* networkFolder, const char* wildcard, char* out) {
    CCheckOutList list;
    // Read once, while the folder is scanned anew on each round. The check-out states shown may
    // therefore be out of date; checkOut reads the list again before it changes anything.
    if (!list.read()) return 0;
    char pattern[MAX_PATH_SIZE];
    joinPath(pattern, networkFolder, wildcard);
    for (;;) {
        CPickList files;
        CFileFinder finder;
        for (int found = finder.findFirst(pattern); found; found = finder.open()) {
            if (finder.attributes & eAttrFolder) continue;
            // The tab separates the name from the check-out state, and column 0 gives the bare
            // name back after the choice.
            std::string item = std::string(finder.name) + "\t";
            const int index = list.find(finder.name);
            if (index >= 0) item += std::string("Checked out by ") + list.get(index).user;
            files.add(item.c_str());
        }
        files.setColumnCount(1);
        const int chosen = files.run("Select file to check out", 0, 0);
        if (chosen < 0) return 0;
        char name[MAX_PATH_SIZE];
        files.getColumn(chosen, name, sizeof name, 0);
        if (refuseCheckedOut(list, name, userName())) continue;
        copyString(out, MAX_PATH_SIZE, name);
        return 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Check-in
// ---------------------------------------------------------------------------------------------

namespace {

// What a check-in holds open: closed, the temporary network file removed and the log-on ended
// on every way out.
struct SCheckIn {
    std::FILE* local = nullptr;
    std::string temporary;
    // Runs on every return of checkIn. The temporary file is made writable first, since a
    // read-only file may refuse to be removed; an empty name means there is nothing to remove.
    ~SCheckIn() {
        if (local) DEBUG_FCLOSE(local);
        if (!temporary.empty()) {
            makeFileWritable(temporary.c_str());
            removeFile(temporary.c_str());
        }
    }
};

} // namespace

int fileManager::checkIn(const char* networkFolder, const char* name) {
    if (!getUserName()) return 0;
    requireVersionControl();
    char chosen[MAX_PATH_SIZE];
    if (!chooseCheckedOutFile(networkFolder, name, chosen, "Select file to check in", "*"))
        return 0;
    char network[MAX_PATH_SIZE];
    joinPath(network, networkFolder, chosen);
    SFileInfo local, remote;
    // The local copy is marked read-only at the end: only one inside the program folder.
    if (!staysInsideFolder(chosen) || !diskFileInfo(chosen, &local) ||
        !diskFileInfo(network, &remote)) {
        gEdTools->error("Error accessing %s.  File not checked in.", chosen);
        return 0;
    }

    // 2. A file that did not change.
    if (local.size == remote.size &&
        std::abs(int64_t(local.time) - remote.time) < FILE_TIME_TOLERANCE) {
        CPickList choices;
        choices.add("Undo the checkout.");
        choices.add("Yes, I did change the file.  Check it in, like I said to do in the first "
                    "place.");
        choices.add("Oops.  Keep the file checked out.");
        const int answer = choices.run("Checking in file that didn't change.", 0, 0);
        // Has to stay ahead of the log-on below, because undoing logs on by itself. Any answer but
        // the first two, Escape included, leaves the file checked out.
        if (answer == 0) return undoCheckOut(networkFolder, chosen);
        if (answer != 1) return 0;
    }

    // 3.-4. Keep it? The history, the local file, the log-on.
    const bool keep = gEdTools->askYesNo("Keep %s checked out after updating to network?", chosen);
    const std::string history = historyPath(chosen);
    gEdTools->showStatus("Reading %s", history.c_str());
    // Read before anything on the network changes, so an unreadable history ends the check-in with
    // no harm done. The new line written in step 9 gets this number plus one.
    const int last = getLastVersion(chosen, history.c_str());
    if (last < 0) return 0;
    SCheckIn hold;
    gEdTools->showStatus("Opening local file %s", chosen);
    hold.local = DEBUG_FOPEN(chosen, "rb");
    if (!hold.local) {
        gEdTools->error("Can't open %s", chosen);
        return 0;
    }
    CLogOn logOn;
    if (!logOn.ok()) return 0;

    // 5. The temporary network file beside the network file.
    char drive[MAX_PATH_SIZE], folder[MAX_PATH_SIZE], base[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    splitPath(network, drive, folder, base, extension);
    const std::string temporary = std::string(folder) + "$$$." + base + extension + ".$$$";
    gEdTools->showStatus("Creating temporary network file %s...", temporary.c_str());
    // A temporary file left by an interrupted check-in, perhaps read-only, would stand in the way
    // of the new one.
    makeFileWritable(temporary.c_str());
    removeFile(temporary.c_str());
    // Recorded before the file is opened, so each failing return from here to the rename removes a
    // partial copy.
    hold.temporary = temporary;
    std::FILE* out = DEBUG_FOPEN(temporary.c_str(), "wb");
    if (!out) {
        gEdTools->error("Can't create %s.\nGet Tobrik.", temporary.c_str());
        return 0;
    }
    gEdTools->showStatus("Copying file to temporary network file");
    std::string error;
    bool copied = copyShared(hold.local, out, chosen, temporary.c_str(), local.size, &error);
    // The close stands first so that it happens even after a failed copy. Buffered bytes may fail
    // to be written only then; error is still empty in that case and gets its text below.
    copied = DEBUG_FCLOSE(out) == 0 && copied;
    if (!copied) {
        if (error.empty()) error = "Error writing " + temporary;
        gEdTools->error("%s\nGet Tobrik.", error.c_str());
        return 0;
    }

    // 6. The entry must still be ours.
    CListChange change;
    // When the file is kept, the list is neither opened nor changed. Otherwise it stays open from
    // here to step 10, so the entry is known to be in the list before the network file is
    // replaced.
    if (!keep) {
        gEdTools->showStatus("Grabbing %s...", CHECKOUT_LIST_FILE);
        if (!change.open("Can't access %s.  Get Tobrik.")) return 0;
        if (change.list.find(chosen) < 0) {
            gEdTools->error("Hell froze - we no longer have the file checked out!!!!");
            return 0;
        }
    }

    // 7. The complete temporary file renamed into place.
    gEdTools->showStatus("Finalizing %s to network...", network);
    bool renamed = false, waiting = false;
    // The network file is replaced in one step by a complete copy, so a reader does not meet half
    // a file. With 40 rounds of half a second the wait lasts about 20 seconds before it gives up;
    // Escape ends it sooner. The window opens only after the first failure.
    for (int round = 0; round < RENAME_ROUNDS && !renamed; ++round) {
        // Check-ins leave the network file read-only, which can block a rename over it; repeated
        // each round because the file may have been out of reach before.
        makeFileWritable(network);
        renamed = renameFile(temporary.c_str(), network) == 0;
        if (renamed) break;
        if (!waiting) {
            char title[EDTOOLS_MESSAGE_SIZE];
            std::snprintf(title, sizeof title,
                          "Waiting for %s to become available.\nPress ESC to cancel check in.",
                          network);
            gEdTools->openPercentageWindow(title);
            waiting = true;
        }
        if (!waitForNetworkFile(round)) break;
    }
    if (waiting) gEdTools->closeWindow();
    if (!renamed) {
        gEdTools->error("Error renaming %s -> %s.\nThe file was not checked in.\nThe most likely "
                        "cause is that somebody is currently trying to get\nthe file you are "
                        "checking in.  No file files have been modified,\nand you still have the "
                        "file checked out.  Wait a little bit and\ntry again.",
                        temporary.c_str(), network);
        return 0;
    }
    // The temporary name no longer exists, and from here on a failure cannot take the new network
    // file back. That is why the errors below tell the user that the network was updated.
    hold.temporary.clear();

    // 8. The network file's time and attribute.
    if (!setFileTime(network, local.time)) {
        longError("Error setting file date/time for %s.\nYour version of the file has been "
                  "updated to the network,\nbut the date on the network file is incorrect.\n"
                  "(Another possible cause: a file time newer than the current system time on "
                  "your computer.)",
                  network);
        return 0;
    }
    if (!setFileAttributes(network, eAttrReadOnly)) {
        longError("Error setting file date/time for %s.\nYour version of the file has been "
                  "updated to the network.",
                  network);
        return 0;
    }

    // 9. The history line.
    makeFoldersFor(history);
    std::FILE* record = openSharedFile(history.c_str(), "at", nullptr);
    const std::time_t now = std::time(nullptr);
    const std::tm* when = std::localtime(&now);
    bool recorded = record && when;
    // With last at 11 the line begins with "  12: ", the number padded to four places. tm_year
    // counts from 1900 and tm_mon from 0, hence the additions.
    if (recorded)
        recorded = std::fprintf(record, "%4d: %04d/%02d/%02d %02d:%02d:%02d \"%s\"\n", last + 1,
                                when->tm_year + 1900, when->tm_mon + 1, when->tm_mday,
                                when->tm_hour, when->tm_min, when->tm_sec, userName()) > 0;
    // Closing can reveal a failed write of the buffered line, so its result counts as well, and
    // the stream is closed even when the print failed.
    if (record) recorded = DEBUG_FCLOSE(record) == 0 && recorded;
    if (!recorded) {
        longError("Error creating history record in %s.\nYour version of the file has been "
                  "updated to the network.",
                  history.c_str());
        return 0;
    }

    // 10. Released, unless kept.
    if (keep) return 2;
    // The entry was found in step 6 and this list has not changed since, so the index is valid.
    // Releasing comes last: after an earlier failure the file is still checked out and the
    // check-in can be repeated.
    change.list.remove(change.list.find(chosen));
    if (!change.write()) return 0;
    change.close();
    // Only a warning, since the network copy, the history and the list are complete by now and
    // returning 0 would call for a second check-in.
    if (!setFileAttributes(chosen, eAttrReadOnly))
        gEdTools->warning("Error marking local file %s as read only.\n(But your check-in did "
                          "complete to the network successfully.)",
                          chosen);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Archives
// ---------------------------------------------------------------------------------------------

int fileManager::checkOutPod(const char* networkFolder, const char* podName) {
    // The user name is needed before the choice, because chooseNetworkFile compares the entries
    // with it.
    if (!ensurePodIni() || !getUserName()) return 0;
    char chosen[MAX_PATH_SIZE];
    if (podName)
        copyString(chosen, sizeof chosen, podName);
    else if (!chooseNetworkFile(networkFolder, "*.pod", chosen))
        return 0;
    const int result = checkOut(networkFolder, chosen);
    if (result != 1 || !gEdTools->askYesNo("Extract and dismount now?")) return result;
    const int32_t wasQuiet = quiet;
    // Extraction runs without prompts, and the caller's setting is put back afterwards. The 0
    // passed to extractPod turns off its own offer to dismount, which is done here through
    // pod.ini.
    quiet = 1;
    extractPod(chosen, 0);
    quiet = wasQuiet;
    CStrList mounted;
    readPodIniList(&mounted);
    const int entry = findInPodIniList(&mounted, chosen);
    if (entry >= 0) mounted.removeAt(entry);
    // The archives are remounted only when the shortened list was written; otherwise pod.ini still
    // names the archive and nothing would change.
    if (writePodIniList(&mounted)) remountAll();
    return result;
}

int fileManager::checkInPod(const char* networkFolder, const char* podName) {
    if (!ensurePodIni() || !getUserName()) return 0;
    char chosen[MAX_PATH_SIZE];
    if (!chooseCheckedOutFile(networkFolder, podName, chosen, "Select file to check in", "*.pod"))
        return 0;
    {
        // The inner block closes the archive before the CRC check and the check-in open the same
        // file.
        CPodFile pod;
        if (!pod.openPodFile(chosen)) {
            gEdTools->error("Can't mount %s to check status", chosen);
            return 0;
        }
        bool inSync = true;
        // Stops at the first member that is not the same as its loose file; one difference is
        // enough for the warning.
        for (int32_t i = 0; i < pod.count && inSync; ++i)
            inSync = classifyMember(pod.directory[i]) == eMemberSame;
        char title[EDTOOLS_MESSAGE_SIZE];
        std::snprintf(title, sizeof title,
                      "WARNING!\n\nYou are about to check in %s, which is not in sync\nwith your "
                      "extracted files.  (Perhaps you forget to rebuild the\npod after making "
                      "changes?)",
                      chosen);
        // Showing the differences brings the question back. The comparison is not made again, so
        // the user leaves the loop by choosing to go on or to stop; Escape stops.
        while (!inSync) {
            CPickList choices;
            choices.add("That's OK, check it in anyway.");
            choices.add("Oops.  Don't check the POD in.");
            choices.add("Show local file differences.");
            const int answer = choices.run(title, 0, 0);
            if (answer == 0) break;
            if (answer != 2) return 0;
            comparePod(chosen);
        }
    }
    // Done even when the user accepted the differences above: a damaged archive does not reach the
    // network.
    if (!verifyPodFile(chosen)) {
        gEdTools->error("%s fails CRC check.  File not checked in", chosen);
        return 0;
    }
    const int result = checkIn(networkFolder, chosen);
    // A result of 2 means the user goes on working with the archive, so its loose files are not
    // offered for deletion and nothing is remounted.
    if (result == 1) {
        char title[EDTOOLS_MESSAGE_SIZE];
        std::snprintf(title, sizeof title, "%s checked in", chosen);
        offerLocalFiles(*this, chosen, title);
        remountAll();
    }
    return result;
}

int fileManager::undoPodCheckOut(const char* networkFolder, const char* podName) {
    if (!ensurePodIni() || !getUserName()) return 0;
    requireVersionControl();
    char chosen[MAX_PATH_SIZE];
    if (!chooseCheckedOutFile(networkFolder, podName, chosen, "Select file to undo check out",
                              "*.pod"))
        return 0;
    // The same order as undoCheckOut, written out here because the name chosen is also needed for
    // the offer about the loose files.
    if (!removeCheckOutBookkeeping(chosen)) return 0;
    const int result = getFromNetwork(networkFolder, chosen);
    char title[EDTOOLS_MESSAGE_SIZE];
    std::snprintf(title, sizeof title, "Undo checkout on %s", chosen);
    offerLocalFiles(*this, chosen, title);
    remountAll();
    return result;
}

void fileManager::deleteLocalFiles(const char* podName) {
    CPodFile pod;
    if (!pod.openPodFile(podName)) {
        gEdTools->error("Can't mount %s to delete local files.", podName);
        return;
    }
    gEdTools->openPercentageWindow("Deleting local files");
    for (int32_t i = 0; i < pod.count; ++i) {
        gEdTools->updatePercentageWindow(float(i), float(pod.count));
        const char* member = pod.directory[i].name;
        // Member names come from the archive, so one that leads out of the program folder is
        // skipped with a note on stderr, and the remaining members are still handled.
        if (!staysInsideFolder(member)) {
            std::fprintf(stderr, "deleteLocalFiles - refused: %s leaves the program folder\n",
                         member);
            continue;
        }
        SFileInfo loose;
        if (!diskFileInfo(member, &loose)) continue;
        // Files fetched or checked in are read-only, and such a file may refuse to be removed. A
        // file that cannot be deleted is passed over without a message.
        makeFileWritable(member);
        removeFile(member);
    }
    gEdTools->closeWindow();
}
