// strangeraction_test.cpp - the player character's action button on its rig: a drawn weapon, the
// door kinds with the toolkit's error box, the pick-up after a door that did not move, levers,
// climbing ladders up and down with their side, facing and depth tests and the slide onto them,
// and holding an operable actor or a reflector.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/stranger.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "props/ladder.h"
#include "props/lever.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/dialogs.h"
#include "tests/support/strangerrig.h"
#include "weapons/gore.h"
#include "weapons/shot.h"

// Places a hero and a few actors in an otherwise empty set and checks which use the action button
// finds for them. handleActionButton() runs the door search first and, when no door move results,
// goes on to things to pick up and to levers; a press that is used clears controls.fire. The
// ladder, operable and reflector calls are made directly, with the time passed by hand. Actors are
// known to both gSit, which deletes them, and gSet.actors, so that list has to be emptied first.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float PI = 3.14159265f;

// Drops the sound but returns a non-zero handle, as if it were playing.
SfxHandle quiet(const void*, const char*, const CVector&) { return SfxHandle(1); }

void clearConsole() {
    std::memset(gConsole->text, 0, sizeof gConsole->text);
    gConsole->line = gConsole->column = 0;
}

std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

// A player whose door search answers a chosen move kind (and door).
class CDoorPlayer : public CStranger {
public:
    // Replaces the search in front of the hero with a fixed answer. It sets doorToOpen as a side
    // effect, even to null, and the counter shows whether the button got as far as looking for a
    // door.
    int doorMoveInFront() override {
        ++searches;
        doorToOpen = door;
        return move;
    }
    int move = 0;
    CMorvexActor* door = nullptr;
    int searches = 0;
};

// A small object to pick up, of the crate class.
class CThing : public chartest::CTestItem {
public:
    int getPickupType(CMorvexActor*) override { return 3; }
    int getCollisionType(SCollisionInfo&) override { return 0; }
    // One unit wide and deep, rising one unit from its origin.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box.minimum = CVector(-0.5f, 0.0f, -0.5f);
        box.maximum = CVector(0.5f, 1.0f, 0.5f);
        return box;
    }
};

// A reflector held by whoever took it, turning as offered while it accepts.
class CMirror : public chartest::CTestItem {
public:
    void getReflectorInfo(SReflectorInfo& info) override {
        info.held = 1;
        info.holder = holder;
        info.spanMin = 2.0f;
        info.spanMax = 0.0f;
        // Two pairs, upper limit first, that leave a tenth of a radian to either side.
        info.bounds[0] = 0.1f;
        info.bounds[1] = -0.1f;
        info.bounds[2] = 0.1f;
        info.bounds[3] = -0.1f;
    }
    // The offer is noted even when it is refused, but the mirror turns only if it accepts.
    int reflectBeam(CVector& angles, const SPlayerControls*) override {
        offered = angles;
        if (accept) orient = angles;
        return accept;
    }
    void detachBeam(CMorvexActor*) override { holder = nullptr; }
    CMorvexActor* holder = nullptr;
    int accept = 1;
    CVector offered{0, 0, 0};
};

