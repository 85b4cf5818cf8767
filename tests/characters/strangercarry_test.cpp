// strangercarry_test.cpp - the player character's carrying on its rig: the pick-up search and its
// refusals, the arm's reach, placing on destinations and putting down on free floor, the release,
// the model floor offset, the toss's velocity and preview, the grip table and reaching.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/stranger.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "props/actordestination.h"
#include "props/boxactor.h"
#include "props/lightactor.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"
#include "tests/support/strangerrig.h"
#include "tests/weapons/weapontest.h"
#include "weapons/dynamite.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"
#include "weapons/weapon.h"

// Drives the player character through picking up, putting down, placing, tossing and gripping, and
// judges each by the desired motion state, the pending action, the pick-up timer and the console
// text. The fixture resets the shared globals around each test, and hero() and thing() then fill
// the world. A start call such as startPickup or tryPlaceOrPutDown only chooses a motion and a
// pending action; the object changes hands when motion signal 3 arrives, which the tests send
// themselves. Distances are set just inside and just outside a limit, so a changed limit shows up
// as a failed case.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float PI = 3.14159265f;

// Replaces sound playing during the tests, so no sound device is needed. The handle is 1 for each
// call.
SfxHandle quiet(const void*, const char*, const CVector&) { return SfxHandle(1); }

// Zeroes the whole text and moves the write position back to the start. A message left by an
// earlier case would otherwise satisfy a later search through consoleText().
void clearConsole() {
    std::memset(gConsole->text, 0, sizeof gConsole->text);
    gConsole->line = gConsole->column = 0;
}

// Joins the rows from top to bottom with nothing between them, so a search also matches a message
// that runs on from one row into the next.
std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

// An object of a chosen pick-up kind and handling flags with a unit box (0..1 high), of the
// crate class; it records how it was dropped.
class CThing : public chartest::CTestItem {
public:
    // Ignores who is asking, so kind alone decides the offer. The search test uses 3 for a small
    // item, 1 for an ammo box, 4 for a crate and 0 for something the hero may not take.
    int getPickupType(CMorvexActor*) override { return kind; }
    int getStickShape() override { return handling; }
    int getCollisionType(SCollisionInfo&) override { return 0; }
    // The base of the box lies at the object's position. Several expected numbers rest on this: an
    // object at y 2.1 has its centre at 2.6, and its top is 1 above its position.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box.minimum = CVector(-0.5f, 0.0f, -0.5f);
        box.maximum = CVector(0.5f, 1.0f, 0.5f);
        return box;
    }
    // Records the release and moves nothing. A null velocity is stored as zero, so the size of
    // drops counts the releases, but a plain put-down looks the same as a toss with zero velocity.
    void dropAt(const CVector* velocity) override {
        carrier = nullptr;
        drops.push_back(velocity ? *velocity : CVector(0, 0, 0));
    }
    int kind = 3;
    int handling = 0;
    std::vector<CVector> drops;
};

// A weapon of a chosen hold type.
class CHeld : public CWeapon {
public:
    // The hold type is what toss and grip are chosen by in these tests: 3 for dynamite, 1 for the
    // shotgun and 0 for the pistol.
    explicit CHeld(int32_t hold) { holdType = hold; }
};

// Compares the twelve elements one by one under a single tolerance. A failure names its row and
// column and the rest are still compared.
void expectXformNear(const CXform& a, const CXform& b, float tolerance) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tolerance) << r << "," << c;
}

