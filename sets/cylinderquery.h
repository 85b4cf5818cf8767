// cylinderquery.h - SIntersectXZCylinder, the set's query record of a vertical cylinder swept
// horizontally, as the world geometry and the actors read and write it (world units, floats).
#pragma once

#include "foundation/vecmath.h"

struct SIntersectXZCylinder {
    float t;        // fraction of the move at first contact so far; 1.01 after set-up
    CVector normal; // on a hit: from the contact point to the axis at contact (y = 0)
    float x, z;     // the cylinder's axis at the start of the move
    float dx, dz;   // the horizontal move
    float radius;
    float top, bottom; // absolute vertical extent: bottom < y < top counts
    float startDotDir; // x dx + z dz
    float reachDotDir; // startDotDir + |d| (|d| + radius)
    float dirX, dirZ;  // the move normalised, or 0 when the move is zero
    // The triangle test's working words.
    float edgeX0, edgeZ0, edgeX1, edgeZ1; // the edge being tested
    float edgeT;                          // fraction of the move at which the edge is touched
    float edgePosition;                   // where along the edge (0..1)
    float contactX, contactZ;             // the touching point
};
