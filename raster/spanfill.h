// spanfill.h - the span routines and the three rasteriser settings every polygon drawer sets
// before it hands a polygon on: the mode word, the vertex format and the span routine.
//
// A span routine draws one horizontal run of one polygon row. The scan converters call the
// current routine once per row with the row number and the polygon's two edge records at that
// row. Contract of every routine:
// - the edge with the smaller x (compared unsigned) is the left one; xl = left.x >> 16,
//   xr = right.x >> 16, n = xr - xl; n <= 0 draws nothing; pixels xl .. xr - 1 are drawn
//   (spanTexturedZTest and spanShadowTextured draw xl .. xr, n + 1 pixels);
// - every interpolated value starts at the left edge's value and steps per pixel by
//   (right - left) x R[n + 1], the high 32 bits of the signed 64-bit product (R is the screen's
//   reciprocal table), so spans are at most 1598 pixels long (longer ones draw nothing);
// - pixels are written through the screen's row tables without clipping: the scan converters
//   and clippers keep every span inside the window;
// - the routine keeps no state between calls except the counters of the counting routines.
//
// Z buffer: one signed 32-bit value per pixel, larger = nearer, 0 = nothing drawn. A depth
// equal to the stored value passes every test on the 32-bit Z buffer. In shadow mode the target
// is the frame buffer used as a 16-bit depth map of plain depth (smaller = nearer).
//
// Frame formats: the fillers named ...32 and the 32-bit-only routines (spanFlatColorZ,
// spanTexturedZTest, spanTrueColorTextured, spanPerspectiveTextured) write 32-bit pixels; the
// fillers named ...16 write 16-bit pixels. A routine never writes a colour pixel into a frame of
// another depth: there it makes only its depth tests and depth writes (so at 8 bits per pixel a
// 3D polygon writes no colour pixel). Main thread only.
#pragma once

#include <array>
#include <cstdint>

#include "raster/rastersettings.h"
#include "raster/scanconvert.h"

// ---------------------------------------------------------------------------------------------
// The mode word's bits (gRaster.modeWord, rastersettings.h: one int, set per polygon)
// ---------------------------------------------------------------------------------------------
constexpr int32_t MODE_TEXTURED = 1;        // colour from the current texture (opaque path)
constexpr int32_t MODE_TRANSLUCENT = 2;     // translucent path (also whenever the current
                                            // texture has an opacity map)
constexpr int32_t MODE_GOURAUD = 4;         // interpolate the single shade value
constexpr int32_t MODE_FOG = 8;             // opaque path: mix toward the fog colour
constexpr int32_t MODE_FLAT = 16;           // one light level from the flat shade
constexpr int32_t MODE_BLEND_FRAME = 32;    // translucent, no opacity map: blend with the
                                            // frame pixel; without it the destination is black
constexpr int32_t MODE_ZTEST = 64;          // draw only where depth >= stored (signed)
constexpr int32_t MODE_ZWRITE = 128;        // store the pixel's depth
constexpr int32_t MODE_VERTEX_ALPHA = 256;  // translucent: alpha from the edges
constexpr int32_t MODE_RGB_LIGHT = 512;     // separate red, green and blue light; takes
                                            // precedence over MODE_GOURAUD; untextured = white
constexpr int32_t MODE_DEPTH_ONLY = 128;    // the mode word exactly 128: depth only, no test

// ---------------------------------------------------------------------------------------------
// Drawing state shared by the renderer object, the scan converters and the span routines
// ---------------------------------------------------------------------------------------------
// The mode word, the vertex format, the span routine and their companions are the rasteriser
// settings, one record: gRaster (rastersettings.h).

// The lane table: entry i holds i in each of the three colour lanes and 0 in the fourth
// (four 16-bit lanes, lane k in bits 16k .. 16k + 15, weighting byte k of a colour word).
extern const std::array<uint64_t, 256> gLaneTable;

// ---------------------------------------------------------------------------------------------
// Choosing and calling the routine
// ---------------------------------------------------------------------------------------------

// The face drawers' choice: with the program-wide MMX flag the full filler of the screen depth
// (spanFillMMX32 at 32 bits per pixel, spanFillMMX16 otherwise), without it the plain filler
// (spanFillSimple32 or spanFillSimple16).
void chooseFillSpanRoutine();
// The full filler of the screen depth (the renderer's "MMX filler").
SpanRoutine fullFillerForScreen();
// The widest vectors (in bytes: 64, 32, 16, or 0 for the narrowest path) that the full fillers
// may use: 64 for the C library's fill of flat-colour spans (below it, 16-byte stores), and 32
// for the opaque spans' 8-pixel loop; the default 64 lets each processor take its widest. Tests
// lower it to reach every path.
void limitSpanVectors(int bytes);

// Calls the current span routine (the scan converters' call).
void callSpanFunc(int32_t row, SEdge* left, SEdge* right);
// The same with explicit arguments (kept for completeness; nothing calls it).
void callSpanFuncWithArgs(int32_t row, SEdge* left, SEdge* right);

// ---------------------------------------------------------------------------------------------
// The span routines
// ---------------------------------------------------------------------------------------------

// Full fillers: texture, light, fog, blend and depth-test as the mode word says.
void spanFillMMX32(int32_t row, SEdge* a, SEdge* b);
void spanFillMMX16(int32_t row, SEdge* a, SEdge* b);
// Plain fillers: depth-only for mode 128; nothing when translucent or the texture has an opacity
// map; otherwise Z test, unlit texel (index 0 drawn) or the colour word, Z write.
void spanFillSimple32(int32_t row, SEdge* a, SEdge* b);
void spanFillSimple16(int32_t row, SEdge* a, SEdge* b);

// Z buffer only.
void spanDepthTestWrite(int32_t row, SEdge* a, SEdge* b);   // depth >= stored: store depth
void spanDepthWrite(int32_t row, SEdge* a, SEdge* b);       // store depth >> 8, no test
// 32-bit frame.
void spanFlatColorZ(int32_t row, SEdge* a, SEdge* b);       // depth >> 8 >= stored: store it,
                                                            // write the colour word
void spanTexturedZTest(int32_t row, SEdge* a, SEdge* b);    // depth >= stored: texel; n + 1
void spanTrueColorTextured(int32_t row, SEdge* a, SEdge* b);// 32-bit texel data, no depth
void spanPerspectiveTextured(int32_t row, SEdge* a, SEdge* b); // vertex format 3, 16-pixel
                                                               // segments, Z test and write
// 16-bit depth map (shadow mode).
void spanShadowDepth(int32_t row, SEdge* a, SEdge* b);      // (depth >> 8) < stored: store
void spanShadowFlat(int32_t row, SEdge* a, SEdge* b);       // stored != 0: min(d >> 8, 0xFFFF)
void spanShadowTextured(int32_t row, SEdge* a, SEdge* b);   // opaque texel and depth < stored:
                                                            // store depth; n + 1 pixels
// Counting (write nothing).
void spanVisibleSample(int32_t row, SEdge* a, SEdge* b);       // even rows, every other pixel
void spanShadowVisibleSample(int32_t row, SEdge* a, SEdge* b); // the same on the depth map
void spanCountVisible(int32_t row, SEdge* a, SEdge* b);        // every pixel, no early stop