class StrangerCarry : public testing::Test {
protected:
    // The rig is written here, before a test calls hero(), whose setup() needs it. The fixed seed
    // makes random choices repeat from run to run, and the cleared actor list keeps objects of an
    // earlier test out of the pick-up search.
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        strangerrig::write();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        gFrameSeconds = 0.05f;
        setSimRandomSeed(7);
        setSoundPlayAtTestHook(quiet);
        *gGame = CGame();
        gSet.actors.clear();
        clearConsole();
    }
    // Pointers go before the objects they point to: gSet.actors and the hero table are emptied
    // first, because deleteAllActors() would leave both with dangling entries. The skeletons are
    // freed after the actors whose model instances use them.
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        gSet.actors.clear();
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        *gGame = CGame();
        freeAllSkeletons();
        clearConsole();
    }
    // The hero at the origin facing +z, standing with empty hands.
    CStranger* hero() {
        // Name and position are set before the actor is added and set up. Floor height and ground
        // contact are filled in by hand because no step has run to find them. The hero goes into
        // gSit and the hero table but not into gSet.actors, where thing() puts the objects.
        CStranger* s = new (__FILE__, __LINE__) CStranger();
        copyString(s->name, sizeof s->name, "hero");
        s->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        gSit->addActor(s);
        s->setup();
        s->floorHeight = 0.0f;
        s->onGround = 1;
        s->modelInstance.setMotion(STRANGER_STATE_STAND, 0.0f);
        gHeros[0] = s;
        gHeroCount = 1;
        return s;
    }
    // Makes an object of class T and enters it in both gSit and gSet.actors, so both lists must be
    // emptied together. Further arguments go to T's constructor, which means the heading has to be
    // written out before them: thing<CHeld>("stick", at, 0.0f, 3) has heading 0 and hold type 3.
    // It does not call setup().
    template <typename T = CThing, typename... Args>
    T* thing(const char* name, const CVector& at, float heading = 0.0f, Args... args) {
        T* t = new (__FILE__, __LINE__) T(args...);
        copyString(t->name, sizeof t->name, name);
        t->setPosition(at, CVector(0, heading, 0));
        gSit->addActor(t);
        gSet.actors.add(t);
        return t;
    }
    // Puts the right hand's object in hand at once.
    static void holdRight(CStranger& s, CMorvexActor* item) {
        // Hand index 1 is the right hand. Standing is set again afterwards so that the start call
        // under test begins from the standing motion, whatever the pick-up left behind.
        s.pickupObjectNow(1, item, 0.0f);
        s.modelInstance.setMotion(STRANGER_STATE_STAND, 0.0f);
    }
};

