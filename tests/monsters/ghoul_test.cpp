// ghoul_test.cpp - the ghoul on a test rig: no attack nor feeding without lower arms, the head
// shot that kills for good, the blood setting, lying with its sides blocked or free, the dark
// way point search, going berserk, the light stun, the 16.16 arise timer, its stored blocks,
// and the golden image of its flinch.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/ghoul.h"
#include "props/waypoint.h"
#include "raster/backend.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/charactertest.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/monsterrig.h"
#include "weapons/gore.h"

// (The drawing support marks the program folder as the program's own.)

namespace {

using monsterrig::SRig;

// Both answers are yes so that grabbing is open to the ghoul as an attack beside the claws.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
    int canBeGrabbedNow(CMorvexActor*, int) override { return 1; }
};

// As with the gargoyle, a motion's place is its state number, so the unused entry at place 5 must
// stay. All the parts hang on the spine but the head, which gets its own bone after the loop has
// filled the list.
SRig ghoulRig() {
    SRig rig = {
        {"Bip01 Head", "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm", "Bip01 R UpperArm",
         "Bip01 L Foot", "Bip01 R Foot", "Bip01 L Hand", "Bip01 R Hand", "Bip01 Spine",
         "Bip01 Spine2"},
        {{"stand", 10},
         {"walk", 10, 6.0f},
         {"claw_right", 10, 0, {}, 0},
         {"hit1", 5, 0, {}, 0},
         {"hit2", 5, 0, {}, 0},
         {"unused", 2},
         {"die1", 5, 0, {}, 10},
         {"die2", 5, 0, {}, 10},
         {"die3", 5, 0, {}, 10},
         {"dead", 2},
         {"lying", 2},
         {"grab", 10, 0, {}, 0},
         {"claw_left", 10, 0, {}, 0},
         {"eat1", 10},
         {"eat2", 10},
         {"twitch", 5, 0, {}, 10},
         {"arise", 5, 0, {}, 0},
         {"run", 10, 12.0f},
         {"flinch1", 6},
         {"flinch2", 6}},
        {},
    };
    for (int i = 0; i < GHOUL_PARTS; ++i) rig.parts.push_back({GHOUL_PART_NAMES[i], "Bip01 Spine"});
    rig.parts[CGhoul::eHead].second = "Bip01 Head";
    return rig;
}

// The rig written as monsterrig::write does, its last two motions named "guul flinch1" and
// "guul flinch2" (motion names may hold spaces; state names may not).
// The flinch motions turn "Bip01 Spine" about z by turn x their frame number / 5.
void writeGhoulRig(float turn = 0.0f) {
    // The skeleton is altered in memory first and written once complete, so the markers, turns and
    // names must be set before writeFile. With the default turn of 0 the flinches leave the spine
    // straight; at 1.2 their six frames turn it by 0, 0.24 and so on up to 1.2.
    const SRig rig = ghoulRig();
    CSkeleton s;
    monsterrig::fillSkeleton(rig, s);
    const int32_t last = s.motionList.motionCount - 1;
    const int32_t spine = monsterrig::boneIndex(rig, "Bip01 Spine");
    // The claws' one marker at frame 3: frame positions 1 to 2 (the blow) run over frames 3 to 10.
    for (int32_t m : {int32_t(CGhoul::eClawRight), int32_t(CGhoul::eClawLeft)}) {
        s.motionList.motions[m].markerCount = 1;
        s.motionList.motions[m].markers[0] = 3;
    }
    for (int32_t m : {last - 1, last}) {
        const SMotion& motion = s.motionList.motions[m];
        for (int32_t f = 0; f < motion.frameCount; ++f)
            s.getFrameRotation(spine, motion.frameStart + f)->setRotationZ(turn * float(f) / 5.0f);
    }
    copyString(s.motionList.motions[last - 1].name, sizeof s.motionList.motions[0].name,
               "guul flinch1");
    copyString(s.motionList.motions[last].name, sizeof s.motionList.motions[0].name,
               "guul flinch2");
    testhome::writeFile("data/guul.skl", skeltest::skeletonText(s));
    CDeformableModel m;
    monsterrig::fillModel(rig, m, "guul.skl");
    // The skeleton is a local that the model borrows while its text is made. The pointer is taken
    // back below, so the model does not end with a hold on an object it does not own.
    m.skeleton = &s;
    testhome::writeFile("models/guul.dfm", dfmtest::modelText(m));
    m.skeleton = nullptr;
}

