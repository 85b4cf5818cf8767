// reduce.h - batch clean-up of the shape editor's workspace: welding points that lie within a
// tolerance of each other, merging adjacent nearly coplanar triangles into convex quads, and the
// helpers both use (duplicate and degenerate polygon removal, small geometry measures).
//
// Verbosity of the two batch tools: above 0 interactive, 0 a result screen without a wait,
// below 0 silent. The world geometry and the polygon optimiser run them silently:
// reduceVertices (0.01, -1.0, -1) and mergePolygons (1.0, 0, -1). Main thread only.
#pragma once

#include <cstdint>

#include "shape/design.h"

// Welds points closer than tol on every axis (strictly) into the one that comes first in x
// order, repeating until a round removes no point, then removes triangles left with two equal
// indices. With angle >= 0 two points weld only when the last polygons using them have normals
// within angle degrees.
void reduceVertices(float tol, float angle, int verbosity);
// Merges pairs of triangles that share an edge, have equal second texture names (and, with
// samePart, equal parts) and plane normals within tol degrees into convex quads, until a round
// merges nothing; duplicates, degenerates and unused points are removed before and after. The
// planes are the stored ones (designComputeNormals first).
void mergePolygons(float tol, int samePart, int verbosity);

// Deletes every later polygon that lists the same indices in the same order as an earlier one
// of the same vertex count (and, with samePart, the same part).
void designRemoveDuplicatePolygons(int samePart);
// Removes repeated indices from every polygon (the first occurrence of the repeated index goes);
// a polygon left with fewer than 3 vertices is deleted.
void designRemoveDegenerates();
// Deletes every triangle with two equal indices.
void designRemoveDegenerateTriangles();
// Joins triangle b into triangle a (they share an edge) when the quad is flat and convex
// (angle sum at least 359.5 degrees); b is deleted. Otherwise nothing changes.
void designMergeTriangles(int32_t a, int32_t b);

// 1 when exactly two index pairs of the two vertex lists match.
int designShareEdge(const int32_t* first, int32_t firstCount, const int32_t* second,
                    int32_t secondCount);
// acos clamped: -1 or less gives pi, 1 or more gives 0.
double designSafeAcos(double x);
// Angle in degrees between the stored plane normals of two polygons.
double designNormalAngle(const SDesignPolygon& a, const SDesignPolygon& b);
// 1 when the stored plane normals of two polygons have a dot product of at least cosine.
int designNormalsWithin(const SDesignPolygon& a, const SDesignPolygon& b, double cosine);
// Sum over the polygon's corners of the angle at each corner, in degrees (360 for a flat convex
// polygon; less for a concave or folded one). A corner with a zero-length side counts 90.
double designAngleSum(const SDesignPolygon& polygon);
// Angle at point b between points a and c, in degrees.
double designCornerAngle(int32_t a, int32_t b, int32_t c);
