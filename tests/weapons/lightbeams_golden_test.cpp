// lightbeams_golden_test.cpp - golden images at 32 bits per pixel from the fire images' fixed
// camera: the light gun's cone with its firing flash and sparks, a laser emitter's beam off a
// mirror, and a Spark and a Lightning emitter's emissions.
#include "tests/weapons/fireimage.h"

#include "tests/weapons/lasertest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/emitter.h"
#include "weapons/lightgun.h"

namespace {

using fireimage::HEIGHT;
using fireimage::WIDTH;
using fireimage::writeTexture;

class LightBeamImage : public fireimage::CFireImageTest {
protected:
    void SetUp() override {
        CFireImageTest::SetUp();
        for (const char* glow : {"LASER", "RETICLE", "HEADLITE", "SPARK", "BLUSPARK"})
            writeTexture(glow, 1, 255, 255, 255);
        writeTexture("BEAMFUZZ", -1, 255, 255, 255);
        for (int i = 1; i <= 6; ++i) writeTexture("BOLT" + std::to_string(i), i, 170, 190, 255);
    }
    void expect(const char* name, int atLeast) {
        const std::vector<uint32_t> rgb = draw();
        golden::expectImage(std::string("weapons/") + name, WIDTH, HEIGHT, rgb);
        EXPECT_GT(lit(rgb), atLeast) << name;
    }
};

} // namespace

TEST_F(LightBeamImage, TheLightGunsConeWithItsFlashAndSparks) {
    weapontest::writeBoxModel("cre.kfm", 1, 0.1f, 0.2f);
    weapontest::CTaker holder(&gTypeCNPC);
    CLightGun gun;
    gun.setPosition(CVector(-1.0f, 1.0f, -2.0f), CVector(0.05f, 0.35f, 0.0f));
    gun.setup();
    gun.setCarrier(&holder);
    gun.setWeaponState(WEAPON_STATE_HAND);
    gun.range = 6.0f;
    gun.beamLength = 6.0f;
    gun.flashPending = 1;
    gun.traceBullet();
    ASSERT_EQ(gFire.laserCount, 10);
    expect("lightgun_flash", 500);
    freeAllKeyFramedModels();
}

TEST_F(LightBeamImage, ALaserEmittersBeamOffAMirror) {
    // The mirror at z = 6 faces the emitter; the beam comes back up and to the left.
    auto mirror =
        lasertest::makeTarget(CVector(0.5f, 2.0f, 6.0f), lasertest::FACING_BACK, 1.0f, 0.0f, false);
    querytest::place({mirror.get()});
    CEmitter laser;
    laser.emitterType = EMITTER_LASER;
    laser.laserG = 80;
    laser.setPosition(CVector(-1.5f, 1.0f, 0.0f), CVector(-0.1f, 0.3f, 0.0f));
    EXPECT_EQ(laser.render(), 1);
    ASSERT_GE(gFire.laserCount, 2) << "the beam and its reflection";
    expect("emitter_laser_mirror", 100);
    querytest::place({});
}

TEST_F(LightBeamImage, ASparkAndALightningEmitter) {
    CEmitter spark, lightning;
    spark.setPosition(CVector(-1.0f, 1.5f, 1.0f), CVector(0, 0, 0));
    lightning.emitterType = EMITTER_LIGHTNING;
    lightning.emitterSize = CVector(1.0f, 3.0f, 1.0f);
    lightning.setPosition(CVector(1.0f, 0.5f, 2.0f), CVector(0, 0, 0));
    for (int i = 0; i < 3; ++i) spark.emit();
    lightning.emit();
    EXPECT_EQ(lightning.light.radiusF, 3.0f);
    expect("emitter_spark_lightning", 50);
}