class StrangerAction : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        strangerrig::write();
        gEventList.init();
        gGore->reset();
        gFrameSeconds = 0.05f;
        setSimRandomSeed(7);
        setSoundPlayAtTestHook(quiet);
        *gGame = CGame();
        gSet.actors.clear();
        clearConsole();
    }
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        // The list holds pointers to actors that gSit deletes below, so it is emptied before them.
        gSet.actors.clear();
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        *gGame = CGame();
        freeAllSkeletons();
        clearConsole();
    }
    // The hero starts in the stand motion, which the door search needs. The floor is set to the
    // hero's own height, so one placed at 10 for a ladder's top is on the ground there.
    template <typename T = CDoorPlayer>
    T* hero(const CVector& at = CVector(0, 0, 0), float heading = 0.0f) {
        T* s = new (__FILE__, __LINE__) T();
        copyString(s->name, sizeof s->name, "hero");
        s->setPosition(at, CVector(0, heading, 0));
        gSit->addActor(s);
        s->setup();
        s->floorHeight = at.y;
        s->onGround = 1;
        s->modelInstance.setMotion(STRANGER_STATE_STAND, 0.0f);
        gHeros[0] = s;
        gHeroCount = 1;
        return s;
    }
    // Enters the actor in both lists. gSit owns it, so a test that deletes its actors early must
    // clear gSet.actors too.
    template <typename T>
    T* actor(const char* name, const CVector& at, float heading = 0.0f) {
        T* t = new (__FILE__, __LINE__) T();
        copyString(t->name, sizeof t->name, name);
        t->setPosition(at, CVector(0, heading, 0));
        gSit->addActor(t);
        gSet.actors.add(t);
        return t;
    }
};

TEST_F(StrangerAction, WithAWeaponDrawnTheButtonOnlyFires) {
    CDoorPlayer* s = hero();
    // A door and an object are both on offer, so an untouched search count and a null
    // objectToPickUp show that the drawn weapon stops the button before either.
    s->move = 4;
    actor<CThing>("thing", CVector(0, 0, 2));
    s->gunsDrawn = 1;
    s->controls.fire = 1;
    s->handleActionButton(0.05f);
    EXPECT_EQ(s->searches, 0);
    EXPECT_EQ(s->objectToPickUp, nullptr);
    EXPECT_EQ(s->controls.fire, 1) << "the control stays held";
    // Nothing pending or no button: nothing at all.
    s->gunsDrawn = 0;
    // The button is still down from above, so here it is the pending action alone that holds
    // everything back.
    s->actionPending = STRANGER_PENDING_STASH;
    s->handleActionButton(0.05f);
    EXPECT_EQ(s->searches, 0);
}

TEST_F(StrangerAction, TheDoorKinds) {
    struct SCase {
        int move;
        bool door;         // doorToOpen set by the search
        const char* box;   // "" none
        int32_t state;     // requested; -1 none
        int32_t pending;
        bool pickedUp;
    };
    // Kind 0 lets the press go on to the pick-up, even when a door was set and a box is shown
    // first. Kind 1 uses the press up without a pick-up. Kinds 2 to 5 request a door motion, with
    // 2 and 3 sharing state 28, and leave the door pending.
    const SCase cases[] = {
        {0, false, "", -1, STRANGER_PENDING_PICKUP, true},
        {0, true, "eDoorMoveNone returned by checkDoorOpen, but doorToOpen = gate", -1,
         STRANGER_PENDING_PICKUP, true},
        {1, true, "eDoorMoveNone returned by checkDoorOpen, but doorToOpen = gate", -1,
         STRANGER_PENDING_NONE, false},
        {1, false, "", -1, STRANGER_PENDING_NONE, false},
        {2, true, "", 28, STRANGER_PENDING_DOOR, false},
        {3, true, "", 28, STRANGER_PENDING_DOOR, false},
        {4, true, "", 29, STRANGER_PENDING_DOOR, false},
        {5, true, "", 30, STRANGER_PENDING_DOOR, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.move << " " << c.door);
        CDoorPlayer* s = hero();
        chartest::CTestItem* gate = actor<chartest::CTestItem>("gate", CVector(0, 0, 3));
        CThing* thing = actor<CThing>("thing", CVector(0, 0, 2));
        s->move = c.move;
        s->door = c.door ? gate : nullptr;
        s->controls.fire = 1;
        dialogs::CDialogDriver driver;
        if (c.box[0]) driver.on(c.box, "enter");
        s->handleActionButton(0.05f);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        if (!c.box[0]) {
            EXPECT_TRUE(driver.shown().empty());
        }
        EXPECT_EQ(s->searches, 1);
        EXPECT_EQ(s->controls.fire, 0) << "the press is consumed";
        EXPECT_EQ(s->actionPending, c.pending);
        if (c.state >= 0) {
            EXPECT_EQ(s->modelInstance.desiredState, c.state);
        }
        EXPECT_EQ(s->objectToPickUp, c.pickedUp ? thing : nullptr);
        // The references are dropped before the actors behind them are deleted.
        s->doorToOpen = nullptr;
        s->objectToPickUp = nullptr;
        gSet.actors.clear();
        gSit->deleteAllActors();
    }
}

