// vertexlight_test.cpp - the set's vertex lighting: the intensity table, the omni colour of a
// collection, the override modes and the fixed light, the pool limits and the dirty rectangle
// of a projected model.
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "scene/camera.h"
#include "scene/pointlight.h"
#include "props/glass.h"
#include "scene/light.h"
#include "sets/set.h"
#include "sets/vertexlight.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace {

constexpr int WIDTH = 96;
constexpr int HEIGHT = 72;

class VertexLight : public testing::Test {
protected:
    void SetUp() override {
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
        screentest::resetRenderer();
        gRenderer->setCameraPosition(CVector(0, 0, -10));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        omniCount = visibleSpotCount = dynamicCount = pointLightCount = extraPointCount = 0;
        gActorLights = SActorLights{};
        gLightRequest = SLightRequest{};
        gSetCamera.ambient = 0;
    }
    void TearDown() override {
        gSet.lightingOverride = gSet.fixedLightMode = gSet.fixedLighting = 0;
        omniCount = 0;
        gDirtyRectTarget = nullptr;
        mScreen.reset();
    }
    // An actor of box (-1, -1, -1)..(1, 1, 1) at the origin asks for its lights.
    void collectAtOrigin() {
        const CVector at(0, 0, 0), angles(0, 0, 0), lo(-1, -1, -1), hi(1, 1, 1);
        gSet.setLightSources(&at, &angles, &lo, &hi, nullptr);
        const int32_t point[3] = {0, 0, 0};
        gSet.getLightAt(point, nullptr);
    }
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

TEST_F(VertexLight, IntensityTableAtGammaOneAndBelow) {
    buildIntensityTable(65536);
    for (int i : {0, 100, 255, 256}) EXPECT_EQ(gIntensityTable[i], 256) << i;
    for (int i : {257, 1000, 40000, 65535}) EXPECT_EQ(gIntensityTable[i], i) << i;
    // A gamma of 2.0 squares: entry 32768 is 16384.
    gSet.setGamma(2 * 65536);
    EXPECT_EQ(gIntensityTable[32768], 16384);
    gSet.setGamma(65536);
    EXPECT_EQ(gIntensityTable[32768], 32768);
}

TEST_F(VertexLight, OmniColourOfRadiusZeroLightsAndTheBase) {
    C3DSLight a, b, far;
    a.colour[0] = 10, a.colour[1] = 20, a.colour[2] = 30;
    b.colour[0] = 1, b.colour[1] = 2, b.colour[2] = 3;
    a.attenEnd = b.attenEnd = 0.0f;
    omniList[0] = &a, omniList[1] = &b;
    omniCount = 2;
    collectAtOrigin();
    EXPECT_EQ(gActorLights.omniCount, 2);
    EXPECT_EQ(gActorLights.omniColour[0], 11 * 256);
    EXPECT_EQ(gActorLights.omniColour[1], 22 * 256);
    EXPECT_EQ(gActorLights.omniColour[2], 33 * 256);
    // An attenuated light that reaches the box but not the sample point: the base alone.
    far.pos = CVector(5, 5, 5); // the sample point is the box extent, (2, 2, 2)
    far.attenEnd = 4.0f;
    far.attenEndSquared = 16.0f;
    far.invAttenEnd = 0.25f;
    far.colour[0] = far.colour[1] = far.colour[2] = 100;
    omniList[0] = &far;
    omniCount = 1;
    collectAtOrigin();
    EXPECT_EQ(gActorLights.omniCount, 1);
    EXPECT_EQ(gActorLights.omniColour[0], 43690);
    // One outside the box grown by its radius is not kept.
    far.pos = CVector(10, 0, 0);
    collectAtOrigin();
    EXPECT_EQ(gActorLights.omniCount, 0);
}

TEST_F(VertexLight, OverrideModesAndFixedLight) {
    struct SCase {
        int32_t mode;
        int32_t expected;
    };
    gSet.setActorLightScale(0x8000, 0x8000, 0x8000);
    for (const SCase& c : {SCase{1, 0xFFFF}, SCase{3, 0x8000}}) {
        gSet.lightingOverride = c.mode;
        gVertexPool[0].fog = 7;
        gSet.lightVerticies(1, 0, nullptr, nullptr, 4, nullptr);
        EXPECT_EQ(gVertexPool[0].shade, c.expected) << c.mode;
        EXPECT_EQ(gVertexPool[0].lightBlue, c.expected) << c.mode;
        EXPECT_EQ(gVertexPool[0].fog, 0);
    }
    // The light-less background pass: black.
    gSet.lightingOverride = 1;
    gSet.lightlessBackground = 1;
    gSet.lightVerticies(1, 0, nullptr, nullptr, 4, nullptr);
    EXPECT_EQ(gVertexPool[0].lightGreen, 0);
    gSet.lightlessBackground = 0;
    gSet.lightingOverride = 0;
    gSet.setActorLightScale(0x10000, 0x10000, 0x10000);
    // A normal along the light's direction (away from it) gets the ambient alone.
    gSet.fixedLightMode = 1;
    int32_t away[3] = {gSet.fixedLightDirection[0], gSet.fixedLightDirection[1],
                       gSet.fixedLightDirection[2]};
    normalizeFixed(away, away);
    const int32_t point[3] = {0, 0, 0};
    gSet.lightVertexColor(point, away, 0, 0);
    EXPECT_EQ(gVertexPool[0].shade, 640);
    EXPECT_EQ(gVertexPool[0].lightGreen, 640);
    // Facing the light: its full strength on top.
    const int32_t toward[3] = {-away[0], -away[1], -away[2]};
    gSet.lightVertexColor(point, toward, 0, 0);
    EXPECT_NEAR(gVertexPool[0].shade, 640 + 64087, 100);
    gSet.fixedLightMode = 0;
    // Fixed lighting: every vertex takes the fixed colour.
    gSet.fixedLighting = 1;
    gSet.fixedColour[0] = 5, gSet.fixedColour[1] = 6, gSet.fixedColour[2] = 7;
    gSet.lightVerticies(2, 0, nullptr, nullptr, 4, nullptr);
    EXPECT_EQ(gVertexPool[1].lightGreen, 6);
    gSet.setFixedLighting(nullptr);
    EXPECT_EQ(gSet.fixedLighting, 0);
    // Without lights, a camera ambient of one half lights a vertex at one half.
    gSetCamera.ambient = 0x8000;
    std::vector<int32_t> points = {0, 0, 0};
    gSet.lightVerticies(1, 0, nullptr, points.data(), 4, nullptr);
    EXPECT_EQ(gVertexPool[0].shade, 0x8000);
}

TEST_F(VertexLight, PoolLimitsAndFatalReports) {
    std::vector<int32_t> points(size_t(GLOBAL_VERTEX_COUNT + 1) * 3, 0);
    gSet.lightingOverride = 1;
    gSet.rotateVerticies(GLOBAL_VERTEX_COUNT, points.data());
    gSet.lightVerticies(GLOBAL_VERTEX_COUNT, 0, nullptr, points.data(), 4, nullptr);
    gSet.lightingOverride = 0;
    struct SCase {
        std::function<void()> body;
        const char* text;
    };
    std::vector<SPackedTriangle> tris(MAX_FACE_NORMALS + 1, SPackedTriangle{{0, 1, 2}, {}, {}});
    const SCase cases[] = {
        {[&] { gSet.rotateVerticies(GLOBAL_VERTEX_COUNT + 1, points.data()); },
         "CMorvexSet::rotateVerticies - tried to rotate 20001 vertices, but GLOBAL_VERTEX_COUNT = "
         "20000"},
        {[&] { gSet.lightVerticies(GLOBAL_VERTEX_COUNT + 1, 0, nullptr, points.data(), 4, nullptr); },
         "CMorvexSet::lightVerticies - tried to light 20001 vertices, but GLOBAL_VERTEX_COUNT = "
         "20000"},
        {[&] {
             gSet.lightVerticies(3, MAX_FACE_NORMALS + 1,
                                 reinterpret_cast<const int32_t*>(tris.data()), points.data(), -3,
                                 nullptr);
         },
         "Too many normals on this packed tri list"},
        {[&] {
             gSet.fixedLightMode = 1;
             gSet.lightVertexColor(points.data(), nullptr, 0, 0);
         },
         "CMorvexSet::lightVertexColor - Quick light mode with no normal"},
    };
    for (const SCase& c : cases) {
        const testhome::SChildRun run = testhome::runForked([&] {
            c.body();
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1) << c.text;
        EXPECT_THAT(run.err, testing::HasSubstr(c.text));
    }
}

TEST_F(VertexLight, PackedTrianglesLightByTheirFaceNormals) {
    // A triangle in z = 0 facing the camera, with a point light in front of it.
    const int32_t points[9] = {0, 0, 0, 0, 256, 0, 256, 0, 0};
    const SPackedTriangle tri{{0, 1, 2}, {}, {}};
    SPointLight light;
    setLightPosition(light, CVector(0.3f, 0.3f, -2.0f));
    setLightRadius(light, 10.0f);
    light.intensity = 0x10000;
    pointLightList[0] = light;
    pointLightCount = 1;
    gSet.setLightSources(nullptr, nullptr, nullptr, nullptr, nullptr);
    gSet.rotateVerticies(3, points);
    gSet.lightVerticies(3, 1, reinterpret_cast<const int32_t*>(&tri), points, -3, nullptr);
    EXPECT_GT(gVertexPool[0].shade, 256);
    EXPECT_EQ(gVertexPool[0].shade, gVertexPool[0].lightBlue);
    // The world normals and positions stay for the environment-mapped drawing.
    EXPECT_NEAR(std::abs(gVertexNormals[0][2]), 65535, 65535 / 16);
    EXPECT_EQ(gVertexPositions[1][1], 256);
    // Face normal of the packed list: a unit normal scaled to 65535 along -z or +z.
    EXPECT_EQ(gFaceNormals[0][0], 0);
    EXPECT_NEAR(std::abs(gFaceNormals[0][2]), 65535, 65535 / 16);
    pointLightCount = 0;
}

TEST_F(VertexLight, DynamicLightsSeenInAMirrorAddTheirLight) {
    // A shadow-less light at the origin looking along +z, reaching 20 units.
    CMorvexLight lamp(64, 64);
    lamp.init();
    lamp.castsShadows = 0;
    lamp.beginScene(0);
    lamp.endScene();
    lamp.farDistance = 20.0f;
    lamp.enabled = 1;
    dynamicList[0] = &lamp;
    dynamicCount = 1;
    // The drawn actor collected nothing: only the mirror brings the frame's light.
    gSet.setLightSources(nullptr, nullptr, nullptr, nullptr, nullptr);
    dynamicCount = 0;
    const int32_t point[3] = {0, 0, 10 * 256};
    EXPECT_EQ(gSet.getLightAt(point, nullptr), 0);
    dynamicCount = 1;
    CGlass glass;
    gSet.mirrors[0] = &glass;
    gSet.mirrorCount = 1;
    EXPECT_GT(gSet.getLightAt(point, nullptr), 0);
    gSet.mirrorCount = 0;
    gSet.mirrors[0] = nullptr;
    dynamicCount = 0;
    dynamicList[0] = nullptr;
}

TEST_F(VertexLight, DirtyRectangleOfAProjectedModel) {
    CMorvexCamera camera;
    camera.dirtyCount = 0;
    gDirtyRectTarget = &camera;
    const SProjection& p = gScreen.projection;
    const int32_t bottom = (p.yCentre + (p.yScale < 0 ? -p.yScale : p.yScale)) >> 16;
    // Three points in view and one below the bottom edge (camera 10 units back).
    std::vector<int32_t> points = {0, 0, 0, 256, 256, 0, -256, 128, 0, 0, -40 * 256, 0};
    gSet.rotateVerticies(4, points.data());
    ASSERT_EQ(camera.dirtyCount, 1);
    const SDirtyRect r = camera.dirtyRects[0];
    EXPECT_EQ(r.y0, gVertexPool[1].screenY >> 16); // the highest vertex row
    EXPECT_EQ(r.y1, bottom);
    EXPECT_EQ(r.x0, gVertexPool[2].screenX >> 16);
    EXPECT_EQ(r.x1, gVertexPool[1].screenX >> 16);
    EXPECT_EQ(gRenderer->clipping, 1);
    // One vertex behind the camera: the whole view.
    points[10] = 0, points[11] = -20 * 256;
    gSet.rotateVerticies(4, points.data());
    ASSERT_EQ(camera.dirtyCount, 2);
    const SDirtyRect w = camera.dirtyRects[1];
    const int32_t hw = p.xScale < 0 ? -p.xScale : p.xScale;
    const int32_t hh = p.yScale < 0 ? -p.yScale : p.yScale;
    EXPECT_EQ(w.x0, (p.xCentre - hw) >> 16);
    EXPECT_EQ(w.x1, (p.xCentre + hw) >> 16);
    EXPECT_EQ(w.y0, (p.yCentre - hh) >> 16);
    EXPECT_EQ(w.y1, (p.yCentre + hh) >> 16);
    // All inside: clipping off; no collecting camera: no rectangle.
    gSet.rotateVerticies(3, points.data());
    EXPECT_EQ(gRenderer->clipping, 0);
    gDirtyRectTarget = nullptr;
    gSet.rotateVerticies(3, points.data());
    EXPECT_EQ(camera.dirtyCount, 3);
}

} // namespace
