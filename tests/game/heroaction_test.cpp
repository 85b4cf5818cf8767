// heroaction_test.cpp - the hero's action search: the actor in front, talking, doors, levers,
// pushable boxes, the place for the selected item and the aim target, each on a small set of
// test actors before the hero (at the origin, facing +z).
#include <gtest/gtest.h>

#include "actors/eventlist.h"
#include "actors/trigger.h"
#include "foundation/strutil.h"
#include "game/hero.h"
#include "monsters/mobster.h"
#include "props/actordestination.h"
#include "props/boxactor.h"
#include "props/door.h"
#include "props/lever.h"
#include "props/trap.h"
#include "sets/set.h"
#include "tests/actors/missiontest.h"
#include "weapons/shot.h"

namespace {

using missiontest::CTestHero;

// A box one unit wide and deep and two high, standing on its position.
class CTestBox : public CBoxActor {
public:
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box.minimum = CVector(-0.5f, 0.0f, -0.5f);
        box.maximum = CVector(0.5f, 2.0f, 0.5f);
        return box;
    }
};

// An actor usable from anywhere at the distance, answering the action button with `answer`.
class CUsable : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCCrate; }
    // The asker and the point are ignored, so a test sets the ranking of its actors directly
    // through the field.
    float getUseDistance(CMorvexActor*, const CVector&) override { return distance; }
    int processActionButton(CHero*) override {
        ++presses;
        return answer;
    }
    float distance = 0.0f;
    int answer = 0;
    int presses = 0;
};

// A monster with one aim point.
class CAimable : public CMobster {
public:
    // Writes a single point, the actor's own position, so the distances in the aim test follow
    // straight from where the monsters are put.
    int getAimPoints(CVector* points) override {
        points[0] = position();
        return 1;
    }
    int getDeathState() override { return deathState; }
    int32_t deathState = 0;
};

// A beam reflector held by its handle 4.0 behind its position.
class CReflector : public CMorvexActor {
public:
    SActorType* getActorType() override { return &gTypeCCrate; }
    // The base fills the record first; only the fields that matter for holding are then replaced.
    void getReflectorInfo(SReflectorInfo& info) override {
        CMorvexActor::getReflectorInfo(info);
        info.held = 1; // it can be held
        info.holder = holder;
        info.spanMin = -4.0f;
    }
    // A second holder is refused while the first one holds on. The holder test relies on this to
    // show that a repeated search does not depend on attaching again.
    int attachBeam(CMorvexActor* source) override {
        if (holder) return 0;
        holder = source;
        return 1;
    }
    // Only the present holder can let go, so a cleared holder also proves that the right actor was
    // passed in.
    void detachBeam(CMorvexActor* source) override {
        if (holder == source) holder = nullptr;
    }
    CMorvexActor* holder = nullptr;
};

// The set's lists and the event list are globals, and most actors here are locals of the test
// body. The lists are emptied on both sides of each test, so none keeps a pointer to an actor that
// has gone.
class HeroAction : public testing::Test {
protected:
    void SetUp() override {
        gEventList.init();
        gSet.actors.clear();
        gSet.characters.clear();
        gSet.enemies.clear();
        mHero = new (__FILE__, __LINE__) CTestHero();
        name(*mHero, "hero");
        // The action button starts pressed, so a test can tell whether an action used up the press
        // (0) or left it (1).
        mHero->controls.fire = 1;
    }
    void TearDown() override {
        gSet.actors.clear();
        gSet.characters.clear();
        gSet.enemies.clear();
        destroyActor(mHero);
        gEventList.init();
    }
    // Names the actor, places it and enters it in the list.
    static void put(CMorvexActor& actor, const char* text, const CVector& at, SActorList& list) {
        name(actor, text);
        actor.location = SLocation4D{at.x, at.y, at.z, 0};
        list.add(&actor);
    }
    static void name(CMorvexActor& actor, const char* text) {
        copyString(actor.name, sizeof actor.name, text);
    }
    CTestHero* mHero = nullptr;
};

