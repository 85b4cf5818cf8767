// lighteffects.cpp - what a spot light draws of itself into the scene camera's view: the glow
// sprite, the glare along its axis, the lens flare, and the translucent lamp cones.
//
// Every effect is made of textured, white, additive polygons with per-vertex alpha (0..65535)
// drawn through the renderer in the current view (the scene camera's, whose axes turn the
// sprites to face it).
#include <cmath>
#include <cstdio>

#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/scanconvert.h"
#include "raster/texturecache.h"
#include "scene/floatmath.h"
#include "scene/light.h"

// The index does more than pick a picture: drawLensFlare also takes the disc's place along the
// axis from it, so reordering entries moves and resizes them. The size is a fraction of the
// doubled cone width at that step. SUNCRAM.RAW holds several discs, so its three entries select
// different quarters of it.
const SFlare gFlareTable[FLARE_COUNT] = {
    {"SUN06.RAW", 0.0469432f, 8, 8, 248, 248},    {"SUN07.RAW", 0.0120087f, 8, 8, 248, 248},
    {"SUN09.RAW", 0.0873362f, 8, 8, 248, 248},    {"SUNCRAM.RAW", 0.156114f, 130, 130, 254, 254},
    {"SUN11.RAW", 0.0447598f, 8, 8, 248, 248},    {"SUN12.RAW", 0.0665939f, 8, 8, 248, 248},
    {"SUN13.RAW", 0.0655022f, 8, 8, 248, 248},    {"SUNCRAM.RAW", 0.232533f, 130, 2, 254, 126},
    {"SUNCRAM.RAW", 0.447598f, 2, 130, 126, 254},
};

