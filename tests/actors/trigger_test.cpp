// trigger_test.cpp - the trigger actor: its four trigger types over a hero walking through it,
// the pressure plate, damage, editor sizing, the queries of weapons, and its stored block in
// every version.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actortype.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/trigger.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "game/herotable.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "tests/support/fatalchild.h"
#include "tests/actors/missiontest.h"
#include "tests/actors/triggerblock.h"
#include "tests/actors/widget.h"
#include "weapons/shot.h"

namespace {

using ::testing::HasSubstr;

// An actor with the base's box (-4, 0, -4)..(4, 8, 4) that stands in for a hero.
class CWalker : public CMorvexActor {
public:
    // Reports the crate's class record, so by class the walker is a crate. What makes it a hero
    // for the trigger is its entry in gHeros.
    SActorType* getActorType() override { return &gTypeCCrate; }
    // Places the walker on the plane z = 0. The location is written directly, so
    // updateOrientation() has to follow it to bring the actor's orientation data in line.
    void moveTo(float x, float y = 0.0f) {
        location = SLocation4D{x, y, 0.0f, 0};
        updateOrientation();
    }
};

// Fixture with one default trigger at the origin and one hero parked outside it. The default
// trigger reacts to heroes and is 5 x 9 x 5, standing on its location, so on the x axis it reaches
// from -2.5 to 2.5. Both actors are plain members; a test puts them in further lists itself when
// it needs that.
class TriggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerActorClasses();
        gSit->init();
        gEventList.init();
        gSet.collisionList.clear();
        std::snprintf(mTrigger.name, sizeof mTrigger.name, "t1");
        std::snprintf(mWalker.name, sizeof mWalker.name, "walker");
        mTrigger.location = SLocation4D{0.0f, 0.0f, 0.0f, 0};
        mTrigger.updateOrientation();
        // x = 100 is far outside the trigger's half width of 2.5, so each test begins with nobody
        // inside.
        mWalker.moveTo(100.0f);
        gHeros[0] = &mWalker;
        gHeroCount = 1;
        gFrameSeconds = 0.1f;
    }
    // The hero table and the collision list hold plain pointers to fixture members or to a test's
    // locals, so they are emptied before the fixture goes away. gVersionCTrigger is a global which
    // the version test lowers; it returns to the current 11 here.
    void TearDown() override {
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSet.collisionList.clear();
        gVersionCTrigger = 11;
        gSit->init();
    }

    // One step: 1 when the on event was raised, 0 when the off event was, -1 for neither.
    int step() {
        // Emptying the list first means a pending event can come from this process() call alone
        // and not from an earlier step.
        gEventList.init();
        mTrigger.process();
        bool on = gEventList.isPendingEvent("on"), off = gEventList.isPendingEvent("off");
        // Equal flags mean neither event, or both, and each gives -1. The test must have set
        // onName and offName to "on" and "off": with an empty offName an inactive step gives -1
        // and not 0.
        if (on == off) return -1;
        return on ? 1 : 0;
    }

    CTrigger mTrigger;
    CWalker mWalker;
};

// Each row of the table lists the event expected at each of the six steps. Momentary follows the
// hero; one shot stays on after he left; rising edge is on at the entering step 1 alone; falling
// edge is on at the leaving step 4 alone. Every other step raises the off event, so exactly one of
// the two is pending each time.
TEST_F(TriggerTest, EachTypeOverAWalkThrough) {
    // Outside, enter, inside, inside, leave, outside.
    const float path[6] = {100.0f, 0.0f, 1.0f, 0.5f, 100.0f, 100.0f};
    struct SCase {
        int32_t type;
        int expected[6];
    } const cases[] = {
        {TRIGGER_MOMENTARY, {0, 1, 1, 1, 0, 0}},
        {TRIGGER_ONE_SHOT, {0, 1, 1, 1, 1, 1}},
        {TRIGGER_RISING_EDGE, {0, 1, 0, 0, 0, 0}},
        {TRIGGER_FALLING_EDGE, {0, 0, 0, 0, 1, 0}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.type);
        // A new trigger for each type, because one shot and the edge types depend on earlier steps
        // and would carry that state into the next row.
        CTrigger trigger;
        std::snprintf(trigger.name, sizeof trigger.name, "t%d", c.type);
        trigger.triggerType = c.type;
        std::snprintf(trigger.onName, sizeof trigger.onName, "on");
        std::snprintf(trigger.offName, sizeof trigger.offName, "off");
        trigger.updateOrientation();
        for (int i = 0; i < 6; ++i) {
            mWalker.moveTo(path[i]);
            gEventList.init();
            trigger.process();
            EXPECT_EQ(gEventList.isPendingEvent("on"), c.expected[i] == 1) << "step " << i;
            EXPECT_EQ(gEventList.isPendingEvent("off"), c.expected[i] == 0) << "step " << i;
            // The triggering actor is set when the on event comes with the hero inside. It is null
            // for a one shot still on after he left, for the falling edge at step 4 (on, but he is
            // at x = 100), and for the rising edge at steps 2 and 3 (inside, but off).
            EXPECT_EQ(trigger.triggeringActor,
                      c.expected[i] == 1 && path[i] < 50.0f ? &mWalker : nullptr);
        }
    }
}

