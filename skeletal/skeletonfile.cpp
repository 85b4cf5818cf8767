// skeletonfile.cpp - the skeleton file in the "data" folder: loading (versions 2 and 3, every
// line, count, name, parent and value checked before use) and saving (version 3) through a
// temporary file.
#include <cstring>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/safesave.h"
#include "foundation/strutil.h"
#include "scene/models/textlines.h"
#include "skeletal/edithelpers.h"
#include "skeletal/skeleton.h"
#include "ui/edtools.h"

namespace {

constexpr const char* DATA_FOLDER = "data";
constexpr const char* SKELETON_READ_ERROR = "CSkeleton::loadStream - error reading file.";
constexpr const char* SKELETON_WRITE_ERROR = "CSkeleton::saveStream - error writing file.";
constexpr int32_t FIRST_SKELETON_VERSION = 2;

// Fewest bytes of a bone line ("\"a\",0\n"), a rotation line ("0,0,0,0\n") and a vector line
// ("0,0,0\n"): the counts are checked against what the file holds before anything is allocated.
constexpr int64_t MIN_BONE_LINE = 6;
constexpr int64_t MIN_ROTATION_LINE = 8;
constexpr int64_t MIN_VECTOR_LINE = 6;

// The reader's stop: the reason is pending; the file is named on the report's second line.
[[noreturn]] void stopSkeleton(const char* path) { READ_STOP("%s\n%s", SKELETON_READ_ERROR, path); }

} // namespace

// Checks the name, opens the file and hands it to loadStream, which does the parsing.
void CSkeleton::load(const char* path) {
    CFailReasonFile opening(DATA_FOLDER, path);
    if (!contentNameIsUsable(DATA_FOLDER, path, SKELETON_NAME_SIZE))
        READ_STOP("CSkeleton::load - Can't open %s", path);
    // Stored before the parsing because loadStream builds the path for its reports from name, not
    // from an argument.
    copyString(name, sizeof name, path);
    CReadFile file(openInDir(DATA_FOLDER, path, "rb"));
    if (!file.get()) {
        // Runs before the stop so that the cause of the failed open is on record when the stop is
        // reported.
        recordOpenFailure();
        READ_STOP("CSkeleton::load - Can't open %s", path);
    }
    const CBinaryTextStream binary(file.get());
    loadStream(file.get());
}

void CSkeleton::loadStream(std::FILE* file) {
    // The old table goes first, so a file refused further down cannot leave new bones beside old
    // rotations.
    freeMemory();
    const std::string path = std::string(DATA_FOLDER) + "\\" + name;
    CFailReasonFile reading(DATA_FOLDER, name);
    CSceneText text(file, path.c_str(), stopSkeleton);

    // Stays -1 when no number is found, so a missing version and a version of 0 or less share the
    // branch below and differ only in the reason given.
    int32_t version = -1;
    const bool numbered = text.nextLine() && text.nextLine("version") && text.numberFollows();
    if (numbered) {
        version = text.number();
        text.endOfLine();
    }
    if (version < 1) {
        if (numbered)
            failReason("version %d", version);
        else
            failReason("no version number on the second line");
        READ_STOP("Invalid skeleton version");
    }
    if (version < FIRST_SKELETON_VERSION) {
        failReason("the skeleton file has versions %d and %d", FIRST_SKELETON_VERSION,
                   SKELETON_VERSION);
        READ_STOP("Old skeleton version %d not supported", version);
    }
    if (version > SKELETON_VERSION) {
        failReason("the skeleton file has versions %d and %d", FIRST_SKELETON_VERSION,
                   SKELETON_VERSION);
        READ_STOP("Skeleton version %d is newer than .EXE, which can only process up to version %d",
                  version, SKELETON_VERSION);
    }

    text.skipLine();
    text.valueLine("counts");
    const int32_t bones = text.number();
    text.comma();
    const int32_t frames = text.number();
    text.endOfLine();
    if (bones < 0 || frames < 0) text.fail("%d bones and %d frames", bones, frames);
    // Only the reason is recorded here: the stop itself comes from allocMemory, which refuses such
    // a count before it allocates. The size checks below are skipped for it.
    if (bones > MAX_BONES) failReason("%d bones, at most %d", bones, MAX_BONES);
    if (bones <= MAX_BONES) {
        if (int64_t(bones) * frames > INT32_MAX)
            text.fail("%d bones in %d frames: more rotations than 32 bits count", bones, frames);
        // A lower bound on the text still to come. For 2 bones and 3 frames it is 3 x (2 x 8 + 2 x
        // 6) + 2 x 6 = 96 bytes, so a short file with huge counts is refused before any memory is
        // requested. With 0 bones the frame count is still bounded, at 12 bytes a frame.
        const int64_t needed = int64_t(frames) * (bones * MIN_ROTATION_LINE + 2 * MIN_VECTOR_LINE) +
                               bones * MIN_BONE_LINE;
        if (needed > text.bytesLeft())
            text.fail("the counts need at least %lld bytes, %lld are left", (long long)needed,
                      (long long)text.bytesLeft());
    }
    allocMemory(bones, frames);

    text.skipLine();
    for (int32_t i = 0; i < boneCount; ++i) {
        SBone& bone = boneList[i];
        text.valueLine("bone");
        text.quotedText(bone.name, sizeof bone.name, i, "name");
        text.comma();
        bone.parent = text.number();
        text.endOfLine();
        // Requiring a parent below i makes bone 0 a root and rules out cycles; the walk in
        // getBoneDepth ends only because of this.
        if (bone.parent < -1 || bone.parent >= i)
            text.fail("bone %d: parent %d, neither -1 nor a bone before it", i, bone.parent);
    }

    text.skipLine();
    // The lines run frame after frame, as the table does: with 20 bones, entry 45 is bone 5 of
    // frame 2.
    const int64_t rotationCount = int64_t(frameCount) * boneCount;
    for (int64_t i = 0; i < rotationCount; ++i) {
        CQuat& q = rotations[i];
        float wxyz[4];
        // The short way reads all four numbers at once into a local array and takes the line only
        // when that succeeds. Otherwise the line is read value by value below, where each part is
        // checked on its own.
        if (text.peekReals(nullptr, 0, wxyz, 4)) {
            text.takeLine("rotation");
            q.w = wxyz[0];
            q.x = wxyz[1];
            q.y = wxyz[2];
            q.z = wxyz[3];
            continue;
        }
        text.valueLine("rotation");
        q.w = text.finiteFloat();
        text.comma();
        q.x = text.finiteFloat();
        text.comma();
        q.y = text.finiteFloat();
        text.comma();
        q.z = text.finiteFloat();
        text.endOfLine();
    }
    text.skipLine();
    // Root offsets and canceled movements have one line per frame, not per bone.
    for (int32_t i = 0; i < frameCount; ++i) readVectorLine(text, "root offset", rootOffsets[i]);
    text.skipLine();
    for (int32_t i = 0; i < frameCount; ++i)
        readVectorLine(text, "canceled movement", canceledMovements[i]);

    // The motion block stands between the movements and the reference origins, the same place
    // writeStream gives it.
    motionList.readBlock(text, frameCount);

    // Version 2 has no origin list. The marker is set again here because freeMemory leaves the
    // origins of an earlier load in place.
    if (version == 2) {
        referenceBoneOrigins[0].x = NO_REFERENCE_ORIGINS;
    } else {
        text.skipLine();
        for (int32_t i = 0; i < boneCount; ++i)
            readVectorLine(text, "reference bone origin", referenceBoneOrigins[i]);
    }
}

