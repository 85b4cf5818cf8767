// scriptedhero_test.cpp - the scripted story heroes on their rigs: the common frame over every
// class built on it (the post-hit time, the controls table, task "stand", the turn in a grabber's
// hold; the shape-shifter in the controls and hold rows only), the boxer's action button,
// punches and post-hit time, and the gangster's gun: pick-up reach, the carried gun that never
// runs dry, the right-hand-only carry transform and fire with the guard down.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "actors/actorutil.h"
#include "characters/haystack.h"
#include "characters/icepick.h"
#include "characters/moloch.h"
#include "characters/scat.h"
#include "characters/svetlana.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/enemy.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"
#include "tests/characters/heroesrig.h"
#include "weapons/firearms.h"
#include "weapons/gore.h"

// Puts each scripted hero on a small made-up skeleton, sets his fields by hand, runs a tenth of a
// second or sends him one motion event, and reads back his points, wanted state, heading and
// sounds. Rules shared between classes run over a table with one row for each class; flags in the
// row skip the checks that do not fit it, and a function in the row turns the frame's state into
// that class's own. The fixture writes the rigs before a hero is made and shuts the game down
// after the test. The later tests each take one class and place doors, guns or victims relative to
// his bones or his pick-up point.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float PI = 3.14159265f;

using heroesrig::fillSetLists;
using heroesrig::timesPlayed;

// A scripted hero's rig: states 0 to 22 and the gangster's "shoot".
void writeRig(const std::string& name) {
    // The place in this list is the state number: "STAND" is 0, "state14" is 14, and "shoot",
    // added last, becomes 23. A name put in before it would shift the numbers that the tests
    // compare.
    std::vector<std::string> states;
    for (int i = 0; i <= 22; ++i) states.push_back(i == 0 ? "STAND" : "state" + std::to_string(i));
    states.push_back("shoot");
    heroesrig::writeRig(name, states);
}

// What a hero of one class under test is, to the frame's table.
struct SHeroClass {
    const char* name;
    // Makes a new hero on each call, already placed under the name "hero", so that no row inherits
    // timers or a pose from an earlier one.
    std::function<CScriptedHero*()> make;
    // Seconds for which further hits do no damage; compared with invulnerabilityTime straight
    // after a hit.
    float postHit;
    float healing = 0.0f;      // points a second
    bool damageRows = true;    // the frame's damage rule (the shape-shifter keeps no such rule)
    bool guardRows = true;     // the draw control raises a guard or draws a weapon
    bool companionRow = true;  // the companion raises the guard and punches
    bool standClears = true;   // the companion empties the controls under task "stand"
    // The class's state for the frame's state of that meaning.
    std::function<int32_t(int32_t)> state = [](int32_t s) { return s; };
};

// A character that holds whom it grabs for as long as it is told to.
class CHolder : public chartest::CTestNPC {
public:
    // Reports success without moving, whoever asks and wherever to, so the holder stays where the
    // test put it.
    int moveToward(CMorvexActor*, const CVector&) override { return 1; }
};

// A monster to fight.
class CFoe : public CEnemy {
public:
    // Borrows the zombie's type record, while its behaviour remains that of the plain CEnemy.
    SActorType* getActorType() override { return &gTypeCZombie; }
};

// A usable actor in front of the hero (a door's stand-in): counts the action button.
class CUsable : public chartest::CTestItem {
public:
    // Zero for any asker and any point, so the result does not hang on the exact spot where the
    // door stands.
    float getUseDistance(CMorvexActor*, const CVector&) override { return 0.0f; }
    int processActionButton(CHero*) override {
        ++uses;
        return 1;
    }
    int uses = 0;
};

// A submachine gun that counts its rounds.
class CCountingGun : public CTommyGun {
public:
    // A round counts only if the gun says it fired and its ammunition fell during this very call.
    // Comparing inside the call matters, because the hero may fill the gun up again afterwards and
    // a look at ammoCount alone would hide the shot.
    int fire() override {
        const int32_t before = ammoCount;
        const int fired = CTommyGun::fire();
        if (fired && ammoCount < before) ++rounds;
        return fired;
    }
    int rounds = 0;
};

