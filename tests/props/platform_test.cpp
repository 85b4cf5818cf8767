// platform_test.cpp - the platform: its moves by events and by the script, cameras held while it
// moves, manual and recorded courses, riders and attached actors, crushing and pushing, its block
// at every version, its sheet rows and extract lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorio.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "actors/script.h"
#include "foundation/debugmem.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "props/platform.h"
#include "sets/set.h"
#include "tests/support/fatalchild.h"
#include "tests/support/propworld.h"
#include "tests/support/testhome.h"

// Drives the platform actor through a small prop world and checks what one frame at a time does to
// it and to the actors around it. A test builds a platform or loads one from saved text, then
// gives it an event, a goal for param or a key press. It then reads back state, param (0 at the
// start pose, 1 at the end pose), location and the side effects. Cameras, events, script, keyboard
// and frame time are globals shared with the platform, so they have to be set before the call that
// reads them.
GRIM_TEST_PROGRAM_FOLDER();

using propworld::CPropWorld;
using propworld::SHarm;

namespace {

// Absolute allowance for values built up from float steps or angles. Values that must be clamped
// or left alone are compared exactly instead.
constexpr float TOLERANCE = 1e-4f;

// Fixture that adds known camera globals, a platform builder and a reader for the property rows to
// the prop world.
class Platform : public CPropWorld {
protected:
    void SetUp() override {
        CPropWorld::SetUp();
        // The camera state is global, so it starts empty here: the tests compare holdTime with
        // exactly 0 and heldCamera with -1 to prove that nothing was held.
        gSet.cameraCount = 0;
        gSet.currentCamera = -1;
        gSet.heldCamera = -1;
        gSet.holdTime = 0.0f;
    }
    void TearDown() override {
        // Undone in reverse order, camera fields first and the base world last, so a hold left at
        // 999 seconds by one test cannot reach the next.
        gSet.cameraCount = 0;
        gSet.currentCamera = -1;
        gSet.heldCamera = -1;
        gSet.holdTime = 0.0f;
        CPropWorld::TearDown();
    }

    // A manual-course platform from `from` to `to` (angles at both ends), set up.
    CPlatform* platform(const CVector& from, const CVector& to, const char* model = "question.kfm",
                        const CVector& fromAngles = CVector(0, 0, 0),
                        const CVector& toAngles = CVector(0, 0, 0)) {
        auto* p = placeAs<CPlatform>("CPlatform", "Lift", from);
        // Model, end positions and angles are all filled in before setup(), which works from these
        // fields. A test that needs another starting param or a course places its platform by hand
        // for the same reason.
        p->model.setModelName(model);
        p->startPos = from;
        p->endPos = to;
        p->origOrient.setAngles(fromAngles);
        p->endOrient.setAngles(toAngles);
        p->setup();
        return p;
    }

    void addCameras() {
        // The index in this array is what heldCamera reports. Camera 0 is made the current one so
        // that a test can show it being passed over.
        gSet.cameraCount = 3;
        copyString(gSet.cameras[0].name, SET_NAME_SIZE, "overview");
        copyString(gSet.cameras[1].name, SET_NAME_SIZE, "shaft");
        copyString(gSet.cameras[2].name, SET_NAME_SIZE, "top");
        gSet.currentCamera = 0;
    }

    static std::vector<std::string> ownLabels(CMorvexActor* actor) {
        // A plain actor's list gives the number of inherited rows. Skipping that many entries
        // leaves the platform's own labels, which relies on the inherited rows coming first in the
        // list.
        CMorvexActor plain;
        CActorPropertyList base, list;
        plain.buildPropertyList(&base);
        list.owner = actor;
        actor->buildPropertyList(&list);
        std::vector<std::string> names;
        for (int i = base.count; i < list.count; ++i) names.push_back(list.entries[i].name);
        return names;
    }

