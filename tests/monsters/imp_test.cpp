// imp_test.cpp - the imp and the smiley on test rigs: the imp's claw only once walking, Mercury's
// double cost and sparks, leaping only with a head, clawing without arms, the pick-up marks of
// its severed limbs; the smiley's untouchable variants, its counted heavy hits, the held victim
// and the squeeze; and the stored blocks of both.
#include <gtest/gtest.h>

#include <string>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/imp.h"
#include "monsters/smiley.h"
#include "skeletal/bodypart.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

// Puts an imp or a smiley through single steps of process() and single calls of takeDamage(), then
// checks the state it asks for, its hit points, its parts and what reached the prey. Both monsters
// share one set of bones and parts and differ in their state rows, so impRig builds the models for
// both. A test makes its monster as a local and hands it to ready(), which must come before any
// step or hit; startState then fixes the motion. Severed limbs become actors of gSit, so tests and
// TearDown clear that list as well as the lists of gSet.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using monsterrig::SRig;

// A victim that agrees to every grab. setGrabbed stores the grabber unchecked and answers 1, which
// lets a test set up a hold by hand, without playing the states that lead to it.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
    int canBeGrabbedNow(CMorvexActor*, int) override { return 1; }
    int setGrabbed(CMorvexActor* grabber, int kind) override {
        grabbedBy = grabber;
        grabbedType = kind;
        return 1;
    }
};

// The imp's and the smiley's bones and parts on a rig with the given states.
SRig impRig(std::vector<monsterrig::SStateRow> states) {
    SRig rig;
    for (const char* bone : IMP_BONE_NAMES) rig.bones.push_back(bone);
    rig.states = std::move(states);
    // Parts go in by the order of IMP_PART_NAMES, and the CImp part constants index the same list,
    // so the two orders must agree. All hang on the spine at first; the head and the right lower
    // arm are then moved to bones of their own.
    for (const char* part : IMP_PART_NAMES) rig.parts.push_back({part, "Bip01 Spine"});
    rig.parts[CImp::eHead].second = "Bip01 Head";
    rig.parts[CImp::eR4Arm].second = "Bip01 R Hand";
    return rig;
}

// A row's place is its state number and must agree with the CImp constants. The last number is the
// state that follows: claw and leap return to 0, stand, while die (6) goes on to 7, dead.
const std::vector<monsterrig::SStateRow> IMP_STATES = {
    {"stand", 10},          {"walk", 10, 6.0f},    {"run", 10, 12.0f},   {"laugh", 10, 0, {}, 0},
    {"claw", 10, 0, {}, 0}, {"hurt", 5, 0, {}, 0}, {"die", 5, 0, {}, 7}, {"dead", 2},
    {"leap", 10, 0, {}, 0}, {"cling", 10}};

// Numbered like the imp's rows, but with idle at 0, so hurt and strike return to 1, stand. Die (7)
// leads to 8, dead, and lift (9) leads to 10, hold.
const std::vector<monsterrig::SStateRow> SMILEY_STATES = {{"idle", 10},
                                                          {"stand", 10},
                                                          {"walk", 10, 6.0f},
                                                          {"hurt", 5, 0, {}, 1},
                                                          {"u4", 2},
                                                          {"u5", 2},
                                                          {"strike", 10, 0, {}, 1},
                                                          {"die", 5, 0, {}, 8},
                                                          {"dead", 2},
                                                          {"lift", 10, 0, {}, 10},
                                                          {"hold", 10},
                                                          {"rootonly", 10, 3.0f}};

