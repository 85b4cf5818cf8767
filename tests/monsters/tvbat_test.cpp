// tvbat_test.cpp - the caged bat: chasing inside its cage and flying home outside it, the boss's
// order and the bite, the periodic sound, falling and landing short of the ground, the cage keys,
// the boss it finds and forgets, the fatal order in a network game, and its stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/actorio.h"
#include "actors/actorutil.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "monsters/tvbat.h"
#include "props/slewkeys.h"
#include "sets/set.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/gore.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

// The registration call in getActorType takes the addresses of both this number and the type
// record below, so they live at namespace scope and outlast the bosses.
int32_t gVersionCTestBoss = 1;
SActorType gTypeCTestBoss;

// A character whose class derives from the vampire boss's record, for the bats to find.
class CTestBoss : public chartest::CTestNPC {
public:
    // The function-local static makes the registration run once, on the first call; later calls
    // return the same record. Passing the vampire boss's record as the parent is what lets a bat
    // recognise this plain test character as a boss, with no real boss and its model files needed.
    SActorType* getActorType() override {
        static SActorType* type = registerActorType(&gTypeCTestBoss, "CTestBoss", nullptr,
                                                    &gVersionCTestBoss, 1, &gTypeCVampireBoss);
        return type;
    }
};

// Each test gets a hero 30 units east of the origin and one bat whose home is 10 above it. Tests
// place the bat, change its fields and drive process by hand, with gFrameSeconds as the length of
// a frame. The hero is found through gLocalHero and the boss through gSet.enemies, so both globals
// are set or emptied around each test.
class TVBat : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        CKeyFramedModel empty;
        empty.saveText("models\\bat.kfm");
        gSet.enemies.clear();
        gGore->reset();
        gFrameSeconds = 0.05f;
        // Seeded before mBat.setup(), so whatever setup and the later frames draw from the
        // simulation's random numbers repeats from run to run.
        setSimRandomSeed(7);
        copyString(mHero.name, sizeof mHero.name, "hero");
        // With no step height and a body 6 high, the hero's cylinder spans heights 0 to 6. The
        // bite test relies on this: height 3 is inside it, 6.5 is above.
        mHero.stepHeight = 0.0f;
        mHero.bodyHeight = 6.0f;
        mHero.setPosition(CVector(30, 0, 0), CVector(0, 0, 0));
        gLocalHero = &mHero;
        copyString(mBat.name, sizeof mBat.name, "bat1");
        mBat.setup();
        // Set by hand because place() moves the bat without moving its home, which lets a test put
        // the bat outside its cage.
        mBat.homePos = CVector(0, 10, 0);
    }
    // gLocalHero points at a member of this fixture, so it is cleared before the member is
    // destroyed.
    void TearDown() override {
        gLocalHero = nullptr;
        gNetGame.role = 0;
        gSet.enemies.clear();
        gGore->reset();
        gSit->init();
        // The cage key test leaves these pressed; held keys would otherwise reach the next test.
        for (int key : {SLEW_KEY_CTRL, SLEW_KEY_RIGHT, SLEW_KEY_A}) gKeyboard->releaseKey(key);
    }
    // The bat at a place, facing +z, level.
    void place(CTVBat& bat, const CVector& at) { bat.setPosition(at, CVector(0, 0, 0)); }

    // Its records list gathers the damage it receives, which is how the tests count bites.
    chartest::CTestNPC mHero;
    CTVBat mBat;
};

// The speeds and the first pause are checked as ranges: turning 2 and moving 10, each give or take
// a tenth, and 15 to 30 seconds before the first sound.
TEST_F(TVBat, DefaultsAndSetUp) {
    EXPECT_EQ(mBat.hitPoints, 10.0f);
    EXPECT_EQ(mBat.maxDistance, 15.0f);
    EXPECT_EQ(mBat.maxHeight, 5.0f);
    EXPECT_EQ(mBat.canBurn, 0) << "impacts leave no hit marks";
    EXPECT_GE(mBat.rotSpeed, 1.8f);
    EXPECT_LE(mBat.rotSpeed, 2.2f);
    EXPECT_GE(mBat.moveSpeed, 9.0f);
    EXPECT_LE(mBat.moveSpeed, 11.0f);
    EXPECT_GE(mBat.periodicSoundTimer, 15.0f);
    EXPECT_LE(mBat.periodicSoundTimer, 30.0f);
    CVector points[ACTOR_MAX_AIM_POINTS];
    EXPECT_EQ(mBat.getAimPoints(points), 0) << "no lock-on";
}

