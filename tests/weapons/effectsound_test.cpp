// effectsound_test.cpp - the effects' sounds on the sound tests' software device: a stuck
// stake's thud 0.23 s late, a fireball's and a toss's sound following their records, a shell
// that finds its three clink channels busy, and a torch's crackling loop started part-way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/strutil.h"
#include "sets/set.h"
#include "sound/sample.h"
#include "sound/sound.h"
#include "tests/support/soundtest.h"
#include "tests/weapons/effecttest.h"
#include "weapons/flame.h"

namespace {

// The fire system's effects are run on a software sound device, and the live sounds are then
// inspected through their handles and options. wav() makes an 8-bit mono wave at 8000 Hz, so the
// 80000 frames used in SetUp last 10 s and a sound does not end by itself during a test. Sounds
// are looked up by sample name with optionsOf, or by the handle kept when they were started. Sound
// files have to be written before the sound list is filled, and the list filled before the device
// starts.
std::string wav(int frames) {
    return soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, frames));
}

// The options of the live sounds whose sample has the name.
std::vector<SfxOptions> optionsOf(const char* name) {
    // Walks the live handles until 0 comes back. A sound whose sample or options can't be read is
    // passed over, names match in either case, and the result holds copies that don't change as
    // the sounds go on.
    std::vector<SfxOptions> found;
    for (SfxHandle h = firstSfxHandle(); h; h = nextSfxHandle(h)) {
        SampleInfo info;
        SfxOptions options;
        if (getSfxSampleInfo(h, &info) && equalFolded(info.name, name) &&
            getSfxOptions(h, &options))
            found.push_back(options);
    }
    return found;
}

class EffectSound : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        chartest::writeModel("Bip01 head");
        effecttest::bindFireModels();
        querytest::resetWorld([] { querytest::addFloor(0.0f, -50.0f, 50.0f, 2); });
        for (const char* n : {"a-wood1.wav", "sh-sh1c.wav", "44-sh1c.wav", "fuse.wav", "torch.wav"})
            soundtest::writeSound(n, wav(80000));
        clearSoundListForTest();
        fillSoundList();
        startSoftware();
        gGame->slamDT(effecttest::DT);
        gFire.reset();
    }
    void TearDown() override {
        // The effects let go of their sounds before every sound is killed and the list emptied.
        gFire.reset();
        killAllSfx();
        clearSoundListForTest();
        CSoundTest::TearDown();
    }
};

TEST_F(EffectSound, AStuckStakeThudsAQuarterSecondLate) {
    gFire.addStake(CVector(0, 2, 5), CVector(0, 0, 0), CVector(0, 0, -1), 7);
    const std::vector<SfxOptions> thuds = optionsOf("a-wood1.wav");
    ASSERT_EQ(thuds.size(), 1u);
    EXPECT_FLOAT_EQ(float(thuds[0].delay), 0.23f);
    // The sound sits 0.7 out from the hit point along the given direction (0, 0, -1), so z is 5 -
    // 0.7 = 4.3.
    EXPECT_FLOAT_EQ(float(thuds[0].pos[2]), 5.0f - 0.7f);
}

TEST_F(EffectSound, FireballAndTossSoundsFollowTheirRecordsAndTheFuseStopsAtTheBang) {
    const SfxHandle roar = gSound.playAt(nullptr, "fuse.wav", CVector(0, 0, 0));
    ASSERT_NE(roar, 0u);
    const CVector up(0, 5, 0);
    gFire.addFireball(CVector(0, 10, 0), &up, 1, roar);
    SfxOptions options;
    ASSERT_EQ(getSfxOptions(roar, &options), 1);
    // The sound reads its place straight from the record, so comparing addresses proves it will
    // follow the fireball; a copied position would fail.
    EXPECT_EQ(options.posPtr, &gFire.fireballs[0].position.x);
    EXPECT_EQ(options.velPtr, &gFire.fireballs[0].velocity.x);

    const SfxHandle fizz = gSound.playAt(nullptr, "fuse.wav", CVector(0, 0, 0));
    gFire.addToss(CVector(0, 3, 0), CVector(0, 0, 0), CVector(0, 0, 0), 0.05f, fizz);
    ASSERT_EQ(getSfxOptions(fizz, &options), 1);
    EXPECT_EQ(options.posPtr, &gFire.tosses[0].body.position.x);
    // The fuse of 0.05 s is three steps of 1/60 s; the fourth covers rounding.
    effecttest::advance(4);
    EXPECT_EQ(isSfxPlaying(fizz), 0) << "the fuse stops when the stick explodes";
}

TEST_F(EffectSound, AShellClinksOnlyWhenOneOfItsThreeChannelsIsFree) {
    // Long sounds are put into all three channels by hand, so each one counts as busy.
    for (SfxHandle& channel : gFire.shellClinks)
        channel = gSound.playAt(nullptr, "a-wood1.wav", CVector(0, 0, 0));
    CKeyFramedModelInstance shell;
    shell.setModelName("shell.kfm");
    const CVector down(0, -10, 0);
    gFire.ejectShell(CVector(0, 1, 0), CVector(0, 0, 0), &down, &shell);
    // 20 steps are a third of a second; falling at 10 from height 1, the shell lands after about a
    // tenth.
    effecttest::advance(20);
    // The bounce must have happened, or the silence checked next would prove nothing.
    ASSERT_GE(gFire.shells[0].bounceCount, 1);
    EXPECT_TRUE(optionsOf("sh-sh1c.wav").empty()) << "three clinks play";
    // One free channel is enough. The second shell has no model of its own and clinks with the
    // other sound, so the two can be told apart.
    killSfx(gFire.shellClinks[1]);
    gFire.ejectShell(CVector(0, 1, 0), CVector(0, 0, 0), &down, nullptr);
    effecttest::advance(20);
    ASSERT_EQ(optionsOf("44-sh1c.wav").size(), 1u);
    EXPECT_FLOAT_EQ(optionsOf("44-sh1c.wav")[0].vol, 0.2f);
}

TEST_F(EffectSound, TheCracklingTorchStartsItsLoopAtARandomPlaceAndPitch) {
    CFlame torch;
    torch.location = {1, 0, 2, 0};
    // Only a torch that owns its sound starts the loop; taking the ownership away stops it at the
    // next step and sets the handle back to 0.
    torch.soundOwner = 1;
    torch.step(effecttest::DT);
    const std::vector<SfxOptions> loops = optionsOf("torch.wav");
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_GE(loops[0].freq, 0.95f);
    EXPECT_LE(loops[0].freq, 1.05f);
    const SfxHandle first = torch.torchSound;
    torch.step(effecttest::DT);
    EXPECT_EQ(torch.torchSound, first) << "a loop that plays is kept";
    torch.soundOwner = 0;
    torch.step(effecttest::DT);
    EXPECT_EQ(torch.torchSound, 0u);
    EXPECT_TRUE(optionsOf("torch.wav").empty());
}

} // namespace