class ScriptedHero : public testing::Test {
protected:
    // The rigs must be on disk before a test makes its first hero. The gun gets an empty model
    // under the file name written here, since the tests need only its position and its ammunition.
    void SetUp() override {
        heroesrig::start();
        writeRig("haystack");
        writeRig("icepick");
        heroesrig::writeSvetlana();
        heroesrig::writeMoloch();
        heroesrig::writeScat();
        CKeyFramedModel empty;
        empty.saveText("models\\tommygun.kfm");
    }
    void TearDown() override { heroesrig::finish(); }
    template <typename T>
    static T* place(T* h, const char* name = "hero") {
        return heroesrig::place(h, name);
    }
    template <typename T>
    static T* make(const char* name = "hero") {
        return place(new (__FILE__, __LINE__) T(), name);
    }
    // The rows are filled by position, and members left out at the end keep their defaults. A new
    // member of SHeroClass therefore belongs at the end, or the numbers and flags here would land
    // in the wrong fields.
    static std::vector<SHeroClass> classes() {
        return {{"CHaystack", [] { return make<CHaystack>(); }, 0.5f},
                {"CIcePick", [] { return make<CIcePick>(); }, 3.0f},
                {"CSvetlana", [] { return make<CSvetlana>(); }, 3.0f, 1.0f},
                // The gunman without a weapon to draw: the draw control only sets the flag.
                {"CScat",
                 [] {
                     // The inventory is emptied after placing, when the hero is already set up, so
                     // nothing put there by the setup is left.
                     CScat* scat = make<CScat>();
                     scat->inventory.clear();
                     return scat;
                 },
                 0.5f, 0.0f, true, true, false, false,
                 [](int32_t s) {
                     // He has one hurt state for both guard positions and none for a raised guard:
                     // with the flag set he is still expected to stand, and a hit leads to
                     // SCAT_STATE_HURT either way.
                     return s == SCRIPTED_STATE_GUARD        ? SCRIPTED_STATE_STAND
                            : s == SCRIPTED_STATE_HURT       ? SCAT_STATE_HURT
                            : s == SCRIPTED_STATE_GUARD_HURT ? SCAT_STATE_HURT
                            : s == SCRIPTED_STATE_DYING      ? SCAT_STATE_DYING
                                                             : s;
                 }},
                {"CMoloch", [] { return make<CMoloch>(); }, 0.0f, 0.0f, false, false, false, true,
                 [](int32_t s) {
                     // Running gives the same state as walking, and stepping back has a number of
                     // its own; other states pass through.
                     return s == SCRIPTED_STATE_RUN    ? MOLOCH_STATE_WALK
                            : s == SCRIPTED_STATE_BACK ? MOLOCH_STATE_BACK
                                                       : s;
                 }}};
    }
    static int32_t desired(const CScriptedHero& h) { return h.modelInstance.desiredState; }
};

// --- The common frame ---------------------------------------------------------------------------

