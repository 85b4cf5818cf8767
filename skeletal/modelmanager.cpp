// modelmanager.cpp - the skeleton and deformable model pools: fixed slots filled in loading order,
// looked up by name without regard to case, emptied only as a whole.
#include "skeletal/modelmanager.h"

#include <algorithm>
#include <cstdio>

#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "skeletal/deformable.h"
#include "skeletal/skeleton.h"

namespace {

// The pools live for the whole run; built on first use, so that they are destroyed after
// everything that was built before them (the allocator among it).
struct SPools {
    CSkeleton skeletons[MAX_POOLED_SKELETONS];
    int32_t skeletonCount = 0;
    CDeformableModel models[MAX_POOLED_MODELS];
    int32_t modelCount = 0;
};

SPools& pools() {
    static SPools sPools;
    return sPools;
}

} // namespace

CSkeleton* loadSkeleton(const char* name) {
    SPools& p = pools();
    for (int32_t i = 0; i < p.skeletonCount; ++i)
        if (equalFolded(p.skeletons[i].name, name)) return &p.skeletons[i];
    if (p.skeletonCount >= MAX_POOLED_SKELETONS)
        GTFO("Can't load %s because skeleton manager is full.  (Size is %d)", name,
             MAX_POOLED_SKELETONS);
    CSkeleton& s = p.skeletons[p.skeletonCount++];
    s.load(name);
    return &s;
}

CDeformableModel* loadDeformableModel(const char* name) {
    SPools& p = pools();
    for (int32_t i = 0; i < p.modelCount; ++i)
        if (equalFolded(p.models[i].name, name)) return &p.models[i];
    if (p.modelCount >= MAX_POOLED_MODELS)
        GTFO("Can't load %s because deformable model manager is full.  (Size is %d)", name,
             MAX_POOLED_MODELS);
    CDeformableModel& m = p.models[p.modelCount++];
    m.load(name);
    m.cacheResources();
    return &m;
}

void freeAllDeformableModels() {
    SPools& p = pools();
    for (CDeformableModel& m : p.models) {
        m.freeMemory();
        m.name[0] = '\0';
        m.skeleton = nullptr;
    }
    p.modelCount = 0;
}

void freeAllSkeletons() {
    freeAllDeformableModels();
    SPools& p = pools();
    for (CSkeleton& s : p.skeletons) {
        s.freeMemory();
        s.name[0] = '\0';
    }
    p.skeletonCount = 0;
}

int getSkeletonStats(char* text, size_t size) {
    const SPools& p = pools();
    int64_t skeletonBytes = 0, modelBytes = 0;
    for (int32_t i = 0; i < p.skeletonCount; ++i) skeletonBytes += p.skeletons[i].getMemorySize();
    for (int32_t i = 0; i < p.modelCount; ++i) modelBytes += p.models[i].getMemorySize();
    return std::snprintf(text, size, "%d skeletons, %d bytes, %d models, %d bytes", p.skeletonCount,
                         int32_t(std::min<int64_t>(skeletonBytes, INT32_MAX)), p.modelCount,
                         int32_t(std::min<int64_t>(modelBytes, INT32_MAX)));
}

int32_t skeletonCount() { return pools().skeletonCount; }

int32_t deformableModelCount() { return pools().modelCount; }
