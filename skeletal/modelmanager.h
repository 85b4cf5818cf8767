// modelmanager.h - the skeleton and deformable model managers: two fixed pools (40 skeletons, 64
// models) alive for the whole run, filled in loading order, shared by file name (case ignored)
// and emptied only as a whole. Freeing keeps the pooled objects, so pointers into the pools stay
// valid objects without data. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

class CSkeleton;
class CDeformableModel;

constexpr int32_t MAX_POOLED_SKELETONS = 40;
constexpr int32_t MAX_POOLED_MODELS = 64;

// The loaded skeleton of that name (data\<name>), loading it into the next free slot when needed;
// "Can't load %s because skeleton manager is full.  (Size is %d)" when all 40 are taken.
CSkeleton* loadSkeleton(const char* name);
// The loaded model of that name (models\<name>), loading and binding it (skeleton, textures) into
// the next free slot when needed; "Can't load %s because deformable model manager is full.
// (Size is %d)" when all 64 are taken.
CDeformableModel* loadDeformableModel(const char* name);
// Frees every deformable model and sets the model count to 0.
void freeAllDeformableModels();
// Frees every deformable model (they refer to skeletons), then every skeleton, and sets the
// skeleton count to 0.
void freeAllSkeletons();
// "%d skeletons, %d bytes, %d models, %d bytes" into text (size bytes); returns what snprintf
// returns.
int getSkeletonStats(char* text, size_t size);
// Number of skeletons and of deformable models held.
int32_t skeletonCount();
int32_t deformableModelCount();