TEST_F(ScriptedHero, HitsWithinThePostHitTimeHurtOnceAndRestartTheTimer) {
    for (const SHeroClass& c : classes()) {
        if (!c.damageRows) continue;
        SCOPED_TRACE(c.name);
        CScriptedHero* h = c.make();
        // A new hero starts as a companion with controlType 2. Zero puts him under the player's
        // controls, so the companion's own decisions cannot disturb the wanted state.
        h->controlType = 0;
        const float start = h->hitPoints;
        SDamageInfo hit;
        // Each hit gets a fresh record, because takeDamage receives it by reference and may change
        // it.
        hit.amount = 20.0f;
        h->takeDamage(hit);
        EXPECT_FLOAT_EQ(h->hitPoints, start - 20.0f);
        EXPECT_EQ(desired(*h), c.state(SCRIPTED_STATE_HURT));
        EXPECT_FLOAT_EQ(h->invulnerabilityTime, c.postHit);
        // Just before the timer runs out a second hit does nothing but starts it again.
        const int steps = int(c.postHit / 0.1f + 0.5f) - 1;
        // The step count stops one short of the timer. For 0.5 seconds it is int(5.5) - 1 = 4
        // steps, for 3 seconds int(30.5) - 1 = 29; the added half guards against a quotient that
        // comes out just under a whole number.
        for (int i = 0; i < steps; ++i) h->runStep(0.1f);
        EXPECT_GT(h->invulnerabilityTime, 0.0f);
        // Healing goes on while the timer runs, so it has to be allowed for. With one point a
        // second, 29 steps give back 2.9 points, and the blocked hit must leave start - 20 + 2.9.
        // The same amount enters the later checks, as no further step is run.
        const float healed = c.healing * 0.1f * float(steps);
        SDamageInfo again;
        again.amount = 20.0f;
        h->takeDamage(again);
        EXPECT_NEAR(h->hitPoints, start - 20.0f + healed, 1e-3f);
        EXPECT_FLOAT_EQ(h->invulnerabilityTime, c.postHit);
        // Once it has run out, the next hit hurts; with the guard up the guard's hurt state.
        h->invulnerabilityTime = 0.0f;
        // Only the flag is set, not the guard's motion, so the choice of hurt state is shown to
        // follow weaponDrawn.
        h->weaponDrawn = 1;
        SDamageInfo third;
        third.amount = 20.0f;
        h->takeDamage(third);
        EXPECT_NEAR(h->hitPoints, start - 40.0f + healed, 1e-3f);
        EXPECT_EQ(desired(*h), c.state(SCRIPTED_STATE_GUARD_HURT));
        // Under the game's invulnerability switch nothing.
        h->invulnerabilityTime = 0.0f;
        // The switch belongs to the whole game and not to this hero, so it is put back at once;
        // left on, it would spoil the rows that follow.
        gGame->godModeFlag = 1;
        SDamageInfo god;
        god.amount = 20.0f;
        h->takeDamage(god);
        gGame->godModeFlag = 0;
        EXPECT_NEAR(h->hitPoints, start - 40.0f + healed, 1e-3f);
    }
}

TEST_F(ScriptedHero, DyingClearsTheGrabberStartsFliesAndHappensOnce) {
    for (const SHeroClass& c : classes()) {
        if (!c.damageRows) continue;
        SCOPED_TRACE(c.name);
        CScriptedHero* h = c.make();
        CHolder holder;
        h->grabbedBy = &holder;
        SDamageInfo hit;
        // Five more than he has, so a result of exactly zero shows that the points are held at
        // zero and do not go to -5.
        hit.amount = h->hitPoints + 5.0f;
        h->takeDamage(hit);
        EXPECT_FLOAT_EQ(h->hitPoints, 0.0f);
        EXPECT_EQ(h->grabbedBy, nullptr);
        EXPECT_EQ(desired(*h), c.state(SCRIPTED_STATE_DYING));
        // The holder is a local that ends with this pass while the hero lives on. Clearing the
        // pointer again keeps him from being left with a dead address if the expectation above has
        // failed.
        h->grabbedBy = nullptr;
    }
    // Each class dies one time in the loop, so one play of each cry is right for the whole run.
    EXPECT_EQ(timesPlayed("icepick_die01.wav"), 1);
    EXPECT_EQ(timesPlayed("svet-die.wav"), 1);
    EXPECT_EQ(timesPlayed("scat-die-?.wav"), 1);
}

