// skeleton.cpp - the skeleton manager (no skeleton can be loaded yet).
#include "skeletal/skeleton.h"

#include "skeletal/deformable.h"

// STAND-IN: the skeleton manager of the skeletal system replaces this count and its release.
namespace {
int32_t sSkeletonCount = 0;
}

void freeAllSkeletons() {
    freeAllDeformableModels();
    sSkeletonCount = 0;
}

int32_t skeletonCount() {
    return sSkeletonCount;
}
