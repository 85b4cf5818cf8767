// heroview_test.cpp - the frame taken from the local hero's head: the sets' test room seen from
// a test hero whose skeleton has a "Bip01 Head" bone, as the hero light's shadow image and as
// the plain head view; the light view follows the hero view; without the head bone nothing is
// placed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/mission.h"
#include "actors/script.h"
#include "foundation/crandom.h"
#include "foundation/fileio.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/gameframe.h"
#include "game/hero.h"
#include "game/herolight.h"
#include "game/herotable.h"
#include "game/inventory.h"
#include "game/inventoryhud.h"
#include "platform/headless.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/filter.h"
#include "scene/models/keyframedmanager.h"
#include "sets/set.h"
#include "skeletal/modelmanager.h"
#include "tests/actors/missiontest.h"
#include "tests/sets/setscene.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "ui/fonttable.h"

namespace {

using Rgb = std::vector<uint32_t>;

void noStage() {}
const SSimulationStages NO_STAGES = {noStage, noStage, noStage, noStage, noStage,
                                     noStage, noStage, noStage, noStage, noStage,
                                     noStage, noStage, noStage, noStage};

Rgb screenPixels() {
    Rgb out;
    for (int y = 0; y < gScreen.height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(gScreen.rowTable[y]);
        for (int x = 0; x < gScreen.width; ++x) out.push_back(row[x] & 0xFFFFFF);
    }
    return out;
}

// Every other pixel of every other row: a quarter-size image for the golden files.
Rgb halved(const Rgb& rgb, int width, int height) {
    Rgb out;
    for (int y = 0; y < height; y += 2)
        for (int x = 0; x < width; x += 2) out.push_back(rgb[size_t(y) * size_t(width) + size_t(x)]);
    return out;
}

// "data\heroview.skl" with a root and the head bone named as given, and "models\heroview.dfm"
// on it (a triangle on each bone), with its plain skin texture.
void writeRig(const char* head) {
    monsterrig::write(monsterrig::SRig{{head}, {{"STAND", 10}}, {{"body", ""}, {"head", head}}},
                      "heroview", "heroview.dfm");
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i / 3);
    testhome::writeFile("art/skin.raw", std::vector<uint8_t>(64 * 64, 180));
    testhome::writeFile("art/skin.act", palette);
}

// The headless display at 320 x 240 x 32, the sets' test room, a test hero in it with the head
// bone, the hero light made as the game loop makes it, the step's stages stubbed, no overlay.
class HeroView : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        loadVgaPalette("vga.act");
        ASSERT_EQ(setScreenResolution(320, 240, 32), 1);
        initFonts();
        allocTextureCache();
        makeLightFilters();
        setscene::buildTestSet("setcam");
        gSet.setCameraView(0);
        missiontest::install();
        gSit->init();
        chartest::writeStakeModel();
        writeRig("Bip01 Head");
        mHero = static_cast<CHero*>(missiontest::place("CStranger", "Hero"));
        mHero->modelInstance.setModelName("heroview.dfm");
        mHero->setup();
        mHero->setPosition(CVector(0.0f, 0.0f, 4.0f), CVector(0.0f, 0.0f, 0.0f));
        mHero->modelInstance.computeBoneMatrices();
        gLocalHero = mHero;
        gHeroLight.freeBuffers();
        gHeroLight.init();
        gSimulationStages = NO_STAGES;
        gGame->fpsTestFlag = 1;
        grimSrand(3);
    }
    void TearDown() override {
        gSimulationStages = DEFAULT_SIMULATION_STAGES;
        gGame->fpsTestFlag = 0;
        gGame->heroView = gGame->plainHeadView = gGame->lightView = 0;
        gLocalHero = nullptr;
        gSit->release();
        freeInventoryImages();
        parseItemTexts("", 0); // the HUD read the sample folder's item text table
        setscene::resetSet();
        gHeroLight.freeBuffers();
        freeAllSkeletons();
        freeAllKeyFramedModels();
        releaseFonts();
        freeTextureCache();
        freeScreenBuffers();
        resetWindowProcState();
    }
    CHero* mHero = nullptr;
};

TEST_F(HeroView, TheFrameIsTakenFromTheHerosHeadWhileTheHeroViewIsOn) {
    gGame->doFrame();
    EXPECT_EQ(gGame->lightView, 0);
    const Rgb normal = screenPixels();

    gGame->heroView = 1;
    gGame->doFrame();
    EXPECT_EQ(gGame->lightView, 1);
    const Rgb shadowImage = screenPixels();
    EXPECT_NE(shadowImage, normal);
    // The light stands at the head, the render camera with it.
    EXPECT_GT(gHeroLight.position.y, 1.0f);
    EXPECT_EQ(gSetCamera.position.x, gHeroLight.position.x);
    EXPECT_FLOAT_EQ(gHeroLight.zoom, 32.0f);
    EXPECT_FLOAT_EQ(gHeroLight.farDistance, 32.0f);
    golden::expectImage("game/heroview_shadow", 160, 120, halved(shadowImage, 320, 240));

    gGame->plainHeadView = 1;
    gGame->doFrame();
    golden::expectImage("game/heroview_plain", 160, 120, halved(screenPixels(), 320, 240));

    // An empty battery clears the frame.
    gGame->plainHeadView = 0;
    mHero->inventory.batteryStrength = 0.0f;
    gGame->doFrame();
    EXPECT_EQ(screenPixels(), Rgb(320 * 240, 0));

    gGame->heroView = 0;
    gGame->doFrame();
    EXPECT_EQ(gGame->lightView, 0);
}

TEST_F(HeroView, WithoutTheHeadBoneTheLightStaysWhereItWas) {
    writeRig("neck");
    freeAllSkeletons();
    mHero->modelInstance.setModelName("heroview.dfm");
    mHero->setup();
    gHeroLight.position = CVector(7.0f, 7.0f, 7.0f);
    gSet.placeHeroLight();
    EXPECT_EQ(gHeroLight.position.x, 7.0f);
}

} // namespace
