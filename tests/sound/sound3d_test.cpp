// sound3d_test.cpp - the listener, the ears, attenuation, doppler, ear delays and fades.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "tests/support/soundtest.h"

using testing::HasSubstr;
using namespace soundtest;

namespace {

class Sound3dTest : public CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        writeSound("tone.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 22050)));
        writeSound("tone.klp", "1");
    }
    void TearDown() override {
        if (isSoundLocked()) unlockSound();
        CSoundTest::TearDown();
    }
    // Starts output in the format, starts tone.wav with the current options and computes it once
    // with the ears placed, under the lock (held until TearDown).
    SfxSlot& start(int channels, int rate = 22050) {
        setSoundOutputMode(16, channels, rate);
        startSoftware();
        const SfxHandle h = startSfx("tone.wav");
        EXPECT_NE(h, 0u);
        lockSound();
        updateEarPositions();
        SfxSlot& slot = gSfxSlots[h & 63];
        slot.compute(0.0);
        return slot;
    }
    static constexpr float FULL = 1.0f / 32768.0f; // channel volume 1 x vol 1 at 16 bits
};

} // namespace

TEST_F(Sound3dTest, AtTheListenerDopplerIsOneAndTheGainIsTheLargest) {
    SfxSlot& slot = start(2);
    EXPECT_FLOAT_EQ(slot.effFreq, 1.0f);
    EXPECT_FLOAT_EQ(slot.earDist[0], 0.5f);
    EXPECT_FLOAT_EQ(slot.chanVol[0], 4.0f * FULL);
    EXPECT_FLOAT_EQ(slot.chanVol[1], 4.0f * FULL);
    EXPECT_EQ(slot.delay[0], 0);
    EXPECT_EQ(slot.delay[1], 0);
}

TEST_F(Sound3dTest, DopplerDoublesApproachingAndClampsReceding) {
    setNextSfxPos(100, 0, 0);
    SfxSlot& slot = start(2);
    setListenerVel(SPEED_OF_SOUND, 0, 0); // toward the sound
    slot.compute(0.0);
    EXPECT_FLOAT_EQ(slot.effFreq, 2.0f);
    setListenerVel(0, 0, 0);
    slot.options.vel[0] = 3 * SPEED_OF_SOUND; // away from the listener
    slot.compute(0.0);
    EXPECT_FLOAT_EQ(slot.effFreq, 0.25f);
    // The frequency factor rides on top and is clamped to 1/20 .. 20.
    slot.options.freq = 100.0f;
    slot.compute(0.0);
    EXPECT_FLOAT_EQ(slot.effFreq, 20.0f);
    // A different distance factor scales the doppler: 2 feet per unit at half the speed.
    slot.options.freq = 1.0f;
    slot.options.vel[0] = 0.0;
    setSoundDistanceFactor(2.0);
    setListenerVel(SPEED_OF_SOUND / 2, 0, 0);
    slot.compute(0.0);
    EXPECT_FLOAT_EQ(slot.effFreq, 2.0f);
}

