// scanconvert.h - scan conversion: turns one convex polygon, given as vertex-pool indices or as
// the clipper's output records (clipper.h), into horizontal spans handed to the current span
// routine (spanfill.h), after the screen-space winding test and the depth preparation of the
// vertex format.
//
// Edge table: each non-horizontal edge, taken from its upper end a to its lower end b, covers
// the rows a.y >> 16 (top) up to, not including, b.y >> 16 (bottom), and every attribute is
// sampled at y = row + 1 - 2^-16 with a 16.16 start value and a per-row step. The walk keeps
// one left and one right edge from the smallest top row on and calls the span routine once per
// row; the span routine orders the two edges by x and draws xl .. xr - 1, so polygons that
// share an edge never draw a pixel twice. A polygon whose edges do not join (not convex) stops
// at the first row where no continuing edge is found.
//
// All state is module-global and rebuilt for every polygon. Main thread only.
#pragma once

#include <cstdint>

#include "raster/pipeline3d.h"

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

// The most vertices (and so edges) a scan converter takes; a larger polygon draws nothing.
constexpr int MAX_SCAN_VERTICES = 32;
constexpr int32_t DEFAULT_SCAN_ROW_LIMIT = 1200;

// ---------------------------------------------------------------------------------------------
// Rasteriser state read by the converters
// ---------------------------------------------------------------------------------------------

// The converters' switches (screen culling, clipping, shadow mode, reverse depth, flat depth
// bias) and the abort flag are fields of the rasteriser settings, gRaster (rastersettings.h).
void setScreenCullingState(int32_t state);

// Drawn-polygon statistic: only grows (1 per polygon a converter accepts, n - 2 for a polygon
// sent to the hardware driver by the clippers and the clipped and indexed converters).
extern uint32_t gPolygonsDrawn;

// Row limit of fillClippedPolygon and fillPolygonIndexed: rows at or below it are not walked.
void setScanRowLimit(int32_t row);
void resetScanRowLimit();   // back to DEFAULT_SCAN_ROW_LIMIT
int32_t scanRowLimit();

// ---------------------------------------------------------------------------------------------
// Winding tests on projected vertices
// ---------------------------------------------------------------------------------------------

// With d1 = b - a and d2 = c - b (screen x, y): state 1 accepts d1.x * d2.y > d1.y * d2.x,
// states 2 and 0 accept d1.x * d2.y < d1.y * d2.x. A degenerate triangle fails both.
int isClockwise(const SVertex48& a, const SVertex48& b, const SVertex48& c);
// The same on the pool vertices of the first three entries of a UV face (index, u, v triples).
int isFaceClockwise(const int32_t* face);
// The same on the pool vertices of a packed triangle's three 16-bit indices.
int isTriangleClockwise(const uint16_t* triangle);

// The first edge of the current table whose top row is row and which is not other; null when
// there is none.
SEdge* findEdgeStartingAt(int32_t row, const SEdge* other);

// ---------------------------------------------------------------------------------------------
// Depth preparation by vertex format (the depth is the z word)
// ---------------------------------------------------------------------------------------------

// Format 1: with gRaster.reverseDepthFlag 0x7FFFFFFF - z, else invZ when z (unsigned) > 15, else
// 0x7FFFFFFF.
void prepVertexDepth(SVertex48* vertices, int count);
// Formats 2 and 5: zmin = the smallest z; each vertex with z != 0 gets u = u * zmin / z,
// v = v * zmin / z and z = zmin * 2^24 / z.
void prepPerspectiveNearest(SVertex48* vertices, int count);
// Format 3: w = 0x7FFFFFFF when z <= 256, else 0x7FFFFFFF / (z >> 4); u = (w * (u >> 8)) >> 16,
// v likewise; z = w.
void prepPerspective16(SVertex48* vertices, int count);
// Format 6: z = invZ, or 0x7FFFFFFF when z is 0.
void loadVertexInvZ(SVertex48* vertex);

// ---------------------------------------------------------------------------------------------
// The converters
// ---------------------------------------------------------------------------------------------
// "Clipped" converters take an array of vertex records (normally the clipper's output, whose
// depth fields they prepare in place); the others take pool indices and never change the pool.

// Records; projects records marked -1 while gRaster.clippingFlag is set; fan winding test; depth by
// format; x, shade, u, v, depth, alpha (and green, blue with MODE_RGB_LIGHT); row limit.
void fillClippedPolygon(SVertex48* vertices, int count);
// The same with green and blue always; no row limit.
void fillClippedPolygonRGB(SVertex48* vertices, int count);
// Pool indices; winding test on consecutive triangles; format 1 depth made on the fly, other
// formats take z unchanged; row limit.
void fillPolygonIndexed(const int32_t* indices, int count);
// Pool indices; depth by format; green and blue always; no row limit.
void fillPolygonIndexedRGB(const int32_t* indices, int count);
// Pool indices; winding test on the first triangle; depth = invZ (plain z in shadow mode);
// green and blue with MODE_RGB_LIGHT; stops on gRaster.spanAbortFlag.
void fillPolygonTextured(const int32_t* indices, int count);
// Pool indices; first-triangle winding test; formats 1 and 6 only; edges carry x and
// depth * 256 - gRaster.flatDepthBias; stops on gRaster.spanAbortFlag.
void fillPolygonFlat(const int32_t* indices, int count);
// Records; as fillPolygonFlat; projects while gRaster.clippingFlag is set (the reciprocal only for
// formats other than 0).
void fillClippedPolygonFlat(SVertex48* vertices, int count);
// Records, always projected; first-triangle winding test; depth by format; edges carry x,
// shade and depth * 256; drawn with the given span routine; never sent to the driver.
void fillClippedPolygonWithSpan(SVertex48* vertices, int count,
                                void (*span)(int32_t row, SEdge* left, SEdge* right));
