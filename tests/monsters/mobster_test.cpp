// mobster_test.cpp - the gangster on a test rig: a lost right forearm drops the gun, both forearms
// or the head kill him, the flinch from tommy gun hits, the car seat and getting out, the sniper
// who never walks, the guns that never run dry, the fatal elephant gun in the aim, the first-sight
// lines without foul language, and his stored blocks.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/mobster.h"
#include "props/vehicle.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"
#include "sound/sfx.h"
#include "weapons/firearms.h"
#include "weapons/gore.h"

namespace {

using monsterrig::SRig;

// Lets itself be grabbed at any time, so that never keeps a mobster from attacking. The hits it
// takes are kept in its records, which the punch test counts.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
    int canBeGrabbedNow(CMorvexActor*, int) override { return 1; }
};

// A tommy gun that counts its shots (and the rounds it had when fired).
class CCountingGun : public CTommyGun {
public:
    // Being ready at all times leaves the moment of firing to the mobster alone.
    int isReady() override { return 1; }
    int fire() override {
        ++shots;
        // The rounds are noted at the moment of the shot, because the mobster changes the count
        // around it. The starting value -1 tells a gun that never fired from one fired empty.
        roundsAtShot = ammoCount;
        return 1;
    }
    void process() override {}
    int shots = 0;
    int32_t roundsAtShot = -1;
};

// Row i is the motion with state number i, so the names must stay in the order of CMobster's state
// numbers; eWalk and eRun are matched against the index to get their speeds. Parts follow the
// numbering of MOBSTER_PART_NAMES in the same way.
SRig mobsterRig() {
    SRig rig;
    for (int i = 0; i < MOBSTER_BONES; ++i) rig.bones.push_back(MOBSTER_BONE_NAMES[i]);
    const char* names[12] = {"stand", "walk", "fire", "hurt", "die", "dead",
                             "fire2", "pickgun", "run", "punch", "speak", "speak2"};
    for (int i = 0; i < 12; ++i) {
        monsterrig::SStateRow row{names[i], 10};
        if (i == CMobster::eWalk) row.forwardSpeed = 3.0f;
        if (i == CMobster::eRun) row.forwardSpeed = 8.0f;
        rig.states.push_back(row);
    }
    for (int i = 0; i < MOBSTER_PARTS; ++i)
        rig.parts.push_back({MOBSTER_PART_NAMES[i], "Bip01 Spine"});
    rig.parts[CMobster::pHead].second = "Bip01 Head";
    return rig;
}

class Mobster : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        // Some state, such as the line counters, is shared by all mobsters, so it is reset to keep
        // one test from influencing the next.
        resetMobsterClassState();
        monsterrig::monsterSet(false);
        monsterrig::write(mobsterRig(), "mobster1", "mobster1.dfm");
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.actors.clear();
        gGore->reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->bloodFlag = 1;
        gGame->foulLanguageFlag = 1;
        gGame->gratuitousDismembermentFlag = 0;
        gFrameSeconds = 0.05f;
        // The same step as a 16.16 fixed-point number: 0.05 times 65536 is 3276.8, and 0x0CCC is
        // 3276.
        gFrameTime = 0x0CCC;
        // A fixed seed makes the random flinches and choices the same in each run.
        setSimRandomSeed(23);
    }
    void TearDown() override {
        // The lists hold bare addresses of mobsters that lived on the test's stack and of mPrey,
        // so they are emptied before anything can walk them again.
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
        gGame->bloodFlag = 1;
        gGame->foulLanguageFlag = 1;
        gGame->gratuitousDismembermentFlag = 0;
        resetMobsterClassState();
        freeAllSkeletons();
    }
    void ready(CMobster& mobster, const char* name, const CVector& at = CVector(0, 0, 0)) {
        copyString(mobster.name, sizeof mobster.name, name);
        mobster.setPosition(at, CVector(0, 0, 0));
        mobster.setup();
        // Set after setup(), which would otherwise decide the value. With a known 100 points, a
        // drop to 0 in a test comes from the rule under test.
        mobster.hitPoints = 100.0f;
        gSet.characters.add(&mobster);
        gSet.enemies.add(&mobster);
    }
    void enterPrey(const CVector& at) {
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
        // The prey is a character of the set, the only entry in the hero table and the local hero,
        // so it is found whichever way the mobster looks for a target.
        gHeros[0] = &mPrey;
        gHeroCount = 1;
        gLocalHero = &mPrey;
    }
    // Severs one part through the normal damage path. The dismemberment flag is on just for this
    // hit, and a sever chance of 1 leaves nothing to luck. The ASSERT at the end leaves only this
    // helper on failure; the calling test goes on.
    void cut(CMobster& mobster, int part) {
        gGame->gratuitousDismembermentFlag = 1;
        SDamageInfo damage;
        damage.severChance = 1.0f;
        damage.hitPart = mobster.parts[part];
        mobster.takeDamage(damage);
        gGame->gratuitousDismembermentFlag = 0;
        ASSERT_FALSE(mobster.whole(part));
    }
    CPrey mPrey;
};

