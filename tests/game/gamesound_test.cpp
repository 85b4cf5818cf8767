// gamesound_test.cpp - the game side of the sound front end on the software test device: wind
// and water levels, the castle openness estimate, the ambient fade and channel, game sounds
// without output, the train noises, the reverb presets and the set's room size in a "!" name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "sets/water.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/soundoutput.h"
#include "tests/scene/scenerig.h"
#include "tests/sets/querytest.h"
#include "tests/support/soundtest.h"

using testing::HasSubstr;

namespace {

// Builds an 8-bit mono ramp at 8000 frames a second. The default 2205 frames last about 0.28 s;
// the 80000 passed for the train noises last 10 s.
std::string wav(int frames = 2205) {
    return soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, frames));
}

// The name of the sound a handle plays ("" for none).
std::string playing(SfxHandle handle) {
    // Handle 0 stands for no sound and a failed query leaves nothing to read, so both give "" and
    // a comparison with an expected name fails cleanly.
    SampleInfo info;
    return handle != 0 && getSfxSampleInfo(handle, &info) ? std::string(info.name) : "";
}

// The names of the sounds playing now.
std::vector<std::string> playing() { return soundtest::playingSounds(); }

// Rebuilds the global sound state, the set's fields and the sound list for each test, but adopts
// no device. A test can therefore check what happens without output, or call startGame() once its
// set is described.
class SoundGame : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        gSoundGame = SSoundGameState();
        // This name is neither a castle nor an ndun one, so neither wind nor water is expected
        // until a test picks such a name.
        copyString(gSet.geometryName, sizeof gSet.geometryName, "plain.geo");
        gSet.groundPlane = 0;
        gSet.currentCamera = 0;
        gWater.visibleArea = 0.0f;
        gGame->lightView = 0;
        gSetCamera.position = CVector(0, 0, 0);
        gSetCamera.orientation.setRotation(CVector(0, 0, 0));
        for (const char* n : {"wind-ctl.wav", "water-2.wav", "amb.wav", "railnoiz.wav",
                              "trainext.wav", "splash-music-22.wav", "splash-music-44.wav"})
            soundtest::writeSound(n, wav());
        for (const char* n : {"rail1int.wav", "rail1ext.wav", "bump1.wav"})
            soundtest::writeSound(n, wav(80000));
        // The files have to be on disk before the list is filled, and the clear comes first so
        // that no entry of an earlier test remains.
        clearSoundListForTest();
        fillSoundList();
    }
    void TearDown() override {
        gSoundGame = SSoundGameState();
        clearSoundListForTest();
        gGame->slamDT(0.0f);
        CSoundTest::TearDown();
    }
    // The device comes first: without one startGameSounds() leaves gameSoundsRunning at 0. A
    // failed ASSERT here returns from this helper only, not from the calling test.
    void startGame() {
        ASSERT_EQ(adoptSoundDevice(&mSoftware), 1);
        gSound.startGameSounds();
        ASSERT_EQ(gSoundGame.gameSoundsRunning, 1);
    }
};

} // namespace

// The level may move by half the frame time in each update: 0.1 s gives 0.05, so the way from 0 to
// 1 takes 20 updates. The small allowance in the step check is for float rounding.
TEST_F(SoundGame, WindMovesAtHalfTheFrameTime) {
    // The capitals matter: the castle name has to be recognised whatever its case.
    copyString(gSet.geometryName, sizeof gSet.geometryName, "CASTLE2.geo");
    scenerig::CScreen screen(64, 48, 32);
    gSetCamera.prepare();
    gSetCamera.beginScene(0); // nothing drawn: sky at every grid point
    gSetCamera.endScene();
    startGame();
    gGame->slamDT(0.1f);
    float last = 0.0f;
    for (int frame = 1; frame <= 20; ++frame) {
        gSound.update();
        EXPECT_FLOAT_EQ(gSoundGame.windTarget, 1.0f);
        EXPECT_LE(gSoundGame.windLevel - last, 0.05f + 1e-6f);
        last = gSoundGame.windLevel;
        if (frame < 19) {
            EXPECT_LT(last, 1.0f);
        }
    }
    EXPECT_NEAR(gSoundGame.windLevel, 1.0f, 1e-5f);
    SfxOptions o;
    ASSERT_EQ(getSfxOptions(gSoundGame.windHandle, &o), 1);
    EXPECT_EQ(o.channel, 0);
    EXPECT_EQ(o.flags, 0);
    EXPECT_DOUBLE_EQ(o.pos[0], 0.0);
    gSetCamera.freeBuffers();
}

