// creatures_test.cpp - the simple creatures on test rigs: the cow's fatal severing, the dog's
// choice between running and walking, the drone's slime loop while dormant, the armour that
// bursts at any hit, the beast that never dies nor hunts, and each class's stored block.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/armour.h"
#include "monsters/beast.h"
#include "monsters/drone.h"
#include "monsters/zombiecow.h"
#include "monsters/zombiedog.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/gore.h"

// Each creature is built on a small rig written to disk, placed at the origin and then driven from
// outside by takeDamage() or single process() calls. The tests read the result from the monster's
// hit points, its victim and the motion state it asks for next. CPrey stands in the hero list as
// the thing to hunt; without it a monster stays dormant. The monsters share the global character
// list, so a test that makes several in turn empties it between them.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using monsterrig::SRig;

// A character that accepts every hunter, as a hero does.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
};

// A state gives its name, its length, its forward speed, its signals and the index of the state
// that follows. Here "hurt" leads back to 0, "stand", and "die" leads to 5, "dead". The order must
// match the state numbers of CZombieCow, so inserting a state means correcting both. A part with
// an empty second name is tied to no bone.
const SRig COW_RIG = {
    {"Bip01 Spine2", "Bip01 Head"},
    {{"stand", 10},
     {"walk", 10, 6.0f},
     {"butt", 10, 0, {}, 0},
     {"hurt", 5, 0, {}, 0},
     {"die", 5, 0, {}, 5},
     {"dead", 2}},
    {{"head01", "Bip01 Head"},
     {"neck01", "Bip01 Head"},
     {"lfrontleg01", ""},
     {"rfrontleg01", ""},
     {"rbackleg01", ""},
     {"lbackleg01", ""},
     {"torso01", "Bip01 Spine2"},
     {"utter01", ""},
     {"back01", "Bip01 Spine2"},
     {"tail01", ""}},
};

// Running is twice as fast as walking here. "die" leads to 7, which is "dead".
const SRig DOG_RIG = {
    {"Bip01 Spine1", "Bip01 Head"},
    {{"stand", 10},
     {"walk", 10, 6.0f},
     {"run", 10, 12.0f},
     {"bite", 10, 0, {}, 0},
     {"bite2", 10, 0, {}, 0},
     {"hurt", 5, 0, {}, 0},
     {"die", 5, 0, {}, 7},
     {"dead", 2}},
    {{"body", "Bip01 Spine1"}, {"head", "Bip01 Head"}},
};

// "unused" only keeps its place: without it "die" and "dead" would slip from 7 and 8 to 6 and 7,
// and the follow-on index of "die" would be wrong.
const SRig DRONE_RIG = {
    {"Bipn04", "Bipn09"},
    {{"stand", 10},
     {"walk", 10, 6.0f},
     {"claw", 10, 0, {}, 0},
     {"hurt", 5, 0, {}, 0},
     {"hurt2", 5, 0, {}, 0},
     {"hurt3", 5, 0, {}, 0},
     {"unused", 2},
     {"die", 5, 0, {}, 8},
     {"dead", 2},
     {"fall", 5},
     {"land", 5, 0, {}, 0}},
    {{"body", ""}, {"left", "Bipn04"}, {"right", "Bipn09"}},
};

// Shared by the armour and the beast, whose tests play no hurt or death motion, so standing and
// walking are enough.
const SRig PLAIN_RIG = {
    {"Bip01 Spine"},
    {{"stand", 10}, {"walk", 10, 6.0f}},
    {{"helm", "Bip01 Spine"}, {"chest", ""}, {"legs", ""}},
};

