// deformable.cpp - the deformable model manager (no model can be loaded yet).
#include "skeletal/deformable.h"

#include "foundation/standin.h"
#include "foundation/strutil.h"

// STAND-IN: the deformable model manager of the skeletal system replaces this count and its
// release.
namespace {
int32_t sModelCount = 0;
}

void freeAllDeformableModels() { sModelCount = 0; }

int32_t deformableModelCount() { return sModelCount; }

// STAND-IN: the deformable model loader of the skeletal system replaces this.
void CDeformableModel::load(const char*) { noteStandIn("CDeformableModel::load"); }

// STAND-IN: the deformable model's file list writer replaces this.
void writeModelFileList(CDeformableModel*, std::FILE*) { noteStandIn("writeModelFileList"); }

// STAND-IN: the deformable model instance of the skeletal system replaces these.
void CDeformableModelInstance::setModelName(const char* name) {
    copyString(modelName, sizeof modelName, name);
    markAllPartsVisible();
    clearPartFlags();
}

void CDeformableModelInstance::markAllPartsVisible() {
    for (int32_t& v : partVisible) v = 1;
}

void CDeformableModelInstance::clearPartFlags() {
    for (int32_t& t : partTextureSet) t = 0;
}
