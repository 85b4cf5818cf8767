// clipper.h - polygon and segment clipping against the view pyramid -z <= x <= z,
// -z <= y <= z, z > 0 in camera space.
//
// Polygons arrive as corner counts and vertex-pool indices (pipeline3d.h). The polygon
// clippers and the scan converters are not built yet: until they are, a polygon handed here is
// not filled and a segment end is left where it is (so a 3D line with an end outside the view
// draws nothing). Main thread only.
#pragma once

#include <cstdint>

#include "raster/pipeline3d.h"

// Clips the polygon (textured or Gouraud attributes) and fills it with the span routine.
void clipAndFillPolygon(int count, const int32_t* indices);
// The same with separate red, green and blue light.
void clipAndFillPolygonZ(int count, const int32_t* indices);

// Intersection of the segment from the inside vertex toward the outside vertex with one side
// plane; every interpolated field follows. out may be the outside vertex itself.
void clipToPlaneXPos(const SVertex48& inside, const SVertex48& outside, SVertex48* out); // x = z
void clipToPlaneXNeg(const SVertex48& inside, const SVertex48& outside, SVertex48* out); // x = -z
void clipToPlaneYPos(const SVertex48& inside, const SVertex48& outside, SVertex48* out); // y = z
void clipToPlaneYNeg(const SVertex48& inside, const SVertex48& outside, SVertex48* out); // y = -z
