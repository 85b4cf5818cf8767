// vertexlight_golden_test.cpp - golden images of a keyframed model lit through the set: by a
// spot light, an omni light and a point light together, and under the model viewers' fixed
// light, at 32 bits per pixel.
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>

#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "scene/light.h"
#include "scene/models/keyframedinstance.h"
#include "scene/models/keyframedmanager.h"
#include "scene/pointlight.h"
#include "sets/set.h"
#include "sets/vertexlight.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace {

constexpr int WIDTH = 128;
constexpr int HEIGHT = 96;
constexpr float LOOK_DOWN = 0.8f; // pitch of the camera and the spot light

class VertexLightGolden : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        freeAllKeyFramedModels();
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
        screentest::resetRenderer();
        allocTextureCache();
        kfmtest::writeTexture("tex0", 8, 210, 205, 200);
        kfmtest::SModel m = kfmtest::gridModel(8, 1, 1, false);
        m.backface = 1;
        // Faces turned up, toward the lights above.
        for (kfmtest::SPoly& p : m.polys) std::swap(p.corner[1], p.corner[3]);
        testhome::writeFile("models/grid.kfm", kfmtest::text(m, 8));
        mInstance.setModelName("grid.kfm");
        mInstance.preCache();
        omniCount = visibleSpotCount = dynamicCount = pointLightCount = extraPointCount = 0;
        gActorLights = SActorLights{};
        gSetCamera.ambient = 0;
    }
    void TearDown() override {
        omniCount = visibleSpotCount = pointLightCount = 0;
        // The fixed light back at its start, for the tests after.
        gSet.fixedLightMode = 0;
        std::copy(std::begin(FIXED_LIGHT_DIRECTION), std::end(FIXED_LIGHT_DIRECTION),
                  gSet.fixedLightDirection);
        gSet.fixedLightAmbient = FIXED_LIGHT_AMBIENT;
        freeAllKeyFramedModels();
        freeTextureCache();
        mScreen.reset();
    }
    void drawGrid() {
        std::fill(mScreen->pixels().begin(), mScreen->pixels().end(), 0);
        for (int y = 0; y < HEIGHT; ++y)
            for (int x = 0; x < WIDTH; ++x) gScreen.zRowTable[y][x] = 0;
        gRenderer->setCameraPosition(CVector(4, 7, -3));
        gRenderer->setCameraAngles(CVector(LOOK_DOWN, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        gSet.setLightSources(nullptr, nullptr, nullptr, nullptr, nullptr);
        mInstance.draw(0.0f, -1);
    }
    CKeyFramedModelInstance mInstance;
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

TEST_F(VertexLightGolden, SpotOmniAndPointLights) {
    // A spot light above the grid's left half, without shadows, falling off over 12 units.
    CMorvexLight spot(64, 64);
    spot.init();
    spot.castsShadows = 0;
    spot.position = CVector(2, 6, 1);
    spot.orientation.setRotation(CVector(LOOK_DOWN + 0.4f, 0, 0));
    spot.beginScene(0);
    spot.endScene();
    spot.farDistance = 12.0f;
    spot.enabled = 1;
    visibleSpotList[0] = &spot;
    visibleSpotCount = 1;
    // A warm omni light of radius 0 tints everything.
    C3DSLight omni;
    omni.colour[0] = 255, omni.colour[1] = 190, omni.colour[2] = 120;
    omniList[0] = &omni;
    omniCount = 1;
    gActorLights.omniColour[0] = 255 * 256;
    gActorLights.omniColour[1] = 190 * 256;
    gActorLights.omniColour[2] = 120 * 256;
    // A point light over the grid's far right corner.
    SPointLight point;
    setLightPosition(point, CVector(6.5f, 1.5f, 6.5f));
    setLightRadius(point, 4.0f);
    point.intensity = 0x10000;
    pointLightList[0] = point;
    pointLightCount = 1;
    drawGrid();
    int lit = 0;
    for (uint32_t p : mScreen->rgb()) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 1500);
    golden::expectImage("sets/vertexlight_spot_omni_point_32", WIDTH, HEIGHT, mScreen->rgb());
    visibleSpotCount = 0;
}

TEST_F(VertexLightGolden, FixedLightMode) {
    // The model viewers' light: from above and behind the camera, a quarter ambient.
    gSet.fixedLightDirection[0] = -18500, gSet.fixedLightDirection[1] = -52000;
    gSet.fixedLightDirection[2] = 30000;
    gSet.fixedLightAmbient = 16000;
    gSet.fixedLightMode = 1;
    drawGrid();
    golden::expectImage("sets/vertexlight_fixed_32", WIDTH, HEIGHT, mScreen->rgb());
}

} // namespace
