// gargoyle_test.cpp - the gargoyle on a test rig: freezing without a victim and when faced
// (exactly pi / 10 included), the stone that takes no damage but sparks, the hits that shatter it
// or cut its arm's share, the fade to the stone colour and back, the home way point it forgets
// when deleted, its stored block, and its drawing in the mission editor in its stone colour.
#include "tests/skeletal/draw_testutil.h"

#include <gtest/gtest.h>

#include <string>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/crandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/gargoyle.h"
#include "props/waypoint.h"
#include "raster/backend.h"
#include "raster/renderer.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/golden.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"


namespace {

using monsterrig::SRig;

// It accepts every hunter, without which the gargoyle could not choose it as a victim.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
};

// The place of a motion in the list is its state number, counted from 0. The two unused motions
// fill places 6 and 7 so that shattered lands on 8; removing one would shift the states behind it.
const SRig GARGOYLE_RIG = {
    {"Bip01 Head", "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm", "Bip01 R UpperArm",
     "Bip01 L Foot", "Bip01 R Foot", "Bip01 L Hand", "Bip01 R Hand", "Bip01 Spine",
     "Bip01 Spine1", "Bip01 Spine2"},
    {{"stand", 10},
     {"walk", 10, 6.0f},
     {"run", 10, 12.0f},
     {"strike", 10, 0, {}, 0},
     {"prowl", 10},
     {"stone", 10},
     {"unused6", 2},
     {"unused7", 2},
     {"shattered", 2}},
    {{"larm01", "Bip01 L UpperArm"},
     {"l4arm01", "Bip01 L ForeArm"},
     {"rarm01", "Bip01 R UpperArm"},
     {"r4arm01", "Bip01 R ForeArm"},
     {"rthigh01", ""},
     {"rshin01", "Bip01 R Foot"},
     {"lthigh01", ""},
     {"lshin01", "Bip01 L Foot"},
     {"ass01", "Bip01 Spine"},
     {"torso01", "Bip01 Spine2"},
     {"head01", "Bip01 Head"},
     {"tail01", "Bip01 Spine1"}},
};

class Gargoyle : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        // The rig has to be on disk before setup() is called below, since that is where the
        // gargoyle gets its model.
        monsterrig::write(GARGOYLE_RIG, "gargoyle", "gargoyle.dfm");
        gEventList.init();
        gSet.characters.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->bloodFlag = 1;
        // One call of process() is a twentieth of a second. The counts of steps in the tests rest
        // on this: ten steps are half a second.
        gFrameSeconds = 0.05f;
        setSimRandomSeed(5);
        copyString(mGargoyle.name, sizeof mGargoyle.name, "gargoyle");
        mGargoyle.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mGargoyle.setup();
        gSet.characters.add(&mGargoyle);
    }
    void TearDown() override {
        gSet.characters.clear();
        gSet.resetRayQuery();
        // The hero table holds the address of the fixture's prey, which ends with the fixture, so
        // the entry must not outlast the test.
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        freeAllSkeletons();
    }
    // The prey as the only hero at the point with the heading.
    void enterPrey(const CVector& at, float heading) {
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        mPrey.setPosition(at, CVector(0, heading, 0));
        gSet.characters.add(&mPrey);
        // The hero table is what wakes a monster. With no hero in it the gargoyle is dormant,
        // however many characters the set lists.
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    SDamageInfo hitOn(const char* part, float amount) {
        SDamageInfo damage;
        damage.amount = amount;
        // The hit carries the part's index in the model, looked up by name; -1 stands for a hit on
        // no particular part.
        damage.hitPart = part ? mGargoyle.findModelPart(part) : -1;
        // Naming the carrier makes the prey the attacker, and so the one a hit that counts turns
        // into the victim.
        damage.sourceCarrier = &mPrey;
        return damage;
    }

    CGargoyle mGargoyle;
    CPrey mPrey;
};

