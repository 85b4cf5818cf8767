// hero_test.cpp - the hero base class: its construction and default weapon, moving, hits,
// grabbing, the hero table's upkeep and queries.
#include <gtest/gtest.h>

#include "actors/actorclasses.h"
#include "actors/propertylist.h"
#include "foundation/strutil.h"
#include "game/hero.h"
#include "game/game.h"
#include "game/herotable.h"
#include "tests/actors/missiontest.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/fatalchild.h"
#include "weapons/firearms.h"
#include "weapons/weapon.h"

namespace {

using missiontest::CTestCrate;
using missiontest::CTestHero;

// Gives each test a newly built hero standing on the ground. The hero table and the local hero are
// globals, so whatever a test writes there has to be undone before the next one starts.
class Hero : public ::testing::Test {
protected:
    void SetUp() override {
        // The flag goes up before the constructor runs and comes down only after the hero is
        // destroyed, so it covers the whole life of the hero.
        missiontest::gHeroArchive = true;
        mHero = new (__FILE__, __LINE__) CTestHero();
        copyString(mHero->name, sizeof mHero->name, "hero");
        mHero->onGround = 1;
    }
    void TearDown() override {
        // Motion lists are lent by the tests and are not the hero's own, so the link is cut before
        // he is destroyed.
        mHero->modelInstance.setMotionList(nullptr);
        destroyActor(mHero);
        missiontest::gHeroArchive = false;
        gHeroCount = 0;
        // Every entry is cleared, not just those below the count, so no pointer to a destroyed
        // hero is left for the next test.
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gLocalHero = nullptr;
    }
    CTestHero* mHero = nullptr;
};

TEST_F(Hero, ConstructionGivesTheHerosSizesAndTheDefaultGun) {
    EXPECT_EQ(mHero->controlType, 2);
    EXPECT_EQ(mHero->AITask, HERO_TASK_KILL);
    EXPECT_EQ(mHero->canBurn, 0);
    EXPECT_EQ(mHero->healthBarMode, 1);
    EXPECT_FLOAT_EQ(mHero->floorRadius, 0.6f);
    EXPECT_FLOAT_EQ(mHero->collisionRadius, 0.9f);
    EXPECT_FLOAT_EQ(mHero->activityRadius, 1000000.0f);
    EXPECT_FLOAT_EQ(mHero->stepHeight, 1.6f);
    EXPECT_FLOAT_EQ(mHero->bodyHeight, 6.0f);
    EXPECT_EQ(mHero->getPath(), &mHero->pathMap);
    EXPECT_EQ(mHero->inventory.owner, mHero);
    // The stop here matters: with an empty inventory the lines below would read through a gun that
    // is not there.
    ASSERT_EQ(mHero->inventory.itemCount, 1);
    CMorvexActor* gun = mHero->inventory.getCurrentWeapon();
    // Proves that the current weapon really is a CGun, which the unchecked static_cast below
    // relies on.
    ASSERT_NE(actorCast(gun, gTypeCGun.hash), nullptr);
    EXPECT_STREQ(gun->name, "Your_weapon");
    EXPECT_EQ(static_cast<CGun*>(gun)->ammoCount, 100);
    // A second call replaces the gun (the first is destroyed with the reset).
    mHero->giveDefaultWeapon();
    EXPECT_EQ(mHero->inventory.itemCount, 1);
}

TEST_F(Hero, TheSheetEndsWithTheMotionState) {
    CActorPropertyList list;
    list.owner = mHero;
    mHero->buildPropertyList(&list);
    // More than one entry is needed, because the checks index from the end with count - 1 and
    // count - 2.
    ASSERT_GT(list.count, 1);
    EXPECT_STREQ(list.entries[list.count - 1].name, "State");
    EXPECT_STREQ(list.entries[list.count - 2].name, "Health bar");
}

// Each step changes one control and leaves the others as they were, so the answer can be put down
// to that change.
TEST_F(Hero, MovingFollowsTheControlsAndTheGround) {
    mHero->controls.run = 1;
    EXPECT_EQ(mHero->isMoving(), 0);
    // A turn of 0.2 counts as moving while -0.05 does not, so slight turns are ignored. The run
    // flag is still set in both cases and does not count alone.
    mHero->controls.turn = 0.2f;
    EXPECT_EQ(mHero->isMoving(), 1);
    mHero->controls.turn = -0.05f;
    EXPECT_EQ(mHero->isMoving(), 0);
    mHero->controls.jump = 1;
    EXPECT_EQ(mHero->isMoving(), 1);
    // Fresh controls take away the jump and the turn, so being off the ground is the only cause
    // left for the last answer.
    mHero->controls = SPlayerControls();
    mHero->onGround = 0;
    EXPECT_EQ(mHero->isMoving(), 1);
}

TEST_F(Hero, InvulnerabilityAndGodModeStopEveryHit) {
    const CVector inside(0.0f, 3.0f, 0.0f);
    const CVector from(-5.0f, 3.0f, 0.0f), to(5.0f, 3.0f, 0.0f);
    // Point and ray must hit the unprotected hero first. Otherwise the zeros below would prove
    // nothing, since a plain miss gives the same answer.
    ASSERT_EQ(mHero->pointInCylinder(inside, 0.0f), 1);
    ASSERT_EQ(mHero->rayHitsCylinder(from, to, nullptr), 1);
    mHero->invulnerabilityTime = 0.5f;
    EXPECT_EQ(mHero->pointInCylinder(inside, 0.0f), 0);
    EXPECT_EQ(mHero->rayHitsCylinder(from, to, nullptr), 0);
    // The time goes back to zero so that god mode is tested alone.
    mHero->invulnerabilityTime = 0.0f;
    gGame->godModeFlag = 1;
    EXPECT_EQ(mHero->pointInCylinder(inside, 0.0f), 0);
    EXPECT_EQ(mHero->rayHitsCylinder(from, to, nullptr), 0);
    // The game object is shared, so the flag must not stay set for later tests. It is also off for
    // the kill below.
    gGame->godModeFlag = 0;
    mHero->invulnerabilityTime = 2.0f;
    // Killing does not wait for the protection to run out: the 2.0 set just before is 0.0
    // afterwards.
    mHero->kill(0, nullptr, -1.0f);
    EXPECT_EQ(mHero->invulnerabilityTime, 0.0f);
}

TEST_F(Hero, GrabbingChoosesTheStateBySide) {
    struct SCase {
        std::vector<const char*> states;
        float grabberZ;
        int result;
        const char* requested; // null: no request
    };
    // Without side states both sides fall back to GETGRABBED. With them, z = 5 is before the hero
    // and picks the front, z = -5 the back. The last case lacks the plain GETGRABBED and is
    // refused, even though its front state fits the side.
    const SCase cases[] = {
        {{"STAND", "GETGRABBED"}, 5.0f, 1, "GETGRABBED"},
        {{"STAND", "GETGRABBED"}, -5.0f, 1, "GETGRABBED"},
        {{"GETGRABBED", "GETGRABBED_FRONT", "GETGRABBED_BACK"}, 5.0f, 1, "GETGRABBED_FRONT"},
        {{"GETGRABBED", "GETGRABBED_FRONT", "GETGRABBED_BACK"}, -5.0f, 1, "GETGRABBED_BACK"},
        {{"STAND", "GETGRABBED_FRONT"}, 5.0f, 0, nullptr},
    };
    for (const SCase& c : cases) {
        CMotionList list;
        for (const char* state : c.states) {
            // The count is read before the state is added, so the motions get 0, 1, 2 in step with
            // their states.
            skeltest::addMotion(list, state, list.stateCount, 0, 2);
            skeltest::addState(list, state);
        }
        mHero->modelInstance.setMotionList(&list);
        mHero->grabbedBy = nullptr;
        CTestCrate grabber;
        copyString(grabber.name, sizeof grabber.name, "monster");
        grabber.location = SLocation4D{0.0f, 0.0f, c.grabberZ, 0};
        EXPECT_EQ(mHero->canBeGrabbedNow(&grabber, 0), c.result);
        // Type 3 is accepted in every case, even the last, where type 0 is refused for want of the
        // state.
        EXPECT_EQ(mHero->canBeGrabbedNow(&grabber, 3), 1);
        EXPECT_EQ(mHero->setGrabbed(&grabber, 0), c.result);
        if (c.requested) {
            EXPECT_EQ(mHero->modelInstance.desiredState, list.findState(c.requested, 1));
            EXPECT_EQ(mHero->grabbedBy, &grabber);
            EXPECT_EQ(mHero->grabbedType, 0);
        } else {
            EXPECT_EQ(mHero->grabbedBy, nullptr);
        }
        // The grabber and the list live only for this pass of the loop, so the hero must let go of
        // both before it ends.
        mHero->grabbedBy = nullptr;
        mHero->modelInstance.setMotionList(nullptr);
    }
}

TEST_F(Hero, ClearingTheHoldStateForgetsWithoutDropping) {
    CTestCrate box;
    copyString(box.name, sizeof box.name, "box");
    // One crate fills every link at once. It lives on the stack, so clearing may only forget it
    // and must not destroy it.
    mHero->pushedObject = mHero->doorToOpen = mHero->leverToPull = &box;
    mHero->holdTarget = mHero->useTarget = mHero->grabbedBy = &box;
    mHero->carryHands[1].item = &box;
    mHero->setDrawnWeapon(1);
    mHero->clearHoldState();
    EXPECT_EQ(mHero->pushedObject, nullptr);
    EXPECT_EQ(mHero->doorToOpen, nullptr);
    EXPECT_EQ(mHero->leverToPull, nullptr);
    EXPECT_EQ(mHero->holdTarget, nullptr);
    EXPECT_EQ(mHero->useTarget, nullptr);
    EXPECT_EQ(mHero->grabbedBy, nullptr);
    EXPECT_EQ(mHero->carryHands[1].item, nullptr);
    EXPECT_EQ(mHero->getDrawnWeapon(), 0);
}

// The entry becomes null and the other hero keeps his index. Code that walks the table must
// therefore expect empty entries.
TEST_F(Hero, DestroyingAHeroEmptiesItsTableEntry) {
    CTestHero* other = new (__FILE__, __LINE__) CTestHero();
    gHeroCount = 2;
    gHeros[0] = mHero;
    gHeros[1] = other;
    gLocalHero = other;
    destroyActor(other);
    EXPECT_EQ(gHeros[0], mHero);
    EXPECT_EQ(gHeros[1], nullptr);
    EXPECT_EQ(gLocalHero, nullptr);
}

TEST_F(Hero, TheClosestHeroIsTheFirstOnEqualDistances) {
    CTestHero* other = new (__FILE__, __LINE__) CTestHero();
    mHero->location = SLocation4D{-3.0f, 0.0f, 0.0f, 0};
    other->location = SLocation4D{3.0f, 0.0f, 0.0f, 0};
    gHeroCount = 3;
    // The empty first entry checks that the search skips holes. Both heroes are 3.0 from the
    // origin, and the one with the lower index wins.
    gHeros[0] = nullptr;
    gHeros[1] = other;
    gHeros[2] = mHero;
    EXPECT_EQ(closestHeroToPoint(CVector(0.0f, 0.0f, 0.0f)), other);
    // From x = -1 the distances are 2 and 4, so the later entry wins when it is really closer.
    EXPECT_EQ(closestHeroToPoint(CVector(-1.0f, 0.0f, 0.0f)), mHero);
    EXPECT_TRUE(isHeroNear(CVector(0.0f, 0.0f, 0.0f), 3.5f));
    // The limit itself is outside: a hero exactly 3.0 away is not near.
    EXPECT_FALSE(isHeroNear(CVector(0.0f, 0.0f, 0.0f), 3.0f));
    // The hero at (3, 0, 0) is 1.0 away on the ground, within 1.5, and 4.0 in height. That passes
    // a height limit of 5.0 but not one of exactly 4.0.
    EXPECT_TRUE(isHeroNearXZ(CVector(3.0f, 4.0f, 1.0f), 1.5f, 5.0f));
    EXPECT_FALSE(isHeroNearXZ(CVector(3.0f, 4.0f, 1.0f), 1.5f, 4.0f));
    destroyActor(other);
    // A count of three over nothing but empty entries: the search must end in the fatal message,
    // although the count is not zero.
    gHeroCount = 3;
    gHeros[2] = nullptr;
    EXPECT_NE(testhome::fatalTextOf([] {
                  closestHeroToPoint(CVector(0.0f, 0.0f, 0.0f));
              }).find("closestHeroToPoint - no heros!"),
              std::string::npos);
}

} // namespace