// Kind 1 keeps the actor it looked up; when the mission destroys that actor the trigger forgets
// it (and the triggering actor) before its next step, and finds nobody by the name.
TEST_F(TriggerTest, TheNamedActorDestroyedIsForgotten) {
    missiontest::install();
    missiontest::gDestroyed.clear();
    CMorvexActor* key = missiontest::place("CCrate", "key1");
    key->wasCreated = 1;
    // The trigger has to be one of the mission's actors here: between the marking and the checks
    // no step() runs, so gSit->process() alone must clear its pointers.
    gSit->addActor(&mTrigger);
    mTrigger.whoTriggers = TRIGGER_BY_ACTOR;
    std::snprintf(mTrigger.actorTriggerName, sizeof mTrigger.actorTriggerName, "key1");
    std::snprintf(mTrigger.onName, sizeof mTrigger.onName, "on");
    std::snprintf(mTrigger.offName, sizeof mTrigger.offName, "off");
    // The fields above are assigned directly, which runs no trigger code, so the radius is brought
    // up to date by hand.
    mTrigger.updateTestRadius();
    ASSERT_EQ(step(), 1);
    EXPECT_EQ(mTrigger.namedActor, key);
    EXPECT_EQ(mTrigger.triggeringActor, key);
    gSit->markActorToDelete(key, 1);
    gSit->process();
    // gDestroyed was emptied at the start, so this also shows that nothing besides the key was
    // destroyed.
    ASSERT_EQ(missiontest::gDestroyed, std::vector<std::string>{"key1"});
    EXPECT_EQ(mTrigger.namedActor, nullptr);
    EXPECT_EQ(mTrigger.triggeringActor, nullptr);
    EXPECT_EQ(step(), 0);
    EXPECT_EQ(mTrigger.namedActor, nullptr);
}

TEST_F(TriggerTest, DefaultsAndRegistration) {
    EXPECT_EQ(gVersionCTrigger, 11);
    CMorvexActor* made = createActor("CTrigger");
    ASSERT_NE(made, nullptr);
    // An assertion that ends the test, since the static_cast below is valid only for a real
    // CTrigger.
    ASSERT_EQ(made->getActorType(), &gTypeCTrigger);
    CTrigger* trigger = static_cast<CTrigger*>(made);
    EXPECT_EQ(trigger->processPriority, 150);
    // These defaults matter for loading too: EveryVersionReadsItsFields expects the same radius,
    // types, laser type and aim flag from blocks of versions that do not store them.
    EXPECT_FLOAT_EQ(trigger->testRadius, 99999.9f);
    EXPECT_STREQ(trigger->actorTriggerName, "nobody");
    EXPECT_STREQ(trigger->actorTriggerTypes, "CMorvexActor");
    EXPECT_EQ(trigger->laserType, 1);
    EXPECT_EQ(trigger->autoAimAtMe, 1);
    CBoundingBox3D box;
    trigger->getBoundingBox(box);
    // The box stands on the location and is centred on it in x and z: 5 / 2 = 2.5. In height it is
    // widened by 0.1 at both ends, so 0..9 becomes -0.1..9.1.
    EXPECT_FLOAT_EQ(box.minimum.y, -0.1f);
    EXPECT_FLOAT_EQ(box.maximum.y, 9.1f);
    EXPECT_FLOAT_EQ(box.maximum.z, 2.5f);
    destroyActor(made);
}

