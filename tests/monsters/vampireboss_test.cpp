// vampireboss_test.cpp - the vampire boss on test rigs of both forms with three test cloths and
// four way points: the morph into the bat on regeneration, the bat's floor of 24.999 and its
// escape, Lithium's double hit, the human form hurt only by a holy melee blow, the cinematic
// that holds it, the way point choice, the fatal lack of way points, the burst that kills the
// ordered caged bats, the stored block and the golden image halfway through the morph.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/tvbat.h"
#include "monsters/vampireboss.h"
#include "raster/backend.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "sound/sound.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/charactertest.h"
#include "tests/skeletal/cloth_testutil.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/monsterrig.h"
#include "weapons/firesystem.h"
#include "weapons/melee.h"

// (The drawing support marks the program folder as the program's own.)

namespace {

using monsterrig::SRig;

// Names of the sounds started since the last clear, in order.
std::vector<std::string> sSounds;

// Takes the place of real playback through the test hook. The handle is the list's new length, so
// the first sound gets 1 and 0 is not handed out.
SfxHandle recordSound(const void*, const char* sound, const CVector&) {
    sSounds.push_back(sound);
    return SfxHandle(sSounds.size());
}

bool heard(const std::string& sound) {
    for (const std::string& s : sSounds)
        if (s == sound) return true;
    return false;
}

// The human form: 0 free, 2 waiting, 4 to 6 attacks, 10 death (its end signals the burst), and
// "float"; the bat: flight, two swoops, three flinches.
SRig humanRig() {
    SRig rig;
    rig.bones = {"Bip01 Spine", "Bip01 Spine2", "Bip01 Head"};
    // A motion's place in this list is its number, so the short fillers u3 and u7 to u9 keep
    // attack1 at 4 and death at 10. Signal 666 sits on frame 5, the last of the six death frames
    // counted from 0.
    rig.states = {{"free", 10},
                  {"walk", 10, 6.0f},
                  {"wait", 10},
                  {"u3", 2},
                  {"attack1", 6, 0, {}, 0},
                  {"attack2", 6, 0, {}, 0},
                  {"attack3", 6, 0, {}, 0},
                  {"u7", 2},
                  {"u8", 2},
                  {"u9", 2},
                  {"death", 6, 0, {{5, 666}}},
                  {"float", 4}};
    rig.parts = {{"body", "Bip01 Spine"}, {"head", "Bip01 Head"}};
    return rig;
}

SRig batRig() {
    SRig rig;
    rig.bones = {"Bip01 Spine", "Bip01 L Wing", "Bip01 R Wing"};
    // The same numbering by place holds here: flight is 0, the swoops 1 and 2, the flinches 3 to
    // 5.
    rig.states = {{"flight", 10, 0, {{2, 101}}}, {"swoop1", 6, 0, {}, 0},
                  {"swoop2", 6, 0, {}, 0},       {"flinch1", 4, 0, {}, 0},
                  {"flinch2", 4, 0, {}, 0},      {"flinch3", 4, 0, {}, 0}};
    rig.parts = {{"body", "Bip01 Spine"}, {"lwing", "Bip01 L Wing"}, {"rwing", "Bip01 R Wing"}};
    return rig;
}

// Both fixtures call this before setup, so the rigs and cloths are on disk by then. The three
// cloth files share one grid model, and the empty bat model is for the caged bats in the burst
// test.
void writeBossFiles() {
    monsterrig::write(humanRig(), "nosfer", "nosfer.dfm");
    monsterrig::write(batRig(), "batboss", "batboss.dfm");
    clothtest::saveGrid("boss-cloth.kfm", 3, 0.75f);
    for (const char* cloth : {"models/batwing.cth", "models/noscape.cth", "models/nosskirt.cth"})
        testhome::writeFile(cloth, clothtest::cthText(3, "boss-cloth.kfm", clothtest::topRow(3)));
    CKeyFramedModel empty;
    empty.saveText("models\\bat.kfm");
}

// Each test starts with a boss in human form at the origin, standing on way point 0, with the hero
// 30 units east. Tests reach a situation through humanIn, batForm or the fields directly, then
// call process with quarter-second frames or takeDamage, and look at the form, motions, sounds and
// pending events.
class VampireBoss : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        writeBossFiles();
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
        gFire.reset();
        *gGame = CGame();
        // A quarter second is exact in binary: the 5 s morph takes 20 frames, and timers can be
        // compared without a tolerance.
        gFrameSeconds = 0.25f;
        setSimRandomSeed(7);
        sSounds.clear();
        setSoundPlayAtTestHook(recordSound);
        copyString(mHero.name, sizeof mHero.name, "hero");
        mHero.setPosition(CVector(30, 0, 0), CVector(0, 0, 0));
        gHeros[0] = &mHero;
        gHeroCount = 1;
        gLocalHero = &mHero;
        // Way point 0 is under the boss, so it arrives there in its first frame; way point 3 is 40
        // ahead, too far to reach in the tests that send it there.
        const CVector points[4] = {CVector(0, 0, 0), CVector(-20, 0, 20), CVector(20, 0, 20),
                                   CVector(0, 0, 40)};
        for (int i = 0; i < 4; ++i) {
            mPoints[i].setPosition(points[i], CVector(0, 0, 0));
            // All four have to be filled in before the first process, which stops the program when
            // one is missing.
            mBoss.wayPoint[i] = &mPoints[i];
        }
        copyString(mBoss.name, sizeof mBoss.name, "nosferatu");
        mBoss.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mBoss.setup();
        gSet.actors.add(&mBoss);
        gSet.enemies.add(&mBoss);
    }
    // The lists, the hero table and gLocalHero refer to members of this fixture, so they are
    // emptied here, before those members are destroyed. The sound hook comes off first, so nothing
    // later in the teardown is recorded.
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        sSounds.clear();
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gFire.reset();
        *gGame = CGame();
        freeAllSkeletons();
    }
    // Clears any motion already asked for, then starts the given one at its beginning, so that a
    // pending change cannot replace it on the next frame.
    void humanIn(int32_t state) {
        mBoss.modelInstance.setDesiredState(-1, 0);
        mBoss.modelInstance.setMotion(state, 0.0f);
    }
    // Skips the 5 s morph by setting what it would end with: the bat form and a morph position of
    // 1. The boss is also lifted to a flying height of 8.
    void batForm() {
        mBoss.form = CVampireBoss::eBat;
        mBoss.morphT = 1.0f;
        mBoss.setPosition(CVector(0, 8, 0), CVector(0, 0, 0));
    }

    chartest::CTestNPC mHero;
    chartest::CTestItem mPoints[4];
    // Declared after the way points, so it is destroyed before the actors its pointers refer to.
    CVampireBoss mBoss;
};

