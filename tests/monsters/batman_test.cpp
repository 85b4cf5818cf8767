// batman_test.cpp - the bat man and the bat creature on test rigs: hanging until a victim, the
// heart shot, no part severed without blood, the mist (never two at once, reappearing only when
// the spot is clear), the creature's swoop by chance and height and its single alert call, and
// their stored blocks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "monsters/batcreature.h"
#include "monsters/batman.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {

using monsterrig::SRig;

// Stands in for the hero. It gives its type as gTypeCStranger and always answers 0 for the drawn
// weapon, so no weapon state can affect how the monsters treat it.
class CPrey : public CHero {
public:
    SActorType* getActorType() override { return &gTypeCStranger; }
    void setDrawnWeapon(int) override {}
    int getDrawnWeapon() override { return 0; }
};

// Both monsters share these bones and states and differ only in their part names, with each part
// hung on the spine. The order of the rows matters: counted from 0, "dead" is row 8, the value
// that ends the "die" row, and "u10" fills row 10, so a row put in the middle would shift the
// later ones.
SRig batRig(const char* const* partNames, int partCount) {
    SRig rig;
    for (const char* bone : WINGED_BONE_NAMES) rig.bones.push_back(bone);
    rig.states = {{"stand", 10},  {"walk", 10, 6.0f}, {"fly", 10, 9.0f}, {"strike", 10},
                  {"flinch1", 5}, {"flinch2", 5},     {"flinch3", 5},    {"die", 5, 0, {}, 8},
                  {"dead", 2},    {"hang", 10},       {"u10", 2},        {"fall", 10},
                  {"land", 5},    {"mist", 10}};
    for (int i = 0; i < partCount; ++i) rig.parts.push_back({partNames[i], "Bip01 Spine"});
    return rig;
}

// Sets the desired state to -1 before the motion restarts at frame 0, so a request left by an
// earlier frame can't be mistaken for the outcome of the next process().
void startState(CEnemy& monster, int32_t state) {
    monster.modelInstance.setDesiredState(-1, 0);
    monster.modelInstance.setMotion(state, 0);
}

class Batman : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        // Both model files have to be written before ready() runs, because setup() there needs the
        // models.
        monsterrig::write(batRig(BATMAN_PART_NAMES, BATMAN_PARTS), "batman", "batman.dfm");
        monsterrig::write(batRig(BATCREATURE_PART_NAMES, BATCREATURE_PARTS), "batcreat",
                          "batcreat.dfm");
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->bloodFlag = 1;
        gFrameSeconds = 0.05f;
        // A fixed seed makes the tests that depend on chance give the same result on every run.
        setSimRandomSeed(11);
        ready(mBat, "batman");
        ready(mCreature, "creature");
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        // The prey is registered as a hero from the start but joins gSet.characters only through
        // enterPrey(), so a test can first run the monsters with no victim about.
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    // The global lists hold plain pointers to the fixture's members, so they are emptied here,
    // before those members are destroyed. bloodFlag goes back to 1 because some tests switch it
    // off.
    void TearDown() override {
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        gGame->bloodFlag = 1;
        freeAllSkeletons();
    }
    // Name and position are set before setup(), and the monster joins the set's lists only once it
    // is ready.
    void ready(CEnemy& monster, const char* name) {
        copyString(monster.name, sizeof monster.name, name);
        monster.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        monster.setup();
        gSet.characters.add(&monster);
        gSet.enemies.add(&monster);
    }
    void enterPrey(const CVector& at) {
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
    }

    CBatman mBat;
    CBatCreature mCreature;
    CPrey mPrey;
};

TEST_F(Batman, AHangingBatManWithoutAFallEventDropsOnlyForAVictim) {
    EXPECT_STREQ(mBat.fallEvent, "none");
    // The qualified call goes straight to the base class and bypasses any override, so the bat man
    // is simply put at height 4, the value the loop then expects unchanged.
    mBat.CMorvexActor::setPosition(CVector(0, 4, 0), CVector(0, 0, 0));
    for (int i = 0; i < 5; ++i) {
        startState(mBat, CBatman::eHang);
        mBat.process();
        EXPECT_EQ(mBat.location.y, 4.0f) << "a hanging bat man does not fall";
        EXPECT_NE(mBat.modelInstance.desiredState, CBatman::eFall);
    }
    enterPrey(CVector(0, 0, 8));
    mBat.victimTimer = 0.0f; // look again now
    startState(mBat, CBatman::eHang);
    mBat.process();
    EXPECT_EQ(mBat.victim, &mPrey);
    EXPECT_EQ(mBat.modelInstance.desiredState, CBatman::eFall);
}