std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

class Ghoul : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        writeGhoulRig();
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
        gGore->reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->bloodFlag = 1;
        gGame->gratuitousDismembermentFlag = 0;
        gGame->heroBeingEatenFlag = 0;
        gFrameSeconds = 0.05f;
        // The same step in 16.16: 0.05 of 65536 is 3276.8, cut to 3276, which is 0x0CCC. Some
        // timers of the ghoul count in this form and others in seconds, so the two must be changed
        // together.
        gFrameTime = 0x0CCC;
        setSimRandomSeed(31);
        std::memset(gConsole->text, 0, sizeof gConsole->text);
        gConsole->line = gConsole->column = 0;
    }
    void TearDown() override {
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
        gSet.collisionList.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        // Tests change these switches, and other fixtures in the program read the same game
        // object, so the usual values are put back.
        gGame->bloodFlag = 1;
        gGame->gratuitousDismembermentFlag = 0;
        gGame->heroBeingEatenFlag = 0;
        freeAllSkeletons();
    }
    // The ghoul is entered by address in both lists and stays the caller's. A test that makes one
    // inside a loop has to clear the lists before the round ends.
    void ready(CGhoul& ghoul, const char* name, const CVector& at = CVector(0, 0, 0)) {
        copyString(ghoul.name, sizeof ghoul.name, name);
        ghoul.setPosition(at, CVector(0, 0, 0));
        ghoul.setup();
        gSet.characters.add(&ghoul);
        gSet.enemies.add(&ghoul);
    }
    void enterPrey(const CVector& at) {
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    // The part cut off (the game's every-hit-severs switch makes it certain).
    void cut(CGhoul& ghoul, int part) {
        gGame->gratuitousDismembermentFlag = 1;
        SDamageInfo damage;
        // The amount of 0 keeps the cut from costing hit points, so the ghoul is alive and merely
        // lacks the part.
        damage.amount = 0.0f;
        damage.severChance = 1.0f;
        damage.hitPart = ghoul.parts[part];
        ghoul.takeDamage(damage);
        gGame->gratuitousDismembermentFlag = 0;
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // and its later checks may fail as well.
        ASSERT_FALSE(ghoul.whole(part));
    }

    CPrey mPrey;
};

TEST_F(Ghoul, WithoutLowerArmsItFollowsButNeverAttacksNorFeeds) {
    CGhoul ghoul;
    ready(ghoul, "ghoul");
    cut(ghoul, CGhoul::eRLoArm);
    cut(ghoul, CGhoul::eLLoArm);
    EXPECT_EQ(ghoul.lowerArmsLeft(), 0);
    // At this distance a ghoul with its arms attacks at once, as the next test shows, so standing
    // too far off cannot explain the missing attack.
    enterPrey(CVector(0, 0, 2.5f));
    ghoul.victim = &mPrey;
    ghoul.victimTimer = 10.0f;
    // The choice of an attack is random, so it is offered twenty times. The motion and the attack
    // timer are set anew at each round, so that neither holds the choice back.
    for (int i = 0; i < 20; ++i) {
        ghoul.modelInstance.setMotion(CGhoul::eWalk, 0);
        ghoul.attackTimer = 0.0f;
        ghoul.process();
        const int32_t wanted = ghoul.modelInstance.desiredState;
        EXPECT_TRUE(wanted != CGhoul::eClawLeft && wanted != CGhoul::eClawRight &&
                    wanted != CGhoul::eGrab)
            << wanted;
    }
    EXPECT_EQ(ghoul.victim, &mPrey);
    // The hero dead: no feeding.
    gLocalHero = &mPrey;
    mPrey.modelInstance.setModelName("");
    mPrey.wasCreated = 2; // destroyed: reports dead
    // A pending state would hide what the next step decides, so it is cleared with -1 before the
    // motion is set.
    ghoul.modelInstance.setDesiredState(-1, 0);
    ghoul.modelInstance.setMotion(CGhoul::eWalk, 0);
    ghoul.process();
    EXPECT_EQ(ghoul.feedState, 0);
    EXPECT_EQ(ghoul.modelInstance.desiredState, CGhoul::eStand);
    EXPECT_EQ(gGame->heroBeingEatenFlag, 0);
    // The prey is a member that lives on into TearDown, so it is marked as existing again.
    mPrey.wasCreated = 0;
}