TEST_F(Gargoyle, WithoutAVictimItTurnsToStoneAtTheNextStep) {
    EXPECT_EQ(mGargoyle.hitPoints, 30.0f);
    EXPECT_EQ(mGargoyle.bloodType, 2);
    // The scale is plain here, without the random tint that the monster base draws. The fade to
    // the stone colour starts from this value.
    EXPECT_EQ(mGargoyle.scale[0], 65535);
    for (int32_t state : {CGargoyle::eStand, CGargoyle::eWalk, CGargoyle::eRun}) {
        SCOPED_TRACE(state);
        mGargoyle.modelInstance.setMotion(state, 0);
        enterPrey(CVector(0, 0, 60), 0.0f); // awake, but out of reach (guard distance 30)
        mGargoyle.guardDistance = 30.0f;
        mGargoyle.process();
        EXPECT_EQ(mGargoyle.modelInstance.desiredState, CGargoyle::eStone);
        // The time it stays stone is drawn up to one second, which also limits how long it takes
        // to wake again.
        EXPECT_GE(mGargoyle.stoneTimer, 0.0f);
        EXPECT_LE(mGargoyle.stoneTimer, 1.0f);
        // enterPrey adds the prey at each call, so the list is rebuilt between rounds to hold it
        // once.
        gSet.characters.clear();
        gSet.characters.add(&mGargoyle);
    }
}

TEST_F(Gargoyle, AVictimFacingItWithinATenthOfPiFreezesIt) {
    // The victim stands 5 behind the gargoyle: it faces the gargoyle at heading 0.
    const struct {
        // The limit itself still freezes it: pi / 10 is about 0.3142, and 0.32 lies just outside.
        // Both signs are tried because the difference of headings must be taken without its sign.
        float heading;
        bool freezes;
    } cases[] = {{0.0f, true},
                 {GARGOYLE_OBSERVED_ANGLE, true},
                 {-GARGOYLE_OBSERVED_ANGLE, true},
                 {0.32f, false},
                 {-0.32f, false},
                 {3.14159f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heading);
        enterPrey(CVector(0, 0, -5), c.heading);
        mGargoyle.victim = &mPrey;
        EXPECT_EQ(mGargoyle.isUnobserved(), !c.freezes);
        gSet.characters.clear();
        gSet.characters.add(&mGargoyle);
    }
}

TEST_F(Gargoyle, AFarVictimSendsItHomeUnlessHomeIsNear) {
    CWayPoint home;
    copyString(home.name, sizeof home.name, "home");
    home.setPosition(CVector(0, 0, 4), CVector(0, 0, 0));
    // The prey at 50 is beyond the guard distance of 20, so how it faces no longer decides; the
    // home way point does.
    enterPrey(CVector(0, 0, 50), 0.0f);
    mGargoyle.guardDistance = 20.0f;
    mGargoyle.victim = &mPrey;
    EXPECT_FALSE(mGargoyle.isUnobserved()) << "no home";
    mGargoyle.homeBase = &home;
    // The home is 4 away, so the gargoyle may move. The question has an effect: it also sets
    // returnHome, so a call to it is not a mere look.
    EXPECT_TRUE(mGargoyle.isUnobserved());
    EXPECT_EQ(mGargoyle.returnHome, 1);
    home.setPosition(CVector(0, 0, 0.5f), CVector(0, 0, 0));
    EXPECT_FALSE(mGargoyle.isUnobserved()) << "home within 1";
    // The home is held by a plain pointer and must be dropped when the way point goes.
    mGargoyle.actorDeleted(&home);
    EXPECT_EQ(mGargoyle.homeBase, nullptr);
}

TEST_F(Gargoyle, StoneLosesNothingButSparksAndTakesNoAttackerAsVictim) {
    mGargoyle.modelInstance.setMotion(CGargoyle::eStone, 0);
    const int32_t before = gFire.sparkNext;
    SDamageInfo damage = hitOn("torso01", 10.0f);
    mGargoyle.takeDamage(damage);
    EXPECT_EQ(mGargoyle.hitPoints, 30.0f);
    EXPECT_EQ(mGargoyle.victim, nullptr);
    // The next free spark runs round a fixed ring, so the difference is taken modulo its size. If
    // it stood on the last place and three sparks were added, the plain difference would be
    // negative, while this still gives 3.
    EXPECT_EQ((gFire.sparkNext - before + FIRE_SPARK_COUNT) % FIRE_SPARK_COUNT, 3);
}

