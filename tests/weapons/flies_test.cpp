// flies_test.cpp - the fly swarm at fixed steps: gathering, the end at 200 flies, one shift of a
// fly's curve per step, a swarm off screen standing still, following, the new control points,
// the swarm of a character asked again and again, the followed actor's deletion, sizing with the
// slew keys, and the stored block with its versions and its refused count.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "game/game.h"
#include "tests/actors/widget.h"
#include "tests/sets/querytest.h"
#include "tests/support/fatalchild.h"
#include "tests/support/testhome.h"
#include "weapons/flies.h"
#include "weapons/gore.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float DT = 1.0f / 60.0f;

float distance(const CVector& a, const CVector& b) {
    const CVector d = vecSub(a, b);
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// The swarms of the mission, in list order.
std::vector<CFlies*> swarms() {
    std::vector<CFlies*> out;
    for (CMorvexActor* a = gSit->firstActor; a; a = a->next)
        if (actorCast(a, gTypeCFlies.hash)) out.push_back(static_cast<CFlies*>(a));
    return out;
}

// A character of the mission in set 0.
querytest::CShapeActor* addCharacter(const char* name, const CVector& at) {
    auto* actor = new ("flies_test", 1) querytest::CShapeActor;
    std::snprintf(actor->name, sizeof actor->name, "%s", name);
    actor->setPosition(at, CVector(0, 0, 0));
    actor->location.set = 0;
    gSit->addActor(actor);
    return actor;
}

// Gives each test a floor at height 0, an empty mission in set 0, a fixed step and a seeded
// generator, so that the random curves repeat from run to run. Swarms made as locals are stepped
// by hand; those made through gGore live in the mission and are deleted by it.
class Flies : public testing::Test {
protected:
    void SetUp() override {
        querytest::resetWorld([] { querytest::addFloor(0.0f, -50.0f, 50.0f, 2); });
        registerActorClasses();
        gSit->init();
        gSit->currentSet = 0;
        // Set for each test anew, since some tests lengthen the step.
        gGame->slamDT(DT);
        gGame->simulatingFlag = 1; // the simulation generator, seeded
        setSimRandomSeed(120);
        gGore->reset();
    }
    void TearDown() override {
        gGame->simulatingFlag = 0;
        gSit->deleteAllActors();
        gSit->init();
        gGore->reset();
    }
};

} // namespace

TEST_F(Flies, AGatheringSwarmGainsAFlyEachIntervalUntilTwoHundred) {
    CFlies swarm;
    swarm.count = 0;
    swarm.gatherCount = 50;
    swarm.gatherTime = 1.2f;
    swarm.setup();
    std::vector<int> arrivals;
    // The limit of 4200 steps leaves room to spare: the first fly comes at step 0 and the other 49
    // need at most 49 * 73 = 3577 steps.
    for (int step = 0; step < 60 * 70 && swarm.gatherCount > 0; ++step) {
        const int before = swarm.count;
        swarm.process();
        if (swarm.count != before) arrivals.push_back(step);
    }
    ASSERT_EQ(arrivals.size(), 50u);
    EXPECT_EQ(arrivals[0], 0) << "the first arrives at once";
    for (size_t i = 1; i < arrivals.size(); ++i) {
        // An interval of 1.2 s is 72 steps of 1/60 s; rounding in the timer may cost one more.
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 72) << i;
        EXPECT_LE(arrivals[i] - arrivals[i - 1], 73) << i;
    }
    EXPECT_EQ(swarm.count, 50);
    EXPECT_EQ(swarm.gatherCount, 0);

    // At 200 flies the gathering stops.
    swarm.count = MAX_FLIES - 1;
    swarm.gatherCount = 5;
    // A timer at zero makes the next step bring a fly, here the last one there is room for.
    swarm.gatherTimer = 0.0f;
    swarm.process();
    EXPECT_EQ(swarm.count, MAX_FLIES);
    EXPECT_EQ(swarm.gatherCount, 4);
    // Eighty steps cover one more interval. The arrival that finds the swarm full drops the
    // remaining 4 to 0 at once instead of counting them down.
    for (int i = 0; i < 80; ++i) swarm.process();
    EXPECT_EQ(swarm.count, MAX_FLIES);
    EXPECT_EQ(swarm.gatherCount, 0);
}

