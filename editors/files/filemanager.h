// filemanager.h - the file manager: the extract list "level.lst" and its writers, the archive
// build with its audit trail, the menu and its list builders, the archive tools (extract,
// catalogue, audit trail, verify, compare, duplicates, search, mount selection, audit removal)
// and the pod.ini list, and the user name of the audit records.
//
// One static object, gFileManager (a CMorvexFileManager, built by the start-up module), serves
// the whole run; its file list and extract list stream are in use only during one menu action.
// Everything runs on the main thread through the editor toolkit's modal boxes (ui/edtools.h).
// Archive and file names are program paths (foundation/fileio.h). Fatal reports use the texts
// quoted below; everything else is shown in a box and ends the operation.
#pragma once

#include <cstdint>
#include <cstdio>

class CSafeSave;
class CStrList;
struct SPodAuditRecord;

constexpr int FILE_LIST_SLOTS = 10000;     // the file list's slots; at most 9,999 names
constexpr int FILE_LIST_NAME_SIZE = 128;   // bytes per name (127 characters)
constexpr int FILE_MANAGER_USER_SIZE = 32; // the user name: at most 31 characters
constexpr const char* EXTRACT_LIST_FILE = "level.lst";
constexpr const char* POD_INI_FILE = "pod.ini";

// Times in lists, in replace questions and as an archive's date (local time).
constexpr const char* FILE_MANAGER_LIST_TIME = "%m/%d/%y %I:%M:%S %p";
constexpr const char* FILE_MANAGER_QUESTION_TIME = "%A, %B, %d, %Y, %I:%M:%S %p";
constexpr const char* FILE_MANAGER_DATE = "%m/%d/%Y";

class fileManager {
public:
    // Asks before overwriting (1), not quiet (0), no extract list open, an empty file list.
    fileManager();
    // An extract list still open at exit is left to the open-file and leak reports of the debug
    // allocator.
    virtual ~fileManager() = default;
    fileManager(const fileManager&) = delete;
    fileManager& operator=(const fileManager&) = delete;

    // --- The extract list and the file list ---------------------------------------------------
    // Begins a new level.lst and keeps its stream: the list is written to a temporary file
    // (CSafeSave), and level.lst keeps its old bytes until closeExtractFile puts the new list in
    // place. 1 on success; a failure shows the error "fileManager::openExtractFile - Unable to
    // open level.lst" and returns 0.
    int openExtractFile();
    // Puts the list written since openExtractFile in place of level.lst (nothing when none is
    // open: 1). 0 when it could not, after the error "Error writing level.lst"; the old list
    // then stays.
    int closeExtractFile();
    // Drops the list written since openExtractFile: level.lst stays as it was.
    void abandonExtractFile();
    // Empties the file list and fills it from level.lst: every line (leading blanks skipped,
    // blank lines skipped) upper-cased through addFileToList, then sorted by the archive name
    // order, and returns 1. A missing or unreadable file shows the error "Unable to open read
    // level.lst" and returns 0 with the list empty; a line of 128 characters or more, or one
    // holding a NUL byte, stops with "Bad line in level.lst" (the reason, naming the line, on
    // the line before).
    int readExtractList();
    // Adds a name, each '/' turned into '\' (the separator member names are stored and found
    // with), unless the list holds it already (exact comparison). A texture of the ART
    // folder with the extension RAW brings its opacity file ART\<name>.OPA along when that
    // exists (through the file-information hooks) with the same size; of another size it stops
    // with "%s is not the same size as %s" (opacity name, texture name). The 10,000th name
    // stops with "Too many files for one archive (at most 9999)".
    void addFileToList(const char* name);
    // Writes "ART\<texture>" and, when the art folder has it, "ART\<texture>.ACT" (the
    // extension replaced). A name without a dot stops with "fileManger::extractTexture -
    // Extension not found".
    void extractTexture(std::FILE* stream, const char* textureName);
    // Writes "ART\<name>.RAW" and "ART\<name>.ACT" for the name without its extension.
    void addTextureFiles(std::FILE* stream, const char* textureName);
    // Writes the textures of a loaded display-list model (raster/model.h): the texture records
    // (13 and 64: one name; 29: its frames) through extractTexture; a key-frame record's frame
    // models as "MODELS\<name>", each loaded and walked in turn. The walk ends at the list's
    // end or at the first record no walker steps over.
    void addModelTextures(std::FILE* stream, const int32_t* model);
    // Loads the display-list model by name (models folder), writes its textures and frees it.
    void addModelFiles(std::FILE* stream, const char* modelName);