TEST_F(StrangerAction, TheDoorIsOnlyTriedStandingOrWalking) {
    CDoorPlayer* s = hero();
    s->move = 4;
    // State 42 is the climbing motion. The button is pressed and a door is on offer, yet the
    // search is not even made.
    s->modelInstance.setMotion(42, 0.0f);
    s->controls.fire = 1;
    s->handleActionButton(0.05f);
    EXPECT_EQ(s->searches, 0);
}

TEST_F(StrangerAction, ALeverAheadIsPulledWithEmptyHands) {
    // The search answers 0 with no door, so the press passes on to the lever.
    CDoorPlayer* s = hero();
    CLever* lever = actor<CLever>("lever", CVector(0, 0, 1.5f));
    s->controls.fire = 1;
    s->handleActionButton(0.05f);
    EXPECT_EQ(s->leverToPull, lever);
    EXPECT_EQ(s->lastLever, lever);
    EXPECT_EQ(s->modelInstance.desiredState, 31);
    EXPECT_EQ(s->controls.fire, 0);
}

// A ladder 2 wide at the origin facing +z; the hero 2 in front of it, facing it.
TEST_F(StrangerAction, LaddersAreClimbedFromInFrontWithinTheirSideAndFacing) {
    struct SCase {
        const char* what;
        float side;    // the hero's x
        float turn;    // off the ladder's axis
        int result;
    };
    // The ladder's edge is at x = 1, so 1.5 is half a unit beside it and 2.5 is one and a half.
    // The limit for the side lies between those two, and the limit for the facing between 10 and
    // 20 degrees.
    const SCase cases[] = {{"in front", 0.0f, 0.0f, 1},
                           {"0.5 beside its edge", 1.5f, 0.0f, 1},
                           {"1.5 beside its edge", 2.5f, 0.0f, 0},
                           {"10 degrees off", 0.0f, 0.1745329f, 1},
                           {"20 degrees off", 0.0f, 0.3490659f, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // From z = 2 the hero has to look along -z to face the ladder, hence the half turn.
        CDoorPlayer* s = hero(CVector(c.side, 0, 2), PI + c.turn);
        CLadder* ladder = actor<CLadder>("ladder", CVector(0, 0, 0));
        clearConsole();
        EXPECT_EQ(s->tryClimbLadder(), c.result);
        if (c.result) {
            EXPECT_EQ(s->ladderToClimb, ladder);
            EXPECT_EQ(s->modelInstance.desiredState, 42);
            EXPECT_FLOAT_EQ(s->slideTime, 1.0f);
            EXPECT_NEAR(s->slideOffset.x, -c.side, 1e-4f) << "to the ladder's stand point";
            EXPECT_NE(consoleText().find("Climbing ladder ladder"), std::string::npos);
            // In a second the hero stands at the ladder.
            s->slideOntoLadder(0.5f);
            // Two halves use up the slide time of 1 second. A hero who began at x = 1.5 has then
            // moved by the whole offset of -1.5, while z stays at 2.
            s->slideOntoLadder(0.5f);
            EXPECT_NEAR(s->location.x, 0.0f, 1e-4f);
            EXPECT_NEAR(s->location.z, 2.0f, 1e-4f);
            EXPECT_FLOAT_EQ(s->slideTime, 0.0f);
        } else {
            EXPECT_EQ(s->ladderToClimb, nullptr);
        }
        s->ladderToClimb = nullptr;
        gSet.actors.clear();
        gSit->deleteAllActors();
    }
}

TEST_F(StrangerAction, ALadderIsClimbedDownFromBehindItsTop) {
    // Level with the ladder's top, behind it and looking the way the ladder faces, which is why
    // the printed dot product is 1.
    CDoorPlayer* s = hero(CVector(0, 10, -2), 0.0f);
    CLadder* ladder = actor<CLadder>("ladder", CVector(0, 0, 0));
    EXPECT_EQ(s->tryClimbLadder(), 0) << "the foot is far below";
    ASSERT_EQ(s->tryDescendLadder(), 1);
    EXPECT_EQ(s->ladderToDescend, ladder);
    EXPECT_EQ(s->modelInstance.desiredState, 43);
    EXPECT_NE(consoleText().find("Ladder dot : 1.000000"), std::string::npos) << consoleText();
    // From z = -2 a slide of 0.5 ends at -1.5.
    EXPECT_NEAR(s->slideOffset.z, 0.5f, 1e-4f) << "to 1.5 behind the top";
    EXPECT_NEAR(s->slideOffset.y, 0.0f, 1e-4f);
    // With something in hand no ladder is taken.
    CThing* thing = actor<CThing>("thing", CVector(0, 10, 0));
    s->pickupObjectNow(1, thing, 0.0f);
    // The refused try also clears the reference that the successful one had set.
    EXPECT_EQ(s->tryDescendLadder(), 0);
    EXPECT_EQ(s->ladderToDescend, nullptr);
    s->dropCarriedItem(1, nullptr);
}

TEST_F(StrangerAction, AnOperableIsHeldWhileAheadAndTheButtonIsHeld) {
    CDoorPlayer* s = hero();
    // The wheel lies about 0.46 radians to the side. One step of 0.05 seconds turns the hero by
    // about 0.157, so the full rate can be measured before the heading is reached.
    chartest::CTestItem* wheel = actor<chartest::CTestItem>("wheel", CVector(1, -2, 2));
    s->pushedObject = wheel;
    s->controls.fire = 1;
    const float before = s->orient.y;
    s->holdOperable(0.05f);
    EXPECT_EQ(s->pushedObject, wheel);
    EXPECT_NEAR(s->orient.y - before, PI * 0.05f, 1e-5f) << "turned toward it at pi a second";
    s->controls.fire = 0;
    s->holdOperable(0.05f);
    EXPECT_EQ(s->pushedObject, nullptr);
    EXPECT_EQ(s->modelInstance.desiredState, STRANGER_STATE_STAND);
}

TEST_F(StrangerAction, AReflectorTurnsWithinItsBoundsAndTheHeroFollows) {
    CDoorPlayer* s = hero();
    CMirror* mirror = actor<CMirror>("mirror", CVector(0, 0, 3), 0.0f);
    // The mirror names the hero as its holder, to match the hero's own holdTarget.
    mirror->holder = s;
    s->holdTarget = mirror;
    s->reflectorBlend = 1.0f;
    s->controls.turn = 1.0f;
    // A full second at pi/2 would turn the mirror by 1.57; the bound cuts that to 0.1, and the
    // hero's heading ends at the same value.
    s->holdReflector(1.0f);
    EXPECT_NEAR(mirror->offered.y, 0.1f, 1e-6f) << "pi/2 a second, clamped to its bound";
    EXPECT_EQ(s->modelInstance.desiredState, 4);
    EXPECT_NEAR(s->orient.y, 0.1f, 1e-5f);
    // Refused: let go.
    mirror->accept = 0;
    // A refusal ends the hold at once: the target is forgotten and the stand motion requested.
    s->holdReflector(0.05f);
    EXPECT_EQ(s->holdTarget, nullptr);
    EXPECT_EQ(s->modelInstance.desiredState, STRANGER_STATE_STAND);
}

} // namespace