TEST_F(VampireBoss, SetUpBuildsBothFormsAndTheMorph) {
    EXPECT_EQ(mBoss.floorRadius, 2.0f);
    EXPECT_EQ(mBoss.collisionRadius, 3.0f);
    EXPECT_EQ(mBoss.canBurn, 0);
    EXPECT_EQ(mBoss.morph.models[0].partCount, 5) << "the human, cape and skirt, both sides";
    EXPECT_EQ(mBoss.morph.models[1].partCount, 3) << "the bat and its wings, both sides";
    // The bone's index is used below to look up its transform, so it has to be a found one.
    EXPECT_GE(mBoss.carryHands[0].bone, 0);
    EXPECT_EQ(mBoss.drawNormal, 1);
    EXPECT_EQ(mBoss.getDeathState(), 0);
    const CXform chest = mBoss.getCarryObjToBodyXForm(0);
    CXform expected, inChest;
    // The expected place of a carried item: a small offset in the bone's own space, turned half
    // round by the 3.14, then taken through the bone's current transform.
    inChest.set(CVector(0, 0.128f, 4.14f), CVector(0, 3.14f, 0));
    expected =
        CXform::multiply(inChest, mBoss.modelInstance.boneTransforms[mBoss.carryHands[0].bone]);
    EXPECT_EQ(chest.getTranslation().z, expected.getTranslation().z);
}