// takeDamage() writes the raised amount back into the struct it is given, which is why 100 can be
// read from the bolt itself. The second half hits the creature's upper arm twice with a certain
// sever chance, and only bloodFlag differs between the two hits.
TEST_F(Batman, ABoltOfFiveThroughTheTorsoDealsAHundred) {
    gGame->bloodFlag = 0; // nothing severed
    SDamageInfo bolt;
    bolt.amount = 5.0f;
    bolt.damageKind = DAMAGE_KIND_STAKE;
    bolt.hitPart = mBat.parts[CBatman::eTorso];
    mBat.takeDamage(bolt);
    EXPECT_EQ(bolt.amount, 100.0f);
    EXPECT_EQ(mBat.hitPoints, 0.0f);
    SDamageInfo arm;
    arm.amount = 10.0f;
    arm.hitPart = mCreature.parts[CBatCreature::eLArm];
    arm.severChance = 1.0f;
    mCreature.takeDamage(arm);
    for (int part : mCreature.parts) EXPECT_TRUE(mCreature.partPresent(part)) << "no blood";
    gGame->bloodFlag = 1;
    SDamageInfo certain;
    certain.amount = 10.0f;
    certain.hitPart = mCreature.parts[CBatCreature::eLArm];
    certain.severChance = 1.0f;
    mCreature.takeDamage(certain);
    EXPECT_FALSE(mCreature.partPresent(mCreature.parts[CBatCreature::eLArm]));
    EXPECT_FALSE(mCreature.partPresent(mCreature.parts[CBatCreature::eL4Arm]))
        << "the lower arm goes with it";
}

TEST_F(Batman, TwoBatMenNeverDissolveTogether) {
    CBatman other;
    ready(other, "other");
    enterPrey(CVector(0, 0, 20));
    int dissolved = 0;
    for (int run = 0; run < 40; ++run) {
        // Each run tries both cases: with the other bat man in its mist this one must stay solid,
        // and with the other solid it may dissolve. Both fields are set afresh because process()
        // can change them.
        for (int32_t otherMist : {1, 0}) {
            other.mistState = otherMist;
            mBat.mistState = 0;
            mBat.victim = &mPrey;
            startState(mBat, CBatman::eStand);
            mBat.process();
            if (mBat.mistState != 0) {
                EXPECT_EQ(otherMist, 0) << "the other is in its mist";
                EXPECT_EQ(mBat.modelInstance.desiredState, CBatman::eMist);
                ++dissolved;
            }
        }
    }
    // Dissolving is left to chance, so a single success in the 40 tries with the other one solid
    // is enough. Without this check the test would also pass if the bat man never dissolved at
    // all.
    EXPECT_GT(dissolved, 0);
}

// Follows mistState from 2 (gone) through 3 (reappearing at newPos) to 0 (solid again). While the
// prey stands exactly on newPos the state has to stay at 2, with nothing drawn and no collision
// shape.
TEST_F(Batman, ItReappearsAtTheSpotOnlyWhenNobodyIsNear) {
    enterPrey(CVector(23, 0, 23));
    mBat.victim = &mPrey;
    mBat.mistState = 2;
    mBat.newPos = CVector(23, 0, 23);
    for (int i = 0; i < 3; ++i) {
        startState(mBat, CBatman::eMist);
        mBat.process();
        EXPECT_EQ(mBat.mistState, 2);
        EXPECT_EQ(mBat.render(), 0) << "gone: not drawn";
    }
    SCollisionInfo shape;
    EXPECT_EQ(mBat.getCollisionType(shape), 0);
    // The prey is now 5.5 from the spot (28.5 - 23), which is far enough. It has the same x and a
    // larger z, so facing it means a yaw of 0.
    mPrey.setPosition(CVector(23, 0, 28.5f), CVector(0, 0, 0));
    startState(mBat, CBatman::eMist);
    mBat.process();
    EXPECT_EQ(mBat.mistState, 3);
    EXPECT_NEAR(mBat.location.x, 23.0f, 1e-4f);
    EXPECT_NEAR(mBat.orient.y, 0.0f, 1e-4f) << "facing the victim";
    // The count of 30 bounds the loop, so a bat man stuck in state 3 fails the check below instead
    // of hanging the test.
    for (int i = 0; i < 30 && mBat.mistState == 3; ++i) {
        startState(mBat, CBatman::eMist);
        mBat.process();
    }
    EXPECT_EQ(mBat.mistState, 0);
    const int32_t next = mBat.modelInstance.desiredState;
    EXPECT_TRUE(next == CBatman::eWalk || next == CBatman::eFly) << next;
}