TEST_F(Mobster, WithoutHisRightForearmHeDropsTheGunAndPunchesWithTheLeft) {
    CMobster mobster;
    ready(mobster, "mobster");
    CCountingGun gun;
    // Hand 1 is the right one. The gun and its carrier are linked both ways, so both sides are
    // set.
    mobster.carryHands[1].item = &gun;
    gun.setCarrier(&mobster);
    cut(mobster, CMobster::pRForeArm);
    EXPECT_EQ(mobster.carryHands[1].item, nullptr);
    EXPECT_GT(mobster.hitPoints, 0.0f);
    // Near and ahead, unarmed: he punches.
    enterPrey(CVector(0, 0, 3));
    mobster.victim = &mPrey;
    mobster.victimTimer = 10.0f;
    mobster.attackTimer = 0.0f;
    // No motion is requested and he is walking, so the punch found after the step was chosen by
    // process() itself.
    mobster.modelInstance.setDesiredState(-1, 0);
    mobster.modelInstance.setMotion(CMobster::eWalk, 0);
    mobster.process();
    EXPECT_EQ(mobster.modelInstance.desiredState, CMobster::ePunch);
    // The punch lands with the left hand only: the right one has no forearm. (The prey's
    // cylinder, without a model, is 2 to 2.5 above its feet: both fists, 0.25 apart, lie in it.)
    mobster.modelInstance.setMotion(CMobster::ePunch, 0);
    // The hand is measured after the punch motion has been set, since its place depends on the
    // pose. Putting the prey's feet 2.2 below it brings the fist inside the band from 2 to 2.5.
    const CVector fist = mobster.boneWorld(gMobsterBones[CMobster::bLHand]);
    mPrey.setPosition(CVector(fist.x, fist.y - 2.2f, fist.z), CVector(0, 0, 0));
    mPrey.records.clear();
    mobster.process();
    // With both fists in reach, a right hand that still struck would leave a second record.
    ASSERT_EQ(mPrey.records.size(), 1u);
    EXPECT_GE(mPrey.records[0].amount, 7.0f);
}

TEST_F(Mobster, BothForearmsOrTheHeadKillHim) {
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way);
        CMobster mobster;
        ready(mobster, "mobster");
        enterPrey(CVector(30, 0, 30));
        if (way == 0) {
            cut(mobster, CMobster::pLForeArm);
            // The second lost forearm kills at once, inside takeDamage(). After the loss of the
            // head, the other branch runs one more step before the result is checked.
            cut(mobster, CMobster::pRForeArm);
        } else {
            cut(mobster, CMobster::pHead);
            mobster.process();
        }
        EXPECT_EQ(mobster.hitPoints, 0.0f);
        EXPECT_EQ(mobster.modelInstance.desiredState, CMobster::eDie);
        // This round's mobster is destroyed at the end of the loop body, so its address must leave
        // the lists first. enterPrey() adds the prey again in the next round.
        gSet.characters.clear();
        gSet.enemies.clear();
    }
}