TEST_F(Ghoul, WithBothArmsItChoosesAnAttackAtArrival) {
    CGhoul ghoul;
    ready(ghoul, "ghoul");
    enterPrey(CVector(0, 0, 2.5f));
    ghoul.victim = &mPrey;
    ghoul.victimTimer = 10.0f;
    ghoul.modelInstance.setMotion(CGhoul::eWalk, 0);
    ghoul.process();
    const int32_t wanted = ghoul.modelInstance.desiredState;
    // The generator picks among the three attacks. The test accepts whichever comes, so a change
    // in the number of draws does not break it.
    EXPECT_TRUE(wanted == CGhoul::eClawLeft || wanted == CGhoul::eClawRight ||
                wanted == CGhoul::eGrab)
        << wanted;
}

TEST_F(Ghoul, ASeveredHeadKillsAtOnceAndLeavesNoLives) {
    CGhoul ghoul;
    ready(ghoul, "ghoul");
    ghoul.livesLeft = 3;
    gGame->gratuitousDismembermentFlag = 1;
    SDamageInfo damage;
    damage.amount = 1.0f;
    // The chance is only a half, but the switch set above makes the cut certain, so the outcome
    // does not hang on the seed.
    damage.severChance = 0.5f;
    damage.hitPart = ghoul.parts[CGhoul::eHead];
    ghoul.takeDamage(damage);
    EXPECT_FALSE(ghoul.whole(CGhoul::eHead));
    // The cut sets the amount to 9999, and the head's factor of 2.5 makes that 24997.5. This
    // empties the hit points, and the three lives are cleared too, so the ghoul does not rise
    // again.
    EXPECT_EQ(damage.amount, 9999.0f * 2.5f);
    EXPECT_EQ(ghoul.hitPoints, 0.0f);
    EXPECT_EQ(ghoul.livesLeft, 0);
    const int32_t fall = ghoul.modelInstance.desiredState;
    EXPECT_TRUE(fall == CGhoul::eFall1 || fall == CGhoul::eFall2) << fall;
}