// The floor and the slab at y 20 are the same in all three cases; only the geometry name and the
// drawn ground differ. A castle with nothing drawn is fully open (1), one whose view is filled by
// ground is closed (0), and a set that is no castle gets no wind even with an empty view.
TEST_F(SoundGame, OpennessOfACastleView) {
    querytest::resetWorld([] {
        querytest::addFloor(0.0f, -200.0f, 200.0f, 2);
        querytest::addFacing(CVector(-200, 20, -200), CVector(200, 20, -200), CVector(200, 20, 200),
                             CVector(0, 1, 0), 2);
        querytest::addFacing(CVector(-200, 20, -200), CVector(200, 20, 200), CVector(-200, 20, 200),
                             CVector(0, 1, 0), 2);
    });
    scenerig::CScreen screen(64, 48, 32);
    gSetCamera.prepare();
    scenerig::place(gSetCamera, CVector(0, 5, 0), scenerig::LOOK_DOWN);
    struct SCase {
        const char* geometry;
        bool ground;
        float wind;
    };
    for (const SCase& c : {SCase{"castle1.geo", false, 1.0f}, SCase{"Castle1.geo", true, 0.0f},
                           SCase{"ndun1.geo", false, 0.0f}}) {
        SCOPED_TRACE(c.geometry);
        copyString(gSet.geometryName, sizeof gSet.geometryName, c.geometry);
        gSetCamera.beginScene(0);
        if (c.ground)
            scenerig::drawFaces(
                {{4, {{-300, 0, -300}, {300, 0, -300}, {300, 0, 300}, {-300, 0, 300}}, {0, -1, 0}}},
                false);
        gSetCamera.endScene();
        // The camera stays at the same place in all cases, and updateListener() skips the estimate
        // for an unmoved camera. A far-off last position makes it count as moved.
        for (float& v : gSoundGame.lastListenerPos) v = 1e10f;
        // 0.5 is none of the expected results, so a target left untouched shows.
        gSoundGame.windTarget = 0.5f;
        gSound.updateListener();
        EXPECT_FLOAT_EQ(gSoundGame.windTarget, c.wind);
        EXPECT_FLOAT_EQ(gSoundGame.lastListenerPos[1], 5.0f);
    }
    // A camera that has not moved changes nothing.
    gSoundGame.windTarget = 0.5f;
    gSound.updateListener();
    EXPECT_FLOAT_EQ(gSoundGame.windTarget, 0.5f);
    gSetCamera.freeBuffers();
    gRaytrace.init();
}

// A visible water area alone is not enough: on the plain set the level stays 0 and no sound is
// started. On an ndun set the level reaches 0.7 within 2 s and the playing sound's volume follows
// it; once the area is 0 the level falls back and the sound ends.
TEST_F(SoundGame, WaterOnlyOnNdunSets) {
    startGame();
    gGame->slamDT(0.1f);
    gWater.visibleArea = 400.0f;
    for (int i = 0; i < 20; ++i) gSound.update();
    EXPECT_EQ(gSoundGame.waterLevel, 0.0f);
    EXPECT_EQ(gSoundGame.waterHandle, 0u);
    copyString(gSet.geometryName, sizeof gSet.geometryName, "Ndun3.geo");
    for (int i = 0; i < 20; ++i) gSound.update();
    EXPECT_FLOAT_EQ(gSoundGame.waterLevel, 0.7f);
    SfxOptions o;
    ASSERT_EQ(getSfxOptions(gSoundGame.waterHandle, &o), 1);
    EXPECT_FLOAT_EQ(o.vol, 0.7f);
    gWater.visibleArea = 0.0f;
    for (int i = 0; i < 20; ++i) gSound.update();
    EXPECT_EQ(gSoundGame.waterLevel, 0.0f);
    EXPECT_EQ(isSfxPlaying(gSoundGame.waterHandle), 0);
}

