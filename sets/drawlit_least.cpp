// drawlit_least.cpp - the set's lit triangle route in its least form: straight to the renderer.
#include "raster/renderer.h"
#include "sets/set.h"

// STAND-IN: the set's lit triangle drawing (the game's no-draw flag and the environment-mapped
// form) replaces this.
void CMorvexSet::drawLitTriangles(const SPackedTriangle* triangles, int32_t count, int32_t shade) {
    gRenderer->morvexGZTriangleList(triangles, count, shade);
}