    // --- Building -----------------------------------------------------------------------------
    // Builds an archive from level.lst: the name (asked for when null, "Enter name of .POD to
    // build") and the volume name (asked for when null, "Enter volume name"; 79 characters at
    // most) are taken, the old archive's audit trail is kept and this build's records added,
    // and the archive is written beside the old one and renamed over it (foundation/podbuild.h);
    // then every archive is remounted and the result offered with the catalogue, audit trail
    // and CRC check. A name that is not a plain name of the program folder (isPlainName) is
    // refused with "Can't create %s". Returns 1 when the archive file was attempted, 0 when the build ended
    // before (no files, Escape, read-only target, no user name, missing files).
    int buildPod(const char* podName, const char* volumeName);
    // Status "Remounting all pods...", every archive dismounted, the mount list built again.
    void remountAll();

    // --- The user of the audit and check-out records -----------------------------------------
    // 1 when the user name is known: remembered from an earlier call, else the system's user
    // name (getUserAndComputer, which falls back on USERNAME and USER), else asked for ("Enter
    // user name"; letters, digits and "_" only, not empty); at most 31 characters. 0 when the
    // question is cancelled.
    int getUserName();
    // The user name (empty until getUserName succeeded).
    const char* userName() const { return mUserName; }
    // Test support: remembers the name (null or "": forgets it).
    void rememberUserForTest(const char* name);

    // --- The archive tools --------------------------------------------------------------------
    // Each tool takes an archive name or null (then the archive is chosen with the toolkit's
    // folder browser over *.pod; Escape ends the tool) and opens it into a temporary CPodFile.
    //
    // Extracts every member; with offerDismount a mounted archive may then be dismounted.
    virtual void extractPod(const char* podName, int offerDismount);
    // Writes one member to the disk from the open archive stream: the first folder of its path
    // is created, the bytes go to a temporary file renamed over the old one (a read-only file is
    // refused), and the file gets the member's time. 0 for a name that would leave the program
    // folder (absolute, a drive, a ".." component), a failed read or write, or a time that
    // cannot be set (with the date/time warning); else 1.
    int extractMember(std::FILE* pod, const char* name, int32_t size, int32_t offset, int32_t time);
    void extractInteractively();
    void catalogPod(const char* podName);
    void viewAuditTrail(const char* podName);
    void verifyPod(const char* podName);
    void comparePod(const char* podName);
    void findDuplicates(const char* folder);
    void searchPods(const char* wildcard);
    void selectMountedPods();
    // Drops the audit records older than the cut-off (asked for when 0, as MM/DD/YYYY local
    // midnight) from a "POD2" archive, rewritten through a temporary file with its CRC.
    void removeAuditRecords(const char* podName, int32_t cutoff);

    // --- pod.ini ------------------------------------------------------------------------------
    // Appends the archive paths of pod.ini; nothing when it is missing. A bad count or entry
    // stops with "Error parsing POD.INI".
    void readPodIniList(CStrList* list);
    // Rewrites pod.ini from the list (through a temporary file). A name the list cannot hold
    // (podIniCanHold: it holds a blank) is left out after the error "%s can't be mounted:
    // pod.ini can't hold a name with blanks."; the rest is written. False when it cannot, after
    // the error "Can't re-write pod.ini" (a read-only list) or "Can't create POD.INI!"; the old
    // list then stays as it was.
    bool writePodIniList(CStrList* list);
    // 1 when pod.ini exists or was created now (with every archive of the program folder, or
    // none), 0 when the user declined or it could not be written.
    int ensurePodIni();