    // A released hold is a tiny positive time, not zero, which tells it apart both from a hold
    // that never happened (0) and from one in force (999).
    static bool released() { return gSet.holdTime > 0.0f && gSet.holdTime < 1e-10f; }
};

TEST_F(Platform, DefaultsFollowTheClassRecord) {
    // Neither placed nor set up, so the values checked come from construction alone.
    CPlatform p;
    EXPECT_STREQ(p.model.modelName, "slider1.kfm");
    EXPECT_FLOAT_EQ(p.travelTimeToEnd, 2.0f);
    EXPECT_FLOAT_EQ(p.travelTimeToStart, 2.0f);
    EXPECT_EQ(p.plotInShadowFlag, 1);
    EXPECT_EQ(p.state, PLATFORM_AT_START);
    EXPECT_EQ(p.attachedCount(), 0);
    EXPECT_EQ(p.isMover(), 1);
    EXPECT_EQ(p.getActorType(), &gTypeCPlatform);
}

TEST_F(Platform, AnEventMovesItToTheEndInItsTravelTime) {
    // With the default travel time of 2 seconds the rate is 1 / 2 = 0.5 per second, so a frame of
    // 0.1 seconds adds 0.05 to param and the trip takes 20 frames.
    gFrameSeconds = 0.1f;
    addCameras();
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    copyString(p->toEndEvent, sizeof p->toEndEvent, "liftUp");
    // "nowhere" matches no camera of the set and "overview" is the current one, so the choice
    // falls on "shaft", index 1, and "top" is not reached.
    copyString(p->cameraWhileMoving, sizeof p->cameraWhileMoving, "nowhere;overview;shaft;top");
    p->renderInBackgroundWhenNotMovingFlag = 1;
    // Set by hand as if the platform had already been drawn into the background. Starting to move
    // has to clear it.
    p->bakedIntoBackground = 1;

    step(p); // no event: nothing
    EXPECT_EQ(p->state, PLATFORM_AT_START);
    EXPECT_EQ(gSet.holdTime, 0.0f);

    gEventList.raiseEventList("liftUp");
    // The frame that hears the event only changes the state and takes the camera; param is still 0
    // and the first advance comes one frame later.
    step(p); // the started frame
    EXPECT_EQ(p->state, PLATFORM_RISING);
    EXPECT_EQ(p->param, 0.0f);
    EXPECT_FLOAT_EQ(p->currentMovementRate, 0.5f);
    EXPECT_EQ(gSet.heldCamera, 1) << "the first listed camera that is not the current one";
    EXPECT_FLOAT_EQ(gSet.holdTime, 999.0f);
    EXPECT_EQ(p->bakedIntoBackground, 0);

    int frames = 0;
    // The limit of 40 ends the loop if the platform never arrives, so the checks below fail
    // instead of the program hanging.
    while (p->state == PLATFORM_RISING && frames < 40) {
        const float before = p->param;
        step(p);
        ++frames;
        // The frame that arrives is left out: its step may be cut short by the clamp, and it is
        // the one that releases the camera.
        if (p->state == PLATFORM_RISING) {
            EXPECT_NEAR(p->param - before, 0.05f, TOLERANCE);
            EXPECT_FALSE(released());
        }
    }
    // Twenty float additions of 0.05 may end a hair under 1, and then one more frame is needed.
    EXPECT_GE(frames, 20);
    EXPECT_LE(frames, 21);
    EXPECT_EQ(p->state, PLATFORM_AT_END);
    EXPECT_EQ(p->param, 1.0f) << "the last frame clamps exactly";
    EXPECT_EQ(p->location.y, 4.0f);
    EXPECT_TRUE(released());
}

TEST_F(Platform, AStopHoldsItAndTheNextEventMovesOn) {
    gFrameSeconds = 0.1f;
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    copyString(p->toEndEvent, sizeof p->toEndEvent, "liftUp");
    copyString(p->stopEvent, sizeof p->stopEvent, "liftStop");
    copyString(p->stopSound, sizeof p->stopSound, "clunk.wav");
    // The two times differ so that the rate after the stop shows which was used: 1 / 1 = 1.0
    // towards the end, where the way back would give 0.25.
    p->travelTimeToEnd = 1.0f;
    p->travelTimeToStart = 4.0f;
    gEventList.raiseEventList("liftUp");
    step(p);
    // Three frames after the started one, at 0.1 each, bring param to 0.3.
    for (int i = 0; i < 3; ++i) step(p);
    const float held = p->param;
    EXPECT_NEAR(held, 0.3f, TOLERANCE);
    gEventList.raiseEventList("liftStop");
    // The stop takes effect in the frame that hears it, before any advance, so param stays exactly
    // at the held value.
    step(p);
    EXPECT_EQ(p->state, PLATFORM_STOPPED);
    EXPECT_EQ(p->param, held);
    // An assertion that ends the test, because the next line reads the first entry.
    ASSERT_EQ(propworld::gEffectStarts.size(), 1u);
    EXPECT_EQ(propworld::gEffectStarts[0].name, "clunk.wav");
    step(p);
    EXPECT_EQ(p->param, held) << "stopped";

    // The same event that started the trip also resumes it. It goes on from the held param, after
    // another frame that only changes the state.
    gEventList.raiseEventList("liftUp");
    step(p);
    EXPECT_EQ(p->state, PLATFORM_RISING);
    EXPECT_FLOAT_EQ(p->currentMovementRate, 1.0f);
    step(p);
    EXPECT_NEAR(p->param, held + 0.1f, TOLERANCE);
}

TEST_F(Platform, AScriptMoveStopsAtItsGoalWithoutTouchingTheCamera) {
    gFrameSeconds = 0.1f;
    addCameras();
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    p->renderInBackgroundWhenNotMovingFlag = 1;
    copyString(p->cameraWhileMoving, sizeof p->cameraWhileMoving, "shaft");
    // The arguments are the goal and the rate per second. Unlike an event, the call changes the
    // state at once, without waiting for a frame.
    p->setParam(0.5f, 0.5f);
    EXPECT_EQ(p->state, PLATFORM_RISING);
    // At 0.05 a frame the goal of 0.5 takes about 10 frames; the two spare ones allow for rounding
    // and show that the platform stays there.
    for (int i = 0; i < 12; ++i) step(p);
    EXPECT_EQ(p->state, PLATFORM_STOPPED);
    EXPECT_EQ(p->param, 0.5f);
    EXPECT_FLOAT_EQ(p->location.y, 2.0f);
    // The listed camera exists and is not the current one, so an event would have held it. A move
    // by setParam leaves the camera globals alone.
    EXPECT_EQ(gSet.heldCamera, -1);
    EXPECT_EQ(gSet.holdTime, 0.0f);

    p->setParam(0.5f, 1.0f); // a goal equal to param keeps the state
    EXPECT_EQ(p->state, PLATFORM_STOPPED);
    p->setParam(1.5f, 1.0f); // clamped goal, state by the unclamped one
    EXPECT_EQ(p->goalParam, 1.0f);
    EXPECT_EQ(p->state, PLATFORM_RISING);
}

TEST_F(Platform, TheScriptMovesItAndAttachesActors) {
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    CMorvexActor* crate = place("CBoxActor", "Crate", CVector(0, 1, 0));
    testhome::writeFile("world/lift.scr",
                        "movePlatform(Lift, 0.25, 2)\nattachActorToPlatform(Crate, Lift)\nend\n");
    ASSERT_EQ(gScript.load("lift.scr", 1), 1);
    int result = 1;
    // Stops when the next statement is the closing "end", so only the two commands have run. A
    // result other than 1 also leaves the loop.
    while (result == 1 && gScript.nextCmd < gScript.statementCount() - 1) {
        float budget = 1.0f;
        result = gScript.step(budget);
    }
    gScript.reset();
    // The platform is not stepped here, so these values are what the script commands set directly:
    // goal 0.25 and rate 2, in the order of the arguments.
    EXPECT_EQ(p->state, PLATFORM_RISING);
    EXPECT_EQ(p->goalParam, 0.25f);
    EXPECT_EQ(p->currentMovementRate, 2.0f);
    ASSERT_EQ(p->attachedCount(), 1);
    EXPECT_EQ(p->attachedActors[0].actor, crate);
}

TEST_F(Platform, AOneShotPlatformMovesOnceAndIsThenDrawnIntoTheBackground) {
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    p->oneShot = 1;
    // A rate of 100 per second covers the whole range in one frame of 0.01 seconds or longer, so a
    // single step is enough. Other tests use the same shortcut.
    p->setParam(1.0f, 100.0f);
    step(p);
    EXPECT_EQ(p->state, PLATFORM_AT_END);
    // The flag advances as the platform is used up: 1 is armed, 2 has made its move, 3 has been
    // drawn into the background.
    EXPECT_EQ(p->oneShot, 2);
    p->setParam(0.0f, 100.0f);
    step(p);
    EXPECT_EQ(p->param, 1.0f) << "a finished one-shot platform no longer processes";
    p->renderBackground(0);
    EXPECT_EQ(p->oneShot, 2) << "only while the background is rebuilt";
    p->renderBackground(1);
    EXPECT_EQ(p->oneShot, 3);
    EXPECT_EQ(p->render(), 0) << "the background shows it";

    // The second case is a reusable platform. It is marked as drawn through bakedIntoBackground,
    // and its oneShot stays 0.
    CPlatform* still = platform(CVector(2, 0, 0), CVector(2, 4, 0));
    still->renderInBackgroundWhenNotMovingFlag = 1;
    copyString(still->toEndEvent, sizeof still->toEndEvent, "liftUp");
    gEventList.raiseEventList("liftUp");
    // The first process() makes the raised event hold, and the second one below ends it. The
    // platform is not stepped between, so only the event can be what keeps it out of the
    // background.
    gEventList.process();
    still->renderBackground(1);
    EXPECT_EQ(still->bakedIntoBackground, 0) << "not while its event holds";
    gEventList.process();
    still->renderBackground(1);
    EXPECT_EQ(still->bakedIntoBackground, 1);
    EXPECT_EQ(still->oneShot, 0);
}

TEST_F(Platform, ZeroTravelTimesStayFinite) {
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    copyString(p->toEndEvent, sizeof p->toEndEvent, "liftUp");
    p->travelTimeToEnd = 0.0f;
    gEventList.raiseEventList("liftUp");
    step(p);
    // A zero time would make the rate a division by zero. The platform uses 1000 per second
    // instead, the same as a trip of 0.001 seconds.
    EXPECT_FLOAT_EQ(p->currentMovementRate, 1000.0f);
    step(p);
    EXPECT_EQ(p->state, PLATFORM_AT_END);
    EXPECT_EQ(p->param, 1.0f);
}

TEST_F(Platform, ManualAndRecordedCoursesGiveThePose) {
    // Both ends are at the same point, so only the turn changes: half of an angle of 1.0 gives
    // 0.5, and the location has to stay put.
    CPlatform* turn = platform(CVector(2, 0, 2), CVector(2, 0, 2), "question.kfm", CVector(0, 0, 0),
                               CVector(0, 1.0f, 0));
    turn->param = 0.5f;
    // Writing param directly does not move the platform; the pose follows only when it is computed
    // again.
    turn->updatePose();
    EXPECT_NEAR(turn->orient.y, 0.5f, TOLERANCE);
    EXPECT_FLOAT_EQ(turn->location.x, 2.0f);

    // Three frames, with the loop value set to 1 in the file.
    testhome::writeFile("data/line.pth", "// version\n1\n// len,loop\n3,1\n"
                                         "// frameList: pos(x,y,z), orient(w,x,y,z)\n"
                                         "0,0,0, 1,0,0,0\n0,0,5, 1,0,0,0\n1,2,10, 1,0,0,0\n");
    auto* course = placeAs<CPlatform>("CPlatform", "Rail", CVector(0, 0, 0));
    course->model.setModelName("question.kfm");
    copyString(course->courseFilename, sizeof course->courseFilename, "line.pth");
    // Set before setup(), which poses the platform from it: param 1 gives the last frame, (1, 2,
    // 10).
    course->param = 1.0f;
    course->setup();
    // Looping is off in the platform's course although the file asks for it.
    EXPECT_EQ(course->course.loop, 0);
    EXPECT_FLOAT_EQ(course->location.x, 1.0f);
    EXPECT_FLOAT_EQ(course->location.y, 2.0f);
    EXPECT_FLOAT_EQ(course->location.z, 10.0f);

    course->dropCourse(); // its ends become the manual poses
    EXPECT_EQ(course->courseFilename[0], 0);
    EXPECT_EQ(course->course.numFrames, 0);
    EXPECT_FLOAT_EQ(course->startPos.z, 0.0f);
    EXPECT_NEAR(course->endPos.z, 10.0f, 1e-3f);
    EXPECT_NEAR(course->endPos.y, 2.0f, 1e-3f);
}

TEST_F(Platform, AStillFrameTouchesNeitherRidersNorAttachments) {
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    copyString(p->activeSound, sizeof p->activeSound, "hum.wav");
    CMorvexActor* rider = place("CBoxActor", "Rider", CVector(0, 1, 0));
    CMorvexActor* carried = place("CBoxActor", "Carried", CVector(1, 1, 0));
    rider->floorActor = p;
    // A marker value. Overwriting it or adding to it would show, so finding 7 again proves that
    // the still frame left the rider alone.
    rider->pendingMove = CVector(7, 7, 7);
    p->attachActor(carried);
    // Moved after being attached. A platform in motion would put it back at its attached place,
    // while a still one must leave it at 5.
    carried->location.x = 5.0f;
    step(p);
    EXPECT_FLOAT_EQ(rider->pendingMove.x, 7.0f);
    EXPECT_FLOAT_EQ(carried->location.x, 5.0f);
    EXPECT_TRUE(propworld::gEffectStarts.empty());
}

TEST_F(Platform, RidersGetTheFloorMotion) {
    CPlatform* p = platform(CVector(0, 0, 0), CVector(1, 0, 0), "question.kfm", CVector(0, 0, 0),
                            CVector(0, 0.1f, 0));
    CMorvexActor* rider = place("CBoxActor", "Rider", CVector(2, 1, 3));
    // The rider has a heading of its own, so the turn it receives must be the platform's 0.1 and
    // not its resulting heading of 0.5.
    rider->orient = CVector(0, 0.4f, 0);
    rider->updateOrientation();
    rider->floorActor = p;
    p->setParam(1.0f, 100.0f);
    step(p);
    ASSERT_EQ(p->param, 1.0f);
    CVector expected;
    // The platform began at the origin without a turn, so the rider's world position is also its
    // local one. Mapping it through the new frame tells where the floor carried it.
    p->localToWorld(expected, CVector(2, 1, 3)); // the rider's old place in the new frame
    EXPECT_NEAR(rider->pendingMove.x, expected.x - 2.0f, TOLERANCE);
    EXPECT_NEAR(rider->pendingMove.y, expected.y - 1.0f, TOLERANCE);
    EXPECT_NEAR(rider->pendingMove.z, expected.z - 3.0f, TOLERANCE);
    EXPECT_NEAR(rider->pendingTurn.y, 0.1f, TOLERANCE);
    EXPECT_EQ(rider->pendingTurn.x, 0.0f);
    EXPECT_EQ(rider->pendingTurn.z, 0.0f);
    EXPECT_FLOAT_EQ(rider->location.x, 2.0f) << "the rider's own move applies the delta";
}

TEST_F(Platform, AttachedActorsKeepTheirPlaceThroughMovesAndSaves) {
    CPlatform* p = platform(CVector(0, 0, 0), CVector(3, 1, 0), "question.kfm", CVector(0, 0, 0),
                            CVector(0, 0.5f, 0));
    // Attached while the platform is at the origin and unturned, so (1, 2, 0) is both its world
    // place and its place relative to the platform.
    CMorvexActor* carried = place("CBoxActor", "Carried", CVector(1, 2, 0));
    p->attachActor(carried);
    p->attachActor(carried); // once only
    EXPECT_EQ(p->attachedCount(), 1);
    p->setParam(1.0f, 100.0f);
    step(p);
    CVector expected;
    p->localToWorld(expected, CVector(1, 2, 0));
    EXPECT_NEAR(carried->location.x, expected.x, TOLERANCE);
    EXPECT_NEAR(carried->location.y, expected.y, TOLERANCE);
    EXPECT_NEAR(carried->location.z, expected.z, TOLERANCE);
    EXPECT_NEAR(carried->orient.y, 0.5f, TOLERANCE);

    const std::string text = savedText(p);
    EXPECT_NE(text.find("1    // attachCount"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Carried\""), std::string::npos);
    auto* back = static_cast<CPlatform*>(loadBlock("CPlatform", text));
    // The block names the attached actor, and after setup() the entry points at the live actor
    // again.
    back->setup();
    ASSERT_EQ(back->attachedCount(), 1);
    EXPECT_EQ(back->attachedActors[0].actor, carried);
    // Going back to the start must return the actor to (1, 2, 0) with no turn, which only works if
    // its place relative to the platform survived the save.
    back->setParam(0.0f, 100.0f);
    step(back);
    EXPECT_NEAR(carried->location.x, 1.0f, TOLERANCE);
    EXPECT_NEAR(carried->location.y, 2.0f, TOLERANCE);
    EXPECT_NEAR(carried->orient.y, 0.0f, TOLERANCE);

    back->detachActor(carried);
    EXPECT_EQ(back->attachedCount(), 0);
}

TEST_F(Platform, TooManyAttachmentsStop) {
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    std::vector<CMorvexActor*> riders;
    // Ten riders fill the platform; the eleventh is kept for the call that must fail.
    for (int i = 0; i < 11; ++i) {
        const std::string name = "Rider" + std::to_string(i);
        riders.push_back(place("CBoxActor", name.c_str(), CVector(float(i), 1, 0)));
    }
    for (int i = 0; i < 10; ++i) p->attachActor(riders[size_t(i)]);
    EXPECT_EQ(p->attachedCount(), 10);
    const std::string ten = savedText(p);
    auto* back = static_cast<CPlatform*>(loadBlock("CPlatform", ten));
    EXPECT_EQ(back->attachedCount(), 10) << "ten are accepted";

    // The call ends in a fatal error, so it runs inside a helper that returns the error text for
    // the search.
    EXPECT_NE(testhome::fatalTextOf([&] {
                  p->attachActor(riders[10]);
              }).find("CPlatform::attachActor - too many!"),
              std::string::npos);
    std::string eleven = ten;
    const size_t count = eleven.find("10    // attachCount");
    ASSERT_NE(count, std::string::npos);
    // The count and the list are changed together, with a row for Rider10 added after Rider9. The
    // block then agrees with itself, and only the limit of ten is broken.
    eleven.replace(count, 2, "11");
    const size_t last = eleven.find("\"Rider9\"");
    const size_t lineEnd = eleven.find('\n', last);
    eleven.insert(lineEnd + 1, "\t\"Rider10\"\t\t// attach actor\n");
    EXPECT_NE(testhome::fatalTextOf([&] {
                  loadBlock("CPlatform", eleven);
              }).find("CPlatform::archive - too many attached actors."),
              std::string::npos);
}

// A character of cylinder 0 .. 2, radius 0.3, at the position.
propworld::CTestCharacter* standing(CPropWorld&, propworld::CTestCharacter* c) {
    c->sizeScale = 1.0f;
    // Without a step height the cylinder begins at the feet, which gives the span from 0 to 2.
    c->stepHeight = 0.0f;
    c->bodyHeight = 2.0f;
    c->collisionRadius = 0.3f;
    return c;
}

TEST_F(Platform, ALevelPlatformMovingDownCrushesWhatItReaches) {
    // At a rate of 10 each frame adds 0.5 to param, so the platform goes from height 3 to 1.75 and
    // then to 0.5 in two steps.
    gFrameSeconds = 0.05f;
    // The same drop is run once level and once with a slight tilt of 0.02; only the level one may
    // crush.
    for (float pitch : {0.0f, 0.02f}) {
        CPlatform* p = platform(CVector(0, 3, 0), CVector(0, 0.5f, 0), "solid.kfm",
                                CVector(pitch, 0, 0), CVector(pitch, 0, 0));
        auto* c = standing(*this, placeCharacter("Victim", CVector(0, 0, 0)));
        p->setParam(1.0f, 10.0f);
        // Halfway (1.75) the box overlaps the cylinder, but no triangle of the model lies in the
        // cylinder's top unit along the upward test segment.
        step(p);
        EXPECT_TRUE(c->harms.empty());
        step(p); // at 0.5 its upper triangles lie in the top unit of the cylinder
        if (pitch == 0.0f) {
            ASSERT_EQ(c->harms.size(), 1u);
            EXPECT_EQ(c->harms[0].kind, SHarm::eKill);
            EXPECT_EQ(c->harms[0].deathKind, 8);
        } else {
            EXPECT_TRUE(c->harms.empty()) << "a tilted platform never crushes";
        }
        // Both are removed so that the second pass does not meet the first platform or its victim,
        // which have the same names.
        forget(p);
        forget(c);
    }
}

TEST_F(Platform, APushingPlatformMovesCharactersAside) {
    CPlatform* p = platform(CVector(-1, 0, 0), CVector(0, 0, 0), "solid.kfm");
    p->pushFlag = 1;
    // With a radius of 0.3 its near side is at 0.3 on x, which the platform reaches when it
    // arrives at 0.
    auto* c = standing(*this, placeCharacter("Bystander", CVector(0.6f, 0.25f, 0.1f)));
    auto* dying = standing(*this, placeCharacter("Dying", CVector(-0.6f, 0.25f, 0)));
    dying->wasCreated = 2; // death state 2
    p->setParam(1.0f, 100.0f);
    step(p);
    // It ends at 0.85 on x, and the 0.35 in the sum is 0.05 more than its radius.
    EXPECT_NEAR(c->location.x, 0.5f + 0.35f, TOLERANCE);
    EXPECT_NEAR(c->location.y, 0.25f, TOLERANCE) << "at its own height";
    EXPECT_NEAR(c->location.z, 0.1f, TOLERANCE);
    EXPECT_TRUE(c->harms.empty());
    // As far from the platform's final centre as the other character but on the opposite side. It
    // is not moved because it is already dying.
    EXPECT_FLOAT_EQ(dying->location.x, -0.6f);
}

TEST_F(Platform, ItsBlockComesBackAndOldVersionsReadTheirKeys) {
    CPlatform* p = platform(CVector(1, 2, 3), CVector(4, 5, 6), "question.kfm", CVector(0, 0, 0),
                            CVector(0, 0.25f, 0));
    copyString(p->toEndEvent, sizeof p->toEndEvent, "up");
    copyString(p->cameraWhileMoving, sizeof p->cameraWhileMoving, "shaft");
    // Two different times, so that the version 6 read below can show travelTimeToEnd taking its 5
    // from travelTimeToStart.
    p->travelTimeToEnd = 3.0f;
    p->travelTimeToStart = 5.0f;
    // These flags are set away from the values an old block must fall back to: pushFlag 0 and
    // plotInShadowFlag 1.
    p->pushFlag = 1;
    p->recomputeFog = 1;
    p->plotInShadowFlag = 0;
    const std::string text = savedText(p);
    auto* back = static_cast<CPlatform*>(loadBlock("CPlatform", text));
    back->setup();
    // Comparing the whole text covers each saved key at once; a value lost or changed on the way
    // would differ here.
    EXPECT_EQ(savedText(back), text);
    EXPECT_FLOAT_EQ(back->endPos.z, 6.0f);

    // Version 6: no travelTimeToEnd (it takes travelTimeToStart), nothing from version 7 on.
    std::string six = text;
    const size_t toEnd = six.find("\t3    // travelTimeToEnd\n");
    ASSERT_NE(toEnd, std::string::npos) << text;
    six.erase(toEnd, std::string("\t3    // travelTimeToEnd\n").size());
    const size_t goal = six.find("\t0    // goalParam");
    const size_t close = six.find("} CPlatform");
    ASSERT_NE(goal, std::string::npos);
    // Cuts everything from goalParam up to the closing line. The camera list is saved earlier in
    // the block, so it still has to read as "shaft".
    six.erase(goal, close - goal);
    // The reader goes by this global, so it has to be set before the old block is loaded.
    gVersionCPlatform = 6;
    auto* old = static_cast<CPlatform*>(loadBlock("CPlatform", six));
    EXPECT_FLOAT_EQ(old->travelTimeToEnd, 5.0f);
    EXPECT_EQ(old->pushFlag, 0);
    EXPECT_EQ(old->plotInShadowFlag, 1);
    EXPECT_STREQ(old->cameraWhileMoving, "shaft");

    // A course platform stores no manual poses.
    copyString(p->courseFilename, sizeof p->courseFilename, "line.pth");
    EXPECT_EQ(savedText(p).find("startPos"), std::string::npos);
}

TEST_F(Platform, TheSheetListsItsRowsInOrder) {
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    const std::vector<std::string> manual = {"Model file (.kfm)",
                                             "Move to end event",
                                             "Move to start event",
                                             "Stop event",
                                             "Start sound",
                                             "Stop sound",
                                             "Active sound",
                                             "Travel time start->end (sec)",
                                             "Travel time end->start (sec)",
                                             "groundType",
                                             "course",
                                             "Editor slew mode",
                                             "state",
                                             "Paramater (0..1)",
                                             "One shot (0=no,1=yes,2=done)",
                                             "Block virtual director",
                                             "Render backgnd when not moving",
                                             "Plot as a box in shadow",
                                             "Push actor instead of killing him",
                                             "Plot in shadow flag"};
    // The full list is compared, so an added, missing or moved row fails.
    EXPECT_EQ(ownLabels(p), manual);
    p->renderInBackgroundWhenNotMovingFlag = 1;
    copyString(p->courseFilename, sizeof p->courseFilename, "line.pth");
    const std::vector<std::string> rows = ownLabels(p);
    // With a course file named and the background flag set, the slew row disappears and the camera
    // and fog rows appear once each.
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Editor slew mode"), 0);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Camera while moving : "), 1);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), "Recompute fog in background : "), 1);

    // The custom rows' texts and the state row's toggle.
    CActorPropertyList list;
    list.owner = p;
    // Back to a manual course before the list is built again, or there would be no slew row to
    // edit below.
    p->courseFilename[0] = 0;
    p->buildPropertyList(&list);
    char text[PROPERTY_VALUE_SIZE];
    for (int i = 0; i < list.count; ++i) {
        CActorProperty& row = list.entries[i];
        if (row.kind != ePropCustom) continue;
        row.display(p, &row, text);
        if (std::string(row.name) == "course") {
            EXPECT_STREQ(text, "(Manual course)");
            EXPECT_EQ(row.resetOwner, 1);
        }
        if (std::string(row.name) == "Editor slew mode") {
            EXPECT_STREQ(text, "Disabled");
            // Four edits go once round the modes and end at the text the row began with.
            for (const char* next : {"Start", "End", "Both", "Disabled"}) {
                row.customEdit(p, &row);
                row.display(p, &row, text);
                EXPECT_STREQ(text, next);
            }
        }
        if (std::string(row.name) == "state") {
            EXPECT_STREQ(text, "At start");
            row.customEdit(p, &row);
            row.display(p, &row, text);
            EXPECT_STREQ(text, "At end");
            // Toggling the state also moves the platform to that end, not just the label.
            EXPECT_FLOAT_EQ(p->location.y, 4.0f);
            // A stopped platform is at neither end, so the row shows its fallback text.
            p->state = PLATFORM_STOPPED;
            row.display(p, &row, text);
            EXPECT_STREQ(text, "WTF");
        }
    }
}

