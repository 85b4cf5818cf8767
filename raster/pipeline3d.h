// pipeline3d.h - the fixed-point 3D primitive pipeline: the transformed vertex record and its
// global pool, the face record, the facing test, projection into the pool, shade level and
// record colours, the face drawer and the clipped 3D line.
//
// Everything here is global state used on the main thread only. A drawer sets the rasteriser
// settings (mode word, vertex format, span routine; see spanfill.h), the colour and the shade,
// then hands a corner count and pool indices to a clipper (clipper.h).
#pragma once

#include <cstdint>

#include "raster/driverabi.h"
#include "raster/rastersettings.h"

// The transformed vertex SVertex48 (48 bytes) is defined with the driver interface, which
// hands pool vertices to a hardware driver as they are.

// Outcode flags held in screenX while a vertex is not projected. OUTCODE_OUTSIDE (bit 31) marks
// the word as an outcode; the clippers give new vertices the word -1 (all bits).
constexpr uint32_t OUTCODE_X_POS = 1;         // x > z
constexpr uint32_t OUTCODE_X_NEG = 2;         // x < -z
constexpr uint32_t OUTCODE_Y_POS = 4;         // y > z
constexpr uint32_t OUTCODE_Y_NEG = 8;         // y < -z
constexpr uint32_t OUTCODE_BEHIND = 0x10;     // z <= 0
constexpr uint32_t OUTCODE_OUTSIDE = 0x80000000u;

// True when the vertex's screenX word holds an outcode instead of a screen position.
inline bool isOffScreen(const SVertex48& v) {
    return (static_cast<uint32_t>(v.screenX) & OUTCODE_OUTSIDE) != 0;
}

// The global vertex pool, shared by every drawer of a frame. Entries are valid until the next
// drawer projects into the same slots. The last two entries are the 3D line drawer's scratch.
constexpr int GLOBAL_VERTEX_COUNT = 20000;
constexpr int LINE_SCRATCH_A = 19998;
constexpr int LINE_SCRATCH_B = 19999;
extern SVertex48 gVertexPool[GLOBAL_VERTEX_COUNT];

// Face record: an array of 32-bit words (also the form used in display lists).
//   word 0 record type, word 1 corner count n, words 2..4 the plane normal a, b, c (a unit vector
//   scaled by 65535), word 5 the plane distance d = normal . first corner (same scale), then
//   either n pool indices (plain faces) or n triples (pool index, u, v) (textured faces).
// A plane as taken by isFacing is the four words a, b, c, d (face + FACE_NORMAL_A).
constexpr int FACE_TYPE = 0;
constexpr int FACE_COUNT = 1;
constexpr int FACE_NORMAL_A = 2;
constexpr int FACE_NORMAL_B = 3;
constexpr int FACE_NORMAL_C = 4;
constexpr int FACE_DISTANCE = 5;
constexpr int FACE_CORNERS = 6;
constexpr int FACE_TEX_STRIDE = 3;   // words per corner of a textured face (index, u, v)

// Line colour table: the screen colour index used for a non-negative record colour c (< 16).
constexpr int LINE_COLOR_COUNT = 16;
extern const int32_t kLineColorTable[LINE_COLOR_COUNT];

// --- Pipeline state ------------------------------------------------------------------------
// The shade, shade level, grey word and additive flag are fields of the rasteriser settings,
// gRaster (rastersettings.h).
extern int32_t gRecordColor;     // current record colour (primColor): palette index, negative
                                 // literal index, or a pixel value for a true-colour record
extern int32_t gModelPosition[3];   // world 16.16, last set by setModelPosition
extern uint32_t gFacesTested;    // statistics: faces passed to isFacing

// --- Projection into the pool --------------------------------------------------------------
// Transforms a model-space point (three ints in the current frame's units) into pool entry
// slot and projects it (projectPoint).
void transformByMatrix(int slot, const int32_t* point);
// Outcode test and projection of a record whose camera x, y, z are set (see OUTCODE_*):
// z <= 0 gives screenX 0x80000010; any other outcode 0x80000000 | bits; otherwise invZ,
// screenX and screenY are set.
void computeClipFlags(SVertex48* vertex);
void clipFlagsForSlot(int slot);
// Projection of a pool entry known to have z > 0, without the outcode test.
void projectPoolVertex(int slot);

// --- Faces ---------------------------------------------------------------------------------
// 1 when the face plane (a, b, c, d) faces the eye, or when the screen winding test is on, or
// when the plane is all zero; else 0. Counts the call in gFacesTested.
int isFacing(const int32_t* plane);
// Record {1, x, y, z}: model position := (x, y, z); eye := viewPosition - (x, y, z).
// Returns the address after the record.
const int32_t* setModelPosition(const int32_t* record);
// Record {20, m}: each eye component *= m (16.16). Returns the address after the record.
const int32_t* setMagnify(const int32_t* record);
// Record {10, c}: sets the current record colour (a true-colour c, bit 31 set and bit 30 clear,
// becomes the screen's pixel value of its components). Returns the address after the record.
const int32_t* primColor(const int32_t* record);
// Negative colour: its absolute value replicated into the four bytes; otherwise 0xFFFFFFFF.
uint32_t colourFromShade(int32_t colour);
// gRaster.shade := computeShade of the face's plane normal.
void shadeFromPlane(const int32_t* face);
// Level 0..0xFFFF (full level 0xFFFF): L = level >> 8; negative gives 0, above 0xFFFF 255.
void setShadeLevel(int32_t level);
void setAdditiveFlag(int32_t flag);
// When the face (plain corner indices) faces the eye: chooses the span routine, sets the mode
// word, the flat shade for MODE_FLAT, the vertex format (5 with perspective, else 1 with a depth
// test or write, else 0) and fills the corners through clipAndFillPolygonZ.
void drawPrimFace(const int32_t* face, int32_t mode, int32_t perspective);
// Plane of a face from its first three corners. points: model points, three ints each.
// computeFacePlane truncates toward zero (plain corner indices); computeTexFacePlane rounds to
// nearest (corners are (index, u, v) triples).
void computeFacePlane(const int32_t* points, int32_t* face);
void computeTexFacePlane(const int32_t* points, int32_t* face);

// --- Lines ---------------------------------------------------------------------------------
// Screen current colour := -c for a negative record colour c, else kLineColorTable[c]; a record
// colour of 16 or more (a true-colour record) has no line colour and leaves the colour as is.
void primLineColorFromIndex();
// Record {22, n, n pool indices}: n - 1 segments in the line colour. Returns the address after.
const int32_t* primLineList(const int32_t* record);
// Clips the camera-space segment to the view pyramid and draws its visible part in the screen's
// current colour. Uses pool entries LINE_SCRATCH_A and LINE_SCRATCH_B.
void draw3DLine(SVertex48 a, SVertex48 b);
void draw3DLineIdx(int indexA, int indexB);
