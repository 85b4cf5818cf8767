// optimizecube.h - optimising the polygons of one world cube in the shape editor's workspace.
#pragma once

// Merges the workspace's polygons in place (mergePolygons (1.0, 0, -1)); every polygon keeps
// the texture names of the pieces it came from. No result.
void optimizeCubeGeometry();
