// lightbuffer_test.cpp - the light buffer through the rig: the pixel geometry, precomputed static
// lights and their limits, moving spot lights with their cone, shadows and beam, point lights
// with their cache and occlusion march, and the composite's screen limit.
#include "tests/sets/setrig.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "game/game.h"
#include "sets/set.h"

using setrig::CRig;
using scenerig::CScreen;
using scenerig::LOOK_DOWN;
using scenerig::PI;
using testing::HasSubstr;

namespace {

// Angles of a light at `from` looking at `to`.
CVector aim(const CVector& from, const CVector& to) {
    const float dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    return CVector(std::asin(-dy / length), std::atan2(dx, dz), 0.0f);
}

int ambientByte(const CRig& rig) { return rig.camera.ambient / 1024; }

// A light-buffer pixel of the rig whose lighting position is nearest to a world point (world
// units); -1 when no pixel lies within a world unit of it.
int pixelNear(const CRig& rig, float x, float y, float z) {
    int best = -1;
    float bestDistance = 1.0f;
    for (int r = 1; r < rig.camera.lightHeight - 2; ++r) {
        for (int c = 1; c < rig.camera.lightWidth - 2; ++c) {
            const SPixelGeometry& g = gPixelGeometry[r * LIGHT_BUFFER_WIDTH + c];
            if (g.depth == DEPTH_NOTHING) continue;
            const float d =
                std::hypot(g.lit[0] / 256.0f - x, g.lit[1] / 256.0f - y, g.lit[2] / 256.0f - z);
            if (d < bestDistance) {
                bestDistance = d;
                best = r * LIGHT_BUFFER_WIDTH + c;
            }
        }
    }
    return best;
}

class Lighting : public testing::Test {
protected:
    void TearDown() override {
        gGame->dynamicLightSwitch = 0;
        gLightSwitches = SLightSwitches();
        gSet.beamLevel = 0.0f;
    }
};

TEST_F(Lighting, PixelGeometryAndTheEdgeList) {
    CScreen screen(640, 480, 32);
    CRig rig;
    rig.initScene();
    rig.setCameraView();
    int nothing = 0, floor = 0;
    for (int r = 1; r < rig.camera.lightHeight; ++r) {
        for (int c = 1; c < rig.camera.lightWidth; ++c) {
            const SPixelGeometry& g = gPixelGeometry[r * LIGHT_BUFFER_WIDTH + c];
            if (g.depth == DEPTH_NOTHING) {
                ++nothing;
                continue;
            }
            const float x = g.seen[0] / 256.0f, y = g.seen[1] / 256.0f, z = g.seen[2] / 256.0f;
            const bool besideBox = x > 0.5f && x < 4.5f && z > 9.5f && z < 13.5f;
            if (std::fabs(y) < 0.05f && !besideBox) {
                ++floor;
                EXPECT_NEAR(g.normal[1], -1.0f, 0.01f); // the floor's stored normal
            }
        }
    }
    EXPECT_GT(nothing, 1000); // beyond the floor's far edge
    EXPECT_GT(floor, 20000);
    EXPECT_NEAR(rig.camera.farDistance, 38.0f, 6.0f);
    // The 480-line camera records the box's outline for recompositing.
    EXPECT_GT(gEdgeCount, 50);
    EXPECT_LT(gEdgeCount, MAX_EDGE_ENTRIES);
    const int offsets[] = {-321, -320, -319, -1, 1, 319, 320, 321};
    for (int i = 0; i < gEdgeCount; ++i) {
        const SEdgeEntry& e = gEdgeList[i];
        ASSERT_TRUE((e.column | e.row) & 1);
        ASSERT_NE(std::find(std::begin(offsets), std::end(offsets), e.offset), std::end(offsets));
        if (i > 0) {
            ASSERT_GE(e.row, gEdgeList[i - 1].row);
        }
    }
}

TEST_F(Lighting, A240LineCameraHasNoEdgeList) {
    CScreen screen(320, 240, 32);
    CRig rig;
    rig.initScene();
    rig.setCameraView();
    EXPECT_EQ(rig.camera.lightScale, 1);
    EXPECT_EQ(gEdgeCount, 0);
}

TEST_F(Lighting, LightsAddSaturatingAndNothingLightsEmptyPixels) {
    CScreen screen(640, 480, 32);
    CRig rig;
    rig.addLight(CVector(-4, 18, 18), LOOK_DOWN);
    rig.addLight(CVector(-4, 18, 18), LOOK_DOWN);
    rig.initScene();
    CMorvexLight& a = rig.light(0);
    CMorvexLight& b = rig.light(1);
    CMorvexFilter strong, weak;
    strong.allocMemory();
    weak.allocMemory();
    std::fill(strong.kernel, strong.kernel + 64 * 64, uint8_t(200));
    std::fill(weak.kernel, weak.kernel + 64 * 64, uint8_t(100));
    a.setFilter(&strong, 0, 0, 0);
    b.setFilter(&weak, 0, 0, 0);
    rig.setCameraView();
    EXPECT_EQ(gPoolIndex, 2);
    rig.render();
    const int both = pixelNear(rig, -4, 0, 18);
    ASSERT_GE(both, 0);
    EXPECT_EQ(gLightBuffer[both], 255);
    int empty = 0;
    for (int i = 0; i < LIGHT_BUFFER_WIDTH * rig.camera.lightHeight; ++i) {
        if (gPixelGeometry[i].depth != DEPTH_NOTHING) continue;
        ++empty;
        ASSERT_EQ(gLightBuffer[i], ambientByte(rig)) << i;
    }
    EXPECT_GT(empty, 0);
    EXPECT_EQ(rig.camera.isLightVisible(a), 1);
    const SDirtyRect box = rig.camera.getLightBounds(a);
    EXPECT_LT(box.x0, box.x1);
    EXPECT_LT(box.y0, box.y1);
}

TEST_F(Lighting, NinthPrecomputedLightStops) {
    CScreen screen(640, 480, 32);
    CRig rig;
    for (int i = 0; i < 9; ++i) rig.addLight(CVector(float(i) - 4, 18, 16), LOOK_DOWN, 32);
    rig.initScene();
    EXPECT_EXIT(rig.setCameraView(), testing::ExitedWithCode(1),
                HasSubstr("CMorvexCamera::precomputeLight - Too many lights visible from camera "
                          "rigcam"));
}

TEST_F(Lighting, LightVisibleOnlyBeyond768Pixels) {
    CScreen screen(320, 240, 32);
    CMorvexCamera camera;
    camera.init(240);
    CMorvexLight light(64, 64);
    light.init();
    std::vector<int32_t> depth(LIGHT_BUFFER_SIZE, 0), texel(LIGHT_BUFFER_SIZE, 0),
        filter(LIGHT_BUFFER_SIZE, 0);
    light.precomputedDepth = depth.data();
    light.precomputedTexel = texel.data();
    light.precomputedFilter = filter.data();
    light.depthImage[5] = 100;
    for (int r = 0; r < 240; ++r) {
        light.firstLitColumn[r] = 0;
        light.lastLitColumn[r] = 319;
    }
    auto passing = [&](int n) {
        std::fill(depth.begin(), depth.end(), 0);
        for (int i = 0; i < n; ++i) {
            depth[size_t(i)] = 99;
            texel[size_t(i)] = 6;
        }
        return camera.isLightVisible(light);
    };
    EXPECT_EQ(passing(768), 0);
    EXPECT_EQ(passing(769), 1);
    light.precomputedDepth = light.precomputedTexel = light.precomputedFilter = nullptr;
}

// --- moving spot lights --------------------------------------------------------------------

// Where the segment from a to b (world units) passes well through the rig's box (not only
// grazing an edge, where the depth image's texels and the half-unit bias decide).
bool throughBox(const CVector& a, const CVector& b) {
    float t0 = 0.0f, t1 = 1.0f;
    const float lo[3] = {1, 0, 10}, hi[3] = {4, 3, 13};
    const float p[3] = {a.x, a.y, a.z}, d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(d[k]) < 1e-6f) {
            if (p[k] < lo[k] || p[k] > hi[k]) return false;
            continue;
        }
        float ta = (lo[k] - p[k]) / d[k], tb = (hi[k] - p[k]) / d[k];
        if (ta > tb) std::swap(ta, tb);
        t0 = std::max(t0, ta);
        t1 = std::min(t1, tb);
    }
    return t0 < t1 - 0.05f;
}

