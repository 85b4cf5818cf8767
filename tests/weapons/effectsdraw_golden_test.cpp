// effectsdraw_golden_test.cpp - golden images of the fire system's explosions, craters, flame
// thrower jets, muzzle flashes, bolts and bullet trails and of the flame actor, at 32 bits per
// pixel from a fixed camera with generated textures and models and a seeded generator.
#include "tests/weapons/fireimage.h"

#include "tests/weapons/effecttest.h"
#include "weapons/flame.h"

namespace {

using fireimage::HEIGHT;
using fireimage::WIDTH;
using fireimage::writeTexture;

// Effects are put into gFire or built as flame actors, drawn once from a fixed camera and compared
// with stored images. The textures written here carry the names the effects load, numbered frame
// by frame: the first loop gives ZG01100 to ZG01135, then skips to ZG01140 to ZG01157, because i
// from 36 on is added to 104. Colours or patterns change from frame to frame, so that a wrong
// frame shows in the image. SetUp writes them before the models are bound and anything is drawn.
void writeEffectTextures() {
    for (int i = 0; i < 54; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ZG01%03d", i < 36 ? 100 + i : 104 + i);
        writeTexture(name, 1 + i % 6, 255, 150 + i, 40 + 2 * i);
    }
    writeTexture("BLAST1", 3, 120, 100, 90);
    for (int i = 50; i <= 89; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "SPFB%04d", i);
        writeTexture(name, i % 5, 160, 160, 160);
    }
    for (int i = 190; i <= 209; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "fr46%03d", i);
        writeTexture(name, i % 4, 255, 255, 255);
    }
    for (int i = 1; i <= 6; ++i) writeTexture("BOLT" + std::to_string(i), i, 170, 190, 255);
    writeTexture("bhole", 2, 200, 200, 200);
    fireimage::writeFlameTextures();
}

class EffectImage : public fireimage::CFireImageTest {
protected:
    void SetUp() override {
        CFireImageTest::SetUp();
        writeEffectTextures();
        effecttest::bindFireModels();
    }
    // Both checks use one copy of the screen. The count of lit pixels has to exceed the minimum,
    // so a blank picture fails even if the stored image is blank too.
    void expect(const char* name, int minimumLit) {
        const std::vector<uint32_t> rgb = mScreen->rgb();
        golden::expectImage(std::string("weapons/") + name, WIDTH, HEIGHT, rgb);
        EXPECT_GT(lit(rgb), minimumLit) << name;
    }
};

TEST_F(EffectImage, AnExplosionAtItsStartAndHalfWayMirrored) {
    // Filling the record by hand fixes the size, life and mirroring that the image depends on.
    CExplosion& e = gFire.explosions[0];
    e.position = CVector(0, 2, 6);
    e.size = 6.0f;
    e.life = 1.0f;
    e.mirrored = 0;
    draw();
    expect("explosion_start", 1000);
    // Without this the half-way explosion would be drawn over the first one.
    clearScreen();
    e.life = 0.5f;
    e.mirrored = 1;
    draw();
    expect("explosion_half", 1000);
}

TEST_F(EffectImage, ABakedCrater) {
    // The crater is baked onto ground, so the test brings its own floor; the centre at height 1
    // with radius 3 reaches it.
    querytest::resetWorld([] { querytest::addFloor(0.0f, -40.0f, 40.0f, 1); });
    gFire.addCrater(CVector(0, 1, 6), 3.0f);
    // This test calls the renderer itself instead of draw(), so it must place the camera first.
    placeCamera();
    gFire.renderBulletHoles(1, 0); // the full redraw draws every crater
    expect("crater", 200);
}

TEST_F(EffectImage, ATorchAndACandleWithItsHalo) {
    CFlame torch, candle;
    torch.location = {-2, 0, 5, 0};
    torch.flameSize = CVector(1.5f, 3, 1.5f);
    // The phase is set directly and step() is never called, so each flame shows the same frame in
    // every run.
    torch.animPhase = 2.5f;
    candle.location = {2, 1, 4, 0};
    candle.flameSize = CVector(0.5f, 1, 0.5f);
    candle.whichFlame = FLAME_CANDLE;
    candle.mirrored = 1;
    candle.animPhase = 5.0f;
    placeCamera();
    EXPECT_EQ(torch.renderTransparent(), 1);
    EXPECT_EQ(candle.renderTransparent(), 1);
    expect("flames", 400);
    torch.flameState = 0;
    EXPECT_EQ(torch.renderTransparent(), 0) << "a flame that is out draws nothing";
}

TEST_F(EffectImage, AFlameThrowerJetSeenFromTheSide) {
    gFire.addGunFlames(CVector(-4, 1.5f, 5), CVector(0, 1.5708f, 0), 60, 0);
    // Flames are added after each advance, so the picture holds a stream of different ages, with
    // the newest still at the nozzle. The turn of 1.5708, a quarter circle about y, sends the jet
    // along +x, across the view.
    for (int i = 0; i < 20; ++i) {
        gFire.advance();
        gFire.addGunFlames(CVector(-4, 1.5f, 5), CVector(0, 1.5708f, 0), 3, 0);
    }
    draw();
    expect("gunflames", 200);
}

TEST_F(EffectImage, AMuzzleFlash) {
    CMatrix turn;
    turn.setRotation(CVector(0, 0.4f, 0));
    gFire.addMuzzleFlash(CVector(0, 2, -2.5f), turn);
    draw();
    expect("muzzleflash", 50);
}

TEST_F(EffectImage, BothKindsOfBolt) {
    // One bolt starts from a single point and the other spans two given points; both share one
    // picture and one pixel minimum.
    gFire.addLightningBolt(CVector(-3, -1, 8), 7.0f, 0, 0.0f);
    gFire.addLightningBoltBetween(CVector(0, 5, 6), CVector(4, -1, 7), 0, 0.6f, 0.1f);
    draw();
    expect("bolts", 1000);
}

TEST_F(EffectImage, ABulletTrail) {
    // The trail is given the address of a model inside gFire, which SetUp has already bound.
    gFire.addBulletTrail(CVector(-5, 1, 3), CVector(5, 3, 9), &gFire.debrisModels[0], 0.8f);
    draw();
    expect("bullettrail", 50);
}

} // namespace