TEST_F(Sound3dTest, ASoundToTheRightReachesTheLeftEarLater) {
    setNextSfxPos(100, 0, 0);
    SfxSlot& slot = start(2);
    EXPECT_FLOAT_EQ(slot.earDist[0], 100.5f);
    EXPECT_FLOAT_EQ(slot.earDist[1], 99.5f);
    EXPECT_EQ(slot.delay[0], 19);
    EXPECT_EQ(slot.delay[1], 0);
    EXPECT_FLOAT_EQ(slot.chanVol[0], 20.0f / 100.5f * FULL);
    EXPECT_FLOAT_EQ(slot.chanVol[1], 20.0f / 99.5f * FULL);
    EXPECT_NEAR(slot.delayRemaining, 100.0 / SPEED_OF_SOUND, 1e-12);
    // Turned around (right axis pointing -x), the ears swap.
    setListenerOrient(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    updateEarPositions();
    slot.compute(0.0);
    EXPECT_EQ(slot.delay[0], 0);
    EXPECT_EQ(slot.delay[1], 19);
}

TEST_F(Sound3dTest, MonoOutputHearsEveryDirectionAlike) {
    setNextSfxPos(100, 0, 0);
    SfxSlot& slot = start(1);
    const float right = slot.chanVol[0];
    slot.options.pos[0] = -100;
    slot.compute(0.0);
    EXPECT_EQ(slot.chanVol[0], right);
    EXPECT_EQ(slot.delay[0], 0);
    EXPECT_FLOAT_EQ(right, 20.0f / 100.0f * FULL);
}

TEST_F(Sound3dTest, NonSpatialSoundsKeepTheBaseGainAndNoDelay) {
    setNextSfxPos(5000, 0, 0);
    setNextSfxVol(0.5f);
    setNextSfxFlags(SFX_NON_SPATIAL);
    setSfxChannelVol(0, 0.5f);
    SfxSlot& slot = start(2);
    EXPECT_FLOAT_EQ(slot.chanVol[0], 0.25f * FULL);
    EXPECT_FLOAT_EQ(slot.chanVol[1], 0.25f * FULL);
    EXPECT_EQ(slot.delay[0], 0);
    EXPECT_EQ(slot.delay[1], 0);
    EXPECT_FLOAT_EQ(slot.effFreq, 1.0f);
    EXPECT_EQ(slot.delayRemaining, 0.0);
}

TEST_F(Sound3dTest, FadesStepTowardTheirTargetAndMayKill) {
    SfxSlot& slot = start(2);
    const SfxHandle h = SfxHandle(slot.serial.load()) * 64 + SfxHandle(slot.index());
    ASSERT_EQ(fadeSfx(h, 0.0f, 1.0f, 1), 1);
    const float expected[] = {0.75f, 0.5f, 0.25f};
    for (float v : expected) {
        ASSERT_EQ(slot.compute(0.25), 1);
        EXPECT_FLOAT_EQ(slot.options.vol, v);
    }
    EXPECT_EQ(slot.compute(0.25), 0);
    EXPECT_EQ(slot.serial.load(), 0);
    EXPECT_EQ(countPlayingSfx(), 0);
    // Without the kill the volume stays at the target.
    const SfxHandle again = startSfx("tone.wav");
    SfxSlot& other = gSfxSlots[again & 63];
    fadeSfx(again, 0.5f, 0.5f, 0);
    EXPECT_EQ(other.compute(0.0), 1); // no time, no fade
    EXPECT_EQ(other.options.vol, 1.0f);
    other.compute(1.0);
    other.compute(1.0);
    EXPECT_EQ(other.options.vol, 0.5f);
    EXPECT_EQ(isSfxPlaying(again), 1);
}

TEST_F(Sound3dTest, TrackedPositionsAreReadAtEveryComputation) {
    float where[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    setNextSfxPosPtr(where);
    setNextSfxVelPtr(velocity);
    SfxSlot& slot = start(2);
    where[0] = 100.0f;
    slot.compute(0.0);
    EXPECT_EQ(slot.delay[0], 19);
    velocity[0] = -float(SPEED_OF_SOUND); // coming at the listener
    slot.compute(0.0);
    EXPECT_FLOAT_EQ(slot.effFreq, 2.0f);
    // A negative playback position ends the sound in the computation.
    slot.options.startPos = -1.0;
    EXPECT_EQ(slot.compute(0.0), 0);
    EXPECT_THAT(consoleLog(), HasSubstr("Killing tone.wav in compute()\n"));
}

TEST_F(Sound3dTest, ListenerDistancesAndEars) {
    EXPECT_EQ(isNearListener(3, 4, 0, 5), 1);
    EXPECT_EQ(isNearListener(3, 4, 0.1, 5), 0);
    setListenerPos(10, 0, 0);
    EXPECT_EQ(isNearListener(10, 0, 0, 0), 1);
    // Two ears half a foot either side along the right axis.
    setSoundDistanceFactor(0.5); // two units a foot
    EXPECT_EQ(getSoundUnitsPerFoot(), 2.0);
    setListenerOrient(0, 0, 1, 0, 1, 0, -1, 0, 0);
    updateEarPositions();
    EXPECT_EQ(earPosition(0)[0], 10.0);
    EXPECT_EQ(earPosition(0)[2], -1.0);
    EXPECT_EQ(earPosition(1)[2], 1.0);
    // New sample descriptions take the distances in the new units.
    const SampleInfo info;
    EXPECT_EQ(info.refDist, 40.0f);
    EXPECT_EQ(info.minDist, 10.0f);
    EXPECT_EQ(info.maxDist, 20000.0f);
    // Attenuation: refDist / distance within minDist .. maxDist, 20 at most.
    struct SCase {
        float d, ref, min, max, gain;
    };
    const SCase cases[] = {{20, 20, 5, 10000, 1},
                           {0, 20, 5, 10000, 4},
                           {1e6, 20, 5, 100, 0.2f},
                           {0.5, 20, 0.1f, 100, 20},
                           {40, 20, 5, 10000, 0.5}};
    for (const SCase& c : cases)
        EXPECT_FLOAT_EQ(distanceGain(c.d, c.ref, c.min, c.max), c.gain) << c.d;
    // The device that starts gets the listener and the distance factor.
    startSoftware();
    EXPECT_EQ(mSoftware.listenerPos[0], 10.0);
    EXPECT_EQ(mSoftware.listenerAxes[2], 1.0);
    EXPECT_EQ(mSoftware.distanceFactor, 0.5);
    setListenerVel(1, 2, 3);
    EXPECT_EQ(mSoftware.listenerVel[2], 3.0);
}