TEST_F(VampireBoss, RegeneratedPastHalfItMorphsWhenItsWayPointIsReached) {
    humanIn(CVampireBoss::eFree);
    // Way point 0 under its feet: following reports arrival (0).
    mBoss.process();
    EXPECT_EQ(mBoss.form, CVampireBoss::eToBat);
    EXPECT_TRUE(heard("voicubat.wav"));
    EXPECT_EQ(mBoss.batMode, CVampireBoss::eRetreat);
    EXPECT_EQ(mBoss.actionTimer, 2.0f);
    // Walking to a far way point: no morph, the attack timer held.
    CVampireBoss walker;
    copyString(walker.name, sizeof walker.name, "walker");
    for (int i = 0; i < 4; ++i) walker.wayPoint[i] = &mPoints[i];
    walker.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    walker.setup();
    walker.destWayPoint = 3;
    walker.process();
    EXPECT_EQ(walker.form, CVampireBoss::eHuman);
    // The attack timer keeps its 3 s while the boss walks, not losing the quarter second of this
    // frame.
    EXPECT_EQ(walker.actionTimer, 3.0f);
}

TEST_F(VampireBoss, TheMorphTakesFiveSecondsAndRaisesItsEvent) {
    mBoss.startMorphToBat();
    // 19 frames are 4.75 s, or 0.95 of the 5 s morph, so the form has not changed yet. The
    // twentieth reaches 1, which changes the form and raises the event in the same frame.
    for (int i = 0; i < 19; ++i) mBoss.process();
    EXPECT_EQ(mBoss.form, CVampireBoss::eToBat);
    EXPECT_NEAR(mBoss.morphT, 0.95f, 1e-5f);
    EXPECT_NEAR(mBoss.location.y, 19 * 0.25f, 1e-4f) << "rising 1 unit a second";
    mBoss.process();
    EXPECT_EQ(mBoss.form, CVampireBoss::eBat);
    EXPECT_TRUE(gEventList.isPendingEvent("morphCompleted"));
}

TEST_F(VampireBoss, TheBatNeverDropsBelowItsFloorAndEscapesNextFrame) {
    batForm();
    // Placed so that one way point clearly wins: measured on the ground, number 3 is 70 from the
    // bat and 50 from the hero, while the next best, number 1, is about 54 from both.
    mBoss.setPosition(CVector(0, 8, -30), CVector(0, 0, 0));
    SDamageInfo hit;
    hit.amount = 1000.0f;
    mBoss.takeDamage(hit);
    EXPECT_FLOAT_EQ(mBoss.hitPoints, VAMPIRE_BAT_FLOOR);
    EXPECT_TRUE(heard("voicuhurt.wav"));
    // Which of the three flinches plays is left open, so the check is for the first or a later
    // one.
    EXPECT_GE(mBoss.batModel.desiredState, CVampireBoss::eFlinch1);
    // A second blow, starting from the floor itself, shows that the limit also holds when there is
    // nothing left to take.
    mBoss.takeDamage(hit);
    EXPECT_FLOAT_EQ(mBoss.hitPoints, VAMPIRE_BAT_FLOOR) << "it cannot die as a bat";
    EXPECT_EQ(mBoss.batMode, CVampireBoss::eRetreat);
    mBoss.process();
    EXPECT_EQ(mBoss.destWayPoint, 3) << "the way point farthest from it and the hero";
    EXPECT_EQ(mBoss.batMode, CVampireBoss::eEscapeOut) << "toward way point 0 first";
    // The 5 s flight is set and counted down within the same frame, so one quarter second is
    // already gone.
    EXPECT_FLOAT_EQ(mBoss.flightTimer, 5.0f - 0.25f);
}

