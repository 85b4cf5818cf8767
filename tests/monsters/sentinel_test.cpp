// sentinel_test.cpp - the winged statue on a test rig: the long approach for a far victim, the
// strike's two hits, the seizing (its height and reach limits) and the pull of the held victim,
// one death cry only, and its stored block of both versions.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/sentinel.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "tests/support/soundtest.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {

using monsterrig::SRig;

// A victim that agrees to every grab and remembers who took it and by which kind. Because
// setGrabbed also accepts a grab while another actor holds it, a refusal seen in these tests comes
// from the statue's own checks and not from the victim.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
    int canBeGrabbedNow(CMorvexActor*, int) override { return 1; }
    int setGrabbed(CMorvexActor* grabber, int kind) override {
        grabbedBy = grabber;
        grabbedType = kind;
        return 1;
    }
};

// States are addressed by position, so this order has to match the numbers of the CSentinel enum:
// stand is 0, strike 4, seize 10, face1 14. The entries u12 and u13 keep places 12 and 13 filled;
// dropping them would shift both facing states. The 9 in the die entry is the position of dead.
SRig sentinelRig() {
    SRig rig;
    for (const char* bone : WINGED_BONE_NAMES) rig.bones.push_back(bone);
    rig.states = {{"stand", 10},        {"still", 10},  {"walk", 10, 6.0f}, {"approach", 10, 8.0f},
                  {"strike", 10},       {"flinch1", 5}, {"flinch2", 5},     {"flinch3", 5},
                  {"die", 5, 0, {}, 9}, {"dead", 2},    {"seize", 10},      {"seized", 10},
                  {"u12", 2},           {"u13", 2},     {"face1", 10},      {"face2", 10}};
    rig.parts = {{"body", "Bip01 Spine"}};
    return rig;
}

// Puts the monster straight into a state. The pending request is cleared to -1 first, so whatever
// desiredState holds after the next call was asked for by that call and is not left over from an
// earlier one.
void startState(CEnemy& monster, int32_t state) {
    monster.modelInstance.setDesiredState(-1, 0);
    monster.modelInstance.setMotion(state, 0);
}

class Sentinel : public testing::Test {
protected:
    // The model file is written before setup, which needs it to bind the bones and motions. The
    // fixed seed makes the random choices and damage amounts repeat from run to run. The statue
    // joins the set here, while the prey is only entered in the hero table and stays out of the
    // set until enterPrey.
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(sentinelRig(), "sentinel", "sentinel.dfm");
        gEventList.init();
        gSet.characters.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        gFrameSeconds = 0.05f;
        setSimRandomSeed(3);
        copyString(mStatue.name, sizeof mStatue.name, "statue");
        mStatue.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mStatue.setup();
        gSet.characters.add(&mStatue);
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    // The statue and the prey are members of the fixture and die after this call, so the set and
    // the hero table drop their pointers to them here.
    void TearDown() override {
        gSet.characters.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        freeAllSkeletons();
    }
    // Only places the prey in the set; it does not make it the statue's victim. It appends to the
    // character list, so tests that loop over cases clear that list between passes.
    void enterPrey(const CVector& at) {
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
    }

    CSentinel mStatue;
    CPrey mPrey;
};

// The two distances lie on either side of the limit of 12. At 13 the walking statue must ask for
// the approach, at 11 it must not, and in both cases process itself has to have found the victim.
// Comparing two truth values lets one line check both outcomes.
TEST_F(Sentinel, AVictimThirteenAwaySendsAWalkingStatueIntoItsLongApproach) {
    for (float far : {13.0f, 11.0f}) {
        SCOPED_TRACE(far);
        gSet.characters.clear();
        gSet.characters.add(&mStatue);
        mStatue.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        enterPrey(CVector(0, 0, far));
        startState(mStatue, CSentinel::eWalk);
        mStatue.process();
        EXPECT_EQ(mStatue.victim, &mPrey);
        EXPECT_EQ(mStatue.modelInstance.desiredState == CSentinel::eApproach, far > 12.0f);
    }
}

// A mean of 10 frames fits a chance of one in ten per frame. Each pass restarts the approach at
// the origin, so the victim stays 30 away and every frame is a separate draw. The spread of such a
// wait is about 9.5 frames, or 0.67 for the mean of 200 runs, so the margin of 2.5 is wide. A run
// that never turned within 200 frames would add nothing to the sum, but its odds are below one in
// a billion.
TEST_F(Sentinel, FromTheLongApproachItTurnsToFaceOnAverageAfterTenFrames) {
    enterPrey(CVector(0, 0, 30));
    int frames = 0;
    const int runs = 200;
    for (int run = 0; run < runs; ++run) {
        for (int f = 1; f <= 200; ++f) {
            startState(mStatue, CSentinel::eApproach);
            mStatue.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
            mStatue.process();
            const int32_t next = mStatue.modelInstance.desiredState;
            if (next == CSentinel::eFace1 || next == CSentinel::eFace2) {
                frames += f;
                break;
            }
        }
    }
    EXPECT_NEAR(double(frames) / runs, 10.0, 2.5);
}

