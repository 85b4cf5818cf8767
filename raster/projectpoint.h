// projectpoint.h - transforming and projecting single points into vertex-pool records.
//
// The point is three ints in the current frame's fixed-point units (world units x 256 at the
// top level); the view rotation (gView.matrix) is pre-scaled by the projection, so the view is
// the pyramid -z <= x <= z, -z <= y <= z, z > 0. Main thread only.
#pragma once

#include <cstdint>

#include "raster/pipeline3d.h"

// d = point - eye, carried into camera space by the view rotation and stored in x, y, z. A
// point outside the view gets the outcode in screenX (bit 31 plus OUTCODE_* flags) and is not
// projected; one inside gets invZ = 0x7FFFFFFF / z and screenX, screenY (16.16) through the
// current window's projection. A point on a side plane (x == z) is inside.
void projectPoint(SVertex48* vertex, const int32_t* point);
// The same with d = point - the view position.
void projectVertex(SVertex48* vertex, const int32_t* point);
