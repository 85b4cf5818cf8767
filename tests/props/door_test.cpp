// door_test.cpp - the door: its events by name, opening and closing of each type, a character in
// the way, move types and stand points, the locked side, its block at every version and its
// sheet rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "props/door.h"
#include "sets/set.h"
#include "tests/support/fatalchild.h"
#include "tests/support/propworld.h"
#include "tests/support/testhome.h"

// Drives a CDoor frame by frame and checks its state, param and pose after each step. Events
// raised by name take doorState from closed through opening to open and back, param runs between 0
// and maxParam, and reposition() turns param and the closed pose into location and orient. Tests
// either step the door through these stages or set the fields themselves and call one method.
// Sound starts, pending events and the game's message text are global records, read here for side
// effects. Types outside the known ones must end in a fatal error, whose text is caught and
// searched.
GRIM_TEST_PROGRAM_FOLDER();

using propworld::CPropWorld;

namespace {

// Slack for positions and angles that have been through float rotation; values the door must hit
// exactly are compared without it.
constexpr float TOLERANCE = 1e-4f;
// Half of pi in radians: the heading of a normal leaf at param 1.
constexpr float QUARTER = 1.5707964f;

class Door : public CPropWorld {
protected:
    void SetUp() override {
        CPropWorld::SetUp();
        // The text lives in the global game object and outlasts a test, so a message left by an
        // earlier one would upset the check for an empty text.
        gGame->messageText[0] = 0;
    }
    void TearDown() override {
        gGame->messageText[0] = 0;
        CPropWorld::TearDown();
    }

    // Returns a door standing in its closed pose. Type and closed pose are filled in before
    // setup() and reposition(), so both calls work with them; a test that changes type, pose or
    // param afterwards has to call reposition() or step the door itself.
    CDoor* door(const char* name = "gate1", int32_t type = DOOR_NORMAL,
                const CVector& at = CVector(0, 0, 0)) {
        auto* d = placeAs<CDoor>("CDoor", name, at);
        d->model.setModelName("question.kfm");
        d->doorType = type;
        // The closed pose is the base for every later pose: a gate closed at y 2 with param 2.5
        // stands at y 4.5.
        d->origPos = at;
        d->origOrient = CVector(0, 0, 0);
        d->setup();
        d->reposition();
        return d;
    }

    // A cylinder 0 .. 2 of radius 0.3.
    propworld::CTestCharacter* character(const CVector& at) {
        auto* c = placeCharacter("Walker", at);
        // Scale 1 and step height 0 leave the cylinder's extent to the height and radius set
        // below.
        c->sizeScale = 1.0f;
        c->stepHeight = 0.0f;
        c->bodyHeight = 2.0f;
        c->collisionRadius = 0.3f;
        return c;
    }