TEST_F(Gargoyle, ThreeHitsOfTenOnTheTorsoShatterItAndOnAnArmLeaveFifteen) {
    for (int i = 0; i < 3; ++i) {
        SDamageInfo damage = hitOn("larm01", 10.0f);
        mGargoyle.takeDamage(damage);
    }
    // An arm passes on half of the damage: three hits of 10 cost 15 of the 30 points. The torso
    // passes on the whole, so the same three hits bring it to 0.
    EXPECT_EQ(mGargoyle.hitPoints, 15.0f);
    EXPECT_EQ(mGargoyle.victim, &mPrey) << "a hit that takes makes the attacker the victim";
    mGargoyle.hitPoints = 30.0f;
    const int32_t sparks = gFire.sparkNext;
    for (int i = 0; i < 3; ++i) {
        SDamageInfo damage = hitOn("torso01", 10.0f);
        mGargoyle.takeDamage(damage);
    }
    EXPECT_EQ(mGargoyle.hitPoints, 0.0f);
    EXPECT_EQ(mGargoyle.modelInstance.desiredState, CGargoyle::eShattered);
    // Three sparks for each of the three hits, the shattering one included.
    EXPECT_EQ((gFire.sparkNext - sparks + FIRE_SPARK_COUNT) % FIRE_SPARK_COUNT, 9);
    EXPECT_EQ(mGargoyle.getDeathState(), 2) << "burst into pieces";
}

TEST_F(Gargoyle, ASeveredHeadKillsAndCountsTwoAndAHalfTimes) {
    gGame->gratuitousDismembermentFlag = 1;
    SDamageInfo damage = hitOn("head01", 1.0f);
    mGargoyle.takeDamage(damage);
    // The switch is put back here because neither SetUp nor TearDown of this fixture resets it,
    // and a later test would sever parts with it.
    gGame->gratuitousDismembermentFlag = 0;
    EXPECT_FALSE(mGargoyle.partPresent(mGargoyle.parts[CGargoyle::eHead]));
    EXPECT_EQ(mGargoyle.hitPoints, 0.0f);
    // Severing the head raises the amount of 1 to 9999 before the factor for the head applies,
    // giving 24997.5. The caller sees this because the hit is changed in place.
    EXPECT_EQ(damage.amount, 9999.0f * 2.5f);
}

TEST_F(Gargoyle, ItFadesToItsStoneColourInHalfASecondAndBack) {
    enterPrey(CVector(0, 0, -5), 0.0f); // facing it: it stays stone
    mGargoyle.modelInstance.setMotion(CGargoyle::eStone, 0);
    for (int i = 0; i < 10; ++i) mGargoyle.process();
    // Ten steps of 0.05 make the half second, in which the channel falls from 65535 towards 32768,
    // about 3277 a step. Rounding leaves it slightly above, and the next step must stop exactly on
    // the stone colour and not run past it.
    EXPECT_GT(mGargoyle.scale[0], 32768);
    EXPECT_LT(mGargoyle.scale[0], 32768 + 100);
    mGargoyle.process();
    EXPECT_EQ(mGargoyle.scale[0], 32768);
    EXPECT_EQ(mGargoyle.scale[2], 32768);
    // The victim turns away: it wakes within a second and the tint rises again.
    mPrey.setPosition(CVector(0, 0, -5), CVector(0, 3.0f, 0));
    // Forty steps are two seconds, twice the longest wait, so a gargoyle that fails to wake ends
    // the loop and fails the check below instead of hanging the test.
    for (int i = 0; i < 40 && mGargoyle.currentState() == CGargoyle::eStone; ++i)
        mGargoyle.process();
    EXPECT_NE(mGargoyle.currentState(), CGargoyle::eStone);
    const int32_t woken = mGargoyle.scale[0];
    mGargoyle.process();
    EXPECT_GT(mGargoyle.scale[0], woken);
}

