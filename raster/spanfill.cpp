// spanfill.cpp - the rasteriser settings: mode word, vertex format and span routine.
#include "raster/spanfill.h"

int32_t gModeWord = 0;
int32_t gVertexFormat = 0;
SpanRoutine gSpanRoutine = nullptr;

void chooseFillSpanRoutine() {
    // No fill routine exists yet for any depth: faces are set up and clipped but not filled.
    gSpanRoutine = nullptr;
}
