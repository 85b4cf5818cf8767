// firedraw.cpp - the fire system's effect polygons: projection in world coordinates, lighting or
// colouring of the corners, and the draw call of each blend.
#include "weapons/firedraw.h"

#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/scanconvert.h"
#include "scene/camera.h"
#include "sets/set.h"

namespace {
// Turns effect corners given in world coordinates into faces and draws them at once. A caller
// usually takes axes from fireFacingAxes, builds corners with fireSquare and passes them to
// drawFirePolygon. That function projects into the shared vertex pool, then lights or colours the
// same slots, then submits the face, and this order matters because each step builds on what the
// last one left in the pool.
constexpr int32_t WHITE = 255 * 128; // a channel of full white in the vertex colour scale
} // namespace

int32_t fireFogAt(const CVector& at) {
    int32_t p[3];
    fixedPointOf(at, p);
    const int32_t fog = gSetCamera.getFogLevel(p);
    // The clamp lets callers use 0xffff minus the fog as a factor that is never negative.
    return fog < 0 ? 0 : (fog > 0xffff ? 0xffff : fog);
}

bool fireInView(const CVector& at) {
    int32_t p[3];
    fixedPointOf(at, p);
    SVertex48 centre{};
    projectVertex(&centre, p);
    // The screen test comes first, so the depth test is asked only about points on the screen.
    return !isOffScreen(centre) && gRenderer->isPointVisible(&centre);
}

void fireFacingAxes(CVector& right, CVector& up, CVector& towardCamera) {
    CVector angles;
    gRenderer->getCameraAngles(angles);
    angles.z = 0.0f; // no bank
    CMatrix m;
    m.setRotation(angles);
    right = m.column(0);
    up = m.column(1);
    const CVector forward = m.column(2);
    towardCamera = CVector(-forward.x, -forward.y, -forward.z);
}

void fireSquare(SFireCorner (&corners)[4], const CVector& centre, const CVector& right,
                const CVector& up, float half, int32_t u0, int32_t v0, int32_t u1, int32_t v1,
                int32_t alpha) {
    static const float SIGNS[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const int32_t uv[4][2] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    for (int i = 0; i < 4; ++i) {
        const float a = SIGNS[i][0] * half, b = SIGNS[i][1] * half;
        corners[i].at =
            CVector(centre.x + right.x * a + up.x * b, centre.y + right.y * a + up.y * b,
                    centre.z + right.z * a + up.z * b);
        // Whole texels become 16.16 here: 8 turns into 0x80000.
        corners[i].u = uv[i][0] << 16;
        corners[i].v = uv[i][1] << 16;
        corners[i].alpha = alpha;
    }
}

void drawFirePolygon(const SFirePolygon& polygon, const CVector* litNormal) {
    const int count = polygon.count;
    // Fewer than three corners make no face, and more than MAX_FACE_VERTICES would overrun the
    // face array below.
    if (count < 3 || count > MAX_FACE_VERTICES || !polygon.texture) return;
    int32_t face[FACE_CORNERS + MAX_FACE_VERTICES * FACE_TEX_STRIDE] = {0, count, 0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        int32_t p[3];
        fixedPointOf(polygon.corners[i].at, p);
        projectVertex(&gVertexPool[i], p);
    }
    if (polygon.lighting == eFireLit || polygon.lighting == eFireLitFlat) {
        int32_t at[3];
        fixedPointOf(polygon.litAt, at);
        if (polygon.lighting == eFireLit) {
            CVector right, up, toward;
            fireFacingAxes(right, up, toward);
            if (litNormal) toward = *litNormal;
            // A unit component of 1.0 becomes 65535, just under one in 16.16.
            const int32_t normal[3] = {int32_t(toward.x * 65535.0f), int32_t(toward.y * 65535.0f),
                                       int32_t(toward.z * 65535.0f)};
            // All corners are lit at the single point litAt, not at their own positions.
            gSet.lightVertexRun(at, normal, 0, count);
        } else {
            gSet.lightVertexRun(at, nullptr, 0, count);
        }
    }
    for (int i = 0; i < count; ++i) {
        SVertex48& v = gVertexPool[i];
        if (polygon.lighting == eFireWhite) {
            v.shade = v.lightGreen = v.lightBlue = WHITE;
        } else if (polygon.lighting == eFireColour) {
            v.shade = polygon.colour[0];
            v.lightGreen = polygon.colour[1];
            v.lightBlue = polygon.colour[2];
        }
        // For this blend the vertex's fog field carries the corner's alpha, so fog has to be
        // worked into the alpha by the caller beforehand.
        if (polygon.blend == eFireAdditiveAlpha) v.fog = polygon.corners[i].alpha;
        face[FACE_CORNERS + i * FACE_TEX_STRIDE] = i;
        face[FACE_CORNERS + i * FACE_TEX_STRIDE + 1] = polygon.corners[i].u;
        face[FACE_CORNERS + i * FACE_TEX_STRIDE + 2] = polygon.corners[i].v;
    }
    CMorvexRenderer& renderer = *gRenderer;
    renderer.texture(polygon.texture);
    const int32_t clipping = renderer.clipping;
    const int32_t culling = renderer.faceCulling;
    const int32_t winding = gRaster.screenCullingState;
    const int32_t keepUVs = renderer.keepUVs;
    renderer.setClipping(1);
    // Free polygons such as tumbling glass shards can show either side, so winding must not reject
    // them.
    setScreenCullingState(0);
    renderer.keepUVs = 0;
    if (polygon.blend == eFireAdditiveAlpha) {
        renderer.setAdditive(1);
        renderer.drawVertexAlphaFace(face);
    } else {
        renderer.setAdditive(polygon.blend == eFireAdditiveShade ? 1 : 0);
        renderer.setShade(polygon.shade);
        renderer.drawTranslucentFace(face);
    }
    // Additive mode and shade are not saved but set to fixed values; code that needs others has to
    // set them again after this call.
    renderer.setAdditive(0);
    renderer.setShade(0xffff);
    renderer.keepUVs = keepUVs;
    setScreenCullingState(winding);
    renderer.faceCulling = culling;
    renderer.setClipping(clipping);
}