TEST_F(Flies, ALongStepShiftsAFlysCurveOnceAndKeepsTheFraction) {
    CFlies swarm;
    swarm.count = 1;
    swarm.setup();
    SFly& fly = swarm.flies[0];
    // The fly covers two segments a second, so a step of 0.8 s adds 1.6: 0.2 becomes 1.8, which is
    // one shift of the curve and a remainder of 0.8.
    fly.t = 0.2f;
    const SFly before = fly;
    gGame->slamDT(0.8f);
    swarm.process();
    EXPECT_NEAR(fly.t, 0.8f, 1e-5f);
    // A shift moves the later points down by one place, and a new one is drawn for the last place.
    // The segments already planned are kept, so the flight does not jump.
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(fly.points[k].x, before.points[k + 1].x) << k;
        EXPECT_EQ(fly.points[k].z, before.points[k + 1].z) << k;
    }
    const float step = distance(fly.points[3], fly.points[2]);
    EXPECT_GE(step, 1.0f - 1e-4f);
    EXPECT_LE(step, 4.0f + 1e-4f);
    // A short step moves along the segment only.
    gGame->slamDT(DT);
    // The copy is taken before the short step. As 0.8 + 2/60 stays below 1, the last control point
    // must not change.
    const SFly after = fly;
    swarm.process();
    EXPECT_NEAR(fly.t, 0.8f + 2.0f * DT, 1e-5f);
    EXPECT_EQ(fly.points[3].x, after.points[3].x);
}

TEST_F(Flies, NewPointsKeepToTheBoxAndLieOneToFourUnitsApart) {
    CFlies swarm;
    // Three different sides show which one bounds which axis. The box is centred on x and z,
    // giving 6 and 4 to either side, and stands on y 0.
    swarm.boxSize = CVector(12, 3, 8);
    swarm.count = MAX_FLIES;
    swarm.setup();
    int low = 0;
    for (int i = 0; i < MAX_FLIES; ++i) {
        const SFly& fly = swarm.flies[i];
        EXPECT_GE(fly.t, 0.0f);
        EXPECT_LE(fly.t, 1.0f);
        const CVector& first = fly.points[0];
        EXPECT_LE(std::fabs(first.x), 6.0f);
        EXPECT_LE(std::fabs(first.z), 4.0f);
        EXPECT_GE(first.y, 0.0f);
        EXPECT_LE(first.y, 3.0f);
        low += first.y < 0.75f; // u below one half
        // Only the first point is held to the box; a later one is bound by its distance from the
        // point before it.
        for (int k = 1; k < 4; ++k) {
            const float d = distance(fly.points[k], fly.points[k - 1]);
            EXPECT_GE(d, 1.0f - 1e-4f) << i << " " << k;
            EXPECT_LE(d, 4.0f + 1e-4f) << i << " " << k;
        }
    }
    // For a height below a quarter of the box u must be below one half, which about 100 of 200
    // flies should meet. An even spread in height would give about 50, so the lower bound tells
    // the two apart.
    EXPECT_GT(low, 70) << "flies keep low: y = u^2 x height";
    EXPECT_LT(low, 130);
}

TEST_F(Flies, ASwarmFollowsItsActorTrailingByHalfAndStandsStillOffScreen) {
    querytest::CShapeActor* body = addCharacter("body", CVector(2, 0, 0));
    CFlies swarm;
    swarm.count = 3;
    swarm.setPosition(CVector(0, 0, 0), CVector(0, 1.5707963f, 0));
    swarm.setup();
    swarm.followActor = body;
    swarm.gatherCount = 4;
    // With drawn at 0 the whole step is skipped, although there is an actor to follow and flies
    // are still to come.
    swarm.drawn = 0;
    const SFly before = swarm.flies[1];
    swarm.process();
    EXPECT_EQ(swarm.position().x, 0.0f) << "off screen: no following";
    EXPECT_EQ(swarm.count, 3) << "nor gathering";
    EXPECT_EQ(swarm.flies[1].t, before.t) << "nor flight";

    swarm.drawn = 1;
    // Starting at 0, the two steps below move the fly to about 0.07 of its segment, so no shift of
    // the curve can blur the comparison of its points.
    swarm.flies[1].t = 0.0f;
    const SFly held = swarm.flies[1];
    swarm.process();
    EXPECT_EQ(swarm.position().x, 2.0f);
    EXPECT_EQ(swarm.location.set, 0);
    // (2, 0, 0) in the frame of a swarm turned a quarter is (0, 0, 2): its points move by -1 z.
    for (int k = 0; k < 4; ++k) {
        // The swarm's origin jumps the full 2 units while its points go back by 1 in its own
        // frame, so in the world a fly moves only 1 unit and trails behind.
        EXPECT_NEAR(swarm.flies[1].points[k].z, held.points[k].z - 1.0f, 1e-4f) << k;
        EXPECT_NEAR(swarm.flies[1].points[k].x, held.points[k].x, 1e-4f) << k;
    }
    EXPECT_EQ(swarm.count, 4) << "the first gathered fly arrives at once";
    const SFly still = swarm.flies[1];
    swarm.process();
    // The body has not moved since the last step, so there is nothing to trail and the points stay
    // as they are.
    EXPECT_EQ(swarm.flies[1].points[0].z, still.points[0].z) << "no move, no shift";
}

