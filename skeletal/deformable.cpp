// deformable.cpp - the deformable model manager (no model can be loaded yet).
#include "skeletal/deformable.h"

namespace {
int32_t sModelCount = 0;
}

void freeAllDeformableModels() {
    sModelCount = 0;
}

int32_t deformableModelCount() {
    return sModelCount;
}