class ImpAndSmiley : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(impRig(IMP_STATES), "imp", "imp.dfm");
        const SRig smiley = impRig(SMILEY_STATES);
        // One rig under three names: the variants differ by model name alone, so whatever the
        // tests see differ between them comes from the monster's code.
        monsterrig::write(smiley, "smiley", "smiley.dfm");
        monsterrig::write(smiley, "smiley", "smiley2.dfm");
        monsterrig::write(smiley, "smiley", "smiley3.dfm");
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->bloodFlag = 1;
        gFrameSeconds = 0.05f;
        setSimRandomSeed(7);
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    void TearDown() override {
        // The tests' own monsters have gone out of scope by now, so the lists that point to them
        // are emptied before anything else is torn down.
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        // Removes the body parts that severing left among the actors.
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        freeAllSkeletons();
    }
    void ready(CEnemy& monster, const char* name, const char* model = nullptr) {
        copyString(monster.name, sizeof monster.name, name);
        // Must precede setup(), which loads the model and settles the smiley's variant. With no
        // name given, the monster keeps its default model.
        if (model) monster.modelInstance.setModelName(model);
        monster.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        monster.setup();
        // Both lists keep a plain pointer, so a test that makes several monsters in a loop has to
        // clear them before the current one is destroyed.
        gSet.characters.add(&monster);
        gSet.enemies.add(&monster);
    }
    void enterPrey(const CVector& at) {
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
    }
    // Starts the state now, with nothing else pending.
    static void startState(CEnemy& monster, int32_t state) {
        // Clearing the request first makes sure that a desiredState seen after the step was asked
        // for in that step.
        monster.modelInstance.setDesiredState(-1, 0);
        monster.modelInstance.setMotion(state, 0);
    }

    CPrey mPrey;
};

TEST_F(ImpAndSmiley, TheImpClawsOnlyOnceItWalks) {
    CImp imp;
    ready(imp, "imp");
    imp.guardDistance = 30.0f;
    enterPrey(CVector(0, 0, 1.5f));
    startState(imp, CImp::eStand);
    // Prey at 1.5 is already close enough to claw, yet from standing the request that remains is
    // the walk.
    imp.process();
    EXPECT_EQ(imp.victim, &mPrey);
    EXPECT_EQ(imp.modelInstance.desiredState, CImp::eWalk) << "the walk replaces the claw";
    startState(imp, CImp::eWalk);
    imp.attackTimer = 0.0f;
    imp.process();
    EXPECT_EQ(imp.modelInstance.desiredState, CImp::eClaw);
    // The claw sets the timer to 4 and the same step then takes off its 0.05, leaving 3.95.
    EXPECT_NEAR(imp.attackTimer, 4.0f - gFrameSeconds, 1e-5f);
}

TEST_F(ImpAndSmiley, MercuryCostsTheImpDoubleAndStrikesFiveSparks) {
    CImp imp;
    ready(imp, "imp");
    const int32_t before = gFire.sparkNext;
    SDamageInfo damage;
    damage.amount = 10.0f;
    damage.effect = 8;
    damage.hitPart = imp.parts[CImp::eLArm];
    imp.takeDamage(damage);
    // An arm hit costs half and Mercury doubles it: 10 * 2 / 2 = 10, so 100 falls to 90. The plain
    // hit after it costs 10 / 2 = 5, leaving 85.
    EXPECT_FLOAT_EQ(imp.hitPoints, 90.0f);
    EXPECT_EQ((gFire.sparkNext - before + FIRE_SPARK_COUNT) % FIRE_SPARK_COUNT, 5);
    SDamageInfo plain;
    plain.amount = 10.0f;
    plain.hitPart = imp.parts[CImp::eLArm];
    imp.takeDamage(plain);
    EXPECT_FLOAT_EQ(imp.hitPoints, 85.0f);
}

