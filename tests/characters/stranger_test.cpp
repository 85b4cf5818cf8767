// stranger_test.cpp - the player character on its rig: construction and set-up, the stored block
// by version, the quarter steps, the pick-up signal and the pending-action boxes, the gating
// table, letting go of everything, damage, death and the cannot-die switch, and the struggle in a
// monster's grip.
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
#include "monsters/enemy.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/dialogs.h"
#include "tests/support/fatalchild.h"
#include "tests/support/strangerrig.h"
#include "weapons/gore.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

// Drives a CStranger through its own calls and reads the outcome from its fields, the motion it
// asks for, the console text and the sounds that reach the play hook. The fixture resets the
// shared globals before a test and deletes actors and skeletons after it. A test takes its
// character from hero(), may put a motion in with putIn(), sets the fields that matter and then
// calls an entry point such as step(), takeDamage() or handleMotionSignal(). A requested motion
// shows at once in desiredState, so no animation has to run. Message boxes are answered from a
// script, and an unscripted one counts as a failure where the test checks for it.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// Sounds asked for since the last clear, in order. SetUp empties it, and a test that loops over
// cases clears it itself where an earlier case's sound could satisfy a later check.
std::vector<std::string> sPlayed;

// The returned handle is the new length of the list, so the first sound gets 1 and no handle is
// zero.
SfxHandle recordSound(const void*, const char* sound, const CVector&) {
    sPlayed.push_back(sound);
    return SfxHandle(sPlayed.size());
}

bool played(const std::string& sound) {
    for (const std::string& s : sPlayed)
        if (s == sound) return true;
    return false;
}

// The console's lines joined without their breaks, after clearing it.
void clearConsole() {
    std::memset(gConsole->text, 0, sizeof gConsole->text);
    // Zeroing the text alone would leave the cursor where the last print ended, so the position
    // goes back to the first row as well.
    gConsole->line = gConsole->column = 0;
}

// Without a separator between rows, a phrase that runs from one row into the next can still be
// found with find().
std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

// An item with a pick-up kind of its own.
class CPickItem : public chartest::CTestItem {
public:
    int getPickupType(CMorvexActor*) override { return kind; }
    // Changed by the test between pick-ups: 2 is the small kind that goes on to be stashed, 3
    // stays in the hand.
    int kind = 3;
};

// A monster that holds on while told to and records what it is handed.
class CGrabber : public CEnemy {
public:
    // Reports a monster's type, which lets a check by class treat the object as an enemy. The kick
    // tests rely on the difference: a blow reaches this class but not a CTestNPC.
    SActorType* getActorType() override { return &gTypeCZombie; }
    // The answer stands for the grip. While it is 1 the struggle goes on; once it is 0, struggle()
    // lets the hero go.
    int moveToward(CMorvexActor*, const CVector&) override { return holding; }
    // Keeps a copy of the record and takes no hit points off, so the grabber survives and the test
    // can inspect the blow afterwards.
    void takeDamage(SDamageInfo& damage) override { records.push_back(damage); }
    int holding = 1;
    std::vector<SDamageInfo> records;
};

// A biter of the roach swarm's class.
class CBiter : public chartest::CTestItem {
public:
    // Differs from a plain test item by its type alone, which is what shortens the hero's post-hit
    // time when this actor is the source carrier.
    SActorType* getActorType() override { return &gTypeCBugs; }
};

// A stranger that counts its steps.
class CProbe : public CStranger {
public:
    // Notes the time as it was passed and then runs the real step, so counting does not change
    // what process() does.
    void step(float dt) override {
        steps.push_back(dt);
        CStranger::step(dt);
    }
    std::vector<float> steps;
};

