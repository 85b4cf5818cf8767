// handweapons_golden_test.cpp - golden images of the hand weapons' own effects, at 32 bits per
// pixel from a fixed camera with generated textures and models: a held shotgun's green aiming
// cone, and a flaming crossbow's tip flame.
#include "tests/weapons/fireimage.h"

#include "game/herolight.h"
#include "sets/set.h"
#include "tests/weapons/weapontest.h"
#include "weapons/crossbow.h"
#include "weapons/firearms.h"

namespace {

using fireimage::HEIGHT;
using fireimage::WIDTH;

class HandWeaponImage : public fireimage::CFireImageTest {
protected:
    void SetUp() override {
        CFireImageTest::SetUp();
        fireimage::writeTexture("LASER", 1, 255, 255, 255);
        fireimage::writeTexture("BEAMFUZZ", 2, 255, 255, 255);
        fireimage::writeTexture("HEADLITE", 1, 255, 255, 255);
        fireimage::writeTexture("RETICLE", 1, 255, 255, 255);
        fireimage::writeFlameTextures();
        weapontest::writeItemModels();
        weapontest::writeBoxModel("shotgun.kfm", 1, 0.1f, 0.2f);
        weapontest::writeBoxModel("crossbow.kfm", 1, 0.1f, 0.2f);
    }
    void TearDown() override {
        freeAllKeyFramedModels();
        CFireImageTest::TearDown();
    }
    void expect(const char* name, int minimumLit) {
        const std::vector<uint32_t> rgb = mScreen->rgb();
        golden::expectImage(std::string("weapons/") + name, WIDTH, HEIGHT, rgb);
        EXPECT_GT(lit(rgb), minimumLit) << name;
    }
    weapontest::CTaker mHolder{&gTypeCNPC};
};

} // namespace

TEST_F(HandWeaponImage, AShotgunsAimingCone) {
    CShotgun gun;
    gun.setPosition(CVector(-0.5f, 1.2f, -1.0f), CVector(0.05f, 0.2f, 0.0f));
    gun.setCarrier(&mHolder);
    gun.setWeaponState(WEAPON_STATE_HAND);
    gun.traceBullet();
    ASSERT_EQ(gFire.laserCount, 1);
    EXPECT_EQ(gun.coneShown, 1);
    EXPECT_NEAR(gun.coneLength, 15.0f, 1e-3f);
    draw();
    expect("shotgun_cone", 200);

    // The cone light for the next frame: at the muzzle along the weapon, no glow, view 112 and
    // the cone's reach; then cleared.
    dynamicCount = 0;
    gun.process();
    EXPECT_EQ(gun.coneShown, 0);
    EXPECT_EQ(gHeroLight.enabled, 1);
    EXPECT_EQ(gHeroLight.effects, 0);
    EXPECT_EQ(gHeroLight.zoom, 112.0f);
    EXPECT_NEAR(gHeroLight.farDistance, 15.0f, 1e-3f);
    ASSERT_EQ(dynamicCount, 1);
    EXPECT_EQ(dynamicList[0], &gHeroLight);
    dynamicCount = 0;
}

TEST_F(HandWeaponImage, AFlamingCrossbowsTipFlame) {
    CCrossbow bow;
    bow.setPosition(CVector(0.0f, 1.2f, -2.5f), CVector(0.0f, 0.3f, 0.0f));
    bow.setCarrier(&mHolder);
    bow.setWeaponState(WEAPON_STATE_HAND);
    bow.ammoType = 5;
    bow.process();
    ASSERT_EQ(bow.flameLit, 1);
    placeCamera();
    EXPECT_EQ(bow.renderTransparent(), 1);
    expect("crossbow_flame", 100);
}