    // --- The menu's builders ------------------------------------------------------------------
    // Copies a response file ("Enter response filename", a name of up to 255 characters) into
    // level.lst and builds. The response file is read whole before level.lst changes (level.lst
    // itself keeps its bytes); a failure leaves level.lst as it was. A file that cannot be read
    // gives "Unable to open response file %s!" with the name typed.
    void buildFromResponseFile();
    // For each file of sourceFolder matching the wildcard: its destination path goes to the
    // open extract list; it is copied (through a temporary file, then the source's time) when
    // the destination is missing, of another size or more than 1 s off in time (a read-only
    // destination is not replaced). 1 when every file is in place; a failure shows the error
    // "Can't get info on %s", "Can't open %s", "Error reading %s", "Can't create %s" or "Error
    // writing %s" and returns 0, the files copied so far and the destination of the failed
    // one as they were.
    int copyNewerFiles(const char* sourceFolder, const char* wildcard,
                       const char* destinationFolder);

    // --- Version control ------------------------------------------------------------------------
    // The folder of checkout.txt and the history files (program path; "" unsets it). Every
    // operation below that needs it stops with "versionControlDirectory not set!" while unset.
    static void setVersionControlDirectory(const char* folder);
    // The log-on account under which the version-control files would be reached (an empty user:
    // none). The password is not kept.
    static void setVersionControlUser(const char* user, const char* password, const char* domain);
    // With no log-on user: 1. Otherwise the host cannot log on as another account: the error
    // "Can't log on to server as version control user." and 0. Called while logged on it stops
    // with "fileManager::logOnAsVersionControlUser - already logged on!".
    static int logOnAsVersionControlUser();
    static void logOffVersionControlUser();
    // The highest version in a history file; 0 when it does not exist; -1 on a read error.
    static int getLastVersion(const char* fileName, const char* historyPath);
    // Brings the local copy of name up to date with networkFolder\name (through a temporary
    // file beside it), gives it the network time and makes it read-only. 1 on success.
    int getFromNetwork(const char* networkFolder, const char* name);
    // 1 checked out, 0 refused or failed (or the replace question answered No), -1 no user
    // name (or the replace question cancelled). A name checkout.txt cannot hold
    // (checkOutListCanHold) is refused with an error naming it before anything is written.
    int checkOut(const char* networkFolder, const char* name);
    // Releases the lock and restores the network copy; the result of getting it (0 when
    // nothing was chosen or the bookkeeping failed).
    int undoCheckOut(const char* networkFolder, const char* name);
    // 1 checked in, 2 updated to the network but kept checked out, 0 otherwise.
    int checkIn(const char* networkFolder, const char* name);
    // The same for archives: check-out offers to extract and dismount, check-in checks the
    // archive against the loose files and its CRC and offers to delete them.
    int checkOutPod(const char* networkFolder, const char* podName);
    int checkInPod(const char* networkFolder, const char* podName);
    int undoPodCheckOut(const char* networkFolder, const char* podName);
    // Deletes the loose file of every member of the archive (inside the program folder only).
    void deleteLocalFiles(const char* podName);
    // With a name: 1 when the current user has it checked out (copied to out), else the error
    // "You do not currently have %s checked out" and 0. Without: a pick list of the user's
    // check-outs matching the wildcard. out holds MAX_PATH_SIZE bytes.
    int chooseCheckedOutFile(const char* networkFolder, const char* name, char* out,
                             const char* title, const char* wildcard);
    // A pick list of the network files matching the wildcard with their check-out state; a file
    // checked out already is refused with its message and the list shown again.
    int chooseNetworkFile(const char* networkFolder, const char* wildcard, char* out);
    // Resets both remembered replace answers to "ask".
    static void resetReplaceAnswers();
    // Before a local file is replaced: missing or read-only, 1 without asking; checked out by the
    // current user, "You currently have %s checked out.  Replace local copy with network
    // copy?"; writable, "A writable copy of %s exists.  Replace it?". Yes 1, No 0, Cancel -1;
    // the "to all" answers (and Escape) are remembered for the rest of the run.
    int confirmLocalReplace(const char* name, bool checkedOutByUser);