TEST_F(HeroAction, TheActorInFrontIsUsedAndMayUseUpThePress) {
    // With nothing in the set the answer is 0.
    EXPECT_EQ(mHero->useActorInFront(), 0);
    CUsable far, nearest, tie, refusing;
    far.distance = 2.0f;
    nearest.distance = 0.5f;
    tie.distance = 0.5f;
    // A negative distance means not usable. This actor is listed first and has the smallest
    // number, so it would win if the sign were not checked.
    refusing.distance = -1.0f;
    put(refusing, "refusing", CVector(0, 0, 1), gSet.actors);
    put(far, "far", CVector(0, 0, 1), gSet.actors);
    put(nearest, "nearest", CVector(0, 0, 1), gSet.actors);
    put(tie, "tie", CVector(0, 0, 1), gSet.actors);
    // Of the two at 0.5 the earlier in the list is pressed; an equal distance does not displace
    // the one already found.
    EXPECT_EQ(mHero->useActorInFront(), 1);
    EXPECT_EQ(nearest.presses, 1);
    EXPECT_EQ(tie.presses + far.presses + refusing.presses, 0);
    EXPECT_EQ(mHero->controls.fire, 1) << "an answer of 0 keeps the press";

    // The usable actors leave the list, so that only the trigger can answer.
    gSet.actors.clear();
    CTrigger trigger;
    trigger.whoTriggers = TRIGGER_BY_ACTION;
    put(trigger, "t1", CVector(0, 0, 1.5f), gSet.actors); // holds the probe (0, 4, 1.5)
    EXPECT_EQ(mHero->useActorInFront(), 1);
    EXPECT_EQ(trigger.pendingHit, 1);
    // Here the press is used up, unlike with the actor that answered 0, so nothing else can act on
    // the same press.
    EXPECT_EQ(mHero->controls.fire, 0);
}

TEST_F(HeroAction, TalkingNeedsAnEventAndACharacterAhead) {
    CAimable mute, aside, speaker;
    // This one stands straight ahead but has no event, so there is nothing to say and it is passed
    // over.
    put(mute, "mute", CVector(0, 0, 1), gSet.characters);
    put(aside, "aside", CVector(2, 0, 2), gSet.characters); // 45 degrees aside
    copyString(aside.talkToMeEvent, sizeof aside.talkToMeEvent, "aside");
    // The hero is among the characters himself and must not end up talking to himself.
    gSet.characters.add(mHero);
    EXPECT_EQ(mHero->talkToNearby(), 0);
    // About 6 degrees aside, since 0.5 over 4.5 is a slope of 0.11, and 3.5 higher. That still
    // counts as ahead, while 45 degrees does not.
    put(speaker, "speaker", CVector(0.5f, 3.5f, 4.5f), gSet.characters);
    copyString(speaker.talkToMeEvent, sizeof speaker.talkToMeEvent, "hello");
    EXPECT_EQ(mHero->talkToNearby(), 1);
    // The event was written in small letters and is asked for in capitals; case does not matter.
    EXPECT_TRUE(gEventList.isPendingEvent("HELLO"));
    EXPECT_FALSE(gEventList.isPendingEvent("ASIDE"));
}

TEST_F(HeroAction, ADoorsFiringRulesAnswerForIt) {
    CDoor behind, open, door;
    put(behind, "behind", CVector(0, 0, -2), gSet.actors);
    // The doors behind the hero and already open both have a rule that would fire, so their
    // missing events show that they were never asked.
    behind.openRules.insert(0, "TRUE", "behind");
    put(open, "open", CVector(0, 0, 2), gSet.actors);
    open.doorState = 2;
    open.openRules.insert(0, "TRUE", "open");
    put(door, "door", CVector(0, 0, 3), gSet.actors);
    door.allowedSides = 0; // no side opens by hand
    EXPECT_EQ(mHero->useDoorInFront(), 0) << "no rule fires and the door cannot be opened";
    // The door still cannot be opened by hand. The answer turns to 1 only because a rule now
    // fires, and no door is chosen for opening.
    door.openRules.insert(0, "TRUE", "knock");
    EXPECT_EQ(mHero->useDoorInFront(), 1);
    EXPECT_EQ(mHero->doorToOpen, nullptr);
    EXPECT_TRUE(gEventList.isPendingEvent("KNOCK"));
    EXPECT_FALSE(gEventList.isPendingEvent("BEHIND"));
    EXPECT_FALSE(gEventList.isPendingEvent("OPEN"));
    EXPECT_EQ(mHero->useKeyOnDoor(), 0) << "no door to open";
}

TEST_F(HeroAction, AKeyOpensTheDoorFoundOrItSoundsLocked) {
    CDoor unlocked, locked;
    copyString(unlocked.openEvent, sizeof unlocked.openEvent, "opened");
    copyString(locked.openEvent, sizeof locked.openEvent, "forced");
    // The hero has no key for this mask, so the attempt gives 0 and the open event is not sent.
    locked.keyMask = 4;
    mHero->doorToOpen = &locked;
    EXPECT_EQ(mHero->useKeyOnDoor(), 0);
    // The chosen door is forgotten on failure as well as on success, so each attempt needs it set
    // anew.
    EXPECT_EQ(mHero->doorToOpen, nullptr);
    EXPECT_FALSE(gEventList.isPendingEvent("FORCED"));
    mHero->doorToOpen = &unlocked;
    EXPECT_EQ(mHero->useKeyOnDoor(), 1);
    EXPECT_EQ(mHero->doorToOpen, nullptr);
    EXPECT_TRUE(gEventList.isPendingEvent("OPENED"));
}

