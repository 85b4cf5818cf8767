// filemanager.cpp - the file manager's extract list and file list, the texture and model lines
// of the extract list, the audit list and the user name.
#include "editors/files/filemanager.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "foundation/debugmem.h"
#include "editors/files/extractlist.h"
#include "foundation/failreason.h"
#include "editors/files/filemanagerinternal.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/podfile.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "foundation/sysservices.h"
#include "raster/model.h"
#include "ui/edtools.h"

namespace {

// The audit list of one build or audit removal (debug heap).
SPodAuditRecord* sAudit = nullptr;
// Records in use and slots allocated in sAudit. There is one list for the whole program, so one
// SAuditListScope must not be opened inside another: the inner one would discard the outer one's
// records.
int32_t sAuditCount = 0;
int32_t sAuditCapacity = 0;

// Test support.
bool sNoSystemUser = false;

// True for a user name of letters, digits and "_", not empty.
bool validUserName(const char* name) {
    if (!name[0]) return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
            return false;
    }
    return true;
}

// The texture names of a record of the display list: 13 and 64 one, 29 its frames.
void recordTextures(const int32_t* record, std::vector<const char*>& names) {
    // The names handed out point into the record itself and are not copies, so they hold only
    // while the model stays loaded.
    const char* bytes = reinterpret_cast<const char*>(record);
    switch (record[0]) {
    case MRGL_TEXTURE:
    case MRGL_TEXTURE72:
        names.push_back(bytes + 8);
        break;
    case MRGL_ANIMATED_TEXTURE:
        for (int32_t i = 0; i < record[ANIMATED_COUNT]; ++i)
            names.push_back(bytes + 4 * ANIMATED_NAMES + size_t(i) * ANIMATED_NAME_BYTES);
        break;
    default:
        break;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The object
// ---------------------------------------------------------------------------------------------

fileManager::fileManager() { std::memset(fileList, 0, sizeof fileList); }

CMorvexFileManager::CMorvexFileManager() {
    askBeforeOverwrite = 1;
    quiet = 0;
}

// ---------------------------------------------------------------------------------------------
// The extract list
// ---------------------------------------------------------------------------------------------

int fileManager::openExtractFile() {
    // A list left unfinished by an earlier call is dropped first, so there is at most one
    // temporary file at a time.
    abandonExtractFile();
    // The new list goes to a temporary file: level.lst keeps its bytes until the list is whole.
    mExtractSave = new CSafeSave(EXTRACT_LIST_FILE);
    // The stream belongs to mExtractSave. It ends through closeExtractFile or abandonExtractFile
    // and must not be closed directly.
    extractListStream = mExtractSave->open("wt");
    if (extractListStream) return 1;
    abandonExtractFile();
    gEdTools->error("fileManager::openExtractFile - Unable to open level.lst");
    return 0;
}

int fileManager::closeExtractFile() {
    // With no list open there is nothing to write, which counts as success.
    if (!mExtractSave) return 1;
    // The result is kept in a local because the object is deleted, on success and failure alike,
    // before it is tested.
    const bool saved = mExtractSave->commit();
    delete mExtractSave;
    mExtractSave = nullptr;
    extractListStream = nullptr;
    if (saved) return 1;
    gEdTools->error("Error writing %s", EXTRACT_LIST_FILE);
    return 0;
}

// May be called with no list open, since deleting a null pointer does nothing.
void fileManager::abandonExtractFile() {
    delete mExtractSave; // closes and removes the temporary file
    mExtractSave = nullptr;
    extractListStream = nullptr;
}

// Fills fileList from level.lst in three steps: each line is upper-cased and added, the slots are
// ordered through an index array, and the rows are copied back in that order. When the file cannot
// be opened, the list is left empty.
int fileManager::readExtractList() {
    fileCount = 0;
    // Must live through the reading loop: the reasons readExtractListLine records for a refused
    // line are put under this file's name.
    CFailReasonFile reading(nullptr, EXTRACT_LIST_FILE);
    std::FILE* in = DEBUG_FOPEN(EXTRACT_LIST_FILE, "rt");
    if (!in) {
        // A list not made yet is the user's to make: the tool goes on.
        gEdTools->error("Unable to open read level.lst");
        return 0;
    }
    // The buffer is as large as a slot of fileList, so a line that is accepted also fits its slot.
    char line[FILE_LIST_NAME_SIZE];
    int lineNumber = 0;
    for (;;) {
        const EListLine read = readExtractListLine(in, line, sizeof line, &lineNumber);
        if (read == eListEnd) break;
        if (read == eListBad) {
            DEBUG_FCLOSE(in);
            GTFO("Bad line in level.lst");
        }
        // Has to come before addFileToList, which compares names exactly. This way "art\a.raw" and
        // "ART\A.RAW" end up as one entry.
        upperAsciiInPlace(line);
        addFileToList(line);
    }
    DEBUG_FCLOSE(in);

    // Ascending in the archive name order (names are unique, so the order is total).
    std::vector<int32_t> order(static_cast<size_t>(fileCount));
    // Indexes are sorted in place of the wide rows. An order of 2, 0, 1 means that row 2 comes
    // first, then row 0, then row 1.
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](int32_t a, int32_t b) {
        return podNameCompare(fileList[a], fileList[b]) < 0;
    });
    // The rows are gathered in a second buffer because copying them within fileList would
    // overwrite rows that are still to be moved.
    std::vector<char> sorted(size_t(fileCount) * FILE_LIST_NAME_SIZE);
    for (size_t i = 0; i < order.size(); ++i)
        std::memcpy(&sorted[i * FILE_LIST_NAME_SIZE], fileList[order[i]], FILE_LIST_NAME_SIZE);
    if (!sorted.empty()) std::memcpy(fileList, sorted.data(), sorted.size());
    return 1;
}

