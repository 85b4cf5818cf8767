// obstacles.cpp - the dynamic obstacles of the world geometry: removing them all.
#include "scene/world/raytrace.h"
#include "sets/pathmap.h"
#include "sets/set.h"

void CMorvexSet::clearObstacles() {
    gRaytrace.resetVoxels();
    invalidateAllPathMaps();
}