TEST_F(Mobster, TommyGunHitsMakeHimFlinchAboutHalfTheTimeOtherHitsAlways) {
    CMobster mobster;
    ready(mobster, "mobster");
    CTommyGun tommy;
    const struct {
        CMorvexActor* source;
        // At an even chance, 1000 hits give 500 flinches with a standard deviation of about 16, so
        // 450 to 550 leaves three deviations on either side. Hits from another source must all
        // count.
        int lo, hi;
    } cases[] = {{&tommy, 450, 550}, {&mPrey, 1000, 1000}};
    for (const auto& c : cases) {
        int flinches = 0;
        for (int i = 0; i < 1000; ++i) {
            // Clears the flinch requested by the previous hit, which would otherwise be counted
            // again.
            mobster.modelInstance.setDesiredState(-1, 0);
            SDamageInfo damage;
            damage.source = c.source;
            mobster.takeDamage(damage);
            if (mobster.modelInstance.desiredState == CMobster::eHurt) ++flinches;
        }
        EXPECT_GE(flinches, c.lo);
        EXPECT_LE(flinches, c.hi);
    }
}

TEST_F(Mobster, ACarPassengerSitsOnHisSeatAndGetsOutBesideIt) {
    CVehicle car;
    car.setPosition(CVector(10, 0, 20), CVector(0, 0, 0));
    CMobster mobster;
    ready(mobster, "mobster");
    mobster.vehicle = &car;
    mobster.sideOfCar = 1;
    // With false he is put on his seat. The car isn't turned, so the seat's offset for side 1 can
    // be read off directly: 2.2 to the side, 2.35 down and 1.6 back, facing a quarter turn away.
    mobster.placeInCar(false);
    EXPECT_NEAR(mobster.position().x, 10 - 2.2f, 1e-4f);
    EXPECT_NEAR(mobster.position().y, -2.35f, 1e-4f);
    EXPECT_NEAR(mobster.position().z, 20 - 1.6f, 1e-4f);
    EXPECT_NEAR(mobster.orient.y, -3.14159265f / 2.0f, 1e-5f);
    // With true he gets out. He stands 4.2 from the car's middle, which is 2 further out than the
    // seat, is no longer tied to the car and wants to run.
    mobster.placeInCar(true);
    EXPECT_NEAR(mobster.position().x, 10 - 4.2f, 1e-4f);
    EXPECT_EQ(mobster.vehicle, nullptr);
    EXPECT_EQ(mobster.modelInstance.desiredState, CMobster::eRun);
}

TEST_F(Mobster, ACarMakesItsPassengersArmedWithTommyGuns) {
    CVehicle car;
    copyString(car.name, sizeof car.name, "car");
    car.setPosition(CVector(5, 0, 6), CVector(0, 1.0f, 0));
    CMobster* first = makeCarPassenger(&car, 0);
    CMobster* second = makeCarPassenger(&car, 1);
    for (CMobster* m : {first, second}) {
        // Either of the two models may be picked, so the test accepts both.
        const std::string model = m->modelInstance.getModelName();
        EXPECT_TRUE(model == "mobster3.dfm" || model == "mobster4.dfm") << model;
        EXPECT_EQ(m->vehicle, &car);
        EXPECT_NE(actorCast(m->carryHands[1].item, gTypeCTommyGun.hash), nullptr);
        EXPECT_EQ(m->carryHands[1].item->getCarrier(), m);
        // A new passenger has the car's own position and heading; the offset of the seat comes
        // only with placeInCar().
        EXPECT_EQ(m->position().x, 5.0f);
        EXPECT_EQ(m->orient.y, 1.0f);
    }
    EXPECT_EQ(first->sideOfCar, 0);
    EXPECT_EQ(second->sideOfCar, 1);
}