// The hero stands at x = 30; the home is the origin raised by 10 with a cage 15 across. A bat
// at x = 20 is outside and turns toward home (heading falls); at x = 10 it turns to the hero.
TEST_F(TVBat, AFreeBatChasesInsideItsCageAndFliesHomeOutsideIt) {
    // The cage reaches 15 from home, so 20 lies outside and 10 and 0 inside. Facing +z the heading
    // is 0, with the hero to the east and, from x = 20, home to the west, so the sign of the
    // heading after one frame tells which of the two the bat turned to.
    const struct {
        float x;
        bool towardHero;
    } cases[] = {{20.0f, false}, {10.0f, true}, {0.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        place(mBat, CVector(c.x, 10, 0));
        mBat.process();
        if (c.towardHero)
            EXPECT_GT(mBat.orient.y, 0.0f);
        else
            EXPECT_LT(mBat.orient.y, 0.0f);
        // The hero is the victim even while the bat is flying home; leaving the cage changes the
        // course, not the choice of victim.
        EXPECT_EQ(mBat.victim, &mHero);
    }
    // Over a long flight it never strays far from the cage, yet it goes out toward the hero.
    place(mBat, CVector(-25, 10, 0));
    float farthest = 0.0f, mostEast = -100.0f;
    // 400 frames of 0.05 s make 20 s of flight, begun 10 units beyond the western edge of the
    // cage. Getting past x = 10 therefore means it came home and went on toward the hero.
    for (int i = 0; i < 400; ++i) {
        mBat.process();
        farthest = std::max(farthest, std::hypot(mBat.location.x, mBat.location.z));
        mostEast = std::max(mostEast, mBat.location.x);
    }
    EXPECT_LT(std::hypot(mBat.location.x, mBat.location.z), 30.0f);
    EXPECT_GT(mostEast, 10.0f);
    EXPECT_TRUE(mHero.records.empty()) << "a free bat never bites";
}

TEST_F(TVBat, AnOrderedBatBitesOnceAFrameForThreeSecondsEvenOutsideItsCage) {
    // A quarter second is exact in binary, so the 3 s order counts down to exactly 0 after 12
    // frames and both the bite count and the final timer can be compared without a tolerance.
    gFrameSeconds = 0.25f;
    mBat.followOrders = 1;
    mBat.moveSpeed = 0.0f; // hovers where it is: in reach of the hero, far outside its cage
    place(mBat, CVector(30.5f, 3.0f, 0.0f));
    for (int i = 0; i < 3; ++i) mBat.process();
    EXPECT_TRUE(mHero.records.empty()) << "no bite without an order";
    mBat.orderAttack();
    EXPECT_EQ(mBat.orderTimer, 3.0f);
    // Eight frames more than the order lasts, so bites after it ran out would show up as a count
    // above 12.
    for (int i = 0; i < 20; ++i) mBat.process();
    ASSERT_EQ(mHero.records.size(), 12u) << "3 s of 0.25 s frames";
    for (const SDamageInfo& bite : mHero.records) {
        EXPECT_EQ(bite.amount, 1.0f);
        EXPECT_EQ(bite.source, &mBat);
        EXPECT_EQ(bite.sourceCarrier, &mBat);
    }
    EXPECT_EQ(mBat.orderTimer, 0.0f);

    // Above the hero's cylinder, or 2.0 away across: no bite.
    for (const CVector at : {CVector(30.5f, 6.5f, 0.0f), CVector(32.0f, 3.0f, 0.0f)}) {
        mHero.records.clear();
        place(mBat, at);
        // Ordered afresh for each place, so the missing bite comes from the position and not from
        // an order that has run out.
        mBat.orderAttack();
        mBat.process();
        EXPECT_TRUE(mHero.records.empty()) << at.x << "," << at.y;
    }
}

// The spot, the frame length and the order match the biting case above; the difference is
// followOrders, left at its default. Twelve frames cover the full 3 s of an order.
TEST_F(TVBat, AFreeBatOrderedStillNeverBites) {
    gFrameSeconds = 0.25f;
    mBat.moveSpeed = 0.0f;
    place(mBat, CVector(30.5f, 3.0f, 0.0f));
    mBat.orderAttack();
    for (int i = 0; i < 12; ++i) mBat.process();
    EXPECT_TRUE(mHero.records.empty());
}

TEST_F(TVBat, AnEmptyPeriodicSoundNeverCountsDown) {
    mBat.periodicSoundTimer = 1.0f;
    for (int i = 0; i < 10; ++i) mBat.process();
    EXPECT_EQ(mBat.periodicSoundTimer, 1.0f);
    EXPECT_EQ(mBat.periodicSoundHandle, 0u);
    copyString(mBat.periodicSound, sizeof mBat.periodicSound, "bat-squeak.wav");
    // Ten frames of 0.05 s take half a second off the 1.0 left untouched so far; the next ten
    // bring the sound due. The tolerance is there because 0.05 has no exact binary form.
    for (int i = 0; i < 10; ++i) mBat.process();
    EXPECT_NEAR(mBat.periodicSoundTimer, 0.5f, 1e-5f);
    for (int i = 0; i < 10; ++i) mBat.process();
    // A new pause is at least 15 s; 14.9 leaves room for a frame already counted off it.
    EXPECT_GE(mBat.periodicSoundTimer, 14.9f) << "a fresh pause once it came due";
}

TEST_F(TVBat, AKilledBatFallsTumblingAndLandsAtEightyPercentOfTheWay) {
    place(mBat, CVector(0, 10, 0));
    mBat.process();
    SDamageInfo kill;
    kill.amount = 25.0f;
    mBat.takeDamage(kill);
    // 25 damage against 10 hit points stops at 0 and does not go to -15.
    EXPECT_EQ(mBat.hitPoints, 0.0f);
    EXPECT_EQ(mBat.state, CTVBat::eFalling);
    EXPECT_EQ(mBat.getDeathState(), 1);
    SCollisionInfo shape;
    EXPECT_EQ(mBat.getCollisionType(shape), 0);
    // The fall starts from rest, so the flight step before the kill adds nothing to the drops
    // worked out below.
    mBat.velocity = CVector(0, 0, 0);
    gFrameSeconds = 0.1f;
    bool landed = false;
    for (int i = 0; i < 100 && mBat.state == CTVBat::eFalling; ++i) {
        const float before = mBat.location.y;
        const float bank = mBat.orient.z;
        // The speed changes first and the move uses the new speed: 3.2 is 0.1 s of a pull of 32.
        // From rest the drops are 0.32, 0.64, 0.96 and so on; from a height of 10, seven of them
        // total 8.96 and the eighth crosses the floor.
        const float fall = (mBat.velocity.y - 3.2f) * 0.1f; // this step's drop (negative)
        mBat.process();
        // The bank turns at twice rotSpeed. Wrapping the difference keeps the comparison right
        // when the angle passes half a turn.
        EXPECT_NEAR(wrapAngle(mBat.orient.z - bank - 0.1f * mBat.rotSpeed * 2.0f), 0.0f, 1e-5f)
            << "tumbling";
        // Worked from height 10: before the eighth step the bat is at 1.04 and would drop 2.56,
        // meeting the floor after 1.04 of it. Four fifths of that is 0.832, which leaves it at
        // 0.208, or a fifth of 1.04.
        if (!landed && before + fall < 0.0f) {
            // The floor at 0 lies at fraction before / -fall; the bat stops at 80 % of that.
            EXPECT_NEAR(mBat.location.y, before * 0.2f, 1e-4f);
            EXPECT_EQ(mBat.velocity.y, 0.0f);
            landed = true;
        }
    }
    EXPECT_TRUE(landed);
    EXPECT_EQ(mBat.state, CTVBat::eDown);
    EXPECT_EQ(mBat.getDeathState(), 2);
    EXPECT_GT(mBat.location.y, 0.0f) << "short of the ground contact point";
}

TEST_F(TVBat, AStepOfNoTimeKeepsTheFlapRate) {
    place(mBat, CVector(0, 10, 0));
    mBat.process();
    const float rate = mBat.flapRate;
    ASSERT_GT(rate, 0.0f);
    gFrameSeconds = 0.0f;
    mBat.process();
    EXPECT_EQ(mBat.flapRate, rate);
    // A rate or phase divided by a frame time of zero would turn infinite or not-a-number and stay
    // so in later frames.
    EXPECT_TRUE(std::isfinite(mBat.animTime));
}

TEST_F(TVBat, DeathStateAndCollisionByState) {
    const struct {
        int32_t state;
        int death;
        int collision;
    } cases[] = {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 2, 0}};
    // The bat keeps its 10 hit points here, and state 1 still reports a collision type of 1; the
    // killed bat above, at 0 hit points, reports 0 while falling.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        mBat.state = c.state;
        SCollisionInfo shape;
        EXPECT_EQ(mBat.getDeathState(), c.death);
        EXPECT_EQ(mBat.getCollisionType(shape), c.collision);
    }
    // A wasCreated of 2 counts as dead whatever the state, here with the bat in state 0.
    mBat.wasCreated = 2;
    mBat.state = 0;
    EXPECT_EQ(mBat.getDeathState(), 2);
}

