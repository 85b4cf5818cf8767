// spanfill.h - the three rasteriser settings every polygon drawer sets before it hands a
// polygon on: the mode word, the vertex format and the span routine.
//
// A span routine draws one horizontal run of one polygon row from the left and right edge
// records at that row. The span fillers are not built yet: until they are, the fill routine
// chosen for a face is null and a face drawn through it writes no pixels. Main thread only.
#pragma once

#include <cstdint>

#include "raster/scanconvert.h"

// Mode word bits.
constexpr int32_t MODE_TEXTURED = 1;        // colour from the current texture
constexpr int32_t MODE_TRANSLUCENT = 2;     // translucent path
constexpr int32_t MODE_GOURAUD = 4;         // interpolate the single shade value
constexpr int32_t MODE_FOG = 8;             // mix toward the fog colour
constexpr int32_t MODE_FLAT = 16;           // one light level from the flat shade
constexpr int32_t MODE_BLEND_FRAME = 32;    // translucent: blend with the frame pixel
constexpr int32_t MODE_ZTEST = 64;          // draw only where depth >= stored
constexpr int32_t MODE_ZWRITE = 128;        // store the depth
constexpr int32_t MODE_VERTEX_ALPHA = 256;  // alpha from the edges
constexpr int32_t MODE_RGB_LIGHT = 512;     // separate red, green and blue light
constexpr int32_t MODE_DEPTH_ONLY = 128;    // the mode word exactly 128: depth only

using SpanRoutine = void (*)(int32_t row, SEdge* left, SEdge* right);

extern int32_t gModeWord;
extern int32_t gVertexFormat;
extern SpanRoutine gSpanRoutine;            // null: no span routine, nothing is drawn

// Makes the full fill routine for the screen depth and the processor current (the face
// drawers' choice). Null while no fill routine exists.
void chooseFillSpanRoutine();