TEST_F(Batman, ACreatureSwoopsByChanceOnlyAtAVictimOnItsLevel) {
    mCreature.guardDistance = 50.0f;
    for (float above : {1.0f, 3.0f}) {
        SCOPED_TRACE(above);
        enterPrey(CVector(0, above, 12));
        int swoops = 0;
        const int frames = 400;
        for (int i = 0; i < frames; ++i) {
            // Back to the origin every frame, since process() may move the creature and the
            // distance and height difference must stay the same for all 400 tries.
            mCreature.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
            mCreature.victim = &mPrey;
            startState(mCreature, CBatCreature::eStand);
            mCreature.process();
            if (mCreature.modelInstance.desiredState == CBatCreature::eSwoop) ++swoops;
        }
        // At height 1 the expected share is 0.1 a frame, about 40 swoops in 400. The tolerance
        // accepts roughly 22 to 58, three standard deviations either way. At height 3 not even one
        // is allowed.
        if (above < 2.0f)
            EXPECT_NEAR(double(swoops) / frames, 0.1, 0.045);
        else
            EXPECT_EQ(swoops, 0);
    }
}

// The flag is set by the first process() with a victim and cleared only by a new setup(), which
// makes the creature ready to call again.
TEST_F(Batman, TheCreatureCallsItsAlertOncePerSetUp) {
    enterPrey(CVector(0, 0, 6));
    mCreature.victim = &mPrey;
    startState(mCreature, CBatCreature::eStand);
    mCreature.process();
    EXPECT_EQ(mCreature.alerted, 1);
    mCreature.setup();
    EXPECT_EQ(mCreature.alerted, 0);
}

TEST_F(Batman, TheCreatureKeepsTheAmountOfAHitWhereverItLands) {
    gGame->bloodFlag = 0;
    // The same kind of damage that is raised on the bat man's torso costs the creature exactly 10
    // on head, arm and torso alike. Hit points are refilled each time so that every row starts
    // from 100.
    for (int part : {CBatCreature::eHead, CBatCreature::eLArm, CBatCreature::eTorso}) {
        SDamageInfo hit;
        hit.amount = 10.0f;
        hit.damageKind = DAMAGE_KIND_STAKE;
        hit.hitPart = mCreature.parts[part];
        mCreature.hitPoints = 100.0f;
        mCreature.takeDamage(hit);
        EXPECT_EQ(mCreature.hitPoints, 90.0f) << part;
    }
    // Starts from the 90 left by the last row above. Effect 7 doubles the 10 to 20, which leaves
    // 70.
    SDamageInfo lithium;
    lithium.amount = 10.0f;
    lithium.effect = 7;
    const int32_t sparks = gFire.sparkNext;
    mCreature.takeDamage(lithium);
    EXPECT_EQ(mCreature.hitPoints, 70.0f);
    // sparkNext wraps round at FIRE_SPARK_COUNT, so the count is added before the remainder is
    // taken: going from two below the end to 3 still gives 5.
    EXPECT_EQ((gFire.sparkNext - sparks + FIRE_SPARK_COUNT) % FIRE_SPARK_COUNT, 5);
}

TEST_F(Batman, TheBlocksSaveLoadAndSaveTheSame) {
    copyString(mBat.fallEvent, sizeof mBat.fallEvent, "bell");
    mBat.mistState = 2;
    mBat.vanishTimer = 1.0f;
    mBat.newPos = CVector(1, 2, 3);
    const std::string block = chartest::blockOf(mBat);
    CBatman copy;
    widgettest::loadText(copy, block);
    EXPECT_STREQ(copy.fallEvent, "bell");
    EXPECT_EQ(copy.newPos.z, 3.0f);
    // Comparing the whole text also covers the fields that are not checked one by one.
    EXPECT_EQ(chartest::blockOf(copy), block);
    const std::string creature = chartest::blockOf(mCreature);
    CBatCreature creatureCopy;
    widgettest::loadText(creatureCopy, creature);
    EXPECT_EQ(chartest::blockOf(creatureCopy), creature);
    const std::string bad =
        monsterrig::replacedLine(block, "fallEvent", "\"" + std::string(101, 'x') + "\"");
    // EXPECT_DEATH runs the load in a child process, so the fatal error over the 101-character
    // name does not end the test program.
    EXPECT_DEATH(
        {
            CBatman loaded;
            widgettest::loadText(loaded, bad);
        },
        "Error loading actor property");
}

} // namespace