TEST_F(Mobster, ASniperNeverWalksAndFiresOnceHisAimIsSetWithGunsThatNeverRunDry) {
    CMobster mobster;
    ready(mobster, "mobster");
    CCountingGun gun;
    // The gun starts empty, so a shot is possible only if the mobster provides the rounds himself.
    gun.ammoCount = 0;
    mobster.carryHands[1].item = &gun;
    gun.setCarrier(&mobster);
    mobster.holdPosFlag = 1;
    enterPrey(CVector(0, 0, 12));
    const CVector start = mobster.position();
    bool fired = false;
    for (int i = 0; i < 60; ++i) {
        // Read before the step, because process() may both raise the aim and decide to fire. An
        // aim of more than 0.5 must have been there already.
        const float before = mobster.aimWeight;
        mobster.process();
        const int32_t state = mobster.modelInstance.desiredState;
        EXPECT_NE(state, CMobster::eWalk);
        EXPECT_NE(state, CMobster::eRun);
        if (state == CMobster::eFire && before <= 0.5f) ADD_FAILURE() << "fired before aiming";
        if (state == CMobster::eFire) fired = true;
        // Stands in for the motion change by switching to the requested state at once. A negative
        // state means that nothing is requested.
        if (mobster.currentState() != state && state >= 0)
            mobster.modelInstance.setMotion(state, 0);
    }
    EXPECT_TRUE(fired);
    EXPECT_GT(gun.shots, 0);
    // He fills the gun to 100 for the shot and puts the old count back afterwards, so it still
    // reads 0 on the next line.
    EXPECT_EQ(gun.roundsAtShot, 100);
    EXPECT_EQ(gun.ammoCount, 0);
    EXPECT_NEAR(mobster.position().x, start.x, 1e-3f);
    EXPECT_NEAR(mobster.position().z, start.z, 1e-3f);
    // The gun was declared after the mobster and is therefore destroyed before him. Emptying the
    // hand keeps him from holding a dead gun in his own destructor.
    mobster.carryHands[1].item = nullptr;
}

TEST_F(Mobster, AnElephantGunInTheRightHandWhileAimingIsFatal) {
    // The error ends the program, so the scene is played in a child process and its error output
    // is searched. Reaching the return would mean that the gun was accepted.
    testhome::SChildRun run = testhome::runForked([this] {
        CMobster mobster;
        ready(mobster, "mobster");
        CElephantGun gun;
        mobster.carryHands[1].item = &gun;
        enterPrey(CVector(0, 0, 12));
        mobster.victim = &mPrey;
        mobster.holdPosFlag = 1;
        mobster.aimTommyGun(0.05f);
        return 0;
    });
    EXPECT_NE(run.err.find("CMobster::aimTommyGun - I'm not carrying one!"), std::string::npos)
        << run.err;
}

TEST_F(Mobster, TheBlockSavesLoadsAndSavesTheSame) {
    CMobster mobster;
    ready(mobster, "mobster");
    mobster.postMode = 1;
    mobster.sideOfCar = 1;
    mobster.holdPosFlag = 1;
    copyString(mobster.holdPosCond, sizeof mobster.holdPosCond, "alarm");
    const std::string block = chartest::blockOf(mobster);
    CMorvexActor* copy = createActor("CMobster");
    widgettest::loadText(*copy, block);
    CMobster* loaded = static_cast<CMobster*>(copy);
    EXPECT_EQ(loaded->postMode, 1);
    EXPECT_EQ(loaded->sideOfCar, 1);
    EXPECT_EQ(loaded->holdPosFlag, 1);
    EXPECT_STREQ(loaded->holdPosCond, "alarm");
    EXPECT_EQ(chartest::blockOf(*copy), block);
    destroyActor(copy);
}