TEST_F(TVBat, AnOrderedBatHoversAboveTheBossItFindsAndForgetsIt) {
    CTestBoss boss;
    copyString(boss.name, sizeof boss.name, "boss");
    boss.setPosition(CVector(5, 2, 5), CVector(0, 0, 0));
    mBat.followOrders = 1;
    gSet.enemies.add(&mBat);
    gSet.enemies.add(&boss);
    mBat.process();
    EXPECT_EQ(mBat.boss, &boss);
    // The home moves to the boss's place raised by 4: a boss at (5, 2, 5) gives a height of 6.
    EXPECT_EQ(mBat.homePos.x, 5.0f);
    EXPECT_EQ(mBat.homePos.y, 6.0f);
    EXPECT_EQ(mBat.victim, nullptr) << "no victim without an order";
    // The bat holds a bare pointer to the boss, so it has to drop it when told that the actor is
    // going away.
    mBat.actorDeleted(&boss);
    EXPECT_EQ(mBat.boss, nullptr);
}

TEST_F(TVBat, CtrlAndTheSlewKeysSizeTheCage) {
    gFrameSeconds = 0.5f;
    place(mBat, CVector(3, 4, 5));
    mBat.hitPoints = 2.0f;
    gKeyboard->pressKey(SLEW_KEY_CTRL);
    gKeyboard->pressKey(SLEW_KEY_RIGHT);
    gKeyboard->pressKey(SLEW_KEY_A);
    // Half a second of keys moves each limit by 2: the distance from 15 to 17, the height from 5
    // to 3. Slewing also restores the hit points lowered above.
    mBat.slew();
    EXPECT_EQ(mBat.maxDistance, 17.0f);
    EXPECT_EQ(mBat.maxHeight, 3.0f);
    EXPECT_EQ(mBat.hitPoints, 10.0f);
    EXPECT_EQ(mBat.homePos.x, 3.0f) << "a free bat's home follows it";
    // The height goes from 3 to 1 and would then pass below zero; it stops at 0.5 for the
    // remaining calls.
    for (int i = 0; i < 5; ++i) mBat.slew();
    EXPECT_EQ(mBat.maxHeight, 0.5f) << "never below 0.5";
}

