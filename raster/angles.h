// angles.h - the pitch and heading of a float direction vector.
#pragma once

#include "foundation/vecmath.h"

// Writes the angle vector of direction (radians): bank (z) 0, heading (y) = atan2(x, z), pitch
// (x) = -atan2(y, sqrt(x*x + z*z)). A vertical direction (x and z both zero, either sign) gets
// heading 0 and pitch +1.57079632675 when y <= 0, -1.57079632675 when y > 0.
void vectorToAngles(CVector& out, const CVector& direction);
