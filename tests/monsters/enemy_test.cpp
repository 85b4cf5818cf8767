// enemy_test.cpp - the monster base on the flat test set: its defaults and tint, the victim
// choice (range, guard distance, height, sight, paths, the previous victim), the scripted victim,
// the pursuit of an attacker, the melee hit's blood, the blood pool, the hunters of the local
// hero, the stored properties of both layouts and the fast distance estimate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "actors/eventlist.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/enemy.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"
#include "tests/support/monsterrig.h"
#include "weapons/gore.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestNPC;

// The test type carries its own version number, apart from gVersionCEnemy, so a test can change
// the layout of the base's block without touching this one.
int32_t gVersionCTestMonster = 1;
SActorType gTypeCTestMonster;
CMorvexActor* createTestMonster();

// The initializer of the static local runs once, at the first call, so repeated calls return the
// same registration. The built-in types go in first because gTypeCEnemy is handed over as the
// parent.
SActorType* testMonsterType() {
    static SActorType* type = [] {
        registerActorClasses();
        return registerActorType(&gTypeCTestMonster, "CTestMonster", createTestMonster,
                                 &gVersionCTestMonster, 1, &gTypeCEnemy);
    }();
    return type;
}

// A monster with nothing of its own.
class CTestMonster : public CEnemy {
public:
    // The type's name is what a stored block opens and closes with, so a saved test monster reads
    // "{ CTestMonster" and not the name of its base.
    SActorType* getActorType() override { return testMonsterType(); }
};

CMorvexActor* createTestMonster() { return new (__FILE__, __LINE__) CTestMonster(); }

// A character that accepts every hunter, as a hero does, with a path map of its own on request.
class CPrey : public CTestNPC {
public:
    // This answer is what makes a character a possible victim. The plain CTestNPC in the test of
    // equal distances lacks it, and is passed over although it stands nearest.
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
    int isUntargetable() override { return untargetable; }
    // With withPath off there is no map at all, which stands for a prey that cannot be reached.
    // With it on, the map is aimed again at the current position at each call, so it stays right
    // after the prey moves. The pointer leads into this object and ends with it.
    CPathMap* getPath() override {
        if (!withPath) return nullptr;
        map.setTarget(position(), 1);
        return &map;
    }
    int32_t untargetable = 0;
    bool withPath = false;
    CPathMap map;
};

// The rows are joined without a separator, so a message that runs on from a full row into the next
// can still be found. Each row is read up to its first zero, which is why SetUp zeroes the whole
// buffer.
std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

// The tests share the global set, game, console and gore, so SetUp puts them in a known state and
// TearDown empties them again. The monster is a member and is therefore constructed before SetUp
// runs: its own speed and tint are drawn before the seed is set, and no test may count on their
// values.
class Enemy : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        testMonsterType();
        // The flat set without the obstruction to sight; the test of unseen candidates asks for
        // the other kind.
        monsterrig::monsterSet(false);
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gGore->reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->bloodFlag = 1;
        setSimRandomSeed(1234);
        // Text left by an earlier test would satisfy a search for a message, so both the buffer
        // and the writing position start afresh.
        std::memset(gConsole->text, 0, sizeof gConsole->text);
        gConsole->line = gConsole->column = 0;
        enter(mMonster, "monster", CVector(0, 0, 0));
    }
    void TearDown() override {
        // Tests put addresses of their local characters into these lists, and those objects are
        // already gone when TearDown runs. The lists must be emptied before anything walks them
        // again.
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.resetRayQuery();
        gSit->init();
        gEventList.init();
        gGore->reset();
        // The test of the hunters points this at a hero on its own stack.
        gLocalHero = nullptr;
        gGame->allowEnemyAttackFlag = 1;
        freeAllSkeletons();
    }
    // The character is listed by address and stays the caller's. The order of the calls is the
    // order in the list, which decides between candidates at the same distance.
    void enter(CCharacter& c, const char* name, const CVector& at) {
        copyString(c.name, sizeof c.name, name);
        c.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&c);
    }
    // A search now (the timer run out).
    void search() {
        // While the timer runs, chooseVictim counts it down and keeps the present victim. At zero
        // the same call searches and then fills the timer again, so a test that wants a fresh
        // choice has to clear it first.
        mMonster.victimTimer = 0.0f;
        mMonster.chooseVictim(0.1f);
    }

    CTestMonster mMonster;
};