TEST_F(TriggerTest, BothEventsNoneIsNeverProcessed) {
    std::snprintf(mTrigger.onName, sizeof mTrigger.onName, "NONE");
    std::snprintf(mTrigger.offName, sizeof mTrigger.offName, "none");
    // setup() takes "none" in either case as no event and empties the name. With both names empty
    // there is nothing to raise, so processing is switched off.
    mTrigger.setup();
    EXPECT_EQ(mTrigger.noProcess, 1);
    EXPECT_STREQ(mTrigger.onName, "");
    EXPECT_EQ(mTrigger.collisionExempt, 1); // a hero trigger stays out of ray queries
    std::snprintf(mTrigger.offName, sizeof mTrigger.offName, "off");
    mTrigger.whoTriggers = TRIGGER_BY_BULLET;
    // A second setup() must work both flags out again and clear them, not just set them: one event
    // name is now enough for processing, and a bullet trigger has to be found by ray queries.
    mTrigger.setup();
    EXPECT_EQ(mTrigger.noProcess, 0);
    EXPECT_EQ(mTrigger.collisionExempt, 0);
}

TEST_F(TriggerTest, PressurePlateTestsStandingCharactersAtTheirFeet) {
    missiontest::CTestEnemy character;
    std::snprintf(character.name, sizeof character.name, "zombie");
    character.location = SLocation4D{0.0f, 0.0f, 0.0f, 0};
    character.updateOrientation();
    mTrigger.triggerSize = CVector(5.0f, 1.0f, 5.0f); // the box centre at 4 is above it
    EXPECT_FALSE(mTrigger.containsActor(&character));
    // A pressure plate tests the feet, here at y = 0 and so within the low box, where the centre
    // at 4 was above it.
    mTrigger.pressurePlate = 1;
    character.onGround = 1;
    EXPECT_TRUE(mTrigger.containsActor(&character));
    // The position has not changed, so onGround by itself decides: a character in the air above
    // the plate does not press it.
    character.onGround = 0;
    EXPECT_FALSE(mTrigger.containsActor(&character));
    EXPECT_FALSE(mTrigger.containsActor(nullptr));
}

// Both shapes take half the size as their reach, 2.5 here. The cylinder compares the squared
// distance in x and z with 2.5^2 = 6.25, while the box compares each axis by itself.
TEST_F(TriggerTest, ShapesAndTheTestRadius) {
    mTrigger.shape = TRIGGER_SHAPE_CYLINDER;
    mWalker.moveTo(2.4f); // on the x axis: inside both shapes
    EXPECT_TRUE(mTrigger.containsActor(&mWalker));
    mWalker.location.z = 2.0f; // 2.4^2 + 2^2 > 6.25: outside the cylinder, inside the box
    EXPECT_FALSE(mTrigger.containsActor(&mWalker));
    mTrigger.shape = TRIGGER_SHAPE_BOX;
    EXPECT_TRUE(mTrigger.containsActor(&mWalker));
    // The box test has just passed at this very place, so the refusal comes from the radius, which
    // limits either result.
    mTrigger.testRadius = 3.0f; // the walker's centre is 4.6 away
    EXPECT_FALSE(mTrigger.containsActor(&mWalker));
    mTrigger.shape = 2;
    // The radius is widened again so that distance cannot settle the answer and the unknown shape
    // is reached.
    mTrigger.testRadius = 100.0f;
    EXPECT_THAT(testhome::fatalTextOf([&] { mTrigger.containsActor(&mWalker); }),
                HasSubstr("CTrigger::containsActor - invalid trigger shape 2 for t1"));
}

TEST_F(TriggerTest, DamageCountsOncePerSecondAndStaysActiveAtZero) {
    mTrigger.whoTriggers = TRIGGER_BY_DAMAGE;
    std::snprintf(mTrigger.onName, sizeof mTrigger.onName, "on");
    std::snprintf(mTrigger.offName, sizeof mTrigger.offName, "off");
    mTrigger.takeDamage(60.0f);
    EXPECT_FLOAT_EQ(mTrigger.hitPoints, 40.0f);
    mTrigger.takeDamage(60.0f); // within the pause
    EXPECT_FLOAT_EQ(mTrigger.hitPoints, 40.0f);
    gFrameSeconds = 0.6f;
    EXPECT_EQ(step(), 0);
    mTrigger.takeDamage(60.0f);
    EXPECT_FLOAT_EQ(mTrigger.hitPoints, 40.0f);
    EXPECT_EQ(step(), 0);
    mTrigger.takeDamage(60.0f);
    EXPECT_FLOAT_EQ(mTrigger.hitPoints, 0.0f); // not below 0
    // Still on at each step without a new hit: the points stay at 0 and that keeps the trigger
    // active.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(), 1);

    // With an empty pattern any actor is accepted as the source, but there must be one.
    EXPECT_TRUE(mTrigger.acceptsDamageFrom(&mWalker));
    EXPECT_FALSE(mTrigger.acceptsDamageFrom(nullptr));
    // The pattern is matched against the source's name without regard to case: "?" stands for the
    // "r" of no fixed letter, here "e", and "*" also matches nothing at all, so "WALK?R*" fits
    // "walker".
    std::snprintf(mTrigger.damageActorWildcard, sizeof mTrigger.damageActorWildcard, "WALK?R*");
    EXPECT_TRUE(mTrigger.acceptsDamageFrom(&mWalker));
    std::snprintf(mTrigger.damageActorWildcard, sizeof mTrigger.damageActorWildcard, "guard*");
    EXPECT_FALSE(mTrigger.acceptsDamageFrom(&mWalker));
    mTrigger.whoTriggers = TRIGGER_BY_BULLET;
    // The pattern is emptied so that the refusal can come only from the trigger's kind.
    mTrigger.damageActorWildcard[0] = 0;
    EXPECT_FALSE(mTrigger.acceptsDamageFrom(&mWalker));
}