TEST_F(SoundGame, AmbientFadeAndChannel) {
    // Set before game sounds run, the string is only stored; startGame() then starts it.
    gSound.setAmbientSound("amb.wav @ 0.5");
    startGame();
    ASSERT_NE(gSoundGame.ambientHandle, 0u);
    SfxOptions o;
    ASSERT_EQ(getSfxOptions(gSoundGame.ambientHandle, &o), 1);
    EXPECT_EQ(o.channel, 3);
    EXPECT_EQ(o.userData[0], reinterpret_cast<uintptr_t>(&gSet));
    // Channel 3's volume is the fade level times channel 0's volume. Halfway through the 2 s fade
    // from 1 to 0, after 10 updates of 0.1 s, that is 0.5 x 0.8 = 0.4.
    setSfxChannelVol(0, 0.8f);
    gGame->slamDT(0.1f);
    gSound.fadeAmbientVol(0.0f, 2.0f);
    for (int i = 0; i < 10; ++i) gSound.update();
    EXPECT_NEAR(getSfxChannelVol(3), 0.4f, 1e-4f);
    for (int i = 0; i < 10; ++i) gSound.update();
    EXPECT_NEAR(getSfxChannelVol(3), 0.0f, 1e-4f);
    // A fade of 0 s takes its whole effect at the next update: 0.5 x 0.8 = 0.4.
    gSound.fadeAmbientVol(0.5f, 0.0f);
    gSound.update();
    EXPECT_FLOAT_EQ(getSfxChannelVol(3), 0.4f);
    // Channel 0 off: the ambience goes with it at the next update.
    enableSfxChannel(0, 0);
    EXPECT_EQ(isSfxChannelEnabled(3), 1);
    gSound.update();
    EXPECT_EQ(isSfxChannelEnabled(3), 0);
    EXPECT_EQ(isSfxPlaying(gSoundGame.ambientHandle), 0);
    enableSfxChannel(0, 1);
}

TEST_F(SoundGame, AmbientStringsAndNoOutput) {
    // Without a device game sounds stay off, and a new ambient sound is only stored.
    gSound.startGameSounds();
    EXPECT_EQ(gSoundGame.gameSoundsRunning, 0);
    gSound.setAmbientSound("amb.wav");
    EXPECT_STREQ(gSoundGame.ambientString, "amb.wav");
    EXPECT_EQ(gSoundGame.ambientHandle, 0u);
    // Too long: refused whole.
    const std::string longer = "amb.wav @ 0.500000000000000000000000000000";
    ASSERT_GE(longer.size(), 40u);
    gSound.setAmbientSound(longer.c_str());
    // The earlier "amb.wav" is gone as well: a refused string leaves the ambience empty instead of
    // keeping the old one.
    EXPECT_STREQ(gSoundGame.ambientString, "");
    EXPECT_THAT(consoleLog(), HasSubstr("Ambient sound too long: " + longer));
    // While game sounds run it starts at once.
    startGame();
    gSound.setAmbientSound("amb.wav");
    EXPECT_NE(gSoundGame.ambientHandle, 0u);
    gSound.stopGameSounds();
    EXPECT_EQ(gSoundGame.gameSoundsRunning, 0);
    EXPECT_EQ(soundActive(), 0);
}

