// partmatch.h - matching a deformable model's triangles to the faces of a segmented scene of the
// same model: each model triangle takes the segmented face whose corners lie within 0.2 units of
// its own (in some rotation) with the lowest score, a better-scoring triangle taking a face from
// a worse one, which then looks again. Used by the part determination of the model build (and
// its benchmark). Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/vecmath.h"

constexpr int32_t SEG_FACE_TRIANGLE = 3; // kind of a segmented face that takes part
constexpr int32_t SEG_FACE_DROPPED = 0;  // kind of a dropped duplicate
constexpr float PART_MATCH_REACH = 0.2f; // units per axis within which corners pair
constexpr double PART_MATCH_NO_SCORE = 1.0e30;

// One face of the segmented scene.
struct SSegFace {
    int32_t kind;       // SEG_FACE_TRIANGLE or SEG_FACE_DROPPED
    int32_t part;       // the part whose run holds it
    int32_t match;      // the model triangle matched to it, -1 none
    int32_t material;   // index into the scene's texture list
    int32_t index[3];   // corner vertex indices into the scene's vertices
    int32_t u[3], v[3]; // texture coordinates x 65536, truncated
    CVector normal;     // unit normal, (0, 0, 0) for a degenerate face
};

// One model triangle: its corners in model space and its unit normal.
struct SModelTri {
    CVector corner[3];
    CVector normal;
};

// The unit normal of cross(b - a, c - b); (0, 0, 0) when that has no length.
CVector partMatchNormal(const CVector& a, const CVector& b, const CVector& c);

// The score of pairing face corner j with triangle corner (r + j) mod 3 for rotation r: weight
// times the sum of the cubed squared distances; negative when some pair is farther than
// PART_MATCH_REACH on an axis.
double partMatchScore(const SModelTri& tri, const CVector* faceCorners, int rotation,
                      double weight);

// Matches every model triangle in order (faces' match fields are set, -1 where none; every face
// must start with match -1). progress, when set, is called with (triangle, triangle count).
void matchModelTriangles(std::vector<SSegFace>& faces, const std::vector<CVector>& sceneVerts,
                         const std::vector<SModelTri>& tris,
                         void (*progress)(int32_t done, int32_t total));