TEST_F(Gargoyle, AnInactiveGargoyleThatIsNotStoneStillRunsItsStep) {
    mGargoyle.modelInstance.setMotion(CGargoyle::eStand, 0);
    mGargoyle.process(); // no hero anywhere: dormant, yet it turns to stone
    EXPECT_EQ(mGargoyle.modelInstance.desiredState, CGargoyle::eStone);
}

TEST_F(Gargoyle, TheBlockSavesLoadsAndSavesTheSame) {
    CWayPoint home;
    copyString(home.name, sizeof home.name, "home");
    // The block stores the home by its name, and loading finds the way point again among the
    // situation's actors, so it has to be registered before the copy is loaded.
    gSit->addActor(&home);
    mGargoyle.stoneRed = 100;
    mGargoyle.stoneGreen = 90;
    mGargoyle.stoneBlue = 80;
    mGargoyle.homeBase = &home;
    const std::string block = chartest::blockOf(mGargoyle);
    EXPECT_NE(block.find("// stoneGreen"), std::string::npos);
    EXPECT_NE(block.find("\"home\""), std::string::npos);
    CGargoyle copy;
    widgettest::loadText(copy, block);
    EXPECT_EQ(copy.stoneGreen, 90);
    EXPECT_EQ(copy.homeBase, &home);
    EXPECT_EQ(chartest::blockOf(copy), block);
    // The way point is a local object. Left in the list, it would be deleted by TearDown through
    // deleteAllActors after it had already ended.
    gSit->unlinkActor(&home);
}

// The gargoyle drawn on the drawing tests' screen, seen from 7 in front at the height of its chest.
class GargoyleDrawGolden : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        // Both random generators get a fixed seed, since a drawn image can only be compared when
        // whatever depends on them repeats.
        grimSrand(1);
        setSimRandomSeed(0);
        CDrawingTest::SetUp();
        freeAllSkeletons();
        chartest::writeStakeModel();
        monsterrig::monsterSet(false);
        kfmtest::writeTexture("skin", 4, 230, 230, 230);
        monsterrig::write(GARGOYLE_RIG, "gargoyle", "gargoyle.dfm");
        copyString(mGargoyle.name, sizeof mGargoyle.name, "gargoyle");
        // The half turn makes it face the camera, which stands at -7 on z and looks along the
        // axis.
        mGargoyle.setPosition(CVector(0, 0, 0), CVector(0, 3.14159265f, 0));
        mGargoyle.setup();
        // No step is run before the drawing, so the bones are computed here; rendering would
        // otherwise have no pose to use.
        mGargoyle.modelInstance.computeBoneMatrices();
        gRenderer->setCameraPosition(CVector(0, 2.5f, -7));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        gSet.lightingOverride = 1;
        clearFrameBuffer();
        clearZRows();
    }
    void TearDown() override {
        gSit->editing = 0;
        gSet.lightingOverride = 0;
        gSit->init();
        freeAllSkeletons();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    CGargoyle mGargoyle;
};

TEST_F(GargoyleDrawGolden, InTheEditorItIsDrawnFlatInItsStoneColour) {
    mGargoyle.stoneRed = 200;
    mGargoyle.stoneGreen = 120;
    mGargoyle.stoneBlue = 60;
    gSet.setActorLightScale(65536, 65536, 65536);
    gSit->editing = 1;
    EXPECT_EQ(mGargoyle.render(), 1);
    // Drawing flat in one colour changes the lighting of the set for the moment. Both the mode and
    // the scale must come back, or the actors drawn next would take on the stone colour.
    EXPECT_EQ(gSet.lightingOverride, 1) << "the set's mode restored";
    EXPECT_EQ(gSet.actorLightScale[1], 65536);
    pagePresent();
    // The corners are inclusive: 240 to 399 is 160 wide and 20 to 299 is 280 high, the size named
    // for the image.
    golden::expectImage("monsters/gargoyle_stone", 160, 280, shownRect(240, 20, 399, 299));
    // A count of drawn pixels guards the comparison itself: a blank screen would match a blank
    // stored image.
    EXPECT_GT(countShownNot(0, 240, 20, 399, 299), 500);
}

} // namespace
