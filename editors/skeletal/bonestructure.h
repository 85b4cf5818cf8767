// bonestructure.h - the skeleton editor's working copy of a bone hierarchy as the modeller's bone
// exporter writes it (.BON files and the bone part of .POS files): bone names, parent links and
// one frame's transforms, ordered so that every parent stands before its children. Main thread
// only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "scene/floatmath.h"

class CSkeleton;

constexpr int32_t MAX_BONE_STRUCTURE_BONES = 100;
constexpr int32_t BONE_STRUCTURE_NAME_SIZE = 30; // bytes of a bone name, NUL included

// The bone names of the last header read, in file order (filled by readBONheader).
extern char gBoneNameTable[MAX_BONE_STRUCTURE_BONES][BONE_STRUCTURE_NAME_SIZE];

class CBoneStructure {
public:
    struct SBone {
        char name[BONE_STRUCTURE_NAME_SIZE]; // unique without regard to case
        int32_t parent;                      // index in hierarchy order, below this one's; -1
        CXform local;                        // relative to the parent (the world of a root)
        CXform world;                        // in model space, as read
    };

    int32_t boneCount = 0; // 0..100
    SBone bones[MAX_BONE_STRUCTURE_BONES] = {};  // hierarchy order: parents before children
    int32_t orderMap[MAX_BONE_STRUCTURE_BONES] = {}; // per bone in file order, its index here

    // Reads a .BON file: version line (not checked), header, first frame, fixupMatrices. Fatal
    // "CBoneStructure::importBON can't open %s" when it cannot be opened; every reading error
    // is fatal with its text.
    void importBON(const char* path);
    // From an open text file after the version line: bone count and frame count (into
    // frameCount), the bone list, ordered by depth and then name without regard to case. Fatal:
    // "Too bony!" above 100 bones; "CBoneStructure::readBONheader - error reading file!" on a
    // read error or a name of 30 or more characters; "Hell froze while shuffling bones..." for
    // a repeated name; "Hell froze while shuffling parent bones..." for a parent index outside
    // -1 .. bone count - 1 or a parent cycle. path (may be null) names the file on a second line.
    void readBONheader(std::FILE* file, int32_t* frameCount, const char* path = nullptr);
    // After the header: true when what is left of the file can hold that many frames of the
    // header's bones (each frame four lines of three numbers per bone, at least "0,0,0"); the
    // header's count is taken as written, so a caller that uses it checks it here first.
    bool framesFit(std::FILE* file, int32_t frames) const;
    // One frame (four lines "%f,%f,%f" per bone in file order: X, Y, Z axes and position) into
    // the world transforms; with turn, rows 0 and 2 are negated (180 degrees about y); a
    // mirrored rotation gets its x components negated; rows orthonormalised keeping their
    // lengths; then the local transforms. Fatal "CBoneStructure::readBONframe - file is
    // corrupt!" for a short line, "... - error reading file!" on a read error.
    void readBONframe(std::FILE* file, int32_t turn, const char* path = nullptr);
    // Skips four lines per bone; "CBoneStructure::skipBONframe - error reading file!".
    void skipBONframe(std::FILE* file, const char* path = nullptr);
    // Fatal "CBoneStructure::fixupMatrices - %s is mirrored." / "... is singular." for a world
    // rotation of negative / zero determinant; otherwise orthonormal rows; then local transforms.
    void fixupMatrices();
    // The first bone of that name (case ignored) in hierarchy order, or -1.
    int32_t findBone(const char* name) const;
    void computeLocalMatrices();  // local = inverse(parent world) after world
    void computeWorldMatrices();  // world = local, then the parent's world
    // out[b] = inverse(world of b) without position; world rotations become the identity
    // (positions kept); then the local transforms.
    void extractRotations(CXform* out);
    // world of b = rotations[b] applied first, then world of b; then the local transforms.
    void applyRotations(const CXform* rotations);
    // The bone count, names (cut to 29 characters) and parents of a skeleton; transforms stay.
    void copyFromSkeleton(const CSkeleton& skeleton);
    // 1 when both have the same bone count and the same parent per bone; names not compared.
    int32_t sameHierarchy(const CBoneStructure& other) const;
    // The modal hierarchy viewer titled "Viewing bone heirarchy for <title>."; its last entry
    // puts the dump on the clipboard.
    void showHierarchy(const char* title) const;
};