TEST_F(ScriptedHero, UnderThePlayersControlTheControlsChooseTheState) {
    struct SCase {
        const char* what;
        SPlayerControls controls;
        int32_t drawnBefore;
        int32_t state;
        int32_t drawnAfter;
    };
    // Builds a controls record in one expression: it starts from the default, lets the given
    // function set the fields the case needs, and returns the copy.
    auto with = [](auto set) {
        SPlayerControls c;
        set(c);
        return c;
    };
    const SCase cases[] = {
        {"nothing", {}, 0, SCRIPTED_STATE_STAND, 0},
        {"nothing, guard up", {}, 1, SCRIPTED_STATE_GUARD, 1},
        {"forward", with([](SPlayerControls& c) { c.forward = 1; }), 0, SCRIPTED_STATE_WALK, 0},
        {"forward and run", with([](SPlayerControls& c) { c.forward = c.run = 1; }), 0,
         SCRIPTED_STATE_RUN, 0},
        {"back", with([](SPlayerControls& c) { c.back = 1; }), 1, SCRIPTED_STATE_BACK, 1},
        {"draw raises", with([](SPlayerControls& c) { c.draw = 1; }), 0, SCRIPTED_STATE_GUARD, 1},
        {"draw lowers", with([](SPlayerControls& c) { c.draw = 1; }), 1, SCRIPTED_STATE_STAND, 0},
    };
    for (const SHeroClass& k : classes())
        for (const SCase& c : cases) {
            // The shape-shifter's row has no guard, so cases that begin with it raised or press
            // draw say nothing about him.
            if (!k.guardRows && (c.drawnBefore || c.controls.draw)) continue;
            SCOPED_TRACE(std::string(k.name) + ": " + c.what);
            CScriptedHero* h = k.make();
            h->controlType = 0;
            h->weaponDrawn = c.drawnBefore;
            h->modelInstance.setMotion(c.drawnBefore ? SCRIPTED_STATE_GUARD : 1, 0.0f);
            // Wipes any state asked for during setup, so a leftover request cannot pass for the
            // outcome of this step.
            h->modelInstance.desiredState = -1;
            h->controls = c.controls;
            h->controls.turn = 0.5f;
            const float heading = h->orient.y;
            h->runStep(0.1f);
            EXPECT_EQ(h->weaponDrawn, c.drawnAfter);
            // The draw press is used up by the step. If it stayed set, the guard would flip up and
            // down on each frame.
            EXPECT_EQ(h->controls.draw, 0);
            // A hero already in the right state need not ask for it again, so the wanted state is
            // compared only when a change was due.
            if (k.state(c.state) != h->currentState()) {
                EXPECT_EQ(desired(*h), k.state(c.state));
            }
            // A full turn control is 4 pi radians a second. Half of that for a tenth of a second
            // gives about 0.628 radians, whatever state the case leads to.
            EXPECT_NEAR(h->orient.y - heading, 0.5f * 4.0f * PI * 0.1f, 1e-4f);
            gSit->removeActor(h, 1);
        }
}

TEST_F(ScriptedHero, TaskStandKeepsTheControlsEmpty) {
    for (const SHeroClass& c : classes()) {
        SCOPED_TRACE(c.name);
        CScriptedHero* h = c.make();
        // The test relies on new heroes being companions and would show nothing under the player's
        // control, so it stops here if that changes.
        ASSERT_EQ(h->controlType, 2);
        h->setTask(HERO_TASK_STAND);
        if (!c.standClears) {
            // The gunman's companion leaves the record as it is under task "stand".
            h->controls.forward = 1;
            h->runStep(0.1f);
            EXPECT_EQ(h->controls.forward, 1);
            continue;
        }
        h->controls.forward = h->controls.fire = 1;
        // If this were obeyed, the heading would change by 4 pi * 0.1, about 1.26 radians, in the
        // one step; that makes the unchanged heading below a real check.
        h->controls.turn = 1.0f;
        const float heading = h->orient.y;
        h->runStep(0.1f);
        EXPECT_EQ(h->controls.forward, 0);
        EXPECT_EQ(h->controls.fire, 0);
        EXPECT_FLOAT_EQ(h->controls.turn, 0.0f);
        EXPECT_FLOAT_EQ(h->orient.y, heading);
    }
}

