// clipper.cpp - polygon and segment clipping. The clippers are not built yet: polygons are
// not filled and segment ends are left unchanged.
#include "raster/clipper.h"

void clipAndFillPolygon(int, const int32_t*) {}
void clipAndFillPolygonZ(int, const int32_t*) {}

void clipToPlaneXPos(const SVertex48&, const SVertex48&, SVertex48*) {}
void clipToPlaneXNeg(const SVertex48&, const SVertex48&, SVertex48*) {}
void clipToPlaneYPos(const SVertex48&, const SVertex48&, SVertex48*) {}
void clipToPlaneYNeg(const SVertex48&, const SVertex48&, SVertex48*) {}