namespace {

constexpr double TWO_PI = 6.283185307179586;
// 255 x 256, full light with eight fractional bits.
constexpr int32_t WHITE_LIGHT = 0xFF00; // per-vertex red, green and blue light of white

STextureRef sGlowTexture = {TEXTURE_REF_TYPE, 0, "HEADLITE.RAW"};
STextureRef sLampTexture = {TEXTURE_REF_TYPE, 0, "LITEFUZZ.RAW"};
// Zero at start; flareTexture fills an entry the first time it is asked for, so reach them only
// through that function.
STextureRef sFlareTextures[FLARE_COUNT];

// The type field doubles as the "already filled" mark: it is compared first, and the name is
// copied from the flare table only once. The reference returned points into static storage and
// stays valid.
STextureRef& flareTexture(int i) {
    STextureRef& ref = sFlareTextures[i];
    if (ref.type != TEXTURE_REF_TYPE) {
        ref.type = TEXTURE_REF_TYPE;
        ref.hint = 0;
        std::snprintf(ref.name, sizeof ref.name, "%s", gFlareTable[i].texture);
    }
    return ref;
}

CVector add(const CVector& a, const CVector& b, float s) {
    return CVector(a.x + b.x * s, a.y + b.y * s, a.z + b.z * s);
}

float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// One corner of an effect polygon: world position, texel coordinates (0..256) and alpha.
struct SCorner {
    CVector at;
    float u, v;
    // Handed to the renderer in the vertex's fog field.
    int32_t alpha;
};

// Draws a convex polygon of 3 or 4 corners: textured, white, additive, per-vertex alpha, depth
// tested, in the renderer's current view. The renderer's flags are kept.
void drawEffectPolygon(const SCorner* corners, int count, STextureRef& texture) {
    // The header carries the corner count; each corner then takes FACE_TEX_STRIDE integers,
    // beginning with pool slot, u and v. There is room for four corners, as in the reserved sprite
    // slots, so count must not exceed 4.
    int32_t face[FACE_CORNERS + 4 * FACE_TEX_STRIDE] = {0, count, 0, 0, 0, 0};
    for (int i = 0; i < count; ++i) {
        // Every polygon reuses the same slots, so the previous one's vertices are gone once the
        // next is set up.
        const int slot = LIGHT_SPRITE_SLOT + i;
        int32_t p[3];
        fixedPointOf(corners[i].at, p);
        SVertex48& v = gVertexPool[slot];
        projectVertex(&v, p);
        v.shade = v.lightGreen = v.lightBlue = WHITE_LIGHT;
        v.fog = corners[i].alpha;
        face[FACE_CORNERS + i * FACE_TEX_STRIDE] = slot;
        // Texel coordinates become 16.16: 8.0 is stored as 524288.
        face[FACE_CORNERS + i * FACE_TEX_STRIDE + 1] = truncToInt32(corners[i].u * 65536.0);
        face[FACE_CORNERS + i * FACE_TEX_STRIDE + 2] = truncToInt32(corners[i].v * 65536.0);
    }
    gRenderer->texture(&texture);
    const int32_t clipping = gRenderer->clipping;
    const int32_t culling = gRenderer->faceCulling;
    const int32_t winding = gRaster.screenCullingState;
    const int32_t keepUVs = gRenderer->keepUVs;
    gRenderer->setClipping(1);
    setScreenCullingState(0);
    gRenderer->keepUVs = 0;
    gRenderer->setAdditive(1);
    gRenderer->drawVertexAlphaFace(face);
    gRenderer->setAdditive(0);
    gRenderer->keepUVs = keepUVs;
    setScreenCullingState(winding);
    // Put back after the screen culling state, so that whatever that call does to this field is
    // overwritten by the saved value.
    gRenderer->faceCulling = culling;
    gRenderer->setClipping(clipping);
}

// A square facing the scene camera, of the given half size, with a texture rectangle.
void drawFacingSquare(const CVector& centre, float half, STextureRef& texture, float u0, float v0,
                      float u1, float v1, int32_t alpha) {
    // Written as a negated comparison so that a NaN size is dropped along with zero and negative
    // ones.
    if (!gCurrentCamera || !(half > 0.0f)) return;
    const CVector right = gCurrentCamera->orientation.column(0);
    const CVector up = gCurrentCamera->orientation.column(1);
    // The corners run round the square from upper left, with v0 on the camera's up side, so the
    // texture stands upright in the view.
    const SCorner corners[4] = {
        {add(add(centre, right, -half), up, half), u0, v0, alpha},
        {add(add(centre, right, half), up, half), u1, v0, alpha},
        {add(add(centre, right, half), up, -half), u1, v1, alpha},
        {add(add(centre, right, -half), up, -half), u0, v1, alpha},
    };
    drawEffectPolygon(corners, 4, texture);
}

// The scene camera's position in a light's frame, and the cone measure of the glare and the
// lens flare: strength = 1 - (x^2 + y^2) / (z x 18 / zoom x 2)^2, negative outside the cone.
struct SConeView {
    CVector local;
    float strength;
};

SConeView coneView(const CMorvexLight& light, const CVector& cameraAt) {
    const CVector offset(cameraAt.x - light.position.x, cameraAt.y - light.position.y,
                         cameraAt.z - light.position.z);
    SConeView view;
    light.orientation.inverseTransformVector(view.local, offset);
    // 18 / zoom is the cone's radius per unit of depth, so the measure reaches 0 at twice that
    // radius. With zoom 18 and a camera at local (10, 0, 10), reach is 20 and strength is 1 - 100
    // / 400 = 0.75. Squaring loses the sign of z, so a camera behind the light can score too;
    // callers reject it with pointsAtCamera.
    const float reach = view.local.z * 18.0f / light.zoom * 2.0f;
    const float off = view.local.x * view.local.x + view.local.y * view.local.y;
    // A camera in the light's own plane (z = 0) would divide by zero; it counts as outside.
    view.strength = reach != 0.0f ? 1.0f - off / (reach * reach) : -1.0f;
    return view;
}

// forward axis . unit direction from the light to the camera x (65535 - fog level) > 0.
bool pointsAtCamera(const CMorvexLight& light, const CVector& cameraAt) {
    CVector d(cameraAt.x - light.position.x, cameraAt.y - light.position.y,
              cameraAt.z - light.position.z);
    const float length = std::sqrt(dot(d, d));
    if (length > 0.0f) d = CVector(d.x / length, d.y / length, d.z / length);
    // Only the sign matters: the fog factor does not dim anything here, but a fog level of 65535
    // makes the product 0 and suppresses the effect.
    return dot(light.orientation.column(2), d) * float(65535 - gObjectFogLevel) > 0.0f;
}

} // namespace

void CMorvexLight::drawGlow() {
    if (!effects || !gCurrentCamera) return;
    const CVector cameraAt = gCurrentCamera->position;
    CVector d(position.x - cameraAt.x, position.y - cameraAt.y, position.z - cameraAt.z);
    const float length = std::sqrt(dot(d, d));
    if (length > 0.0f) {
        d = CVector(d.x / length, d.y / length, d.z / length);
        // d runs from camera to light, hence the minus: 1 when the light looks straight at the
        // camera, 0 from the side.
        const float facing = -dot(d, orientation.column(2));
        if (facing > 0.0f) {
            // The cube makes the glow fade quickly off the axis: without fog, facing 0.5 gives
            // 0.125 x 65535, alpha 8191. Fog counts by half, so even full fog leaves about half
            // the glow.
            const double alpha = double(facing) * facing * facing * 65536.0 *
                                 (65535.0 - gObjectFogLevel / 2) / 65536.0;
            drawFacingSquare(position, 0.5f, sGlowTexture, 8.0f, 8.0f, 248.0f, 248.0f,
                             truncToInt32(alpha));
        }
    }
    // Outside the facing test because the glare makes its own checks.
    drawGlare();
}

