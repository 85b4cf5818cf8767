// firedraw_golden_test.cpp - golden images of the fire system's drawing at 32 bits per pixel from
// a fixed camera with generated textures: smoke, sparks of three colours, a glass shard, popcorn
// and rain; a constant-radius beam, a cone beam and an arc with its spot; the shadow mode, in
// which only the model effects draw (none here, so nothing); the four bullet-hole variants on a
// wall and a held weapon's aiming laser with its spot.
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/simrandom.h"
#include "game/game.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firesystem.h"
#include "weapons/weapon.h"

namespace {

constexpr int WIDTH = 160, HEIGHT = 120;

// A 64 x 64 texture: a round blob with rings (a count per texture), or with rings < 0 a band
// across its width the same down its height (a beam's fuzz), in a palette tinted per name.
void writeTexture(const std::string& name, int rings, int red, int green, int blue) {
    std::vector<uint8_t> texels(64 * 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const double d =
                rings < 0 ? std::fabs(x - 31.5) / 32.0 : std::hypot(x - 31.5, y - 31.5) / 32.0;
            const double v =
                d >= 1.0 ? 0.0 : (1.0 - d) * (0.7 + 0.3 * std::cos(d * rings * 3.14159));
            texels[size_t(y * 64 + x)] = uint8_t(std::lround(v * 255.0));
        }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i * 3)] = uint8_t(red * i / 255);
        palette[size_t(i * 3 + 1)] = uint8_t(green * i / 255);
        palette[size_t(i * 3 + 2)] = uint8_t(blue * i / 255);
    }
    testhome::writeFile("art/" + name + ".raw", texels);
    testhome::writeFile("art/" + name + ".act", palette);
}

void writeFireTextures() {
    for (int i = 50; i <= 89; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "SPFB%04d", i);
        writeTexture(name, i % 5, 220, 220, 220);
    }
    writeTexture("SPARK", 0, 255, 255, 200);
    writeTexture("BLUSPARK", 0, 120, 160, 255);
    writeTexture("GRNSPARK", 0, 120, 255, 120);
    writeTexture("GLASS", 3, 160, 220, 255);
    writeTexture("POPCORN", 1, 255, 230, 150);
    writeTexture("RAINDRP1", 2, 170, 190, 230);
    writeTexture("LASER", 0, 255, 255, 255);
    writeTexture("BEAMFUZZ", -1, 255, 255, 255);
    writeTexture("RETICLE", 3, 255, 255, 255);
    writeTexture("HEADLITE", 0, 255, 255, 255);
    // The bullet holes: 128 x 128, each quarter a dark blob with its own number of rings and
    // tint, so that the variants tell apart.
    std::vector<uint8_t> holes(128 * 128);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            const int quarter = (x >= 64 ? 1 : 0) + (y >= 64 ? 2 : 0);
            const double d = std::hypot(x % 64 - 31.5, y % 64 - 31.5) / 28.0;
            const double v = d >= 1.0 ? 0.0 : 0.5 + 0.5 * std::cos(d * (quarter + 1) * 3.14159);
            holes[size_t(y * 128 + x)] = uint8_t(quarter * 64 + int(std::lround(v * 63.0)));
        }
    std::vector<uint8_t> palette(768);
    for (int i = 0; i < 256; ++i) {
        const int level = (i % 64) * 4, quarter = i / 64;
        palette[size_t(i * 3)] = uint8_t(quarter & 1 ? level : level / 2);
        palette[size_t(i * 3 + 1)] = uint8_t(quarter & 2 ? level : level / 2);
        palette[size_t(i * 3 + 2)] = uint8_t(level / 3);
    }
    testhome::writeFile("art/BHOLE.raw", holes);
    testhome::writeFile("art/BHOLE.act", palette);
}

