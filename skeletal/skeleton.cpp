// skeleton.cpp - the skeleton's frame table, bone lookups and rotations.
#include "skeletal/skeleton.h"

#include <climits>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/strutil.h"

// Marks the reference origins as absent. The member initializers cover the rest and leave both
// counts at 0 and the array pointers null.
CSkeleton::CSkeleton() { referenceBoneOrigins[0].x = NO_REFERENCE_ORIGINS; }

CSkeleton::~CSkeleton() { freeMemory(); }

// Empties the skeleton first, so refused counts leave a table of 0 x 0 and not the old arrays. The
// sign checks come before the casts to size_t, where -1 would turn into a huge count.
void CSkeleton::allocMemory(int32_t bones, int32_t frames) {
    freeMemory();
    if (bones > MAX_BONES) READ_STOP("Too bony!");
    size_t rotationBytes = 0, vectorBytes = 0;
    const bool fits =
        bones >= 0 && frames >= 0 &&
        !__builtin_mul_overflow(size_t(bones) * size_t(frames), sizeof(CQuat), &rotationBytes) &&
        !__builtin_mul_overflow(size_t(frames), sizeof(CVector), &vectorBytes);
    if (!fits)
        GTFO("Out of hunk in CSkeleton::allocMemory.  boneCount=%d, frameCount=%d", bones, frames);
    boneCount = bones;
    frameCount = frames;
    rotations = static_cast<CQuat*>(DEBUG_MALLOC(rotationBytes));
    rootOffsets = static_cast<CVector*>(DEBUG_MALLOC(vectorBytes));
    canceledMovements = static_cast<CVector*>(DEBUG_MALLOC(vectorBytes));
    // An empty table is no failure, whatever the allocator returns for it.
    if ((rotationBytes > 0 && !rotations) ||
        (vectorBytes > 0 && (!rootOffsets || !canceledMovements)))
        GTFO("Out of hunk in CSkeleton::allocMemory.  boneCount=%d, frameCount=%d", bones, frames);
}

// Tests and clears each pointer, so it can run on an empty skeleton and twice in a row;
// allocMemory, loadStream and the destructor rely on that.
void CSkeleton::freeMemory() {
    boneCount = 0;
    frameCount = 0;
    if (rotations) DEBUG_FREE(rotations);
    if (rootOffsets) DEBUG_FREE(rootOffsets);
    if (canceledMovements) DEBUG_FREE(canceledMovements);
    rotations = nullptr;
    rootOffsets = nullptr;
    canceledMovements = nullptr;
}

int32_t CSkeleton::findBone(const char* boneName, int32_t mustExist) const {
    for (int32_t i = 0; i < boneCount; ++i)
        if (equalFolded(boneList[i].name, boneName)) return i;
    if (mustExist) GTFO("Can't find bone %s in skeleton %s!", boneName, name);
    return -1;
}

CQuat CSkeleton::getInterpolatedRotation(int32_t bone, int32_t frameA, int32_t frameB,
                                         float t) const {
    // At the ends the stored key itself is returned, so a t outside 0..1 does not extrapolate.
    if (t <= 0) return *getFrameRotation(bone, frameA);
    if (t >= 1) return *getFrameRotation(bone, frameB);
    return CQuat::slerp(*getFrameRotation(bone, frameA), *getFrameRotation(bone, frameB), t);
}

// With bone 2 under bone 1 under the root 0, ancestor 0 gives bone 2 a depth of 2; ancestor -1
// gives 3, because the step off the root counts too.
int32_t CSkeleton::getBoneDepth(int32_t bone, int32_t ancestor) const {
    int32_t depth = 0;
    // Parents come before their bones, so the walk ends within boneCount steps.
    while (bone != ancestor) {
        if (bone < 0) return ancestor < 0 ? depth : -1;
        bone = boneList[bone].parent;
        ++depth;
    }
    return depth;
}

int32_t CSkeleton::getMemorySize() const {
    // Formed in 64 bits so the product cannot overflow before the cap: 30 bones in 100 frames give
    // (480 + 24) x 100 = 50400.
    const int64_t bytes = (int64_t(boneCount) * 16 + 24) * frameCount;
    return bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}
