// lighting.h - fixed-point lighting: one directional light, an ambient level and a specular
// highlight, all 16.16. Results are shade indices 256 + intensity / 16 that the span fillers
// and the colour tables turn into pixels. Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t INITIAL_AMBIENT = 0x8000;
constexpr int32_t HIGHLIGHT_THRESHOLD = 48000;   // below or at this, no highlight at all
constexpr int32_t DIFFUSE_FACTOR = 0x10000;      // 1.0, fixed
constexpr int32_t HIGHLIGHT_STRENGTH = 0x10000;  // 1.0, fixed

extern int32_t gAmbientLight;          // 0..0xFFFF
extern int32_t gLightDirUnrotated[3];  // the light direction as last set (shape editor reads it)

// Stores level clamped to 0..0xFFFF.
void setAmbientLight(int32_t level);
int32_t getAmbientLight();
// Stores the unit vector (16.16) as the view state's lightDir and as the unrotated copy.
void setLightDirection(int32_t x, int32_t y, int32_t z);

// Flat shade of a unit normal (16.16): 256..4351.
int32_t computeShade(int32_t nx, int32_t ny, int32_t nz);
// Vertex shade with the highlight toward the eye; may exceed 4351 where the highlight adds.
int32_t computeLitColor(int32_t nx, int32_t ny, int32_t nz);
// gVertexPool[index].shade := computeLitColor(normal).
void shadeVertex(int index, const int32_t* normal);

// Test support: ambient back to its start value, eye cache forgotten.
void resetLighting();
