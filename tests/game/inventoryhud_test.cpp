// inventoryhud_test.cpp - the inventory HUD's 2D part on the headless display with the sample
// folder's images and fonts: the weapon panel in short and detailed form, a light gun's charge
// without an icon, a melee weapon without icon or count, the health gauge and icons at half size
// on 240 rows, the images reloaded after a change of screen mode, and nothing for another hero.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/mission.h"
#include "foundation/fileio.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "foundation/screendevice.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "game/customkeys.h"
#include "game/herotable.h"
#include "game/inventory.h"
#include "game/inventoryhud.h"
#include "platform/headless.h"
#include "raster/backend.h"
#include "raster/screen.h"
#include "scene/models/keyframedmanager.h"
#include "tests/actors/missiontest.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "ui/bitfont.h"
#include "ui/fonttable.h"
#include "weapons/weapon.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using Rgb = std::vector<uint32_t>;
using missiontest::CTestHero;

template <SActorType* TYPE>
class CHudWeapon : public CWeapon {
public:
    SActorType* getActorType() override { return TYPE; }
};

class InventoryHud : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        ASSERT_TRUE(testhome::prepareGrimeditFolder(testhome::programFolder()));
        static bool hooked = false;
        if (!hooked) addGetFileInfoHook(getDiskFileInfo);
        hooked = true;
        plat::headless::reset();
        resetWindowProcState();
        allocScreenBuffers(0, 0);
        loadVgaPalette("vga.act");
        ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
        initFonts();
        missiontest::install();
        gSit->init();
        gGame->letterboxMode = 0;
        gInventoryItemHooks = {};
        gGame->flashlightFlag = 0;
        mHero = static_cast<CTestHero*>(missiontest::place("CStranger", "Hero"));
        mHero->giveDefaultWeapon();
        gLocalHero = mHero;
        loadInventoryImages();
    }
    void TearDown() override {
        freeInventoryImages();
        gLocalHero = nullptr;
        gSit->release();
        gInventoryItemHooks = {};
        gGame->flashlightFlag = 0;
        parseItemTexts("", 0);
        freeAllKeyFramedModels();
        releaseFonts();
        freeScreenBuffers();
        resetWindowProcState();
    }
    CInventory& inventory() { return mHero->inventory; }
    // The frame after the overlay of a cleared screen, cut to its bottom-right corner of
    // width x height pixels (the whole frame when both are 0).
    Rgb overlay(CInventory& drawn, int width, int height) {
        clearFrameBuffer();
        drawn.drawHudOverlay();
        pagePresent();
        plat::HostVector<uint32_t> pixels;
        int w = 0, h = 0;
        if (!plat::headless::frameRgb(pixels, &w, &h)) return {};
        const Rgb frame(pixels.begin(), pixels.end());
        if (width == 0) return frame;
        return golden::cutImage(frame, w, {w - width, h - height, w - 1, h - 1});
    }
    // A weapon of the record, current, its panel showing.
    template <SActorType* TYPE>
    CWeapon* show(int32_t rounds) {
        auto* weapon = new (__FILE__, __LINE__) CHudWeapon<TYPE>();
        copyString(weapon->name, sizeof weapon->name, "Shown");
        weapon->ammoCount = rounds;
        EXPECT_EQ(inventory().addItem(weapon, 0), 1);
        inventory().select(weapon);
        inventory().weaponHudTime = 3.0f;
        inventory().ammoNameTime = 0.0f;
        return weapon;
    }
    static bool blank(const Rgb& rgb) {
        for (uint32_t p : rgb)
            if (p != 0) return false;
        return true;
    }

    CTestHero* mHero = nullptr;
};

} // namespace