class Stranger : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        // The rig has to be written before a hero is set up, because setup() looks up its bones
        // and motions there.
        strangerrig::write();
        gEventList.init();
        gGore->reset();
        gFrameSeconds = 0.1f;
        // A fixed seed repeats the random choices from run to run, such as which death motion is
        // taken or how hard a kick lands.
        setSimRandomSeed(7);
        sPlayed.clear();
        setSoundPlayAtTestHook(recordSound);
        *gGame = CGame();
    }
    void TearDown() override {
        // The hook goes first, so nothing played while the actors are taken down is recorded.
        setSoundPlayAtTestHook(nullptr);
        // These entries and gLocalHero can point at actors that are deleted a few lines below, so
        // they are emptied beforehand and no pointer is left dangling.
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        *gGame = CGame();
        // Follows the deletion of the actors, whose model instances refer to the skeletons.
        freeAllSkeletons();
        clearConsole();
    }
    // Makes a hero that the situation owns: it goes away through removeActor(s, 1) or in TearDown.
    // A second call takes over slot 0 of the hero table but leaves the earlier hero in the
    // situation, so tests that loop usually remove theirs first.
    template <typename T = CStranger>
    T* hero(const char* name = "hero") {
        T* s = new (__FILE__, __LINE__) T();
        copyString(s->name, sizeof s->name, name);
        // Placed before setup(), with pitch 0.3 and roll 0.2 beside the heading of 1.0, so that
        // setup() has something to clear.
        s->setPosition(CVector(0, 0, 0), CVector(0.3f, 1.0f, 0.2f));
        gSit->addActor(s);
        s->setup();
        // Written after setup(), so the hero stands on a floor at height 0 whatever setup() left
        // there. Raising location.y above 0 is then enough to put it in the air.
        s->floorHeight = 0.0f;
        s->onGround = 1;
        gHeros[0] = s;
        gHeroCount = 1;
        return s;
    }
    // Puts the hero's motion into the state now.
    static void putIn(CStranger& s, int32_t state) { s.modelInstance.setMotion(state, 0.0f); }
};

TEST_F(Stranger, IsBuiltByTheRegistryWithItsModelsAndDrawMotions) {
    CMorvexActor* made = createActor("CStranger");
    // The type check has to pass before the static_cast below, which checks nothing itself.
    ASSERT_NE(actorCast(made, gTypeCStranger.hash), nullptr);
    CStranger* s = static_cast<CStranger*>(made);
    EXPECT_STREQ(s->modelInstance.getModelName(), "stranger.dfm");
    EXPECT_STREQ(s->inventory.getCurrentWeapon()->model.modelName, "gat.kfm");
    ASSERT_EQ(s->layerActionCount, STRANGER_DRAW_MOTIONS);
    EXPECT_STREQ(s->layerActions[6].motionName, "draw_stand2TossAim");
    EXPECT_EQ(s->layerActions[12].from, 12);
    EXPECT_EQ(s->layerActions[12].to, 8);
    EXPECT_EQ(s->turnMotion, -1);
    // A maximum this far below zero belongs to a box that holds nothing yet; the first point
    // merged into it would replace the value.
    EXPECT_LT(s->carryBox.maximum.x, -999999.0f);
    EXPECT_FLOAT_EQ(s->tossPower, 10.0f);
    // This character was not added to the situation, so TearDown would not delete it.
    destroyActor(made);
}

TEST_F(Stranger, SetUpFindsTheBonesTheHandsAndKeepsOnlyTheHeading) {
    CStranger* s = hero();
    EXPECT_FLOAT_EQ(s->orient.x, 0.0f);
    EXPECT_FLOAT_EQ(s->orient.y, 1.0f);
    EXPECT_FLOAT_EQ(s->orient.z, 0.0f);
    const monsterrig::SRig rig = strangerrig::rig();
    // The expected number is looked up in the rig by bone name, so reordering the rig's bones does
    // not break the check.
    EXPECT_EQ(gStrangerShared.bones[eStrangerRCalf], monsterrig::boneIndex(rig, "Bip01 R Calf"));
    // Hand 0 is the left and hand 1 the right. The pick-ups in this file end in hand 1.
    EXPECT_EQ(s->carryHands[0].bone, monsterrig::boneIndex(rig, "Bip01 L Hand"));
    EXPECT_EQ(s->carryHands[1].bone, monsterrig::boneIndex(rig, "Bip01 R Hand"));
    // The turn motions are numbered behind the draw motions, so both expected values move along
    // when STRANGER_DRAW_MOTIONS changes.
    EXPECT_EQ(gStrangerShared.turnLeftStart, 47 + STRANGER_DRAW_MOTIONS);
    EXPECT_EQ(gStrangerShared.turnRightStart, 48 + STRANGER_DRAW_MOTIONS);
    EXPECT_EQ(gStrangerShared.headPart, 0);
}

// --- The stored block ---------------------------------------------------------------------------

struct SVersionCase {
    // Goes into gVersionCStranger before the load. The flags below serve twice: they choose the
    // keys written into the text and say which fields must come out set.
    int version;
    bool interaction; // the four references
    bool hands;
    bool descend, guns, weapon, pending, layer;
};