class FireImage : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -40.0f, 40.0f, 1); });
        writeFireTextures();
        allocTextureCache();
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
        screentest::resetRenderer();
        gSetCamera.ambient = 0xFFFF; // no set light: the full ambient lights the lit effects
        gSet.windVector = CVector(0, 0, 0);
        gGame->simulatingFlag = 1;
        setSimRandomSeed(4242);
        gGame->slamDT(1.0f / 60.0f);
        gFire.reset();
        gFire.advance();
        gFire.beamScroll[0] = gFire.beamScroll[1] = 0.0f; // the beams' texture from its start
    }
    void TearDown() override {
        gFire.reset();
        gFire.advance();
        gGame->simulatingFlag = 0;
        gGame->haloMode = 0;
        gSetCamera.ambient = 0;
        mScreen.reset();
        freeTextureCache();
    }
    // The camera at (0, 2, -4) looking along +z, then the fire system's drawing.
    std::vector<uint32_t> draw() {
        CMorvexRenderer& r = *gRenderer;
        r.setCameraPosition(CVector(0.0f, 2.0f, -4.0f));
        r.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
        r.translate(CVector(0.0f, 0.0f, 0.0f));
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

void addParticles() {
    const CVector still(0, 0, 0);
    gFire.addSmoke(CVector(-4, 3, 4), 1.2f, &still, 0xc000);
    gFire.addSmoke(CVector(-2.5f, 4, 6), 1.6f, &still, 0x8000);
    for (int colour = 0; colour < 3; ++colour) {
        const CVector v(2.0f, 6.0f - 2.0f * colour, 0.0f);
        gFire.addSpark(CVector(1.0f + colour, 3.5f, 2), &v, 0x20000, 0x10000, colour, 0xffff);
    }
    static STextureRef glass{TEXTURE_REF_TYPE, 0, "GLASS.RAW"};
    const float u[3] = {0, 255 * 65536.0f, 0}, v[3] = {0, 0, 255 * 65536.0f};
    gFire.addGlassParticle(CVector(3, 0, 3), CVector(5, 0.5f, 3), CVector(3.5f, 2, 3), u, v, &glass,
                           0xffff);
    const CVector pop(0, 1, 0);
    for (int i = 0; i < 5; ++i) gFire.addPopcorn(CVector(-1.0f + 0.5f * i, 0.5f, 1), &pop);
    const CVector fall(0, -5, 0);
    for (int i = 0; i < 6; ++i) gFire.addRainDrop(CVector(-3.0f + 1.2f * i, 2.5f, 5), &fall);
    gFire.advance();
    gFire.advance();
}

TEST_F(FireImage, SmokeSparksGlassPopcornAndRain) {
    addParticles();
    const std::vector<uint32_t> rgb = draw();
    golden::expectImage("weapons/fire_particles", WIDTH, HEIGHT, rgb);
    EXPECT_GT(lit(rgb), 500);
}

TEST_F(FireImage, ABeamAConeAndAnArcWithItsSpot) {
    const CVector normal(0, 1, 0);
    gFire.addLaserBeam(CVector(-5, 0, 2), CVector(3, 5, 12), 1.0f, 255, 40, 40, 0.0f);
    gFire.addLaserBeam(CVector(4, 6, 3), CVector(4, -2, 6), 0.8f, 255, 255, 180, 0.3f);
    gFire.traceBallistic(CVector(-2, 0, 0), CVector(8, 14, 0), 0.7f, 1.0f, &normal, 0.8f, 40, 255,
                         40);
    const std::vector<uint32_t> rgb = draw();
    golden::expectImage("weapons/fire_beams", WIDTH, HEIGHT, rgb);
    EXPECT_GT(lit(rgb), 200);
}

TEST_F(FireImage, GlareSpritesDrawOnlyInHaloMode) {
    // The camera looks straight down a cone from inside it: the glare is full, which hides the
    // body while the glare sprites draw.
    gFire.addLaserBeam(CVector(0, 2, -6), CVector(0, 2, 20), 1.0f, 255, 255, 255, 0.4f);
    gGame->haloMode = 0;
    const std::vector<uint32_t> plain = draw();
    mScreen.reset();
    mScreen = std::make_unique<screentest::CMappedScreen>(WIDTH, HEIGHT, 32);
    gGame->haloMode = 1;
    const std::vector<uint32_t> halo = draw();
    EXPECT_GT(lit(halo), 0);
    EXPECT_NE(plain, halo);
}

TEST_F(FireImage, AFullSparkDrawsWithAnAlphaThatDoesNotWrap) {
    const CVector v(0, 0, 0);
    gFire.addSpark(CVector(0, 2, 2), &v, 0, 0x10000, 0, 0xffff);
    gFire.sparks[0].brightness = 0x10000; // the most an adder's random factor can leave
    draw();
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(gVertexPool[i].fog, 0xbf00) << i;
        EXPECT_LE(gVertexPool[i].fog, 0xffff) << i;
    }
}

TEST_F(FireImage, InShadowModeOnlyTheModelEffectsDraw) {
    addParticles();
    gFire.addLaserBeam(CVector(-5, 0, 2), CVector(3, 5, 12), 1.0f, 255, 40, 40, 0.0f);
    gRenderer->setShadowMode(1);
    const std::vector<uint32_t> rgb = draw();
    gRenderer->setShadowMode(0);
    golden::expectImage("weapons/fire_shadow", WIDTH, HEIGHT, rgb);
    EXPECT_EQ(lit(rgb), 0);
}

TEST_F(FireImage, TheFourBulletHoleVariantsOnAWall) {
    const CVector wall(0, 0, -1); // facing the camera
    for (int i = 0; i < 4; ++i) {
        gFire.addBulletHole(CVector(-1.2f + 0.8f * float(i), 2.0f, -2.0f), wall, nullptr);
        gFire.bulletHoles[i].variant = i;
    }
    CMorvexRenderer& r = *gRenderer;
    r.setCameraPosition(CVector(0.0f, 2.0f, -4.0f));
    r.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
    r.translate(CVector(0.0f, 0.0f, 0.0f));
    gFire.renderBulletHoles(1, 0);
    const std::vector<uint32_t> rgb = mScreen->rgb();
    golden::expectImage("weapons/bullet_holes", WIDTH, HEIGHT, rgb);
    EXPECT_GT(lit(rgb), 300);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gFire.bulletHoles[i].isNew, 1); // not marked baked
}

TEST_F(FireImage, AHeldWeaponsAimingLaserWithItsSpot) {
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

} // namespace