TEST_F(SoundGame, ATrainSetHoldsAtMostTenNoises) {
    // A ground plane of 1 is what makes this a train set; the empty world below puts the camera
    // outside.
    gSet.groundPlane = 1;
    querytest::resetWorld([] {});
    startGame();
    EXPECT_EQ(gSoundGame.insideTestCamera, -1);
    // 400 frames of 0.25 s make 100 s. At 30 units a second a noise crosses the span from -510 to
    // 510 in 34 s, so slots come free and are used again.
    gGame->slamDT(0.25f);
    int started = 0;
    // Each slot's handle in the frame before. A changed handle that is playing counts as a new
    // start.
    SfxHandle seen[TRAIN_NOISE_COUNT] = {};
    for (int frame = 0; frame < 400; ++frame) {
        gSound.update();
        int noises = 0;
        // Counts by the start of the name: "rail1" and "bump" take in the passing noises, while
        // the loops railnoiz.wav and trainext.wav match neither.
        for (const std::string& n : playing())
            if (n.rfind("rail1", 0) == 0 || n.rfind("bump", 0) == 0) ++noises;
        ASSERT_LE(noises, TRAIN_NOISE_COUNT);
        for (int i = 0; i < TRAIN_NOISE_COUNT; ++i) {
            const STrainNoise& noise = gSoundGame.trainNoises[i];
            if (noise.handle != seen[i] && isSfxPlaying(noise.handle)) ++started;
            seen[i] = noise.handle;
            if (isSfxPlaying(noise.handle)) {
                EXPECT_LE(std::fabs(noise.position[2]), 510.0f);
                SfxOptions o;
                ASSERT_EQ(getSfxOptions(noise.handle, &o), 1);
                EXPECT_EQ(o.channel, 3);
                // The playing sound has to carry the slot's current position, so the moved
                // position must reach it in every update.
                EXPECT_DOUBLE_EQ(o.pos[2], noise.position[2]);
                EXPECT_DOUBLE_EQ(o.vel[2], 30.0);
            }
        }
    }
    // More starts than there are slots proves that at least one slot was filled again.
    EXPECT_GT(started, 10);
    // Outside (no geometry above): the outside loop and the rail loop play on channel 3.
    EXPECT_STREQ(gSoundGame.insideName, "ext");
    // The inside test remembers the camera it was made for: -1 before the first update, now the
    // set's camera 0.
    EXPECT_EQ(gSoundGame.insideTestCamera, 0);
    EXPECT_EQ(isSfxPlaying(gSoundGame.outsideLoopHandle), 1);
    SfxOptions o;
    ASSERT_EQ(getSfxOptions(gSoundGame.railLoopHandle, &o), 1);
    // The product is 1.05: the option keeps a volume above 1 as it is.
    EXPECT_FLOAT_EQ(o.vol, 0.7f * 1.5f);
    EXPECT_EQ(o.flags, SFX_NON_SPATIAL);
    gSound.stopGameSounds();
    for (const STrainNoise& noise : gSoundGame.trainNoises)
        EXPECT_EQ(isSfxPlaying(noise.handle), 0);
}

TEST_F(SoundGame, ReverbPresets) {
    ASSERT_EQ(adoptSoundDevice(&mSoftware), 1);
    EXPECT_EQ(gSound.getReverbPresetCount(), 27);
    EXPECT_STREQ(gSound.getReverbPresetName(6), "STONEROOM");
    EXPECT_STREQ(gSound.getReverbPresetName(27), "????");
    EXPECT_STREQ(gSound.getReverbPresetName(-1), "????");
    gSound.setReverbPreset(6);
    EXPECT_EQ(mSoftware.reverb[0], 0.5f);
    EXPECT_EQ(mSoftware.reverb[1], 2.309f);
    EXPECT_EQ(mSoftware.reverb[2], 0.888f);
    // The remembered reverb comes back with every game.
    setReverbParams(0.0f, 0.0f, 0.0f);
    gSound.startGameSounds();
    EXPECT_EQ(mSoftware.reverb[1], 2.309f);
    EXPECT_EXIT(gSound.setReverbPreset(27), testing::ExitedWithCode(1),
                HasSubstr("CSound::setReverbPreset - invalid index"));
}

TEST_F(SoundGame, ARoomSizeDigitIsTheSetsRoomSizeWhereTheSoundPlays) {
    for (const char* n : {"door-1.wav", "door-4.wav"}) soundtest::writeSound(n, wav());
    // SetUp filled the list before the door sounds existed, so it is built again.
    clearSoundListForTest();
    fillSoundList();
    startSoftware();
    gSet.defaultRoomSize = 4;
    gSet.roomCount = 1;
    // With half sizes of 3 and no rotation the room spans x 7 to 13. The origin lies outside it
    // and takes the default size 4, while (10, 1, 0) lies inside and takes the room's size 1.
    gSet.rooms[0].centre = CVector(10, 0, 0);
    gSet.rooms[0].halfSize = CVector(3, 3, 3);
    gSet.rooms[0].orientation.setRotation(CVector(0, 0, 0));
    gSet.rooms[0].roomSize = 1;
    EXPECT_EQ(playing(gSound.playAt(nullptr, "door-!", CVector(0, 0, 0))), "door-4.wav");
    EXPECT_EQ(playing(gSound.playAt(nullptr, "door-!", CVector(10, 1, 0))), "door-1.wav");
    // SetUp does not reset these two fields, so the test puts them back itself.
    gSet.roomCount = 0;
    gSet.defaultRoomSize = 0;
}
