// scenedriver_test.cpp - the scene layer over an active hardware driver (the test driver
// library): the camera's scenes begin and end the driver's scene and a full one clears through
// it, the lights' depth scenes leave it alone, the composite is drawn into the driver's frame
// inside a lock and shown by the next present without a copy (through the hold buffer on tall
// screens), and a backdrop's texture copy is uploaded only while the driver is active. The set
// built in the test prepares the camera and its light; the checks then open and close the
// scenes and composite themselves, since what they name is the driver calls of each one.
#include "tests/sets/setrig.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "raster/hwdriver.h"
#include "tests/support/testdriver.h"

namespace {

using Lines = std::vector<std::string>;
using Rows = std::vector<std::vector<uint8_t>>;

// The logged lines of the given entry points, in order (polygons and the rest left out).
Lines callsOf(const std::set<std::string>& names) {
    Lines out;
    for (const std::string& line : drivertest::programLog())
        if (names.count(line.substr(0, line.find(' ')))) out.push_back(line);
    return out;
}

// The scene bracket: scenes, clears, depth, frame locks and the flip.
Lines bracketCalls() {
    return callsOf({"APIDLLbeginScene", "APIDLLendScene", "APIDLLclear", "APIDLLclearZBuffer",
                    "APIDLLmasterZBuffer", "APIDLLrestoreZBuffer", "APIDLLlockFrame",
                    "APIDLLunlockFrame", "APIDLLlockHoldBuffer", "APIDLLunlockHoldBuffer",
                    "APIDLLtoggle"});
}

// The rows the row table points at now (rows 1 .. height - 2: the composite's).
Rows compositeRows() {
    const size_t bytes = size_t(gScreen.width) * size_t(gScreen.bitsPerPixel / 8);
    Rows rows;
    for (int y = 1; y < gScreen.height - 1; ++y)
        rows.emplace_back(gScreen.rowTable[y], gScreen.rowTable[y] + bytes);
    return rows;
}

class SceneOverDriver : public testing::Test {
protected:
    void SetUp() override {
        mScreen = std::make_unique<scenerig::CScreen>(640, 480, 32);
        scenerig::writeBackdrop("rigcam");
        ASSERT_TRUE(drivertest::activate("full"));
    }
    void TearDown() override {
        unloadRendererDllIfLoaded();
        useDirect3D = 0;
        mScreen.reset();
    }

    std::unique_ptr<scenerig::CScreen> mScreen;
};

TEST_F(SceneOverDriver, CameraScenesBeginAndEndTheDriversScene) {
    setrig::CRig rig;
    rig.addLight(CVector(0, 10, 8), CVector(1.2f, 0, 0));
    rig.initScene();
    CMorvexLight& light = rig.light(0);

    drivertest::clearProgramLog();
    rig.camera.beginScene(0);
    EXPECT_EQ(bracketCalls(), (Lines{"APIDLLbeginScene", "APIDLLclear"}));
    drivertest::clearProgramLog();
    rig.camera.endScene();
    EXPECT_EQ(bracketCalls(), Lines{"APIDLLendScene"});

    // A frame's scene: the depth restore and the incremental opening stay in software (the
    // driver's depth buffer is not in use); the close ends the driver's scene.
    drivertest::clearProgramLog();
    rig.camera.restoreMasterZ();
    rig.camera.beginScene(1);
    rig.camera.beginBackgroundScene();
    rig.camera.endBackgroundScene();
    EXPECT_EQ(bracketCalls(), Lines{});
    rig.camera.endScene();
    EXPECT_EQ(bracketCalls(), Lines{"APIDLLendScene"});

    // A light's depth scenes never reach the driver's scene.
    drivertest::clearProgramLog();
    light.beginScene(0);
    light.endScene();
    light.beginScene(1);
    light.endScene();
    EXPECT_EQ(bracketCalls(), Lines{});
}

TEST_F(SceneOverDriver, TheCompositeIsDrawnIntoTheDriversFrameAndShownWithoutACopy) {
    setrig::CRig rig;
    rig.initScene();
    ASSERT_EQ(rig.camera.loadImage("rigcam.raw"), 1);
    rig.camera.beginScene(1);
    rig.camera.clearLightBuffer();
    const Rows software = compositeRows();
    drivertest::clearProgramLog();
    rig.camera.compositeLighting();
    EXPECT_EQ(bracketCalls(),
              (Lines{"APIDLLlockFrame", "APIDLLunlockFrame 0", "APIDLLbeginScene"}));
    EXPECT_TRUE(compositeRows() == software) << "the software rows stay as they were";

    drivertest::clearProgramLog();
    EXPECT_EQ(rendererFlip(0), 1);
    EXPECT_EQ(bracketCalls(), Lines{"APIDLLtoggle"}) << "shown as drawn, not copied over";
    ASSERT_EQ(lockRendererFrame(), 1);
    const Rows driverFrame = compositeRows();
    unlockRendererFrame(1);
    rig.camera.endScene();

    // The same composite in software.
    restoreRendererVideoMode();
    rig.camera.beginScene(1);
    rig.camera.clearLightBuffer();
    rig.camera.compositeLighting();
    rig.camera.endScene();
    EXPECT_FALSE(compositeRows() == software);
    EXPECT_TRUE(compositeRows() == driverFrame) << "the driver's frame held the composite";
}

TEST_F(SceneOverDriver, TallScreensCompositeThroughTheHoldBuffer) {
    // 800 x 600: the driver's hold buffer (its entry point present) instead of the frame lock;
    // without a driver the same composite stops (Lighting.TallScreensNeedTheHoldBuffer).
    unloadRendererDllIfLoaded();
    mScreen.reset();
    mScreen = std::make_unique<scenerig::CScreen>(800, 600, 32);
    ASSERT_TRUE(drivertest::activate("full"));
    setrig::CRig rig;
    rig.initScene();
    ASSERT_EQ(rig.camera.height, 480);
    rig.camera.beginScene(1);
    rig.camera.clearLightBuffer();
    drivertest::clearProgramLog();
    rig.camera.compositeLighting();
    EXPECT_EQ(bracketCalls(), Lines{"APIDLLbeginScene"});
    rig.camera.endScene();
}

TEST_F(SceneOverDriver, TheBackdropTextureIsUploadedOnlyWhileTheDriverIsActive) {
    std::vector<uint8_t> picture = testhome::readBytes("backdrop/rigcam.raw");
    ASSERT_EQ(picture.size(), 640u * 480u);
    picture[0] = 42; // the copy's first texel
    testhome::writeFile("backdrop/rigcam.raw", picture);
    CMorvexCamera camera;
    camera.init(480);
    const int32_t slot = gCurrentTextureSlot;
    const uint8_t* texels = gCurrentTexels;
    const int32_t side = gCurrentTextureSide;
    const std::set<std::string> textures = {"APIDLLupdateTexture", "APIDLLselectTexture"};

    ASSERT_EQ(camera.loadImage("rigcam.raw"), 1);
    // Handle 1024 (after the cache's slots), side 256, the copy's texels, the backdrop's
    // palette, no opacity map.
    EXPECT_EQ(callsOf(textures), Lines{"APIDLLupdateTexture 1024 256 42 palette null"});
    EXPECT_EQ(gCurrentTextureSlot, slot);
    EXPECT_EQ(gCurrentTexels, texels);
    EXPECT_EQ(gCurrentTextureSide, side);

    restoreRendererVideoMode();
    drivertest::clearProgramLog();
    ASSERT_EQ(camera.loadImage("rigcam.raw"), 1);
    EXPECT_EQ(callsOf(textures), Lines{});
}

} // namespace