// The set keeps a moving light's own range (255 units, its default) through its shadow pass,
// where closing the depth scene alone would leave it the deepest texel drawn (some 28 units
// here): the light's falloff over that range is slight, so the cone is lit nearly evenly and
// brighter than a light ranged at its deepest texel would be. Where it lights and where the box
// shadows are the same either way.
TEST_F(Lighting, MovingSpotLightLightsItsConeAndTheBoxShadowStaysDark) {
    CScreen screen(640, 480, 32);
    CRig rig;
    const CVector at(-2, 9, 6);
    CMorvexLight& light = rig.addMovingLight(at, aim(at, CVector(3, 0, 13)), 128);
    light.round = 1;
    rig.initScene();
    rig.setCameraView(); // ends with the shadow passes: the moving light's depth is drawn
    EXPECT_FLOAT_EQ(light.farDistance, 255.0f);
    rig.render();
    int lit = 0, shadowed = 0;
    for (int r = 1; r < rig.camera.lightHeight - 2; ++r) {
        for (int c = 1; c < rig.camera.lightWidth - 2; ++c) {
            const int i = r * LIGHT_BUFFER_WIDTH + c;
            const SPixelGeometry& g = gPixelGeometry[i];
            if (g.depth == DEPTH_NOTHING || std::fabs(g.lit[1] / 256.0f) > 0.05f) continue;
            const bool gotLight = gLightBuffer[i] > ambientByte(rig);
            int32_t p[3];
            light.projectThroughSlot(0, g.lit, p);
            const int32_t tc = p[0] >> 16, tr = p[1] >> 16;
            const bool inCone = p[2] > 0 && tc >= 0 && tc < 128 && tr >= 0 && tr < 128 &&
                                (tc - 64) * (tc - 64) + (tr - 64) * (tr - 64) <= 64 * 64;
            if (gotLight) {
                ++lit;
                EXPECT_TRUE(inCone) << c << "," << r;
            }
            const CVector floorPoint(g.lit[0] / 256.0f, 0.0f, g.lit[2] / 256.0f);
            const bool nearBox = floorPoint.x > 0.0f && floorPoint.x < 5.0f &&
                                 floorPoint.z > 9.0f && floorPoint.z < 14.0f;
            if (inCone && !nearBox && throughBox(at, floorPoint)) {
                ++shadowed;
                EXPECT_FALSE(gotLight) << "shadow at " << c << "," << r;
            }
        }
    }
    EXPECT_GT(lit, 500);
    EXPECT_GT(shadowed, 20);
}

