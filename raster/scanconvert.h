// scanconvert.h - scan conversion: the edge record the converters hand to the span routines and
// the screen-space winding-test state (back-face culling after projection).
//
// The converters themselves are not built yet; the face drawers read the winding state to
// decide whether their object-space facing test is needed. Main thread only.
#pragma once

#include <cstdint>

// Edge record: 18 signed 32-bit words, each value followed by its per-row step. top is set to
// -1 once the edge is used up; bottom is the first row the edge no longer covers.
struct SEdge {
    int32_t top, bottom;
    int32_t x, xStep;             // 16.16
    int32_t shade, shadeStep;     // shade, or red under RGB light
    int32_t u, uStep;
    int32_t v, vStep;
    int32_t depth, depthStep;
    int32_t alpha, alphaStep;     // alpha or fog
    int32_t green, greenStep;
    int32_t blue, blueStep;
};
static_assert(sizeof(SEdge) == 72, "SEdge must stay 72 bytes");

// Screen winding test: 0 off, 1 normal, 2 mirrored. While it is on, the object-space facing
// test accepts every face and the winding of the projected polygon decides.
extern int32_t gScreenCullingState;
void setScreenCullingState(int32_t state);
