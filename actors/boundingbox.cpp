// boundingbox.cpp - the box operations that reach the renderer, the scene camera, the shadow
// light and the set: the visibility test every drawn actor makes, the projected screen height
// and the debug drawing of a box.
#include "actors/boundingbox.h"

#include <algorithm>
#include <cmath>

#include "actors/boxfaces.h"
#include "raster/displaylist.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "sets/set.h"

namespace {

constexpr int32_t FULL_LIGHT = 0x7FFF;
constexpr int32_t BOX_COLOUR = 708;
constexpr int32_t FOG_HIDDEN_ABOVE = 65000;
constexpr uint32_t PLANE_BITS = 0xFF;

// The near depth of the box isVisible tested last.
int32_t sNearDepth = INT32_MAX;

// Fixed light colours of the drawn box's corners (red, green, blue on or off).
constexpr int CORNER_LIGHT[8][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1}, {0, 0, 0},
};

// (a * m0 + b * m1 + c * m2) >> 16 in 64 bits.
int32_t rotateFixed(int32_t a, int32_t b, int32_t c, int32_t m0, int32_t m1, int32_t m2) {
    return int32_t((int64_t{a} * m0 + int64_t{b} * m1 + int64_t{c} * m2) >> 16);
}

// Widens [low, high] to hold a screen coordinate (16.16).
void include(int32_t at, int32_t& low, int32_t& high) {
    if (at < low) low = at;
    if (at > high) high = at;
}

// A corner outside the view, on one axis: inside the 90-degree pyramid (-z < value < z) by its
// projection, beyond it on either side to the screen edge of that side (centre plus or minus the
// projection scale, whose sign says which edge that is).
void includeOutside(int32_t value, int32_t depth, int32_t scale, int32_t centre, int32_t& low,
                    int32_t& high) {
    if (value >= depth) {
        include(centre + scale, low, high);
    } else if (value <= -depth) {
        include(centre - scale, low, high);
    } else {
        include(int32_t(int64_t{value} * scale / depth + centre), low, high);
    }
}

// The shadow pass's answer: any mask bit of the shadow light set under the box's screen
// rectangle (the eight corners already projected into pool slots 0..7).
bool shadowLightSeesBox() {
    if (!gShadowLight) return true;
    const SProjection& p = gScreen.projection;
    // Empty to begin with: each bound at the opposite edge.
    int32_t left = std::max(p.xCentre - p.xScale, p.xCentre + p.xScale);
    int32_t right = std::min(p.xCentre - p.xScale, p.xCentre + p.xScale);
    int32_t top = std::max(p.yCentre - p.yScale, p.yCentre + p.yScale);
    int32_t bottom = std::min(p.yCentre - p.yScale, p.yCentre + p.yScale);
    for (int n = 0; n < 8; ++n) {
        const SVertex48& v = gVertexPool[n];
        if (!isOffScreen(v)) {
            include(v.screenX, left, right);
            include(v.screenY, top, bottom);
        } else {
            includeOutside(v.x, v.z, p.xScale, p.xCentre, left, right);
            includeOutside(v.y, v.z, p.yScale, p.yCentre, top, bottom);
        }
    }
    return gShadowLight->isRectLit(left >> 16, right >> 16, top >> 16, bottom >> 16) != 0;
}

// The box's centre (midpoint of the corners, into centre) projected through the current camera.
SVertex48 projectCentre(const CBoundingBox3D& box, CVector& centre) {
    centre = box.centre();
    int32_t fixedCentre[3];
    centre.toFixedPoint(fixedCentre);
    SVertex48 projected{};
    projectPoint(&projected, fixedCentre);
    return projected;
}

} // namespace

bool CBoundingBox3D::isVisible() const {
    // 1. All corners beyond one common clip plane: not visible.
    int32_t corners[8][3];
    boxCornersFixed(*this, corners);
    uint32_t common = PLANE_BITS;
    sNearDepth = INT32_MAX;
    for (int n = 0; n < 8; ++n) {
        SVertex48& v = gVertexPool[n];
        projectPoint(&v, corners[n]);
        sNearDepth = std::min(sNearDepth, v.z);
        common &= isOffScreen(v) ? uint32_t(v.screenX) & PLANE_BITS : 0u;
    }
    if (common != 0) return false;

    // 2. The camera's box test on the corners back in set coordinates.
    if (gCurrentCamera) {
        const FixedMatrix& inverse = gView.inverseMatrix;
        int32_t setCorners[8][3];
        for (int n = 0; n < 8; ++n) {
            const SVertex48& v = gVertexPool[n];
            setCorners[n][0] = rotateFixed(v.x, v.y, v.z, inverse[0], inverse[3], inverse[6]) +
                               gView.viewPosition[0];
            setCorners[n][1] = rotateFixed(v.x, v.y, v.z, inverse[1], inverse[4], inverse[7]) +
                               gView.viewPosition[1];
            setCorners[n][2] = rotateFixed(v.x, v.y, v.z, inverse[2], inverse[5], inverse[8]) +
                               gView.viewPosition[2];
        }
        if (!gCurrentCamera->isBoxVisible(setCorners)) return false;
    }

    // 3. The shadow pass asks the shadow light.
    if (gRenderer->getShadowMode()) return shadowLightSeesBox();

    // 4. The object fog of the next draw; a fully fogged box is not visible.
    if (!gCurrentCamera) {
        gObjectFogLevel = 0;
        return true;
    }
    CVector centre;
    const SVertex48 projected = projectCentre(*this, centre);
    constexpr float TO_WORLD = 1.0f / 256.0f;
    const CVector worldCentre(centre.x + float(gModelPosition[0]) * TO_WORLD,
                              centre.y + float(gModelPosition[1]) * TO_WORLD,
                              centre.z + float(gModelPosition[2]) * TO_WORLD);
    gCurrentCamera->setObjectFog(&worldCentre, &projected);
    return gObjectFogLevel <= FOG_HIDDEN_ABOVE;
}

int32_t CBoundingBox3D::lastNearDepth() { return sNearDepth; }

float CBoundingBox3D::getScreenHeight() const {
    CVector centre;
    const SVertex48 projected = projectCentre(*this, centre);
    if (projected.z <= 0) return 99999.0f;
    const float depth = float(projected.z) / 256.0f;
    const float viewScale = float(gView.projectionScale);
    return std::fabs((maximum.y - minimum.y) / depth * float(gScreen.projection.yScale) /
                     viewScale);
}

void CBoundingBox3D::draw() const {
    int32_t corners[8][3];
    boxCornersFixed(*this, corners);
    gSet.rotateVerticies(8, &corners[0][0]);
    gRenderer->setFaceCulling(1);
    gRenderer->setScreenCulling(0);
    if (!gRenderer->getShadowMode()) {
        setCurrentTexture(gTextureCache, -1);
        for (int n = 0; n < 8; ++n) {
            SVertex48& v = gVertexPool[n];
            v.shade = CORNER_LIGHT[n][0] * FULL_LIGHT;
            v.lightGreen = CORNER_LIGHT[n][1] * FULL_LIGHT;
            v.lightBlue = CORNER_LIGHT[n][2] * FULL_LIGHT;
        }
    }
    for (int face = 0; face < BOX_FACE_COUNT; ++face) {
        int32_t record[BOX_FACE_WORDS];
        boxFaceRecord(*this, face, 0, record);
        gRenderer->drawPolygon(record, BOX_COLOUR);
    }
}