TEST_F(VampireBoss, LithiumCountsDoubleOnTheBatWithFiveSparks) {
    batForm();
    const struct {
        int32_t effect;
        float left;
        int sparks;
    } cases[] = {{0, 90.0f, 0}, {7, 80.0f, 5}};
    for (const auto& c : cases) {
        // Back to 100 for each case, so the results compare directly: 10 damage leaves 90, and
        // with effect 7 it counts as 20 and leaves 80.
        mBoss.hitPoints = 100.0f;
        const int32_t before = gFire.sparkNext;
        SDamageInfo hit;
        hit.amount = 10.0f;
        hit.effect = c.effect;
        mBoss.takeDamage(hit);
        EXPECT_FLOAT_EQ(mBoss.hitPoints, c.left);
        // The next spark's index wraps at the end of its table, so the difference is taken modulo
        // the size. Starting 2 before the end, five sparks leave the index at 3, and 3 + 2 is
        // still 5.
        EXPECT_EQ((gFire.sparkNext - before + FIRE_SPARK_COUNT) % FIRE_SPARK_COUNT, c.sparks);
    }
}

TEST_F(VampireBoss, OnlyAHolyMeleeBlowEndsTheHumanForm) {
    humanIn(CVampireBoss::eFree);
    CMelee stake;
    copyString(stake.name, sizeof stake.name, "stake");
    CMelee club;
    club.damageType = 2;
    stake.damageType = 1;
    chartest::CTestItem gun;
    // Each case lacks part of what is needed: the club has the wrong damage type even with effect
    // 1, the gun is no melee weapon, and the stake's blow carries effect 0. The 500 damage shows
    // that strength does not make up for it.
    const struct {
        CMorvexActor* source;
        int32_t effect;
    } harmless[] = {{&club, 2}, {&club, 1}, {&gun, 1}, {&stake, 0}};
    for (const auto& c : harmless) {
        SDamageInfo hit;
        hit.amount = 500.0f;
        hit.effect = c.effect;
        hit.source = c.source;
        mBoss.takeDamage(hit);
        EXPECT_EQ(mBoss.hitPoints, 100.0f);
        EXPECT_NE(mBoss.modelInstance.desiredState, CVampireBoss::eDeath);
    }
    // While morphing nothing counts either.
    mBoss.form = CVampireBoss::eToBat;
    SDamageInfo blow;
    // Far less than the 100 hit points, yet it takes them all: the right blow kills outright,
    // whatever its amount.
    blow.amount = 5.0f;
    blow.effect = 1;
    blow.source = &stake;
    mBoss.takeDamage(blow);
    EXPECT_EQ(mBoss.hitPoints, 100.0f);
    mBoss.form = CVampireBoss::eHuman;
    mBoss.takeDamage(blow);
    EXPECT_EQ(mBoss.hitPoints, 0.0f);
    EXPECT_EQ(mBoss.modelInstance.desiredState, CVampireBoss::eDeath);
    EXPECT_EQ(mBoss.carryHands[0].item, &stake) << "the stake sticks in its chest";
    EXPECT_TRUE(gEventList.isPendingEvent("VampireBossBitesIt"));
    // Not counted as dead yet although the hit points are gone; the death motion has merely been
    // asked for.
    EXPECT_EQ(mBoss.getDeathState(), 0);
    // The stake is a local and goes away before the boss does, so the boss has to let go of it
    // here.
    mBoss.dropCarriedItem(0, nullptr);
}

