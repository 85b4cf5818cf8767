// boundingbox.h - CBoundingBox3D, the axis-aligned box, under the actor framework's name; the
// type lives in foundation/vecmath.h with the other shared maths types.
#pragma once

#include "foundation/vecmath.h"
