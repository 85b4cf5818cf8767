// setframe_test.cpp - the set's frame: the actors' priority passes, the frame time 0, the
// dynamic and point lights actors register, the spot lights' events and "moon" lights, a turned
// actor's matrix, the renderer lights' limits, and which lights each camera sees.
#include "tests/sets/setscene.h"

#include <gmock/gmock.h>

#include <deque>

#include "actors/eventlist.h"
#include "tests/support/testhome.h"

using setscene::callLog;
using setscene::CRecordingActor;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Tests hand the global set pointers to actors and lights on their own stack, so the set is
// emptied again after each test, before the next one can follow a pointer to an object that is
// gone.
class SetFrame : public testing::Test {
protected:
    // resetSet leaves the frame time at 0, with which processActors runs no actor, so a test that
    // wants a step calls slamDT itself. The call log is one static vector for the whole process
    // and would otherwise keep the calls of earlier tests.
    void SetUp() override {
        setscene::resetSet();
        callLog().clear();
        gEventList.init();
    }
    void TearDown() override {
        setscene::resetSet();
        gEventList.init();
    }
};

// A set with a screen, the room, one camera over the floor and the given lights made.
class SetFrameScene : public SetFrame {
protected:
    // The base part must come first: resetSet drops the camera count to 0 and resets each camera
    // record, so a camera set before it would be lost.
    void SetUp() override {
        SetFrame::SetUp();
        testhome::clearProgramFolder();
        setscene::buildRoom();
        setscene::setCamera(0, "framecam", CVector(0, 8, -6), CVector(0.45f, 0, 0));
    }
    // A member, so it is made before SetUp runs and outlives TearDown.
    scenerig::CScreen screen{160, 120, 32};
};

// Of the six priorities only 50 and 100 may run: b (50) goes first, then a and c, which tie at 100
// and keep the order they were added in. The actors at -1000000, 999999 and 1000000 must log
// nothing.
TEST_F(SetFrame, PriorityPassesRunLowestFirstInListOrder) {
    struct SCase {
        const char* name;
        int32_t priority;
    };
    const SCase cases[] = {{"a", 100},     {"b", 50},       {"c", 100},
                           {"low", -1000000}, {"top", 999999}, {"over", 1000000}};
    // The set keeps pointers to these actors. A deque leaves its elements in place as it grows at
    // the end, where a vector would move them and leave the set with stale pointers.
    std::deque<CRecordingActor> actors;
    for (const SCase& c : cases) {
        actors.emplace_back(c.name);
        actors.back().processPriority = c.priority;
        gSet.actors.add(&actors.back());
    }
    gGame->slamDT(0.05f);
    gSet.processActors();
    EXPECT_THAT(callLog(), ElementsAre("b.process", "a.process", "c.process"));
    // The index must match the list position for the actors that were not processed too.
    for (int32_t i = 0; i < gSet.actors.count; ++i) EXPECT_EQ(gSet.actors.actors[i]->setListIndex, i);
    EXPECT_EQ(gCurrentActor, nullptr);
}

TEST_F(SetFrame, FrameTimeZeroProcessesNothingButEmptiesTheLightLists) {
    CRecordingActor actor("a");
    gSet.actors.add(&actor);
    CMorvexLight lamp(16, 16);
    gSet.addDynamicLight(&lamp);
    SPointLight point;
    point.strength = 300;
    gSet.addPointLight(point);
    // Both lists must hold something first, or the zero counts after the pass would prove nothing.
    // The strength of 300 gets the point light past the lower limit of 256.
    ASSERT_EQ(dynamicCount, 1);
    ASSERT_EQ(pointLightCount, 1);
    gGame->slamDT(0.0f);
    gSet.processActors();
    EXPECT_TRUE(callLog().empty());
    EXPECT_EQ(dynamicCount, 0);
    EXPECT_EQ(pointLightCount, 0);
}