TEST_F(Lighting, CameraInsideTheConeTakesTheWholeLightBuffer) {
    CScreen screen(640, 480, 32);
    CRig rig;
    // Behind the camera, looking along its view.
    CMorvexLight& light =
        rig.addMovingLight(CVector(0, 9, -9), aim(CVector(0, 9, -9), CVector(0, 0, 12)));
    rig.initScene();
    rig.setCameraView();
    rig.render(); // the frame's one light volume
    EXPECT_EQ(dynamicCount, 1);
    EXPECT_EQ(dynamicList[0], &light);
    for (int r = 0; r < rig.camera.lightHeight; ++r) {
        EXPECT_EQ(gVolumeFirst[r], 0);
        EXPECT_EQ(gVolumeLast[r], rig.camera.lightWidth - 1);
    }
    EXPECT_EQ(gRecordedDepth[100 * LIGHT_BUFFER_WIDTH + 100], VOLUME_EVERYWHERE);
    EXPECT_EQ(gRecordedDepth[0], VOLUME_EVERYWHERE);
}

TEST_F(Lighting, BeamBrightensTheFogFromLevelOneTenth) {
    CScreen screen(640, 480, 32);
    gLightSwitches.dynamicLights = 1; // the volume is drawn here without the set's frame
    struct {
        float level;
        CVector at;
        bool changes;
    } const cases[] = {
        {0.1f, CVector(-6, 7, 4), true},
        {0.09f, CVector(-6, 7, 4), false},
        {0.5f, CVector(0, 8.3f, -6.5f), false}, // the camera in the cone's core
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        CRig rig;
        CMorvexLight& light =
            rig.addMovingLight(c.at, c.changes || c.level < 0.1f ? aim(c.at, CVector(4, 0, 16))
                                                                 : aim(c.at, CVector(0, 0, 12)));
        light.effects = 1;
        rig.initScene();
        rig.setCameraView();
        // The volume alone after a cleared light buffer: in a frame the composite and the
        // light's glow and flare follow it, and the fog image before it is not to be seen.
        gSet.beamLevel = c.level;
        rig.camera.beginScene(1);
        rig.camera.clearLightBuffer();
        const std::vector<uint8_t> before(gFogImages.current, gFogImages.current + FOG_FRAME_BYTES);
        rig.camera.renderLightVolume(light);
        rig.camera.endScene();
        const bool changed = !std::equal(before.begin(), before.end(), gFogImages.current);
        EXPECT_EQ(changed, c.changes);
    }
}