TEST_F(HeroAction, AReflectorIsHeldFromBehindItsHandle) {
    CReflector facing, reflector;
    put(facing, "facing", CVector(0, 0, 3), gSet.actors);
    // Turned half round, its handle end lies at z = 3 + 4 = 7, away from the hero. The unturned
    // one below has its end at z = 3 - 4 = -1, on the hero's side.
    facing.orient = CVector(0.0f, 3.14159265f, 0.0f); // the hero stands before it
    // The angles were written directly, so the orientation derived from them has to be brought up
    // to date before the search.
    facing.updateOrientation();
    // The hero is in the searched list too and must not pick himself.
    gSet.actors.add(mHero);
    EXPECT_EQ(mHero->findHoldTarget(), 0);
    put(reflector, "reflector", CVector(0, 0, 3), gSet.actors);
    EXPECT_EQ(mHero->findHoldTarget(), 1);
    EXPECT_EQ(mHero->holdTarget, &reflector);
    EXPECT_EQ(reflector.holder, mHero);
    // The reflector would answer 0 to a second attach, so this 1 comes from the hold that already
    // exists.
    EXPECT_EQ(mHero->findHoldTarget(), 1) << "held already";
    mHero->releaseHoldTarget();
    EXPECT_EQ(mHero->holdTarget, nullptr);
    EXPECT_EQ(reflector.holder, nullptr);
}

TEST_F(HeroAction, AHandsItemGoesIntoTheInventory) {
    auto* crate = new (__FILE__, __LINE__) missiontest::CTestCrate();
    name(*crate, "crate");
    mHero->carryHands[1].item = crate;
    // Hand 0 is empty and 2 is past the last hand. Both calls must do nothing, while hand 1 still
    // keeps its crate.
    mHero->pocketHandItem(0);
    mHero->pocketHandItem(2);
    EXPECT_EQ(mHero->inventory.itemCount, 0) << "an empty hand and no hand give nothing";
    mHero->pocketHandItem(1);
    EXPECT_EQ(mHero->carryHands[1].item, nullptr);
    EXPECT_EQ(mHero->inventory.itemCount, 1);
    EXPECT_EQ(mHero->inventory.findByName("crate"), crate);

    // A full inventory refuses: the hand keeps its item.
    for (int i = 1; i < INVENTORY_MAX_ITEMS; ++i)
        EXPECT_EQ(mHero->inventory.addItem(new (__FILE__, __LINE__) missiontest::CTestCrate(), 0),
                  1);
    // The inventory is full now: the crate from the hand and those added by the loop, which
    // therefore counts from 1.
    auto* extra = new (__FILE__, __LINE__) missiontest::CTestCrate();
    name(*extra, "extra");
    mHero->carryHands[0].item = extra;
    mHero->pocketHandItem(0);
    EXPECT_EQ(mHero->carryHands[0].item, extra);
    EXPECT_EQ(mHero->inventory.itemCount, INVENTORY_MAX_ITEMS);
    // No inventory took this crate, so the test still has to free it, after the hand has let go of
    // it.
    mHero->carryHands[0].item = nullptr;
    destroyActor(extra);
}

// The distances fit a grip place at x = 0.5, z = 2.0: 1.5 to the farther lever, 1.0 to the nearer.
// The nearer one is exactly 3.0 ahead, so that limit itself is still within reach.
TEST_F(HeroAction, TheLeverNearestTheGripIsTakenTheLaterOnEqualDistances) {
    CLever farther, nearer, equal, outside;
    put(outside, "outside", CVector(0.5f, 0, 3.5f), gSet.actors); // beyond 3.0 ahead
    put(farther, "farther", CVector(0.5f, 0, 0.5f), gSet.actors); // 1.5 from the grip place
    put(nearer, "nearer", CVector(0.5f, 0, 3.0f), gSet.actors);   // 1.0
    EXPECT_EQ(mHero->useLeverInFront(), 1);
    EXPECT_EQ(mHero->leverToPull, &nearer);
    EXPECT_EQ(mHero->controls.fire, 0);
    // On a tie the later lever wins, the opposite of the rule for the actor in front. The order in
    // the list therefore matters to both searches, in different ways.
    put(equal, "equal", CVector(1.5f, 0, 2.0f), gSet.actors); // 1.0 too, later in the list
    // The press was used up by the call before, yet the lever is found: the search itself does not
    // ask for the button.
    EXPECT_EQ(mHero->useLeverInFront(), 1);
    EXPECT_EQ(mHero->leverToPull, &equal);
    EXPECT_EQ(mHero->releaseLever(), 1);
    EXPECT_EQ(mHero->leverToPull, nullptr);
    // With no lever held there is nothing to release, and the answer is 0.
    EXPECT_EQ(mHero->releaseLever(), 0);
    // A firing rule list answers 0 and leaves the lever chosen.
    mHero->controls.fire = 1;
    // The rule sends its event instead of starting a pull, and the press is left at 1.
    equal.rules.insert(0, "TRUE", "pulled");
    EXPECT_EQ(mHero->useLeverInFront(), 0);
    EXPECT_EQ(mHero->leverToPull, &equal);
    EXPECT_EQ(mHero->controls.fire, 1);
    EXPECT_TRUE(gEventList.isPendingEvent("PULLED"));
}