TEST_F(InventoryHud, TheWeaponPanelInShortAndDetailedForm) {
    EXPECT_EQ(inventoryPanelWidth(), 208);
    EXPECT_EQ(inventoryPanelHeight(), 96);
    inventory().weaponHudTime = 3.0f;
    inventory().ammoNameTime = 0.0f;
    golden::expectImage("game/inventoryhud_short", 240, 120, overlay(inventory(), 240, 120));
    inventory().ammoNameTime = 2.0f;
    golden::expectImage("game/inventoryhud_ammoname", 240, 120, overlay(inventory(), 240, 120));
    inventory().showDetails = 1;
    golden::expectImage("game/inventoryhud_detailed", 240, 120, overlay(inventory(), 240, 120));
    // A gun of type 3 (Silver) shows the silver bullet.
    inventory().showDetails = 0;
    inventory().ammoNameTime = 0.0f;
    static_cast<CWeapon*>(inventory().items[0])->ammoType = 3;
    golden::expectImage("game/inventoryhud_silver", 240, 120, overlay(inventory(), 240, 120));
}

TEST_F(InventoryHud, ALightGunShowsItsChargeAndAMeleeWeaponNothing) {
    show<&gTypeCLightGun>(75); // its charge in percent
    golden::expectImage("game/inventoryhud_lightgun", 240, 120, overlay(inventory(), 240, 120));
    show<&gTypeCMelee>(12);
    inventory().select(inventory().items[inventory().itemCount - 1]);
    inventory().weaponHudTime = 3.0f;
    EXPECT_TRUE(blank(overlay(inventory(), 0, 0))) << "neither icon nor count";
}

TEST_F(InventoryHud, HalfSizeOn240RowsAndReloadedOnAModeChange) {
    EXPECT_EQ(inventoryImagesHeight(), 480);
    ASSERT_EQ(setScreenResolution(320, 240, 32), 1);
    releaseFonts();
    initFonts();
    mHero->hitPoints = 50.0f;
    inventory().weaponHudTime = 3.0f;
    inventory().healthHudTime = 3.0f;
    inventory().batteryStrength = 50.0f;
    gGame->flashlightFlag = 1;
    const Rgb frame = overlay(inventory(), 0, 0);
    EXPECT_EQ(inventoryImagesHeight(), 240) << "reloaded before drawing";
    golden::expectImage("game/inventoryhud_240", 320, 240, frame);
}

TEST_F(InventoryHud, NothingForAnotherHeroNorDuringACinematic) {
    auto* other = static_cast<CTestHero*>(missiontest::place("CStranger", "Other"));
    other->giveDefaultWeapon();
    other->inventory.weaponHudTime = 3.0f;
    other->inventory.healthHudTime = 3.0f;
    EXPECT_TRUE(blank(overlay(other->inventory, 0, 0)));
    inventory().weaponHudTime = 3.0f;
    gGame->letterboxMode = 1;
    EXPECT_TRUE(blank(overlay(inventory(), 0, 0)));
    gGame->letterboxMode = 0;
    EXPECT_FALSE(blank(overlay(inventory(), 0, 0)));
}

TEST_F(InventoryHud, TheFoundMessageAndTheUsageHintNameTheBoundKeys) {
    auto* pistol = new (__FILE__, __LINE__) CHudWeapon<&gTypeCGun>();
    copyString(pistol->name, sizeof pistol->name, "Second");
    pistol->ammoType = 2; // another type: the pistol is a second item
    ASSERT_EQ(inventory().addItem(pistol, 1), 1);
    EXPECT_STREQ(gGame->messageText, "You've found : Pistol");
    const std::string hint = std::string("Select your Pistol with ") +
                             deviceName(gGame->keyNextWeapon) + " and " +
                             deviceName(gGame->keyPrevWeapon) + ".";
    EXPECT_EQ(inventory().hintText, hint);
    EXPECT_FLOAT_EQ(inventory().hintTime, 0.025f * float(gMediumFont->getTextWidth(hint.c_str())));
    EXPECT_GT(inventory().hintTime, 1.0f);

    // The hint shows at the bottom left in the large font until its time has run out.
    inventory().weaponHudTime = 0.0f;
    EXPECT_FALSE(blank(golden::cutImage(overlay(inventory(), 0, 0), 640, {0, 400, 320, 479})));
    gFrameSeconds = inventory().hintTime;
    inventory().process();
    gFrameSeconds = 0.0f;
    EXPECT_STREQ(inventory().hintText, "");
    inventory().weaponHudTime = 0.0f; // armed again by the step: the gun's count changed
    EXPECT_TRUE(blank(overlay(inventory(), 0, 0)));
}