// --- point lights --------------------------------------------------------------------------

SPointLight pointLight(const CVector& at, float radius, int mode) {
    SPointLight source;
    source.brightness = 255;
    source.intensity = 63 << 10;
    source.shadowMode = mode;
    setLightPosition(source, at);
    setLightRadius(source, radius);
    return source;
}

TEST_F(Lighting, PointLightRecordAndIntensity) {
    SPointLight source;
    source.brightness = 128;
    EXPECT_EQ(setLightRadius(source, 0.5f), 1);
    EXPECT_EQ(source.squaredRadius, 65536);
    EXPECT_EQ(setLightRadius(source, 3.0f), 9);
    EXPECT_EQ(source.strength, 128 * 65536 / 9);
    EXPECT_EQ(source.radius, 768);
    EXPECT_EQ(setLightRadius(source, 1000.0f) > 0, true); // saturates, stays positive
    setLightRadius(source, 3.0f);
    setLightPosition(source, CVector(1, 2, 3));
    EXPECT_EQ(source.position[2], 768);
    source.intensity = 50000;
    const int32_t centre[3] = {256, 512, 768}, rim[3] = {256, 512, 768 + 768},
                  outside[3] = {256, 512, 768 + 800}, half[3] = {256 + 384, 512, 768};
    EXPECT_EQ(lightIntensityAt(source, centre, nullptr), 50000);
    EXPECT_EQ(lightIntensityAt(source, rim, nullptr), 0);
    EXPECT_EQ(lightIntensityAt(source, outside, nullptr), 0);
    EXPECT_EQ(lightIntensityAt(source, half, nullptr), 37500);
    const int32_t facing[3] = {-65536, 0, 0}, away[3] = {65536, 0, 0};
    EXPECT_NEAR(lightIntensityAt(source, half, facing), 37500, 37500 / 10);
    EXPECT_EQ(lightIntensityAt(source, half, away), 0);
    // A radius of 0 (its inverse infinite), one that is not a number, or a negative intensity
    // lights nothing: never a negative value.
    const int32_t near[3] = {256 + 1, 512, 768};
    struct {
        float radius;
        int32_t intensity;
    } const dark[] = {{0.0f, 50000}, {-0.0f, 50000}, {std::nanf(""), 50000}, {3.0f, -50000}};
    for (const auto& c : dark) {
        SPointLight zero = source;
        setLightRadius(zero, c.radius);
        zero.intensity = c.intensity;
        for (const int32_t* p : {centre, near, half})
            for (const int32_t* n : {static_cast<const int32_t*>(nullptr), facing}) {
                EXPECT_EQ(lightIntensityAt(zero, p, n), 0) << c.radius << " " << c.intensity;
            }
    }
    // The box test in a model's frame.
    CMatrix turn;
    turn.setRotation(CVector(0, PI / 2, 0));
    EXPECT_EQ(
        lightTouchesBox(source, CVector(5, 2, 3), turn, CVector(-1, -1, -1), CVector(1, 1, 1)), 1);
    EXPECT_EQ(
        lightTouchesBox(source, CVector(9, 2, 3), turn, CVector(-1, -1, -1), CVector(1, 1, 1)), 0);
}

