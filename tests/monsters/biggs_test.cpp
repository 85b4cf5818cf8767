// biggs_test.cpp - the big alien on a test rig: a condition that keeps holding keeps it at the
// start of its change, the change running to four seconds and staying, walking to script
// destinations after the change, its flinches and death, a saved change that resumes, and the
// stored block.
#include <gtest/gtest.h>

#include <string>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/biggs.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"

// Drives one alien frame by frame through process() and takeDamage() and reads its change from two
// fields, morphing (whether it has begun) and morphTimer (how many seconds it has run). SetUp()
// writes the rig and the second shape to disk first, because setup() builds the morph from them.
// The condition that starts the change lives in the global event list, which raise() switches on
// and off. Saved blocks are loaded into a second alien to show that a change goes on from where it
// stood.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using monsterrig::SRig;

SRig alienRig() {
    SRig rig;
    rig.bones = {"Bip01 Spine", "Bip01 Head"};
    // "u2" and "u3" only fill their rows, so that "hit1" is row 4 counted from 0. The tests reach
    // the motions through the CBiggs state numbers, so the order has to be kept.
    rig.states = {
        {"stand", 10},         {"walk", 10, 6.0f},    {"u2", 2}, {"u3", 2}, {"hit1", 5, 0, {}, 0},
        {"hit2", 5, 0, {}, 0}, {"hit3", 5, 0, {}, 0}, {"die", 5}};
    rig.parts = {{"body", "Bip01 Spine"}, {"head", "Bip01 Head"}};
    return rig;
}

class Biggs : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(alienRig(), "biggs", "biggs.dfm");
        testhome::writeFile("models/question.kfm", kfmtest::text(kfmtest::quadModel(), 8));
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        // A quarter of a second is exact in binary, so sums of frames can be compared with
        // EXPECT_EQ and need no tolerance.
        gFrameSeconds = 0.25f;
        setSimRandomSeed(7);
        copyString(mHero.name, sizeof mHero.name, "hero");
        mHero.setPosition(CVector(30, 0, 30), CVector(0, 0, 0));
        gHeros[0] = &mHero;
        gHeroCount = 1;
        copyString(mAlien.name, sizeof mAlien.name, "biggs");
        mAlien.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mAlien.setup();
    }
    void TearDown() override {
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.resetRayQuery();
        gSit->init();
        gEventList.init();
        freeAllSkeletons();
    }
    // init() empties the event list first, so raise(false) takes the condition away and
    // raise(true) leaves it as the only event.
    void raise(bool on) {
        gEventList.init();
        if (on) gEventList.setPersistentEvent("bigAlien", 1);
    }

    chartest::CTestNPC mHero; // keeps the alien active
    CBiggs mAlien;
};

TEST_F(Biggs, DefaultsAndTheMorphItBuilds) {
    EXPECT_STREQ(mAlien.morphEvent, "bigAlien");
    EXPECT_EQ(mAlien.floorRadius, 0.6f);
    EXPECT_EQ(mAlien.collisionRadius, 0.9f);
    EXPECT_EQ(mAlien.morphing, 0);
    EXPECT_GT(mAlien.morph.models[0].pointCount, 0);
    // The four points are those of the quad written to question.kfm in SetUp().
    EXPECT_EQ(mAlien.morph.models[1].pointCount, 4) << "frame 0 of the shape";
    CVector points[ACTOR_MAX_AIM_POINTS];
    EXPECT_EQ(mAlien.getAimPoints(points), 1);
}

// While the condition holds, each frame starts the change again, so the timer never gets past one
// frame, 0.25. Once it is gone, six frames give 0.25 + 6 * 0.25 = 1.75.
TEST_F(Biggs, AConditionThatKeepsHoldingKeepsItAtTheStartOfTheChange) {
    mAlien.process();
    EXPECT_EQ(mAlien.morphing, 0) << "no condition, no change";
    raise(true);
    for (int i = 0; i < 40; ++i) {
        mAlien.process();
        EXPECT_EQ(mAlien.morphing, 1);
        EXPECT_EQ(mAlien.morphTimer, 0.25f);
    }
    raise(false);
    for (int i = 0; i < 6; ++i) mAlien.process();
    EXPECT_EQ(mAlien.morphTimer, 1.75f);
    // Twenty more frames would bring the timer to 6.75, but it stops at 4.0.
    for (int i = 0; i < 20; ++i) mAlien.process();
    EXPECT_EQ(mAlien.morphTimer, 4.0f) << "capped: fully changed, and it stays";
    EXPECT_EQ(mAlien.morphing, 1);
}

