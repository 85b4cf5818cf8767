// optimizecube.cpp - optimising the polygons of one world cube in the workspace.
#include "meshopt/optimizecube.h"

#include "shape/reduce.h"

void optimizeCubeGeometry() {
    // STAND-IN: the polygon optimiser runs first on the workspace's fan triangles (with its dump
    // "reduce\cube%04d.txt" and the 0.01 weld of its result); this is its own fallback, which
    // merges coplanar triangles and leaves the points as they are.
    mergePolygons(1.0f, 0, -1);
}
