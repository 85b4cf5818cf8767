// lightvolume.cpp - moving spot lights in the lighting composite: the cone rasterised into the
// light buffer's volume, the pixels inside it lit through the light's depth image, and the
// visible beam that brightens the fog image.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "scene/composite.h"
#include "scene/floatmath.h"
#include "scene/fog.h"
#include "scene/light.h"
#include "sets/set.h"

const CVector gConeApex(0.0f, 0.0f, 0.0f);

namespace {

constexpr int CONE_SLOT = 19900; // pool slots of the cone's and the beam's corners
constexpr int CONE_RIM = 16;
constexpr double TWO_PI = 6.283185307179586;

int32_t sBeamRandom = 0; // cycles through the random table

// A point of a light's own frame in the world.
CVector worldOf(const CMorvexLight& light, const CVector& local) {
    CVector turned;
    light.orientation.transformVector(turned, local);
    return CVector(light.position.x + turned.x, light.position.y + turned.y,
                   light.position.z + turned.z);
}

// The scene camera's position in a light's own frame.
CVector cameraInLight(const CMorvexLight& light) {
    const CVector& at = gCurrentCamera->position;
    const CVector offset(at.x - light.position.x, at.y - light.position.y, at.z - light.position.z);
    CVector local;
    light.orientation.inverseTransformVector(local, offset);
    return local;
}

void projectSlot(int slot, const CVector& world) {
    int32_t p[3];
    fixedPointOf(world, p);
    projectVertex(&gVertexPool[slot], p);
}

void fillTriangle(int a, int b, int c, SpanRoutine span) {
    const int32_t record[FACE_CORNERS + 3] = {0, 3, 0, 0, 0, 0, a, b, c};
    gRenderer->fillPolyWithSpanFunc(record, span);
}

// The beam's span: where the quad lies in front of the scene, the fog byte takes the quad's
// value (edges' shade) with a random byte of dither.
void beamSpan(int32_t row, SEdge* a, SEdge* b) {
    SGridSpan span;
    if (!gCurrentCamera || !gridSpanOf(*gCurrentCamera, row, a, b, span)) return;
    uint8_t* fog = gFogImages.current + span.lightRow * LIGHT_BUFFER_WIDTH;
    for (int32_t lc = span.from; lc <= span.to; ++lc) {
        const int64_t master = gScreen.zRowTable[row][span.cameraColumn(lc)];
        if (master >= (span.at(&SEdge::depth, lc) >> 8)) continue;
        const int64_t sum =
            span.at(&SEdge::shade, lc) + int64_t(fog[lc]) * 256 + gRandomTable[sBeamRandom];
        sBeamRandom = (sBeamRandom + 1) & 255;
        fog[lc] = uint8_t(std::clamp<int64_t>(sum >> 8, 0, 255));
        gFogImages.changed = 1;
    }
}

} // namespace

void CMorvexLight::drawLightCone() {
    if (!gCurrentCamera) return;
    const float range = farDistance;
    const CVector p = cameraInLight(*this);
    const float k = zoom / 18.0f;
    const bool inside =
        -p.z < p.x * k && p.x * k < p.z && -p.z < p.y * k && p.y * k < p.z && p.z < range;
    if (inside) {
        recordVolumeEverywhere();
    } else {
        const float radius = range * 18.0f / zoom;
        projectSlot(CONE_SLOT, worldOf(*this, gConeApex));
        for (int i = 0; i < CONE_RIM; ++i) {
            const double a = i * TWO_PI / CONE_RIM;
            projectSlot(CONE_SLOT + 1 + i,
                        worldOf(*this, CVector(radius * float(std::cos(a)),
                                               radius * float(std::sin(a)), range)));
        }
        for (int i = 0; i < CONE_RIM; ++i)
            fillTriangle(CONE_SLOT, CONE_SLOT + 1 + i, CONE_SLOT + 1 + (i + 1) % CONE_RIM,
                         recordVolumeSpan);
        // The far cap faces the camera by the plane (0, 0, 65535), distance range x 256, in the
        // light's frame.
        const int64_t eyeZ = int64_t(std::llround(double(p.z) * 256.0));
        if (int64_t(fixedUnitsOf(range)) < 65535 * eyeZ)
            for (int i = 1; i <= CONE_RIM - 2; ++i)
                fillTriangle(CONE_SLOT + 1, CONE_SLOT + 1 + i, CONE_SLOT + 2 + i, recordVolumeSpan);
    }
    drawBeam();
}