TEST_F(TVBat, AnOrderInANetworkGameIsFatal) {
    mBat.followOrders = 1;
    mBat.orderAttack();
    // The statement runs in a child process, so the network role set inside it does not carry over
    // to this one.
    EXPECT_DEATH(
        {
            gNetGame.role = 1;
            mBat.process();
        },
        "CTVBat::process - can't follow orders in network game!");
}

TEST_F(TVBat, TheBlockSavesLoadsAndSavesTheSame) {
    copyString(mBat.periodicSound, sizeof mBat.periodicSound, "bat-squeak.wav");
    mBat.followOrders = 1;
    mBat.state = 3;
    mBat.maxDistance = 7.5f;
    const std::string block = chartest::blockOf(mBat);
    ASSERT_NE(block.find("\"bat-squeak.wav\"\n"), std::string::npos) << "keyless sound line";
    CTVBat loaded;
    widgettest::loadText(loaded, block);
    EXPECT_STREQ(loaded.periodicSound, "bat-squeak.wav");
    EXPECT_EQ(loaded.followOrders, 1);
    EXPECT_EQ(loaded.state, 3);
    EXPECT_EQ(loaded.maxDistance, 7.5f);
    // Saving the loaded bat again compares the whole block, including fields not checked by name
    // above.
    EXPECT_EQ(chartest::blockOf(loaded), block);

    // Version 4: no sound lines; version 3: no state (a dormant block loads flying).
    std::string old = chartest::withoutLine(block, "periodicSoundTimerMin");
    old = chartest::withoutLine(old, "periodicSoundTimerMax");
    const size_t sound = old.find("\t\"bat-squeak.wav\"\n");
    ASSERT_NE(sound, std::string::npos);
    // The sound line has no key for withoutLine to look up, so it is found by its text and cut up
    // to and including its newline.
    old.erase(sound, old.find('\n', sound) + 1 - sound);
    old = chartest::withoutLine(old, "state");
    CTVBat v3;
    // Starts out dormant, so the 0 expected below has to come from loading.
    v3.state = 3;
    // The loader goes by this global version, so it is lowered for the one load and put back to 5
    // at once, before later saves and loads depend on it.
    gVersionCTVBat = 3;
    widgettest::loadText(v3, old);
    gVersionCTVBat = 5;
    EXPECT_EQ(v3.state, 0);
    EXPECT_EQ(v3.maxDistance, 7.5f);
    EXPECT_STREQ(v3.periodicSound, "");
}

TEST_F(TVBat, ASoundNameTooLongForItsFieldIsRefused) {
    copyString(mBat.periodicSound, sizeof mBat.periodicSound, "bat-squeak.wav");
    std::string block = chartest::blockOf(mBat);
    // 14 is the length of the name being replaced. The quotes around it stay, so the line is still
    // well formed and just its length is at fault.
    block.replace(block.find("bat-squeak.wav"), 14, std::string(100, 'x'));
    EXPECT_DEATH(
        {
            CTVBat loaded;
            widgettest::loadText(loaded, block);
        },
        "Error loading actor property");
}

} // namespace
