// set.cpp - the least set: the global set object and its polygon test.
#include "sets/set.h"

#include "raster/renderer.h"

CMorvexSet gSet;

int CMorvexSet::drawPolygon(const int32_t* face) { return gRenderer->isFaceVisible(face); }