TEST_F(SetFrame, DynamicLightsKeepOneOfEachAndRefuseAFifth) {
    CMorvexLight lamps[5] = {{8, 8}, {8, 8}, {8, 8}, {8, 8}, {8, 8}};
    gSet.addDynamicLight(&lamps[0]);
    gSet.addDynamicLight(&lamps[0]);
    EXPECT_EQ(dynamicCount, 1);
    // A disabled light is refused without a report. It is enabled again below so that the loop can
    // add lamps 1 to 3 next to lamp 0, which makes four.
    lamps[1].enabled = 0;
    gSet.addDynamicLight(&lamps[1]);
    EXPECT_EQ(dynamicCount, 1);
    lamps[1].enabled = 1;
    for (int i = 1; i < 4; ++i) gSet.addDynamicLight(&lamps[i]);
    EXPECT_EQ(dynamicCount, 4);
    gSet.addDynamicLight(&lamps[3]); // already listed: no fifth
    EXPECT_EQ(dynamicCount, 4);
    // The fifth light ends the process with exit code 1, so the call runs in a forked child and
    // the test's own process goes on.
    const testhome::SChildRun run = testhome::runForked([&] {
        gSet.addDynamicLight(&lamps[4]);
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("Too many dynamic lights!"));
}

TEST_F(SetFrame, PointLightsBelowStrength256AndPast100AreDropped) {
    SPointLight weak, strong;
    weak.strength = 255;
    strong.strength = 256;
    gSet.addPointLight(weak);
    EXPECT_EQ(pointLightCount, 0);
    // The same light is added 101 times: point lights are not checked for duplicates as dynamic
    // ones are, and the one past the limit is dropped without stopping the program.
    for (int i = 0; i < 101; ++i) gSet.addPointLight(strong);
    EXPECT_EQ(pointLightCount, MAX_POINT_LIGHTS);
    // Deferred lights carry the mirror number; none while the mission is edited.
    gRenderer->setViewSlot(2);
    gSet.queueDeferredPointLight(strong);
    // Covers the case outside mirrors, and also puts the slot back, which resetSet does not do.
    gRenderer->setViewSlot(0);
    gSet.queueDeferredPointLight(strong);
    ASSERT_EQ(deferredCount, 2);
    EXPECT_EQ(deferredList[0].mirror, 2);
    EXPECT_EQ(deferredList[1].mirror, 0);
    gSit->editing = 1;
    gSet.queueDeferredPointLight(strong);
    EXPECT_EQ(deferredCount, 2);
}

// The actor adds 0.5 to its heading inside process(), so its matrix is right only if the set
// rebuilds it after that call. The expected matrix is made from the heading the actor ends with.
TEST_F(SetFrame, TurnedActorGetsItsMatrixRebuilt) {
    CRecordingActor actor("turner");
    actor.turn = true;
    gSet.actors.add(&actor);
    gGame->slamDT(0.05f);
    gSet.processActors();
    CMatrix expected;
    expected.setRotation(actor.orient);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(actor.matrix.m[r][c], expected.m[r][c]);
    // Guards against a pass with an actor that never turned, whose matrix would match anyway.
    EXPECT_NE(actor.orient.y, 0.0f);
}

TEST_F(SetFrameScene, EventsSwitchSpotLightsAndMoonLightsFollowTheHero) {
    setscene::setLight(0, "lamp", eSpotLight, CVector(0, 12, 8), scenerig::LOOK_DOWN);
    setscene::setLight(1, "MoonBeam", eSpotLight, CVector(0, 12, 20), scenerig::LOOK_DOWN);
    gSet.initScene();
    ASSERT_EQ(masterSpotCount, 2);
    CMorvexLight& lamp = *masterSpotList[0];
    CMorvexLight& moon = *masterSpotList[1];

    // Starts the lamp switched off so that the "lampon" event has a change to make; the event
    // names are the light's name followed by "on" or "off".
    lamp.enabled = 0;
    gEventList.setPersistentEvent("lampon", 1);
    gSet.process();
    EXPECT_EQ(lamp.enabled, 1);
    gEventList.setPersistentEvent("lampoff", 1); // both hold: off wins
    gSet.process();
    EXPECT_EQ(lamp.enabled, 0);

    // Going 1, 0, 1 shows the light following the flag both ways, including coming back on after
    // it was switched off.
    for (int outside : {1, 0, 1}) {
        gSet.heroOutsideDirectorBoxes = outside;
        gSet.process();
        EXPECT_EQ(moon.enabled, outside);
    }
}

TEST_F(SetFrameScene, InitSceneMakesOneLightPerSpotLightWithStaticShadows) {
    setscene::setLight(0, "omni", eOmniLight, CVector(0, 5, 5), CVector(0, 0, 0));
    setscene::setLight(1, "lamp", eSpotLight, CVector(0, 12, 8), scenerig::LOOK_DOWN);
    gSet.initScene();
    // The omni light gets no renderer light, so the spot light in record 1 becomes entry 0 of the
    // master list: the two indices need not agree.
    ASSERT_EQ(masterSpotCount, 1);
    const CMorvexLight& lamp = *masterSpotList[0];
    EXPECT_STREQ(lamp.name, "lamp");
    // The floor lies 12 units below: the shadow depth holds it.
    const uint16_t centre = lamp.depthImage[32 * 64 + 32];
    // Depths are stored in 1/256 units, so 12 units read as about 3072. The texel is row 32,
    // column 32 of the 64 x 64 map, straight below the lamp.
    EXPECT_NEAR(centre / 256.0, 12.0, 0.5);
    EXPECT_EQ(gSet.currentCamera, -1);
    EXPECT_EQ(gSet.cameras[0].directorGroup, -1);
    gSet.resetLights();
    EXPECT_EQ(masterSpotCount, 0);
    EXPECT_EQ(masterSpotList[0], nullptr);
}

// A second initScene without resetLights in between is fatal. Each case runs in a child of its
// own, so the lights made in the first never reach the parent or the second child.
TEST_F(SetFrameScene, InitSceneStopsOnALeakAndOnA97thSpotLight) {
    setscene::setLight(0, "lamp", eSpotLight, CVector(0, 12, 8), scenerig::LOOK_DOWN);
    const testhome::SChildRun leak = testhome::runForked([] {
        gSet.initScene();
        gSet.initScene();
        return 0;
    });
    EXPECT_EQ(leak.exitCode, 1);
    EXPECT_THAT(leak.err,
                HasSubstr("CMorvexSet::initScene - Memory leakage detected in masterSpotList"));

    for (int i = 0; i < 97; ++i) {
        C3DSLight& light = setscene::setLight(i, "many", eSpotLight, CVector(0, 12, 8),
                                              scenerig::LOOK_DOWN);
        light.sizeX = light.sizeY = 8;
    }
    const testhome::SChildRun many = testhome::runForked([] {
        gSet.initScene();
        return 0;
    });
    EXPECT_EQ(many.exitCode, 1);
    EXPECT_THAT(many.err, HasSubstr("CMorvexSet::initScene - Too many spotlights!"));
}

TEST_F(SetFrameScene, LightVisibilityFromTheCamera) {
    // Aimed at the floor in view; aimed at the floor behind the camera; two of one name.
    setscene::setLight(0, "ahead", eSpotLight, CVector(0, 10, 10), scenerig::LOOK_DOWN);
    setscene::setLight(1, "behind", eSpotLight, CVector(0, 10, -30), scenerig::LOOK_DOWN);
    C3DSLight& omni = setscene::setLight(2, "omni", eOmniLight, CVector(0, 5, -100),
                                         CVector(0, 0, 0));
    omni.attenEnd = 0.0f;
    setscene::setLight(3, "twin", eSpotLight, CVector(0, 10, -30), scenerig::LOOK_DOWN);
    setscene::setLight(4, "twin", eSpotLight, CVector(-4, 10, 14), scenerig::LOOK_DOWN);
    C3DSLight& nearOmni = setscene::setLight(5, "near", eOmniLight, CVector(2, 2, 12),
                                             CVector(0, 0, 0));
    nearOmni.attenEnd = 2.0f;
    C3DSLight& farOmni = setscene::setLight(6, "far", eOmniLight, CVector(0, 2, -40),
                                            CVector(0, 0, 0));
    farOmni.attenEnd = 2.0f;
    gSet.precomuputeLightVisibility(-1);

    EXPECT_EQ(masterSpotCount, 0); // made for the run and destroyed again
    EXPECT_EQ(gRaytrace.drawMode, 0);
    // Points at the live records, so the later checks see what the second visibility run writes.
    const C3DSLight* lights = gSet.lights;
    EXPECT_EQ(lights[0].visible[0], 1);
    EXPECT_LT(lights[0].box[0].x0, lights[0].box[0].x1);
    EXPECT_LT(lights[0].box[0].y0, lights[0].box[0].y1);
    EXPECT_EQ(lights[1].visible[0], 0);
    // With attenEnd 0 this omni light counts as visible even 94 units behind the camera, and its
    // box stays empty.
    EXPECT_EQ(lights[2].visible[0], 1);
    EXPECT_EQ(lights[2].box[0].x0, 0);
    EXPECT_EQ(lights[2].box[0].x1, 0);
    // The twins share a name but not a result: visibility is kept for each record, not looked up
    // by name.
    EXPECT_EQ(lights[3].visible[0], 0);
    EXPECT_EQ(lights[4].visible[0], 1);
    EXPECT_EQ(lights[5].visible[0], 1);
    EXPECT_EQ(lights[6].visible[0], 0);
    // One light alone: the others keep what they had.
    gSet.lights[0].visible[0] = 7;
    // The 7 planted in light 0 is a value neither outcome writes, so it survives only if the run
    // for light 1 leaves the other records alone.
    gSet.precomuputeLightVisibility(1);
    EXPECT_EQ(lights[0].visible[0], 7);
    EXPECT_EQ(lights[1].visible[0], 0);
    // The camera's box of what it sees reaches the back wall.
    EXPECT_GT(gSet.cameras[0].boxMax.z, 20.0f);
}

} // namespace