// Runs the search once for each case with a single object about, so a refusal can only come from
// that object's kind, place or heading.
TEST_F(StrangerCarry, ThePickUpSearchChoosesByKindSideDistanceAndOrder) {
    struct SCase {
        const char* what;
        int kind;
        CVector at;
        float heading;
        const char* line;  // console line of the start; "" refused
        int32_t state;
    };
    // The hero stands at the origin facing +z. An object at z 2 with heading 0 faces the same way
    // and has the hero behind it; heading PI turns its front to him. The sideways limit for a
    // crate lies between 0.8 and 1.2, and a crate 2.5 up is lifted with state 24 instead of 23.
    const SCase cases[] = {
        {"small item on the ground", 3, CVector(0.5f, 0, 2), 0.0f, "Picking up it off ground", 19},
        {"ammo box from behind", 1, CVector(0, 0, 2), 0.0f, "Rummaging it", 27},
        {"ammo box from its front", 1, CVector(0, 0, 2), PI, "", -1},
        {"crate 0.8 sideways", 4, CVector(0.8f, 0, 2), 0.0f, "Picking up heavy it crate", 23},
        {"crate 1.2 sideways", 4, CVector(1.2f, 0, 2), 0.0f, "", -1},
        {"crate on a shelf", 4, CVector(0, 2.5f, 2), 0.0f, "Picking up heavy it shelf", 24},
        {"too far ahead", 3, CVector(0, 0, 4.1f), 0.0f, "", -1},
        {"too high", 3, CVector(0, 7.6f, 2), 0.0f, "", -1},
        {"not for this taker", 0, CVector(0, 0, 2), 0.0f, "", -1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new hero for each case, since a started pick-up leaves an object chosen and an action
        // pending, and that alone would refuse the next start.
        CStranger* s = hero();
        CThing* t = thing("it", c.at, c.heading);
        t->kind = c.kind;
        clearConsole();
        const int started = s->startPickup("!CBodyPart");
        // An empty line marks a refusal: its first character is the terminator, so 0 is expected.
        EXPECT_EQ(started, c.line[0] ? 1 : 0);
        if (started) {
            EXPECT_EQ(s->objectToPickUp, t);
            EXPECT_EQ(s->modelInstance.desiredState, c.state);
            EXPECT_NE(consoleText().find(c.line), std::string::npos) << consoleText();
            EXPECT_FLOAT_EQ(s->pickupTimer, 4.0f);
            EXPECT_EQ(s->actionPending, STRANGER_PENDING_PICKUP);
        } else {
            EXPECT_EQ(s->objectToPickUp, nullptr);
            // A refused search must leave the timer at 0, or the next try would have to wait
            // although nothing was picked up.
            EXPECT_FLOAT_EQ(s->pickupTimer, 0.0f);
        }
        // Both lists are emptied, or the next case's search would still find this object.
        // gSet.actors only borrows the pointers, so it goes first.
        gSet.actors.clear();
        gSit->deleteAllActors();
    }
}

TEST_F(StrangerCarry, OfTwoEquallyNearTheLaterWinsAndTheClassExpressionFilters) {
    CStranger* s = hero();
    // Both objects are sqrt(1 + 4), about 2.24, from the hero, one on each side. With the
    // distances equal, the order in the actor list decides, and the one added later is chosen.
    thing("first", CVector(1, 0, 2));
    CThing* second = thing("second", CVector(-1, 0, 2));
    // The expression names the class to accept, and a leading exclamation mark turns it round.
    // Neither object is a body part, so the plain name finds nothing and the negated one finds
    // both.
    EXPECT_EQ(s->startPickup("CBodyPart"), 0) << "no body part about";
    ASSERT_EQ(s->startPickup("!CBodyPart"), 1);
    EXPECT_EQ(s->objectToPickUp, second);
    // Once one is chosen, no other start.
    EXPECT_EQ(s->startPickup("!CBodyPart"), 0);
}

TEST_F(StrangerCarry, AnObjectBeyondTheArmsReachIsNotPickedUp) {
    CStranger* s = hero();
    thing("shelfitem", CVector(0, 2.1f, 2)); // box centre 2.6 high
    // The arm is measured between these two bones, so moving the hand bone alone changes its
    // length.
    const int32_t shoulderBone = gStrangerShared.bones[eStrangerRUpperArm];
    const int32_t handBone = gStrangerShared.bones[eStrangerRHand];
    const CVector shoulder = s->modelInstance.getBoneOrigin(shoulderBone);
    const float dy = shoulder.y - 2.6f, dz = shoulder.z - 2.0f;
    // The way from the shoulder to the centre of the object's box, which is at x 0, y 2.6, z 2.
    // The hand is then put straight below the shoulder at this distance plus a margin. If the way
    // were 3, an arm of 5.1 would be refused and one of 4.9 accepted, so the limit on the
    // difference lies between 1.9 and 2.1.
    const float toObject = std::sqrt(shoulder.x * shoulder.x + dy * dy + dz * dz);
    // The arm 2.1 longer than the way to the object: out of reach.
    s->modelInstance.boneTransforms[handBone].setTranslation(
        CVector(shoulder.x, shoulder.y - toObject - 2.1f, shoulder.z));
    EXPECT_EQ(s->startPickup("!CBodyPart"), 0);
    EXPECT_NE(consoleText().find("shelfitem out of reach - canceling pickup"), std::string::npos)
        << consoleText();
    EXPECT_EQ(s->objectToPickUp, nullptr);
    // The refusal started no wait, which is why the second try below can succeed without a step in
    // between.
    EXPECT_FLOAT_EQ(s->pickupTimer, 0.0f);
    // 1.9 longer: within reach, at waist level.
    s->modelInstance.boneTransforms[handBone].setTranslation(
        CVector(shoulder.x, shoulder.y - toObject - 1.9f, shoulder.z));
    EXPECT_EQ(s->startPickup("!CBodyPart"), 1);
    // An object whose base is 2.1 up gets state 21, where a small item on the ground gets 19.
    EXPECT_EQ(s->modelInstance.desiredState, 21);
}

TEST_F(StrangerCarry, ThePickUpWaitsFourSecondsAfterAPutDown) {
    CStranger* s = hero();
    CThing* held = thing("held", CVector(0, 0, 0));
    holdRight(*s, held);
    // The put-down is only started here: the object stays in the hand until the signal arrives.
    ASSERT_EQ(s->tryPlaceOrPutDown(), 1);
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_PUT_DOWN);
    EXPECT_EQ(s->modelInstance.desiredState, 20);
    // Signal 3 lets go of the object: the hand is emptied, the pending action is cleared and
    // dropAt() is called once.
    s->handleMotionSignal(3);
    EXPECT_EQ(s->carryHands[1].item, nullptr);
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_NONE);
    ASSERT_EQ(held->drops.size(), 1u);
    thing("another", CVector(0, 0, 2));
    // 31 steps of 0.125 s make 3.875 s, and the single step further down completes 4 s. 0.125 is
    // exact in binary, so the sum has no rounding error that could move the limit by a step.
    for (int i = 0; i < 31; ++i) s->step(0.125f);
    // Stepping may change the motion. Standing is set again so that the timer is the only thing
    // left that can refuse the pick-up.
    s->modelInstance.setMotion(STRANGER_STATE_STAND, 0.0f);
    EXPECT_EQ(s->startPickup("!CBodyPart"), 0) << "3.875 s after the release";
    s->step(0.125f);
    s->modelInstance.setMotion(STRANGER_STATE_STAND, 0.0f);
    EXPECT_EQ(s->startPickup("!CBodyPart"), 1) << "4 s after the release";
}