TEST_F(HeroAction, APushableBoxIsTakenWithinReach) {
    // Half the diagonal of the 1 by 1 base is about 0.707. The box's centre is put at the wanted
    // gap plus this, so 1.1 gives z = 1.807.
    const float r = 0.5f * std::sqrt(2.0f); // half the box's diagonal
    struct SCase {
        float nearSide;
        int pushable;
        int taken;
    };
    // The reach ends between 1.1 and 1.3. The middle case is near enough and fails only because
    // the box may not be pushed.
    for (const SCase& c : {SCase{1.3f, 1, 0}, SCase{1.1f, 0, 0}, SCase{1.1f, 1, 1}}) {
        // The box of the pass before is gone, so its pointer must leave the list before the next
        // search.
        gSet.actors.clear();
        CTestBox box;
        box.canBePushed = c.pushable;
        put(box, "box", CVector(0, 0, c.nearSide + r), gSet.actors);
        EXPECT_EQ(mHero->grabOperable(), c.taken) << c.nearSide;
        EXPECT_EQ(box.pushedByActor, c.taken ? mHero : nullptr);
        EXPECT_EQ(mHero->grabOperable(), c.taken) << "held already";
        // Also called when nothing was taken, which must do no harm. After a real hold both ends
        // of the link are cleared, the hero's and the box's.
        mHero->releaseOperable();
        EXPECT_EQ(box.pushedByActor, nullptr);
        EXPECT_EQ(mHero->pushedObject, nullptr);
    }
}

TEST_F(HeroAction, ASelectedTrapWithoutADestinationIsItsOwnUseTarget) {
    auto* trap = new (__FILE__, __LINE__) CTrap();
    name(*trap, "trap");
    // Leaves the trap as the only item, so selecting the next one has to end on it.
    mHero->inventory.reset();
    mHero->inventory.addItem(trap, 0);
    mHero->inventory.selectNextItem(1);
    // The trap becomes the use target although the answer is 0; the answer tells only whether a
    // destination was found.
    EXPECT_EQ(mHero->findUseTarget(), 0);
    EXPECT_EQ(mHero->useTarget, trap);

    CActorDestination other, socket;
    copyString(other.destClass, sizeof other.destClass, "CGun");
    // Stands in the same place as the right one and earlier in the list, so only its class keeps
    // it from being chosen.
    put(other, "other", CVector(0, 2, 2), gSet.actors);
    copyString(socket.destClass, sizeof socket.destClass, "CTrap");
    put(socket, "socket", CVector(0, 2, 2), gSet.actors);
    socket.orient = CVector(0.0f, 1.0f, 0.0f);
    // The use target is still the trap, not the destination. The destination gets a link to the
    // trap and supplies the place and the angles.
    EXPECT_EQ(mHero->findUseTarget(), 1);
    EXPECT_EQ(mHero->useTarget, trap);
    EXPECT_EQ(socket.destActor, trap);
    EXPECT_EQ(other.destActor, nullptr);
    EXPECT_FLOAT_EQ(mHero->usePosition.z, 2.0f);
    EXPECT_FLOAT_EQ(mHero->useOrientation.y, 1.0f);
}

TEST_F(HeroAction, TheAimTargetCountsHeightDouble) {
    float distance = 0.0f;
    EXPECT_EQ(mHero->findAimTarget(distance), nullptr);
    // With no target the distance is set to a large value and not left as the caller had it.
    EXPECT_FLOAT_EQ(distance, 9999.9f);
    CAimable above, level, hiding, dead;
    // This one and the dead one are only 1.0 away. Both would win on distance, so the result shows
    // that they are left out.
    put(hiding, "hiding", CVector(1, 0, 0), gSet.enemies);
    hiding.hiding = 1;
    put(dead, "dead", CVector(0, 0, 1), gSet.enemies);
    dead.deathState = 2;
    // Its true distance is 5, nearer than the 6 of the level one. Only the doubled height, giving
    // a root of 52 or about 7.2, turns the choice round.
    put(above, "above", CVector(0, 3, 4), gSet.enemies); // 4 x 4 + 6 x 6 = 52
    put(level, "level", CVector(6, 0, 0), gSet.enemies); // 36
    EXPECT_EQ(mHero->findAimTarget(distance), &level);
    EXPECT_FLOAT_EQ(distance, 6.0f);
}

} // namespace
