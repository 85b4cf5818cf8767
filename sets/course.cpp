// course.cpp - CCourse, the least course.
#include "sets/course.h"

// STAND-IN: the course system's reader of ".pth" files replaces this; until then no course is
// read.
void CCourse::load(const char*) {}

// STAND-IN: the course system's placement along the course replaces this; until then every
// course places at the origin without a turn.
void CCourse::getPosition(float, CVector& position, CVector& angles) const {
    position = CVector(0.0f, 0.0f, 0.0f);
    angles = CVector(0.0f, 0.0f, 0.0f);
}