// Each case builds its own floor and obstacles and asks for one put-down of a carried crate.
TEST_F(StrangerCarry, PuttingDownNeedsFreeFloorAndNoCrateNearby) {
    struct SCase {
        const char* what;
        float crateAt; // z of another crate (0: none)
        float wallAt;  // z of a wall (0: none)
        float dropAt;  // z beyond which the floor lies 1.5 lower (0: flat)
        int result;
    };
    // The start point is 1 ahead of the object (held at the hero's place): z = 1.
    const SCase cases[] = {{"free", 0.0f, 0.0f, 0.0f, 1},
                           {"crate 1.9 away", 2.9f, 0.0f, 0.0f, 0},
                           {"crate 2.1 away", 3.1f, 0.0f, 0.0f, 1},
                           {"wall 1.2 beyond", 0.0f, 2.2f, 0.0f, 0},
                           {"a step down of 1.5", 0.0f, 0.0f, 1.5f, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The world is rebuilt for each case, so a wall or a lower floor from one case cannot
        // refuse the next.
        querytest::resetWorld([&] {
            if (c.dropAt > 0.0f) {
                // Two floors meeting at z = dropAt: the near one at height 0 and the far one at
                // -1.5. With dropAt 1.5 the edge is only 0.5 beyond the start point.
                chartest::addRect(0.0f, -60.0f, 60.0f, -60.0f, c.dropAt);
                chartest::addRect(-1.5f, -60.0f, 60.0f, c.dropAt, 60.0f);
            } else {
                chartest::addRect(0.0f, -60.0f, 60.0f, -60.0f, 60.0f);
            }
            if (c.wallAt > 0.0f) chartest::addWall(c.wallAt, -10.0f, 10.0f);
        });
        CStranger* s = hero();
        CThing* held = thing("held", CVector(0, 0, 0));
        held->kind = 4;
        // Kind 0 means that this crate cannot be taken itself. It still blocks the put-down, so
        // the check for crates nearby does not depend on an object being on offer.
        if (c.crateAt > 0.0f) thing("crate", CVector(0, 0, c.crateAt))->kind = 0;
        holdRight(*s, held);
        // Together with kind 4 this gives the hero a crate in both arms. The put-down then uses
        // state 25, where the light object of the test above uses 20.
        s->layerActionIndex = STRANGER_CRATE_ACTION;
        EXPECT_EQ(s->tryPlaceOrPutDown(), c.result);
        if (c.result) {
            EXPECT_EQ(s->modelInstance.desiredState, 25);
            // The wait already begins when the put-down starts, before signal 3 has released
            // anything.
            EXPECT_FLOAT_EQ(s->pickupTimer, 4.0f);
        } else {
            EXPECT_EQ(s->actionPending, STRANGER_PENDING_NONE);
        }
        // No signal 3 is sent here, so the crate is still in the hand in each case. The hand is
        // emptied before the actors are deleted so that the hero keeps no pointer to a deleted
        // crate.
        s->carryHands[1].item = nullptr;
        gSet.actors.clear();
        gSit->deleteAllActors();
    }
}

TEST_F(StrangerCarry, AHeavyObjectIsPlacedOnTheDestinationAhead) {
    CStranger* s = hero();
    CThing* crate = thing("crate", CVector(0, 0, 0));
    crate->kind = 4;
    holdRight(*s, crate);
    s->layerActionIndex = STRANGER_CRATE_ACTION;
    // A destination for another object first, then one too far, then the one that fits.
    CActorDestination* other = thing<CActorDestination>("other", CVector(0, 1, 2));
    // Meant for the hero and not for the crate, so it must be passed over although it lies at the
    // same place as the right one.
    other->destActor = s;
    // Belongs to the crate but lies 3.5 ahead, beyond the reach for placing; the fitting one is 2
    // ahead.
    CActorDestination* far = thing<CActorDestination>("far", CVector(0, 1, 3.5f));
    far->destActor = crate;
    // The heading of 0.7 differs from the crate's own 0, which shows later that the crate takes
    // over the destination's heading as well as its position.
    CActorDestination* dest = thing<CActorDestination>("dest", CVector(0, 1, 2), 0.7f);
    dest->destActor = crate;
    ASSERT_EQ(s->tryPlaceOrPutDown(), 1);
    EXPECT_EQ(s->modelInstance.desiredState, 26);
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_PLACE);
    // The hands' target: the destination raised by the box's height.
    EXPECT_NEAR(s->carryPoint.y, 2.0f, 1e-5f);
    EXPECT_NEAR(s->carryPoint.z, 2.0f, 1e-5f);
    // The signal carries out the placing. The crate's origin ends at the destination's y of 1, not
    // at the carry point's y of 2, because the carry point was raised to the top of the box for
    // the hands.
    s->handleMotionSignal(3);
    EXPECT_EQ(s->carryHands[1].item, nullptr);
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_NONE);
    EXPECT_NEAR(crate->location.x, 0.0f, 1e-5f);
    EXPECT_NEAR(crate->location.y, 1.0f, 1e-5f);
    EXPECT_NEAR(crate->location.z, 2.0f, 1e-5f);
    EXPECT_NEAR(crate->orient.y, 0.7f, 1e-5f);
    // The arms leave the crate pose as soon as the crate is placed.
    EXPECT_EQ(s->layerActionIndex, 0);
}

