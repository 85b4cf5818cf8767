// set.cpp - the least set: the global set object, its geometry drawing and its polygon test.
#include "sets/set.h"

#include "foundation/gtfo.h"
#include "foundation/standin.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"

CMorvexSet gSet;

namespace {
constexpr int32_t FULL_LIGHT = 0xFFFF; // one light channel of a vertex at full light
}

// STAND-IN: the set's own vertex rotation (through its camera) replaces this.
void CMorvexSet::rotateVerticies(int32_t count, const int32_t* positions) {
    if (count > GLOBAL_VERTEX_COUNT)
        GTFO("CMorvexSet::rotateVerticies - tried to rotate %d vertices, but "
             "GLOBAL_VERTEX_COUNT = %d",
             int(count), GLOBAL_VERTEX_COUNT);
    bool allInside = true;
    for (int32_t i = 0; i < count; ++i) {
        projectPoint(&gVertexPool[i], positions + 3 * i);
        if (isOffScreen(gVertexPool[i])) allInside = false;
    }
    gRenderer->setClipping(allInside ? 0 : 1);
}

// STAND-IN: the set's lighting (its lights, lighting modes, fog and vertex normals) replaces
// this full light.
void CMorvexSet::lightVerticies(int32_t vertexCount, int32_t, const int32_t*, const int32_t*,
                                int32_t, const int32_t*) {
    if (vertexCount > GLOBAL_VERTEX_COUNT)
        GTFO("CMorvexSet::lightVerticies - tried to light %d vertices, but "
             "GLOBAL_VERTEX_COUNT = %d",
             int(vertexCount), GLOBAL_VERTEX_COUNT);
    if (gRenderer->getShadowMode()) return;
    for (int32_t i = 0; i < vertexCount; ++i) {
        SVertex48& v = gVertexPool[i];
        v.shade = v.lightGreen = v.lightBlue = FULL_LIGHT;
        v.fog = 0;
    }
}

// STAND-IN: the set's polygon drawing (its game-state checks and mirror path) replaces this.
void CMorvexSet::drawPolygons(const int32_t* polys, int32_t count, int32_t mode) {
    gRenderer->drawFaceList(polys, count, mode);
}

// STAND-IN: the set's face drawing (with its mirror path) replaces this.
void CMorvexSet::drawFaces(const int32_t* faces, int32_t count) {
    constexpr int FACE_WORDS = FACE_CORNERS + 4 * FACE_TEX_STRIDE;
    for (int32_t i = 0; i < count; ++i) gRenderer->drawDepthFace(faces + i * FACE_WORDS);
}

// STAND-IN: the set's triangle drawing (its mirror path and the game's no-draw flag) replaces this.
void CMorvexSet::drawTriangles(const int32_t* faces, int32_t count) {
    for (int32_t i = 0; i < count; ++i) gRenderer->drawDepthPoly(faces + i * SET_TRIANGLE_WORDS);
}

// STAND-IN: the set's polygon test (with its mirror path) replaces this.
int CMorvexSet::drawPolygon(const int32_t* face) { return gRenderer->isFaceVisible(face); }

// STAND-IN: the set file reader replaces this.
void CMorvexSet::load(const char*) { noteStandIn("CMorvexSet::load"); }

// STAND-IN: the set's file list writer replaces this.
void CMorvexSet::geomName(std::FILE*) { noteStandIn("CMorvexSet::geomName"); }
