// skeleton.h - the skeleton manager: every skeleton loaded by the program.
#pragma once

#include <cstdint>

// Frees every deformable model (they refer to skeletons), then every skeleton, and sets the
// skeleton count to 0.
void freeAllSkeletons();
// Number of skeletons held (none can be loaded yet).
int32_t skeletonCount();