TEST_F(StrangerCarry, ALightObjectIsPlacedWithTheDeltaLine) {
    CStranger* s = hero();
    CThing* cup = thing("cup", CVector(0, 0, 0));
    holdRight(*s, cup);
    CActorDestination* dest = thing<CActorDestination>("dest", CVector(0.5f, 1, 2));
    dest->destActor = cup;
    ASSERT_EQ(s->tryPlaceOrPutDown(), 1);
    // A light object uses state 22, where the crate above used 26; the pending action is the same
    // for both.
    EXPECT_EQ(s->modelInstance.desiredState, 22);
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_PLACE);
    // Hero and cup are both at the origin, so the delta printed equals the destination's own
    // position.
    EXPECT_NE(consoleText().find("Delta to dest : 0.50,1.00,2.00"), std::string::npos)
        << consoleText();
    EXPECT_NEAR(s->usePosition.z, 2.0f, 1e-5f);
}

TEST_F(StrangerCarry, TheModelFloorOffsetIsTheTopAboveTheWidestVertex) {
    testhome::writeFile("models/floorbox.kfm", "");
    CKeyFramedModel m;
    m.allocate(4, 0, 0, 1, 1);
    m.parts[0].vertexCount = 4;
    // Model positions count 256 to the unit. The highest vertex is at 768 / 256 = 3. The widest is
    // the second, 512 from the axis, at height 256 / 256 = 1. The offset is 3 - 1 = 2.
    const int32_t vertices[4][3] = {{0, 0, 0}, {512, 256, 0}, {-256, 768, 0}, {100, 700, 256}};
    for (int v = 0; v < 4; ++v)
        for (int k = 0; k < 3; ++k) m.positions[v * 3 + k] = vertices[v][k];
    m.computeBounds();
    m.saveText("models\\floorbox.kfm");
    CBoxActor* box = static_cast<CBoxActor*>(createActor("CBoxActor"));
    copyString(box->name, sizeof box->name, "box");
    gSit->addActor(box);
    box->model.setModelName("floorbox.kfm");
    box->setup();
    EXPECT_FLOAT_EQ(CStranger::modelFloorOffset(box), 2.0f);
    // An object that is not a model actor of this sort has no vertices to measure and gets 0.
    CThing plain;
    EXPECT_FLOAT_EQ(CStranger::modelFloorOffset(&plain), 0.0f);
}