// The block's own keys as the version writes them, after the hero's.
std::string ownKeys(const SVersionCase& c) {
    // Keys are appended in one fixed order. Version 3 gives just the four interaction references,
    // version 5 gives ladderToDescend alone, and version 9 gives everything from ladderToDescend
    // on.
    std::string s;
    // Builds a reference line in the form the writer uses, for example a tab, "ladder2", two tabs
    // and the key behind a comment mark. The round trip below searches for that same form.
    const auto ref = [&](const char* target, const char* key) {
        s += std::string("\t\"") + target + "\"\t\t// " + key + "\n";
    };
    if (c.interaction) {
        ref("item", "objectToPickUp");
        ref("door", "doorToOpen");
        ref("lever", "leverToPull");
        ref("ladder", "ladderToClimb");
    }
    if (c.hands) {
        // "(none)" is the reference to no actor, so the left hand stays empty and the right one
        // gets the item.
        ref("(none)", "lhCarryObject");
        ref("item", "rhCarryObject");
    }
    if (c.descend) ref("ladder2", "ladderToDescend");
    if (c.guns) s += "\t1    // gunsDrawn\n";
    if (c.weapon) ref("item", "weapon");
    if (c.pending) s += "\t3    // actionPending\n";
    if (c.layer) s += "\t5    // layerActionIndex\n\t0.5    // layerActionT\n";
    return s;
}

TEST_F(Stranger, EachVersionReadsExactlyItsKeys) {
    std::vector<chartest::CTestItem*> targets;
    // The actors are in the situation before a block is loaded, since references are stored as
    // names and have to find their targets there.
    for (const char* n : {"item", "door", "lever", "ladder", "ladder2"}) {
        auto* t = new (__FILE__, __LINE__) chartest::CTestItem();
        copyString(t->name, sizeof t->name, n);
        gSit->addActor(t);
        targets.push_back(t);
    }
    // A real saved block is cut in two. The head runs through the end of the inventory, the tail
    // starts at the closing line of CStranger, and the keys of the version under test go between
    // them in place of the current ones.
    const std::string saved = chartest::blockOf(*hero());
    const std::string inventoryEnd = "} // End inventory\n";
    const size_t cut = saved.find(inventoryEnd);
    ASSERT_NE(cut, std::string::npos) << saved;
    const std::string head = saved.substr(0, cut + inventoryEnd.size());
    // Searched from the back, so the last closing line is taken even if the same text turned up
    // earlier in the block.
    const size_t close = saved.rfind("} CStranger");
    ASSERT_NE(close, std::string::npos);
    const std::string tail = saved.substr(close);

    const SVersionCase cases[] = {
        {2, true, true, false, false, false, false, false},
        {3, true, false, false, false, false, false, false},
        {4, true, false, true, false, false, false, false},
        {5, false, false, true, false, false, false, false},
        {9, false, false, true, true, true, true, true},
    };
    for (const SVersionCase& c : cases) {
        SCOPED_TRACE(c.version);
        CStranger& s = *hero("reader");
        gVersionCStranger = c.version;
        widgettest::loadText(s, head + ownKeys(c) + tail);
        // Puts the current version back before the next hero is made or saved; otherwise the old
        // number would leak into later cases and into the round trip.
        useCurrentTypeVersions();
        EXPECT_EQ(s.ladderToClimb != nullptr, c.interaction);
        EXPECT_EQ(s.doorToOpen != nullptr, c.interaction);
        EXPECT_EQ(s.carryHands[1].item != nullptr, c.hands);
        EXPECT_EQ(s.ladderToDescend != nullptr, c.descend);
        // A key that the version lacks must leave the field at its initial value. Version 4, for
        // instance, reads ladderToDescend but ends with guns, pending action and layer at 0.
        EXPECT_EQ(s.gunsDrawn, c.guns ? 1 : 0);
        EXPECT_EQ(s.weapon != nullptr, c.weapon);
        EXPECT_EQ(s.actionPending, c.pending ? 3 : 0);
        EXPECT_EQ(s.layerActionIndex, c.layer ? 5 : 0);
        EXPECT_FLOAT_EQ(s.layerBlend, c.layer ? 0.5f : 0.0f);
        // The readers stay in the situation until TearDown and share one item, so the hand is
        // emptied before the next case.
        s.carryHands[1].item = nullptr;
    }
    // The current version writes, reads and writes again byte for byte.
    CStranger& full = *hero("full");
    // Uses the version 9 keys, with the current version in force again. The two saved texts are
    // compared with each other and not with the hand-built one, so the check is that loading loses
    // nothing the writer puts out.
    widgettest::loadText(full, head + ownKeys(cases[4]) + tail);
    const std::string first = chartest::blockOf(full);
    EXPECT_NE(first.find("\"ladder2\"\t\t// ladderToDescend"), std::string::npos) << first;
    CStranger& again = *hero("again");
    widgettest::loadText(again, first);
    EXPECT_EQ(chartest::blockOf(again), first);
}

