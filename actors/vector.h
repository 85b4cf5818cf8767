// vector.h - CVector, the float vector of points, directions and angle vectors, under the actor
// framework's name; the type lives in foundation/vecmath.h with the other shared maths types.
#pragma once

#include "foundation/vecmath.h"
