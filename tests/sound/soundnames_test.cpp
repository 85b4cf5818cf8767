// soundnames_test.cpp - sound strings over a test sound folder: ranges, wildcards, room sizes,
// volume and frequency, invalid strings, the 40 candidates, missing sounds and their log, the
// options stack, sample lengths, and actors' tracked sounds outliving the actor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "actors/actor.h"
#include "actors/actorclasses.h"
#include "foundation/crandom.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"

using testing::HasSubstr;

namespace {

std::string wav() { return soundtest::makeWav(16, 1, 22050, soundtest::rampPcm(16, 1, 2205)); }

// The room size everywhere, as the test's hook answers it for a "!" name.
int32_t sRoomSize = 0;
int32_t roomSizeEverywhere(const CVector&) { return sRoomSize; }

class SoundNames : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        sRoomSize = 0;
        mRoomSizeHook = setSfxRoomSizeHook(roomSizeEverywhere);
    }
    void TearDown() override {
        setSfxRoomSizeHook(mRoomSizeHook);
        clearSoundListForTest();
        CSoundTest::TearDown();
    }
    SfxRoomSizeHook mRoomSizeHook = nullptr;
    // Writes the files, builds the sound list from them and starts output.
    void folder(const std::vector<std::string>& names) {
        for (const std::string& n : names) soundtest::writeSound(n, wav());
        clearSoundListForTest();
        fillSoundList();
        ASSERT_EQ(setSoundOutputMode(16, 2, 22050), 1);
        startSoftware();
    }
    // The file a string plays (killed at once), or "" when nothing started.
    static std::string chosen(const char* string) {
        const SfxHandle h = gSound.playNonSpatial(nullptr, string);
        if (h == 0) return "";
        SampleInfo info;
        EXPECT_EQ(getSfxSampleInfo(h, &info), 1);
        killSfx(h);
        return info.name;
    }
    // Every file chosen over many tries.
    static std::set<std::string> chosenSet(const char* string, int tries = 200) {
        std::set<std::string> out;
        for (int i = 0; i < tries; ++i) out.insert(chosen(string));
        return out;
    }
};

} // namespace

TEST_F(SoundNames, RangesChooseVariantsOfTheirWidth) {
    folder({"gb-hit1.wav", "gb-hit6.wav", "gb-hit10.wav", "gb-hit12.wav", "gb-hitxy.wav"});
    EXPECT_EQ(chosenSet("gb-hit[1,6].wav"), (std::set<std::string>{"gb-hit1.wav", "gb-hit6.wav"}));
    EXPECT_EQ(chosenSet("gb-hit[1,12].wav"),
              (std::set<std::string>{"gb-hit10.wav", "gb-hit12.wav", "gb-hitxy.wav"}));
    EXPECT_EQ(chosenSet("GB-HIT?"), (std::set<std::string>{"gb-hit1.wav", "gb-hit6.wav"}));
}

TEST_F(SoundNames, InvalidStringsStop) {
    folder({"gb-hit1.wav", "x.wav"});
    for (const char* s : {"gb-hit[6,1].wav", "gb-hit[1].wav", "gb-hit[1,6.wav", "x.wav @",
                          "x.wav * 0", "x.wav loud", "x.wav @ -1"}) {
        SCOPED_TRACE(s);
        EXPECT_EXIT(gSound.playNonSpatial(nullptr, s), testing::ExitedWithCode(1),
                    HasSubstr(std::string("Invalid sfx string: ") + s));
    }
}

TEST_F(SoundNames, ExtensionVolumeAndFrequency) {
    folder({"thndr1.wav", "rain.wav"});
    EXPECT_EQ(chosen("thndr?"), "thndr1.wav");
    struct SCase {
        const char* string;
        float volume, frequency;
    };
    for (const SCase& c : {SCase{"rain.wav @ .1", 0.1f, 1.0f}, SCase{"rain @ 0", 0.0f, 1.0f},
                           SCase{"rain.wav*2 @3 @0.5", 0.5f, 2.0f}}) {
        SCOPED_TRACE(c.string);
        const SfxHandle h = gSound.playAt(nullptr, c.string, CVector(1, 2, 3));
        ASSERT_NE(h, 0u);
        SfxOptions o;
        ASSERT_EQ(getSfxOptions(h, &o), 1);
        EXPECT_FLOAT_EQ(o.vol, c.volume);
        EXPECT_FLOAT_EQ(o.freq, c.frequency);
        EXPECT_EQ(o.flags, 0);
        EXPECT_DOUBLE_EQ(o.pos[2], 3.0);
        killSfx(h);
    }
}