TEST_F(ScriptedHero, HeldFromBehindTheCharacterTurnsItsBack) {
    for (const SHeroClass& c : classes()) {
        SCOPED_TRACE(c.name);
        CScriptedHero* h = c.make();
        h->controlType = 0;
        auto* holder = new (__FILE__, __LINE__) CHolder();
        // Measured from straight ahead, 170 degrees at distance 3 puts the holder at about x 0.52,
        // z -2.95: almost behind, but off to one side, so the two possible turns differ clearly in
        // size.
        const float at = 170.0f * PI / 180.0f;
        holder->setPosition(CVector(3.0f * std::sin(at), 0.0f, 3.0f * std::cos(at)),
                            CVector(0, 0, 0));
        gSit->addActor(holder);
        h->grabbedBy = holder;
        h->grabbedType = 0;
        h->runStep(0.1f);
        // The smaller turn is 10 degrees toward the back; the face would need 170.
        EXPECT_NEAR(wrapAngle(h->orient.y), -10.0f * PI / 180.0f, 1e-3f);
        CVector local;
        h->worldToLocal(local, holder->position());
        // In the hero's own space the holder must now lie straight behind. Rounding can make that
        // angle pi or -pi, and taking the absolute value accepts both.
        EXPECT_NEAR(std::fabs(std::atan2(local.x, local.z)), PI, 1e-3f);
        h->grabbedBy = nullptr;
    }
}

TEST_F(ScriptedHero, CompanionRaisesTheGuardTurnsToAFoeInReachAndPunches) {
    for (const SHeroClass& c : classes()) {
        if (!c.companionRow) continue;
        SCOPED_TRACE(c.name);
        CScriptedHero* player = c.make();
        // Both heroes start as companions, so the first has to be switched to the player's control
        // before he becomes the local hero.
        player->controlType = 0;
        player->setPosition(CVector(0, 0, -3), CVector(0, 0, 0));
        gLocalHero = player;
        CScriptedHero* h = c.make();
        h->setTask(HERO_TASK_KILL);
        auto* foe = new (__FILE__, __LINE__) CFoe();
        // The foe stands at 45 degrees, about 4.2 units away, so the companion must turn to face
        // it.
        foe->setPosition(CVector(3, 0, 3), CVector(0, 0, 0));
        gSit->addActor(foe);
        fillSetLists();
        // Out of guard the AI presses draw, turns toward the foe and the head follows.
        h->runStep(0.1f);
        EXPECT_EQ(h->weaponDrawn, 1);
        EXPECT_EQ(desired(*h), SCRIPTED_STATE_GUARD);
        // A quarter of the full turn rate for a tenth of a second is about 0.314 radians. The foe
        // is 0.785 radians off, so a single step covers only part of the way.
        EXPECT_NEAR(h->orient.y, 0.25f * 4.0f * PI * 0.1f, 1e-4f);
        EXPECT_NEAR(h->headLook.y, PI * 0.1f, 1e-4f);
        // In guard it punches.
        h->modelInstance.setMotion(SCRIPTED_STATE_GUARD, 0.0f);
        h->modelInstance.desiredState = -1;
        h->runStep(0.1f);
        // States 14 to 16 are the punches. Which one comes first differs between classes, so the
        // range is checked and not one number.
        EXPECT_GE(desired(*h), 14);
        EXPECT_LE(desired(*h), 16);
        // Cleared before the actors are deleted, so the global does not point at a deleted hero.
        // The deletion then keeps this row's foe and heroes out of the next one.
        gLocalHero = nullptr;
        gSit->deleteAllActors();
    }
}

// --- The boxer ----------------------------------------------------------------------------------

TEST_F(ScriptedHero, BoxerUsesWhatIsInFrontWithoutTheGuardAndPunchesWithIt) {
    for (int guard = 0; guard <= 1; ++guard) {
        SCOPED_TRACE(guard);
        CHaystack* h = make<CHaystack>();
        h->controlType = 0;
        auto* door = new (__FILE__, __LINE__) CUsable();
        copyString(door->name, sizeof door->name, "door");
        // One and a half units straight ahead, as the hero faces along positive z.
        door->setPosition(CVector(0, 0, 1.5f), CVector(0, 0, 0));
        gSit->addActor(door);
        fillSetLists();
        h->weaponDrawn = guard;
        h->modelInstance.setMotion(guard ? SCRIPTED_STATE_GUARD : SCRIPTED_STATE_STAND, 0.0f);
        h->controls.fire = 1;
        h->runStep(0.1f);
        EXPECT_EQ(door->uses, guard ? 0 : 1);
        const int32_t wanted = desired(*h);
        // Compares two truths, so it checks both passes: with the guard up there must be a punch,
        // with it down there must be none.
        EXPECT_EQ(wanted == HAYSTACK_STATE_PUNCH_A || wanted == HAYSTACK_STATE_PUNCH_B, guard == 1)
            << wanted;
        gSit->removeActor(door, 1);
        gSit->removeActor(h, 1);
    }
}

