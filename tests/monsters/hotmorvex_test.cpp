// hotmorvex_test.cpp - the winged fire creature on a test rig: the strike and the move requested
// in one step, the strike's damage every step while the hand is in the victim's cylinder, flying
// after a far victim, Mercury's double cost and sparks even on a killing hit, the death states,
// the model by the nudity setting and the stored block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/hotmorvex.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

// Drives one creature by hand, a step of process() or a call of takeDamage() at a time, and reads
// the outcome from its public fields, the recorded sound names and the damage records the prey
// collects. The fixture writes the model files, resets the shared game state and sets the creature
// up with no prey on the set; a test that needs one calls enterPrey. startState then gives a known
// motion to begin from. The globals hold plain pointers to fixture members, so TearDown empties
// them before those members go.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using monsterrig::SRig;

// Names in the order they were played, so back() is the newest. It outlives a single test, which
// is why the fixture empties it both before and after.
std::vector<std::string> sSounds;

// Plays nothing: records the name, answers a handle that never plays.
SfxHandle recordSound(const void*, const char* sound, const CVector&) {
    sSounds.push_back(sound);
    // Taken after the push, so the first handle is 1, not 0.
    return SfxHandle(sSounds.size());
}

// A victim the creature may choose.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
};

// The creature's states; every other its own.
SRig creatureRig() {
    SRig rig;
    for (const char* bone : IMP_BONE_NAMES) rig.bones.push_back(bone);
    // A row's place is its state number, so the order must agree with the CHotMorvex state
    // constants. The last number in a row is the state that follows: die (4) leads to 5, dead, and
    // adie (10) leads to 11, adead.
    rig.states = {{"stand", 10},
                  {"walk", 10, 6.0f},
                  {"strike", 10, 0, {}, 0},
                  {"hurt", 5, 0, {}, 0},
                  {"die", 5, 0, {}, 5},
                  {"dead", 2},
                  {"hover", 10},
                  {"fly", 10, 12.0f},
                  {"astrike", 10, 0, {}, 6},
                  {"ahurt", 5, 0, {}, 6},
                  {"adie", 5, 0, {}, 11},
                  {"adead", 2},
                  {"u12", 2},
                  {"u13", 2},
                  {"u14", 2},
                  {"glide", 10, 6.0f}};
    rig.parts = {{"body", "Bip01 Spine"}, {"head", "Bip01 Head"}, {"hand", "Bip01 R Hand"}};
    return rig;
}

class HotMorvex : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        const SRig rig = creatureRig();
        // The same rig goes out under both names before setup() runs, so either nudity setting
        // finds a model to load.
        monsterrig::write(rig, "hotmorvex", "hotmorvex.dfm");
        monsterrig::write(rig, "hotmorvex", "hotmorvexx.dfm");
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->nudityFlag = 1;
        // A fixed step of 0.05 s and a fixed seed make timers and random draws repeat from run to
        // run.
        gFrameSeconds = 0.05f;
        setSimRandomSeed(7);
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        mPrey.stepHeight = 0.0f;
        mPrey.bodyHeight = 6.0f;
        gHeros[0] = &mPrey;
        gHeroCount = 1;
        sSounds.clear();
        setSoundPlayAtTestHook(recordSound);
        copyString(mBeast.name, sizeof mBeast.name, "morvex");
        mBeast.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mBeast.setup();
        // Wide enough to take in the prey at 20 in the flying test, which later cuts this to 15 to
        // leave the same prey outside.
        mBeast.guardDistance = 30.0f;
        gSet.characters.add(&mBeast);
        gSet.enemies.add(&mBeast);
    }
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        sSounds.clear();
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gGame->nudityFlag = 1;
        gSit->init();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        freeAllSkeletons();
    }
    void enterPrey(const CVector& at) {
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
    }
    static void startState(CEnemy& monster, int32_t state) {
        // The pending request is dropped first. Otherwise a desiredState left by an earlier case
        // could satisfy the next check without the creature having asked for anything.
        monster.modelInstance.setDesiredState(-1, 0);
        monster.modelInstance.setMotion(state, 0);
    }

    CPrey mPrey;
    CHotMorvex mBeast;
};