TEST_F(Stranger, AnActionOrLayerOutsideItsRangeIsRefused) {
    const std::string saved = chartest::blockOf(*hero());
    // Each value lies past its range: 7 is still a pending action used elsewhere in these tests,
    // and the layer's blend is a fraction, so 1.5 is more than the whole.
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"actionPending", "8"}, {"layerActionIndex", "20"}, {"layerActionT", "1.5"}}) {
        SCOPED_TRACE(key);
        const std::string bad = monsterrig::replacedLine(saved, key, value);
        // The load ends in a fatal error, so it runs inside fatalTextOf(), which hands back the
        // message. The message has to name the key, so that a bad file can be traced to its line.
        const std::string text =
            testhome::fatalTextOf([&] { widgettest::loadText(*hero("reader"), bad); });
        EXPECT_NE(text.find(key), std::string::npos) << text;
    }
}

// --- The step -----------------------------------------------------------------------------------

TEST_F(Stranger, JumpPickupAndMeleeRunFourQuarterSteps) {
    struct SCase {
        int32_t state;
        int32_t pending;
        size_t steps;
    };
    // States 19 and 27 split the frame by their motion, and pending action 7 splits it even in the
    // stand motion. State 24 and a plain stand keep a single step.
    for (const SCase& c :
         {SCase{19, 0, 4}, SCase{0, 7, 4}, SCase{0, 0, 1}, SCase{27, 0, 4}, SCase{24, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.pending);
        CProbe* s = hero<CProbe>();
        putIn(*s, c.state);
        s->actionPending = c.pending;
        gFrameSeconds = 0.2f;
        s->process();
        ASSERT_EQ(s->steps.size(), c.steps);
        // The parts have to add up to the frame: four steps of 0.05 or one of 0.2.
        for (float dt : s->steps) EXPECT_FLOAT_EQ(dt, 0.2f / float(c.steps));
        // Splitting must not leave the shortened time in the global, which other actors read in
        // the same frame.
        EXPECT_FLOAT_EQ(gFrameSeconds, 0.2f);
        gSit->removeActor(s, 1);
    }
}

TEST_F(Stranger, TheGripSignalTakesTheObjectEvenWhenNothingWasPending) {
    CStranger* s = hero();
    CPickItem item;
    copyString(item.name, sizeof item.name, "item");
    s->objectToPickUp = &item;
    {
        dialogs::CDialogDriver driver;
        // The box reports the unexpected pending value but does not stop the signal; once it is
        // closed the object is taken all the same.
        driver.on("actionPending = 0 stranger line 1925", "enter");
        s->handleMotionSignal(2);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    EXPECT_EQ(s->carryHands[1].item, &item);
    EXPECT_EQ(s->actionPending, 0);
    // Frees the hand for the next pick-up.
    s->dropCarriedItem(1, nullptr);

    // A small item from a pending pick-up goes to be stashed, without a box.
    item.kind = 2;
    s->objectToPickUp = &item;
    s->actionPending = STRANGER_PENDING_PICKUP;
    {
        // Nothing is scripted here, so a box that appeared would be listed in shown().
        dialogs::CDialogDriver driver;
        s->handleMotionSignal(2);
        EXPECT_TRUE(driver.shown().empty()) << driver.shown().front();
    }
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_STASH);
    // The item lives on the test's stack and must be out of the hand before the test ends.
    s->dropCarriedItem(1, nullptr);

    // Nothing to take.
    s->objectToPickUp = nullptr;
    s->actionPending = STRANGER_PENDING_PICKUP;
    dialogs::CDialogDriver driver;
    driver.on("Object to pick up is now NULL stranger line 1931", "enter");
    s->handleMotionSignal(2);
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(s->actionPending, 0);
}

TEST_F(Stranger, ReleaseMomentsKeepAnUnexpectedValue) {
    CStranger* s = hero();
    struct SCase {
        int32_t signal;
        int32_t pending;
        const char* box; // "" none
        int32_t after;
    };
    // Signal 3 accepts pending values 2 and 6 and signal 21 accepts 1; these are reset to 0. Any
    // other value tried here brings up a box and is kept.
    for (const SCase& c :
         {SCase{3, 2, "", 0}, SCase{3, 6, "", 0},
          SCase{3, 4, "actionPending = 4 stranger line 1895", 4}, SCase{21, 1, "", 0},
          SCase{21, 3, "actionPending = 3 stranger line 1993", 3},
          SCase{22, 7, "actionPending = 7 stranger line 2076", 7}}) {
        SCOPED_TRACE(testing::Message() << c.signal << " " << c.pending);
        s->actionPending = c.pending;
        dialogs::CDialogDriver driver;
        if (c.box[0]) driver.on(c.box, "enter");
        // Signal 22 carries on after its first box and then finds no door, so a second answer has
        // to be scripted.
        if (c.signal == 22) driver.on("doorToOpen == NULL stranger line 2082", "enter");
        s->handleMotionSignal(c.signal);
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
        EXPECT_EQ(s->actionPending, c.after);
    }
}

TEST_F(Stranger, TheJumpSignalsGiveTheImpulse) {
    CStranger* s = hero();
    s->handleMotionSignal(666);
    EXPECT_FLOAT_EQ(s->velocity.y, 10.0f);
    s->handleMotionSignal(667);
    // The second signal sets the upward speed and does not add to it: 8, not 18.
    EXPECT_FLOAT_EQ(s->velocity.y, 8.0f);
}

TEST_F(Stranger, TheGatingTableBlocksByReason) {
    CGrabber grabber;
    copyString(grabber.name, sizeof grabber.name, "grabber");
    chartest::CTestItem thing;
    copyString(thing.name, sizeof thing.name, "thing");
    struct SCase {
        const char* reason;
        // A plain function pointer, so the lambdas cannot capture. The actor they need comes in as
        // the second argument.
        void (*apply)(CStranger&, CMorvexActor*);
        int move, aim, control, use;
    };
    // The four numbers are move, aim, control and use. A pending toss blocks use alone, a grip
    // blocks everything, and a ladder blocks movement on the ground but not in the air.
    const SCase cases[] = {
        {"none", [](CStranger&, CMorvexActor*) {}, 1, 1, 1, 1},
        {"grabbed", [](CStranger& s, CMorvexActor* a) { s.grabbedBy = a; }, 0, 0, 0, 0},
        {"operable", [](CStranger& s, CMorvexActor* a) { s.pushedObject = a; }, 1, 0, 0, 0},
        {"ladder", [](CStranger& s, CMorvexActor* a) { s.ladderToClimb = a; }, 0, 0, 0, 0},
        {"picking up", [](CStranger& s, CMorvexActor* a) { s.objectToPickUp = a; }, 1, 1, 0, 0},
        {"dead", [](CStranger& s, CMorvexActor*) { s.hitPoints = 0.0f; }, 1, 0, 0, 0},
        {"door", [](CStranger& s, CMorvexActor*) { s.actionPending = 5; }, 1, 1, 0, 0},
        {"sitting", [](CStranger& s, CMorvexActor*) { s.modelInstance.setMotion(46, 0); }, 0, 0, 0,
         0},
        {"toss", [](CStranger& s, CMorvexActor*) { s.actionPending = 3; }, 1, 1, 1, 0},
        {"ladder in the air",
         [](CStranger& s, CMorvexActor* a) {
             // The floor is at 0, so a height of 2 lifts the hero off it.
             s.ladderToClimb = a;
             s.location.y = 2.0f;
         },
         1, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.reason);
        CStranger* s = hero();
        // The casts give both branches one type, which the conditional operator needs here.
        c.apply(*s, c.reason == std::string("grabbed") ? static_cast<CMorvexActor*>(&grabber)
                                                       : static_cast<CMorvexActor*>(&thing));
        s->computeGating();
        EXPECT_EQ(s->canMove, c.move);
        EXPECT_EQ(s->canAim, c.aim);
        EXPECT_EQ(s->canControl, c.control);
        EXPECT_EQ(s->canUse, c.use);
        // The references point at objects on the stack, so they are cleared before the hero is
        // deleted.
        s->grabbedBy = nullptr;
        s->pushedObject = s->ladderToClimb = s->objectToPickUp = nullptr;
        gSit->removeActor(s, 1);
    }
}

TEST_F(Stranger, LettingGoOfADoorMoveLeavesTheHeroStanding) {
    CStranger* s = hero();
    chartest::CTestItem door;
    s->doorToOpen = &door;
    s->actionPending = STRANGER_PENDING_DOOR;
    s->layerActionIndex = 3;
    s->gunsDrawn = 1;
    // State 29 is a door motion. Letting go has to request the stand motion, or the hero would
    // play on through a door move whose door is forgotten.
    putIn(*s, 29);
    s->clearHoldState();
    EXPECT_EQ(s->actionPending, 0);
    EXPECT_EQ(s->doorToOpen, nullptr);
    EXPECT_EQ(s->layerActionIndex, 0);
    EXPECT_EQ(s->gunsDrawn, 0);
    EXPECT_EQ(s->modelInstance.desiredState, 0);
}

TEST_F(Stranger, HolsteringWithTheFlashlightOnSwitchesItOff) {
    CStranger* s = hero();
    gGame->flashlightFlag = 1;
    // Drawing comes first and leaves the light on, which shows that it is putting the weapon away
    // that switches it off.
    s->setDrawnWeapon(1);
    EXPECT_EQ(gGame->flashlightFlag, 1);
    s->setDrawnWeapon(0);
    EXPECT_EQ(gGame->flashlightFlag, 0);
    EXPECT_TRUE(played("flashlit.wav"));
}

// --- Damage and death ---------------------------------------------------------------------------

TEST_F(Stranger, HitsWithinThePostHitTimeCountByKind) {
    CBiter bugs;
    struct SCase {
        int32_t kind;
        bool fromBugs;
        float wait; // seconds of steps between the hits
        float lost;
    };
    // Two hits of 10 each. Kind 101 counts once inside the post-hit time and kind 2 counts both
    // times. After 2.1 seconds the second blow counts again; from a biter 0.2 seconds are enough,
    // but 0.1 are not.
    for (const SCase& c : {SCase{101, false, 0.0f, 10.0f}, SCase{2, false, 0.0f, 20.0f},
                           SCase{101, false, 2.1f, 20.0f}, SCase{101, true, 0.2f, 20.0f},
                           SCase{101, true, 0.1f, 10.0f}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.fromBugs << " " << c.wait);
        CStranger* s = hero();
        for (int hit = 0; hit < 2; ++hit) {
            SDamageInfo d;
            d.amount = 10.0f;
            d.damageKind = c.kind;
            if (c.fromBugs) d.sourceCarrier = &bugs;
            s->takeDamage(d);
            // step() is what runs the post-hit time down, so the wait is given as one step between
            // the hits.
            if (hit == 0) s->step(c.wait);
        }
        EXPECT_FLOAT_EQ(s->hitPoints, 100.0f - c.lost);
        gSit->removeActor(s, 1);
    }
}

TEST_F(Stranger, AGasHitHurtsWithoutTheHurtMotion) {
    CStranger* s = hero();
    SDamageInfo d;
    d.amount = 5.0f;
    d.damageKind = 105;
    s->takeDamage(d);
    EXPECT_FLOAT_EQ(s->hitPoints, 95.0f);
    EXPECT_TRUE(played("stranger_hit??.wav"));
    EXPECT_NE(s->modelInstance.desiredState, STRANGER_STATE_HURT);
    SDamageInfo blow;
    blow.amount = 5.0f;
    // The first hit started the post-hit time; without this reset the second blow could be
    // swallowed and no hurt motion would be requested.
    s->invulnerabilityTime = 0.0f;
    s->takeDamage(blow);
    EXPECT_EQ(s->modelInstance.desiredState, STRANGER_STATE_HURT);
}

TEST_F(Stranger, TheCannotDieSwitchKeepsTheHeroAliveInItsDeathMotion) {
    for (bool cannotDie : {true, false}) {
        SCOPED_TRACE(cannotDie);
        // Starts each round with an empty list, so the condition raised in the first round does
        // not reach the second.
        gEventList.init();
        if (cannotDie) {
            gEventList.raiseEventList("strangerCannotDie");
            // A raised event takes effect when the list is processed, so this comes before the
            // hit.
            gEventList.process();
        }
        CStranger* s = hero();
        SDamageInfo d;
        d.amount = 150.0f;
        d.damageKind = 101;
        s->takeDamage(d);
        // 150 against 100 hit points stops at 0 and does not go negative.
        EXPECT_FLOAT_EQ(s->hitPoints, 0.0f);
        const int32_t wanted = s->modelInstance.desiredState;
        // Either death motion may be drawn, so the test takes the one requested and puts that in.
        EXPECT_TRUE(wanted == STRANGER_STATE_DIE_A || wanted == STRANGER_STATE_DIE_B) << wanted;
        EXPECT_TRUE(played("stranger_die??.wav"));
        putIn(*s, wanted);
        // With the switch on, the hero has no hit points and plays its death motion, yet is not
        // reported dead.
        EXPECT_EQ(s->getDeathState(), cannotDie ? 0 : 1);
        gSit->removeActor(s, 1);
        sPlayed.clear();
    }
}

TEST_F(Stranger, KindOneDiesWithoutACryAndALadderFall) {
    CStranger* s = hero();
    SDamageInfo d;
    d.amount = 150.0f;
    d.damageKind = 1;
    s->takeDamage(d);
    EXPECT_EQ(s->modelInstance.desiredState, STRANGER_STATE_DIE_KIND1);
    EXPECT_FALSE(played("stranger_die??.wav"));

    CStranger* climber = hero("climber");
    chartest::CTestItem ladder;
    // Both ladder references are set, since a fatal hit has to drop them and request the fall in
    // place of a death motion.
    climber->ladderToClimb = &ladder;
    climber->ladderToDescend = &ladder;
    SDamageInfo fatal;
    fatal.amount = 150.0f;
    climber->takeDamage(fatal);
    EXPECT_EQ(climber->ladderToClimb, nullptr);
    EXPECT_EQ(climber->ladderToDescend, nullptr);
    EXPECT_EQ(climber->modelInstance.desiredState, STRANGER_STATE_FALL);
}

// --- Held by a monster --------------------------------------------------------------------------

TEST_F(Stranger, AGripIsRefusedWhileADoorIsPending) {
    CStranger* s = hero();
    CGrabber grabber;
    copyString(grabber.name, sizeof grabber.name, "grabber");
    chartest::CTestItem door;
    s->doorToOpen = &door;
    // A refusal returns 0. A door reference is enough for it, and so is a pending place; a pending
    // toss does not stop the grip.
    EXPECT_EQ(s->setGrabbed(&grabber, 0), 0);
    s->doorToOpen = nullptr;
    s->actionPending = STRANGER_PENDING_PLACE;
    EXPECT_EQ(s->setGrabbed(&grabber, 0), 0);
    s->actionPending = STRANGER_PENDING_TOSS;
    EXPECT_EQ(s->setGrabbed(&grabber, 0), 1);
    EXPECT_EQ(s->grabbedBy, &grabber);
    EXPECT_EQ(s->modelInstance.desiredState, STRANGER_STATE_GRABBED);
    s->grabbedBy = nullptr;
}

TEST_F(Stranger, TheHeroKicksFreeAfterItsTimeAndHurtsTheGrabber) {
    CStranger* s = hero();
    CGrabber grabber;
    copyString(grabber.name, sizeof grabber.name, "grabber");
    grabber.setPosition(CVector(0, 0, 2), CVector(0, 0, 0));
    // The grabber is on the stack but linked into the situation. It has to be unlinked at the end,
    // because TearDown deletes whatever is still there.
    gSit->addActor(&grabber);
    ASSERT_EQ(s->setGrabbed(&grabber, 0), 1);
    putIn(*s, STRANGER_STATE_GRABBED);
    s->controls.fire = 1;
    // The time adds up over calls: 1.0 second is too early and leaves the button pressed, while
    // 1.6 seconds bring the kick and use the press up.
    s->struggle(1.0f);
    EXPECT_NE(s->modelInstance.desiredState, STRANGER_STATE_KICK_FREE) << "too early";
    EXPECT_EQ(s->controls.fire, 1);
    s->struggle(0.6f);
    EXPECT_EQ(s->modelInstance.desiredState, STRANGER_STATE_KICK_FREE);
    EXPECT_EQ(s->controls.fire, 0);

    // The request for the kick does no harm yet. The blow falls and the grip ends when the motion
    // sends signal 6.
    s->handleMotionSignal(6);
    ASSERT_EQ(grabber.records.size(), 1u);
    const SDamageInfo& kick = grabber.records[0];
    EXPECT_GE(kick.amount, 10.0f);
    EXPECT_LE(kick.amount, 15.0f);
    EXPECT_EQ(kick.source, s);
    EXPECT_EQ(kick.sourceCarrier, s);
    EXPECT_TRUE(played("kick1.wav"));
    EXPECT_EQ(s->grabbedBy, nullptr);
    gSit->unlinkActor(&grabber);
}

TEST_F(Stranger, AGrabberThatLetsGoFreesTheHero) {
    CStranger* s = hero();
    CGrabber grabber;
    copyString(grabber.name, sizeof grabber.name, "grabber");
    grabber.setPosition(CVector(0, 0, -2), CVector(0, 0, 0));
    ASSERT_EQ(s->setGrabbed(&grabber, 0), 1);
    grabber.holding = 0;
    // A tenth of a second is far too short for a kick, so the hero is freed by the grabber's
    // answer and returns to standing.
    s->struggle(0.1f);
    EXPECT_EQ(s->grabbedBy, nullptr);
    EXPECT_EQ(s->modelInstance.desiredState, STRANGER_STATE_STAND);
}

TEST_F(Stranger, AnOperableWithoutItsHoldingMotionIsLetGo) {
    CStranger* s = hero();
    chartest::CTestItem wheel;
    // Ahead of the hero (heading 1.0), its box's centre 2 up.
    wheel.setPosition(CVector(2.0f * std::sin(1.0f), -2, 2.0f * std::cos(1.0f)), CVector(0, 0, 0));
    s->pushedObject = &wheel;
    s->controls.fire = 1; // holding keeps it held
    putIn(*s, STRANGER_STATE_HOLD_OPERABLE);
    s->step(0.05f);
    EXPECT_EQ(s->pushedObject, &wheel) << "held while state 6 weighs";
    // The button is still down and the wheel still ahead, so the change of motion is what ends the
    // hold.
    putIn(*s, STRANGER_STATE_STAND);
    s->step(0.05f);
    EXPECT_EQ(s->pushedObject, nullptr);
}

TEST_F(Stranger, RummagingOpensTheAmmunitionBoxWithTheMotion) {
    CStranger* s = hero();
    CAmmoBox box;
    copyString(box.name, sizeof box.name, "box");
    s->objectToPickUp = &box;
    putIn(*s, STRANGER_STATE_RUMMAGE);
    s->step(0.05f);
    // Needed beside the next check, which would also pass if lid and motion were both still at 0.
    EXPECT_GT(box.openFraction, 0.0f);
    EXPECT_FLOAT_EQ(box.openFraction, s->modelInstance.getFramePosition());
    s->objectToPickUp = nullptr;
}

TEST_F(Stranger, AKickIntoWhatIsNoMonsterHurtsNothingButFrees) {
    CStranger* s = hero();
    chartest::CTestNPC keeper;
    copyString(keeper.name, sizeof keeper.name, "keeper");
    // Set directly, so the tests in setGrabbed() play no part.
    s->grabbedBy = &keeper;
    s->handleMotionSignal(6);
    EXPECT_TRUE(keeper.records.empty());
    EXPECT_FALSE(played("kick1.wav"));
    EXPECT_EQ(s->grabbedBy, nullptr);
}

TEST_F(Stranger, TheGrabCriesComeFromTheFrontOnly) {
    CStranger* s = hero();
    CGrabber grabber;
    copyString(grabber.name, sizeof grabber.name, "grabber");
    // Heading 0 looks along +z, so the grabber at 2 is in front and the one at -2 is behind.
    s->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    for (float z : {-2.0f, 2.0f}) {
        sPlayed.clear();
        grabber.setPosition(CVector(0, 0, z), CVector(0, 0, 0));
        s->grabbedBy = &grabber;
        s->handleMotionSignal(15);
        EXPECT_EQ(played("hit-gh[4,7].wav"), z > 0.0f) << z;
    }
    s->grabbedBy = nullptr;
    s->handleMotionSignal(17);
    EXPECT_TRUE(played("fall-1.wav"));
}

TEST_F(Stranger, TheDebugConditionNamesEachBlockingReason) {
    CStranger* s = hero();
    chartest::CTestItem ladder;
    s->ladderToClimb = &ladder;
    s->actionPending = STRANGER_PENDING_TOSS;
    clearConsole();
    s->computeGating();
    EXPECT_EQ(consoleText(), "") << "quiet without the condition";
    gEventList.raiseEventList("DebugActionPending");
    gEventList.process();
    // step() works out the gating itself, and now each blocking reason is printed. The pick-up is
    // absent because nothing is being picked up.
    s->step(0.01f);
    const std::string text = consoleText();
    EXPECT_NE(text.find("ladder"), std::string::npos) << text;
    EXPECT_NE(text.find("toss"), std::string::npos) << text;
    EXPECT_EQ(text.find("pickup"), std::string::npos) << text;
    s->ladderToClimb = nullptr;
}

TEST_F(Stranger, AutomaticHealthIsTriedBeforeALethalHitKills) {
    CStranger* s = hero();
    gGame->autoUseHealth = 1;
    clearConsole();
    SDamageInfo d;
    d.amount = 150.0f;
    d.damageKind = 101;
    s->takeDamage(d);
    const std::string text = consoleText();
    // The message proves the attempt was made before death; with no health item carried, the hit
    // points still end at 0.
    EXPECT_NE(text.find("Using auto health"), std::string::npos) << text;
    EXPECT_NE(text.find("hit points: 0.00"), std::string::npos) << text;
    EXPECT_FLOAT_EQ(s->hitPoints, 0.0f) << "no health item to use";
}

TEST_F(Stranger, ADeletedWeaponOrLadderIsForgotten) {
    CStranger* s = hero();
    auto* gun = new (__FILE__, __LINE__) chartest::CTestItem();
    copyString(gun->name, sizeof gun->name, "gun");
    gSit->addActor(gun);
    auto* ladder = new (__FILE__, __LINE__) chartest::CTestItem();
    copyString(ladder->name, sizeof ladder->name, "ladder");
    gSit->addActor(ladder);
    s->weapon = gun;
    s->ladderToDescend = ladder;
    gSit->removeActor(gun, 1);
    EXPECT_EQ(s->weapon, nullptr);
    // Each reference is compared with the actor being deleted, so removing the gun must leave the
    // ladder alone.
    EXPECT_EQ(s->ladderToDescend, ladder);
    gSit->removeActor(ladder, 1);
    EXPECT_EQ(s->ladderToDescend, nullptr);
    s->step(0.01f); // nothing left to reach
}

} // namespace