TEST_F(ImpAndSmiley, AHeadlessImpNoLongerLeapsButStillClawsWithoutArms) {
    for (bool headless : {false, true}) {
        SCOPED_TRACE(headless);
        CImp imp;
        ready(imp, "imp");
        if (headless) {
            for (int part : {CImp::eHead, CImp::eLArm, CImp::eRArm}) {
                SDamageInfo cut;
                cut.severChance = 1.0f;
                cut.hitPart = imp.parts[part];
                // Switched on just around the hit, so that nothing is severed by the flag in later
                // steps.
                gGame->gratuitousDismembermentFlag = 1;
                imp.takeDamage(cut);
                gGame->gratuitousDismembermentFlag = 0;
                ASSERT_FALSE(imp.whole(part));
                // Cutting the left arm at the shoulder must take the lower arm with it. For the
                // other two parts this looks at the head, which was cut first.
                ASSERT_FALSE(imp.whole(part == CImp::eLArm ? CImp::eL4Arm : CImp::eHead));
            }
        }
        enterPrey(CVector(0, 0, 3.0f));
        imp.victim = &mPrey;
        imp.victimTimer = 100.0f;
        bool leapt = false;
        // The leap is a matter of chance, so the whole imp gets up to 100 tries to show one, and
        // the headless imp must show none in all 100. Each try puts back the state, the timer and
        // the place, so the prey stays 3 away.
        for (int i = 0; i < 100 && !leapt; ++i) {
            startState(imp, CImp::eWalk);
            imp.attackTimer = 1.0f;
            imp.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
            imp.process();
            leapt = imp.modelInstance.desiredState == CImp::eLeap;
        }
        EXPECT_EQ(leapt, !headless);
        // The claw lands at the right hand's bone whatever became of the arm.
        mPrey.records.clear();
        // Its cylinder (no model: 2 to 2.5 above its feet) reaches up to the hand.
        const CVector hand = imp.boneWorld(imp.bones[CImp::bRHand]);
        // Puts the hand exactly 2.5 above the prey's feet and in line with its axis.
        mPrey.setPosition(CVector(hand.x, hand.y - 2.5f, hand.z), CVector(0, 0, 0));
        startState(imp, CImp::eClaw);
        imp.process();
        ASSERT_FALSE(mPrey.records.empty());
        EXPECT_GE(mPrey.records.back().amount, 3.0f);
        EXPECT_LE(mPrey.records.back().amount, 5.0f);
        // The imp of this pass is about to be destroyed, and the next pass adds the prey again.
        gSet.characters.clear();
        gSet.enemies.clear();
    }
}

