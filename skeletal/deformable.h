// deformable.h - the deformable model manager: every skinned model loaded by the program.
#pragma once

#include <cstdint>

// Frees every deformable model and sets the model count to 0.
void freeAllDeformableModels();
// Number of deformable models held (none can be loaded yet).
int32_t deformableModelCount();