TEST_F(VampireBoss, DuringACinematicTheHumanNeitherAttacksNorWalks) {
    gGame->letterboxMode = 1;
    // A destination 40 units ahead on z, so any walking would show up in the position checked
    // after the loop.
    mBoss.destWayPoint = 3;
    mHero.setPosition(CVector(0, 0, 30), CVector(0, 0, 0));
    humanIn(CVampireBoss::eFree);
    // Ten seconds, well past the 3 s at which the attack timer would have run out had it been
    // counting.
    for (int i = 0; i < 40; ++i) {
        mBoss.process();
        EXPECT_EQ(mBoss.actionTimer, 3.0f);
        EXPECT_EQ(mBoss.currentState(), CVampireBoss::eFree);
    }
    EXPECT_EQ(mBoss.location.z, 0.0f) << "no way point followed";
    EXPECT_NEAR(mBoss.orient.y, 0.0f, 1e-3f) << "it faces the hero";
    EXPECT_EQ(mBoss.form, CVampireBoss::eHuman);
    // The event still starts the morph while the cinematic holds everything else the human form
    // does.
    gEventList.setPersistentEvent("morphToBat", 1);
    mBoss.process();
    EXPECT_EQ(mBoss.form, CVampireBoss::eToBat);
}

TEST_F(VampireBoss, TheFarthestWayPointWinsAndTheFirstOfEqualScores) {
    mHero.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    const CVector square[4] = {CVector(10, 0, 0), CVector(-10, 0, 0), CVector(0, 0, 10),
                               CVector(0, 0, -10)};
    for (int i = 0; i < 4; ++i) mPoints[i].setPosition(square[i], CVector(0, 0, 0));
    // Starts on the last way point, so the 0 expected below must come from a new choice. Boss and
    // hero both stand at the origin with all four points 10 away, so the scores are equal and the
    // first is kept; moving point 2 out to 11 is enough to make it win.
    mBoss.destWayPoint = 3;
    mBoss.chooseDestWayPoint();
    EXPECT_EQ(mBoss.destWayPoint, 0);
    mPoints[2].setPosition(CVector(0, 0, 11), CVector(0, 0, 0));
    mBoss.chooseDestWayPoint();
    EXPECT_EQ(mBoss.destWayPoint, 2);
}

TEST_F(VampireBoss, ADeletedWayPointIsForgotten) {
    mBoss.actorDeleted(&mPoints[1]);
    EXPECT_EQ(mBoss.wayPoint[1], nullptr);
    EXPECT_EQ(mBoss.wayPoint[0], &mPoints[0]);
    mBoss.wayPoint[1] = &mPoints[1];
}

TEST_F(VampireBoss, ThreeWayPointsAreFatal) {
    // Each function has its own check: process reports the missing set, while chooseDestWayPoint
    // names the empty slot. The message is matched as a regular expression, hence the escaped
    // brackets.
    mBoss.wayPoint[2] = nullptr;
    EXPECT_DEATH(mBoss.process(), "CVampireBoss::process - Need 4 waypoints");
    EXPECT_DEATH(mBoss.chooseDestWayPoint(),
                 "CVampireBoss::chooseDestWayPoint - wayPoint\\[2\\] == NULL");
}

TEST_F(VampireBoss, TheBurstAtTheDeathMotionsEndKillsEveryOrderedBat) {
    CTVBat ordered, free;
    for (CTVBat* bat : {&ordered, &free}) {
        copyString(bat->name, sizeof bat->name, bat == &ordered ? "ordered" : "free");
        // Both bats are at the same spot, so distance from the burst cannot explain why one dies
        // and the other lives.
        bat->setPosition(CVector(5, 5, 5), CVector(0, 0, 0));
        bat->setup();
        gSet.enemies.add(bat);
        gSet.actors.add(bat);
    }
    ordered.followOrders = 1;
    // The summon of the bats orders only the bats that follow orders.
    mBoss.orderBats();
    EXPECT_EQ(ordered.orderTimer, TVBAT_ORDER_SECONDS);
    EXPECT_EQ(free.orderTimer, 0.0f);
    humanIn(CVampireBoss::eDeath);
    // Up to four frames, a second of the death motion, for its last frame to raise the signal. The
    // loop ends as soon as the ordered bat has died.
    for (int i = 0; i < 4 && ordered.hitPoints > 0.0f; ++i) mBoss.process();
    EXPECT_LE(ordered.hitPoints, 0.0f);
    EXPECT_EQ(ordered.state, CTVBat::eFalling);
    EXPECT_EQ(free.hitPoints, TVBAT_HIT_POINTS);
    // The bats are locals, so the lists must let go of them before this test returns.
    gSet.enemies.clear();
    gSet.actors.clear();
}

