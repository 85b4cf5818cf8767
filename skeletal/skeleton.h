// skeleton.h - the skeleton: the shared, read-only animation data of one kind of creature (bone
// hierarchy, key-frame table, root offsets, canceled movements, reference bone origins and the
// motion list) and its text file in the "data" folder.
//
// The frame table is one flat array: the rotation of bone b in frame f is entry
// b + f x boneCount. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "actors/vector.h"
#include "scene/floatmath.h"
#include "skeletal/modelmanager.h"
#include "skeletal/motionlist.h"

constexpr int32_t MAX_BONES = 100;
constexpr int32_t BONE_NAME_SIZE = 32;            // bytes of a bone name, NUL included
constexpr int32_t SKELETON_NAME_SIZE = 80;        // bytes of a skeleton's name, NUL included
constexpr int32_t SKELETON_VERSION = 3;           // written; 2 and 3 are read
constexpr float NO_REFERENCE_ORIGINS = -99999.0f; // x of the first origin: the list is absent

struct SBone {
    char name[BONE_NAME_SIZE] = {}; // unique without regard to case
    int32_t parent = -1;            // index of the parent bone (below this one's); -1 none
};

class CSkeleton {
public:
    CMotionList motionList;
    char name[SKELETON_NAME_SIZE] = {}; // the file name given to load; the manager's key
    int32_t boneCount = 0;              // 0..MAX_BONES
    SBone boneList[MAX_BONES];
    int32_t frameCount = 0;
    // Owned (tracked allocator), or null: frameCount x boneCount rotations (model space) frame
    // after frame, and one root offset and one canceled movement per frame.
    CQuat* rotations = nullptr;
    CVector* rootOffsets = nullptr;
    CVector* canceledMovements = nullptr;
    // Bone origins of the home pose, per bone; absent when the first x is NO_REFERENCE_ORIGINS.
    CVector referenceBoneOrigins[MAX_BONES];

    CSkeleton();
    ~CSkeleton();
    CSkeleton(const CSkeleton&) = delete;
    CSkeleton& operator=(const CSkeleton&) = delete;

    // Frees the old arrays and allocates the frame table for the counts (contents not set).
    // Above MAX_BONES bones: the fatal stop "Too bony!" before any allocation; an allocation
    // that fails (or counts whose table does not fit in memory): "Out of hunk in
    // CSkeleton::allocMemory.  boneCount=%d, frameCount=%d". Bones and motion list stay.
    void allocMemory(int32_t bones, int32_t frames);
    // Both counts 0 and the arrays freed; bones, name, origins and motion list stay.
    void freeMemory();

    // Reads data\<path> (a plain name of at most 79 characters): "CSkeleton::load - Can't open
    // %s" when it is longer, not plain or cannot be opened. This stop, loadStream's and the motion
    // list's are refusals an editor takes as a report (foundation/readstop.h).
    void load(const char* path);
    // Reads a skeleton file (versions 2 and 3, with its motion-list block) from the rest of an
    // open text file, every value checked. The version texts are the Part's own; a refused file
    // stops with its reason and "CSkeleton::loadStream - error reading file." (a refused motion
    // list with "Error reading motion list.") and data\<name> on a second line.
    void loadStream(std::FILE* file);
    // Writes data\<path> through a temporary file, so a failed save leaves the old file; shows
    // the status lines and warns when a mounted archive holds a file of that name.
    // "CSkeleton::save - Can't create %s" when the path is longer than 79 characters, not plain
    // or cannot be created; "CSkeleton::saveStream - error writing file." when a write fails.
    void save(const char* path);
    // save without its fatal stop, for the editors: 1 when saved; else 0 with save's report
    // (naming the file) in failure, the old file left as it was.
    int trySave(const char* path, std::string* failure);
    // Writes the file (version 3) to an open text file; the fatal stop "CSkeleton::saveStream -
    // error writing file." when the stream's error flag is set afterwards.
    void saveStream(std::FILE* file) const;

    // Index of the first bone of that name, case ignored; -1, or with mustExist non-zero the
    // fatal stop "Can't find bone %s in skeleton %s!".
    int32_t findBone(const char* boneName, int32_t mustExist) const;
    // The rotation of the bone in the frame (no range check).
    CQuat* getFrameRotation(int32_t bone, int32_t frame) const {
        return &rotations[int64_t(frame) * boneCount + bone];
    }
    // frameA's rotation at t <= 0, frameB's at t >= 1, else the slerp between them.
    CQuat getInterpolatedRotation(int32_t bone, int32_t frameA, int32_t frameB, float t) const;
    // Parent steps from bone to ancestor: 0 for the bone itself, -1 when ancestor (>= 0) is not
    // on its chain; with a negative ancestor the steps until a bone without parent is left.
    int32_t getBoneDepth(int32_t bone, int32_t ancestor) const;
    // The root offset of every frame times factor (defined in editors/skeletal/modeltools.cpp,
    // the skeleton editor's tool).
    void scaleRootOffsets(float factor);
    // Bytes of frame data: (boneCount x 16 + 24) x frameCount (at most INT32_MAX).
    int32_t getMemorySize() const;

private:
    // The version-3 text to an open stream; the caller checks the stream.
    void writeStream(std::FILE* file) const;
};

// The skeleton manager (loadSkeleton, freeAllSkeletons, skeletonCount) is in
// skeletal/modelmanager.h.