TEST_F(TriggerTest, WeaponsQueriesAndHits) {
    SCollisionInfo bullet;
    bullet.rayType = 1;
    EXPECT_EQ(mTrigger.getCollisionType(bullet), 0); // a bullet passes through a hero trigger
    mTrigger.whoTriggers = TRIGGER_BY_BULLET;
    EXPECT_EQ(mTrigger.getCollisionType(bullet), 1);
    CVector aim[ACTOR_MAX_AIM_POINTS];
    // A single aim point, at half the trigger's height: 9 / 2 = 4.5.
    ASSERT_EQ(mTrigger.getAimPoints(aim), 1);
    EXPECT_FLOAT_EQ(aim[0].y, 4.5f);
    std::snprintf(mTrigger.onName, sizeof mTrigger.onName, "on");
    mTrigger.hitByBullet();
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(step(), -1); // the hit is consumed; the off event is empty

    mTrigger.whoTriggers = TRIGGER_BY_LASER;
    mTrigger.laserType = 2;
    SCollisionInfo laser;
    laser.rayType = 3;
    // The query reads the beam's type from laserParams[0] of the ray, while laserHit() goes by
    // gSet.laserParams[0]. The test therefore sets the two together, first to 1, which does not
    // match laserType 2, and later to 2.
    laser.laserParams[0] = 1;
    EXPECT_EQ(mTrigger.getCollisionType(laser), 0);
    SLaserInfo shot;
    shot.incidence = 0.7f;
    shot.reflectFraction = 0.5f;
    gSet.laserParams[0] = 1;
    mTrigger.laserHit(shot);
    // The beam passes untouched and is not mirrored.
    EXPECT_EQ(shot.passFraction, 1.0f);
    EXPECT_EQ(shot.passToken, 0.7f);
    EXPECT_EQ(shot.reflectFraction, 0.0f);
    // A beam of another type is not counted as a hit. The result is -1 and not 0 because offName
    // is still empty.
    EXPECT_EQ(step(), -1);
    laser.laserParams[0] = 2;
    gSet.laserParams[0] = 2;
    EXPECT_EQ(mTrigger.getCollisionType(laser), 1);
    mTrigger.laserHit(shot);
    EXPECT_EQ(step(), 1);

    mTrigger.whoTriggers = TRIGGER_BY_ACTION;
    // The second argument is the point being used: inside the box the distance is 0, and x = 9
    // lies beyond the half width of 2.5, which gives -1 for not usable.
    EXPECT_EQ(mTrigger.getUseDistance(&mWalker, CVector(1.0f, 1.0f, 1.0f)), 0.0f);
    EXPECT_EQ(mTrigger.getUseDistance(&mWalker, CVector(9.0f, 1.0f, 1.0f)), -1.0f);
    EXPECT_EQ(mTrigger.processActionButton(nullptr), 1); // the press is used up
    EXPECT_EQ(step(), 1);
}

