// werewolf_test.cpp - the werewolf on a test rig: the leap by type, the bite and claws against
// the local hero and another, the ground chain, the light beam, Silver, the alpha without its
// way points, the end of a werewolf that flies follow, and its stored block and sheet.
#include "tests/skeletal/draw_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/propertylist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/werewolf.h"
#include "foundation/crandom.h"
#include "props/waypoint.h"
#include "raster/backend.h"
#include "raster/renderer.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/golden.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "tests/support/testhome.h"
#include "weapons/firesystem.h"
#include "weapons/flies.h"
#include "weapons/gore.h"

namespace {

using monsterrig::SRig;

// The sheet's entry of that name, or null.
CActorProperty* entryOf(CActorPropertyList& list, const char* name) {
    // Names are compared exactly, case included. The result points into the list itself, so it is
    // good only as long as that list lives.
    for (int i = 0; i < list.count; ++i)
        if (std::strcmp(list.entries[i].name, name) == 0) return &list.entries[i];
    return nullptr;
}

// Agrees to a grab by anyone, so a refusal from the prey never decides how an attack turns out.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
};

// The rows stand in the order of the werewolf's state enumerators, because startState passes those
// to setMotion as indices. A row added in the middle would shift the states behind it.
SRig wolfRig() {
    SRig rig;
    for (const char* bone : WEREWOLF_BONE_NAMES) rig.bones.push_back(bone);
    // After the name and the number come the forward speed and then the signals. The pair {2, 666}
    // on "dead" raises the event that the flies test waits for.
    rig.states = {{"stand", 10},
                  {"run", 10, 12.0f},
                  {"bite", 10},
                  {"lclaw", 10},
                  {"rclaw", 10},
                  {"u5", 2},
                  {"u6", 2},
                  {"afterkill", 10},
                  {"leap", 10},
                  {"flinch9", 5},
                  {"flinch10", 5},
                  {"flinch11", 5},
                  {"die", 5, 0, {}, 13},
                  {"dead", 10, 0, {{2, 666}}},
                  {"stand2", 10},
                  {"run2", 10, 12.0f},
                  {"flinch16", 5},
                  {"flinch17", 5},
                  {"flinch18", 5},
                  {"feed", 10},
                  {"still", 10},
                  {"u21", 2},
                  {"beam", 10}};
    rig.parts = {{"body", "Bip01 Spine3"}};
    return rig;
}

// The wanted state is cleared before the motion is set, so what a test later reads from
// desiredState comes from the steps it ran itself and not from an earlier pass.
void startState(CEnemy& monster, int32_t state) {
    monster.modelInstance.setDesiredState(-1, 0);
    monster.modelInstance.setMotion(state, 0);
}

// The set's lists and the hero table hold bare pointers to the two members below, so TearDown has
// to empty them before the fixture is destroyed.
class Werewolf : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        // The rig has to be written before ready() sets the wolf up, since the wolf's model comes
        // from it.
        monsterrig::write(wolfRig(), "wolf", "wolfbrn.dfm");
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        // With a fixed step of 0.05, twenty process() calls make one second of game time, whatever
        // the speed of the machine.
        gFrameSeconds = 0.05f;
        // A fixed seed makes the wolf's random choices the same in each run.
        setSimRandomSeed(13);
        ready(mWolf, "wolf");
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        // The prey is in the hero table from the start, but it joins the characters and becomes
        // the victim only through hunt(). gLocalHero is left to the test that needs it.
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    void TearDown() override {
        // The lists go first, so that none of them still points at an actor when deleteAllActors
        // runs.
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        // The next test writes its rig under the same names, so a skeleton kept from this one must
        // not be found again.
        freeAllSkeletons();
    }
    // The wolf is named and placed before setup() and is listed as a character and as an enemy.
    // The lists do not own it.
    void ready(CWerewolf& wolf, const char* name) {
        copyString(wolf.name, sizeof wolf.name, name);
        wolf.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        wolf.setup();
        gSet.characters.add(&wolf);
        gSet.enemies.add(&wolf);
    }
    // Each call adds the prey to the characters again. That is why the looping tests empty the
    // list and put the wolf back before their next round.
    void hunt(const CVector& at) {
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
        mWolf.victim = &mPrey;
        mWolf.victimTimer = 100.0f; // kept
    }

    CWerewolf mWolf;
    CPrey mPrey;
};