    // Builds the rows of a bare CMorvexActor as well and skips that many entries, which leaves the
    // labels the class adds itself. This relies on a class appending its rows after those of the
    // base.
    static std::vector<std::string> ownLabels(CMorvexActor* actor) {
        CMorvexActor plain;
        CActorPropertyList base, list;
        plain.buildPropertyList(&base);
        list.owner = actor;
        actor->buildPropertyList(&list);
        std::vector<std::string> names;
        for (int i = base.count; i < list.count; ++i) names.push_back(list.entries[i].name);
        return names;
    }
};

TEST_F(Door, DefaultsFollowTheClassRecord) {
    // Not placed and not set up, so the event names are still the class defaults; a door named
    // gate1 gets gate1Open and gate1Close instead.
    CDoor d;
    EXPECT_STREQ(d.model.modelName, "churchd01.kfm");
    EXPECT_STREQ(d.openEvent, "defaultDoorOpen");
    EXPECT_STREQ(d.closeEvent, "defaultDoorClose");
    EXPECT_STREQ(d.lockedSound, "door-locked.wav");
    EXPECT_EQ(d.blockVirtualDirectorFlag, 1);
    EXPECT_EQ(d.allowedSides, 3);
    EXPECT_EQ(d.allowBulletHoles, 1);
    EXPECT_EQ(d.isMover(), 1);
    // isMover() follows this flag: 1 gives 1 and 0 gives 0.
    d.allowBulletHoles = 0;
    EXPECT_EQ(d.isMover(), 0);
    EXPECT_EQ(d.doorSide, 1);
    EXPECT_FLOAT_EQ(d.maxParam, 1.0f);
}

TEST_F(Door, ItOpensAndClosesOnTheEventsOfItsName) {
    CDoor* d = door("gate1");
    EXPECT_STREQ(d->openEvent, "gate1Open");
    EXPECT_STREQ(d->closeEvent, "gate1Close");
    copyString(d->openSound, sizeof d->openSound, "creak.wav");
    copyString(d->eventToTriggerWhenClosed, sizeof d->eventToTriggerWhenClosed, "shut");
    d->openSpeed = 0.5f;
    step(d);
    EXPECT_EQ(d->doorState, DOOR_CLOSED);
    EXPECT_TRUE(gEventList.isPendingEvent("shut")) << "raised every frame while closed";

    d->raiseOpenEvent();
    // One step takes up the event: the state changes and the open sound starts.
    step(d);
    EXPECT_EQ(d->doorState, DOOR_OPENING);
    // Stops the test here if nothing was started, because the next line reads the first entry.
    ASSERT_EQ(propworld::gEffectStarts.size(), 1u);
    EXPECT_EQ(propworld::gEffectStarts[0].name, "creak.wav");
    // At 0.05 s a frame, 0.5 s of opening takes about ten steps. The limit of 12 leaves room for
    // rounding and ends the loop if the door never arrives.
    for (int i = 0; i < 12 && d->doorState == DOOR_OPENING; ++i) step(d);
    EXPECT_EQ(d->doorState, DOOR_OPEN);
    // Compared exactly: param must land on its maximum, not merely near it after the last frame.
    EXPECT_EQ(d->param, 1.0f);
    EXPECT_NEAR(d->orient.y, QUARTER, TOLERANCE) << "a clockwise quarter turn";

    // Raised by its text instead of through a door method, which shows that the name alone links
    // an event to the door.
    gEventList.raiseEventList("gate1Close");
    step(d);
    EXPECT_EQ(d->doorState, DOOR_CLOSING);
    for (int i = 0; i < 30 && d->doorState == DOOR_CLOSING; ++i) step(d);
    EXPECT_EQ(d->doorState, DOOR_CLOSED);
    EXPECT_EQ(d->param, 0.0f);
    EXPECT_NEAR(d->orient.y, 0.0f, TOLERANCE);
}

TEST_F(Door, ARattleShakesItOnce) {
    CDoor* d = door("door", DOOR_GATE, CVector(1, 0, 1));
    // Only the amount is handed over here; the reposition() that follows shifts the door by it and
    // sets it back to 0.
    d->rattle(0.3f);
    d->reposition();
    EXPECT_EQ(d->rattleAmount, 0.0f);
    EXPECT_LE(std::fabs(d->location.x - 1.0f), 0.3f);
    EXPECT_LE(std::fabs(d->location.z - 1.0f), 0.3f);
    // The shift may fall anywhere within 0.3 on either axis, so one moved axis is enough.
    EXPECT_TRUE(d->location.x != 1.0f || d->location.z != 1.0f) << "shaken";
    // Put back by hand, so that a second shift would show up in x.
    d->location = SLocation4D{1, 0, 1, 0};
    d->reposition();
    EXPECT_EQ(d->location.x, 1.0f) << "once only";
}

TEST_F(Door, SlewingAClosedDoorMovesItsClosedPose) {
    CDoor* d = door("door");
    d->location = SLocation4D{2, 0, 3, 0};
    d->orient = CVector(0, 0.5f, 0);
    // With the door closed, slew() copies the actor's present location and orient into origPos and
    // origOrient.
    d->slew();
    EXPECT_FLOAT_EQ(d->origPos.x, 2.0f);
    EXPECT_FLOAT_EQ(d->origOrient.y, 0.5f);
    // Caught halfway at param 0.4, the door does not go on opening: slew() snaps it to closed with
    // param 0.
    d->doorState = DOOR_OPENING;
    d->param = 0.4f;
    d->slew();
    EXPECT_EQ(d->doorState, DOOR_CLOSED);
    EXPECT_EQ(d->param, 0.0f);
    // Only the state is set; param is still 0 from the step before, so slew() itself has to bring
    // it up to maxParam.
    d->doorState = DOOR_OPEN;
    d->location = SLocation4D{7, 0, 7, 0};
    d->slew();
    EXPECT_EQ(d->param, d->maxParam);
    EXPECT_FLOAT_EQ(d->origPos.x, 2.0f) << "an open door keeps its closed pose";
}

TEST_F(Door, AOneShotDoorOpensOnceAndIsThenDrawnIntoTheBackground) {
    CDoor* d = door("door");
    // The field counts the stages: 1 waits for the opening, 2 means opened, and 3 means drawn into
    // the background, after which render() returns 0.
    d->oneShot = 1;
    // Much shorter than a frame of 0.05 s, so the door is fully open after the second step.
    d->openSpeed = 0.01f;
    d->raiseOpenEvent();
    step(d);
    step(d);
    EXPECT_EQ(d->doorState, DOOR_OPEN);
    EXPECT_EQ(d->oneShot, 2);
    gEventList.raiseEventList("doorClose");
    step(d);
    EXPECT_EQ(d->doorState, DOOR_OPEN) << "it no longer processes";
    d->renderBackground(1);
    EXPECT_EQ(d->oneShot, 3);
    EXPECT_EQ(d->render(), 0);
}

TEST_F(Door, ANegativeMaximumTurnsTheOtherWayAndStopsExactly) {
    CDoor* d = door("back");
    // param now runs down from 0 to -1, and the heading ends at minus a quarter turn.
    d->maxParam = -1.0f;
    d->openSpeed = 0.3f;
    d->raiseOpenEvent();
    step(d);
    float last = 0.0f;
    for (int i = 0; i < 20 && d->doorState == DOOR_OPENING; ++i) {
        step(d);
        if (d->doorState == DOOR_OPENING) {
            // Each step has to go further down without passing -1. About six frames of 0.05 s make
            // up 0.3 s, and their sum need not be a round number, so the exact comparison after
            // the loop shows that the end value is clamped.
            EXPECT_LT(d->param, last);
            EXPECT_GE(d->param, -1.0f);
        }
        last = d->param;
    }
    EXPECT_EQ(d->doorState, DOOR_OPEN);
    EXPECT_EQ(d->param, -1.0f);
    EXPECT_NEAR(d->orient.y, -QUARTER, TOLERANCE);
}

TEST_F(Door, EachTypeTakesItsPose) {
    CDoor* gate = door("portcullis", DOOR_GATE, CVector(1, 2, 3));
    // A gate rises by param: closed at y 2, it stands at 2 + 2.5 = 4.5.
    gate->param = 2.5f;
    gate->reposition();
    EXPECT_FLOAT_EQ(gate->location.y, 4.5f);

    CDoor* slider = door("lift", DOOR_ELEVATOR, CVector(0, 0, 0));
    // The closed pose changes after door() has finished, so orient and the rotation matrix are
    // brought up to date by hand before rotateToWorld() uses them.
    slider->origOrient = CVector(0, QUARTER, 0);
    slider->orient = slider->origOrient;
    slider->updateOrientation();
    slider->param = 2.0f;
    slider->reposition();
    CVector right;
    // An elevator slides along its own x axis, so a param of 2 is the local offset (2, 0, 0)
    // turned into the world.
    slider->rotateToWorld(right, CVector(2, 0, 0));
    EXPECT_NEAR(slider->location.x, right.x, TOLERANCE);
    EXPECT_NEAR(slider->location.z, right.z, TOLERANCE);
    // Side 0 slides the opposite way. After a quarter turn the offset lies almost wholly along z,
    // so z alone shows the change of sign.
    slider->doorSide = 0;
    slider->reposition();
    EXPECT_NEAR(slider->location.z, -right.z, TOLERANCE);

    CDoor* lid = door("coffin", DOOR_COFFIN);
    // A lid tips about x, where half the param gives half a quarter turn, about 0.785 radians.
    lid->param = 0.5f;
    lid->reposition();
    EXPECT_NEAR(lid->orient.x, QUARTER / 2, TOLERANCE);
    CVector centre;
    lid->localToWorld(centre, CVector(0, 0.5f, 0));
    EXPECT_NEAR(lid->standPoint.y, centre.y, TOLERANCE) << "a lid's stand point is its centre";

    CDoor* leaf = door("leaf");
    EXPECT_NEAR(leaf->standPoint.x, 0.2f, TOLERANCE) << "inside the leaf's far edge";
    EXPECT_NEAR(leaf->standPoint.y, 3.5f, TOLERANCE);

    // No door type has this value, so reposition() must stop the program; fatalTextOf() hands back
    // the error text for the search.
    leaf->doorType = 7;
    EXPECT_NE(
        testhome::fatalTextOf([&] { leaf->reposition(); }).find("CDoor::reposition - Unknown type"),
        std::string::npos);
}

TEST_F(Door, ACharacterInTheWayHoldsTheLeafUntilItLeaves) {
    CDoor* d = door("gate1");
    // With a radius of 0.3 the walker covers x 0.1 to 0.7 and z -0.1 to 0.5, close to the leaf at
    // the origin and in the path of its swing.
    auto* walker = character(CVector(0.4f, 0, 0.2f));
    d->raiseOpenEvent();
    step(d); // opening starts
    const float heading = d->orient.y;
    for (int i = 0; i < 3; ++i) {
        step(d);
        EXPECT_EQ(d->param, 0.0f);
        EXPECT_EQ(d->orient.y, heading);
        // A held door stays in the opening state and neither closes again nor gives up.
        EXPECT_EQ(d->doorState, DOOR_OPENING);
    }
    // With the walker gone the next step moves the leaf; no second open event is needed.
    forget(walker);
    step(d);
    EXPECT_GT(d->param, 0.0f);

    // A character clear of the swept box does not hold it; a coffin lid never is held.
    character(CVector(3, 0, 0));
    step(d);
    EXPECT_GT(d->param, 0.05f);
    // Placed exactly where the second character stands, so a lid that tested for characters would
    // be held.
    CDoor* lid = door("coffin", DOOR_COFFIN, CVector(3, 0, 0));
    lid->raiseOpenEvent();
    step(lid);
    step(lid);
    EXPECT_GT(lid->param, 0.0f);
}

// One row of the move type table. swingOrSide goes into both doorSwing and doorSide, leaving it to
// the type which one counts; the sign of z puts the actor on one side of the door or the other.
struct SMoveCase {
    int32_t type, swingOrSide, state;
    float z;
    int expected;
};

TEST_F(Door, MoveTypesFollowTheTypeSideAndState) {
    CDoor* d = door("door");
    CMorvexActor* actor = place("CBoxActor", "Visitor", CVector(0, 0, 2));
    // A normal door answers 2 or 3, and the actor's side, the swing and the open state each swap
    // the two. Closed with swing 0 and z 2 it is 2; z -2, swing 1 or an open door alone makes it
    // 3, and swing 1 with an open door brings back 2. An elevator does the same with 4 and 5
    // through its side, and a coffin gives 1 in both of its rows.
    const SMoveCase cases[] = {
        {DOOR_NORMAL, 0, DOOR_CLOSED, 2, 2},   {DOOR_NORMAL, 0, DOOR_CLOSED, -2, 3},
        {DOOR_NORMAL, 1, DOOR_CLOSED, 2, 3},   {DOOR_NORMAL, 1, DOOR_CLOSED, -2, 2},
        {DOOR_NORMAL, 0, DOOR_OPEN, 2, 3},     {DOOR_NORMAL, 1, DOOR_OPEN, 2, 2},
        {DOOR_GATE, 0, DOOR_CLOSED, 2, 6},     {DOOR_GATE, 0, DOOR_OPEN, -2, 7},
        {DOOR_ELEVATOR, 1, DOOR_CLOSED, 2, 4}, {DOOR_ELEVATOR, 1, DOOR_CLOSED, -2, 5},
        {DOOR_ELEVATOR, 0, DOOR_CLOSED, 2, 5}, {DOOR_ELEVATOR, 0, DOOR_OPEN, 2, 4},
        {DOOR_COFFIN, 0, DOOR_CLOSED, -2, 1},  {DOOR_COFFIN, 0, DOOR_OPEN, 2, 1},
    };
    for (const SMoveCase& c : cases) {
        d->doorType = c.type;
        d->doorSwing = c.swingOrSide;
        d->doorSide = c.swingOrSide;
        d->doorState = c.state;
        actor->location.z = c.z;
        EXPECT_EQ(d->getMoveType(actor), c.expected)
            << "type " << c.type << " swing/side " << c.swingOrSide << " state " << c.state << " z "
            << c.z;
    }
    // allowedSides kept its default of 3 throughout, so no row was refused and no locked sound
    // played.
    EXPECT_TRUE(propworld::gEffectStarts.empty());
    d->doorType = 9;
    EXPECT_NE(testhome::fatalTextOf([&] {
                  d->getMoveType(actor);
              }).find("CDoor::getMoveType - invalid door!"),
              std::string::npos);
}

TEST_F(Door, ALockedSideRefusesWithItsSoundAndMessage) {
    CDoor* d = door("door");
    CMorvexActor* actor = place("CBoxActor", "Visitor", CVector(0, 0, -2));
    // 0 allows neither side, 1 the positive z side, and the default 3 both. A refusal is answered
    // with move type 0.
    d->allowedSides = 0;
    EXPECT_EQ(d->getMoveType(actor), 0);
    actor->location.z = 2.0f;
    EXPECT_EQ(d->getMoveType(actor), 0);
    EXPECT_TRUE(propworld::gEffectStarts.empty()) << "no side at all refuses silently";
    EXPECT_STREQ(gGame->messageText, "");

    d->allowedSides = 1;
    EXPECT_EQ(d->getMoveType(actor), 2) << "the positive side opens";
    actor->location.z = -2.0f;
    EXPECT_EQ(d->getMoveType(actor), 0);
    // Exactly one start: the call from the allowed side made no sound, and only the refused one
    // did.
    ASSERT_EQ(propworld::gEffectStarts.size(), 1u);
    EXPECT_EQ(propworld::gEffectStarts[0].name, "door-locked.wav");
    EXPECT_STREQ(gGame->messageText, "The door is locked from the other side.");
}

TEST_F(Door, StandPointsMirrorToTheActorsSide) {
    CDoor* d = door("door", DOOR_NORMAL, CVector(5, 1, 0));
    d->origOrient = CVector(0, QUARTER, 0);
    d->reposition();
    // Copied before the calls, as the expected points are measured from it.
    const CVector stand = d->standPoint;
    CVector out, turned;
    // With the door turned a quarter, its local z axis runs along world x. An actor at x 9 is
    // therefore on the positive side of the door at x 5, and one at x 1 on the negative side.
    d->rotateToWorld(turned, CVector(0, 0, 2));
    d->getOpenStandPos(out, CVector(0, 0, -2), CVector(9, 1, 0)); // +z side; offset negated
    EXPECT_NEAR(out.x, stand.x + turned.x, TOLERANCE);
    EXPECT_NEAR(out.z, stand.z + turned.z, TOLERANCE);
    EXPECT_EQ(out.y, 1.0f);
    // Both offsets point away from the actor's side, and both results must land on it: at x 9 the
    // turned offset is added to the stand point, at x 1 it is taken off.
    d->getOpenStandPos(out, CVector(0, 0, 2), CVector(1, 1, 0));
    EXPECT_NEAR(out.x, stand.x - turned.x, TOLERANCE);

    CDoor* lid = door("coffin", DOOR_COFFIN, CVector(0, 2, 0));
    lid->getOpenStandPos(out, CVector(0, 0, 2), CVector(9, 0, 9));
    EXPECT_NEAR(out.x, lid->standPoint.x, TOLERANCE);
    EXPECT_NEAR(out.z, lid->standPoint.z, TOLERANCE);
    // The height is the coffin's own 2, not the 0 of the position passed in; the offset has no
    // effect on x or z either.
    EXPECT_EQ(out.y, 2.0f);

    lid->doorType = -1;
    EXPECT_NE(testhome::fatalTextOf([&] {
                  lid->getOpenStandPos(out, CVector(0, 0, 2), out);
              }).find("CDoor::getOpenStandPos - invalid doorType"),
              std::string::npos);
}

TEST_F(Door, ItsBlockComesBackAndVersionFiveMakesOneRule) {
    CDoor* d = door("door");
    // A rule is needed for the round trip to cover the lines that store rules.
    d->openRules.insert(0, "hasKey(1)", "unlock");
    d->allowedSides = 2;
    copyString(d->lockedSound, sizeof d->lockedSound, "rattle.wav");
    const std::string text = savedText(d);
    auto* back = static_cast<CDoor*>(loadBlock("CDoor", text));
    // Saving the loaded door again compares the whole stored block at once, with no need to list
    // its fields.
    EXPECT_EQ(savedText(back), text);
    ASSERT_EQ(back->openRules.count, 1);

    // The older block is cut from the current one: everything up to the oneShot line stays, a
    // single scriptOpenEvent line follows, and the closing line is put back.
    const size_t from = text.find("\t0    // oneShot\n");
    const size_t to = text.find("} CDoor");
    ASSERT_NE(from, std::string::npos) << text;
    const std::string head = text.substr(0, from) + "\t0    // oneShot\n";
    for (const char* stored : {"a;b", ""}) {
        const std::string five =
            head + "\t\"" + stored + "\"    // scriptOpenEvent\n" + text.substr(to);
        // The loader goes by this global version, so it is set only after the current block has
        // been saved and read back.
        gVersionCDoor = 5;
        auto* old = static_cast<CDoor*>(loadBlock("CDoor", five));
        if (stored[0]) {
            ASSERT_EQ(old->openRules.count, 1) << five;
            // The old event string becomes one rule that holds unconditionally, and "a;b" is kept
            // whole as its events. An empty string makes no rule.
            EXPECT_STREQ(old->openRules.conditions[0], "true");
            EXPECT_STREQ(old->openRules.events[0], "a;b");
        } else {
            EXPECT_EQ(old->openRules.count, 0);
        }
        // Values the old block lacks fall back to the class defaults: the saved door had 2 and
        // rattle.wav, so 3 and door-locked.wav cannot come from it.
        EXPECT_EQ(old->allowedSides, 3);
        EXPECT_EQ(old->blockVirtualDirectorFlag, 1);
        EXPECT_STREQ(old->lockedSound, "door-locked.wav");
    }
}

TEST_F(Door, TheSheetListsItsRowsInOrder) {
    CDoor* d = door("door");
    // No rule was inserted here, yet the sheet lists a row for rule 1.
    EXPECT_EQ(ownLabels(d), (std::vector<std::string>{"Model file (.kfm)",
                                                      "Door type",
                                                      "Door state",
                                                      "Door swing",
                                                      "Open condition",
                                                      "Close condition",
                                                      "Open rule 1",
                                                      "Open sound",
                                                      "Close sound",
                                                      "Key mask",
                                                      "Maximum open param",
                                                      "Opening speed (sec)",
                                                      "Close speed (sec)",
                                                      "groundType",
                                                      "Event to trigger when open",
                                                      "Event to trigger when closed",
                                                      "Block virtual director",
                                                      "One shot",
                                                      "Plot as box in shadow",
                                                      "Open from side",
                                                      "Leave bullet holes on me",
                                                      "Locked sound"}));
    // The rows depend on the type at the time the list is built: a gate shows a distance in feet
    // and drops the swing, while an elevator shows its side.
    d->doorType = DOOR_GATE;
    std::vector<std::string> gate = ownLabels(d);
    EXPECT_NE(std::find(gate.begin(), gate.end(), "Maximum open distance (ft)"), gate.end());
    EXPECT_EQ(std::find(gate.begin(), gate.end(), "Door swing"), gate.end());
    d->doorType = DOOR_ELEVATOR;
    gate = ownLabels(d);
    EXPECT_NE(std::find(gate.begin(), gate.end(), "Door side"), gate.end());

    CActorPropertyList list;
    list.owner = d;
    d->buildPropertyList(&list);
    char text[PROPERTY_VALUE_SIZE];
    for (int i = 0; i < list.count; ++i) {
        CActorProperty& row = list.entries[i];
        if (std::string(row.name) == "Open from side") {
            // Stops before the choices are indexed up to 3. The last choice stores 0, the value
            // that allows neither side.
            ASSERT_EQ(row.option, 4);
            EXPECT_STREQ(row.choices[0].text, "Both");
            EXPECT_EQ(row.choices[3].value, 0);
        }
        if (std::string(row.name) != "Door state") continue;
        row.display(d, &row, text);
        EXPECT_STREQ(text, "Closed");
        // Editing the row flips a closed door to open and moves param to maxParam with it, so
        // state and pose agree.
        row.customEdit(d, &row);
        EXPECT_EQ(d->doorState, DOOR_OPEN);
        EXPECT_EQ(d->param, d->maxParam);
        row.display(d, &row, text);
        EXPECT_STREQ(text, "Open");
        // The row has words for closed and open only; a door on its way shut shows as Unknown.
        d->doorState = DOOR_CLOSING;
        row.display(d, &row, text);
        EXPECT_STREQ(text, "Unknown");
    }
}

} // namespace
