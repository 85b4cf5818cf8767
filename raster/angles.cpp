// angles.cpp - the pitch and heading of a float direction vector.
#include "raster/angles.h"

#include <cmath>

void vectorToAngles(CVector& out, const CVector& direction) {
    const float x = direction.x;
    const float y = direction.y;
    const float z = direction.z;
    out.z = 0.0f;
    if (x == 0.0f && z == 0.0f) { // also true for -0.0
        out.y = 0.0f;
        out.x = y <= 0.0f ? 1.57079632675f : -1.57079632675f;
        return;
    }
    out.y = std::atan2(x, z);
    out.x = -std::atan2(y, std::sqrt(x * x + z * z));
}