// Two frames give four records in pairs: the even one is the hand with 7 to 15, the odd one the
// head with 15 to 30. The amounts are random, hence ranges instead of exact values. The state is
// set again before the second frame so that it too runs as a strike.
TEST_F(Sentinel, AStrikeFrameDealsTheHandAndTheHeadHit) {
    enterPrey(CVector(0, 0, 0.3f)); // inside both spheres of 1.0
    mStatue.victim = &mPrey;
    for (int frame = 0; frame < 2; ++frame) {
        startState(mStatue, CSentinel::eStrike);
        mStatue.process();
    }
    // Fatal on failure, because the loop below indexes records 0 to 3.
    ASSERT_EQ(mPrey.records.size(), 4u) << "both hits land in every frame of the state";
    for (int i = 0; i < 4; i += 2) {
        EXPECT_GE(mPrey.records[i].amount, 7.0f);
        EXPECT_LE(mPrey.records[i].amount, 15.0f);
        EXPECT_GE(mPrey.records[i + 1].amount, 15.0f);
        EXPECT_LE(mPrey.records[i + 1].amount, 30.0f);
        EXPECT_EQ(mPrey.records[i].sourceCarrier, &mStatue);
    }
}

// Event 100 is the moment of the grab within the seizing motion. The cases place the sideways
// limit between 0.5 and 0.9, and show that 3.5 below is still within reach while 5 above is not. A
// failed grab must also send the statue back to standing, so each case checks the hold and the
// requested state as opposites.
TEST_F(Sentinel, ItSeizesOnlyAVictimNearTheGrabPoint) {
    const struct {
        CVector at;
        bool seized;
    } cases[] = {{CVector(0.5f, 0, 4), true},
                 {CVector(0.5f, 5, 4), false}, // 5 above the grab point
                 {CVector(0.9f, 0, 4), false}, // 0.9 across
                 {CVector(0, -3.5f, 4.5f), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.y);
        // Without this the hold from the first case would still read as the statue's in the
        // second, where none may happen.
        mPrey.grabbedBy = nullptr;
        enterPrey(c.at);
        mStatue.victim = &mPrey;
        startState(mStatue, CSentinel::eSeize);
        mStatue.handleEvent(100);
        EXPECT_EQ(mPrey.grabbedBy == &mStatue, c.seized);
        EXPECT_EQ(mStatue.modelInstance.desiredState == CSentinel::eStand, !c.seized);
        gSet.characters.clear();
    }
}

// Runs the hold from start to end: event 100 is refused while another holder is set, succeeds once
// that holder is gone, moveToward then carries the victim along, and event 101 lets it go.
TEST_F(Sentinel, AVictimHeldByAnotherIsNotSeizedAndTheHeldOneHangsBetweenTheHands) {
    CPrey other;
    enterPrey(CVector(0, 0, 4));
    mStatue.victim = &mPrey;
    mPrey.grabbedBy = &other;
    mStatue.handleEvent(100);
    EXPECT_EQ(mPrey.grabbedBy, &other);
    EXPECT_EQ(mStatue.modelInstance.desiredState, CSentinel::eStand);
    mPrey.grabbedBy = nullptr;
    mStatue.handleEvent(100);
    ASSERT_EQ(mPrey.grabbedBy, &mStatue);
    // The victim goes to the hands' midpoint, 0.5 behind and 4 lower.
    mStatue.CMorvexActor::setPosition(CVector(10, 0, 0), CVector(0, 0, 0)); // keeps the hold
    // The hand bones read below have to come from the current pose, so it is computed before
    // moveToward and the two reads.
    mStatue.modelInstance.computePose();
    EXPECT_EQ(mStatue.moveToward(&mPrey, CVector(0, 0, 0)), 1);
    const CVector left = mStatue.modelInstance.getBoneOrigin(mStatue.bones[eBoneLeftHand]);
    const CVector right = mStatue.modelInstance.getBoneOrigin(mStatue.bones[eBoneRightHand]);
    const CVector hands((left.x + right.x) / 2, (left.y + right.y) / 2, (left.z + right.z) / 2);
    // Bone origins are relative to the model. The statue stands at (10, 0, 0) with no rotation, so
    // its place adds 10 to x and nothing to y and z; what remains is the carrying offset of 4 down
    // and 0.5 back.
    EXPECT_NEAR(mPrey.location.x, 10.0f + hands.x, 1e-4f);
    EXPECT_NEAR(mPrey.location.y, hands.y - 4.0f, 1e-4f);
    EXPECT_NEAR(mPrey.location.z, hands.z - 0.5f, 1e-4f);
    mStatue.handleEvent(101);
    EXPECT_EQ(mPrey.grabbedBy, nullptr);
    EXPECT_EQ(mStatue.moveToward(&mPrey, CVector(0, 0, 0)), 0) << "no victim after the release";
}