void CMorvexLight::drawBeam() {
    if (!effects || !(gSet.beamLevel >= 0.1f) || gLightSwitches.dynamicLights == 0 ||
        !gCurrentCamera || !depthImage)
        return;
    const CVector p = cameraInLight(*this);
    const float reach = p.z * 18.0f / zoom * 2.0f;
    if (reach > 0.0f && 1.0f - (p.x * p.x + p.y * p.y) / (reach * reach) > 0.5f) return;
    const float range = farDistance;
    if (!(range > 0.0f)) return;
    // One corner: on the ring of cone fraction y, at sector angle a, at step k of the axis,
    // limited to what the depth image holds in that direction.
    auto corner = [&](int slot, float y, double a, int step) {
        const float s = float(std::sin(a)), c = float(std::cos(a));
        const int32_t tc =
            std::clamp(int32_t(depthWidth / 2 + depthWidth / 2 * s * y), 0, depthWidth - 1);
        const int32_t tr =
            std::clamp(int32_t(depthHeight / 2 - depthHeight / 2 * c * y), 0, depthHeight - 1);
        const float stored = float(depthImage[tr * depthWidth + tc]) / 256.0f;
        const float along = std::min(float(step) * 0.25f * range * std::cos(std::atan(y)), stored);
        projectSlot(slot, worldOf(*this, CVector(s * y * along, c * y * along, along)));
        const float value = (range - along) / range * 512.0f * (1.0f - y) * scale;
        gVertexPool[slot].shade = value > 0.0f ? int32_t(value) : 0;
    };
    const float spread = 18.0f / zoom / 16.0f;
    for (int i = 1; i <= 15; ++i) {
        for (int j = 0; j < 16; ++j) {
            const double a0 = j * TWO_PI / 16.0, a1 = (j + 1) * TWO_PI / 16.0;
            for (int step = 0; step < 4; ++step) {
                corner(CONE_SLOT, float(i) * spread, a0, step);
                corner(CONE_SLOT + 1, float(i) * spread, a1, step);
                corner(CONE_SLOT + 2, float(i + 1) * spread, a1, step + 1);
                corner(CONE_SLOT + 3, float(i + 1) * spread, a0, step + 1);
                const int32_t record[FACE_CORNERS + 4] = {
                    0, 4, 0, 0, 0, 0, CONE_SLOT, CONE_SLOT + 1, CONE_SLOT + 2, CONE_SLOT + 3};
                gRenderer->fillPolyWithSpanFunc(record, beamSpan);
            }
        }
    }
}

void CMorvexCamera::renderLightVolume(CMorvexLight& light) {
    fillRandomTable();
    resetVolume(*this);
    light.drawLightCone();
    gFogImages.changed = 1;
    const int32_t k = fixedUnitsOf(light.farDistance);
    if (k < 2 || !light.depthImage) return;
    int32_t log2k = 0;
    while ((int64_t(1) << (log2k + 1)) <= k) ++log2k;
    const int32_t shift = log2k - 1;
    const CVector forward = light.orientation.column(2);
    for (int32_t r = 0; r < lightHeight; ++r) {
        for (int32_t c = gVolumeFirst[r]; c <= gVolumeLast[r]; ++c) {
            const int32_t at = r * LIGHT_BUFFER_WIDTH + c;
            if (int64_t(masterValueAt(*this, c, r)) >= int64_t(gRecordedDepth[at])) continue;
            const SPixelGeometry& g = gPixelGeometry[at];
            if (g.depth == DEPTH_NOTHING) continue;
            if (g.normal[0] * forward.x + g.normal[1] * forward.y + g.normal[2] * forward.z < 0.0f)
                continue;
            int32_t p[3];
            light.projectThroughSlot(0, g.lit, p);
            if (p[2] <= 0) continue;
            const int32_t tc = p[0] >> 16, tr = p[1] >> 16;
            if (tc < 0 || tc >= light.depthWidth || tr < 0 || tr >= light.depthHeight) continue;
            const int32_t j = light.depthImage[tr * light.depthWidth + tc];
            if (j >= k || p[2] >= j + 128) continue;
            addLight(gLightBuffer[at],
                     int32_t((int64_t(k - j) * light.filterByteAt(p[0], p[1])) >> shift));
        }
    }
}