TEST_F(SoundNames, MissesAreReportedOnTheConsoleAndLoggedOnce) {
    folder({"x.wav"});
    // A bad "@" after a missing name is a miss, not an invalid string.
    EXPECT_EQ(gSound.playNonSpatial(nullptr, "nope?.wav @"), 0u);
    EXPECT_EQ(gSound.playNonSpatial(nullptr, "nope?.wav"), 0u);
    EXPECT_EQ(gSound.playNonSpatial(nullptr, "NOPE?.wav"), 0u);
    const std::string console = consoleLog();
    size_t lines = 0;
    for (size_t at = console.find("Can't find wav: "); at != std::string::npos;
         at = console.find("Can't find wav: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3u);
    const std::string log = testhome::readFile(SFX_MISSING_LOG);
    EXPECT_EQ(log.rfind(std::string(64, '-') + "\nMissing: nope?.wav\nTime: ", 0), 0u) << log;
    // One record: the list of reported names ignores case.
    EXPECT_EQ(log.find("Missing: ", 70), std::string::npos) << log;
    // An expanded name of 100 characters or more is a miss too.
    EXPECT_EQ(gSound.playNonSpatial(nullptr, std::string(120, 'a').c_str()), 0u);
    EXPECT_THAT(consoleLog(), HasSubstr("Can't find wav: " + std::string(120, 'a') + ".wav"));
}

TEST_F(SoundNames, MutedOrEmptyPlaysNothing) {
    folder({"x.wav"});
    setSoundMuted(1);
    EXPECT_EQ(gSound.playNonSpatial(nullptr, "x[6,1].wav"), 0u);
    setSoundMuted(0);
    EXPECT_EQ(gSound.playNonSpatial(nullptr, ""), 0u);
    EXPECT_EQ(gSound.playNonSpatial(nullptr, nullptr), 0u);
}

TEST_F(SoundNames, OnlyTheFirstFortyMatchesAreCandidates) {
    std::vector<std::string> names;
    for (int i = 0; i < 45; ++i) names.push_back("m" + std::to_string(100 + i) + ".wav");
    // A name too long for the match table never counts.
    names.push_back("m" + std::string(40, 'z') + ".wav");
    folder(names);
    std::set<std::string> seen;
    char out[SFX_MATCH_NAME_SIZE];
    for (int i = 0; i < 2000; ++i) {
        gSound.pickSfxVariant(out, "m*.wav");
        seen.insert(out);
    }
    // Forty distinct files, each a short enough "m" file.
    for (const std::string& n : seen) EXPECT_LT(n.size(), 40u) << n;
    EXPECT_EQ(seen.size(), 40u);
    gSound.pickSfxVariant(out, "none*.wav");
    EXPECT_STREQ(out, "");
}

TEST_F(SoundNames, RoomSizeDigitsTryNeighbours) {
    folder({"door-1.wav", "door-5.wav", "step-2-a.wav"});
    sRoomSize = 3;
    // 3, 4, 2, 5, 1: the higher neighbour first, so 5 before 1.
    EXPECT_EQ(chosen("door-!.wav"), "door-5.wav");
    sRoomSize = 0;
    EXPECT_EQ(chosen("door-!.wav"), "door-1.wav");
    EXPECT_EQ(chosen("step-!-?"), "step-2-a.wav");
    EXPECT_EQ(chosen("gone-!"), "");
    EXPECT_THAT(consoleLog(), HasSubstr("Can't find wav: gone-!.wav"));
    // A room size far outside the classes reaches none of them (and overflows nothing).
    for (int32_t size : {INT32_MAX, INT32_MIN, 10}) {
        sRoomSize = size;
        EXPECT_EQ(chosen("door-!.wav"), "") << size;
    }
    sRoomSize = 0;
}

TEST_F(SoundNames, TheOptionsStackIsKept) {
    folder({"x.wav"});
    pushSfxOptions();
    setNextSfxChannel(2);
    setNextSfxVol(0.3f);
    const CVector here(1, 2, 3);
    const float tracked[3] = {4, 5, 6};
    const SfxHandle d = gSound.playAtDelayed(nullptr, "x @ 2", here, 0.5f);
    EXPECT_NE(d, 0u);
    SfxOptions o;
    ASSERT_EQ(getSfxOptions(d, &o), 1);
    EXPECT_EQ(o.channel, 2);
    EXPECT_DOUBLE_EQ(o.delay, 0.5);
    EXPECT_EQ(gSound.playAtPtrDelayed(reinterpret_cast<void*>(7), "x", tracked, 1.0f) != 0, true);
    EXPECT_EQ(gSound.playNonSpatialDelayed(nullptr, "missing", 1.0f), 0u);
    EXPECT_EQ(gSound.playAtPtr(nullptr, "missing", tracked), 0u);
    pushSfxOptions(); // the depth is unchanged: seven pushes are still allowed
    popSfxOptions();
    // The current options are the caller's own.
    const SfxHandle plain = startSfx("x.wav");
    ASSERT_EQ(getSfxOptions(plain, &o), 1);
    EXPECT_EQ(o.channel, 2);
    EXPECT_FLOAT_EQ(o.vol, 0.3f);
    EXPECT_EQ(o.flags, 0);
    EXPECT_DOUBLE_EQ(o.delay, -1.0);
    popSfxOptions();
}

TEST_F(SoundNames, UserDataAndLengths) {
    folder({"x.wav"});
    int owner = 0;
    const SfxHandle h = gSound.playNonSpatial(&owner, "x");
    SfxOptions o;
    ASSERT_EQ(getSfxOptions(h, &o), 1);
    EXPECT_EQ(o.userData[0], reinterpret_cast<uintptr_t>(&owner));
    EXPECT_EQ(o.flags, SFX_NON_SPATIAL);
    EXPECT_EQ(gSound.isPlaying(h), 1);
    EXPECT_EQ(gSound.kill(h), 1);
    EXPECT_EQ(gSound.isPlaying(h), 0);
    EXPECT_FLOAT_EQ(gSound.getSfxLength("x.wav @ 3"), 0.1f);
    EXPECT_FLOAT_EQ(gSound.getSfxLength("missing.wav"), -1.0f);
}

namespace {
class CNoisyActor : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCHostage; }
};
} // namespace

