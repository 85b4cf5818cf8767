// composite.h - the lighting composite's tables that the scene camera builds when it prepares.
#pragma once

#include <cstdint>

// Rebuilds the gamma table for gamma (16.16; 1.0 = 65536).
void buildGammaTable(int32_t gamma);
// Builds the light-multiply table.
void buildLightMultiplyTable();
