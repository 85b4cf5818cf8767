// deformable.cpp - the deformable model manager (no model can be loaded yet).
#include "skeletal/deformable.h"

// STAND-IN: the deformable model manager of the skeletal system replaces this count and its
// release.
namespace {
int32_t sModelCount = 0;
}

void freeAllDeformableModels() {
    sModelCount = 0;
}

int32_t deformableModelCount() {
    return sModelCount;
}