// Event 102 needs only the victim pointer here: no grab comes first, and exactly one hit must be
// recorded.
TEST_F(Sentinel, TheSqueezeHurtsTheVictimOneToFive) {
    enterPrey(CVector(0, 0, 4));
    mStatue.victim = &mPrey;
    mStatue.handleEvent(102);
    ASSERT_EQ(mPrey.records.size(), 1u);
    EXPECT_GE(mPrey.records[0].amount, 1.0f);
    EXPECT_LE(mPrey.records[0].amount, 5.0f);
}

// The first hit leaves 90 of 100 points and may pick any of the three flinches, which are
// neighbours in the enum, so a range check covers them. The second exceeds what is left, and the
// points must stop at 0 instead of going to -110.
TEST_F(Sentinel, HitsFlinchItAndTheLethalOneStartsTheDeath) {
    SDamageInfo hurt;
    hurt.amount = 10.0f;
    mStatue.takeDamage(hurt);
    EXPECT_EQ(mStatue.hitPoints, 90.0f);
    const int32_t flinch = mStatue.modelInstance.desiredState;
    EXPECT_TRUE(flinch >= CSentinel::eFlinch1 && flinch <= CSentinel::eFlinch3) << flinch;
    SDamageInfo lethal;
    lethal.amount = 200.0f;
    mStatue.takeDamage(lethal);
    EXPECT_EQ(mStatue.hitPoints, 0.0f);
    EXPECT_EQ(mStatue.modelInstance.desiredState, CSentinel::eDying);
}

// Saving, loading and saving again must give the same text. The older form is made from the new
// one by inserting the guardDistance line that version 2 no longer writes after the model name.
TEST_F(Sentinel, TheBlockOfBothVersionsLoads) {
    mStatue.guardDistance = 40.0f;
    const std::string block = chartest::blockOf(mStatue);
    EXPECT_EQ(block.find("guardDistance", block.find("// modelName")), std::string::npos);
    CSentinel copy;
    widgettest::loadText(copy, block);
    EXPECT_EQ(chartest::blockOf(copy), block);
    // Version 1: "guardDistance" between the model and the motion state.
    std::string v1 = block;
    // 13 is the length of the searched text with its line end, so the new line goes in directly
    // after the model's line.
    v1.insert(v1.find("// modelName\n") + 13, "\t25    // guardDistance\n");
    CSentinel old;
    // The version is a global that the loader reads. It is lowered for this one load and put back
    // at once, since later loads expect version 2.
    gVersionCSentinel = 1;
    widgettest::loadText(old, v1);
    gVersionCSentinel = 2;
    EXPECT_EQ(old.guardDistance, 25.0f);
    EXPECT_STREQ(old.modelInstance.getModelName(), "sentinel.dfm");
}

// --- The death cry, heard through a test sound device --------------------------------------------

class SentinelCry : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        freeAllSkeletons();
        chartest::npcType();
        gSit->init();
        chartest::writeStakeModel();
        monsterrig::monsterSet(false);
        monsterrig::write(sentinelRig(), "sentinel", "sentinel.dfm");
        // 16000 samples at 8000 a second last two seconds, so the first cry is still sounding when
        // the second hit arrives.
        soundtest::writeSound("sentinel-die.wav",
                              soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 16000)));
        clearSoundListForTest();
        fillSoundList();
        startSoftware();
    }
    // Playing sounds are stopped before the sound list they came from is cleared, and the base
    // class closes down last, the reverse of the order in SetUp.
    void TearDown() override {
        killAllSfx();
        clearSoundListForTest();
        gSit->init();
        freeAllSkeletons();
        CSoundTest::TearDown();
    }
};

TEST_F(SentinelCry, ASecondLethalHitPlaysNoSecondDeathCry) {
    CSentinel statue;
    copyString(statue.name, sizeof statue.name, "statue");
    statue.setup();
    SDamageInfo lethal;
    lethal.amount = 500.0f;
    statue.takeDamage(lethal);
    const uint32_t first = statue.voiceSound;
    // A handle of 0 would make the later comparison pass without any cry having played.
    ASSERT_NE(first, 0u);
    ASSERT_EQ(statue.currentState(), CSentinel::eDying) << "the dying state starts at once";
    SDamageInfo again;
    again.amount = 500.0f;
    statue.takeDamage(again);
    EXPECT_EQ(statue.voiceSound, first);
    EXPECT_TRUE(isSfxPlaying(SfxHandle(first)));
    // The unchanged handle shows that the statue stored no new cry; this count also catches a
    // second sound started without its handle being kept.
    EXPECT_EQ(soundtest::playingSounds().size(), 1u);
}

} // namespace
