// bride_test.cpp - the bride on a test rig: the share of a hit by part, Lithium and its sparks,
// severing (the head kills, a shoulder takes its lower arm, none without blood), the claws only
// inside the frame windows of a motion with three marks and only with a lower arm, a held victim
// never clawed, the howl that gives way to the attack, and the stored block of old versions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/bride.h"
#include "skeletal/motionlist.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

// Hits and severs parts of the bride, then steps her through her motions to see when her claws
// land and what she does next. Damage goes in through takeDamage() as built by hitOn(), and the
// outcome is read from her hit points, her remaining parts and her desired state. Clawing is
// observed from the other side, by the hits that the prey records while process() runs at chosen
// frames. The flags for blood and dismemberment are global, so TearDown() puts them back for the
// next test.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using monsterrig::SRig;

// Always lets itself be grabbed, so the bride can take it as a victim. The hits it receives are
// read from records, which it inherits.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
};

// Rows are found by position, and the "unused" ones only fill their places. Counted from 0, "dead"
// is row 13 and "deadpool" row 14, the values that end the "die" and "die2" rows, so a new row in
// the middle would upset both.
const SRig BRIDE_RIG = {
    {"Bip01 Head", "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L Foot", "Bip01 R Foot",
     "Bip01 L Hand", "Bip01 R Hand", "Bip01 L UpperArm", "Bip01 R UpperArm", "Bip01 Spine",
     "Bip01 Spine2"},
    {{"stand", 10},
     {"walk", 10, 3.0f},
     {"unused2", 2},
     {"howl", 10, 0, {}, 1},
     {"unused4", 2},
     {"claw2", 12, 0, {}, 1},
     {"claw4", 24, 0, {}, 1},
     {"hurt", 5, 0, {}, 0},
     {"hurt2", 5, 0, {}, 0},
     {"unused9", 2},
     {"unused10", 2},
     {"die", 5, 0, {}, 13},
     {"die2", 5, 0, {}, 14},
     {"dead", 2},
     {"deadpool", 2}},
    {{"lshoulderpiece", "Bip01 L UpperArm"},
     {"l4armpiece", "Bip01 L ForeArm"},
     {"rshoulderpiece", "Bip01 R UpperArm"},
     {"r4armpiece", "Bip01 R ForeArm"},
     {"lshinpiece", "Bip01 L Foot"},
     {"rshinpiece", "Bip01 R Foot"},
     {"torsopiece", "Bip01 Spine2"},
     {"lowerbodypiece", "Bip01 Spine"},
     {"headpiece", "Bip01 Head"}},
};

// The spark index wraps round, so the count is added before the remainder is taken: with N sparks,
// going from N - 1 to 4 gives 5 and not a negative number.
int sparksSince(int32_t before) {
    return (gFire.sparkNext - before + FIRE_SPARK_COUNT) % FIRE_SPARK_COUNT;
}