// The class expression and the name pattern must both fit. "CEnemy & !CZombie" turns the zombie
// down although its name "guard8" fits "guard*"; with "CEnemy" alone the same actor triggers.
TEST_F(TriggerTest, MatchedActorsByClassAndNamePattern) {
    missiontest::CTestEnemy guard, zombie;
    std::snprintf(guard.name, sizeof guard.name, "Guard7");
    std::snprintf(zombie.name, sizeof zombie.name, "guard8"); // a CZombie record
    for (CMorvexActor* actor :
         {static_cast<CMorvexActor*>(&zombie), static_cast<CMorvexActor*>(&guard)}) {
        actor->location = SLocation4D{0.0f, 0.0f, 0.0f, 0};
        actor->updateOrientation();
    }
    mTrigger.whoTriggers = TRIGGER_BY_MATCHED;
    std::snprintf(mTrigger.actorTriggerTypes, sizeof mTrigger.actorTriggerTypes,
                  "CEnemy & !CZombie");
    std::snprintf(mTrigger.actorTriggerName, sizeof mTrigger.actorTriggerName, "guard*");
    std::snprintf(mTrigger.onName, sizeof mTrigger.onName, "on");
    std::snprintf(mTrigger.offName, sizeof mTrigger.offName, "off");
    gSet.collisionList.add(&mTrigger);
    // The guard stands at the same spot but is not put in the list, so the zombie is the one
    // candidate that can match.
    gSet.collisionList.add(&zombie);
    EXPECT_EQ(step(), 0); // every enemy here is a CZombie
    std::snprintf(mTrigger.actorTriggerTypes, sizeof mTrigger.actorTriggerTypes, "CEnemy");
    EXPECT_EQ(step(), 1);
    EXPECT_EQ(mTrigger.triggeringActor, &zombie);
    // The zombie is still inside and still matches, so the off event shows that this kind also
    // depends on a hero.
    gHeroCount = 0; // no hero near: inactive
    EXPECT_EQ(step(), 0);
}

TEST_F(TriggerTest, ExplosionRadiusByTheBitApproximation) {
    // The root is taken by halving the float's exponent and mantissa bits. 5^2 + 9^2 + 5^2 = 131 =
    // 1.0234375 * 2^7; halving gives 2^3 * (1 + 0.5 + 0.01171875) = 12.09375, where the true root
    // is about 11.45. The comparison is exact, so a real square root would not pass.
    EXPECT_EQ(mTrigger.explosionRadius(), 12.09375f);
}

// Ctrl with Right and A held for half a second: 2 units wider, 2 lower.
TEST_F(TriggerTest, SizingWithCtrlKeepsACylinderRound) {
    constexpr int CTRL = 29, RIGHT = 77, A = 30;
    gFrameSeconds = 0.5f;
    mTrigger.shape = TRIGGER_SHAPE_CYLINDER;
    // Set to active so that the check below can see sizing put it back to 0.
    mTrigger.triggerState = 1;
    gKeyboard->pressKey(CTRL);
    gKeyboard->pressKey(RIGHT);
    gKeyboard->pressKey(A);
    mTrigger.slew();
    // The keyboard is a global that outlives this test, so keys left down would be seen by later
    // ones.
    gKeyboard->releaseKey(CTRL);
    gKeyboard->releaseKey(RIGHT);
    gKeyboard->releaseKey(A);
    EXPECT_FLOAT_EQ(mTrigger.triggerSize.x, 7.0f);
    // Only the width key was held, but a cylinder's depth follows its width, 5 + 2 = 7 for both,
    // to keep the base round.
    EXPECT_FLOAT_EQ(mTrigger.triggerSize.z, 7.0f);
    EXPECT_FLOAT_EQ(mTrigger.triggerSize.y, 7.0f);
    EXPECT_EQ(mTrigger.triggerState, 0);
    // A hero trigger's radius follows its box: ceil(|(7, 7.2, 7)| + 10).
    EXPECT_EQ(mTrigger.testRadius, std::ceil(std::sqrt(49.0f + 7.2f * 7.2f + 49.0f) + 10.0f));
    EXPECT_EQ(mTrigger.location.x, 0.0f); // sizing does not move it
}

// Adds nothing to the fixture: it gives the stored block's tests a suite name of their own with
// the same SetUp and TearDown.
class TriggerFileTest : public TriggerTest {};

