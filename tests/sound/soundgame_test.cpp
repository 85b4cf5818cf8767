// soundgame_test.cpp - the sound front end's own part on the software test device: the front-end
// music by output rate and muting.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/soundoutput.h"
#include "tests/support/soundtest.h"

namespace {

// Checks which music file starts for each output rate, and that muting starts none while channel
// volumes are still set. Every case sets volumes and output mode, adopts the device, starts the
// music, inspects the playing sounds, then stops and closes, so the next case can adopt the device
// again.
std::string wav() { return soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 2205)); }

// The names of the sounds playing now.
std::vector<std::string> playing() { return soundtest::playingSounds(); }

class SplashMusic : public soundtest::CSoundTest {
protected:
    // The files are written before the list is filled, and the list is cleared first so that no
    // earlier entries remain.
    void SetUp() override {
        CSoundTest::SetUp();
        for (const char* n : {"splash-music-22.wav", "splash-music-44.wav"})
            soundtest::writeSound(n, wav());
        clearSoundListForTest();
        fillSoundList();
    }
    void TearDown() override {
        clearSoundListForTest();
        CSoundTest::TearDown();
    }
};

} // namespace

TEST_F(SplashMusic, ByOutputRate) {
    struct SCase {
        int32_t rate;
        bool muted;
        // Null when nothing may play.
        const char* plays;
    };
    for (const SCase& c :
         {SCase{22050, false, "splash-music-22.wav"}, SCase{44100, false, "splash-music-44.wav"},
          SCase{22050, true, nullptr}}) {
        SCOPED_TRACE(c.rate);
        // Reset for every case, since a 0.25 left on channel 0 would hide a missing change;
        // channels 1 and 2 must keep 0.1 and 0.8.
        setSfxChannelVol(0, 0.9f);
        setSfxChannelVol(1, 0.1f);
        setSfxChannelVol(2, 0.8f);
        ASSERT_EQ(setSoundOutputMode(16, 2, c.rate), 1);
        ASSERT_EQ(adoptSoundDevice(&mSoftware), 1);
        setSoundMuted(c.muted ? 1 : 0);
        gSound.startSplashMusic();
        EXPECT_FLOAT_EQ(getSfxChannelVol(0), 0.25f);
        EXPECT_FLOAT_EQ(getSfxChannelVol(1), 0.1f);
        EXPECT_FLOAT_EQ(getSfxChannelVol(2), 0.8f);
        if (c.plays) {
            EXPECT_EQ(playing(), std::vector<std::string>{c.plays});
            SfxHandle h = firstSfxHandle();
            SfxOptions o;
            ASSERT_EQ(getSfxOptions(h, &o), 1);
            EXPECT_EQ(o.channel, 1);
            // Equality, so any additional flag fails too.
            EXPECT_EQ(o.flags, SFX_NON_SPATIAL);
        } else {
            EXPECT_TRUE(playing().empty());
        }
        // Unmuted again so the setting does not reach later tests.
        setSoundMuted(0);
        gSound.stopSplashMusic();
        ASSERT_EQ(closeSoundDevice(), 1);
    }
}