class Bride : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(BRIDE_RIG, "bride", "bride.dfm");
        gEventList.init();
        gSet.characters.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->bloodFlag = 1;
        gFrameSeconds = 0.05f;
        setSimRandomSeed(3);
        copyString(mBride.name, sizeof mBride.name, "bride");
        mBride.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mBride.setup();
        gSet.characters.add(&mBride);
    }
    void TearDown() override {
        gGame->bloodFlag = 1;
        gGame->gratuitousDismembermentFlag = 0;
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
    void enterPrey(const CVector& at) {
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    SDamageInfo hitOn(const char* part, float amount, float chance = 0.0f) {
        SDamageInfo damage;
        damage.amount = amount;
        damage.severChance = chance;
        // -1 stands for a hit on no part in particular.
        damage.hitPart = part ? mBride.findModelPart(part) : -1;
        return damage;
    }
    // The frames 0 .. 11 of the two-claw motion (marks at 3, 6 and 9: frame position f / 3) at
    // which the prey, standing where both hands reach it, is struck.
    std::vector<int> struckFrames() {
        // A reference into the model's own motion list, so the three marks set here are the ones
        // process() uses.
        SMotion& claw = mBride.modelInstance.getMotionList()->motions[CBride::eClawTwice];
        claw.markerCount = 3;
        claw.markers[0] = 3;
        claw.markers[1] = 6;
        claw.markers[2] = 9;
        const CVector right = mBride.boneWorld(mBride.bones[CBride::eBoneRightHand]);
        // The height follows from the right hand's position, 2.3 below it, and the prey stands at
        // the bride's own x and z so that both hands can reach it.
        enterPrey(CVector(0.0f, right.y - 2.3f, 0.0f));
        mBride.victim = &mPrey;
        std::vector<int> struck;
        for (int f = 0; f < 12; ++f) {
            // Position and motion are set again for every frame, so each f is tried by itself and
            // nothing depends on the frames before it.
            mBride.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
            mBride.modelInstance.setMotion(CBride::eClawTwice, float(f));
            const size_t before = mPrey.records.size();
            mBride.process();
            // Compares the number of records before and after, so a frame with several hits is
            // still listed once.
            if (mPrey.records.size() > before) struck.push_back(f);
        }
        return struck;
    }

    CBride mBride;
    CPrey mPrey;
};

TEST_F(Bride, AnUnnamedHitCountsHalfAndATorsoHitInFull) {
    // Each hit is 10, so the costs show the share by part: half for no part or an arm, all of it
    // for torso and lower body, and 2.5 times for the head.
    const struct {
        const char* part;
        float cost;
    } cases[] = {{nullptr, 5.0f}, {"torsopiece", 10.0f}, {"lowerbodypiece", 10.0f},
                 {"r4armpiece", 5.0f}, {"headpiece", 25.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part ? c.part : "none");
        mBride.hitPoints = 100.0f;
        SDamageInfo damage = hitOn(c.part, 10.0f);
        mBride.takeDamage(damage);
        EXPECT_EQ(mBride.hitPoints, 100.0f - c.cost);
        const int32_t hurt = mBride.modelInstance.desiredState;
        EXPECT_TRUE(hurt == CBride::eHurt || hurt == CBride::eHurt2) << hurt;
    }
}

TEST_F(Bride, LithiumCostsTwiceWithFiveSparksEachTime) {
    // Effect 7 doubles the cost after the share of the part: torso 10 * 1 * 2 = 20, arm 10 * 0.5 *
    // 2 = 10, head 10 * 2.5 * 2 = 50.
    const struct {
        const char* part;
        float cost;
    } cases[] = {{"torsopiece", 20.0f}, {"l4armpiece", 10.0f}, {"headpiece", 50.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        mBride.hitPoints = 100.0f;
        const int32_t sparks = gFire.sparkNext;
        SDamageInfo damage = hitOn(c.part, 10.0f);
        damage.effect = 7;
        mBride.takeDamage(damage);
        EXPECT_EQ(mBride.hitPoints, 100.0f - c.cost);
        EXPECT_EQ(sparksSince(sparks), 5);
    }
}

TEST_F(Bride, ASeveredHeadKillsAtOnceButNotWithoutBlood) {
    gGame->bloodFlag = 0;
    SDamageInfo kept = hitOn("headpiece", 4.0f, 1.0f);
    // Dismemberment is switched on and the chance is 1, so the missing blood alone keeps the head
    // on. The hit of 4 still costs 4 * 2.5 = 10.
    gGame->gratuitousDismembermentFlag = 1;
    mBride.takeDamage(kept);
    EXPECT_TRUE(mBride.partPresent(mBride.parts[CBride::eHeadPiece]));
    EXPECT_EQ(mBride.hitPoints, 90.0f) << "head hits still count 2.5 times";
    gGame->bloodFlag = 1;
    SDamageInfo off = hitOn("headpiece", 1.0f, 1.0f);
    mBride.takeDamage(off);
    EXPECT_FALSE(mBride.partPresent(mBride.parts[CBride::eHeadPiece]));
    // At 2.5 times, a hit of 1 would leave her 87.5, so the 0 can only come from the loss of the
    // head.
    EXPECT_EQ(mBride.hitPoints, 0.0f);
    const int32_t dying = mBride.modelInstance.desiredState;
    EXPECT_TRUE(dying == CBride::eDying || dying == CBride::eDying2) << dying;
    CVector aim[ACTOR_MAX_AIM_POINTS];
    ASSERT_EQ(mBride.getAimPoints(aim), 1);
    const CVector spine = mBride.modelInstance.getBoneOrigin(mBride.bones[CBride::eBoneSpine]);
    EXPECT_EQ(aim[0].y, spine.y) << "aimed at the spine without a head";
}

TEST_F(Bride, ClawsLandOnlyInsideTheirFrameWindows) {
    // Divided by 3, the struck frames are positions 1 to 2 and everything from 3 on. Frames 7 and
    // 8, at about 2.33 and 2.67, fall between the two windows.
    EXPECT_EQ(struckFrames(), (std::vector<int>{3, 4, 5, 6, 9, 10, 11}));
}

TEST_F(Bride, ASeveredShoulderTakesItsLowerArmAndThatHandStrikesNoMore) {
    SDamageInfo damage = hitOn("lshoulderpiece", 1.0f, 1.0f);
    mBride.takeDamage(damage);
    EXPECT_FALSE(mBride.partPresent(mBride.parts[CBride::eLeftShoulder]));
    EXPECT_FALSE(mBride.partPresent(mBride.parts[CBride::eLeftForeArm]));
    EXPECT_TRUE(mBride.partPresent(mBride.parts[CBride::eRightForeArm]));
    mBride.hitPoints = 100.0f;
    // Compared with the unhurt bride, frames 9 to 11 are gone, so the last window belongs to the
    // left hand and the first to the right.
    EXPECT_EQ(struckFrames(), (std::vector<int>{3, 4, 5, 6}));
}

TEST_F(Bride, AHeldVictimIsNeverClawed) {
    CPrey holder;
    enterPrey(CVector(0, 0, 1));
    mPrey.grabbedBy = &holder;
    mBride.victim = &mPrey;
    for (int32_t state : {CBride::eClawTwice, CBride::eClawFour}) {
        // Covers the frames in which a claw would otherwise land. As long as grabbedBy is set, she
        // has to turn to walking and leave no record on the prey.
        for (int f = 0; f < 12; ++f) {
            mBride.modelInstance.setMotion(state, float(f));
            mBride.process();
            EXPECT_EQ(mBride.modelInstance.desiredState, CBride::eWalk);
        }
    }
    EXPECT_TRUE(mPrey.records.empty());
    // The holder is a local and is destroyed before the prey, so the pointer to it is cleared.
    mPrey.grabbedBy = nullptr;
}

TEST_F(Bride, AHowlRequestedAsItArrivesGivesWayToTheAttack) {
    enterPrey(CVector(0, 0, 2.5f));
    mBride.modelInstance.setMotion(CBride::eWalk, 0);
    // At 0 the howl is due in the same frame in which the prey comes within reach. The timer ends
    // at 10 or more, so the howl was taken up, yet the desired state is a claw.
    mBride.howlTimer = 0.0f;
    mBride.process();
    EXPECT_EQ(mBride.victim, &mPrey);
    const int32_t claw = mBride.modelInstance.desiredState;
    EXPECT_TRUE(claw == CBride::eClawTwice || claw == CBride::eClawFour) << claw;
    EXPECT_GE(mBride.howlTimer, 10.0f);
}

TEST_F(Bride, TheBlockOfEveryVersionLoads) {
    mBride.guardDistance = 40.0f;
    mBride.speed = 1.05f;
    const std::string block = chartest::blockOf(mBride);
    EXPECT_NE(block.find("// state"), std::string::npos);
    CBride copy;
    widgettest::loadText(copy, block);
    EXPECT_EQ(chartest::blockOf(copy), block);
    // Version 2: "guardDistance" after the model and no state.
    std::string v2 = block;
    // Steps back from the "// state" label to the start of its line, then cuts up to and including
    // the next closing brace line, whose text is 3 characters long.
    const size_t state = v2.rfind('\n', v2.find("// state\n")) + 1;
    v2.erase(state, v2.find("\t}\n", state) + 3 - state);
    // The label and its line break are 13 characters, so the old field lands at the start of the
    // following line. Its 25 differs from the 40 saved above, which shows which value was read.
    v2.insert(v2.find("// modelName\n") + 13, "\t25    // guardDistance\n");
    CBride old;
    // The version is a global that tells the loader which layout to expect. It goes back to 4
    // straight after the load, because later loads in the same program read it too.
    gVersionCBride = 2;
    widgettest::loadText(old, v2);
    gVersionCBride = 4;
    EXPECT_EQ(old.guardDistance, 25.0f);
    EXPECT_STREQ(old.modelInstance.getModelName(), "bride.dfm");
}

} // namespace
