// boxclip.h - clipping a triangle against an axis-aligned box, and the free-standing clip
// utility that hands the result out as a polygon or as a fan of triangles.
//
// The box is closed: a point exactly on one of its planes is inside. The six planes are clipped
// in the order y <= maximum.y, y >= minimum.y, x <= maximum.x, x >= minimum.x, z >= minimum.z,
// z <= maximum.z; a crossing point gets the plane's coordinate exactly. A result is valid until
// the next clip with the same clipper. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

class CMorvexTriangle;

constexpr int CLIP_BUFFER_POINTS = 16;
constexpr int CLIP_STAGES = 7; // the input and one output per plane
constexpr int CLIP_MAX_TRIANGLES = 8;

// Outcode bits of a point against a box.
constexpr uint32_t BOX_OUT_X_HIGH = 1;
constexpr uint32_t BOX_OUT_Y_HIGH = 2;
constexpr uint32_t BOX_OUT_Z_HIGH = 4;
constexpr uint32_t BOX_OUT_X_LOW = 8;
constexpr uint32_t BOX_OUT_Y_LOW = 16;
constexpr uint32_t BOX_OUT_Z_LOW = 32;

uint32_t boxOutcode(const CVector& p, const CVector& minimum, const CVector& maximum);

// The seven point buffers of one clipper and their counts.
class CBoxClipper {
public:
    // Clips the triangle (three corners) to the box. True when a polygon of at least three
    // corners is left (result()/resultCount()).
    bool clip(const CVector* corners, const CVector& minimum, const CVector& maximum);
    // True when the triangle overlaps the closed box (it is inside, or every plane leaves at
    // least three corners).
    bool overlaps(const CVector* corners, const CVector& minimum, const CVector& maximum);
    const CVector* result() const { return mPoints[mResult]; }
    int resultCount() const { return mCount[mResult]; }

private:
    // Runs the six planes; the last stage's buffer, or -1 when a stage left fewer than three.
    int clipStages(const CVector& minimum, const CVector& maximum);

    CVector mPoints[CLIP_STAGES][CLIP_BUFFER_POINTS];
    int mCount[CLIP_STAGES] = {};
    int mResult = 0;
};

// The clip buffers of the cube code (cutting into cubes and the voxel tests).
extern CBoxClipper gCubeClipper;

// The free-standing utility (its own clipper, and eight triangle records for the fan).
// 1 when a polygon of at least three corners is left, else 0. triangle: nine floats.
int clipTriangleToBox(const float* triangle, const CVector& minimum, const CVector& maximum);
int getClippedVertexCount();
const CVector* getClippedVertices();
// Result corners - 2, at least 0.
int getClippedTriangleCount();
// The first getClippedTriangleCount() records filled as the fan (0, i + 1, i + 2) with planes.
CMorvexTriangle* getClippedTriangles();