// A stream's error flag stays set once raised, so one test after the last line catches a failure
// in an earlier write.
void CSkeleton::saveStream(std::FILE* file) const {
    writeStream(file);
    if (std::ferror(file)) GTFO("%s", SKELETON_WRITE_ERROR);
}

// Writes the lists in the order loadStream reads them, each under one heading line that the reader
// skips; a heading left out would make it skip a line of data.
void CSkeleton::writeStream(std::FILE* file) const {
    std::fprintf(file, "// skeleton version\n%d\n", SKELETON_VERSION);
    std::fprintf(file, "// bonecount, frameCount\n%d,%d\n", boneCount, frameCount);
    std::fprintf(file, "// boneList\n");
    for (int32_t i = 0; i < boneCount; ++i)
        std::fprintf(file, "\"%s\", %d\n", boneList[i].name, boneList[i].parent);
    std::fprintf(file, "// angle list: w,x,y,z\n");
    const int64_t rotationCount = int64_t(frameCount) * boneCount;
    for (int64_t i = 0; i < rotationCount; ++i) {
        const CQuat& q = rotations[i];
        // %g keeps six significant digits, so 0.70710678 is written as 0.707107 and a reloaded
        // rotation can differ slightly from the one in memory.
        std::fprintf(file, "%g,%g,%g,%g\n", double(q.w), double(q.x), double(q.y), double(q.z));
    }
    std::fprintf(file, "// root offset list: x,y,z\n");
    writeVectorLines(file, rootOffsets, frameCount);
    std::fprintf(file, "// canceled movement list: x,y,z\n");
    writeVectorLines(file, canceledMovements, frameCount);
    motionList.saveStream(file);
    std::fprintf(file, "// reference bone org list: x,y,z\n");
    writeVectorLines(file, referenceBoneOrigins, boneCount);
}

void CSkeleton::save(const char* path) {
    std::string failure;
    // The report goes through "%s" because it holds the path, where a percent sign would otherwise
    // act as a format.
    if (!trySave(path, &failure)) GTFO("%s", failure.c_str());
}

// Sets failure only when it returns 0, and needs a valid pointer for that. The skeleton's own name
// is not changed to path.
int CSkeleton::trySave(const char* path, std::string* failure) {
    gEdTools->showStatus("Saving skeleton to %s...", path);
    const std::string cantCreate = std::string("CSkeleton::save - Can't create ") + path;
    if (!contentNameIsUsable(DATA_FOLDER, path, SKELETON_NAME_SIZE)) {
        *failure = cantCreate;
        return 0;
    }
    warnIfInPods(DATA_FOLDER, path);
    CSafeSave saver(DATA_FOLDER, path);
    std::FILE* file = saver.open("wt");
    if (!file) {
        *failure = cantCreate;
        return 0;
    }
    // Calls writeStream and not saveStream, whose fatal stop would prevent the return of 0 with a
    // report.
    writeStream(file);
    if (!saver.commit()) { // the commit refuses a stream with a write error
        *failure = SKELETON_WRITE_ERROR;
        return 0;
    }
    gEdTools->showStatus("Saved skeleton to %s OK", path);
    return 1;
}
