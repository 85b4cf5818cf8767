// conelight_golden_test.cpp - golden image of a held shotgun's green aiming cone with the cone
// light it casts on the floor of the sets' test room, drawn by the set at 32 bits per pixel.
#include "tests/sets/setscene.h"

#include <gtest/gtest.h>

#include "game/herolight.h"
#include "tests/support/golden.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firearms.h"
#include "weapons/firesystem.h"

namespace {

// A soft round texture for the beam and its fuzz.
void writeBeamTexture(const char* name) {
    std::vector<uint8_t> texels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double d = std::hypot(x - 15.5, y - 15.5) / 16.0;
            texels[size_t(y * 32 + x)] = uint8_t(d >= 1.0 ? 0 : std::lround((1.0 - d) * 255.0));
        }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i / 3);
    testhome::writeFile(std::string("art/") + name + ".raw", texels);
    testhome::writeFile(std::string("art/") + name + ".act", palette);
}

class ConeLight : public testing::Test {
protected:
    void SetUp() override {
        testhome::clearProgramFolder();
        setscene::buildTestSet("setcam");
        for (const char* n : {"LASER", "BEAMFUZZ", "HEADLITE", "RETICLE"}) writeBeamTexture(n);
        weapontest::writeItemModels();
        weapontest::writeBoxModel("shotgun.kfm", 1, 0.1f, 0.2f);
        gFire.reset();
        gFire.advance();
        gFire.beamScroll[0] = gFire.beamScroll[1] = 0.0f;
        gGame->dynamicLightSwitch = 1;
        gHeroLight.init(); // the hero view's buffers, which the game makes
    }
    void TearDown() override {
        gFire.reset();
        gFire.advance();
        gGame->dynamicLightSwitch = 0;
        gHeroLight.enabled = 0;
        gHeroLight.freeBuffers();
        setscene::resetSet();
        gFilterCache.freeAll();
        freeAllKeyFramedModels();
    }
    scenerig::CScreen screen{320, 240, 32};
};

} // namespace

TEST_F(ConeLight, AShotgunsAimingConeAndItsLightOnTheFloor) {
    weapontest::CTaker holder(&gTypeCNPC);
    CShotgun gun;
    gun.setPosition(CVector(-5.0f, 3.0f, 1.0f), CVector(0.45f, 0.2f, 0.0f));
    gun.setCarrier(&holder);
    gun.setWeaponState(WEAPON_STATE_HAND);
    gSet.setCameraView(0);
    gun.traceBullet();
    ASSERT_EQ(gFire.laserCount, 1);
    gun.process(); // the cone light for this frame
    ASSERT_EQ(dynamicCount, 1);
    gSet.renderStaticLights();
    gSet.render(1);
    golden::expectImage("weapons/shotgun_cone_light", 320, 240, screen.rgb());
}