TEST_F(StrangerCarry, TheTossLaunchesAlongTheRightArmAndPreviewsItsArc) {
    CStranger* s = hero();
    // A quarter turn sends the hero's forward axis along the world's x axis. A velocity left in
    // the hero's own axes would show up in z and fail the checks below.
    s->setPosition(CVector(0, 0, 0), CVector(0, PI * 0.5f, 0));
    CThing* ball = thing("ball", CVector(0, 0, 0));
    // Handling flag 4 is what allows the throw; the next test shows that an object without it is
    // refused.
    ball->handling = 4;
    holdRight(*s, ball);
    ASSERT_EQ(s->startToss(), 1);
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_TOSS);
    EXPECT_FLOAT_EQ(s->tossPower, 10.0f);
    // With the power set to 40 and the arm level, the velocity in the hero's axes is exactly (0,
    // 0, 40), and only the turn to world axes is left to check.
    s->tossPower = 40.0f;
    s->rightAim.pitch = 0.0f;
    CVector expected;
    s->rotateToWorld(expected, CVector(0, 0, 40));
    const CVector v = s->tossVelocity();
    EXPECT_NEAR(v.x, expected.x, 1e-4f);
    EXPECT_NEAR(v.y, expected.y, 1e-4f);
    EXPECT_NEAR(v.z, expected.z, 1e-4f);
    EXPECT_NEAR(std::fabs(v.x), 40.0f, 1e-3f) << "turned with the hero's heading";
    // Not aimed yet: no arc.
    EXPECT_FLOAT_EQ(s->drawTossPreview(), -1.0f);
    // Aimed (pose 6 reached): the arc down to the floor under the set's gravity.
    s->layerActionIndex = 6;
    s->layerBlend = 1.0f;
    // The launch is level, so the fall alone sets the time: sqrt(2 * 4 / 32) = 0.5 s from a height
    // of 4.
    ball->setPosition(CVector(0, 4, 0), CVector(0, 0, 0));
    const float time = s->drawTossPreview();
    EXPECT_NEAR(time, 0.5f, 0.05f) << "4 units down at gravity 32";
    // The throw drops it with the velocity, in the hero's axes.
    s->throwHeldItem();
    // One entry only: the throw must release the object once.
    ASSERT_EQ(ball->drops.size(), 1u);
    EXPECT_NEAR(ball->drops[0].x, expected.x, 1e-3f);
    EXPECT_NEAR(ball->drops[0].z, expected.z, 1e-3f);
}