TEST_F(ScriptedHero, APunchHurtsEveryoneAtTheFistHisCompanionToo) {
    CHaystack* h = make<CHaystack>();
    h->controlType = 0;
    // The fist's place is read from the posed skeleton. The victims take its x and z but stand on
    // the ground, so the test still fits if the rig's arm changes.
    const CVector fist = h->boneWorld(h->bones[eScriptedLHand]);
    auto* stranger = new (__FILE__, __LINE__) chartest::CTestNPC();
    stranger->setPosition(CVector(fist.x, 0.0f, fist.z), CVector(0, 0, 0));
    gSit->addActor(stranger);
    // A real hero keeps no list of the hits he gets, so his loss is read from his hit points.
    CIcePick* friendHero = place(new (__FILE__, __LINE__) CIcePick(), "friend");
    friendHero->setPosition(CVector(fist.x, 0.0f, fist.z), CVector(0, 0, 0));
    auto* far = new (__FILE__, __LINE__) chartest::CTestNPC();
    far->setPosition(CVector(20.0f, 0.0f, 20.0f), CVector(0, 0, 0));
    gSit->addActor(far);
    fillSetLists();
    const float friendPoints = friendHero->hitPoints;
    // The event strikes with the fist chosen by nextFist, and the victims were placed at the left
    // hand. With another starting value they would be in the wrong place.
    ASSERT_EQ(h->nextFist, 0);
    EXPECT_TRUE(h->handleMotionEvent(101));
    ASSERT_EQ(stranger->records.size(), 1u);
    EXPECT_FLOAT_EQ(stranger->records[0].amount, HAYSTACK_PUNCH_DAMAGE);
    EXPECT_EQ(stranger->records[0].source, h);
    EXPECT_EQ(stranger->records[0].sourceCarrier, h);
    EXPECT_FLOAT_EQ(friendHero->hitPoints, friendPoints - HAYSTACK_PUNCH_DAMAGE);
    EXPECT_TRUE(far->records.empty());
    EXPECT_FLOAT_EQ(h->hitPoints, h->maxHitPoints);
    EXPECT_EQ(h->nextFist, 1);
    // The next press throws the other punch.
    h->weaponDrawn = 1;
    h->modelInstance.setMotion(SCRIPTED_STATE_GUARD, 0.0f);
    h->controls.fire = 1;
    h->runStep(0.1f);
    EXPECT_EQ(desired(*h), HAYSTACK_STATE_PUNCH_A);
    EXPECT_EQ(h->controls.fire, 0);
}

TEST_F(ScriptedHero, BoxerTwoHitsFourTenthsApartDoDamageOnce) {
    CHaystack* h = make<CHaystack>();
    h->controlType = 0;
    const float start = h->hitPoints;
    SDamageInfo first;
    first.amount = 10.0f;
    h->takeDamage(first);
    // Four steps make 0.4 seconds, just inside the boxer's post-hit time of 0.5, so the second hit
    // must cost nothing.
    for (int i = 0; i < 4; ++i) h->runStep(0.1f);
    SDamageInfo second;
    second.amount = 10.0f;
    h->takeDamage(second);
    EXPECT_FLOAT_EQ(h->hitPoints, start - 10.0f);
    EXPECT_TRUE(heroesrig::sPlayed.empty()); // the boxer plays no hurt sound
}

// --- The gangster hero --------------------------------------------------------------------------

struct SGunCase {
    const char* what;
    // One gun is made for each offset, in this order.
    std::vector<CVector> offsets; // from the pick-up point
    int taken;                    // the index taken, -1 none
};

