// eventsfx_test.cpp - the event list's named sound handles on the software test device: purging
// ended sounds, restarting remembered ones where they were, and the handle limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "sound/sfx.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/support/soundtest.h"

namespace {

// Ties gEventList to sounds that really play, all from one 1,000-frame mono WAV. SetUp empties the
// list, writes the WAV and fixes the output format before the software device starts; TearDown
// empties the global list again, so that no handle carries over into the next test. Playback
// advances as pull runs passes of the sound thread, which lets each test choose how far a sound
// has got.
class EventSfx : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        gEventList.init();
        soundtest::writeSound("v.wav",
                              soundtest::makeWav(16, 1, 22050, soundtest::rampPcm(16, 1, 1000)));
        ASSERT_EQ(setSoundOutputMode(16, 2, 22050), 1);
        startSoftware();
    }
    void TearDown() override {
        gEventList.init();
        CSoundTest::TearDown();
    }
    // One pass of the sound thread pulling frames frames.
    void pull(int32_t frames) {
        mSoftware.pullFrames = frames;
        soundThreadPoll();
    }
};

} // namespace

TEST_F(EventSfx, AnEndedSoundIsPurged) {
    const SfxHandle h = startSfxNonSpatial("v.wav");
    ASSERT_NE(h, 0u);
    gEventList.setSfxHandle("hum", h);
    EXPECT_EQ(gEventList.getSfxHandle("HUM"), h);
    EXPECT_TRUE(gEventList.testCondition("isSfxActive( hum )"));
    // Twice the sample's length, so the sound is over before the lookup below.
    pull(2000);
    EXPECT_EQ(gEventList.getSfxHandle("hum"), 0u);
    EXPECT_EQ(gEventList.sfxCount, 0);
    EXPECT_FALSE(gEventList.testCondition("isSfxActive(hum)"));
}

TEST_F(EventSfx, RestartStartsTheSampleWhereItWas) {
    const SfxHandle h = startSfxNonSpatial("v.wav");
    ASSERT_NE(h, 0u);
    pull(500);
    const double seconds = getSfxPlaybackPos(h, SFX_POS_SECONDS);
    ASSERT_GT(seconds, 0.0);
    // The entry records the position as of this call, so the pull has to come first.
    gEventList.setSfxHandle("hum", h);
    EXPECT_STREQ(gEventList.sfx[0].sampleName, "v.wav");
    EXPECT_DOUBLE_EQ(gEventList.sfx[0].position, seconds);
    killSfx(h);
    gEventList.restartSounds();
    ASSERT_EQ(gEventList.sfxCount, 1);
    const SfxHandle again = gEventList.sfx[0].handle;
    EXPECT_NE(again, 0u);
    EXPECT_NE(again, h);
    EXPECT_NEAR(getSfxPlaybackPos(again, SFX_POS_SECONDS), seconds, 1e-6);
    EXPECT_EQ(gEventList.getSfxHandle("hum"), again);
}

TEST_F(EventSfx, TheTwentyFirstHandleStops) {
    // One call more than MAX_SFX_HANDLES, each under a new name, with nothing pulled that could
    // end a sound. The exit happens in the death test's child process.
    EXPECT_EXIT(
        {
            for (int i = 0; i <= MAX_SFX_HANDLES; ++i)
                gEventList.setSfxHandle(("s" + std::to_string(i)).c_str(),
                                        startSfxNonSpatial("v.wav"));
        },
        testing::ExitedWithCode(1), "CEventList::setSfxHandle - too many sfx!");
}