// Distance, state and step are the same for both types, so the type alone can make the difference.
TEST_F(Werewolf, AForestWolfFifteenAwayLeapsATrainWolfRunsOn) {
    for (int32_t type : {CWerewolf::eForest, CWerewolf::eTrain}) {
        SCOPED_TRACE(type);
        mWolf.type = type;
        // The first round's process() may have moved the running wolf, and the distance of 15
        // counts from the origin.
        mWolf.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        hunt(CVector(0, 0, 15));
        startState(mWolf, CWerewolf::eRun);
        mWolf.process();
        // Two truth values are compared: the forest wolf must want the leap, while for the train
        // wolf any wanted state but the leap passes.
        EXPECT_EQ(mWolf.modelInstance.desiredState == CWerewolf::eLeap, type == CWerewolf::eForest);
        gSet.characters.clear();
        gSet.characters.add(&mWolf);
    }
}

// Against another hero each attack records one hit. Against the local hero the step records three
// contact hits, and the right claw alone adds its own, which makes 3 + 1 = 4.
TEST_F(Werewolf, TheBiteAndLeftClawAddNothingAgainstTheLocalHero) {
    const struct {
        int32_t state;
        bool local;
        size_t hits;
    } cases[] = {{CWerewolf::eBite, true, 3},      {CWerewolf::eBite, false, 1},
                 {CWerewolf::eLeftClaw, true, 3},  {CWerewolf::eLeftClaw, false, 1},
                 {CWerewolf::eRightClaw, true, 4}, {CWerewolf::eRightClaw, false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << c.local);
        // The prey is shared by the cases, so without this the hits of one case would count in the
        // next.
        mPrey.records.clear();
        // At 0.3 the two bodies are close enough to touch, which the contact hits need.
        hunt(CVector(0, 0, 0.3f));
        gLocalHero = c.local ? &mPrey : nullptr;
        startState(mWolf, c.state);
        mWolf.process();
        EXPECT_EQ(mPrey.records.size(), c.hits) << "the contact hits are 3";
        gSet.characters.clear();
        gSet.characters.add(&mWolf);
    }
}

// The victim is 20 away and inside the guard distance of 40, so the wolf has a reason to run. In
// the two seconds of 40 steps the rig's run speed of 12 could carry a free wolf about 24.
TEST_F(Werewolf, ChainedToAGroundAnchorItNeverLeavesIt) {
    chartest::CTestItem anchor;
    anchor.setPosition(CVector(5, 0, 5), CVector(0, 0, 0));
    mWolf.setPosition(CVector(5, 0, 5), CVector(0, 0, 0));
    mWolf.chainAnchor = &anchor;
    mWolf.guardDistance = 40.0f;
    hunt(CVector(5, 0, 25));
    startState(mWolf, CWerewolf::eRun);
    for (int i = 0; i < 40; ++i) {
        mWolf.process();
        // The place is checked after each step, so a short excursion that ends back at the anchor
        // fails as well.
        EXPECT_NEAR(mWolf.location.x, 5.0f, 0.01f);
        EXPECT_NEAR(mWolf.location.z, 5.0f, 0.01f);
    }
    // The anchor is a local that dies before the fixture's wolf, so the wolf has to let go of the
    // pointer when it is told of the deletion.
    mWolf.actorDeleted(&anchor);
    EXPECT_EQ(mWolf.chainAnchor, nullptr);
}

// The beam changes the wanted state but takes no hit points, so the silver hit that follows meets
// the full 100.
TEST_F(Werewolf, TheBeamCostsNothingSilverSixtyKills) {
    SDamageInfo beam;
    beam.amount = 30.0f;
    beam.damageKind = 108;
    mWolf.takeDamage(beam);
    EXPECT_EQ(mWolf.hitPoints, 100.0f);
    EXPECT_EQ(mWolf.modelInstance.desiredState, CWerewolf::eBeam);
    const int32_t sparks = gFire.sparkNext;
    SDamageInfo silver;
    silver.amount = 60.0f;
    silver.effect = 3;
    mWolf.takeDamage(silver);
    // Taken at face value, 60 would leave 40 of the 100 points. With effect 3 the hit must bring
    // them to exactly 0.
    EXPECT_EQ(mWolf.hitPoints, 0.0f);
    EXPECT_EQ(mWolf.modelInstance.desiredState, CWerewolf::eDying);
    // sparkNext runs round a ring, so the count is added before the remainder is taken. With N
    // slots, five sparks that start at N - 2 end at 3, and (3 - (N - 2) + N) % N is still 5.
    EXPECT_EQ((gFire.sparkNext - sparks + FIRE_SPARK_COUNT) % FIRE_SPARK_COUNT, 5);
}