// --- Defaults -------------------------------------------------------------------------------------

TEST_F(Enemy, DefaultsTintAndTag) {
    // Speed and tint are random, so twenty monsters are tried against the limits. A channel is
    // 16.16 with 65536 as one, and may differ by just under an eighth: 57345 to 73727.
    for (int i = 0; i < 20; ++i) {
        CTestMonster m;
        EXPECT_GE(m.speed, 0.9f);
        EXPECT_LE(m.speed, 1.1f);
        for (int32_t channel : m.scale) {
            EXPECT_GE(channel, 65536 - 8191);
            EXPECT_LE(channel, 65536 + 8191);
        }
    }
    EXPECT_STREQ(mMonster.footstepTag, "ene");
    EXPECT_EQ(mMonster.guardDistance, 100.0f);
    EXPECT_EQ(mMonster.sightRange, 50.0f);
    EXPECT_EQ(mMonster.victimHeight, 6.0f);
    EXPECT_EQ(mMonster.huntByPath, 1);
    EXPECT_EQ(mMonster.randomizeMe, 1);
    EXPECT_EQ(mMonster.canBurn, 1);
    EXPECT_EQ(mMonster.victim, nullptr);
    // The draws are the simulation generator's: the same seed, the same monster.
    setSimRandomSeed(77);
    CTestMonster a;
    setSimRandomSeed(77);
    // The seed is set again between the two because constructing the first uses up draws. Without
    // that the second would continue the sequence and come out different.
    CTestMonster b;
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.scale[2], b.scale[2]);
}

TEST_F(Enemy, CreatingTheBaseByNameFails) {
    // The abstract base has no way to be created, so the call is expected to end in a fatal error,
    // and the text of that error is what the test inspects.
    const std::string text = testhome::fatalTextOf([] { createActor("CEnemy"); });
    EXPECT_NE(text.find("abstract type CEnemy"), std::string::npos) << text;
}

TEST(EnemyDistance, FastEstimateIsWithinAFewPercent) {
    for (float d : {0.5f, 1.0f, 3.0f, 8.0f, 10.0f, 57.0f, 400.0f}) {
        // The argument is the squared distance, not the distance. The tolerance is 7 percent of
        // the true value: for 10 the call gets 100 and may answer from 9.3 to 10.7.
        const float estimate = fastDistance(d * d);
        EXPECT_NEAR(estimate, d, d * 0.07f) << d;
    }
    // Powers of four come out exact, so code may compare against such distances without allowing
    // for the error.
    EXPECT_EQ(fastDistance(1.0f), 1.0f);
    EXPECT_EQ(fastDistance(4.0f), 2.0f);
}

// --- Victim choice --------------------------------------------------------------------------------