TEST_F(VampireBoss, TheBlockSavesLoadsAndSavesTheSame) {
    // The block stores each way point by its name, and loading turns the name back into a pointer,
    // so the points have to be among the mission's actors and carry distinct names.
    gSit->addActor(&mPoints[0]);
    gSit->addActor(&mPoints[1]);
    gSit->addActor(&mPoints[2]);
    gSit->addActor(&mPoints[3]);
    for (int i = 0; i < 4; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "wp%d", i);
        copyString(mPoints[i].name, sizeof mPoints[i].name, name);
    }
    mBoss.form = CVampireBoss::eToHuman;
    // 0.375 is exact in binary and short in decimal, so it survives the text form and can be
    // compared for equality.
    mBoss.morphT = 0.375f;
    const std::string block = chartest::blockOf(mBoss);
    ASSERT_NE(block.find("\"wp3\"\t\t// wayPoint3"), std::string::npos) << block;
    ASSERT_NE(block.find("// bat model motion state"), std::string::npos);
    CVampireBoss loaded;
    widgettest::loadText(loaded, block);
    EXPECT_EQ(loaded.form, CVampireBoss::eToHuman);
    EXPECT_EQ(loaded.morphT, 0.375f);
    EXPECT_EQ(loaded.wayPoint[3], &mPoints[3]);
    EXPECT_EQ(chartest::blockOf(loaded), block);
    // These points are members of the fixture; they are taken out before the teardown deletes the
    // mission's remaining actors.
    for (int i = 0; i < 4; ++i) gSit->unlinkActor(&mPoints[i]);
}

// --- Halfway through the morph, drawn ---------------------------------------------------------------

class VampireBossGolden : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        CDrawingTest::SetUp();
        freeAllSkeletons();
        registerActorClasses();
        kfmtest::writeTexture("skin", 4, 150, 150, 190);
        kfmtest::writeTexture("cloth", 4, 120, 20, 30);
        chartest::writeStakeModel();
        writeBossFiles();
        for (int i = 0; i < 4; ++i) mBoss.wayPoint[i] = &mPoints[i];
        copyString(mBoss.name, sizeof mBoss.name, "nosferatu");
        mBoss.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mBoss.setup();
        // 12 units out along +z and turned half round, so the camera looks back at the boss at the
        // origin.
        gRenderer->setCameraPosition(CVector(0, 2.5f, 12));
        gRenderer->setCameraAngles(CVector(0, 3.14159265f, 0));
        gRenderer->translate(CVector(0, 0, 0));
        gSet.lightingOverride = 1;
        clearFrameBuffer();
        clearZRows();
    }
    // Undoes the lighting override and frees skeletons and textures before the base class closes
    // down the drawing it opened first.
    void TearDown() override {
        gSet.lightingOverride = 0;
        freeAllSkeletons();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    chartest::CTestItem mPoints[4];
    CVampireBoss mBoss;
};

TEST_F(VampireBossGolden, HalfwayThroughTheMorphBothFormsBlend) {
    mBoss.form = CVampireBoss::eToBat;
    mBoss.morphT = 0.5f;
    EXPECT_EQ(mBoss.render(), 1);
    pagePresent();
    // The corners are inclusive: 240 to 399 and 140 to 299 give the 160 by 160 of the stored
    // image.
    golden::expectImage("monsters/vampireboss_morph", 160, 160, shownRect(240, 140, 399, 299));
    // Asks for more than 100 pixels that differ from the cleared background, so an empty picture
    // cannot pass even if the stored image were empty too.
    EXPECT_GT(countShownNot(0, 240, 140, 399, 299), 100);
}

} // namespace