TEST_F(SoundNames, ATrackedActorSoundOutlivesTheActor) {
    folder({"hum.wav"});
    CNoisyActor* actor = new (__FILE__, __LINE__) CNoisyActor();
    ASSERT_NE(actor, nullptr);
    actor->location = {10.0f, 1.0f, 2.0f, 0};
    const SfxHandle tracked = SfxHandle(actor->playSoundTracked("hum"));
    const SfxHandle fixed = SfxHandle(actor->playSound("hum @ 0.5"));
    ASSERT_NE(tracked, 0u);
    ASSERT_NE(fixed, 0u);
    SfxOptions o;
    ASSERT_EQ(getSfxOptions(tracked, &o), 1);
    EXPECT_EQ(o.userData[0], reinterpret_cast<uintptr_t>(actor));
    actor->location.x = 20.0f;
    ASSERT_EQ(getSfxOptions(tracked, &o), 1);
    EXPECT_DOUBLE_EQ(o.pos[0], 20.0);
    actor->location.x = 30.0f;
    destroyActor(actor);
    // Still playing where the actor was last; nothing reads the freed actor (AddressSanitizer).
    mSoftware.pullFrames = 256;
    soundThreadPoll();
    ASSERT_EQ(getSfxOptions(tracked, &o), 1);
    EXPECT_EQ(o.posMode, SFX_BY_VALUE);
    EXPECT_DOUBLE_EQ(o.pos[0], 30.0);
    EXPECT_EQ(isSfxPlaying(fixed), 1);
}