TEST_F(Flies, FindFollowingGivesTheFirstSwarmOfTheSetThatFollowsTheActor) {
    querytest::CShapeActor* body = addCharacter("body", CVector(0, 0, 0));
    querytest::CShapeActor* other = addCharacter("other", CVector(5, 0, 0));
    EXPECT_EQ(CFlies::findFollowing(body), nullptr);
    // This swarm is the first in the mission and follows the body too, but its set is 1, so the
    // search must pass over it.
    CFlies* elsewhere = gGore->addFlies(body, 10, 50.0f, nullptr);
    elsewhere->location.set = 1;
    CFlies* first = gGore->addFlies(body, 10, 50.0f, nullptr);
    CFlies* second = gGore->addFlies(body, 10, 50.0f, nullptr);
    // addFlies makes a new swarm on each call, even for an actor that has one. Reuse is left to
    // the caller, as in getFlies.
    EXPECT_NE(first, second);
    EXPECT_EQ(CFlies::findFollowing(body), first);
    EXPECT_EQ(CFlies::findFollowing(other), nullptr);
    EXPECT_EQ(CFlies::findFollowing(nullptr), nullptr);
}

TEST_F(Flies, GoreSetsAnEmptyGatheringSwarmOverTheActor) {
    querytest::CShapeActor* body = addCharacter("body", CVector(3, 1, -2));
    const CVector box(2, 1, 2);
    // The third argument is a rate in flies a minute: 25 turn into one fly each 60 / 25 = 2.4 s.
    // The swarm starts with none and has 50 to gather.
    CFlies* swarm = gGore->addFlies(body, 50, 25.0f, &box);
    ASSERT_NE(swarm, nullptr);
    EXPECT_EQ(swarm->count, 0);
    EXPECT_EQ(swarm->gatherCount, 50);
    EXPECT_FLOAT_EQ(swarm->gatherTime, 60.0f / 25.0f);
    EXPECT_EQ(swarm->boxSize.x, 2.0f);
    EXPECT_EQ(swarm->followActor, body);
    EXPECT_EQ(swarm->position().x, 3.0f);
    EXPECT_EQ(swarm->location.set, 0);
    EXPECT_STREQ(swarm->name, "Flies0");
    EXPECT_EQ(swarms().size(), 1u);
}

TEST_F(Flies, ACharacterAskedAgainAndAgainHasOneSwarm) {
    querytest::CShapeActor* body = addCharacter("dead", CVector(0, 0, 0));
    CFlies* swarm = body->getFlies(50.0f, 25.0f);
    ASSERT_NE(swarm, nullptr);
    // The repeated calls must find the swarm made by the first one; otherwise a body that asks
    // again would pile up swarms.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(body->getFlies(50.0f, 25.0f), swarm);
    EXPECT_EQ(swarms().size(), 1u);
}

TEST_F(Flies, DeletingTheFollowedActorLeavesTheSwarmFollowingNone) {
    querytest::CShapeActor* body = addCharacter("body", CVector(0, 0, 0));
    querytest::CShapeActor* corpse = addCharacter("corpse", CVector(4, 0, 0));
    CFlies* swarm = gGore->addFlies(body, 5, 50.0f, nullptr);
    CFlies* other = gGore->addFlies(corpse, 5, 50.0f, nullptr);
    // Removing an actor must clear the pointers of the swarms that follow it, before anything
    // steps them. The swarm over the corpse keeps its own target.
    gSit->removeActor(body, 1);
    EXPECT_EQ(swarm->followActor, nullptr);
    EXPECT_EQ(other->followActor, corpse);
    swarm->process(); // no step into the freed body (AddressSanitizer)
    // Through the mission's queue as well.
    gSit->markActorToDelete(corpse, 1);
    gSit->process();
    EXPECT_EQ(other->followActor, nullptr);
    other->process();
}