TEST_F(Mobster, AVersion2BlockReadsItsClothList) {
    CMobster mobster;
    ready(mobster, "mobster");
    std::string block = chartest::blockOf(mobster);
    // Version 2: a guard distance after the model, a cloth list after the motion state, and
    // nothing of the post, the car or the sniper position.
    const size_t post = block.rfind('\n', block.find("// postMode")) + 1;
    const size_t end = block.find('\n', block.find("// holdPosCond")) + 1;
    block.replace(post, end - post,
                  "\t{ // clothList\n\t\t1 // clothCount\n\t\t\"coat.cth\"\n\t}\n");
    const size_t model = block.find('\n', block.find("// modelName")) + 1;
    block.insert(model, "\t33    // guardDistance\n");
    CMobster loaded;
    const int32_t saved = gVersionCMobster;
    // The loader picks the layout by this global number. It is put back right after the load,
    // since other tests share it.
    gVersionCMobster = 2;
    widgettest::loadText(loaded, block);
    gVersionCMobster = saved;
    EXPECT_EQ(loaded.guardDistance, 33.0f);
    ASSERT_EQ(loaded.clothList.count, 1);
    EXPECT_STREQ(loaded.clothList.names[0], "coat.cth");
}

// --- Voice lines, heard through a test sound device ------------------------------------------

class MobsterLines : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        gSit->init();
        resetMobsterClassState();
        gSet.enemies.clear();
        // Lines 1 to 8 of the first sight and line 1 of the other kinds, 2 s each, for voice "b".
        const std::string line = soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 16000));
        for (int n = 1; n <= 8; ++n)
            soundtest::writeSound("mobster-cheese-b-a-" + std::to_string(n) + ".wav", line);
        clearSoundListForTest();
        // The list is built from the files on disk, so it is filled only after they have been
        // written, and from an empty state.
        fillSoundList();
        startSoftware();
        gGame->foulLanguageFlag = 1;
    }
    void TearDown() override {
        // Playing sounds are stopped before the list they came from is cleared, and the base class
        // takes the device down last.
        killAllSfx();
        clearSoundListForTest();
        gSet.enemies.clear();
        gGame->foulLanguageFlag = 1;
        resetMobsterClassState();
        gSit->init();
        CSoundTest::TearDown();
    }
};

TEST_F(MobsterLines, WithoutFoulLanguageTheSixthFirstSightLineIsNeverSpoken) {
    for (int foul = 0; foul < 2; ++foul) {
        SCOPED_TRACE(foul);
        gGame->foulLanguageFlag = foul;
        // Both passes start from the same counters, so they differ only in the flag.
        resetMobsterClassState();
        CMobster mobster;
        mobster.voiceLetter = 'b';
        bool saidSix = false;
        for (int i = 0; i < 20; ++i) {
            // A running timer or a line still playing could keep him silent, so both are cleared
            // before each call.
            mobster.lineTimer = 0.0f;
            killAllSfx();
            mobster.sayLine(1);
            EXPECT_NEAR(mobster.lineTimer, 7.0f, 1e-3f); // 2 s of line and 5 s more
            // The counter for kind 1 holds the number of the line just spoken. Twenty calls are
            // more than twice the eight lines, enough for the sixth to turn up when it is allowed.
            if (gMobsterLineCounters[1] == 6) saidSix = true;
        }
        EXPECT_EQ(saidSix, foul == 1);
    }
}

TEST_F(MobsterLines, OnlyFourGangstersSpeakAtOnce) {
    CMobster gang[5];
    for (CMobster& m : gang) {
        m.voiceLetter = 'b';
        gSet.enemies.add(&m);
    }
    // All five are in gSet.enemies before the first one speaks, and no time passes between the
    // calls, so the four earlier lines are still playing when the fifth asks.
    for (CMobster& m : gang) m.sayLine(1);
    int speaking = 0;
    for (CMobster& m : gang)
        if (m.lineVoice && isSfxPlaying(SfxHandle(m.lineVoice))) ++speaking;
    EXPECT_EQ(speaking, 4);
    // The one who stayed silent has his timer set as well, so he has to wait like the others
    // before he tries again.
    for (CMobster& m : gang) EXPECT_GT(m.lineTimer, 0.0f) << "each had his turn";
}

} // namespace
