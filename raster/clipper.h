// clipper.h - polygon and segment clipping against the view pyramid -z <= x <= z,
// -z <= y <= z, z > 0 in camera space (the view rotation is pre-scaled, so no near plane is
// needed: the pyramid's sides meet at the eye).
//
// Polygons arrive as corner counts and vertex-pool indices (pipeline3d.h). A polygon with a
// vertex outside the view is cut by Sutherland-Hodgman against x = z, x = -z, y = z, y = -z in
// that order (a vertex exactly on a plane counts as outside and is replaced by an intersection
// at the same place); new vertices interpolate every attribute of their clipper and carry the
// screen-x word -1, so that the scan converter projects them. The result is written as whole
// 48-byte records into one shared output array, valid until the next clipper call, and every
// output vertex lies on or inside the pyramid.
//
// Three clippers:
// - first (clipPolygon): position, u, v, shade, fog; at most 16 input vertices and 12 new ones
//   (fatal beyond); optional far plane;
// - RGB (clipPolygonRGB): the same plus green and blue light; more than 16 input vertices, or a
//   pass that would need more than CLIP_OUTPUT_SIZE records, draws nothing;
// - second (clipPolygonFlat): position, and the shade with MODE_GOURAUD; no trivial reject;
//   the same limits as the RGB clipper.
// Main thread only.
#pragma once

#include <cstdint>

#include "raster/pipeline3d.h"

constexpr int CLIP_OUTPUT_SIZE = 32;     // records of the output and work arrays
constexpr int CLIP_POOL_SIZE = 12;       // new vertices of one polygon in the first clipper
constexpr int MAX_CLIP_VERTICES = 16;    // input vertices a clipper takes

// The clipped polygon and its vertex count.
extern SVertex48 gClipVertices[CLIP_OUTPUT_SIZE];
extern int32_t gClipVertexCount;

// With gRaster.clippingFlag (rastersettings.h) clear, scan-converts the indices directly
// (fillPolygonIndexed); otherwise clips with the first clipper and fills the result
// (fillClippedPolygon) when it has 3 or more vertices.
void clipAndFillPolygon(int count, const int32_t* indices);
// The same with the RGB clipper and the RGB converters.
void clipAndFillPolygonZ(int count, const int32_t* indices);

// The first clipper. 0: the output holds a polygon to be scan-converted; 1: nothing more to do
// (rejected, clipped away to 2 vertices or fewer, or sent to the hardware driver). The output
// count is set in every case but the driver's. Fatal: "Too many poly verticies : %d" (more than
// 16 vertices to clip, or fewer than 0), "Ran out of clipped verts!" (a 13th new vertex).
int clipPolygon(int count, const int32_t* indices);
// The RGB clipper; results as clipPolygon.
int clipPolygonRGB(int count, const int32_t* indices);
// The second clipper; the caller scan-converts the output when it holds 3 or more vertices.
void clipPolygonFlat(int count, const int32_t* indices);

// The next record of the first clipper's pool of new vertices (refilled for every polygon).
SVertex48* allocClipVertex();

// Far clipping distance (z, 16.16) of the first clipper; 0 means none (the default).
void setFarClip(int32_t z);
int32_t getFarClip();

// Intersection of the segment from the inside vertex toward the outside vertex with one plane,
// written to out (which may be either end itself). t = d(in) / (d(in) - d(out)) as a 1.31
// fraction with the signed plane distances; each interpolated attribute is
// in + ((out - in) * t) >> 31. The clipped coordinate is set onto the plane; the screen-x word
// becomes -1. The first family interpolates u, v, shade and fog (and serves the 3D line).
void clipToPlaneXPos(const SVertex48& inside, const SVertex48& outside, SVertex48* out); // x = z
void clipToPlaneXNeg(const SVertex48& inside, const SVertex48& outside, SVertex48* out); // x = -z
void clipToPlaneYPos(const SVertex48& inside, const SVertex48& outside, SVertex48* out); // y = z
void clipToPlaneYNeg(const SVertex48& inside, const SVertex48& outside, SVertex48* out); // y = -z
void clipToPlaneFar(const SVertex48& inside, const SVertex48& outside, SVertex48* out);  // z = far
// The RGB family: also green and blue.
void clipToPlaneXPosRGB(const SVertex48& inside, const SVertex48& outside, SVertex48* out);
void clipToPlaneXNegRGB(const SVertex48& inside, const SVertex48& outside, SVertex48* out);
void clipToPlaneYPosRGB(const SVertex48& inside, const SVertex48& outside, SVertex48* out);
void clipToPlaneYNegRGB(const SVertex48& inside, const SVertex48& outside, SVertex48* out);
// The second family: position, and the shade only when the mode word has MODE_GOURAUD.
void clipToPlaneXPosFlat(const SVertex48& inside, const SVertex48& outside, SVertex48* out);
void clipToPlaneXNegFlat(const SVertex48& inside, const SVertex48& outside, SVertex48* out);
void clipToPlaneYPosFlat(const SVertex48& inside, const SVertex48& outside, SVertex48* out);
void clipToPlaneYNegFlat(const SVertex48& inside, const SVertex48& outside, SVertex48* out);
