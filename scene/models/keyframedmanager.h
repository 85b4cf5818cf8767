// keyframedmanager.h - the keyframed model manager: a fixed table of 256 models, each loaded
// once by file name and shared by every user of that name.
//
// Slots are filled in order and never freed one by one; freeAllKeyFramedModels empties them all,
// after which pointers held elsewhere are stale (instances bind again with preCache). The
// models are built at static initialisation and destroyed at exit. Main thread only.
#pragma once

#include <cstdint>

#include "scene/models/keyframedmodel.h"

constexpr int KFM_MANAGER_SIZE = 256;

// The loaded model whose name equals name without regard to case; otherwise the next free slot
// loads it (CKeyFramedModel::load) and selects its textures (preloadTextures). With every slot
// used: "Can't load %s because keyFrame model manager is full.  (Size is %d)".
CKeyFramedModel* getKeyFramedModel(const char* name);
// Frees the arrays of every slot and sets the count of slots in use to 0.
void freeAllKeyFramedModels();
// Slots in use.
int32_t keyFramedModelCount();
