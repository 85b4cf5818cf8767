// keyframedmanager.cpp - the keyframed model manager's table of 256 models.
#include "scene/models/keyframedmanager.h"

#include "foundation/gtfo.h"
#include "foundation/strutil.h"

namespace {
CKeyFramedModel sModels[KFM_MANAGER_SIZE];
int32_t sModelCount = 0;
} // namespace

CKeyFramedModel* getKeyFramedModel(const char* name) {
    // A null name is looked up and loaded as the empty string.
    const char* wanted = name ? name : "";
    for (int32_t i = 0; i < sModelCount; ++i)
        if (equalFolded(sModels[i].name, wanted)) return &sModels[i];
    if (sModelCount >= KFM_MANAGER_SIZE)
        GTFO("Can't load %s because keyFrame model manager is full.  (Size is %d)", wanted,
             KFM_MANAGER_SIZE);
    CKeyFramedModel& model = sModels[sModelCount];
    model.load(wanted);
    // The slot counts only once load has returned, so the search above never meets a slot whose
    // load did not finish.
    ++sModelCount;
    model.preloadTextures();
    return &model;
}

void freeAllKeyFramedModels() {
    // This walks all 256 slots, used or not; freeing an unused one does nothing, because its array
    // pointers are null.
    for (CKeyFramedModel& model : sModels) model.freeMemory();
    sModelCount = 0;
}

int32_t keyFramedModelCount() { return sModelCount; }
