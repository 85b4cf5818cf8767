// cylinderquery.h - SIntersectXZCylinder, the set's query record of a vertical cylinder swept
// horizontally, as the world geometry reads and writes it (world units, floats).
//
// STAND-IN: the set's collision and ray query records complete this least form.
#pragma once

struct SIntersectXZCylinder {
    float t;              // best fraction of the move so far; 1.01 after set-up
    float push[3];        // on a hit: from the contact point to the axis at contact (y = 0)
    float startX, startZ; // the cylinder's axis at the start of the move
    float moveX, moveZ;   // the horizontal move
    float radius;
    float top, bottom;                    // vertical extent: bottom < y < top counts
    float startProjection;                // start . move
    float endProjection;                  // start . move + |move|^2 + radius * |move|
    float directionX, directionZ;         // move / |move|, or 0 when |move| = 0
    float edgeX0, edgeZ0, edgeX1, edgeZ1; // the edge being tested
    float edgeT;                          // fraction of the move at which the edge is touched
    float edgePosition;                   // where along the edge (0..1)
    float contactX, contactZ;             // the touching point
};