TEST_F(TriggerFileTest, Version11RoundTrips) {
    mTrigger.whoTriggers = TRIGGER_BY_DAMAGE;
    mTrigger.shape = TRIGGER_SHAPE_CYLINDER;
    mTrigger.triggerSize = CVector(3.0f, 4.5f, 3.0f);
    mTrigger.testRadius = 17.0f;
    mTrigger.hitPoints = 25.0f;
    // A name with a semicolon, brackets, a comma and spaces, which must come back whole as one
    // quoted string.
    std::snprintf(mTrigger.onName, sizeof mTrigger.onName, "open; setCounter(c, 2)");
    std::snprintf(mTrigger.damageActorWildcard, sizeof mTrigger.damageActorWildcard, "zomb*");
    const std::string text = widgettest::saveText(mTrigger);
    EXPECT_THAT(text, HasSubstr("\"zomb*\""));
    CTrigger back;
    widgettest::loadText(back, text);
    EXPECT_EQ(back.whoTriggers, TRIGGER_BY_DAMAGE);
    EXPECT_EQ(back.shape, TRIGGER_SHAPE_CYLINDER);
    EXPECT_EQ(back.testRadius, 17.0f);
    EXPECT_EQ(back.hitPoints, 25.0f);
    EXPECT_EQ(back.triggerSize.y, 4.5f);
    EXPECT_STREQ(back.onName, mTrigger.onName);
    // Saving the loaded copy again must give the same text, which covers the stored fields that
    // have no check of their own above.
    EXPECT_EQ(widgettest::saveText(back), text);
}

TEST_F(TriggerFileTest, EveryVersionReadsItsFields) {
    for (int version = 2; version <= 11; ++version) {
        SCOPED_TRACE(version);
        // Kinds 1, 5 and 7 each have one field that versions before 7 store for that kind alone:
        // the actor types, the laser type and the hit points. Kind 0 has none and shows the
        // defaults.
        for (int who : {0, 1, 5, 7}) {
            SCOPED_TRACE(who);
            // The block's text does not name its version, so the loader has to learn it from this
            // global. It is put back right after the load.
            gVersionCTrigger = version;
            CTrigger back;
            widgettest::loadText(back, triggerblock::block(version, who));
            gVersionCTrigger = 11;
            EXPECT_EQ(back.whoTriggers, who);
            EXPECT_STREQ(back.actorTriggerName, "guard*");
            EXPECT_EQ(back.triggerType, 2);
            EXPECT_EQ(back.triggerSize.z, 8.0f);
            EXPECT_EQ(back.lightMin, version >= 3 ? 0.5f : 0.25f);
            // For example version 5 with kind 5 reads the stored 3, version 5 with kind 0 keeps
            // the default 1, and from version 7 on every kind reads 3. The hit points and the
            // actor types below follow the same pattern from version 5.
            EXPECT_EQ(back.laserType, version >= 7 || (version >= 4 && who == 5) ? 3 : 1);
            EXPECT_EQ(back.hitPoints, version >= 7 || (version >= 5 && who == 7) ? 40.0f : 100.0f);
            EXPECT_STREQ(back.actorTriggerTypes,
                         version >= 7 || (version >= 5 && who == 1) ? "CEnemy" : "CMorvexActor");
            EXPECT_EQ(back.pressurePlate, version >= 6 ? 1 : 0);
            EXPECT_EQ(back.shape, version >= 10 ? 1 : 0);
            // The block holds 0, the opposite of the default, so a field that was skipped cannot
            // pass for one that was read.
            EXPECT_EQ(back.autoAimAtMe, version >= 9 ? 0 : 1);
            EXPECT_STREQ(back.damageActorWildcard, version >= 11 ? "zomb?e*" : "");
            float radius = 99999.9f;
            if (version >= 8) radius = 33.0f;
            // Version 7 recomputes a hero or actor trigger's radius: ceil(|(4, 6.2, 8)| + 10).
            if (version == 7 && who <= 1)
                radius = std::ceil(std::sqrt(16.0f + 6.2f * 6.2f + 64.0f) + 10.0f);
            EXPECT_EQ(back.testRadius, radius);
        }
    }
    // Ties the formula used in the loop to a plain number: the root of 118.44 is about 10.88, plus
    // 10 is 20.88, rounded up to 21.
    EXPECT_EQ(std::ceil(std::sqrt(16.0f + 6.2f * 6.2f + 64.0f) + 10.0f), 21.0f);
}

TEST_F(TriggerFileTest, OverlongTextIsRefused) {
    std::string text = triggerblock::block(11);
    const std::string longName(100, 'x');
    // Only the eight letters between the quotes are replaced, so the block stays well formed and
    // the length of the name is all that is wrong with it. The load must stop with an error and
    // not cut the text short.
    text.replace(text.find("doorOpen"), 8, longName);
    EXPECT_THAT(testhome::fatalTextOf([&] {
                    CTrigger back;
                    widgettest::loadText(back, text);
                }),
                HasSubstr("Error loading actor property."));
}

} // namespace