TEST_F(StrangerCarry, OnlyDynamiteOrAThrowableStartsAToss) {
    CStranger* s = hero();
    CHeld* stick = thing<CHeld>("stick", CVector(0, 0, 0), 0.0f, 3);
    // Dynamite is tossed from the weapon slot, with nothing carried in the right hand.
    s->weapon = stick;
    ASSERT_EQ(s->startToss(), 1);
    CThing* plain = thing("plain", CVector(0, 0, 0));
    // The dynamite would allow the toss by itself, so it is taken away before the plain object is
    // tried.
    s->weapon = nullptr;
    holdRight(*s, plain);
    EXPECT_EQ(s->startToss(), 0) << "an object without the throw flag";
}

TEST_F(StrangerCarry, TheGripTable) {
    CStranger* s = hero();
    CXform a, b;
    // Each grip is given as three angles followed by an offset from the hand bone.
    a.set(CVector(0.53949f, -0.23585f, -0.41237f), CVector(0.1916f, 2.2981f, 0.96962f));
    b.set(CVector(0.40292f, 0.09501f, 0.26139f), CVector(-0.41443f, 0.93426f, 1.83791f));
    CHeld* shotgun = thing<CHeld>("shotgun", CVector(0, 0, 0), 0.0f, 1);
    s->layerActionIndex = 2; // from the empty hands to the coat pocket (pose 3)
    s->layerBlend = 1.0f;
    // During layer action 2 the shotgun's grip depends on the blend: at 1 it is the first
    // transform, at 0 the second.
    expectXformNear(s->gripTransform(1, shotgun), a, 1e-5f);
    s->layerBlend = 0.0f;
    expectXformNear(s->gripTransform(1, shotgun), b, 1e-5f);
    // Dynamite has one grip.
    CHeld* stick = thing<CHeld>("stick", CVector(0, 0, 0), 0.0f, 3);
    CXform d;
    d.set(CVector(0.23834f, -0.06568f, 0.03351f), CVector(-0.74373f, 0.69349f, -0.80835f));
    expectXformNear(s->gripTransform(1, stick), d, 1e-5f);
    // Another weapon: mirrored between the hands.
    CHeld* pistol = thing<CHeld>("pistol", CVector(0, 0, 0), 0.0f, 0);
    // The same weapon has opposite x offsets in the two hands, 0.523 in the right and -0.523 in
    // the left.
    EXPECT_NEAR(s->gripTransform(1, pistol).getTranslation().x, 0.523f, 1e-5f);
    EXPECT_NEAR(s->gripTransform(0, pistol).getTranslation().x, -0.523f, 1e-5f);
    // A plain object: its origin 0.4 beside the hand bone.
    CThing* plain = thing("plain", CVector(0, 0, 0));
    EXPECT_NEAR(s->gripTransform(0, plain).getTranslation().x, -0.4f, 1e-6f);
    EXPECT_NEAR(s->gripTransform(1, plain).getTranslation().x, 0.4f, 1e-6f);
    // A flashlight: a quarter turn, held at 0.7 min + 0.3 max along its length.
    weapontest::writeBoxModel("flashlit.kfm", 1, 0.5f, 1.0f);
    CLightActor* torch = static_cast<CLightActor*>(createActor("CLightActor"));
    copyString(torch->name, sizeof torch->name, "torch");
    gSit->addActor(torch);
    torch->lightType = LIGHT_TYPE_FLASHLIGHT;
    torch->setup();
    CBoundingBox3D box;
    torch->getBoundingBox(box);
    // The point of the torch that must end up in the hand: the middle of its cross-section, three
    // tenths of the way along z. A box from -1 to 1 would give -0.7 + 0.3 = -0.4.
    const CVector handle((box.minimum.x + box.maximum.x) * 0.5f,
                         (box.minimum.y + box.maximum.y) * 0.5f,
                         0.7f * box.minimum.z + 0.3f * box.maximum.z);
    const CXform torchGrip = s->gripTransform(1, torch);
    CVector at, along;
    torchGrip.transformPoint(at, handle);
    // The handle lands 0.4 beside the bone, where a plain object in the right hand has its origin.
    EXPECT_NEAR(at.x, 0.4f, 1e-5f);
    EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    EXPECT_NEAR(at.z, 0.0f, 1e-5f);
    torchGrip.rotateVector(along, CVector(0, 0, 1));
    // The torch's length runs along z in its model and along x in the hand. The absolute value
    // accepts either direction.
    EXPECT_NEAR(std::fabs(along.x), 1.0f, 1e-5f) << "a quarter turn about the second axis";
    // A light of no carried kind stops.
    const std::string text = testhome::fatalTextOf([&] {
        // The message contains the light's name, so the name is changed together with the type.
        // The call ends in a fatal stop, which is why it runs inside fatalTextOf().
        copyString(torch->name, sizeof torch->name, "Custom");
        torch->lightType = LIGHT_TYPE_CUSTOM;
        s->gripTransform(1, torch);
    });
    EXPECT_NE(text.find("Don't know how to carry light Custom"), std::string::npos) << text;
}