TEST_F(Biggs, AfterTheChangeItStillWalksToScriptDestinations) {
    mAlien.morphing = 1;
    mAlien.morphTimer = 4.0f;
    const CVector start = mAlien.position();
    chartest::CTestItem destination;
    copyString(destination.name, sizeof destination.name, "dest");
    destination.setPosition(CVector(0, 0, 20), CVector(0, 0, 0));
    mAlien.followTarget = &destination;
    mAlien.followMinDistance = 0.5f;
    mAlien.followMaxDistance = 999999.0f;
    mAlien.followWarpTimer = -1.0f; // walks there, no warp
    for (int i = 0; i < 3; ++i) mAlien.process();
    // The destination is a local that is destroyed before the alien, so the alien must not keep a
    // pointer to it.
    mAlien.followTarget = nullptr;
    EXPECT_EQ(mAlien.currentState(), CBiggs::eWalk);
    EXPECT_GT(mAlien.location.z, start.z + 1.0f);
    EXPECT_LT(mAlien.location.z, 20.0f);
    EXPECT_EQ(mAlien.morphTimer, 4.0f);
}

TEST_F(Biggs, HitsFlinchAndTheLastOneKills) {
    for (int i = 0; i < 12; ++i) {
        // Refilled before each hit so that none of the twelve kills. Which flinch is played may
        // vary, so the checks accept the whole range from eHit1 to eHit3.
        mAlien.hitPoints = 100.0f;
        SDamageInfo hit;
        hit.amount = 10.0f;
        mAlien.takeDamage(hit);
        EXPECT_EQ(mAlien.hitPoints, 90.0f);
        EXPECT_GE(mAlien.modelInstance.desiredState, CBiggs::eHit1);
        EXPECT_LE(mAlien.modelInstance.desiredState, CBiggs::eHit3);
    }
    SDamageInfo kill;
    kill.amount = 500.0f;
    mAlien.takeDamage(kill);
    // 500 is far more than the 90 left, and hit points stop at 0 instead of going negative.
    EXPECT_EQ(mAlien.hitPoints, 0.0f);
    EXPECT_EQ(mAlien.modelInstance.desiredState, CBiggs::eDeath);
}

TEST_F(Biggs, ASavedChangeResumes) {
    copyString(mAlien.morphEvent, sizeof mAlien.morphEvent, "melt");
    mAlien.morphing = 1;
    mAlien.morphTimer = 2.5f;
    const std::string block = chartest::blockOf(mAlien);
    CBiggs loaded;
    widgettest::loadText(loaded, block);
    // setup() runs after the load, as it must for a usable alien, and has to leave the loaded
    // change alone. With no condition raised, the next frame adds 0.25 to the saved 2.5.
    loaded.setup();
    EXPECT_EQ(loaded.morphing, 1);
    EXPECT_EQ(loaded.morphTimer, 2.5f);
    EXPECT_STREQ(loaded.morphEvent, "melt");
    EXPECT_EQ(chartest::blockOf(loaded), block);
    loaded.process();
    EXPECT_EQ(loaded.morphTimer, 2.75f);
}

TEST_F(Biggs, AConditionTooLongForItsFieldIsRefused) {
    // The name of 101 characters is put in place of the morphEvent line, while the rest of the
    // block stays valid, so only that field can cause the failure.
    const std::string bad = monsterrig::replacedLine(chartest::blockOf(mAlien), "morphEvent",
                                                     "\"" + std::string(101, 'c') + "\"");
    EXPECT_DEATH(
        {
            CBiggs loaded;
            widgettest::loadText(loaded, bad);
        },
        "Error loading actor property");
}

} // namespace
