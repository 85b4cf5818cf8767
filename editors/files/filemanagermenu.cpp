// filemanagermenu.cpp - the file manager menu and its list builders: an old-school response
// file, a set, an extended response file (*.vox) with its tagged lines, and the sound folder's
// refresh with its mp3 lengths and newer-file copies.
#include "editors/files/filemanager.h"

#include <cstdlib>
#include <functional>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "actors/mission.h"
#include "foundation/debugmem.h"
#include "editors/files/extractlist.h"
#include "foundation/failreason.h"
#include "editors/files/filemanagerinternal.h"
#include "foundation/fileio.h"
#include "foundation/readstop.h"
#include "foundation/gtfo.h"
#include "foundation/input.h"
#include "foundation/safesave.h"
#include "foundation/screendevice.h"
#include "foundation/standin.h"
#include "foundation/strutil.h"
#include "raster/backend.h"
#include "raster/keyboardclear.h"
#include "raster/screen.h"
#include "scene/models/keyframedmanager.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "skeletal/cloth.h"
#include "skeletal/deformable.h"
#include "skeletal/skeleton.h"
#include "sound/soundfiletools.h"
#include "ui/edtools.h"

namespace {

constexpr int MENU_LEFT = 20;
constexpr int MENU_TOP = 20;
constexpr int MENU_ROW = 11;
constexpr int MENU_COLOUR = 255;
// Block size handed to copyBytes both for the response file and for sound files.
constexpr size_t COPY_BLOCK = 65536;
constexpr int VOLUME_SIZE = 100;        // 99 characters
constexpr int SOURCE_FOLDER_SIZE = 256; // 255 characters

// Text only: the switch in fileManagerMenu decides which keys do something, so a new entry needs a
// line here and a case there. The empty string still takes a row. With 18 lines, the last one is
// drawn at y = 20 + 17 * 11 = 207.
const char* const MENU_LINES[] = {
    "Morvex File Manager",
    "Advanced option list",
    "",
    "1. Rebuild last .POD",
    "2. Extract all files from .POD",
    "4. Build a .POD from an old-school response file",
    "5. Catalog a .POD file",
    "7. Move a set into .POD file",
    "9. Extract files from .POD interactively",
    "A. Create .POD file from extended response file",
    "C. Mount/dismount PODs",
    "Q. Test sound files",
    "R. Refresh sound directory",
    "L. Compare files in pod vs. local files",
    "T. View audit trail for a pod",
    "V. Verify .POD CRC",
    "X. Cross reference PODs for duplicates",
    "S. Search for files in mounted PODs",
};

// When a stand-in ran since the builder began (it clears the notes first), tells the user once
// and forgets the note: the list is incomplete, and nothing is built from it.
bool reportStandIns() {
    if (!firstStandIn()[0]) return false;
    // The name has to be shown before clearStandIns, because firstStandIn is asked for it again
    // here.
    gEdTools->error("%s is not built yet.\nThis action could not be completed.", firstStandIn());
    clearStandIns();
    return true;
}

// The frame shown before the file manager opened (the loading picture, the front end's screen),
// shown again when it closes: the menu draws over the whole frame buffer.
class CKeptFrame {
public:
    // Takes the copy at construction, so the object must exist before the first drawMenu. Rows are
    // packed without gaps: 640 x 480 at 16 bits gives 1280 bytes a row and 614400 in total. They
    // are copied one by one through rowTable, and a row with a null pointer stays zero in the
    // copy.
    CKeptFrame()
        : mWidth(gScreen.width), mHeight(gScreen.height), mBits(gScreen.bitsPerPixel),
          mRowBytes(size_t(mWidth) * size_t(mBits) / 8) {
        mPixels.resize(mRowBytes * size_t(mHeight));
        for (int y = 0; y < mHeight; ++y)
            if (gScreen.rowTable[y])
                std::memcpy(&mPixels[size_t(y) * mRowBytes], gScreen.rowTable[y], mRowBytes);
    }
    ~CKeptFrame() {
        // If the screen mode changed while the menu was up, the saved rows no longer match the
        // frame buffer's size or depth. Copying them could run past its rows, so nothing is drawn
        // back.
        if (gScreen.width != mWidth || gScreen.height != mHeight || gScreen.bitsPerPixel != mBits)
            return;
        for (int y = 0; y < mHeight; ++y)
            if (gScreen.rowTable[y])
                std::memcpy(gScreen.rowTable[y], &mPixels[size_t(y) * mRowBytes], mRowBytes);
        pagePresent();
    }
    // A copied object would draw and present the old frame a second time when it was destroyed.
    CKeptFrame(const CKeptFrame&) = delete;
    CKeptFrame& operator=(const CKeptFrame&) = delete;

private:
    // mRowBytes is computed from mWidth and mBits in the constructor's initialiser list, and
    // members are initialised in the order declared here, so those two must stay above it.
    int32_t mWidth, mHeight, mBits;
    size_t mRowBytes;
    std::vector<uint8_t> mPixels;
};

// Fills the frame buffer without presenting it; the caller does that with pagePresent.
void drawMenu() {
    clearFrameBuffer();
    int y = MENU_TOP;
    for (const char* line : MENU_LINES) {
        drawStringInColor(line, MENU_LEFT, y, MENU_COLOUR);
        y += MENU_ROW;
    }
}

// "models\<set>" and the files of the set.
void addSetFiles(std::FILE* stream, const char* name) {
    std::fprintf(stream, "models\\%s\n", name);
    // Goes through the shared gSet: the set is loaded there first, then geomName writes its files
    // to the stream.
    gSet.load(name);
    gSet.geomName(stream);
}

// The mission and everything its actors use.
void addMissionFiles(std::FILE* stream, const char* path) {
    gEdTools->showStatus("Loading %s", path);
    // Loads into the shared gMission. The heroes are created and the actors set up before
    // writeFileList runs below, so the list is written from a mission with its actors in place.
    gMission.load(path, 0);
    gMission.createHeros();
    gMission.setupActors();
    std::fprintf(stream, "WORLD\\%s\n", path);
    // For a mission a.msn this looks for a.scr and a.txt in the world folder. A companion is
    // listed only when its size is above zero, so an empty one is left out like a missing one. The
    // name is copied afresh for each extension, leaving the caller's path as it was.
    for (const char* extension : {".scr", ".txt"}) {
        char companion[MAX_PATH_SIZE];
        copyString(companion, sizeof companion, path);
        changeExtension(companion, extension);
        if (getFileSize("world", companion) > 0) std::fprintf(stream, "WORLD\\%s\n", companion);
    }
    gEdTools->showStatus("Adding to file list.");
    gMission.writeFileList(stream, 0);
}

void addClothFiles(std::FILE* stream, const char* path) {
    gEdTools->showStatus("Adding files for %s to extract list...", path);
    // The nothrow form gives null when memory runs out, which is what the test on the next line
    // relies on.
    std::unique_ptr<CCloth> cloth(new (std::nothrow) CCloth);
    if (!cloth) GTFO("Can't allocate cloth");
    cloth->load(path);
    std::fprintf(stream, "models\\%s\n", path);
    writeClothDependencies(cloth.get(), stream);
}

void addDeformableModelFiles(std::FILE* stream, const char* path) {
    gEdTools->showStatus("Adding files for %s to extract list...", path);
    // Written before the model is read, so a refused model leaves its line in the list. That does
    // no harm, because addTaggedFiles then returns false and the caller abandons the list.
    std::fprintf(stream, "models\\%s\n", path);
    std::unique_ptr<CDeformableModel> model(new (std::nothrow) CDeformableModel);
    if (!model) GTFO("Out of memory.");
    model->load(path);
    writeModelFileList(model.get(), stream);
}

// Runs the reading of a model the list names; false, after an error box naming the file with
// the reader's reason, when the reader refuses it.
bool readForList(const std::function<void()>& body) {
    std::string failure;
    if (tryReading(body, &failure)) return true;
    // The reason is passed as an argument, not as the format, so a percent sign in a file name is
    // printed as it stands.
    gEdTools->error("%s", failure.c_str());
    return false;
}

// One tagged line of a response file; false for an unknown tag or a model file its reader
// refuses (after its error box).
bool addTaggedFiles(const SVoxEntry& entry) {
    // The list must already be open: the branches write to this stream, and refreshSoundDirectory
    // reaches the same one through gFileManager. A "file" entry is written as given, with no check
    // that the file exists.
    std::FILE* stream = gFileManager.extractListStream;
    if (equalFolded(entry.tag, "file"))
        std::fprintf(stream, "%s\n", entry.path);
    else if (equalFolded(entry.tag, "sounds"))
        return refreshSoundDirectory(entry.path);
    else if (equalFolded(entry.tag, "msn"))
        addMissionFiles(stream, entry.path);
    else if (equalFolded(entry.tag, "kfm"))
        return readForList([&] { writeModelRefsByName(stream, entry.path); });
    else if (equalFolded(entry.tag, "cth"))
        return readForList([&] { addClothFiles(stream, entry.path); });
    else if (equalFolded(entry.tag, "dfm"))
        return readForList([&] { addDeformableModelFiles(stream, entry.path); });
    else if (equalFolded(entry.tag, "set"))
        addSetFiles(stream, entry.path);
    else {
        gEdTools->error("Invalid tag \"%s\"", entry.tag);
        return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The menu
// ---------------------------------------------------------------------------------------------

void fileManagerMenu() {
    fileManager& manager = gFileManager;
    // Must be made before the first drawMenu and must last as long as the function, since its
    // destructor puts the old frame back after the final clearKeyboard.
    const CKeptFrame shownBefore;
    for (;;) {
        drawMenu();
        // Drops keys still waiting from the last action, so they don't choose a menu entry by
        // accident.
        clearKeyboard();
        pagePresent();
        const int key = getKeyUpper();
        // Escape (27) or a zero key leaves the loop. The breaks inside the switch below end just
        // their case and lead back to a redrawn menu.
        if (key == 27 || key == 0) break;

        // Nothing loaded from an archive outlives a change of the archives.
        freeAllKeyFramedModels();
        freeAllDeformableModels();
        freeAllSkeletons();

        // Letters arrive in upper case, so one label for each is enough. Keys without a case, such
        // as 3, 6 and 8, simply redraw the menu.
        switch (key) {
        case '1':
            manager.buildPod(nullptr, nullptr);
            break;
        case '2':
            manager.extractPod(nullptr, 1);
            break;
        case '4':
            manager.buildFromResponseFile();
            break;
        case '5':
            manager.catalogPod(nullptr);
            break;
        case '7':
            buildPodFromSet();
            break;
        case '9':
            manager.extractInteractively();
            break;
        case 'A':
            buildPodFromExtendedResponseFile();
            break;
        case 'C':
            manager.selectMountedPods();
            break;
        case 'Q':
            findOrphanedSfxFiles();
            break;
        // The braces give source and attributes their own scope; without them the later case
        // labels would jump past their initialisation, which C++ rejects.
        case 'R': {
            char source[SOURCE_FOLDER_SIZE] = "";
            if (!gEdTools->inputString("Enter source directory containing sound files", source,
                                       sizeof source, 0))
                break;
            // A folder that is not there is refused before level.lst is touched.
            const int32_t attributes = getFileAttributes(nullptr, source);
            // The sign is tested first because a negative value can have the folder bit set too:
            // -1 has all its bits set and would pass as a folder.
            if (attributes < 0 || !(attributes & eAttrFolder)) {
                gEdTools->error("Can't find directory %s", source);
                break;
            }
            // Opened before the refresh because the sound functions add names only while
            // extractListStream is set. This entry renews the folder and the list but builds no
            // archive.
            if (!manager.openExtractFile()) break;
            if (refreshSoundDirectory(source))
                manager.closeExtractFile();
            else
                manager.abandonExtractFile();
            break;
        }
        case 'L':
            manager.comparePod(nullptr);
            break;
        case 'T':
            manager.viewAuditTrail(nullptr);
            break;
        case 'V':
            manager.verifyPod(nullptr);
            break;
        case 'X':
            manager.findDuplicates(nullptr);
            break;
        case 'S':
            manager.searchPods(nullptr);
            break;
        default:
            break;
        }
    }
    clearKeyboard();
}

// ---------------------------------------------------------------------------------------------
// The builders
// ---------------------------------------------------------------------------------------------

void fileManager::buildFromResponseFile() {
    char name[MAX_PATH_SIZE] = "";
    if (!gEdTools->inputString("Enter response filename", name, sizeof name, 0)) return;
    // Opened in binary so the list receives the file's bytes unchanged, line ends included. It is
    // opened before the new list, so a mistyped name leaves nothing to abandon.
    std::FILE* in = openInDir(nullptr, name, "rb");
    if (!in) {
        gEdTools->error("Unable to open response file %s!", name);
        return;
    }
    if (!openExtractFile()) {
        DEBUG_FCLOSE(in);
        return;
    }
    // Read whole into the new list before it replaces level.lst, so level.lst given as the
    // response file keeps its bytes.
    const ECopyResult copied = copyBytes(in, extractListStream, -1, COPY_BLOCK, nullptr);
    // Closed before the result is looked at, so the failure path and the normal one both release
    // it.
    DEBUG_FCLOSE(in);
    if (copied != eCopyDone) {
        abandonExtractFile();
        gEdTools->error("Unable to open response file %s!", name);
        return;
    }
    // When the list can't be closed properly, no archive is built from it.
    if (!closeExtractFile()) return;
    buildPod(nullptr, nullptr);
}

void buildPodFromSet() {
    char name[MAX_PATH_SIZE] = "";
    if (!gEdTools->chooseFile("Select set to build pod.", "models", "*.set", name, 0)) return;
    // Clears notes left by an earlier action, which would otherwise make reportStandIns reject
    // this list.
    clearStandIns();
    if (!gFileManager.openExtractFile()) return;
    addSetFiles(gFileManager.extractListStream, name);
    // An incomplete list never replaces level.lst.
    if (reportStandIns()) {
        gFileManager.abandonExtractFile();
        return;
    }
    if (!gFileManager.closeExtractFile()) return;
    gFileManager.buildPod(nullptr, nullptr);
}

void buildPodFromExtendedResponseFile() {
    char response[MAX_PATH_SIZE] = "";
    if (!gEdTools->chooseFile("Select response file.", nullptr, "*.vox", response, 0)) return;
    // Both defaults come from the response file's name: demo.vox proposes demo.pod as the archive
    // and demo as the volume name. The user can change either, and leaving any of the prompts ends
    // the build before a file is opened.
    char podName[EDTOOLS_FILENAME_SIZE];
    copyString(podName, sizeof podName, response);
    changeExtension(podName, "pod");
    if (!gEdTools->inputFilename("Enter POD name to build", "", "pod", podName, 1)) return;
    char volume[VOLUME_SIZE];
    copyString(volume, sizeof volume, response);
    removeExtension(volume);
    if (!gEdTools->inputString("Enter volume name", volume, sizeof volume, 1)) return;

    CFailReasonFile reading(nullptr, response);
    std::FILE* in = openInDir(nullptr, response, "rt");
    if (!in) {
        gEdTools->error("Unable to open response file %s!", response);
        return;
    }
    clearStandIns();
    if (!gFileManager.openExtractFile()) {
        DEBUG_FCLOSE(in);
        return;
    }
    SVoxEntry entry;
    int lineNumber = 0;
    bool complete = true;
    // complete is tested before the next read, so the first bad line or refused entry stops the
    // loop with no further line consumed. Reaching eListEnd leaves it true.
    for (EListLine read; complete && (read = readVoxLine(in, &entry, &lineNumber)) != eListEnd;) {
        if (read == eListBad) {
            // The pending reason must be shown before clearFailReason drops it.
            gEdTools->error("Bad response file %s:\n%s", response, pendingFailReason());
            clearFailReason();
            complete = false;
        } else {
            complete = addTaggedFiles(entry);
        }
    }
    DEBUG_FCLOSE(in);
    // An incomplete list never replaces level.lst.
    if (reportStandIns() || !complete) {
        gFileManager.abandonExtractFile();
        return;
    }
    if (!gFileManager.closeExtractFile()) return;
    gFileManager.buildPod(podName, volume);
}

// ---------------------------------------------------------------------------------------------
// Sounds
// ---------------------------------------------------------------------------------------------

bool refreshSoundDirectory(const char* sourceFolder) {
    // The folder has to exist before the copies go into it. The first pattern that fails ends the
    // refresh with false; files copied up to then stay in place.
    makeFolder("sound");
    for (const char* pattern : {"*.wav", "*.mp3", "*.klp", "*.vol", "*.sfx"})
        if (!gFileManager.copyNewerFiles(sourceFolder, pattern, "sound")) return false;
    // The lengths are written beside the copies: the user's folder is only read. A definition
    // made here for a sound whose source has none joins the list after the copies.
    computeSoundLengths(sourceFolder, "sound");
    // With no list open there is nothing left to add.
    if (!gFileManager.extractListStream) return true;
    char pattern[MAX_PATH_SIZE];
    joinPath(pattern, sourceFolder, "*.mp3");
    CFileFinder finder;
    for (int found = finder.findFirst(pattern); found; found = finder.open()) {
        if (finder.attributes & eAttrFolder) continue;
        char name[MAX_PATH_SIZE], source[MAX_PATH_SIZE], made[MAX_PATH_SIZE];
        copyString(name, sizeof name, finder.name);
        changeExtension(name, ".sfx");
        joinPath(source, sourceFolder, name);
        joinPath(made, "sound", name);
        SFileInfo info;
        // If horn.mp3 has no horn.sfx beside it in the source but sound now holds one, that file
        // is listed here. When the source does have horn.sfx, the *.sfx pass of copyNewerFiles has
        // already listed it, and adding it again would put it in twice.
        if (!diskFileInfo(source, &info) && diskFileInfo(made, &info))
            std::fprintf(gFileManager.extractListStream, "%s\n", made);
    }
    return true;
}

// Takes the names from sourceFolder but reads and writes in folder, so the mp3 files must have
// been copied there first. One that is missing from folder ends in GTFO.
void computeSoundLengths(const char* sourceFolder, const char* folder) {
    char pattern[MAX_PATH_SIZE];
    joinPath(pattern, sourceFolder, "*.mp3");
    CFileFinder finder;
    for (int found = finder.findFirst(pattern); found; found = finder.open()) {
        if (finder.attributes & eAttrFolder) continue;
        char mp3[MAX_PATH_SIZE], sfx[MAX_PATH_SIZE];
        joinPath(mp3, folder, finder.name);
        SFileInfo sound, lengths;
        if (!diskFileInfo(mp3, &sound)) GTFO("Can't access %s", mp3);
        copyString(sfx, sizeof sfx, mp3);
        changeExtension(sfx, ".sfx");
        // A definition up to one second older than its sound still counts as current: for a sound
        // at 1000, one at 999 is kept and one at 998 is computed again. lengths is read only after
        // diskFileInfo has found the file.
        if (diskFileInfo(sfx, &lengths) && lengths.time >= sound.time - 1) continue;
        gEdTools->showStatus("Computing length of %s", mp3);
        storeMp3LengthInSfx(mp3);
    }
}

// Returns 1 when the whole pattern was handled, also when nothing matched it, and 0 at the first
// failure, after an error box.
int fileManager::copyNewerFiles(const char* sourceFolder, const char* wildcard,
                                const char* destinationFolder) {
    char pattern[MAX_PATH_SIZE];
    joinPath(pattern, sourceFolder, wildcard);
    CFileFinder finder;
    // True during a run of files already in sync, so the status line is shown once for the run and
    // not for each file.
    bool skipping = false;
    for (int found = finder.findFirst(pattern); found; found = finder.open()) {
        if (finder.attributes & eAttrFolder) continue;
        char from[MAX_PATH_SIZE], to[MAX_PATH_SIZE];
        joinPath(from, sourceFolder, finder.name);
        joinPath(to, destinationFolder, finder.name);
        // Written before the comparison, so files skipped as already in sync are listed as well.
        // After a failure the list also holds the name of the file that failed, which is why
        // callers abandon it on false.
        if (extractListStream) std::fprintf(extractListStream, "%s\n", to);
        // The files are the user's: one that vanished or cannot be read or written ends the
        // copy with a box, and the file manager goes on.
        SFileInfo source, destination;
        if (!diskFileInfo(from, &source)) {
            gEdTools->error("Can't get info on %s", from);
            return 0;
        }
        // Equal sizes and times at most one second apart mean no copy: 5000 against 5001 is
        // skipped, 5000 against 5002 is copied. The difference has no direction, so a destination
        // that is newer by more than that is replaced too. Subtracting in 64 bits keeps times far
        // apart from overflowing.
        if (diskFileInfo(to, &destination) && destination.size == source.size &&
            std::abs(int64_t(destination.time) - source.time) <= 1) {
            if (!skipping) gEdTools->showStatus("Skipping files already in sync...");
            skipping = true;
            continue;
        }
        skipping = false;
        gEdTools->showStatus("Copying %s -> %s", from, to);
        std::FILE* in = DEBUG_FOPEN(from, "rb");
        if (!in) {
            gEdTools->error("Can't open %s", from);
            return 0;
        }
        CSafeSave save(to);
        std::FILE* out = save.open("wb");
        if (!out) {
            DEBUG_FCLOSE(in);
            gEdTools->error("Can't create %s", to);
            return 0;
        }
        const ECopyResult copied = copyBytes(in, out, source.size, COPY_BLOCK, nullptr);
        DEBUG_FCLOSE(in);
        if (copied == eCopyReadError) {
            gEdTools->error("Error reading %s", from);
            return 0;
        }
        // commit runs only when the copy succeeded: a read error has returned above, and a write
        // error short-circuits this test.
        if (copied == eCopyWriteError || !save.commit()) {
            gEdTools->error("Error writing %s", to);
            return 0;
        }
        // The copy takes the source's time because the next refresh compares the two; with the
        // time of copying it would look out of sync and be copied again. A failure here only
        // warns, since the data is already written.
        if (!setFileTime(to, source.time)) warnFileTime(to);
    }
    return 1;
}

void openFileManager() {
    // Without a usable result from ensurePodIni the menu is not opened at all.
    if (!gFileManager.ensurePodIni()) return;
    fileManagerMenu();
}
