// tentacle_test.cpp - the grave tentacle on a test rig: who it rises for with and without a grave
// (the height counting three times), the strike band, a victim held by another, the grab with its
// grip and blood (a zombie only by grab kind 1), the take, its hiding, and its stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "monsters/sentinel.h"
#include "monsters/tentacle.h"
#include "monsters/zombie.h"
#include "props/grave.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {

using monsterrig::SRig;

// A hero that may be grabbed by anyone.
class CPrey : public CHero {
public:
    // Answers with the stranger's type, so type checks on the prey treat it as a person.
    SActorType* getActorType() override { return &gTypeCStranger; }
    void setDrawnWeapon(int) override {}
    int getDrawnWeapon() override { return 0; }
    int canBeGrabbedNow(CMorvexActor*, int) override { return 1; }
    // Accepts every grab, even while held by another, so that a refusal in these tests is the
    // tentacle's own decision.
    int setGrabbed(CMorvexActor* grabber, int kind) override {
        grabbedBy = grabber;
        grabbedType = kind;
        return 1;
    }
};

// A grave that counts its openings.
class CCountingGrave : public CGrave {
public:
    // Replaces the real opening, so a test sees only how often the tentacle asked for it.
    void start() override { ++opened; }
    int opened = 0;
};

// The position in the list is the state's number in the CTentacle enum: wait is 0, reach 2 and
// strike 6. The entries with u and a number fill the places between, and removing one would shift
// the states after it.
SRig tentacleRig() {
    SRig rig;
    rig.bones = {"bipp02", "bipp05", "bipp06", "bipp09"};
    rig.states = {{"wait", 10}, {"u1", 2}, {"reach", 10}, {"u3", 2},
                  {"u4", 2},    {"u5", 2}, {"strike", 10}};
    rig.parts = {{"stalk", "bipp02"}};
    return rig;
}

// The old request is wiped before the motion is set, so a desiredState found after process was
// asked for in that frame.
void startState(CEnemy& monster, int32_t state) {
    monster.modelInstance.setDesiredState(-1, 0);
    monster.modelInstance.setMotion(state, 0);
}