TEST_F(ImpAndSmiley, AnArmCutAtTheShoulderCanBePickedUpALoneLowerArmCannot) {
    // Only the arm cut at the shoulder gives a part that can be picked up, with mark 3; the lower
    // arm alone and the head both give 0.
    const struct {
        int part;
        int pickup;
    } cases[] = {{CImp::eLArm, 3}, {CImp::eL4Arm, 0}, {CImp::eHead, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        CImp imp;
        ready(imp, "imp");
        gGame->gratuitousDismembermentFlag = 1;
        SDamageInfo damage;
        damage.severChance = 1.0f;
        damage.hitPart = imp.parts[c.part];
        imp.takeDamage(damage);
        gGame->gratuitousDismembermentFlag = 0;
        CBodyPart* part = nullptr;
        // Goes through the whole list and keeps the last body part found. That is the limb of this
        // case, since the actors are deleted at the end of each pass.
        for (CMorvexActor* a = gSit->firstActor; a; a = a->next)
            if (actorCast(a, gTypeCBodyPart.hash)) part = static_cast<CBodyPart*>(a);
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(part->getPickupType(&mPrey), c.pickup);
        gSit->deleteAllActors();
        gSit->init();
        gSet.characters.clear();
        gSet.enemies.clear();
    }
}

TEST_F(ImpAndSmiley, TheSmileyVariantsTwoAndThreeIgnoreEveryHit) {
    for (const char* model : {"smiley2.dfm", "smiley3.dfm"}) {
        SCOPED_TRACE(model);
        CSmiley smiley;
        ready(smiley, "smiley", model);
        // Character 6 of the name is its digit: in "smiley2.dfm" it is '2', and '2' - '0' is 2.
        EXPECT_EQ(smiley.variant, model[6] - '0');
        SDamageInfo slug;
        slug.amount = 500.0f;
        slug.damageKind = 107;
        slug.severChance = 1.0f;
        slug.hitPart = smiley.parts[CImp::eHead];
        for (int i = 0; i < 5; ++i) {
            // Cleared before each hit, so the one-second pause between counted heavy hits cannot
            // be the reason why a hit does nothing.
            smiley.heavyHitTimer = 0.0f;
            // takeDamage() writes to the record it is given, here turning amount 500 into 0 and
            // kind 107 into 100. A fresh copy gives every try the full blow.
            SDamageInfo copy = slug;
            smiley.takeDamage(copy);
            EXPECT_EQ(copy.amount, 0.0f);
            EXPECT_EQ(copy.damageKind, 100);
        }
        EXPECT_EQ(smiley.hitPoints, 100.0f);
        EXPECT_TRUE(smiley.partPresent(smiley.parts[CImp::eHead]));
        // Even the smiley's own 9999.9 for a missing head.
        smiley.modelInstance.partVisible[smiley.parts[CImp::eHead]] = 0;
        // A step with a victim on the set gives process() the chance to act on the missing head;
        // the hit points and the death state must stay as they were.
        enterPrey(CVector(0, 0, 30));
        smiley.process();
        EXPECT_EQ(smiley.hitPoints, 100.0f);
        EXPECT_EQ(smiley.getDeathState(), 0);
        gSet.characters.clear();
        gSet.enemies.clear();
    }
    CSmiley third;
    ready(third, "smiley", "smiley3.dfm");
    CVector points[10];
    EXPECT_EQ(third.getAimPoints(points), 0);
}

TEST_F(ImpAndSmiley, HeavyHitsWithinASecondCountOnceAndTheThirdSevers) {
    CSmiley smiley;
    ready(smiley, "smiley");
    EXPECT_EQ(smiley.variant, 1);
    // Strikes the right arm with a heavy hit and returns the amount left in the record afterwards,
    // which is how the checks tell a swallowed hit from one that counted.
    auto slug = [&] {
        SDamageInfo damage;
        damage.amount = 20.0f;
        damage.damageKind = 107;
        damage.hitPart = smiley.parts[CImp::eRArm];
        smiley.takeDamage(damage);
        return damage.amount;
    };
    EXPECT_EQ(slug(), 0.0f);
    EXPECT_EQ(slug(), 0.0f) << "within a second: not counted";
    EXPECT_EQ(smiley.heavyHits, 1);
    // No step runs here, so the timer never falls by itself; setting it to 0 stands for the second
    // having passed.
    smiley.heavyHitTimer = 0.0f;
    EXPECT_EQ(slug(), 0.0f);
    EXPECT_EQ(smiley.heavyHits, 2);
    EXPECT_TRUE(smiley.partPresent(smiley.parts[CImp::eRArm]));
    smiley.heavyHitTimer = 0.0f;
    // The third counted hit gets through at the arm's half rate: 20 becomes 10, and 100 points
    // fall to 90. The first two took nothing.
    EXPECT_EQ(slug(), 10.0f);
    EXPECT_EQ(smiley.heavyHits, 3);
    EXPECT_FALSE(smiley.partPresent(smiley.parts[CImp::eRArm]));
    // The lower arm goes with the upper one.
    EXPECT_FALSE(smiley.partPresent(smiley.parts[CImp::eR4Arm]));
    EXPECT_FLOAT_EQ(smiley.hitPoints, 90.0f);
    // Another kind above 11 and a blast do nothing; a low kind keeps its amount.
    SDamageInfo fire;
    fire.amount = 30.0f;
    fire.damageKind = 102;
    smiley.takeDamage(fire);
    EXPECT_EQ(fire.amount, 0.0f);
    SDamageInfo low;
    low.amount = 5.0f;
    low.damageKind = 3;
    smiley.takeDamage(low);
    // This blow names no part and is not halved: 90 - 5 = 85, which also shows that the fire hit
    // before it cost nothing.
    EXPECT_FLOAT_EQ(smiley.hitPoints, 85.0f);
}

TEST_F(ImpAndSmiley, AHeldVictimHangsFourBelowTheHandUntilTheSmileyDies) {
    CSmiley smiley;
    ready(smiley, "smiley");
    enterPrey(CVector(0, 0, 2));
    smiley.victim = &mPrey;
    ASSERT_EQ(mPrey.setGrabbed(&smiley, 0), 1);
    // While the smiley holds its victim, moveToward() answers 1 and sets the victim's place from
    // the right hand's bone. Without a target it answers 0, as checked below.
    EXPECT_EQ(smiley.moveToward(&mPrey, CVector(0, 0, 0)), 1);
    const CVector hand = smiley.boneWorld(smiley.bones[CImp::bRHand]);
    EXPECT_FLOAT_EQ(mPrey.location.x, hand.x);
    EXPECT_FLOAT_EQ(mPrey.location.y, hand.y - 4.0f);
    EXPECT_FLOAT_EQ(mPrey.location.z, hand.z);
    EXPECT_EQ(smiley.moveToward(nullptr, CVector(0, 0, 0)), 0);
    SDamageInfo low;
    low.amount = 500.0f;
    // A low kind, since a heavy one would be swallowed and could not kill. Its 500 against 100
    // points brings on dying, which must also let the victim go.
    low.damageKind = 3;
    smiley.takeDamage(low);
    EXPECT_EQ(smiley.modelInstance.desiredState, CSmiley::eDying);
    EXPECT_EQ(mPrey.getGrabbedBy(), nullptr);
}

TEST_F(ImpAndSmiley, TheThirdSqueezeSendsABlastRecordOfNothing) {
    CSmiley smiley;
    ready(smiley, "smiley");
    SRig rig = impRig(SMILEY_STATES);
    // Gives the hold state four signals of number 103, the ones that count as squeezes, so that
    // six steps can reach the third.
    rig.states[CSmiley::eHold].signals = {{1, 103}, {3, 103}, {5, 103}, {7, 103}};
    monsterrig::write(rig, "smiley", "smiley.dfm");
    // Drops the models already loaded, so the next setup() reads the rewritten file. It must come
    // after the write and before ready().
    freeAllSkeletons();
    CSmiley squeezer;
    ready(squeezer, "squeezer");
    enterPrey(CVector(0, 0, 2));
    squeezer.victim = &mPrey;
    squeezer.victimTimer = 100.0f;
    startState(squeezer, CSmiley::eHold);
    for (int i = 0; i < 6; ++i) squeezer.process();
    EXPECT_GE(squeezer.squeezeCount, 3);
    // The first two squeezes send nothing and each later one sends a record: 3 squeezes give 1, 4
    // give 2.
    ASSERT_EQ(int(mPrey.records.size()), squeezer.squeezeCount - 2);
    EXPECT_EQ(mPrey.records[0].damageKind, 4);
    EXPECT_EQ(mPrey.records[0].amount, 0.0f);
    EXPECT_EQ(mPrey.records[0].source, nullptr);
}

TEST_F(ImpAndSmiley, EachBlockSavesLoadsAndSavesTheSame) {
    for (const char* className : {"CImp", "CSmiley"}) {
        SCOPED_TRACE(className);
        CMorvexActor* made = createActor(className);
        CEnemy* monster = static_cast<CEnemy*>(made);
        ready(*monster, "m1");
        // A value other than the starting 100, so a load that skipped the hit points would show up
        // when the blocks are compared.
        monster->hitPoints = 20.0f;
        const std::string block = chartest::blockOf(*monster);
        EXPECT_NE(block.find("// modelName"), std::string::npos);
        CMorvexActor* copy = createActor(className);
        // The copy gets all its data from the text: it is neither set up nor put on the set, and
        // so can be destroyed straight away.
        widgettest::loadText(*copy, block);
        EXPECT_EQ(chartest::blockOf(*copy), block);
        destroyActor(copy);
        // The made monster is on both lists, so they are emptied before it is destroyed.
        gSet.characters.clear();
        gSet.enemies.clear();
        destroyActor(made);
    }
}

} // namespace