class Creatures : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(COW_RIG, "cow", "cow.dfm");
        monsterrig::write(DOG_RIG, "dog", "dog.dfm");
        monsterrig::write(DRONE_RIG, "drone", "drone.dfm");
        monsterrig::write(PLAIN_RIG, "armour", "armour.dfm");
        monsterrig::write(PLAIN_RIG, "beast", "beast.dfm");
        gEventList.init();
        gSet.characters.clear();
        gGore->reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->bloodFlag = 1;
        gFrameSeconds = 0.05f;
        // A fixed seed makes the monsters' random choices the same in each run.
        setSimRandomSeed(99);
    }
    void TearDown() override {
        // The monsters of most tests are locals that no longer exist here, so their addresses are
        // dropped from the lists before anything else is reset.
        gSet.characters.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        freeAllSkeletons();
    }
    // The monster named and placed at the origin, set up.
    void ready(CEnemy& monster, const char* name) {
        copyString(monster.name, sizeof monster.name, name);
        monster.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        monster.setup();
        gSet.characters.add(&monster);
    }
    // The prey entered as the only hero at the point.
    void enterPrey(const CVector& at) {
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        mPrey.setPosition(at, CVector(0, 0, 0));
        // The prey goes into both lists, as a character of the set and as the hero. A test that
        // calls this again must have cleared the characters first, or the prey would be entered
        // twice.
        gSet.characters.add(&mPrey);
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }

    CPrey mPrey;
};

TEST_F(Creatures, TheCowDiesWhenItsUdderOrHeadIsSevered) {
    for (const char* part : {"utter01", "head01"}) {
        SCOPED_TRACE(part);
        CZombieCow cow;
        ready(cow, "cow");
        SDamageInfo damage;
        damage.amount = 1.0f;
        // With a chance of 1 the part is certain to come off, and an amount of 1 could not kill
        // the cow by itself. The hit points of exactly 0 below therefore come from the severing.
        damage.severChance = 1.0f;
        damage.hitPart = cow.findModelPart(part);
        ASSERT_GE(damage.hitPart, 0);
        cow.takeDamage(damage);
        EXPECT_FALSE(cow.partPresent(damage.hitPart));
        EXPECT_EQ(cow.hitPoints, 0.0f);
        EXPECT_EQ(cow.modelInstance.desiredState, CZombieCow::eDying);
        // The severing may have left actors in gSit. They are removed before the next round, as is
        // the cow's entry in the character list, since the cow ends with this pass of the loop.
        gSit->deleteAllActors();
        gSit->init();
        gSet.characters.clear();
    }
    CZombieCow cow;
    ready(cow, "cow");
    SDamageInfo tail;
    tail.amount = 10.0f;
    tail.hitPart = cow.findModelPart("tail01");
    cow.takeDamage(tail);
    // The cow starts with 100, and 100 - 10 / 2 = 95.
    EXPECT_EQ(cow.hitPoints, 95.0f) << "no severing chance: half the amount";
    EXPECT_EQ(cow.modelInstance.desiredState, CZombieCow::eHurt);
}

TEST_F(Creatures, TheDogRunsWhenFarAndWalksWhenNear) {
    // The distances bracket the switch from walking to running, which lies between 7.5 and 8.5.
    const struct {
        float distance;
        int32_t state;
    } cases[] = {{10.0f, CZombieDog::eRun}, {8.5f, CZombieDog::eRun}, {7.5f, CZombieDog::eWalk}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        // A new dog for each case, so that neither a victim nor a motion carries over from the one
        // before.
        CZombieDog dog;
        ready(dog, "dog");
        enterPrey(CVector(0, 0, c.distance));
        dog.process();
        EXPECT_EQ(dog.victim, &mPrey);
        EXPECT_EQ(dog.modelInstance.desiredState, c.state);
        gSet.characters.clear();
    }
    // Without a victim there is no distance to measure, and the answer is no.
    EXPECT_FALSE(CZombieDog().victimFar());
}

TEST_F(Creatures, TheDogArrivesBitesAndHurts) {
    CZombieDog dog;
    ready(dog, "dog");
    enterPrey(CVector(0, 0, 3));
    dog.modelInstance.setMotion(CZombieDog::eWalk, 0);
    dog.process();
    EXPECT_EQ(dog.victim, &mPrey);
    const int32_t bite = dog.modelInstance.desiredState;
    // Which of the two bites comes is left to chance, so both are accepted.
    EXPECT_TRUE(bite == CZombieDog::eBite || bite == CZombieDog::eBite2) << bite;
    // The timer is set to 2.5 and already runs down by one frame within the same process(), which
    // leaves 2.45.
    EXPECT_NEAR(dog.attackTimer, 2.5f - gFrameSeconds, 1e-5f);
    // The bite is started directly, so that the next process() is a step inside it and can do its
    // damage.
    dog.modelInstance.setMotion(CZombieDog::eBite, 0);
    // The head bone stands 1.75 above the feet at the dog's centre: the prey within reach.
    mPrey.setPosition(CVector(0, 0, 0.5f), CVector(0, 0, 0));
    dog.process();
    ASSERT_FALSE(mPrey.records.empty());
    // The damage is drawn at random, so the test checks its range of 7 to 15 and not one value.
    EXPECT_GE(mPrey.records.back().amount, 7.0f);
    EXPECT_LE(mPrey.records.back().amount, 15.0f);
    EXPECT_EQ(mPrey.records.back().sourceCarrier, &dog);
}