TEST_F(Enemy, VictimChoice) {
    // Without a previous victim the guard distance limits the choice; with one, the sight range of
    // 50 does. Hence 40 is refused at a guard distance of 30, while 45 is kept. The last two rows
    // show that height weighs more than its length: 9 across and 2 up is about 9.22 in a straight
    // line, yet a guard distance of 10.7 already refuses it.
    const struct {
        const char* what;
        CVector at;
        float guard;
        bool hadVictim;
        bool taken;
    } cases[] = {
        {"a hero at 40 beyond a guard distance of 30", {0, 0, 40}, 30.0f, false, false},
        {"a hero at 25 within the guard distance", {0, 0, 25}, 30.0f, false, true},
        {"a hero kept to the sight range", {0, 0, 45}, 30.0f, true, true},
        {"a hero beyond the sight range", {0, 0, 55}, 30.0f, true, false},
        {"7 above with a height tolerance of 6", {0, 7, 3}, 100.0f, false, false},
        {"2 above and 9 across within 10.9", {9, 2, 0}, 10.9f, false, true},
        {"2 above and 9 across beyond 10.7", {9, 2, 0}, 10.7f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPrey hero;
        enter(hero, "hero", c.at);
        // The height is written once more after entering, so that the hero stands at the height of
        // the case whatever the placement made of it.
        hero.location.y = c.at.y;
        mMonster.guardDistance = c.guard;
        // Naming the hero as the present victim is what switches the case from the guard distance
        // to the sight range.
        mMonster.victim = c.hadVictim ? &hero : nullptr;
        search();
        EXPECT_EQ(mMonster.victim, c.taken ? &hero : nullptr);
        // A search sets the next one between half a second and one and a half seconds ahead,
        // whether or not it found somebody.
        EXPECT_GE(mMonster.victimTimer, 0.5f);
        EXPECT_LE(mMonster.victimTimer, 1.5f);
        // The hero ends with this round of the loop, so its address must leave the list. Clearing
        // drops the monster too, which is why it is added again.
        gSet.characters.clear();
        gSet.characters.add(&mMonster);
    }
}

TEST_F(Enemy, EqualDistancesTakeTheEarlierAndUnfitCandidatesAreSkipped) {
    // The unfit candidates stand at 5 and 6, nearer than the two fit ones at 10. If one of the
    // exclusions stopped working, that candidate would win and the test would name it.
    CPrey first, second, talking, hidden, dead;
    CTestNPC npc;
    enter(npc, "npc", CVector(0, 0, 5));
    enter(talking, "talking", CVector(0, 0, 6));
    talking.talkTimer = 1.0f;
    enter(hidden, "hidden", CVector(6, 0, 0));
    hidden.untargetable = 1;
    enter(dead, "dead", CVector(-6, 0, 0));
    dead.wasCreated = 2;
    // Both are exactly 10 away, on different axes. The one entered first wins, so a later
    // candidate has to be strictly nearer to replace it; swapping these two lines would swap the
    // result.
    enter(first, "first", CVector(0, 0, 10));
    enter(second, "second", CVector(10, 0, 0));
    search();
    EXPECT_EQ(mMonster.victim, &first);
    // No character here is named hero, so that word belongs to the message itself and not to the
    // name of the victim.
    EXPECT_NE(consoleText().find("monster can see hero"), std::string::npos);
}

TEST_F(Enemy, UnseenCandidatesNeedAPathAndThePreviousVictimStays) {
    monsterrig::monsterSet(true);
    // Sight is blocked in all the rows. A new victim then needs both huntByPath and a path, while
    // the previous victim is kept with huntByPath off, and even with no path to it.
    const struct {
        const char* what;
        bool huntByPath, previous, path;
        bool taken;
    } cases[] = {
        {"a path with huntByPath", true, false, true, true},
        {"a path without huntByPath", false, false, true, false},
        {"a path to the previous victim", false, true, true, true},
        {"no path to the previous victim: kept", false, true, false, true},
        {"no path, no previous victim", true, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPrey hero;
        enter(hero, "hero", CVector(0, 0, 12));
        // The rows mean nothing if the hero is visible, since sight alone would then be enough.
        // The test stops here if the set no longer hides it.
        ASSERT_FALSE(mMonster.canSeeActor(&hero));
        hero.withPath = c.path;
        mMonster.huntByPath = c.huntByPath ? 1 : 0;
        mMonster.victim = c.previous ? &hero : nullptr;
        search();
        EXPECT_EQ(mMonster.victim, c.taken ? &hero : nullptr);
        gSet.characters.clear();
        gSet.characters.add(&mMonster);
    }
}

TEST_F(Enemy, ScriptedVictimOverridesEverything) {
    CPrey hero, other;
    enter(hero, "hero", CVector(0, 0, 10));
    enter(other, "other", CVector(0, 0, 80));
    // With attacks forbidden the free choice yields nobody, although the hero stands at 10. The
    // scripted victim set next is taken in spite of that, and at 80 it is also beyond the sight
    // range.
    gGame->allowEnemyAttackFlag = 0;
    search();
    EXPECT_EQ(mMonster.victim, nullptr) << "attacks not allowed";
    enemySetScriptVictim(&mMonster, &other);
    mMonster.chooseVictim(0.1f);
    EXPECT_EQ(mMonster.victim, &other);
    gGame->allowEnemyAttackFlag = 1;
    // The marker is a special value in the place of a pointer and must not be followed. It holds
    // the monster without a victim, even with attacks allowed and a hero at 10.
    enemySetScriptVictim(&mMonster, ENEMY_VICTIM_DISABLED);
    mMonster.chooseVictim(0.1f);
    EXPECT_EQ(mMonster.victim, nullptr);
    // Three seconds left on the timer would delay the next search. Taking the script's choice away
    // clears the timer, so the following step of 0.1 already finds the hero.
    mMonster.victimTimer = 3.0f;
    enemySetScriptVictim(&mMonster, nullptr);
    EXPECT_EQ(mMonster.victimTimer, 0.0f);
    mMonster.chooseVictim(0.1f);
    EXPECT_EQ(mMonster.victim, &hero) << "free choice at once";
}

TEST_F(Enemy, AHitProvokesForFifteenSecondsAndNothingWithoutDamage) {
    CPrey hero;
    // At 200 the hero is beyond both the guard distance of 100 and the sight range of 50, so no
    // ordinary search could find it. A victim here can come from the hit alone.
    enter(hero, "hero", CVector(0, 0, 200));
    SDamageInfo none;
    none.sourceCarrier = &hero;
    mMonster.takeDamage(none);
    EXPECT_EQ(mMonster.victim, nullptr);
    SDamageInfo hit;
    hit.amount = 5.0f;
    hit.source = &hero;
    mMonster.takeDamage(hit);
    EXPECT_EQ(mMonster.victim, &hero);
    EXPECT_EQ(mMonster.provoked, 1);
    EXPECT_EQ(mMonster.victimTimer, 15.0f);
    // The steps add up to 14 seconds of the 15, and the next twenty take the sum to 16. The second
    // of margin on either side keeps the rounding of 0.1 out of the result.
    for (int i = 0; i < 140; ++i) mMonster.chooseVictim(0.1f);
    EXPECT_EQ(mMonster.victim, &hero) << "kept beyond the sight range while the timer runs";
    for (int i = 0; i < 20; ++i) mMonster.chooseVictim(0.1f);
    EXPECT_EQ(mMonster.victim, nullptr);
    EXPECT_EQ(mMonster.provoked, 0);
}

TEST_F(Enemy, MeleeHitBleedsByTheAmount) {
    CPrey hero;
    enter(hero, "hero", CVector(0, 0, 3));
    SDamageInfo damage;
    damage.amount = 10.0f;
    EXPECT_EQ(mMonster.hitVictimAt(CVector(0, 3, 3), 1.0f, damage), 0) << "no victim";
    mMonster.victim = &hero;
    EXPECT_EQ(mMonster.hitVictimAt(CVector(0, 3, 3), 1.0f, damage), 1);
    // Ten points of damage give three blood particles. The same count is expected at the end of
    // the test, which shows that neither the miss nor the empty hit added one.
    EXPECT_EQ(gGore->particleNext, 3);
    // The miss gets a structure of its own because the call writes to it: the amount is set to 0
    // when the blow does not reach.
    SDamageInfo miss;
    miss.amount = 10.0f;
    EXPECT_EQ(mMonster.hitVictimAt(CVector(30, 3, 3), 1.0f, miss), 0);
    EXPECT_EQ(miss.amount, 0.0f);
    SDamageInfo nothing;
    EXPECT_EQ(mMonster.hitVictimAt(CVector(0, 3, 3), 1.0f, nothing), 0);
    EXPECT_EQ(gGore->particleNext, 3);
}

TEST_F(Enemy, HuntersOfTheLocalHeroAndDeletedVictims) {
    CPrey hero;
    CTestMonster second, dead;
    enter(hero, "hero", CVector(0, 0, 3));
    gSet.enemies.add(&mMonster);
    gSet.enemies.add(&second);
    gSet.enemies.add(&dead);
    // All three hunt the hero, but the one marked as destroyed does not count, so the answer is 2.
    // The monster that is asked counts itself.
    mMonster.victim = second.victim = dead.victim = &hero;
    dead.wasCreated = 2;
    gLocalHero = &hero;
    EXPECT_EQ(mMonster.countHuntersOfLocalHero(), 2);
    mMonster.scriptVictim = &hero;
    // Both the chosen and the scripted victim are plain pointers, so both must let go of an actor
    // that is deleted. The count then falls to 1, the second monster.
    mMonster.actorDeleted(&hero);
    EXPECT_EQ(mMonster.victim, nullptr);
    EXPECT_EQ(mMonster.scriptVictim, nullptr);
    EXPECT_EQ(mMonster.countHuntersOfLocalHero(), 1);
}

TEST_F(Enemy, ABloodPoolOnceAndNotAgainAfterLoading) {
    mMonster.leaveBloodPool();
    mMonster.leaveBloodPool();
    EXPECT_EQ(gGore->poolCount, 1);
    EXPECT_EQ(mMonster.poolMe, 1);
    CTestMonster loaded;
    // The mark that the pool was left travels in the stored block. Without it a loaded game would
    // lay a second pool under the same body.
    widgettest::loadText(loaded, chartest::blockOf(mMonster));
    loaded.leaveBloodPool();
    EXPECT_EQ(gGore->poolCount, 1);
}

// --- Stored properties and the sheet --------------------------------------------------------------

TEST_F(Enemy, Version10SavesLoadsAndSavesTheSame) {
    // The values differ from the defaults, such as 30 against 100 for the guard distance, so a key
    // that is not read back shows up as the default.
    mMonster.speed = 1.05f;
    mMonster.poolMe = 1;
    mMonster.randomizeMe = 0;
    mMonster.scriptVictim = ENEMY_VICTIM_DISABLED;
    copyString(mMonster.patrolNamePattern, sizeof mMonster.patrolNamePattern, "post*");
    mMonster.guardDistance = 30.0f;
    mMonster.victimHeight = 4.5f;
    mMonster.hitPoints = 35.0f;
    const std::string block = chartest::blockOf(mMonster);
    EXPECT_NE(block.find("ffffffff"), std::string::npos) << block;
    CTestMonster copy;
    widgettest::loadText(copy, block);
    EXPECT_EQ(copy.scriptVictim, ENEMY_VICTIM_DISABLED);
    EXPECT_STREQ(copy.patrolNamePattern, "post*");
    EXPECT_EQ(copy.guardDistance, 30.0f);
    EXPECT_EQ(copy.victimHeight, 4.5f);
    EXPECT_EQ(copy.randomizeMe, 0);
    // Comparing the two texts also covers the keys that have no check of their own above.
    EXPECT_EQ(chartest::blockOf(copy), block);
}

TEST_F(Enemy, Version3BlockLoads) {
    chartest::CTestItem base; // an actor of the base's keys only, saved as a crate
    copyString(base.name, sizeof base.name, "old");
    std::string block = widgettest::saveText(base);
    const std::string head = "{ CCrate";
    // The names at both ends of the block are exchanged, so the inherited keys written for the
    // crate are read as those of a test monster. The closing name is searched from the end, to hit
    // the outermost one.
    block.replace(block.find(head), head.size(), "{ CTestMonster");
    const size_t tail = block.rfind("} CCrate");
    block.replace(tail, std::strlen("} CCrate"), "} CTestMonster");
    // The values of the monster layer go just before the last closing brace, behind the inherited
    // ones. Version 3 has three of them here: speed, hitPoints and poolMe, in that order.
    const size_t close = block.rfind('}');
    block.insert(close, "\t0.95    // speed\n\t42    // hitPoints\n\t1    // poolMe\n");
    CTestMonster loaded;
    gVersionCEnemy = 3;
    widgettest::loadText(loaded, block);
    // The version is a global that loading consults, and saving in the other tests relies on 10,
    // so it goes back directly after the load.
    gVersionCEnemy = 10;
    EXPECT_EQ(loaded.speed, 0.95f);
    EXPECT_EQ(loaded.hitPoints, 42.0f);
    EXPECT_EQ(loaded.poolMe, 1);
    EXPECT_STREQ(loaded.name, "old");
}

TEST_F(Enemy, MalformedValuesAreRefused) {
    const std::string block = chartest::blockOf(mMonster);
    // Each row exchanges one stored value for one that must not load. The disabled marker is valid
    // for the scripted victim but not for the victim, other markers are valid for neither, and the
    // pattern is one character over its limit of 100.
    const struct {
        const char* what;
        std::string from, to;
    } cases[] = {
        {"another marker as script victim", "\"(none)\"\t\t// scriptVictim",
         "ff000001\t\t// scriptVictim"},
        {"the disabled marker as victim", "\"(none)\"\t\t// victim", "ffffffff\t\t// victim"},
        {"a pattern of 101 characters", "\"\"    // patrolNamePattern",
         "\"" + std::string(101, 'a') + "\"    // patrolNamePattern"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string text = block;
        const size_t at = text.find(c.from);
        // The search text includes the exact tabs and spaces of the saved block. If that layout
        // changes, the test stops here instead of loading an unaltered block.
        ASSERT_NE(at, std::string::npos) << block;
        text.replace(at, c.from.size(), c.to);
        const std::string fatal = testhome::fatalTextOf([&] {
            CTestMonster loaded;
            widgettest::loadText(loaded, text);
        });
        EXPECT_NE(fatal.find("Error loading actor property"), std::string::npos) << fatal;
    }
}

TEST_F(Enemy, SheetEntries) {
    CActorPropertyList list;
    mMonster.buildPropertyList(&list);
    const struct {
        const char* label;
        int kind;
        float minimum, maximum;
        int reset;
    } rows[] = {
        {"Speed", ePropFloat, 0.1f, 20.0f, 0},       {"Randomize me", ePropBool, 0, 0, 0},
        {"Size scale", ePropFloat, 0, 0, 1},         {"hitPoints", ePropFloat, 0, 0, 0},
        {"patrolNamePattern", ePropString, 0, 0, 0}, {"Guard distance", ePropFloat, 1, 400, 0},
        {"Victim height", ePropFloat, 0, 0, 0},
    };
    // The sheet lists the inherited entries first, so the seven rows are compared with its last
    // seven. An entry added to the base must also be added to the table, at the same place, or the
    // rows shift against each other.
    const int first = list.count - int(std::size(rows));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const CActorProperty& entry = list.entries[first + i];
        SCOPED_TRACE(rows[i].label);
        EXPECT_STREQ(entry.name, rows[i].label);
        EXPECT_EQ(entry.kind, rows[i].kind);
        EXPECT_EQ(entry.resetOwner, rows[i].reset);
        // A maximum of zero in a row means that its limits are not compared.
        if (rows[i].maximum > 0) {
            EXPECT_EQ(entry.minimum.f, rows[i].minimum);
            EXPECT_EQ(entry.maximum.f, rows[i].maximum);
        }
    }
    // This is patrolNamePattern. The limit of a string is a length, so it sits in the integer
    // member, and it matches the refusal of 101 characters above.
    EXPECT_EQ(list.entries[first + 4].maximum.i, 100);
}

} // namespace