TEST_F(Lighting, ShadowedPointLightsAreCachedAndANinthFallsBack) {
    CScreen screen(640, 480, 32);
    CRig rig;
    std::vector<SPointLight> sources;
    for (int i = 0; i < 9; ++i)
        sources.push_back(pointLight(CVector(float(i) * 2.0f - 9.0f, 0.5f, 16), 1.5f, 2));
    rig.initScene();
    rig.setCameraView();
    // Frames of the set, each with its point lights.
    rig.pointLights = {sources[0]};
    rig.render();
    EXPECT_EQ(gPointLightCacheCount, 1);
    const std::vector<uint8_t> first(gLightBuffer, gLightBuffer + LIGHT_BUFFER_SIZE);
    EXPECT_NE(std::count(gRecordedDepth, gRecordedDepth + LIGHT_BUFFER_SIZE, 0), LIGHT_BUFFER_SIZE);
    rig.render(); // served from the cache: nothing rasterised
    EXPECT_EQ(gPointLightCacheCount, 1);
    EXPECT_EQ(std::count(gRecordedDepth, gRecordedDepth + LIGHT_BUFFER_SIZE, 0), LIGHT_BUFFER_SIZE);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), gLightBuffer));
    const int near0 = pixelNear(rig, sources[0].positionF.x, 0, sources[0].positionF.z);
    ASSERT_GE(near0, 0);
    EXPECT_GT(gLightBuffer[near0], ambientByte(rig));
    rig.pointLights = sources;
    rig.render();
    EXPECT_EQ(gPointLightCacheCount, POINT_LIGHT_CACHE_SIZE);
    const int near8 = pixelNear(rig, sources[8].positionF.x, 0, sources[8].positionF.z);
    ASSERT_GE(near8, 0);
    EXPECT_GT(gLightBuffer[near8], ambientByte(rig)); // unshadowed light
    // Without a shadow mode nothing is drawn while dynamic lights are off.
    rig.pointLights = {pointLight(CVector(-4, 0.5f, 16), 1.5f, 0)};
    rig.render();
    EXPECT_EQ(std::count(gLightBuffer, gLightBuffer + LIGHT_BUFFER_SIZE, uint8_t(ambientByte(rig))),
              LIGHT_BUFFER_SIZE);
    gGame->dynamicLightSwitch = 1;
    rig.render();
    EXPECT_GT(gLightBuffer[pixelNear(rig, -4, 0, 16)], ambientByte(rig));
}

TEST_F(Lighting, AWallBetweenSourceAndPixelBlocksTheMarch) {
    CScreen screen(640, 480, 32);
    CRig rig;
    rig.initScene();
    rig.setCameraView();
    const int hidden = pixelNear(rig, -0.5f, 0, 10.5f); // left of the box
    const int open = pixelNear(rig, 5.0f, 0, 10.5f);    // beside the source
    ASSERT_GE(hidden, 0);
    ASSERT_GE(open, 0);
    for (int mode : {2, 0}) {
        SCOPED_TRACE(mode);
        gGame->dynamicLightSwitch = 1;
        gPointLightCacheCount = 0; // the shadowed light of the first pass is not served again
        // The frame's one point light, drawn by the set's frame into the light buffer.
        rig.pointLights = {pointLight(CVector(5.5f, 0.5f, 11.5f), 7.0f, mode)};
        rig.render();
        EXPECT_GT(gLightBuffer[open], ambientByte(rig));
        EXPECT_EQ(gLightBuffer[hidden] > ambientByte(rig), mode == 0);
    }
}

TEST_F(Lighting, GlowBallDrawsATranslucentSphere) {
    CScreen screen(320, 240, 32);
    testhome::writeFile("art/headlite.raw", std::vector<uint8_t>(64 * 64, 200));
    testhome::writeFile("art/headlite.act", std::vector<uint8_t>(768, 255));
    CMorvexCamera camera;
    camera.init(240);
    scenerig::place(camera, CVector(0, 0, -10), CVector(0, 0, 0));
    const SPointLight source = pointLight(CVector(0, 0, 0), 2.0f, 0);
    camera.beginScene(0);
    drawGlowBall(source);
    camera.endScene();
    const std::vector<uint32_t> rgb = screen.rgb();
    EXPECT_NE(rgb[120 * 320 + 160], 0u); // the middle of the ball
    EXPECT_EQ(rgb[5 * 320 + 5], 0u);     // far outside it
}

// --- the composite's screen --------------------------------------------------------------------

TEST_F(Lighting, TallScreensNeedTheHoldBuffer) {
    CScreen screen(800, 600, 32);
    CMorvexCamera camera;
    camera.prepare();
    EXPECT_EQ(camera.height, 480);
    EXPECT_EXIT(camera.compositeLighting(), testing::ExitedWithCode(1),
                HasSubstr("Unable to lock hold buffer.   Please set 640x480 as your resolution."));
}

} // namespace