void CMorvexLight::drawGlare() {
    if (!effects || gLightSwitches.dynamicLights != 2 || !gCurrentCamera) return;
    const CVector cameraAt = gCurrentCamera->position;
    const SConeView view = coneView(*this, cameraAt);
    if (view.local.z > farDistance || view.strength < 0.0f) return;
    if (!pointsAtCamera(*this, cameraAt)) return;
    const CVector axis = orientation.column(2);
    // Squares widen with the cone and overlap additively into a shaft of light. Step 0 has no size
    // and is dropped; at strength 1, step 12 lies at 0.48 of the range with alpha 4259, and step
    // 24 at 0.96 with alpha 327.
    for (int i = 0; i < 25; ++i) {
        const float d = float(i) * 0.04f * farDistance;
        const double alpha = (farDistance - d) * 8192.0 / farDistance * view.strength;
        drawFacingSquare(add(position, axis, d), d * 18.0f / zoom, sGlowTexture, 8.0f, 8.0f, 248.0f,
                         248.0f, truncToInt32(alpha));
    }
}

// Uses the same cone, range and direction tests as the glare, but does not depend on the dynamic
// light switch.
void CMorvexLight::drawLensFlare() {
    if (!effects || !gCurrentCamera) return;
    const CVector cameraAt = gCurrentCamera->position;
    const SConeView view = coneView(*this, cameraAt);
    if (view.local.z > farDistance || view.strength < 0.0f) return;
    if (!pointsAtCamera(*this, cameraAt)) return;
    const CVector axis = orientation.column(2);
    const int32_t alpha = truncToInt32(double(view.strength) * 65535.0);
    for (int i = 0; i < FLARE_COUNT; ++i) {
        const SFlare& flare = gFlareTable[i];
        const float step = float(i) * farDistance / 9.0f;
        // Size follows the full step while the disc is placed at a quarter of it. With range 255
        // and zoom 18, disc 8 has step 226.7, half size about 101.5 and a centre 56.7 units from
        // the light.
        const float half = flare.size * 0.5f * step * 18.0f / zoom * 2.0f;
        drawFacingSquare(add(position, axis, step * 0.25f), half, flareTexture(i),
                         float(flare.left), float(flare.top), float(flare.right),
                         float(flare.bottom), alpha);
    }
}

void CMorvexLight::drawLightGlow(const CVector& at, const CVector& angles, float size,
                                 float length) {
    // Length and size are both divisors below, so zero must not get past this line.
    if (gRenderer->getShadowMode() || !(length > 0.0f) || size == 0.0f) return;
    CMatrix m;
    m.setRotation(angles);
    const CVector right = m.column(0), up = m.column(1), axis = m.column(2);
    // Seven nested cones share the apex, each a fan of eight triangles; their additive overlap
    // makes the middle brightest. Size acts as zoom does for a light: a larger value gives a
    // narrower lamp cone.
    for (int i = 1; i <= 7; ++i) {
        const float fraction = float(i) * 18.0f / size * 0.125f;
        // This puts the rim on a sphere of radius length around the apex. Size 18 and i = 6 give
        // fraction 0.75; with length 10, along is 8, radius 6 and distance 10. The rim alpha is
        // therefore about 0, and each cone fades out from 1024 at the apex.
        const float along = length * std::cos(std::atan(fraction));
        const float radius = along * fraction;
        const float distance = std::sqrt(along * along + radius * radius);
        const int32_t rim = truncToInt32((length - distance) / length * 1024.0);
        for (int e = 0; e < 8; ++e) {
            const double a0 = e * TWO_PI / 8.0, a1 = (e + 1) * TWO_PI / 8.0;
            auto outer = [&](double a) {
                return add(add(add(at, axis, along), right, radius * float(std::cos(a))), up,
                           radius * float(std::sin(a)));
            };
            // The apex takes the texture's centre and the rim a circle of 120 texels around it,
            // keeping 8 texels from the border.
            const SCorner corners[3] = {
                {at, 128.0f, 128.0f, 1024},
                {outer(a0), float(128.0 + 120.0 * std::cos(a0)),
                 float(128.0 + 120.0 * std::sin(a0)), rim},
                {outer(a1), float(128.0 + 120.0 * std::cos(a1)),
                 float(128.0 + 120.0 * std::sin(a1)), rim},
            };
            drawEffectPolygon(corners, 3, sLampTexture);
        }
    }
}

void CMorvexLight::preloadFlareTextures() {
    selectTexture72(reinterpret_cast<int32_t*>(&sGlowTexture));
    // Going through flareTexture also fills the references, so preloading may come before any
    // flare is drawn.
    for (int i = 0; i < FLARE_COUNT; ++i)
        selectTexture72(reinterpret_cast<int32_t*>(&flareTexture(i)));
}
