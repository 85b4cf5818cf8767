// boundingbox.h - CBoundingBox3D, the axis-aligned box of six floats (minimum x, y, z, then
// maximum x, y, z, world units), as far as the scene layer uses it: the segment test.
//
// STAND-IN: the actor framework's box operations (clear, points, corners, overlap, visibility,
// screen height, drawing) complete this type.
#pragma once

#include "actors/vector.h"

class CBoundingBox3D {
public:
    // The fraction 0..1 along start .. start + delta at which the segment enters the box (a slab
    // test on the segment, not an endless ray; the bounds are closed); 0 when the start lies
    // inside, with normal (when given) -delta normalised or zero; -1.0 when it misses. On an
    // entry the normal is the unit vector of the face entered, pointing out of the box.
    float intersectLine(const CVector& start, const CVector& delta, CVector* normal) const;

    CVector minimum;
    CVector maximum;
};
