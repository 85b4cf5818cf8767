// shot_golden_test.cpp - golden images of what shots leave, at 32 bits per pixel from a fixed
// camera with generated textures: the four bullet-hole variants on a wall (the decal pass) and a
// held weapon's aiming laser with its spot.
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/crandom.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firesystem.h"
#include "weapons/firearms.h"
#include "weapons/weapon.h"

namespace {

constexpr int WIDTH = 160, HEIGHT = 120;

// The bullet holes' texture: 128 x 128, four 64 x 64 quarters, each a blob with quarter + 1
// rings in a palette of its own (quarter 0 dim, 1 red, 2 green, 3 yellow), so that each variant
// tells apart.
void writeHoleTexture() {
    std::vector<uint8_t> texels(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int quarter = (x >= 64 ? 1 : 0) + (y >= 64 ? 2 : 0);
            const double d = std::hypot(x % 64 - 31.5, y % 64 - 31.5) / 28.0;
            const double v = d >= 1.0 ? 0.0 : 0.5 + 0.5 * std::cos(d * (quarter + 1) * 3.14159);
            texels[size_t(y * 128 + x)] = uint8_t(quarter * 64 + int(std::lround(v * 63.0)));
        }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        const int level = (i % 64) * 4, quarter = i / 64;
        palette[size_t(i * 3)] = uint8_t(quarter & 1 ? level : level / 2);
        palette[size_t(i * 3 + 1)] = uint8_t(quarter & 2 ? level : level / 2);
        palette[size_t(i * 3 + 2)] = uint8_t(level / 3);
    }
    testhome::writeFile("art/BHOLE.raw", texels);
    testhome::writeFile("art/BHOLE.act", palette);
}

// A 32 x 32 white texture bright in its middle: round, or a band down its height (the fuzz
// across a beam).
void writeGlowTexture(const std::string& name, bool band) {
    std::vector<uint8_t> texels(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const double d =
                band ? std::fabs(x - 15.5) / 16.0 : std::hypot(x - 15.5, y - 15.5) / 16.0;
            texels[size_t(y * 32 + x)] = uint8_t(d >= 1.0 ? 0 : std::lround((1.0 - d) * 255.0));
        }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i / 3);
    testhome::writeFile("art/" + name + ".raw", texels);
    testhome::writeFile("art/" + name + ".act", palette);
}

class ShotImage : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -40.0f, 40.0f, 1); });
        writeHoleTexture();
        for (const char* glow : {"LASER", "RETICLE", "HEADLITE"}) writeGlowTexture(glow, false);
        writeGlowTexture("BEAMFUZZ", true);
        allocTextureCache();
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
        screentest::resetRenderer();
        gSetCamera.ambient = 0xFFFF;
        grimSrand(4242); // the spot's random shade and the holes' variants from a fixed start
        gFire.reset();
        gFire.advance();
        gFire.beamScroll[0] = gFire.beamScroll[1] = 0.0f;
        CMorvexRenderer& r = *gRenderer;
        r.setCameraPosition(CVector(0.0f, 2.0f, -4.0f));
        r.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
        r.translate(CVector(0.0f, 0.0f, 0.0f));
    }
    void TearDown() override {
        gFire.reset();
        gFire.advance();
        gSetCamera.ambient = 0;
        mScreen.reset();
        freeTextureCache();
    }
    std::vector<uint32_t> draw() {
        gFire.renderParticles();
        return mScreen->rgb();
    }
    static int lit(const std::vector<uint32_t>& rgb) {
        int n = 0;
        for (uint32_t p : rgb) n += p != 0;
        return n;
    }
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

} // namespace

TEST_F(ShotImage, TheFourBulletHoleVariantsOnAWall) {
    const CVector wall(0, 0, -1); // facing the camera
    for (int i = 0; i < 4; ++i) {
        gFire.addBulletHole(CVector(-1.2f + 0.8f * float(i), 2.0f, -2.0f), wall, nullptr);
        gFire.bulletHoles[i].variant = i;
    }
    gFire.renderBulletHoles(1, 0);
    const std::vector<uint32_t> rgb = mScreen->rgb();
    golden::expectImage("weapons/bullet_holes", WIDTH, HEIGHT, rgb);
    EXPECT_GT(lit(rgb), 300);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gFire.bulletHoles[i].isNew, 1); // not marked baked
}

TEST_F(ShotImage, AHeldWeaponsAimingLaserWithItsSpot) {
    weapontest::writeBoxModel("gat.kfm");
    freeAllKeyFramedModels();
    weapontest::CTaker holder(&gTypeCNPC);
    CGun gun;
    // Away from the camera, so that the spot at the beam's end faces it.
    gun.setPosition(CVector(-0.8f, 1.4f, -3.5f), CVector(0.05f, 0.3f, 0.0f));
    gun.setup();
    gun.setCarrier(&holder);
    gun.setWeaponState(WEAPON_STATE_HAND);
    gun.range = 3.0f;
    gun.laserGreen = 60;
    gun.traceBullet();
    ASSERT_EQ(gFire.laserCount, 1);
    const std::vector<uint32_t> rgb = draw();
    golden::expectImage("weapons/aiming_laser", WIDTH, HEIGHT, rgb);
    EXPECT_GT(lit(rgb), 100);
    freeAllKeyFramedModels();
}