// The fatal text ends the process, so the step runs in a forked child whose exit code and error
// output are read afterwards. If process() came back, the child would return 0 and the check for 1
// would fail.
TEST_F(Werewolf, AnAlphaWithOneWayPointStopsWithTheFatalText) {
    const testhome::SChildRun run = testhome::runForked([this] {
        CWayPoint one;
        mWolf.type = CWerewolf::eTrainAlpha;
        mWolf.alpha1 = &one;
        hunt(CVector(0, 0, 15));
        startState(mWolf, CWerewolf::eRun);
        mWolf.process();
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Alpha werewolf requires 2 waypoints"), std::string::npos) << run.err;
}

// The point behind the victim is stored as alpha2 and the one ahead as alpha1, so simply taking
// the first would fail.
TEST_F(Werewolf, AnAlphaRunsToTheWayPointBehindItsVictimAndOnAtFive) {
    CWayPoint behind, ahead;
    behind.setPosition(CVector(0, 0, 30), CVector(0, 0, 0));
    ahead.setPosition(CVector(0, 0, 50), CVector(0, 0, 0));
    mWolf.type = CWerewolf::eTrainAlpha;
    mWolf.alpha1 = &ahead;
    mWolf.alpha2 = &behind;
    hunt(CVector(0, 0, 40)); // facing +z: the point at 30 lies behind it
    EXPECT_EQ(mWolf.flankingWayPoint(), &behind);
    mWolf.phase = 1;
    // From 26 the point at 30 is 4 away, inside the limit of five, so a single step moves the
    // phase from 1 to 2.
    mWolf.setPosition(CVector(0, 0, 26), CVector(0, 0, 0));
    mWolf.victim = &mPrey;
    startState(mWolf, CWerewolf::eRun);
    mWolf.process();
    EXPECT_EQ(mWolf.phase, 2);
    // Exactly 10 means that the timer was set in this step and has not yet begun to run down.
    EXPECT_EQ(mWolf.phaseTimer, 10.0f);
}

// The wolf is made on the heap and handed to gSit, because it has to be removed in the middle of
// the test. The test never deletes it itself.
TEST_F(Werewolf, ItsEndForgetsItInTheFliesThatFollowIt) {
    CWerewolf* wolf = new (__FILE__, __LINE__) CWerewolf();
    copyString(wolf->name, sizeof wolf->name, "doomed");
    gSit->addActor(wolf);
    wolf->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    wolf->setup();
    gSet.characters.add(wolf);
    CFlies* flies = wolf->getFlies(50.0f, 25.0f);
    ASSERT_NE(flies, nullptr);
    EXPECT_EQ(flies->followActor, wolf);
    hunt(CVector(0, 0, 30));
    gSet.characters.add(wolf);
    startState(*wolf, CWerewolf::eDead);
    for (int i = 0; i < 3; ++i) wolf->process(); // the motion reaches event 666
    // The characters are emptied before gSit removes the wolf, so that list keeps no pointer to
    // it. The wolf must not be used after the next line.
    gSet.characters.clear();
    gSit->process();
    EXPECT_EQ(flies->followActor, nullptr);
    // One more step with the wolf gone: a follow pointer left in the flies would be used here.
    flies->process();
}

// Saving, loading and saving again must give the same text. Three spoiled values must then be
// refused, and the property sheet must fit the wolf's type and chain.
TEST_F(Werewolf, TheBlockSavesLoadsAndSavesTheSameAndTheSheetFollowsTheType) {
    CWayPoint one, two;
    copyString(one.name, sizeof one.name, "one");
    copyString(two.name, sizeof two.name, "two");
    // The block refers to other actors by name, so both way points must be known to gSit before a
    // block that names them can be loaded.
    gSit->addActor(&one);
    gSit->addActor(&two);
    mWolf.type = CWerewolf::eTrainAlpha;
    mWolf.alpha1 = &one;
    mWolf.alpha2 = &two;
    mWolf.chainAnchor = &one;
    mWolf.chainLength = 7.5f;
    mWolf.phase = 3;
    const std::string block = chartest::blockOf(mWolf);
    CWerewolf copy;
    widgettest::loadText(copy, block);
    EXPECT_EQ(copy.alpha2, &two);
    EXPECT_EQ(copy.phase, 3);
    // Comparing the two texts also covers saved fields without a check of their own, such as
    // chainLength.
    EXPECT_EQ(chartest::blockOf(copy), block);
    // Type 3 and phase 4 each lie one past the highest valid value. "wolf" names an actor that
    // exists but is no way point.
    for (const auto& [key, value] : {std::pair<const char*, const char*>{"type", "3"},
                                     {"phase", "4"},
                                     {"alpha1", "\"wolf\""}}) {
        SCOPED_TRACE(key);
        // The wolf is registered so that its name can be found; the load then has to fail over the
        // kind of actor and not over an unknown name. It is unlinked again because the fixture
        // owns it.
        gSit->addActor(&mWolf);
        const std::string bad = monsterrig::replacedLine(block, key, value);
        // The load runs in a child process, because the error ends the process that meets it.
        EXPECT_DEATH(
            {
                CWerewolf loaded;
                widgettest::loadText(loaded, bad);
            },
            "Error loading actor property");
        gSit->unlinkActor(&mWolf);
    }
    CActorPropertyList list;
    mWolf.buildPropertyList(&list);
    EXPECT_NE(entryOf(list, "chainLength"), nullptr);
    EXPECT_NE(entryOf(list, "Way Point 2"), nullptr);
    CActorProperty* typeEntry = entryOf(list, "Type");
    ASSERT_NE(typeEntry, nullptr);
    char shown[PROPERTY_VALUE_SIZE];
    typeEntry->formatValue(&mWolf, shown);
    EXPECT_STREQ(shown, "Train Alpha");
    // An edit steps to the next type and wraps after the last, so from Train Alpha (2) three edits
    // give 0, 1 and 2.
    for (int32_t next : {0, 1, 2}) {
        typeEntry->customEdit(&mWolf, typeEntry);
        EXPECT_EQ(mWolf.type, next);
    }
    // The sheet offers chainLength just for a chained wolf, so a list built without an anchor must
    // lack the entry.
    mWolf.chainAnchor = nullptr;
    CActorPropertyList plain;
    mWolf.buildPropertyList(&plain);
    EXPECT_EQ(entryOf(plain, "chainLength"), nullptr);
    // The way points are locals, so they are unlinked before TearDown deletes the actors that gSit
    // still holds.
    gSit->unlinkActor(&one);
    gSit->unlinkActor(&two);
}

// The werewolf's eyes alone in a dark set on the drawing tests' screen, seen from 7 in front.
class WerewolfEyesGolden : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        // Both random generators are seeded before anything can draw on them, so that the picture
        // comes out the same each time.
        grimSrand(1);
        setSimRandomSeed(0);
        CDrawingTest::SetUp();
        freeAllSkeletons();
        chartest::writeStakeModel();
        monsterrig::monsterSet(false);
        kfmtest::writeTexture("REDSPARK", 4, 255, 64, 32);
        kfmtest::writeTexture("skin", 4, 10, 10, 10);
        monsterrig::write(wolfRig(), "wolf", "wolfbrn.dfm");
        copyString(mWolf.name, sizeof mWolf.name, "wolf");
        // Half a turn about y makes the wolf face the camera, which stands at z = -7 and looks
        // along +z.
        mWolf.setPosition(CVector(0, 0, 0), CVector(0, 3.14159265f, 0));
        mWolf.setup();
        // No process() step runs in this fixture, so the bones are placed here by hand.
        mWolf.modelInstance.computeBoneMatrices();
        gRenderer->setCameraPosition(CVector(0, 2.5f, -7));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        clearFrameBuffer();
        clearZRows();
    }
    void TearDown() override {
        gSit->init();
        freeAllSkeletons();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    CWerewolf mWolf;
};

TEST_F(WerewolfEyesGolden, TwoRedEyesGlowAndBlinkOut) {
    // No ordinary render pass comes first, so the test sets the flag that renderTransparent() asks
    // for.
    mWolf.drawn = 1;
    mWolf.eyePhase = 0.5f;
    EXPECT_EQ(mWolf.renderTransparent(), 1);
    pagePresent();
    golden::expectImage("monsters/werewolf_eyes", 160, 280, shownRect(240, 20, 399, 299));
    // A black picture stored as the reference would pass the line above, but it would fail this
    // count of lit pixels.
    EXPECT_GT(countShownNot(0, 240, 20, 399, 299), 50);
    // Without this the eyes of the first picture would still be on the screen and be counted
    // below.
    clearFrameBuffer();
    mWolf.eyePhase = 1.9f; // 0.9 after the wrap: a blink
    // The result is still 1 during a blink: it follows the drawn flag and does not tell whether
    // any pixel was lit.
    EXPECT_EQ(mWolf.renderTransparent(), 1);
    pagePresent();
    EXPECT_EQ(countShownNot(0, 240, 20, 399, 299), 0);
    mWolf.drawn = 0;
    EXPECT_EQ(mWolf.renderTransparent(), 0) << "not drawn: no eyes";
}

} // namespace