TEST_F(HotMorvex, DefaultsAndTheModelByTheNuditySetting) {
    EXPECT_EQ(mBeast.floorRadius, 0.6f);
    EXPECT_EQ(mBeast.collisionRadius, 0.9f);
    EXPECT_EQ(mBeast.activityHeight, 50.0f);
    EXPECT_EQ(mBeast.activityRadius, 100.0f);
    EXPECT_STREQ(mBeast.modelInstance.modelName, "hotmorvex.dfm");
    EXPECT_GE(mBeast.bones[CHotMorvex::bRHand], 0);
    CVector points[ACTOR_MAX_AIM_POINTS];
    EXPECT_EQ(mBeast.getAimPoints(points), 3);
    // setup() picks the model name, so the flag has to change before the second creature is set
    // up; mBeast was set up with it at 1.
    gGame->nudityFlag = 0;
    CHotMorvex covered;
    covered.setup();
    EXPECT_STREQ(covered.modelInstance.modelName, "hotmorvexx.dfm");
}

TEST_F(HotMorvex, WithinReachAndFacingItRequestsTheStrikeThenTheMove) {
    // Straight ahead: at a turn of 0 the creature faces along +z.
    enterPrey(CVector(0, 0, 1.5f));
    const struct {
        int32_t from, strike, move;
    } cases[] = {{CHotMorvex::eStand, CHotMorvex::eStrike, CHotMorvex::eWalk},
                 {CHotMorvex::eHover, CHotMorvex::eAirStrike, CHotMorvex::eWalk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        startState(mBeast, c.from);
        // One step takes off 0.05 and would leave 0.95, so finding 0 or less below shows that the
        // strike itself reset the timer.
        mBeast.attackTimer = 1.0f;
        mBeast.victimTimer = 0.0f;
        mBeast.process();
        EXPECT_EQ(mBeast.victim, &mPrey);
        EXPECT_EQ(mBeast.modelInstance.desiredState, c.move) << "the move comes last";
        // The move request overwrites the strike in desiredState, so the cry is what shows that
        // the strike was asked for.
        ASSERT_EQ(sSounds.size(), 1u) << "the strike was requested with its cry";
        EXPECT_EQ(sSounds[0], "hotmorvex-attack.wav");
        EXPECT_LE(mBeast.attackTimer, 0.0f);
        // Keeps the count at one in the next pass and lets the check after the loop start from an
        // empty list.
        sSounds.clear();
    }
    // Facing away: no strike, only the move.
    mBeast.setPosition(CVector(0, 0, 0), CVector(0, 3.14159f, 0));
    // Half a turn about y leaves the prey, still at z = 1.5, behind the creature's back.
    startState(mBeast, CHotMorvex::eStand);
    mBeast.process();
    EXPECT_TRUE(sSounds.empty());
    EXPECT_EQ(mBeast.modelInstance.desiredState, CHotMorvex::eWalk);
}

TEST_F(HotMorvex, AFarVictimMakesItFlyAndOutOfGuardItHovers) {
    enterPrey(CVector(0, 0, 20.0f));
    startState(mBeast, CHotMorvex::eStand);
    mBeast.victimTimer = 0.0f;
    mBeast.process();
    EXPECT_EQ(mBeast.modelInstance.desiredState, CHotMorvex::eFly);
    // The prey at 20 now lies beyond the guard distance, so the creature gives up the chase though
    // the prey has not moved.
    mBeast.guardDistance = 15.0f;
    startState(mBeast, CHotMorvex::eFly);
    mBeast.process();
    EXPECT_EQ(mBeast.modelInstance.desiredState, CHotMorvex::eHover);
}

TEST_F(HotMorvex, TheStrikeHurtsEveryStepWhileTheHandIsInTheCylinder) {
    enterPrey(CVector(0, 0, 0.5f));
    mBeast.victim = &mPrey;
    // Long enough that the victim set by hand is kept through the four steps.
    mBeast.victimTimer = 100.0f;
    startState(mBeast, CHotMorvex::eStrike);
    for (int i = 0; i < 4; ++i) mBeast.process();
    // One record per step: the blow is not limited to once per strike. The amount varies within 7
    // to 15, hence the range below.
    ASSERT_EQ(mPrey.records.size(), 4u);
    for (const SDamageInfo& blow : mPrey.records) {
        EXPECT_GE(blow.amount, 7.0f);
        EXPECT_LE(blow.amount, 15.0f);
        EXPECT_EQ(blow.source, &mBeast);
    }
    // The victim out of the hand's reach: no more blows.
    mPrey.records.clear();
    mPrey.setPosition(CVector(0, 0, 5.0f), CVector(0, 0, 0));
    startState(mBeast, CHotMorvex::eStrike);
    mBeast.process();
    EXPECT_TRUE(mPrey.records.empty());
}

TEST_F(HotMorvex, MercuryDoublesAndThrowsFiveSparksEvenWhenItKills) {
    const struct {
        float amount;
        int32_t effect;
        float left;
        int sparks;
        int32_t state;
    } cases[] = {{10.0f, 0, 90.0f, 0, CHotMorvex::eHurt},
                 {10.0f, 8, 80.0f, 5, CHotMorvex::eHurt},
                 {60.0f, 8, 0.0f, 5, CHotMorvex::eDying}};
    for (const auto& c : cases) {
        // The sums 10, 18 and 68 differ, so a failure message tells which case it was.
        SCOPED_TRACE(c.amount + c.effect);
        mBeast.hitPoints = 100.0f;
        // Each case starts from 100 points: 10 plain leaves 90, 10 doubled leaves 80, and 60
        // doubled is 120, which stops at 0 rather than going to -20.
        startState(mBeast, CHotMorvex::eStand);
        const int32_t before = gFire.sparkNext;
        SDamageInfo hit;
        hit.amount = c.amount;
        hit.effect = c.effect;
        mBeast.takeDamage(hit);
        EXPECT_FLOAT_EQ(mBeast.hitPoints, c.left);
        // sparkNext runs round a ring, so the count is added before the remainder. With N places,
        // going from N - 2 to 3 gives (3 - (N - 2) + N) % N = 5.
        EXPECT_EQ((gFire.sparkNext - before + FIRE_SPARK_COUNT) % FIRE_SPARK_COUNT, c.sparks);
        EXPECT_EQ(mBeast.modelInstance.desiredState, c.state);
        EXPECT_EQ(sSounds.back(), c.left > 0.0f ? "hotmorvex-hurt?.wav" : "hotmorvex-die.wav");
    }
    // In the air the hurt and dying states are the air set's.
    mBeast.hitPoints = 100.0f;
    startState(mBeast, CHotMorvex::eFly);
    SDamageInfo hit;
    hit.amount = 200.0f;
    mBeast.takeDamage(hit);
    EXPECT_EQ(mBeast.modelInstance.desiredState, CHotMorvex::eAirDying);
}

TEST_F(HotMorvex, DeathStatesByMotionState) {
    const struct {
        // Raw state numbers, in the order of the rig's rows: 4 and 10 are dying on the ground and
        // in the air, 5 and 11 are dead. Glide, 15, lies past both dead states and must still
        // count as alive.
        int32_t state;
        int death;
    } cases[] = {{0, 0}, {3, 0}, {4, 1}, {10, 1}, {5, 2}, {11, 2}, {15, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        startState(mBeast, c.state);
        EXPECT_EQ(mBeast.getDeathState(), c.death);
    }
}

TEST_F(HotMorvex, TheBlockSavesLoadsAndSavesTheSame) {
    // 1.05 has no exact binary form, so the exact comparison after loading also checks that the
    // text keeps enough digits.
    mBeast.speed = 1.05f;
    const std::string block = chartest::blockOf(mBeast);
    ASSERT_NE(block.find("// motion state"), std::string::npos);
    CHotMorvex loaded;
    widgettest::loadText(loaded, block);
    EXPECT_EQ(loaded.speed, 1.05f);
    EXPECT_EQ(chartest::blockOf(loaded), block);
}

} // namespace
