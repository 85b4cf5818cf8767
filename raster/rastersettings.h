// rastersettings.h - the rasteriser settings: the one record (gRaster) of what every polygon
// drawer sets before it hands a polygon on (the mode word, the vertex format, the span routine,
// the shade, the translucency and the scan converters' switches) and the counters of the
// visibility queries. The span routines and the scan converters read its fields directly.
//
// The mode word's bits are in spanfill.h, the edge record in scanconvert.h. Main thread only.
#pragma once

#include <cstdint>

struct SEdge;   // scanconvert.h

// A span routine: draws one row of a polygon between two edge records (spanfill.h).
using SpanRoutine = void (*)(int32_t row, SEdge* left, SEdge* right);

// The start value of the span routine (spanfill.h).
void spanFillMMX16(int32_t row, SEdge* a, SEdge* b);

// Fields hold their start values below.
struct SRasterSettings {
    int32_t modeWord = 0;
    int32_t vertexFormat = 0;
    // Never null; initially spanFillMMX16 (which writes no colour pixel on a frame of another
    // depth).
    SpanRoutine spanRoutine = spanFillMMX16;

    // Set by the face drawers and the renderer (pipeline3d.h).
    int32_t shade = 0;              // flat shade: a colour-table index, 256 + intensity / 16
    int32_t shadeLevel = 255;       // L, 0..255: opacity of translucent spans without
                                    // per-vertex alpha
    uint32_t greyWord = 0xFFFFFF;   // L * 0x010101
    int32_t additiveFlag = 0;       // translucent spans add to the frame instead of mixing

    // Read by the scan converters and clippers (scanconvert.h, clipper.h).
    // Screen winding test: 0 off, 1 normal, 2 mirrored. While it is on, the object-space facing
    // test accepts every face and the winding of the projected polygon decides.
    int32_t screenCullingState = 0;
    // Polygons may need clipping (set by the renderer's setClipping). While it is set the
    // clipped converters project the records the clippers made; while it is clear the clipping
    // entry points scan-convert pool indices directly.
    int32_t clippingFlag = 1;
    // Shadow (depth-map) rendering (set by the renderer's setShadowMode): nothing is sent to the
    // hardware driver while it is set.
    int32_t shadowModeFlag = 0;
    // Vertex format 1 stores 0x7FFFFFFF - z instead of the reciprocal depth.
    int32_t reverseDepthFlag = 0;
    // Subtracted from the flat converters' depth (0x8000 while a light renders its shadow depth
    // image incrementally, else 0).
    int32_t flatDepthBias = 0;

    // Visibility counting: the counting routines add to visibleCount (reset by their callers);
    // the sampling routines set spanAbortFlag once visibleCount reaches visibilityThreshold.
    // spanAbortFlag stops the converters that honour it (fillPolygonTextured, fillPolygonFlat,
    // fillClippedPolygonFlat); they clear it before their walk.
    int32_t visibleCount = 0;
    int32_t visibilityThreshold = 1;
    int32_t spanAbortFlag = 0;

    // Polygons handed to the renderer's scan conversion (clipAndFillPoly) since it was last set
    // to 0: the polygon counter that the model viewer resets every frame and shows.
    int32_t polygonCount = 0;
};
extern SRasterSettings gRaster;