TEST_F(Ghoul, WithTheBloodSettingOffNothingIsSeveredButTheHeadCountsTwoAndAHalf) {
    gGame->bloodFlag = 0;
    gGame->gratuitousDismembermentFlag = 1;
    CGhoul ghoul;
    ready(ghoul, "ghoul");
    // A hit of 10 costs 25 on the head, 10 on either part of the torso, and 5 on an arm or on no
    // particular part: factors of 2.5, 1 and a half.
    const struct {
        int part;
        float cost;
    } cases[] = {{CGhoul::eHead, 25.0f},
                 {CGhoul::eRHighArm, 5.0f},
                 {CGhoul::eHighTorso, 10.0f},
                 {CGhoul::eLoTorso, 10.0f},
                 {-1, 5.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        // The points are filled up at each round so that a row measures one hit and not the sum of
        // them.
        ghoul.hitPoints = 100.0f;
        SDamageInfo damage;
        damage.amount = 10.0f;
        damage.severChance = c.part < 0 ? 0.0f : 1.0f;
        damage.hitPart = c.part < 0 ? -1 : ghoul.parts[c.part];
        ghoul.takeDamage(damage);
        EXPECT_FLOAT_EQ(ghoul.hitPoints, 100.0f - c.cost);
    }
    // The parts stay on although the switch that severs at every hit is on, so the blood setting
    // has the last word.
    for (int part = 0; part < GHOUL_PARTS; ++part) EXPECT_TRUE(ghoul.whole(part)) << part;
}

TEST_F(Ghoul, LyingWithItsSidesBlockedItStaysDownAndForgetsItsVictim) {
    for (bool blocked : {true, false}) {
        SCOPED_TRACE(blocked);
        CGhoul ghoul;
        ready(ghoul, "ghoul");
        enterPrey(blocked ? CVector(0, 0, 0) : CVector(0, 0, 5));
        gSet.collisionList.clear();
        gSet.collisionList.add(&ghoul);
        gSet.collisionList.add(&mPrey); // standing in the ghoul: every side is blocked
        ghoul.victim = &mPrey;
        // Rising needs a life left; at 0 the ghoul would stay down in the free case too, and the
        // two cases could not be told apart.
        ghoul.livesLeft = 1;
        ghoul.ariseTimer = 1; // runs out now
        // The largest value keeps the spasm from coming due, so it cannot take the place of rising
        // in these few steps.
        ghoul.spasmTimer = 0x7fffffff;
        setSimRandomSeed(1);
        ghoul.modelInstance.setMotion(CGhoul::eLying, 0);
        // The loop ends as soon as rising is wanted, because a further step could already move on
        // from that state.
        for (int i = 0; i < 3 && ghoul.modelInstance.desiredState != CGhoul::eArise; ++i)
            ghoul.process();
        if (blocked) {
            EXPECT_NE(ghoul.modelInstance.desiredState, CGhoul::eArise);
            EXPECT_EQ(ghoul.victim, nullptr);
        } else {
            EXPECT_EQ(ghoul.modelInstance.desiredState, CGhoul::eArise);
            // It comes back with 10 to 20 points, drawn at random.
            EXPECT_GE(ghoul.hitPoints, 10.0f);
            EXPECT_LE(ghoul.hitPoints, 20.0f);
        }
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.collisionList.clear();
    }
}

TEST_F(Ghoul, TheLastFreeReachableDarkPointIsTaken) {
    CWayPoint points[4];
    const char* names[4] = {"darkPoint1", "darkPoint2", "lightPoint", "darkPoint3"};
    // The points lie at x -10, -5, 0 and 5. The third has a name of another kind, so the last
    // candidate is the fourth, and once that is taken the second follows.
    for (int i = 0; i < 4; ++i) {
        copyString(points[i].name, sizeof points[i].name, names[i]);
        points[i].setPosition(CVector(float(i) * 5.0f - 10.0f, 0, 20), CVector(0, 0, 0));
        gSet.actors.add(&points[i]);
    }
    CGhoul ghoul, other;
    ready(ghoul, "ghoul");
    ready(other, "other", CVector(20, 0, 0));
    ghoul.findDarkWayPoint(0.1f);
    EXPECT_EQ(ghoul.darkWayPoint, &points[3]);
    // The search sets the timer ahead, so the tests below clear it before each new call; otherwise
    // the call would only count down.
    EXPECT_GE(ghoul.darkTimer, 0.9f);
    other.darkWayPoint = &points[3];
    ghoul.darkTimer = 0.0f;
    ghoul.findDarkWayPoint(0.1f);
    EXPECT_EQ(ghoul.darkWayPoint, &points[1]) << "the point another ghoul holds is skipped";
    // The ghoul lets go of the point when it is deleted, as it holds a plain pointer.
    ghoul.actorDeleted(&points[1]);
    EXPECT_EQ(ghoul.darkWayPoint, nullptr);
    ghoul.berserk = 1;
    ghoul.darkTimer = 0.0f;
    ghoul.findDarkWayPoint(0.1f);
    EXPECT_EQ(ghoul.darkWayPoint, nullptr) << "no search while berserk";
}

TEST_F(Ghoul, AHitAtItsDarkPointSendsItBerserk) {
    CWayPoint point;
    copyString(point.name, sizeof point.name, "darkPoint1");
    // Two units away counts as being at the point. A hit there drives the ghoul out: it gives the
    // point up and looks for no other for 30 seconds.
    point.setPosition(CVector(0, 0, 2), CVector(0, 0, 0));
    CGhoul ghoul;
    ready(ghoul, "ghoul");
    ghoul.darkWayPoint = &point;
    ghoul.modelInstance.setMotion(CGhoul::eStand, 0);
    SDamageInfo damage;
    damage.amount = 1.0f;
    ghoul.takeDamage(damage);
    EXPECT_EQ(ghoul.berserk, 1);
    EXPECT_EQ(ghoul.darkWayPoint, nullptr);
    EXPECT_EQ(ghoul.darkTimer, 30.0f);
    EXPECT_NE(consoleText().find("go berzerk"), std::string::npos);
    // Berserk, a walking ghoul runs.
    enterPrey(CVector(0, 0, 20));
    ghoul.victim = &mPrey;
    // The hit has left a reaction pending. It is cleared so that the state seen after the step
    // comes from the walk.
    ghoul.modelInstance.setDesiredState(-1, 0);
    ghoul.modelInstance.setMotion(CGhoul::eWalk, 0);
    ghoul.process();
    EXPECT_EQ(ghoul.modelInstance.desiredState, CGhoul::eRun);
}

TEST_F(Ghoul, ABerserkGhoulClawsTwiceAsHard) {
    float amounts[2] = {0.0f, 0.0f};
    for (int berserk = 0; berserk < 2; ++berserk) {
        SCOPED_TRACE(berserk);
        CGhoul ghoul;
        ready(ghoul, "ghoul");
        ghoul.berserk = berserk;
        // The prey's cylinder (no model: 2 to 2.5 above its feet) at the right hand's point.
        CVector hand = characterBoneWorld(ghoul, ghoul.bones[CGhoul::bRHand]);
        // The blow is measured from a point beside the hand bone. The ghoul has heading 0, so the
        // offset along x can be added without turning it.
        hand.x += GHOUL_RIGHT_HAND_OFFSET.x;
        // With its feet 2.5 below the hand, the prey has the top of its cylinder at the height of
        // the blow.
        enterPrey(CVector(hand.x, hand.y - 2.5f, hand.z));
        ghoul.victim = &mPrey;
        // Frame 5 lies between the marker at frame 3 and the end, inside the part of the motion in
        // which the blow lands.
        ghoul.modelInstance.setMotion(CGhoul::eClawRight, 5);
        mPrey.records.clear();
        // The same seed in both rounds gives the same random damage, so the second amount must be
        // exactly twice the first.
        setSimRandomSeed(11);
        ghoul.process();
        ASSERT_EQ(mPrey.records.size(), 1u);
        amounts[berserk] = mPrey.records[0].amount;
        // The blow sets at least 0.2 seconds, of which the same step may already have taken its
        // 0.05, hence the bound of 0.15.
        EXPECT_GE(ghoul.attackTimer, 0.2f - gFrameSeconds);
        gSet.characters.clear();
        gSet.enemies.clear();
    }
    EXPECT_GE(amounts[0], 7.0f);
    EXPECT_LE(amounts[0], 15.0f);
    EXPECT_FLOAT_EQ(amounts[1], 2.0f * amounts[0]);
}

TEST_F(Ghoul, LightStunsItForFourSeconds) {
    CGhoul ghoul;
    ready(ghoul, "ghoul");
    SDamageInfo light;
    // The amount is 0, so the stun comes from the kind of damage and needs no loss of points.
    light.amount = 0.0f;
    light.damageKind = 108;
    ghoul.takeDamage(light);
    EXPECT_EQ(ghoul.lightStun, 4.0f);
    enterPrey(CVector(0, 0, 5));
    ghoul.modelInstance.setDesiredState(-1, 0);
    ghoul.modelInstance.setMotion(CGhoul::eStand, 0);
    ghoul.process();
    // One step takes 0.05 from the four seconds and leaves 3.95.
    EXPECT_FLOAT_EQ(ghoul.lightStun, 4.0f - gFrameSeconds);
    EXPECT_EQ(ghoul.victim, nullptr) << "a stunned ghoul looks for nobody";
}

TEST_F(Ghoul, TheBlockSavesLoadsAndSavesTheSame) {
    CGhoul ghoul;
    ready(ghoul, "ghoul");
    ghoul.ariseTimer = int32_t(5.5f * 65536.0f);
    ghoul.livesLeft = 2;
    ghoul.spasmCount = 1;
    const std::string block = chartest::blockOf(ghoul);
    // The timer is stored as its raw 16.16 integer: 5.5 times 65536 is 360448.
    EXPECT_NE(block.find("360448"), std::string::npos) << block;
    EXPECT_NE(block.find("partStatus"), std::string::npos);
    // The copy is made through the registry by its name, as loading a saved game would do, and so
    // goes back through destroyActor and not through delete.
    CMorvexActor* copy = createActor("CGhoul");
    widgettest::loadText(*copy, block);
    CGhoul* loaded = static_cast<CGhoul*>(copy);
    EXPECT_EQ(loaded->ariseTimer, 360448);
    EXPECT_EQ(loaded->livesLeft, 2);
    EXPECT_EQ(loaded->spasmCount, 1);
    EXPECT_EQ(chartest::blockOf(*copy), block);
    destroyActor(copy);
}

TEST_F(Ghoul, AVersion5BlockLoads) {
    CGhoul ghoul;
    ready(ghoul, "ghoul");
    ghoul.livesLeft = 3;
    std::string block = chartest::blockOf(ghoul);
    // Version 5 ends after the motion state.
    const size_t at = block.find("// partStatus");
    ASSERT_NE(at, std::string::npos);
    // The cut runs from the start of the partStatus line to the end of the ariseTimer line, line
    // break included, so the lines around it stay whole.
    const size_t cutFrom = block.rfind('\n', at) + 1;
    const size_t cutTo = block.find('\n', block.find("// ariseTimer")) + 1;
    block.erase(cutFrom, cutTo - cutFrom);
    // Versions 2 to 6 keep a guard distance after the model's name.
    const size_t model = block.find('\n', block.find("// modelName")) + 1;
    block.insert(model, "\t40    // guardDistance\n");
    CGhoul loaded;
    const int32_t saved = gVersionCGhoul;
    // The loader reads the layout by this global, so it is lowered for the one load and then
    // restored to what it was. Saving above had to happen under the present version.
    gVersionCGhoul = 5;
    widgettest::loadText(loaded, block);
    gVersionCGhoul = saved;
    EXPECT_EQ(loaded.livesLeft, 3);
    EXPECT_EQ(loaded.guardDistance, 40.0f);
}

// --- The flinch, drawn ------------------------------------------------------------------------------

class GhoulGolden : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        CDrawingTest::SetUp();
        freeAllSkeletons();
        kfmtest::writeTexture("skin", 4, 120, 170, 90);
        chartest::writeStakeModel();
        // The turn makes the flinch visible; the rig of the other tests has none. It is written
        // before setup(), which loads it.
        writeGhoulRig(1.2f);
        copyString(mGhoul.name, sizeof mGhoul.name, "ghoul");
        mGhoul.setup();
        mGhoul.modelInstance.setMotion(CGhoul::eStand, 0);
        // Seen from ahead: the rig's triangles face along its forward axis.
        gRenderer->setCameraPosition(CVector(0, 2.5f, 12));
        gRenderer->setCameraAngles(CVector(0, 3.14159265f, 0));
        gRenderer->translate(CVector(0, 0, 0));
        gSet.lightingOverride = 1;
        clearFrameBuffer();
        clearZRows();
    }
    void TearDown() override {
        gSet.lightingOverride = 0;
        freeAllSkeletons();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    // The ghoul drawn at x in its pose after the flinch of that weight (0: none).
    void drawAt(float x, float weight) {
        // The order matters: the pose is computed first, the flinch is laid over it, and the bone
        // matrices are made from the result. A pose computed later would wipe out the flinch, and
        // matrices made earlier would not contain it.
        mGhoul.modelInstance.computePose();
        mGhoul.flinchMotion = mGhoul.modelInstance.getMotionList()->findMotion("guul flinch1", 1);
        mGhoul.flinchWeight = weight;
        // No time passes, so the weight is applied as given and does not fade before the drawing.
        mGhoul.applyFlinch(0.0f);
        mGhoul.modelInstance.computeBoneMatrices();
        const CVector at(x, 0, 0);
        // The drawing is moved by the transform and not the ghoul, so one object can appear twice
        // on the screen.
        gRenderer->pushTransform(CVector(0, 0, 0), &at);
        mGhoul.drawCharacter();
        gRenderer->popTransform();
    }
    CGhoul mGhoul;
};

TEST_F(GhoulGolden, HalfwayThroughAFlinchTheUpperBodyLeans) {
    // Seen from ahead, the still ghoul on the right and the flinching one on the left.
    drawAt(-1.5f, 0.0f);
    drawAt(1.5f, 0.5f);
    pagePresent();
    golden::expectImage("monsters/ghoul_flinch", 160, 160, shownRect(240, 140, 399, 299));
    // The two halves are 80 wide each, 240 to 319 and 320 to 399, one for each drawing.
    EXPECT_NE(shownRect(240, 140, 319, 299), shownRect(320, 140, 399, 299))
        << "the flinch moves the upper body";
    EXPECT_GT(countShownNot(0, 240, 140, 399, 299), 200);
    EXPECT_FLOAT_EQ(mGhoul.flinchWeight, 0.5f) << "no time passed";
    // A weight of a half has faded out after 0.35 seconds, and it stops at 0 instead of going
    // negative.
    mGhoul.applyFlinch(0.35f);
    EXPECT_FLOAT_EQ(mGhoul.flinchWeight, 0.0f);
}

} // namespace