void fileManager::addFileToList(const char* listed) {
    // Members are named with the program's separator, which the mount table compares exactly:
    // a name listed with '/' is the same member as with '\'.
    char name[FILE_LIST_NAME_SIZE];
    copyString(name, sizeof name, listed);
    for (char* p = name; *p; ++p)
        if (*p == '/') *p = '\\';
    // A repeated name is dropped silently, so the writers of level.lst may list the same texture
    // or model several times.
    for (int32_t i = 0; i < fileCount; ++i)
        if (std::strcmp(fileList[i], name) == 0) return;
    if (fileCount >= FILE_LIST_SLOTS - 1)
        GTFO("Too many files for one archive (at most %d)", FILE_LIST_SLOTS - 1);
    copyString(fileList[fileCount++], FILE_LIST_NAME_SIZE, name);

    // A texture of the ART folder brings its opacity file along.
    char drive[MAX_PATH_SIZE], folder[MAX_PATH_SIZE], base[MAX_PATH_SIZE], extension[MAX_PATH_SIZE];
    splitPath(name, drive, folder, base, extension);
    // The folder is compared with its trailing separator, so only files directly in ART qualify;
    // "ART\SUB\A.RAW" brings no opacity file along.
    const bool artFolder = !drive[0] && equalFolded(folder, "ART\\");
    if (!artFolder || !equalFolded(extension, ".RAW")) return;
    char opacity[MAX_PATH_SIZE];
    makePath(opacity, nullptr, folder, base, ".OPA");
    const int32_t opacitySize = getFileSize(nullptr, opacity);
    // A negative size means there is no opacity file, which is normal for a texture.
    if (opacitySize < 0) return;
    // This also stops when the texture itself has no readable size, as a negative size cannot
    // equal the opacity file's.
    if (opacitySize != getFileSize(nullptr, name))
        GTFO("%s is not the same size as %s", opacity, name);
    // The recursion goes one level deep, because an .OPA name fails the .RAW test above. It gives
    // the opacity file the same duplicate and slot checks.
    addFileToList(opacity);
}

// Lists the texture unconditionally and its palette only if that opens in the art folder.
// "BRICK.RAW" gives ART\BRICK.RAW, and ART\BRICK.ACT when there is one.
void fileManager::extractTexture(std::FILE* stream, const char* textureName) {
    if (!std::strchr(textureName, '.')) GTFO("fileManger::extractTexture - Extension not found");
    std::fprintf(stream, "ART\\%s\n", textureName);
    char palette[MAX_PATH_SIZE];
    copyString(palette, sizeof palette, textureName);
    changeExtension(palette, ".ACT");
    if (std::FILE* found = openInDir("art", palette, "rb")) {
        DEBUG_FCLOSE(found);
        std::fprintf(stream, "ART\\%s\n", palette);
    }
}

// Unlike extractTexture, this writes both lines without looking for the files, and replaces
// whatever extension the name had.
void fileManager::addTextureFiles(std::FILE* stream, const char* textureName) {
    char base[MAX_PATH_SIZE];
    copyString(base, sizeof base, textureName);
    removeExtension(base);
    std::fprintf(stream, "ART\\%s.RAW\n", base);
    std::fprintf(stream, "ART\\%s.ACT\n", base);
}