TEST_F(Flies, CtrlAndTheSlewKeysSizeTheBoxNeverBelowHalfAUnit) {
    CFlies swarm;
    swarm.count = 2;
    swarm.setup();
    // One call at this frame time changes a side by one unit, from the default of 5 on each axis:
    // x grows to 6, while y and z shrink to 4.
    gFrameSeconds = 0.25f;
    gKeyboard->pressKey(0x1D);
    gKeyboard->pressKey(0x4D); // right: wider
    gKeyboard->pressKey(0x1E); // A: lower
    gKeyboard->pressKey(0x50); // down: shallower
    swarm.slew();
    EXPECT_FLOAT_EQ(swarm.boxSize.x, 6.0f);
    EXPECT_FLOAT_EQ(swarm.boxSize.y, 4.0f);
    EXPECT_FLOAT_EQ(swarm.boxSize.z, 4.0f);
    const float t = swarm.flies[0].t;
    // With the first call these make eight, which would take height and depth from 5 to -3; they
    // stop at 0.5.
    for (int i = 0; i < 7; ++i) swarm.slew();
    gKeyboard->releaseKey(0x1D);
    gKeyboard->releaseKey(0x4D);
    gKeyboard->releaseKey(0x1E);
    gKeyboard->releaseKey(0x50);
    EXPECT_FLOAT_EQ(swarm.boxSize.y, 0.5f);
    EXPECT_FLOAT_EQ(swarm.boxSize.z, 0.5f);
    EXPECT_NE(swarm.flies[0].t, t) << "each slew runs a step";
    gGame->slamDT(DT);
}

TEST_F(Flies, TheBlockStoresItsVersionsAndRefusesACountAbove200) {
    querytest::CShapeActor* body = addCharacter("body", CVector(0, 0, 0));
    CFlies swarm;
    std::snprintf(swarm.name, sizeof swarm.name, "swarm");
    swarm.count = 7;
    swarm.followActor = body;
    swarm.gatherCount = 3;
    swarm.gatherTime = 1.5f;
    swarm.boxSize = CVector(2, 3, 4);
    const std::string text = widgettest::saveText(swarm);
    // Fixes the order and layout of the fields as well as their values. The followed actor is
    // stored by name, so loading finds it only while a character of that name is in the mission.
    EXPECT_NE(text.find("\t7    // count\n\t\"body\"\t\t// followActor\n\t3    // gatherCount\n"
                        "\t1.5    // gatherTime\n\t2,3,4    // boxSize\n"),
              std::string::npos)
        << text;
    CFlies back;
    widgettest::loadText(back, text);
    EXPECT_EQ(back.count, 7);
    EXPECT_EQ(back.followActor, body);
    EXPECT_EQ(back.gatherTime, 1.5f);
    EXPECT_EQ(back.boxSize.z, 4.0f);
    // Saving the loaded swarm must give the same text, which also covers fields not compared one
    // by one.
    EXPECT_EQ(widgettest::saveText(back), text);

    // Version 1 holds the count alone; the rest keep their defaults.
    std::string old = text;
    // Cuts from the followed actor up to the closing line, which leaves the count as the last
    // field of the block.
    old.erase(old.find("\t\"body\""), old.find("} CFlies") - old.find("\t\"body\""));
    // The loader goes by this global version and not by the text. It is raised again right after
    // the load, since later loads in the program would otherwise read old blocks too.
    gVersionCFlies = 1;
    CFlies first;
    widgettest::loadText(first, old);
    useCurrentTypeVersions();
    EXPECT_EQ(first.count, 7);
    EXPECT_EQ(first.followActor, nullptr);
    EXPECT_EQ(first.boxSize.x, 5.0f);

    std::string many = text;
    // Replaces the tab, the 7 and one space, so the value becomes 201, one above the limit, and
    // the spacing before the comment stays valid.
    many.replace(many.find("\t7    // count"), 3, "\t201");
    const std::string report = testhome::fatalTextOf([&] {
        CFlies refused;
        widgettest::loadText(refused, many);
    });
    EXPECT_NE(report.find("Error loading actor property."), std::string::npos) << report;
    EXPECT_NE(report.find("Property description: count"), std::string::npos) << report;
}

TEST_F(Flies, TheEditorListsFlyCountAndRunsTheSetUpAfterAnEdit) {
    CFlies swarm;
    CActorPropertyList list;
    swarm.buildPropertyList(&list);
    ASSERT_GT(list.count, 0);
    // The swarm's own entry comes after the base's, so it is the last one. Its range of 0 to 200
    // matches what loading accepts.
    const CActorProperty& entry = list.entries[list.count - 1];
    EXPECT_STREQ(entry.name, "flyCount");
    EXPECT_EQ(entry.resetOwner, 1);
    EXPECT_EQ(entry.data, &swarm.count);
    EXPECT_EQ(entry.minimum.i, 0);
    EXPECT_EQ(entry.maximum.i, MAX_FLIES);
    SCollisionInfo shape;
    EXPECT_EQ(swarm.getCollisionType(shape), 0);
    CBoundingBox3D box;
    swarm.getBoundingBox(box);
    // The default box of 5 reaches 2.5 to either side of the origin but goes up from it, so the
    // lowest y is 0 and the highest 5.
    EXPECT_EQ(box.minimum.x, -2.5f);
    EXPECT_EQ(box.minimum.y, 0.0f);
    EXPECT_EQ(box.maximum.y, 5.0f);
}
