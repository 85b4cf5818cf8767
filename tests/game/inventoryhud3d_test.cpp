// inventoryhud3d_test.cpp - the inventory HUD's 3D part in a camera's scene on the sample
// folder's images: the weapon panel, short and detailed, with the weapon's model over it, and the
// panels' rectangles among the camera's dirty rectangles.
#include "tests/scene/scenerig.h"

#include "actors/mission.h"
#include "foundation/fileio.h"
#include "game/game.h"
#include "raster/backend.h"
#include "game/herotable.h"
#include "game/inventory.h"
#include "game/inventoryhud.h"
#include "scene/models/keyframedmanager.h"
#include "tests/actors/missiontest.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

using scenerig::CScreen;

TEST(InventoryHud3D, TheWeaponPanelAndItsModel) {
    testhome::startWithEmptyProgramFolder();
    ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
    static bool hooked = false;
    if (!hooked) addGetFileInfoHook(getDiskFileInfo);
    hooked = true;
    CScreen screen(320, 240, 32);
    missiontest::install();
    gSit->init();
    gGame->letterboxMode = 0;
    auto* hero = static_cast<missiontest::CTestHero*>(missiontest::place("CStranger", "Hero"));
    hero->giveDefaultWeapon();
    gLocalHero = hero;
    loadInventoryImages();

    CMorvexCamera camera;
    camera.init(240);
    scenerig::place(camera, CVector(0, 0, -10), CVector(0, 0, 0));
    std::vector<std::vector<uint32_t>> frames;
    for (int detailed = 0; detailed < 2; ++detailed) {
        clearFrameBuffer();
        camera.beginScene(1);
        const int32_t rectsBefore = camera.dirtyCount;
        hero->inventory.showDetails = detailed;
        hero->inventory.weaponHudTime = 3.0f;
        hero->inventory.drawHud();
        // The panel's rectangle: the square of the halved panel height, or the wide panel.
        const SDirtyRect panel = detailed ? SDirtyRect{320 - 208, 319, 240 - 96, 239}
                                          : SDirtyRect{320 - 48, 319, 240 - 48, 239};
        bool found = false;
        for (int32_t i = rectsBefore; i < camera.dirtyCount; ++i) {
            const SDirtyRect& r = camera.dirtyRects[i];
            found = found ||
                    (r.x0 == panel.x0 && r.x1 == panel.x1 && r.y0 == panel.y0 && r.y1 == panel.y1);
        }
        EXPECT_TRUE(found) << detailed;
        camera.endScene();
        frames.push_back(golden::cutImage(screen.rgb(), 320, {80, 120, 319, 239}));
    }
    golden::expectImage("game/inventoryhud3d_short", 240, 120, frames[0]);
    golden::expectImage("game/inventoryhud3d_detailed", 240, 120, frames[1]);

    gLocalHero = nullptr;
    freeInventoryImages();
    gSit->release();
    parseItemTexts("", 0);
    freeAllKeyFramedModels();
}
