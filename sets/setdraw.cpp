// setdraw.cpp - the routes by which the world geometry and the actors hand geometry to the
// renderer: through the mirror clipper inside a mirror pass, suppressed while the game asks, and
// environment-mapped on the background picture while the game's environment-map mode is on.
#include <cmath>
#include <cstring>

#include "game/game.h"
#include "props/glass.h"
#include "raster/displaylist.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/fog.h"
#include "sets/set.h"

namespace {
constexpr int FACE_WORDS = FACE_CORNERS + 4 * FACE_TEX_STRIDE; // a 72-byte face record
constexpr int32_t HALF = 0x8000;
constexpr int32_t WRAP = 0x10000;
constexpr int32_t OPAQUE_SHADE = 65000; // above it the mapped face is drawn opaque and lit

STextureRef sBackgroundTexture = {TEXTURE_REF_TYPE, 0, "BACKGND.RAW"};

CGlass* mirrorGlass(CMorvexActor* mirror) { return static_cast<CGlass*>(mirror); }

// The environment-mapped drawing of one list: the shade value and the renderer's state.
struct SEnvironmentPass {
    int32_t shadeValue;
};

SEnvironmentPass beginEnvironmentPass() {
    gRenderer->texture(&sBackgroundTexture);
    SEnvironmentPass pass{0xFFFF};
    if (gGame->enviroMapMode == 2) {
        pass.shadeValue = gRaster.shadeLevel * 256;
    } else {
        gRenderer->setShade(int32_t(int64_t(0xFFFF - gObjectFogLevel) * 0xFFFF / 65536));
        gRenderer->setAdditive(0);
    }
    return pass;
}

// The texture coordinates of one vertex from its normal (16.16 components), brought next to the
// face's first vertex across the texture's wrap, shifted into the pool's 16.16 form.
void mapVertex(int32_t poolIndex, const int32_t normal[3], bool first, int32_t& firstU,
               int32_t& firstV) {
    int32_t u = normal[0] + HALF;
    int32_t v = HALF - normal[1];
    if (first) {
        firstU = u;
        firstV = v;
    } else {
        if (firstU > HALF && u < -HALF) u += WRAP;
        if (firstU < -HALF && u > HALF) u -= WRAP;
        if (firstV > HALF && v < -HALF) v += WRAP;
        if (firstV < -HALF && v > HALF) v -= WRAP;
    }
    gVertexPool[poolIndex].u = int32_t(uint32_t(u) << 8);
    gVertexPool[poolIndex].v = int32_t(uint32_t(v) << 8);
}

// The transformed normal of a pool vertex (16.16 components, rounded); in the lit triangle route
// with zeroNormalTolerance, a vertex without a normal takes the unit direction to the light
// source point instead.
void vertexNormal(int32_t poolIndex, bool towardLight, int32_t out[3]) {
    const int32_t* n = gVertexNormals[poolIndex];
    out[0] = n[0];
    out[1] = n[1];
    out[2] = n[2];
    if (!towardLight || !gSet.zeroNormalTolerance) return;
    if (std::abs(n[0]) >= 1 || std::abs(n[1]) >= 1 || std::abs(n[2]) >= 1) return;
    const int32_t* p = gVertexPositions[poolIndex];
    const double dx = double(gLightSourcePoint.x) * 256.0 - p[0];
    const double dy = double(gLightSourcePoint.y) * 256.0 - p[1];
    const double dz = double(gLightSourcePoint.z) * 256.0 - p[2];
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > 0.0)) return;
    out[0] = int32_t(std::lround(dx / length * 65536.0));
    out[1] = int32_t(std::lround(dy / length * 65536.0));
    out[2] = int32_t(std::lround(dz / length * 65536.0));
}

// Draws one mapped face of n pool indices with the given plane (null: none).
void drawMappedFace(const SEnvironmentPass& pass, const int32_t* indices, int n,
                    const int32_t* plane, bool towardLight) {
    int32_t firstU = 0, firstV = 0;
    int32_t poly[FACE_CORNERS + 4] = {0, n, 0, 0, 0, 0};
    if (plane != nullptr) std::memcpy(poly + 2, plane, 4 * sizeof(int32_t));
    for (int c = 0; c < n; ++c) {
        int32_t normal[3];
        vertexNormal(indices[c], towardLight, normal);
        mapVertex(indices[c], normal, c == 0, firstU, firstV);
        poly[FACE_CORNERS + c] = indices[c];
    }
    const int32_t culling = gRenderer->faceCulling;
    if (plane == nullptr) gRenderer->setFaceCulling(0);
    if (pass.shadeValue > OPAQUE_SHADE)
        gRenderer->drawLitTexturedPoly(poly);
    else
        gRenderer->drawTranslucentPolyZ(poly);
    gRenderer->setFaceCulling(culling);
}

bool environmentMapped() { return gGame->enviroMapMode != 0 && !gRenderer->getShadowMode(); }
} // namespace

void CMorvexSet::drawPolygons(const int32_t* polys, int32_t count, int32_t mode) {
    if (gGame->noDraw) return;
    if (environmentMapped()) {
        const SEnvironmentPass pass = beginEnvironmentPass();
        for (int32_t f = 0; f < count; ++f) {
            const int32_t* face = polys + f * FACE_WORDS;
            const int n = face[1] == 4 ? 4 : 3;
            int32_t indices[4];
            for (int c = 0; c < n; ++c) indices[c] = face[FACE_CORNERS + c * FACE_TEX_STRIDE];
            drawMappedFace(pass, indices, n, face + 2, false);
        }
        return;
    }
    if (outlinePass) {
        for (int32_t f = 0; f < count; ++f) {
            const int32_t* face = polys + f * FACE_WORDS;
            const int n = face[1] == 4 ? 4 : 3;
            int32_t poly[FACE_CORNERS + 4] = {0, n, face[2], face[3], face[4], face[5]};
            for (int c = 0; c < n; ++c) poly[FACE_CORNERS + c] = face[FACE_CORNERS + c * FACE_TEX_STRIDE];
            gRenderer->fillPolyWithSpanFunc(poly, fogStampSpan);
        }
    }
    gRenderer->drawFaceList(polys, count, mode);
}

void CMorvexSet::drawLitTriangles(const SPackedTriangle* triangles, int32_t count, int32_t shade) {
    if (gGame->noDraw) return;
    if (environmentMapped()) {
        const SEnvironmentPass pass = beginEnvironmentPass();
        for (int32_t t = 0; t < count; ++t) {
            const int32_t indices[3] = {triangles[t].index[0], triangles[t].index[1],
                                        triangles[t].index[2]};
            drawMappedFace(pass, indices, 3, nullptr, true);
        }
        return;
    }
    gRenderer->morvexGZTriangleList(triangles, count, shade);
}

void CMorvexSet::drawTriangles(const int32_t* faces, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* face = faces + i * SET_TRIANGLE_WORDS;
        if (currentMirror != nullptr)
            mirrorDrawTriangle(mirrorGlass(currentMirror), face);
        else
            gRenderer->drawDepthPoly(face);
    }
}

void CMorvexSet::drawFaces(const int32_t* faces, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const int32_t* face = faces + i * FACE_WORDS;
        if (currentMirror != nullptr)
            mirrorDrawFace(mirrorGlass(currentMirror), face);
        else
            gRenderer->drawDepthFace(face);
    }
}

int CMorvexSet::drawPolygon(const int32_t* face) {
    if (currentMirror != nullptr) return mirrorDrawPolygon(mirrorGlass(currentMirror), face);
    return gRenderer->isFaceVisible(face);
}