// Presses the keys (pressed once and held), runs the slew and lets them go.
void slewWith(CPlatform* p, std::initializer_list<int> keys) {
    for (int key : keys) gKeyboard->pressKey(key);
    p->slew();
    // A key left down would act in the next call too; Shift, for example, would still lengthen the
    // step taken with Alt.
    for (int key : keys) gKeyboard->releaseKey(key);
}

constexpr int KEY_Y = 21, KEY_CTRL = 29, KEY_SHIFT = 42, KEY_COMMA = 51, KEY_PERIOD = 52,
              KEY_ALT = 56, KEY_HOME = 327, KEY_PAD8 = 72;

TEST_F(Platform, TheEditorSlewMovesThePosesAndStepsAlongTheCourse) {
    // The path is 4 units long, so a step of one unit changes param by 1 / 4 = 0.25.
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 0, 4));
    slewWith(p, {KEY_PERIOD}); // one unit of the path: a quarter
    EXPECT_FLOAT_EQ(p->param, 0.25f);
    EXPECT_FLOAT_EQ(p->location.z, 1.0f);
    // Four times 0.25 on top of 0.25 would be 1.25, which is held at 1.
    slewWith(p, {KEY_PERIOD, KEY_SHIFT});
    EXPECT_FLOAT_EQ(p->param, 1.0f) << "Shift steps four times as far (clamped)";
    // Alt shortens the step to a quarter, 0.25 / 4 = 0.0625, and the comma key goes back towards
    // the start.
    slewWith(p, {KEY_COMMA, KEY_ALT});
    EXPECT_FLOAT_EQ(p->param, 1.0f - 0.0625f);

    // Y cycles the modes; the start mode flies the start pose alone.
    slewWith(p, {KEY_Y});
    EXPECT_EQ(p->editorSlewMode, PLATFORM_SLEW_START);
    slewWith(p, {KEY_PAD8});
    EXPECT_GT(p->startPos.z, 0.0f);
    EXPECT_FLOAT_EQ(p->endPos.z, 4.0f);
    // Three more presses finish the cycle, so the slew mode is off again for the part below.
    for (int32_t mode : {PLATFORM_SLEW_END, PLATFORM_SLEW_BOTH, PLATFORM_SLEW_NONE}) {
        slewWith(p, {KEY_Y});
        EXPECT_EQ(p->editorSlewMode, mode);
    }

    // Ctrl+Home puts both poses at the platform.
    p->location = SLocation4D{3, 1, 2, 0};
    p->orient = CVector(0, 0.5f, 0);
    // The angles were written by hand, so the orientation is rebuilt from them before the slew
    // copies the pose.
    p->updateOrientation();
    slewWith(p, {KEY_CTRL, KEY_HOME});
    EXPECT_FLOAT_EQ(p->startPos.x, 3.0f);
    EXPECT_FLOAT_EQ(p->endPos.z, 2.0f);
    CVector angles;
    p->endOrient.getAngles(angles);
    EXPECT_NEAR(angles.y, 0.5f, TOLERANCE);
}

TEST_F(Platform, ItsExtractLinesNameTheModelAndTheCourse) {
    CPlatform* p = platform(CVector(0, 0, 0), CVector(0, 4, 0));
    copyString(p->courseFilename, sizeof p->courseFilename, "line.pth");
    const std::string path = testhome::hostFile("extract.txt");
    std::FILE* out = DEBUG_FOPEN(path.c_str(), "wt");
    ASSERT_NE(out, nullptr);
    p->addFilesToExtractList(out);
    // Closed before the file is read back, so that buffered text has been written out.
    DEBUG_FCLOSE(out);
    const std::string text = testhome::readFile("extract.txt");
    // Position 0 means that the model must be the first line; the course line may follow anywhere,
    // but has to start a line of its own.
    EXPECT_EQ(text.find("MODELS\\question.kfm\n"), 0u) << text;
    EXPECT_NE(text.find("\ndata\\line.pth\n"), std::string::npos) << text;
}

} // namespace