TEST_F(ScriptedHero, GangsterTakesOnlyATommyGunInReachTheNearerOfTwo) {
    // The cases fence in the limits. Sideways, 1.9 is in reach and 2.1 is not; upward, 1.5 is and
    // 2.5 is not. The third gun is about 2.42 away in a straight line and still taken, so ground
    // distance and height are judged apart. In the last case the nearer gun is added second, so
    // taking the first one found would fail.
    const SGunCase cases[] = {
        {"2.1 to the side", {CVector(2.1f, 0, 0)}, -1},
        {"2.5 higher", {CVector(0, 2.5f, 0)}, -1},
        {"1.9 away and 1.5 higher", {CVector(0, 1.5f, 1.9f)}, 0},
        {"two in reach", {CVector(1.5f, 0, 0), CVector(0, 0, -0.5f)}, 1},
    };
    for (const SGunCase& c : cases) {
        SCOPED_TRACE(c.what);
        CIcePick* h = make<CIcePick>();
        h->controlType = 0;
        const CVector point = h->pickupPoint();
        // Fixes the point at one unit to the side and two ahead of the hero as placed; the offsets
        // are added to it.
        EXPECT_FLOAT_EQ(point.x, 1.0f);
        EXPECT_FLOAT_EQ(point.z, 2.0f);
        std::vector<CTommyGun*> guns;
        for (const CVector& offset : c.offsets) {
            auto* gun = new (__FILE__, __LINE__) CTommyGun();
            gun->setPosition(CVector(point.x + offset.x, point.y + offset.y, point.z + offset.z),
                             CVector(0, 0, 0));
            gSit->addActor(gun);
            guns.push_back(gun);
        }
        fillSetLists();
        h->controls.useItem = 1;
        h->runStep(0.1f);
        if (c.taken < 0) {
            EXPECT_EQ(h->gunToPickUp, nullptr);
            EXPECT_NE(desired(*h), ICEPICK_STATE_PICKUP);
        } else {
            CTommyGun* gun = guns[size_t(c.taken)];
            EXPECT_EQ(h->gunToPickUp, gun);
            EXPECT_EQ(desired(*h), ICEPICK_STATE_PICKUP);
            // He stepped so that the gun lies at the pick-up point.
            const CVector now = h->pickupPoint();
            // He moves and the gun stays. Height is left out, because a gun lying 1.5 higher does
            // not lift him.
            EXPECT_NEAR(now.x, gun->position().x, 1e-4f);
            EXPECT_NEAR(now.z, gun->position().z, 1e-4f);
            // The pick-up's event takes it into the right hand.
            h->handleMotionEvent(104);
            EXPECT_EQ(h->carryHands[1].item, gun);
            EXPECT_EQ(h->gunToPickUp, nullptr);
            // The hand must let go before the gun is removed below, or the hero would be left
            // carrying it.
            h->dropCarriedItem(1, nullptr);
        }
        for (CTommyGun* gun : guns) gSit->removeActor(gun, 1);
        gSit->removeActor(h, 1);
    }
}

TEST_F(ScriptedHero, TheGangstersFistHandsNinetyToOneThirtyWithHalfASeveringChance) {
    CIcePick* h = make<CIcePick>();
    h->controlType = 0;
    const CVector fist = h->boneWorld(h->bones[eScriptedRHand]);
    auto* victim = new (__FILE__, __LINE__) chartest::CTestNPC();
    victim->setPosition(CVector(fist.x, 0.0f, fist.z), CVector(0, 0, 0));
    gSit->addActor(victim);
    fillSetLists();
    EXPECT_TRUE(h->handleMotionEvent(102));
    ASSERT_EQ(victim->records.size(), 1u);
    const SDamageInfo& d = victim->records[0];
    // The amount is drawn anew for each blow, so only its range can be checked.
    EXPECT_GE(d.amount, 90.0f);
    EXPECT_LE(d.amount, 130.0f);
    EXPECT_FLOAT_EQ(d.severChance, 0.5f);
    EXPECT_EQ(d.hitPart, -1);
    EXPECT_EQ(d.sourceCarrier, h);
    EXPECT_EQ(timesPlayed("icepick-punch?.wav"), 1);
}