class Tentacle : public testing::Test {
protected:
    // The reach of 10 is set after setup so that it stands; the distances in the tests are chosen
    // around it. The rig file has to exist before setup binds it.
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(tentacleRig(), "tentacle", "tentacle.dfm");
        gEventList.init();
        gSet.characters.clear();
        gSet.actors.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        gFrameSeconds = 0.05f;
        setSimRandomSeed(9);
        copyString(mTentacle.name, sizeof mTentacle.name, "tentacle");
        mTentacle.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mTentacle.setup();
        mTentacle.guardDistance = 10.0f;
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    // Tentacle and prey are members of the fixture, so the set and the hero table must let go of
    // them before they are destroyed.
    void TearDown() override {
        gSet.characters.clear();
        gSet.actors.clear();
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
    // The set's active actors: the tentacle and the others.
    void place(std::initializer_list<CMorvexActor*> others) {
        // Empties both lists first, so each case starts from just the actors it names. All of them
        // go into the actor list, but only those that cast to a character also enter the character
        // list.
        gSet.actors.clear();
        gSet.characters.clear();
        gSet.actors.add(&mTentacle);
        gSet.characters.add(&mTentacle);
        for (CMorvexActor* other : others) {
            gSet.actors.add(other);
            if (actorCast(other, gTypeCCharacter.hash)) gSet.characters.add(other);
        }
    }

    CTentacle mTentacle;
    CPrey mPrey;
};

// The monster at 5 is within reach in all four cases. The prey starts at 50 and is moved to 5 in
// the first case with a person and never moved back, so the cases without a person have to come
// first.
TEST_F(Tentacle, WithAGraveItRisesOnlyForPeopleWithoutOneAlsoForMonsters) {
    CSentinel monster;
    monster.setPosition(CVector(0, 0, 5), CVector(0, 0, 0));
    mPrey.setPosition(CVector(0, 0, 50), CVector(0, 0, 0)); // awake, out of reach
    const struct {
        bool grave;
        bool person;
        bool rises;
    } cases[] = {
        {true, false, false}, {false, false, true}, {true, true, true}, {false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.grave << c.person);
        CCountingGrave grave;
        mTentacle.graveActor = c.grave ? &grave : nullptr;
        mTentacle.victim = nullptr;
        mTentacle.restTimer = 0.0f;
        if (c.person) mPrey.setPosition(CVector(0, 0, 5), CVector(0, 0, 0));
        place({&monster, &mPrey});
        startState(mTentacle, CTentacle::eWait);
        mTentacle.process();
        EXPECT_EQ(mTentacle.modelInstance.desiredState == CTentacle::eReach, c.rises);
        EXPECT_EQ(grave.opened, c.grave && c.rises ? 1 : 0);
        // On rising the tentacle opens the grave once and drops its pointer, so a later rise
        // cannot open it again. If it stays down it must keep the grave.
        EXPECT_EQ(mTentacle.graveActor, c.grave && !c.rises ? &grave : nullptr)
            << "the grave opens on the first rise only";
        // The grave lives only for this pass of the loop, while the tentacle outlives it.
        mTentacle.graveActor = nullptr;
    }
}

// The reach is 10. Height is tripled, so 3 up counts as 9 and is reached while 4 up counts as 12
// and is not, yet 9 to the side counts as just 9. In the last case the same spot fails only
// because one second of rest has not run out after a single frame of 0.05.
TEST_F(Tentacle, HeightCountsThreeTimesAndTheRestTimerHoldsItDown) {
    const struct {
        CVector at;
        float rest;
        bool rises;
    } cases[] = {{CVector(0, 3, 0), 0.0f, true},  // 9 away counted
                 {CVector(0, 4, 0), 0.0f, false}, // 12 away counted
                 {CVector(9, 0, 0), 0.0f, true},
                 {CVector(9, 0, 0), 1.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at.y);
        mPrey.setPosition(c.at, CVector(0, 0, 0));
        place({&mPrey});
        mTentacle.restTimer = c.rest;
        startState(mTentacle, CTentacle::eWait);
        mTentacle.process();
        EXPECT_EQ(mTentacle.modelInstance.desiredState == CTentacle::eReach, c.rises);
    }
}

// The time in the reach adds up over frames: 4.9 becomes 4.95, too early to strike, and the next
// frame completes the five seconds. startState does not reset reachTime, so the second call goes
// on from there. From 24.97 a frame leads to 25.02, past the limit, and the tentacle goes back to
// waiting although the victim is still in the band.
TEST_F(Tentacle, ItStrikesAtAVictimInTheBandInFrontAfterFiveSecondsAndGivesUpAfterTwentyFive) {
    mTentacle.guardDistance = 30.0f;
    mPrey.setPosition(CVector(0, 0, 9), CVector(0, 0, 0));
    place({&mPrey});
    mTentacle.victim = &mPrey;
    startState(mTentacle, CTentacle::eReach);
    mTentacle.reachTime = 4.9f;
    mTentacle.process();
    EXPECT_NE(mTentacle.modelInstance.desiredState, CTentacle::eStrike) << "not before 5 s";
    startState(mTentacle, CTentacle::eReach);
    mTentacle.process();
    EXPECT_EQ(mTentacle.modelInstance.desiredState, CTentacle::eStrike);
    EXPECT_EQ(mTentacle.restTimer, TENTACLE_REST_SECONDS);
    startState(mTentacle, CTentacle::eReach);
    mTentacle.reachTime = 24.97f;
    mTentacle.process();
    EXPECT_EQ(mTentacle.modelInstance.desiredState, CTentacle::eWait);
}

// The victim stands to the side, so a tentacle free to turn would do so. The turn is 60 degrees a
// second, 1.0471976 in radians, which makes 3 degrees in one frame of 0.05. While another actor
// holds the victim the heading must stay exactly 0.
TEST_F(Tentacle, AVictimHeldByAnotherIsNeitherTurnedTowardNorSeized) {
    CCountingGrave other;
    mPrey.setPosition(CVector(3, 0, 1), CVector(0, 0, 0));
    place({&mPrey});
    mTentacle.victim = &mPrey;
    mPrey.grabbedBy = &other;
    startState(mTentacle, CTentacle::eStrike);
    mTentacle.process();
    EXPECT_EQ(mTentacle.orient.y, 0.0f);
    mTentacle.grabVictim();
    EXPECT_EQ(mPrey.grabbedBy, &other);
    mPrey.grabbedBy = nullptr;
    startState(mTentacle, CTentacle::eStrike);
    mTentacle.process();
    EXPECT_NEAR(mTentacle.orient.y, 0.05f * 1.0471976f, 1e-5f) << "a free victim: turned toward";
}

// The victim is seized at (1, 0, 2) with a heading of 0.5. Blend 0 has to give back just that
// place and heading, and blend 1 the grip point, so both ends of the pull are checked.
TEST_F(Tentacle, TheGrabHoldsTheVictimOnTheGripAndTheTakeRemovesIt) {
    mPrey.setPosition(CVector(1, 0, 2), CVector(0, 0.5f, 0));
    place({&mPrey});
    mTentacle.victim = &mPrey;
    const int32_t blood = gGore->particleNext;
    mTentacle.grabVictim();
    ASSERT_EQ(mPrey.grabbedBy, &mTentacle);
    EXPECT_EQ(mPrey.grabbedType, 1);
    EXPECT_NE(gGore->particleNext, blood) << "blood at the grip";
    // At blend 0 the victim stays where it was seized; at blend 1 it sits on the grip point.
    mTentacle.gripBlend = 0.0f;
    EXPECT_EQ(mTentacle.moveToward(&mPrey, CVector(0, 0, 0)), 1);
    EXPECT_NEAR(mPrey.location.x, 1.0f, 1e-4f);
    EXPECT_NEAR(mPrey.location.z, 2.0f, 1e-4f);
    EXPECT_NEAR(mPrey.orient.y, 0.5f, 1e-4f);
    mTentacle.gripBlend = 1.0f;
    mTentacle.moveToward(&mPrey, CVector(0, 0, 0));
    CVector grip;
    // The grip frame is relative to the tentacle, so its translation is brought into the world
    // before it is compared with the victim's place.
    mTentacle.localToWorld(grip, mTentacle.gripFrame().getTranslation());
    EXPECT_NEAR(mPrey.location.x, grip.x, 1e-4f);
    EXPECT_NEAR(mPrey.location.y, grip.y, 1e-4f);
    EXPECT_NEAR(mPrey.location.z, grip.z, 1e-4f);
    CPrey stranger;
    // moveToward answers 0 for an actor it does not hold, even one that would agree to be grabbed.
    EXPECT_EQ(mTentacle.moveToward(&stranger, CVector(0, 0, 0)), 0);
    mTentacle.takeVictim();
    EXPECT_EQ(mPrey.wasCreated, 2);
}

// The offsets are taken from the grip point itself. Upward, 5.5 is within reach and 6.5 is not.
// Across, (3, 2.6) is 3.97 away and is seized, while (3, 2.9) is 4.17 away and is not.
TEST_F(Tentacle, AFarVictimIsNotSeizedAndAZombieOnlyByKindOne) {
    // The grip point is read from the bones, so their matrices are computed before it is used to
    // place the victims.
    mTentacle.modelInstance.computeBoneMatrices();
    CVector grip;
    mTentacle.localToWorld(grip, mTentacle.gripFrame().getTranslation());
    const struct {
        CVector offset;
        bool seized;
    } cases[] = {{CVector(0, 6.5f, 0), false},
                 {CVector(0, 5.5f, 0), true},
                 {CVector(3, 0, 2.9f), false},
                 {CVector(3, 0, 2.6f), true}};
    for (const auto& c : cases) {
        // Clears the hold from the case before, which would otherwise count as a new one.
        mPrey.grabbedBy = nullptr;
        mPrey.setPosition(CVector(grip.x + c.offset.x, grip.y + c.offset.y, grip.z + c.offset.z),
                          CVector(0, 0, 0));
        place({&mPrey});
        mTentacle.victim = &mPrey;
        mTentacle.grabVictim();
        EXPECT_EQ(mPrey.grabbedBy == &mTentacle, c.seized) << c.offset.y << " " << c.offset.z;
    }
    mPrey.grabbedBy = nullptr;
    CZombie zombie;
    zombie.setPosition(CVector(1, 0, 1), CVector(0, 0, 0));
    // The zombie turns down kind 0, so the hold found below shows that grabVictim asks with kind
    // 1.
    EXPECT_EQ(zombie.setGrabbed(&mTentacle, 0), 0);
    mTentacle.victim = &zombie;
    mTentacle.grabVictim();
    EXPECT_EQ(zombie.grabbedBy, &mTentacle);
    EXPECT_EQ(zombie.grabbedType, 1);
    // The zombie is local to this test and goes before the tentacle does, so the links between the
    // two are cut in both directions.
    zombie.grabbedBy = nullptr;
    mTentacle.victim = nullptr;
}

TEST_F(Tentacle, WhileWaitingItCannotBeAimedAtNorIsItDrawn) {
    startState(mTentacle, CTentacle::eWait);
    EXPECT_EQ(mTentacle.isUntargetable(), 1);
    EXPECT_EQ(mTentacle.render(), 0);
    startState(mTentacle, CTentacle::eReach);
    EXPECT_EQ(mTentacle.isUntargetable(), 0);
}

// The grave is saved by name and found again by that name among the mission's actors, so it has to
// be added before the block is loaded. Both the grave and the other actor are locals and are
// unlinked by hand, because TearDown deletes whatever the mission still holds.
TEST_F(Tentacle, TheBlockOfBothVersionsLoadsAndTheGraveMustBeAGrave) {
    CCountingGrave grave;
    copyString(grave.name, sizeof grave.name, "grave");
    gSit->addActor(&grave);
    mTentacle.graveActor = &grave;
    const std::string block = chartest::blockOf(mTentacle);
    EXPECT_NE(block.find("\"grave\""), std::string::npos);
    CTentacle copy;
    widgettest::loadText(copy, block);
    EXPECT_EQ(copy.graveActor, &grave);
    EXPECT_EQ(chartest::blockOf(copy), block);
    std::string v1 = block;
    v1.insert(v1.find("// modelName\n") + 13, "\t25    // guardDistance\n");
    CTentacle old;
    // The loader reads this global, so it is set to 1 for the old block only and returned to 2
    // straight after.
    gVersionCTentacle = 1;
    widgettest::loadText(old, v1);
    gVersionCTentacle = 2;
    EXPECT_EQ(old.guardDistance, 25.0f);
    gSit->unlinkActor(&grave);
    CPrey other;
    copyString(other.name, sizeof other.name, "notagrave");
    // The actor is in the mission under this name, so the lookup succeeds and it is the type that
    // stops the load.
    gSit->addActor(&other);
    const std::string wrong = monsterrig::replacedLine(block, "graveActor", "\"notagrave\"");
    // The load ends the program, so the death test runs it in a child process; the actors here are
    // untouched and the unlinking below still takes place.
    EXPECT_DEATH(
        {
            CTentacle loaded;
            widgettest::loadText(loaded, wrong);
        },
        "Error loading actor property");
    gSit->unlinkActor(&other);
}

} // namespace