TEST_F(Creatures, TheDroneStopsItsSlimeWhenDormant) {
    CDrone drone;
    ready(drone, "drone");
    EXPECT_EQ(drone.hitPoints, 75.0f);
    EXPECT_EQ(drone.bloodType, 1);
    // Written by hand, so no sound has to play. No prey was entered, so the process() below takes
    // the dormant path, which must put the field back to zero.
    drone.slimeLoop = 12345;
    drone.process(); // no hero near: dormant
    EXPECT_EQ(drone.slimeLoop, 0u);
}

TEST_F(Creatures, AnyHitBurstsTheArmour) {
    CArmour armour;
    ready(armour, "armour");
    EXPECT_STREQ(armour.fallApartEvent, "none");
    EXPECT_EQ(armour.getAimPoints(nullptr), 0);
    enterPrey(CVector(0, 0, 5));
    // A step with a hero near but without a hit: the armour has to stay whole, so that the burst
    // below can be put down to the damage alone.
    armour.process();
    EXPECT_EQ(armour.getDeathState(), 0) << "a fall event of none never holds";
    SDamageInfo scratch;
    // The amount is tiny on purpose, to show that no threshold has to be passed.
    scratch.amount = 0.01f;
    armour.takeDamage(scratch);
    EXPECT_EQ(armour.getDeathState(), 2);
}

TEST_F(Creatures, TheBeastNeverDiesNorHunts) {
    CBeast beast;
    ready(beast, "beast");
    enterPrey(CVector(0, 0, 5));
    SDamageInfo damage;
    // Five times the beast's hit points, from a named attacker. Neither the amount nor the
    // attacker may leave a trace: the hit points stay and no victim is taken.
    damage.amount = 500.0f;
    damage.sourceCarrier = &mPrey;
    beast.takeDamage(damage);
    EXPECT_EQ(beast.hitPoints, 100.0f);
    EXPECT_EQ(beast.victim, nullptr);
    EXPECT_EQ(beast.getDeathState(), 0);
    // Even this value does not make the beast report a death. It is put back to 0 before
    // process(), so that the last step runs on an ordinary beast.
    beast.wasCreated = 2;
    EXPECT_EQ(beast.getDeathState(), 0);
    beast.wasCreated = 0;
    beast.process();
    EXPECT_EQ(beast.victim, nullptr);
}

TEST_F(Creatures, EachBlockSavesLoadsAndSavesTheSame) {
    for (const char* className : {"CZombieCow", "CZombieDog", "CDrone", "CArmour", "CBeast"}) {
        SCOPED_TRACE(className);
        CMorvexActor* made = createActor(className);
        CEnemy* monster = static_cast<CEnemy*>(made);
        ready(*monster, "m1");
        // Both values are changed after setup(), so a field that was saved but not read back would
        // show up as a difference between the two blocks.
        monster->guardDistance = 30.0f;
        monster->hitPoints = 20.0f;
        const std::string block = chartest::blockOf(*monster);
        EXPECT_NE(block.find("// modelName"), std::string::npos);
        EXPECT_NE(block.find("motion state"), std::string::npos);
        CMorvexActor* copy = createActor(className);
        widgettest::loadText(*copy, block);
        EXPECT_EQ(static_cast<CEnemy*>(copy)->guardDistance, 30.0f);
        EXPECT_EQ(chartest::blockOf(*copy), block);
        destroyActor(copy);
        // ready() entered the first monster in the character list, so its address must go before
        // it is destroyed. The copy was only loaded and never entered.
        gSet.characters.clear();
        destroyActor(made);
    }
}

} // namespace
