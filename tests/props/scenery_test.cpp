// scenery_test.cpp - the passive scenery: the background actor's dormancy and drawing, the
// barrier's choice of whom it blocks, the ladder's sizing and riding, the light cone's
// conditions and box, and their stored blocks.
#include "tests/scene/scenerig.h"

#include <cmath>
#include <string>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/strutil.h"
#include "props/backgroundactor.h"
#include "props/barrier.h"
#include "props/ladder.h"
#include "props/lightcone.h"
#include "props/slewkeys.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "tests/support/propworld.h"
#include "tests/support/vectornear.h"

using propworld::CPropWorld;
using vectortest::expectNear;

namespace {

// The tests write to globals that outlive their actors: the current actor, the lighting override,
// the editing flag and the held keys. Teardown resets these whether or not the test that ran
// touched them, so an expectation that fails halfway can't leave a key down for the next test.
class Scenery : public CPropWorld {
protected:
    void TearDown() override {
        // Cleared before the base teardown, so that no global still points at a test's actor while
        // the world is taken down.
        gCurrentActor = nullptr;
        gSet.lightingOverride = 0;
        gSit->editing = 0;
        gKeyboard->releaseKey(SLEW_KEY_CTRL);
        gKeyboard->releaseKey(SLEW_KEY_A);
        CPropWorld::TearDown();
    }
};

TEST_F(Scenery, ABackgroundActorWithoutCollisionIsDormantAndShowsOnlyInTheBackground) {
    auto* candle = placeAs<CBackgroundActor>("CBackgroundActor", "Candle", CVector(0, 0, 0));
    EXPECT_STREQ(candle->model.modelName, "candle.kfm");
    // The default name has been checked by now, so the model is swapped before setup() runs and
    // the rest of the test works on solid.kfm.
    candle->model.setModelName("solid.kfm");
    candle->setup();
    EXPECT_EQ(candle->noProcess, 1);
    EXPECT_EQ(candle->collisionExempt, 1);
    SCollisionInfo shape;
    EXPECT_EQ(candle->getCollisionType(shape), 0);
    EXPECT_EQ(candle->render(), 0) << "the game sees it only in the background";

    // The flag takes effect through setup(), which is why it runs a second time: noProcess and
    // collisionExempt both go from 1 back to 0.
    candle->collideWithMe = 1;
    candle->setup();
    EXPECT_EQ(candle->noProcess, 0);
    EXPECT_EQ(candle->collisionExempt, 0);
    EXPECT_EQ(candle->getCollisionType(shape), 1);
    EXPECT_EQ(shape.keyFramedModelInstancePtr, &candle->model) << "its own triangles collide";
}

// A camera that answers every box test with "visible".
class COpenCamera : public CMorvexCamera {
public:
    int isBoxVisible(const int32_t (*)[3]) override { return 1; }
};

// Counts the pixels whose packed colour isn't zero. Anything drawn in pure black counts as unlit,
// so a model has to show some colour to be noticed.
int litPixels(scenerig::CScreen& screen) {
    int lit = 0;
    for (uint32_t p : screen.rgb()) lit += p != 0;
    return lit;
}

TEST_F(Scenery, ABackgroundActorDrawsIntoTheBackgroundOnlyOutsideTheEditor) {
    scenerig::CScreen screen(64, 48, 32);
    gSet.lightingOverride = 1; // the model's own texture colours
    COpenCamera camera;
    camera.init(48);
    scenerig::place(camera, CVector(0, 1, -4), CVector(0.2f, 0, 0));
    auto* candle = placeAs<CBackgroundActor>("CBackgroundActor", "Candle", CVector(0, 0, 0));
    candle->model.setModelName("question.kfm");
    candle->setup();
    camera.beginScene(0);
    // Two cases that must leave the screen black share this scene: argument 0 outside the editor,
    // then argument 1 inside it. The one count after the scene covers both, so a failure doesn't
    // tell which of them drew.
    candle->renderBackground(0);
    gSit->editing = 1;
    candle->renderBackground(1);
    camera.endScene();
    EXPECT_EQ(litPixels(screen), 0) << "not while editing, nor outside a rebuild";
    // The remaining case, argument 1 with the editor off, needs a scene of its own because the
    // first was closed before its pixels were counted.
    gSit->editing = 0;
    camera.beginScene(0);
    candle->renderBackground(1);
    camera.endScene();
    gSet.lightingOverride = 0;
    // More than 20 of the 64 * 48 = 3072 pixels is a loose bound: it proves that something was
    // drawn, not what it looks like.
    EXPECT_GT(litPixels(screen), 20);
}

TEST_F(Scenery, ABarrierBlocksOnlyTheListedClassesAndRaysPass) {
    auto* barrier = placeAs<CBarrier>("CBarrier", "Gate", CVector(0, 0, 0));
    CMorvexActor* hero = place("CStranger", "Hero", CVector(5, 0, 0));
    CMorvexActor* monster = place("CZombie", "Zombie", CVector(-5, 0, 0));
    barrier->setup();
    SCollisionInfo ordinary, ray;
    ray.rayType = 1;
    // The query's argument doesn't say who is asking. The barrier goes by gCurrentActor, so that
    // has to be set before getCollisionType() is called.
    gCurrentActor = monster;
    EXPECT_EQ(barrier->getCollisionType(ordinary), 1) << "an empty list blocks everyone";
    // The list names CHero, while the actor it blocks below was placed as a CStranger, so a match
    // doesn't depend on the placed class's own name.
    copyString(barrier->effectClassNameList, sizeof barrier->effectClassNameList, "CHero");
    EXPECT_EQ(barrier->getCollisionType(ordinary), 0);
    gCurrentActor = hero;
    EXPECT_EQ(barrier->getCollisionType(ordinary), 1);
    // The hero is still the current actor and was blocked a line earlier, so this 0 comes from the
    // ray type alone.
    EXPECT_EQ(barrier->getCollisionType(ray), 0);
    CBoundingBox3D box;
    barrier->getBoundingBox(box);
    // The box is centred on the barrier across its width: half of the default 5 to each side gives
    // 0 - 5 / 2 = -2.5.
    EXPECT_FLOAT_EQ(box.minimum.x, -2.5f);
    EXPECT_FLOAT_EQ(box.maximum.y, 5.1f);
}

TEST_F(Scenery, ABarrierIsSizedWithTheSlewKeys) {
    auto* barrier = placeAs<CBarrier>("CBarrier", "Gate", CVector(0, 0, 0));
    // Half a second a frame makes large steps: the first slew() leaves a height of 2.5 and the
    // second runs into the lower limit. The keys stay down between the two calls, and a held key
    // goes on shrinking the barrier.
    gFrameSeconds = 0.5f;
    gKeyboard->pressKey(SLEW_KEY_CTRL);
    gKeyboard->pressKey(SLEW_KEY_A);
    barrier->slew();
    EXPECT_FLOAT_EQ(barrier->size.y, 2.5f);
    barrier->slew();
    EXPECT_FLOAT_EQ(barrier->size.y, 0.5f) << "at least 0.5";
    EXPECT_FLOAT_EQ(barrier->size.x, 5.0f);
}

TEST_F(Scenery, ALadderSlewedToThreePointSixEndsFourHigh) {
    auto* ladder = placeAs<CLadder>("CLadder", "Ladder", CVector(0, 0, 0));
    EXPECT_STREQ(ladder->model.modelName, "null.kfm");
    // slew() corrects sizes even with no key held: the height of 3.6 becomes the whole number 4
    // and the depth of 0.7 becomes 0.
    ladder->ladderSize = CVector(2.0f, 3.6f, 0.7f);
    ladder->slew();
    EXPECT_FLOAT_EQ(ladder->ladderSize.y, 4.0f);
    EXPECT_FLOAT_EQ(ladder->ladderSize.z, 0.0f);
    gKeyboard->pressKey(SLEW_KEY_CTRL);
    gKeyboard->pressKey(SLEW_KEY_A);
    // The height moves by one whole unit for a press, 4 - 1 = 3. The next call finds the same keys
    // still down and must change nothing.
    ladder->slew();
    EXPECT_FLOAT_EQ(ladder->ladderSize.y, 3.0f);
    ladder->slew();
    EXPECT_FLOAT_EQ(ladder->ladderSize.y, 3.0f) << "a held key is one press";
}

TEST_F(Scenery, ALadderRidesItsMasterAtItsOffset) {
    CMorvexActor* cart = place("CBoxActor", "Cart", CVector(5, 0, 5));
    auto* ladder = placeAs<CLadder>("CLadder", "Ladder", CVector(6, 1, 5));
    ladder->masterActor = cart;
    // Stores where the ladder stands relative to its master: (6, 1, 5) - (5, 0, 5) = (1, 1, 0). It
    // has to run after masterActor is set and before the cart moves, or the offset would be
    // measured from the wrong place.
    ladder->updateOffset();
    // The quarter turn matters: a ladder that merely added its offset would end at (11, 1, 0),
    // whereas the expected point is the offset turned along with the cart.
    cart->setPosition(CVector(10, 0, 0), CVector(0, float(M_PI / 2), 0));
    ladder->process();
    CVector expected;
    cart->localToWorld(expected, CVector(1, 1, 0));
    expectNear(ladder->position(), expected, 1e-4f);
    EXPECT_NEAR(ladder->orient.y, float(M_PI / 2), 1e-4f);
    // Told of the cart's deletion, the ladder must drop its pointer, since process() would
    // otherwise go on following an actor that is gone.
    ladder->actorDeleted(cart);
    EXPECT_EQ(ladder->masterActor, nullptr);
}

TEST_F(Scenery, ALightConeWithBothConditionsFlipsEveryFrame) {
    auto* cone = placeAs<CLightCone>("CLightCone", "Beam", CVector(0, 0, 0));
    copyString(cone->onEvent, sizeof cone->onEvent, "lit");
    copyString(cone->offEvent, sizeof cone->offEvent, "dark");
    cone->setup();
    // While the cone is on the off condition decides, and while it is off the on condition does.
    // With both raised it therefore goes 0, 1, 0, 1 from its lit start.
    for (int expected : {0, 1, 0, 1}) {
        // Both events are raised again before each step, as they don't last beyond it: the extra
        // step after the loop finds neither and leaves the state at 1.
        gEventList.raiseEventList("lit");
        gEventList.raiseEventList("dark");
        step(cone);
        EXPECT_EQ(cone->state, expected);
    }
    step(cone);
    EXPECT_EQ(cone->state, 1) << "no condition: it stays";
    CBoundingBox3D box;
    cone->getBoundingBox(box);
    // The half-width is measured at the far end, 18 / 56 * 6 or about 1.93, and is the same on x
    // and y. The length of 6 gives the box its depth.
    EXPECT_FLOAT_EQ(box.maximum.x, 18.0f / 56.0f * 6.0f);
    EXPECT_FLOAT_EQ(box.minimum.y, -18.0f / 56.0f * 6.0f);
    EXPECT_FLOAT_EQ(box.maximum.z, 6.0f);
    EXPECT_EQ(cone->drawLate, 1);
}

TEST_F(Scenery, TheBlocksKeepTheirFields) {
    auto* cone = placeAs<CLightCone>("CLightCone", "Beam", CVector(0, 0, 0));
    cone->fov = 30.0f;
    cone->state = 0;
    copyString(cone->offEvent, sizeof cone->offEvent, "dark");
    auto* coneBack = static_cast<CLightCone*>(loadBlock("CLightCone", savedText(cone)));
    EXPECT_FLOAT_EQ(coneBack->fov, 30.0f);
    EXPECT_EQ(coneBack->state, 0);
    EXPECT_STREQ(coneBack->offEvent, "dark");

    auto* barrier = placeAs<CBarrier>("CBarrier", "Gate", CVector(0, 0, 0));
    barrier->addToPathGrid = 0;
    copyString(barrier->effectClassNameList, sizeof barrier->effectClassNameList, "CHero");
    auto* barrierBack = static_cast<CBarrier*>(loadBlock("CBarrier", savedText(barrier)));
    EXPECT_EQ(barrierBack->addToPathGrid, 0);
    EXPECT_STREQ(barrierBack->effectClassNameList, "CHero");

    // The cart must be in the world when the ladder's block is loaded, because the link comes back
    // as a pointer to this same actor.
    CMorvexActor* cart = place("CBoxActor", "Cart", CVector(5, 0, 5));
    auto* ladder = placeAs<CLadder>("CLadder", "Ladder", CVector(5, 2, 5));
    ladder->masterActor = cart;
    ladder->groundType = 3;
    auto* ladderBack = static_cast<CLadder*>(loadBlock("CLadder", savedText(ladder)));
    EXPECT_EQ(ladderBack->masterActor, cart);
    EXPECT_EQ(ladderBack->groundType, 3);
    // The test doesn't call updateOffset(), yet the loaded ladder has its offset from the cart:
    // (5, 2, 5) - (5, 0, 5) = (0, 2, 0).
    expectNear(ladderBack->offsetPosition, CVector(0, 2, 0), 1e-5f);

    auto* candle = placeAs<CBackgroundActor>("CBackgroundActor", "Candle", CVector(0, 0, 0));
    candle->collideWithMe = 1;
    candle->groundType = 4;
    auto* candleBack =
        static_cast<CBackgroundActor*>(loadBlock("CBackgroundActor", savedText(candle)));
    EXPECT_EQ(candleBack->collideWithMe, 1);
    EXPECT_EQ(candleBack->groundType, 4);
}

} // namespace