    // --- Archive update from a network folder --------------------------------------------------
    // Classifies every archive of the network folder (asked for, starting from the one given)
    // against the local one, recommends an action per archive, lets the user change them and
    // carries them out on "Go!".
    void updatePodsFromNetwork(const char* networkFolder);

    // --- State (field order of the design) ----------------------------------------------------
    std::FILE* extractListStream = nullptr;              // the new level.lst while it is written
    int32_t fileCount = 0;                               // names in fileList
    char fileList[FILE_LIST_SLOTS][FILE_LIST_NAME_SIZE]; // upper case, sorted after reading
    int32_t askBeforeOverwrite = 1;                      // extraction asks before replacing
    int32_t quiet = 0;                                   // extraction without prompts or keys

private:
    char mUserName[FILE_MANAGER_USER_SIZE] = {};
    CSafeSave* mExtractSave = nullptr; // the new level.lst while it is written (owned)
};

// The program's file manager: adds nothing to fileManager.
class CMorvexFileManager : public fileManager {
public:
    CMorvexFileManager();
};

// The one file manager (a static object of the start-up module).
extern CMorvexFileManager gFileManager;

// The audit list of a build or an audit removal. addAuditRecord appends a copy (the member name
// re-copied into a zeroed field); failure to grow stops with "Out of memory for pod audit
// list.". clearAuditList frees it.
void addAuditRecord(const SPodAuditRecord* record);
void clearAuditList();
int32_t auditListCount();
const SPodAuditRecord* auditList();

// Index of the list entry whose absolute path equals the name's (case ignored), or -1.
int findInPodIniList(const CStrList* list, const char* name);

// The file manager menu, until Escape.
void fileManagerMenu();
// The front end's entry (foundation/editorentries.h): pod.ini made sure of, then the menu.
void openFileManager();
// Chooses a set of the models folder, writes its files to a new level.lst and builds.
void buildPodFromSet();
// Chooses a *.vox response file, writes the files of its tagged lines to level.lst and builds.
void buildPodFromExtendedResponseFile();
// Creates the sound folder, copies newer *.wav, *.mp3, *.klp, *.vol and *.sfx files from the
// source folder into it and brings the lengths of the copied mp3s up to date beside them (the
// source folder is only read); a definition made for an mp3 of the source that has none is listed
// after the copies. False when a copy failed (after its error box).
bool refreshSoundDirectory(const char* sourceFolder);
// For each *.mp3 of the source folder whose copy in `folder` has no .sfx or one more than 1 s
// older than the copy, has the sound system store the copy's length beside it ("Can't access %s"
// is fatal for a copy that vanished). The source folder is only read.
void computeSoundLengths(const char* sourceFolder, const char* folder);

// The version-control folder ("" while unset).
const char* versionControlDirectory();
// Undoes the check-out bookkeeping of a file (its entry leaves checkout.txt); 1 unless the list
// could not be reached. The user name must be known ("removeCheckOutBookkeeping - don't know
// user name!").
int removeCheckOutBookkeeping(const char* name);

// Test support: forgets the remembered user name, or remembers `name` (null: forget).
void setFileManagerUserForTest(const char* name);
// Test support: while set, the system is taken to know no user name.
void setNoSystemUserForTest(bool noUser);
