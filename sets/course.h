// course.h - CCourse, a course (a path with timed positions and orientations) read from a ".pth"
// file of the data folder. Constructed and destroyed around one use. Main thread only.
#pragma once

#include "foundation/vecmath.h"

class CCourse {
public:
    // Reads the course data\<name>.
    void load(const char* name);
    // The placement on the course at `time` seconds: a position (world units) and an
    // orientation (pitch x, heading y, bank z, radians).
    void getPosition(float time, CVector& position, CVector& angles) const;
};