TEST_F(ScriptedHero, GangsterForgetsTheGunToPickUpWhenItIsDeleted) {
    CIcePick* h = make<CIcePick>();
    auto* gun = new (__FILE__, __LINE__) CTommyGun();
    gun->setPosition(h->pickupPoint(), CVector(0, 0, 0));
    gSit->addActor(gun);
    fillSetLists();
    // Stops the test unless the gun was really chosen; otherwise the null pointer below would
    // prove nothing.
    ASSERT_EQ(h->tryGunPickup(), 1);
    gSit->removeActor(gun, 1);
    EXPECT_EQ(h->gunToPickUp, nullptr);
    // Nothing is expected of this step but to get through: a pointer kept to the removed gun would
    // be used here.
    h->runStep(0.1f);
}

TEST_F(ScriptedHero, TheCarriedGunFiresWithoutRunningDry) {
    CIcePick* h = make<CIcePick>();
    h->controlType = 0;
    auto* gun = new (__FILE__, __LINE__) CCountingGun();
    gun->setPosition(h->pickupPoint(), CVector(0, 0, 0));
    gSit->addActor(gun);
    gun->ammoCount = 100;
    // Puts the gun into the right hand, index 1, without playing the pick-up motion.
    h->pickupObjectNow(1, gun, 0.0f);
    ASSERT_EQ(h->gunInHand(), gun);
    h->weaponDrawn = 1;
    for (int i = 0; i < 50; ++i) {
        h->controls.fire = 1;
        h->runStep(0.1f);
        EXPECT_EQ(h->controls.fire, 1); // the trigger stays held
    }
    // One round for each of the 50 steps. The counter shows that ammunition really was spent,
    // while ammoCount still ends at the hero's own constant, so what is fired is made good again.
    EXPECT_EQ(gun->rounds, 50);
    EXPECT_EQ(gun->ammoCount, ICEPICK_GUN_ROUNDS);
    EXPECT_EQ(h->holdingGun, 1);
    EXPECT_GT(h->shootBlend, 0.99f);
}

TEST_F(ScriptedHero, TheLeftHandCarryTransformStopsTheGame) {
    // The hero is made inside the function handed over, so that he exists where the fatal call
    // runs. Its text comes back as a string, and searching within it allows for other words around
    // the message.
    const std::string text = testhome::fatalTextOf([] {
        CIcePick* h = make<CIcePick>();
        h->getCarryObjToBodyXForm(0);
    });
    EXPECT_NE(text.find("CIcePick::getCarryObjToBodyXForm - wrong hand"), std::string::npos)
        << text;
}

TEST_F(ScriptedHero, GangsterWithTheGuardDownAndNothingInFrontDoesNothingOnFire) {
    CIcePick* h = make<CIcePick>();
    h->controlType = 0;
    h->modelInstance.desiredState = -1;
    h->controls.fire = 1;
    h->runStep(0.1f);
    EXPECT_EQ(h->comboCount, 0);
    // Either no state was asked for or plain standing was; both count as doing nothing.
    EXPECT_TRUE(desired(*h) == -1 || desired(*h) == SCRIPTED_STATE_STAND) << desired(*h);
    EXPECT_EQ(timesPlayed("icepick-miss?.wav"), 0);
    // With the guard up the combination runs 14, 15, 14, 15, 16.
    const int32_t combo[] = {14, 15, 14, 15, 16, 14};
    h->weaponDrawn = 1;
    // The sixth entry shows that the series starts again at 14 after its five punches.
    for (int32_t expected : combo) {
        // Puts him back in guard as if the last punch had ended, and the next line clears the old
        // request, so each press is judged alone.
        h->modelInstance.setMotion(SCRIPTED_STATE_GUARD, 0.0f);
        h->modelInstance.desiredState = -1;
        h->controls.fire = 1;
        h->runStep(0.1f);
        EXPECT_EQ(desired(*h), expected);
        // Sent by hand, because he is put back in guard before a punch could play far enough to
        // send it.
        h->handleMotionEvent(100);
    }
}

} // namespace
