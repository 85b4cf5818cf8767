// flamethrower_test.cpp - the flame thrower's fuel by the frame, its gun flames and its roar on
// the sound tests' software device, and the flashlight that never fires.
#include <gtest/gtest.h>

#include "actors/mission.h"
#include "actors/simrandom.h"
#include "game/game.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "tests/support/soundtest.h"
#include "tests/weapons/effecttest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firesystem.h"
#include "weapons/flamethrower.h"

namespace {

// Five of these frames make the quarter second that one unit of fuel lasts.
constexpr float DT = 0.05f;

int liveGunFlames() {
    int n = 0;
    for (const CGunFlame& f : gFire.gunFlames) n += f.life > 0.0f;
    return n;
}

// Runs the gun over a real sound list and the software device, since the roar is checked through
// its handle. The wav is written before the list is filled, so that the list can hold it, and the
// device starts after that. On the way out the flames and effects go first and the base fixture
// closes last.
class FlameThrower : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        gSit->init();
        weapontest::writeItemModels();
        weapontest::writeBoxModel("flamegun.kfm");
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -50.0f, 50.0f, 2); });
        soundtest::writeSound("fl-throw.wav",
                              soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 80000)));
        clearSoundListForTest();
        fillSoundList();
        startSoftware();
        gGame->slamDT(DT);
        setSimRandomSeed(3);
        gFire.reset();
    }
    void TearDown() override {
        gFire.reset();
        killAllSfx();
        clearSoundListForTest();
        gSit->init();
        CSoundTest::TearDown();
    }
};

} // namespace

TEST_F(FlameThrower, FuelBurnsOneUnitABurstAndOneEveryQuarterSecond) {
    struct SCase {
        const char* what;
        int heldFrames;
        int used;
    } cases[] = {{"a tap", 1, 1}, {"0.25 s", 5, 1}, {"0.3 s", 6, 2}, {"1.0 s", 20, 4}};
    for (const SCase& c : cases) {
        CFlameThrower gun;
        gun.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        for (int f = 0; f < c.heldFrames; ++f) {
            EXPECT_EQ(gun.fire(), 1);
            gun.process();
        }
        // Ten frames with the trigger released show that process alone burns no fuel.
        for (int f = 0; f < 10; ++f) gun.process();
        EXPECT_EQ(20 - gun.ammoCount, c.used) << c.what;
    }
}

TEST_F(FlameThrower, WithoutFuelNoFlameAppearsAndTheRoarStopsOnTheNextFrame) {
    CFlameThrower gun;
    gun.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    gun.ammoCount = 2;
    ASSERT_EQ(gun.fire(), 1);
    EXPECT_EQ(liveGunFlames(), 3);
    gun.process();
    // The handle is copied because the gun sets its own field to 0 when it lets the roar go, and
    // the effect must still be queried then.
    const SfxHandle roar = gun.flameSound;
    ASSERT_NE(roar, 0u);
    EXPECT_EQ(isSfxPlaying(roar), 1);
    int frames = 0;
    // The first call above took one unit. Of the five that succeed here, the last comes 0.25 s
    // after it and takes the second unit, so the next call finds the tank empty and ends the loop.
    while (gun.fire()) {
        gun.process();
        ++frames;
    }
    EXPECT_EQ(frames, 5) << "the second unit lasts 0.25 s";
    EXPECT_EQ(gun.ammoCount, 0);
    // Clearing the flames of the burst makes the count after the refused shot show new ones alone.
    gFire.reset();
    EXPECT_EQ(gun.fire(), 0);
    EXPECT_EQ(liveGunFlames(), 0);
    // A refused shot leaves the roar running. The gun stops it in process, so the sound outlasts
    // the fuel by one frame.
    EXPECT_EQ(isSfxPlaying(roar), 1);
    gun.process();
    EXPECT_EQ(isSfxPlaying(roar), 0);
    EXPECT_EQ(gun.flameSound, 0u);
    EXPECT_EQ(gun.ammoCount, 0) << "never below 0";
}

TEST_F(FlameThrower, TheTableAndTheFlashlightThatNeverFires) {
    CFlameThrower gun;
    EXPECT_STREQ(gun.model.modelName, "flamegun.kfm");
    EXPECT_EQ(gun.holdType, 2);
    EXPECT_EQ(gun.range, 15.0f);
    EXPECT_EQ(gun.autoFire, 1);
    EXPECT_EQ(gun.bodyMass, 8.0f);
    EXPECT_EQ(gun.ammoCount, 20);
    const float d = gun.getDamage();
    EXPECT_GE(d, 150.0f);
    EXPECT_LE(d, 200.0f);
    gun.ammoType = 6;
    EXPECT_EQ(gun.getDamage(), 0.0f);

    CFlashlight light;
    EXPECT_STREQ(light.model.modelName, "flashlit.kfm");
    EXPECT_EQ(light.holdType, 5);
    EXPECT_EQ(light.range, 0.0f);
    EXPECT_EQ(light.ammoCount, 0);
    EXPECT_EQ(light.canAttachLight, 1);
    // With rounds put in, the refusal cannot come from an empty magazine, and the unchanged count
    // shows that the call spends none.
    light.ammoCount = 3;
    EXPECT_EQ(light.fire(), 0);
    EXPECT_EQ(light.ammoCount, 3);
    EXPECT_EQ(light.getDamage(), 0.0f);
}
