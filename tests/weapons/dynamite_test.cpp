// dynamite_test.cpp - the dynamite stack held by a test carrier: a fuse that burns down in the
// hand (its hiss on the sound tests' software device, its sparks), a throw without sticks, and
// a thrown stick whose toss explodes when the fuse it took over runs out.
#include <gtest/gtest.h>

#include <string>

#include "actors/mission.h"
#include "actors/simrandom.h"
#include "game/game.h"
#include "sets/set.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "tests/support/soundtest.h"
#include "tests/weapons/effecttest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/dynamite.h"
#include "weapons/firesystem.h"

namespace {

// A dynamite stack's fuse is followed from lighting to burning out or being thrown, with real
// sound handles on a software device. The stack owns the fuse time and the hiss until fire()
// succeeds; then both move to a toss record in gFire, which ends in an explosion. Stack and toss
// run on separate clocks: stick.process() burns the fuse in the hand, effecttest::advance the
// thrown one, both at 0.05 s a step.
constexpr float DT = 0.05f;

// Explosion records are reused, so only those with life left count.
int liveExplosions() {
    int n = 0;
    for (const CExplosion& e : gFire.explosions) n += e.life > 0.0f;
    return n;
}

class Dynamite : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        gSit->init();
        chartest::writeModel("Bip01 head");
        effecttest::bindFireModels();
        querytest::resetWorld([] { querytest::addFloor(0.0f, -50.0f, 50.0f, 2); });
        // 80000 frames at 8000 Hz last 10 s, far longer than the fuse, so a hiss that has ended
        // was stopped and did not run out. The file must exist before fillSoundList looks for it.
        soundtest::writeSound("fuse.wav",
                              soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 80000)));
        clearSoundListForTest();
        fillSoundList();
        startSoftware();
        gGame->slamDT(DT);
        setSimRandomSeed(5);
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

TEST_F(Dynamite, AFuseThatBurnsDownInTheHandStopsHissingAndSparking) {
    CDynamite stick;
    stick.setPosition(CVector(0, 1, 0), CVector(0, 0, 0));
    EXPECT_EQ(stick.isFuseBurning(), 0);
    // Despite its name, isFuseUnlit answers 1 only for a fuse that has burnt down to 0; a stack
    // that was never lit gives 0 here.
    EXPECT_EQ(stick.isFuseUnlit(), 0) << "never lit";
    stick.lightFuse();
    // Keep the handle now, since the stack sets fuseSound back to 0 when the fuse ends.
    const SfxHandle hiss = stick.fuseSound;
    ASSERT_NE(hiss, 0u);
    EXPECT_EQ(stick.isFuseBurning(), 1);
    const int32_t sparksBefore = gFire.sparkNext;
    // The fuse lasts 3.5 s, or 70 steps; the 71st covers rounding in the repeated subtraction.
    for (int i = 0; i < 71; ++i) stick.process(); // 3.55 s
    EXPECT_NE(gFire.sparkNext, sparksBefore) << "a burning fuse sparks";
    EXPECT_EQ(stick.fuseTimer, 0.0f);
    EXPECT_EQ(stick.isFuseBurning(), 0);
    EXPECT_EQ(stick.isFuseUnlit(), 1);
    EXPECT_EQ(isSfxPlaying(hiss), 0);
    EXPECT_EQ(stick.fuseSound, 0u);
    const int32_t sparksAfter = gFire.sparkNext;
    for (int i = 0; i < 100; ++i) stick.process();
    EXPECT_EQ(gFire.sparkNext, sparksAfter);
    EXPECT_EQ(stick.isFuseUnlit(), 1) << "a burnt-down fuse stays at 0";
}

TEST_F(Dynamite, ThrowingWithoutSticksChangesNothing) {
    CDynamite stick;
    stick.ammoCount = 0;
    stick.lightFuse();
    // A velocity other than zero would show if the failed throw cleared it, as a successful one
    // does.
    stick.throwVelocity = CVector(1, 2, 3);
    EXPECT_EQ(stick.fire(), 0);
    EXPECT_EQ(stick.fuseTimer, DYNAMITE_FUSE_TIME);
    EXPECT_NE(stick.fuseSound, 0u);
    EXPECT_EQ(stick.throwVelocity.y, 2.0f);
    for (const CToss& t : gFire.tosses) EXPECT_LE(t.fuse, 0.0f);
}

TEST_F(Dynamite, AThrownStickExplodesWhenTheFuseItTookOverRunsOut) {
    CDynamite stick;
    stick.setPosition(CVector(0, 2, 0), CVector(0, 0, 0));
    stick.ammoCount = 2;
    stick.lightFuse();
    for (int i = 0; i < 40; ++i) stick.process(); // 2.0 s burnt, 1.5 s left
    // fire() passes this handle to the toss and zeroes the stack's copy, so it has to be read
    // first.
    const SfxHandle hiss = stick.fuseSound;
    stick.throwVelocity = CVector(0, 3, 4);
    ASSERT_EQ(stick.fire(), 1);
    EXPECT_EQ(stick.ammoCount, 1);
    // -1 means no fuse is lit, as distinct from the 0 of a burnt-down one, so the stick left over
    // can be lit afresh.
    EXPECT_EQ(stick.fuseTimer, -1.0f);
    EXPECT_EQ(stick.fuseSound, 0u);
    EXPECT_EQ(stick.throwVelocity.length(), 0.0f);
    // SetUp emptied the fire system, so the one record with fuse time left is the stick just
    // thrown.
    const CToss* toss = nullptr;
    for (const CToss& t : gFire.tosses)
        if (t.fuse > 0.0f) toss = &t;
    ASSERT_NE(toss, nullptr);
    EXPECT_NEAR(toss->fuse, 1.5f, 1e-3f);
    EXPECT_EQ(toss->sound, hiss);
    // The fire system steps with the frame time: 1.5 s is 30 steps.
    effecttest::advance(28);
    EXPECT_EQ(liveExplosions(), 0);
    // 28 steps are 1.4 s and 32 are 1.6 s, so the 1.5 s fuse ends between the two checks with room
    // for rounding on either side.
    effecttest::advance(4);
    EXPECT_EQ(liveExplosions(), 1);
    EXPECT_EQ(isSfxPlaying(hiss), 0);
}

TEST_F(Dynamite, TheStacksValues) {
    CDynamite stick;
    EXPECT_STREQ(stick.model.modelName, "dynamitestick.kfm");
    EXPECT_EQ(stick.bodyMass, 1.0f);
    EXPECT_EQ(stick.holdType, 3);
    EXPECT_EQ(stick.range, 200.0f);
    EXPECT_EQ(stick.canAttachLight, 0);
    // The damage is drawn anew on each call, so several draws are held against the range.
    for (int i = 0; i < 20; ++i) {
        const float d = stick.getDamage();
        EXPECT_GE(d, 400.0f);
        EXPECT_LE(d, 500.0f);
    }
}
