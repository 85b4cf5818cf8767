// skydome.cpp - the sky dome: sized from the world geometry's extent and drawn as a cap and
// three bands of textured quads around the set.
#include "scene/skydome.h"

#include <algorithm>
#include <cmath>

#include "foundation/strutil.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "scene/world/raytrace.h"

SSky gSky;
CVector gSkyDomeCentre;
float gSkyDomeRadius = 0.0f;

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double CAP_ANGLE = 0.58904862253125; // the cap corners at radius x sin of this
constexpr int32_t CAP_TEXEL = 8 << 16;         // the cap's texture coordinate (8, 8)
constexpr int32_t QUARTER_TEXTURE = 0x400000;  // a quarter of the texture (16.16 texels)
constexpr int32_t TEXTURE_BOTTOM = 0xFFFFFF;   // v of the lowest ring

// Projects the point (world units from the dome's centre) into the pool slot with the sky's
// light.
void setVertex(int slot, double x, double y, double z) {
    const int32_t p[3] = {truncToInt32(x * 256.0), truncToInt32(y * 256.0),
                          truncToInt32(z * 256.0)};
    transformByMatrix(slot, p);
    SVertex48& v = gVertexPool[slot];
    v.shade = v.lightGreen = v.lightBlue = gSky.brightness;
    v.fog = 0;
}

// One quad of pool slots with the texture coordinates of its corners. The coordinates go into
// the pool, since neighbouring quads share vertices at different u.
void drawQuad(const int (&slots)[4], const int32_t (&uv)[4][2]) {
    int32_t poly[FACE_CORNERS + 4] = {0, 4, 0, 0, 0, 0, slots[0], slots[1], slots[2], slots[3]};
    for (int k = 0; k < 4; ++k) {
        gVertexPool[slots[k]].u = uv[k][0];
        gVertexPool[slots[k]].v = uv[k][1];
    }
    gRenderer->drawPolygon(poly, SKY_MODE);
}

} // namespace

void setupSkyDome(const char* textureName, int32_t brightness) {
    copyString(gSky.texture.name, sizeof gSky.texture.name, textureName);
    gSky.brightness = brightness;

    CVector a, b;
    gRaytrace.getOrigin(a);
    gRaytrace.getMaxCorner(b);
    gSkyDomeCentre = CVector((a.x + b.x) * 0.5f, a.y, (a.z + b.z) * 0.5f);
    float radius = 0.0f;
    radius = std::max(radius, (b.x - a.x) * 0.5f * 1.414f);
    radius = std::max(radius, (b.y - a.y) * 1.414f);
    radius = std::max(radius, (b.z - a.z) * 0.5f * 1.414f);
    gSkyDomeRadius = radius;
    const double r = radius;

    gRenderer->translate(gSkyDomeCentre);
    gRenderer->texture(&gSky.texture);

    // The cap, its corners by quarter turns in the dome quads' winding (seen from inside).
    const double k = r * std::sin(CAP_ANGLE);
    const double capCorners[4][2] = {{k, k}, {-k, k}, {-k, -k}, {k, -k}};
    for (int c = 0; c < 4; ++c) setVertex(SKY_CAP_SLOT + c, capCorners[c][0], r, capCorners[c][1]);
    const int capSlots[4] = {SKY_CAP_SLOT, SKY_CAP_SLOT + 1, SKY_CAP_SLOT + 2, SKY_CAP_SLOT + 3};
    const int32_t capUV[4][2] = {{CAP_TEXEL, CAP_TEXEL},
                                 {CAP_TEXEL, CAP_TEXEL},
                                 {CAP_TEXEL, CAP_TEXEL},
                                 {CAP_TEXEL, CAP_TEXEL}};
    drawQuad(capSlots, capUV);

    // The rings: just above the horizon, then an eighth, a quarter and 3/8 of a half turn up.
    for (int i = 0; i <= SKY_AZIMUTH_STEPS; ++i) {
        const double azimuth = i * (1.0 / SKY_AZIMUTH_STEPS) * 2.0 * PI + double(gSky.rotation);
        for (int j = 0; j < SKY_RINGS; ++j) {
            const double elevation = j == 0 ? PI / 160.0 : j * PI / 8.0;
            setVertex(i * SKY_RINGS + j, r * std::cos(elevation) * std::sin(azimuth),
                      r * std::sin(elevation), r * std::cos(elevation) * std::cos(azimuth));
        }
    }
    for (int i = 0; i < SKY_AZIMUTH_STEPS; ++i) {
        const int32_t u0 = (i % 4) * QUARTER_TEXTURE, u1 = u0 + QUARTER_TEXTURE;
        for (int j = 0; j < SKY_RINGS - 1; ++j) {
            const int first = i * SKY_RINGS + j;
            const int slots[4] = {first, first + 1, first + SKY_RINGS + 1, first + SKY_RINGS};
            const int32_t low = TEXTURE_BOTTOM - j * QUARTER_TEXTURE;
            const int32_t high = TEXTURE_BOTTOM - (j + 1) * QUARTER_TEXTURE;
            const int32_t uv[4][2] = {{u0, low}, {u0, high}, {u1, high}, {u1, low}};
            drawQuad(slots, uv);
        }
    }
}