TEST_F(StrangerCarry, ACrateSitsBetweenTheHandsBelowThemByItsHeight) {
    CStranger* s = hero();
    CThing* crate = thing("crate", CVector(0, 0, 0));
    crate->kind = 4;
    holdRight(*s, crate);
    s->layerActionIndex = STRANGER_CRATE_ACTION;
    const CVector l = s->modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerLHand]);
    const CVector r = s->modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerRHand]);
    const CXform x = s->getCarryObjToBodyXForm(1);
    const CVector t = x.getTranslation();
    EXPECT_NEAR(t.x, (l.x + r.x) * 0.5f, 1e-5f);
    // The 1.0 is the height of the box: the hands are level with its top and its origin hangs that
    // far below the point midway between them.
    EXPECT_NEAR(t.y, (l.y + r.y) * 0.5f - 1.0f, 1e-5f);
    EXPECT_NEAR(t.z, (l.z + r.z) * 0.5f + 0.333f, 1e-5f);
    // A crate lifted from its front faces the hero, so its own forward axis has to come out as -z
    // in his body's axes.
    s->crateFromFront = 1;
    CVector ahead;
    s->getCarryObjToBodyXForm(1).rotateVector(ahead, CVector(0, 0, 1));
    EXPECT_NEAR(ahead.z, -1.0f, 1e-5f) << "a half turn when lifted from its front";
}

TEST_F(StrangerCarry, ReachingTurnsTheRightArmByTheStatesWeight) {
    CStranger* s = hero();
    const int32_t upper = gStrangerShared.bones[eStrangerRUpperArm];
    // The point the arm reaches for; it is set by hand because no pick-up was started.
    s->carryPoint = CVector(1.0f, 0.5f, 2.0f);
    s->modelInstance.setMotion(19, 0.0f);
    s->modelInstance.computePose();
    const CQuat before = s->modelInstance.boneRotations[upper];
    s->reachByState();
    const CQuat atStart = s->modelInstance.boneRotations[upper];
    // A quaternion and its negative are the same rotation, so the absolute values of w are
    // compared.
    EXPECT_NEAR(std::fabs(before.w), std::fabs(atStart.w), 1e-6f) << "frame 0: no weight";
    s->modelInstance.setMotion(19, 24.0f);
    // reachByState() turns the bone in the pose already computed. The pose is therefore computed
    // anew before each call, or the turns would add up.
    s->modelInstance.computePose();
    s->reachByState();
    // w is the cosine of half the angle, so a value under 0.999 means a turn of more than about 5
    // degrees.
    EXPECT_LT(std::fabs(s->modelInstance.boneRotations[upper].w), 0.999f)
        << "frame 24: the full turn toward the object";
    // Outside the reaching states nothing turns.
    s->modelInstance.setMotion(STRANGER_STATE_STAND, 0.0f);
    s->modelInstance.computePose();
    const CQuat standing = s->modelInstance.boneRotations[upper];
    s->reachByState();
    EXPECT_FLOAT_EQ(s->modelInstance.boneRotations[upper].w, standing.w);
}

} // namespace