void fileManager::addModelTextures(std::FILE* stream, const int32_t* model) {
    std::vector<const char*> textures;
    // The walk ends at MRGL_END or at the first type whose size is not known, since there would be
    // no way to step over it. MRGLSize counts bytes and record moves in 32-bit words, hence the
    // division: 72 bytes are 18 words.
    for (const int32_t* record = model; record[0] != MRGL_END && isSizableType(record[0]);
         record += MRGLSize(record) / 4) {
        if (record[0] == MRGL_KEY_FRAME) {
            // The frames are models of their own: listed, then walked in turn.
            const char* names = reinterpret_cast<const char*>(record + KEY_FRAME_NAMES);
            // The cap bounds the loop whatever count the record holds.
            const int32_t frames = std::min<int32_t>(record[KEY_FRAME_COUNT], MAX_KEY_FRAMES);
            for (int32_t i = 0; i < frames; ++i) {
                char frame[KEY_FRAME_NAME_BYTES + 1];
                // A name may fill its field without a terminator, so the copy has one byte more
                // than the field.
                copyStringN(frame, sizeof frame, names + i * KEY_FRAME_NAME_BYTES,
                            KEY_FRAME_NAME_BYTES);
                if (!frame[0]) continue;
                std::fprintf(stream, "MODELS\\%s\n", frame);
                // Has to stay in scope during the call below, which comes back into this function
                // for the frame's own records and may meet further key frames there.
                CKeyFrameNesting nesting(frame);
                addModelFiles(stream, frame);
            }
            // The loop header still runs, so the walk moves on to the next record.
            continue;
        }
        // The vector is reused from record to record. Without the clear, textures of earlier
        // records would be listed again.
        textures.clear();
        recordTextures(record, textures);
        for (const char* texture : textures) extractTexture(stream, texture);
    }
}

void fileManager::addModelFiles(std::FILE* stream, const char* modelName) {
    int32_t* model = loadModel(modelName);
    // The walk has to finish before the model is freed, as the texture names point into it. For
    // nested frames the outer models stay loaded until the inner ones are done.
    addModelTextures(stream, model);
    freeModel(model);
}

// ---------------------------------------------------------------------------------------------
// The audit list
// ---------------------------------------------------------------------------------------------

void addAuditRecord(const SPodAuditRecord* record) {
    // Capacity goes 64, 128, 256 and so on. Growing may move the array, so a pointer taken from
    // auditList() must be fetched again after a record is added.
    if (sAuditCount == sAuditCapacity) {
        const int32_t capacity = sAuditCapacity ? sAuditCapacity * 2 : 64;
        auto* grown = static_cast<SPodAuditRecord*>(
            DEBUG_REALLOC(sAudit, sizeof(SPodAuditRecord) * size_t(capacity)));
        if (!grown) GTFO("Out of memory for pod audit list.");
        sAudit = grown;
        sAuditCapacity = capacity;
    }
    SPodAuditRecord& copy = sAudit[sAuditCount++];
    copy = *record;
    // The plain copy also brings over whatever followed the name in the source. Clearing the field
    // and copying the name again leaves zeros after it.
    std::memset(copy.member, 0, sizeof copy.member);
    copyStringN(copy.member, sizeof copy.member, record->member, sizeof record->member);
}

void clearAuditList() {
    if (sAudit) DEBUG_FREE(sAudit);
    sAudit = nullptr;
    sAuditCount = sAuditCapacity = 0;
}

int32_t auditListCount() { return sAuditCount; }

// Null while no record has been added since the last clear, so read it together with
// auditListCount().
const SPodAuditRecord* auditList() { return sAudit; }

// Clearing at both ends means that a build starts with an empty list and leaves none behind, even
// when it returns early.
SAuditListScope::SAuditListScope() { clearAuditList(); }
SAuditListScope::~SAuditListScope() { clearAuditList(); }

// ---------------------------------------------------------------------------------------------
// The user name
// ---------------------------------------------------------------------------------------------

int fileManager::getUserName() {
    // A name once found is kept for the life of the object, so the user is asked at most once.
    if (mUserName[0]) return 1;
    char names[USER_AND_COMPUTER_SIZE];
    getUserAndComputer(names);
    if (names[0] && !sNoSystemUser) {
        copyString(mUserName, sizeof mUserName, names);
        return 1;
    }
    char answer[FILE_MANAGER_USER_SIZE] = "";
    for (;;) {
        // Leaving the box returns 0 and stores nothing, so the next call asks again.
        if (!gEdTools->inputString("Enter user name", answer, sizeof answer, 1)) return 0;
        if (!answer[0]) {
            gEdTools->error("You must enter a user name.");
        } else if (!validUserName(answer)) {
            gEdTools->error("Name contains invalid characters");
        } else {
            copyString(mUserName, sizeof mUserName, answer);
            return 1;
        }
    }
}

void fileManager::rememberUserForTest(const char* name) {
    // Null or an empty name forgets the stored one, which makes the next getUserName look it up
    // afresh.
    copyString(mUserName, sizeof mUserName, name ? name : "");
}

void setFileManagerUserForTest(const char* name) { gFileManager.rememberUserForTest(name); }

// Takes effect only while no name is stored, because getUserName returns a stored name before it
// looks at this flag.
void setNoSystemUserForTest(bool noUser) { sNoSystemUser = noUser; }
