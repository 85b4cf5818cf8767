// bonestructure.cpp - the bone structure: the .BON readers, the ordering of the bones, the
// transform helpers and the hierarchy viewer.
#include "editors/skeletal/bonestructure.h"

#include <cstring>
#include <utility>
#include <string>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "skeletal/edithelpers.h"
#include "skeletal/skeleton.h"
#include "ui/edtools.h"
#include "ui/picklist.h"

// Turns the text of a bone file into an array of bones in which parents stand before their
// children, and keeps each bone's transform both in model space and relative to its parent. The
// header reader must run before a frame is read, because it sets the bone count and the map from
// file order to hierarchy order. Functions that change world transforms finish by deriving the
// local ones again. Bad input ends in a fatal stop, so callers get no error code to check.
char gBoneNameTable[MAX_BONE_STRUCTURE_BONES][BONE_STRUCTURE_NAME_SIZE];

namespace {

constexpr size_t HIERARCHY_DUMP_SIZE = 20480; // bytes of the clipboard dump, NUL included
constexpr int64_t MIN_FRAME_LINE_BYTES = 5;   // "0,0,0": one axis or position of a bone

// The reader's fatal stop, with the file's name on a second line when it is known.
[[noreturn]] void readerStop(const char* text, const char* path) {
    if (path) gtfo("%s\n%s", text, path);
    // Reached only without a path, since gtfo does not return.
    gtfo("%s", text);
}

} // namespace

void CBoneStructure::importBON(const char* path) {
    std::FILE* file = DEBUG_FOPEN(path, "rt");
    if (!file) gtfo("CBoneStructure::importBON can't open %s", path);
    skipLines(file, 1);
    int version = 0;
    if (std::fscanf(file, "%d\n", &version) != 1) {
        DEBUG_FCLOSE(file);
        readerStop("CBoneStructure::readBONheader - error reading file!", path);
    }
    int32_t frames = 0;
    // The frame count is needed only to satisfy the header reader; a single frame is read here,
    // unturned.
    readBONheader(file, &frames, path);
    readBONframe(file, 0, path);
    DEBUG_FCLOSE(file);
    fixupMatrices();
}

void CBoneStructure::readBONheader(std::FILE* file, int32_t* frameCount, const char* path) {
    static const char* const READ_ERROR = "CBoneStructure::readBONheader - error reading file!";
    skipLines(file, 1);
    int count = 0, frames = 0;
    if (std::fscanf(file, "%d,%d\n", &count, &frames) != 2) readerStop(READ_ERROR, path);
    // Checked before anything is stored, because the count bounds the loops over the fixed arrays
    // below.
    if (count > MAX_BONE_STRUCTURE_BONES) readerStop("Too bony!", path);
    if (count < 0 || frames < 0) readerStop(READ_ERROR, path);
    boneCount = count;
    *frameCount = frames;
    skipLines(file, 1);

    // Parents stay file indices until the order map exists.
    int32_t fileParent[MAX_BONE_STRUCTURE_BONES];
    for (int32_t i = 0; i < count; ++i) {
        char name[64] = {};
        int parent = -1;
        // A name of 30 or more characters does not fit the table: refused as a bad line.
        if (std::fscanf(file, "\"%63[^\"]\",%d\n", name, &parent) != 2 ||
            std::strlen(name) >= size_t(BONE_STRUCTURE_NAME_SIZE))
            readerStop(READ_ERROR, path);
        if (parent < -1 || parent >= count)
            readerStop("Hell froze while shuffling parent bones...", path);
        copyString(gBoneNameTable[i], BONE_STRUCTURE_NAME_SIZE, name);
        fileParent[i] = parent;
    }
    skipLines(file, 1);
    if (std::ferror(file)) readerStop(READ_ERROR, path);

    // Depth: the bones on the chain to the root, the bone included. A chain longer than the
    // bone count runs round a cycle.
    struct SRecord {
        int32_t fileIndex;
        int32_t depth;
    } records[MAX_BONE_STRUCTURE_BONES];
    for (int32_t i = 0; i < count; ++i) {
        int32_t depth = 1;
        // For hand with parent 1, arm with parent 2 and root with parent -1, the depths are 3, 2
        // and 1. If two bones name each other as parent, the depth reaches 3 with a count of 2 and
        // the reader stops instead of looping forever.
        for (int32_t b = fileParent[i]; b >= 0; b = fileParent[b])
            if (++depth > count) readerStop("Hell froze while shuffling parent bones...", path);
        records[i] = {i, depth};
    }
    // Stable exchange sort of adjacent records: deeper bones and, at one depth, names that
    // compare greater (case ignored) move back.
    for (int32_t pass = 0; pass < count; ++pass)
        for (int32_t j = 0; j + 1 < count; ++j) {
            const SRecord& a = records[j];
            const SRecord& b = records[j + 1];
            // Both comparisons are strict, so equal records are not exchanged. Hand, arm, root
            // with depths 3, 2, 1 end up as root, arm, hand.
            const bool after = a.depth > b.depth ||
                               (a.depth == b.depth && compareFolded(gBoneNameTable[a.fileIndex],
                                                                    gBoneNameTable[b.fileIndex]) > 0);
            if (after) std::swap(records[j], records[j + 1]);
        }
    for (int32_t i = 0; i < count; ++i) {
        SBone& bone = bones[i];
        bone = SBone{};
        copyString(bone.name, sizeof bone.name, gBoneNameTable[records[i].fileIndex]);
        // Still an index in file order; it is translated once the order map is complete.
        bone.parent = fileParent[records[i].fileIndex];
        bone.local.setIdentity();
        bone.world.setIdentity();
    }
    // The order map; a repeated name finds its first bone twice, which the map cannot hold.
    bool taken[MAX_BONE_STRUCTURE_BONES] = {};
    // For the file order hand, arm, root the map becomes 2, 1, 0.
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = findBone(gBoneNameTable[i]);
        if (index < 0 || taken[index]) readerStop("Hell froze while shuffling bones...", path);
        taken[index] = true;
        orderMap[i] = index;
    }
    for (int32_t i = 0; i < count; ++i) {
        SBone& bone = bones[i];
        if (bone.parent < 0) continue;
        // Arm's parent, 2 in the file, becomes 0, the place of root. A parent is one level
        // shallower and so sorts earlier, which computeWorldMatrices relies on.
        bone.parent = orderMap[bone.parent];
        if (bone.parent >= i) readerStop("Hell froze while shuffling parent bones...", path);
    }
}

