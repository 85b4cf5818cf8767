// scenedriver_test.cpp - the scene layer over an active hardware driver (the test driver
// library): a backdrop's texture copy is uploaded only while the driver is active.
#include "tests/scene/scenerig.h"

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