void CBoneStructure::readBONframe(std::FILE* file, int32_t turn, const char* path) {
    for (int32_t i = 0; i < boneCount; ++i) {
        // The lines come in file order, so the map picks the bone they belong to.
        CXform& world = bones[orderMap[i]].world;
        for (int column = 0; column < 4; ++column) {
            float x = 0, y = 0, z = 0;
            if (std::fscanf(file, "%f,%f,%f\n", &x, &y, &z) != 3)
                readerStop("CBoneStructure::readBONframe - file is corrupt!", path);
            // Each line fills a column: the three axes first, then the position. A row thus holds
            // one coordinate of all four.
            world.m[0][column] = x;
            world.m[1][column] = y;
            world.m[2][column] = z;
        }
    }
    for (int32_t b = 0; b < boneCount; ++b) {
        CXform& world = bones[b].world;
        // The position turns along with the axes: 1,2,3 becomes -1,2,-3. Negating two rows leaves
        // the sign of the determinant alone, so the mirror test below is not affected.
        if (turn)
            for (int row : {0, 2})
                for (float& value : world.m[row]) value = -value;
        // One negated row reverses the handedness. Column 3 is left out so that the bone stays
        // where it is.
        if (world.isMirrored())
            for (int column = 0; column < 3; ++column) world.m[0][column] = -world.m[0][column];
        world.orthonormalize(1);
    }
    computeLocalMatrices();
    if (std::ferror(file)) readerStop("CBoneStructure::readBONframe - error reading file!", path);
}

bool CBoneStructure::framesFit(std::FILE* file, int32_t frames) const {
    // The product is formed in 64 bits: 2,000,000 frames of 100 bones need 4,000,000,000 bytes,
    // too many for 32. Line ends are not counted, so the figure is a lower bound; 10 frames of 3
    // bones need 600 bytes.
    const int64_t needed = int64_t(frames) * boneCount * 4 * MIN_FRAME_LINE_BYTES;
    // A negative count would make the need negative and pass the size test, hence the separate
    // check.
    return frames >= 0 && needed <= int64_t(streamBytesLeft(file));
}

void CBoneStructure::skipBONframe(std::FILE* file, const char* path) {
    // The file must stand at the start of a frame, or the frames that follow are read out of step.
    skipLines(file, 4 * boneCount);
    if (std::ferror(file)) readerStop("CBoneStructure::skipBONframe - error reading file!", path);
}

void CBoneStructure::fixupMatrices() {
    for (int32_t b = 0; b < boneCount; ++b) {
        CXform& world = bones[b].world;
        const float det = world.determinant();
        if (det < 0.0f) gtfo("CBoneStructure::fixupMatrices - %s is mirrored.", bones[b].name);
        // A rotation that is not a number cannot be inverted either.
        if (det == 0.0f || det != det)
            gtfo("CBoneStructure::fixupMatrices - %s is singular.", bones[b].name);
        world.orthonormalize(0);
    }
    computeLocalMatrices();
}

int32_t CBoneStructure::findBone(const char* name) const {
    for (int32_t b = 0; b < boneCount; ++b)
        if (equalFolded(bones[b].name, name)) return b;
    return -1;
}

void CBoneStructure::computeLocalMatrices() {
    for (int32_t b = 0; b < boneCount; ++b) {
        SBone& bone = bones[b];
        // Only world transforms are read, so the order of the bones does not matter here. With
        // unrotated bones, a parent at x 10 and a child at x 12 give a local x of 2.
        bone.local = bone.parent < 0
                         ? bone.world
                         : CXform::multiply(bone.world, bones[bone.parent].world.inverse());
    }
}

void CBoneStructure::computeWorldMatrices() {
    for (int32_t b = 0; b < boneCount; ++b) {
        SBone& bone = bones[b];
        // Uses the parent's world transform computed earlier in this same loop, so parents must
        // have the lower index.
        bone.world = bone.parent < 0 ? bone.local
                                     : CXform::multiply(bone.local, bones[bone.parent].world);
    }
}

void CBoneStructure::extractRotations(CXform* out) {
    for (int32_t b = 0; b < boneCount; ++b) {
        // The inverse has to be taken before the rotation is reset below. The caller provides room
        // for one transform per bone.
        out[b] = bones[b].world.inverse();
        out[b].clearTranslation();
        bones[b].world.resetRotation();
    }
    computeLocalMatrices();
}

void CBoneStructure::applyRotations(const CXform* rotations) {
    // Given the result of extractRotations, this measures a pose against the extracted one: a bone
    // extracted at 90 degrees and now at 120 about the same axis ends at 30. The rotations must be
    // in this structure's bone order.
    for (int32_t b = 0; b < boneCount; ++b)
        bones[b].world = CXform::multiply(rotations[b], bones[b].world);
    computeLocalMatrices();
}

void CBoneStructure::copyFromSkeleton(const CSkeleton& skeleton) {
    // The order map is not filled here, so reading a frame still requires a header read first.
    boneCount = skeleton.boneCount;
    for (int32_t b = 0; b < boneCount; ++b) {
        copyString(bones[b].name, sizeof bones[b].name, skeleton.boneList[b].name);
        bones[b].parent = skeleton.boneList[b].parent;
    }
}

int32_t CBoneStructure::sameHierarchy(const CBoneStructure& other) const {
    if (boneCount != other.boneCount) return 0;
    for (int32_t b = 0; b < boneCount; ++b)
        if (bones[b].parent != other.bones[b].parent) return 0;
    return 1;
}

void CBoneStructure::showHierarchy(const char* title) const {
    CPickList list;
    char line[128];
    for (int32_t b = 0; b < boneCount; ++b) {
        const int32_t parent = bones[b].parent;
        std::snprintf(line, sizeof line, "%2d. %s\t%d. %s", b, bones[b].name, parent,
                      parent >= 0 ? bones[parent].name : "(no parent)");
        list.add(line);
    }
    list.add("(Dump to the clipboard)");
    char heading[512];
    std::snprintf(heading, sizeof heading, "Viewing bone heirarchy for %s.", title);
    const int choice = list.run(heading, 0, 0);
    // The bones occupy entries 0 to boneCount - 1, so the dump entry has the index boneCount, 3
    // for three bones.
    if (choice != boneCount) return;
    std::string dump = "Heirarchy for " + std::string(title) + "\r\n\r\n";
    for (int32_t b = 0; b < boneCount; ++b) dump += std::string(list.get(b)) + "\r\n";
    // The dump's buffer holds 20480 bytes.
    if (dump.size() >= HIERARCHY_DUMP_SIZE) dump.resize(HIERARCHY_DUMP_SIZE - 1);
    gEdTools->setClipboardText(dump.c_str());
}
