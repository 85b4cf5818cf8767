// draculabride_test.cpp - the flying bride on a test rig: the model pair of the nudity setting,
// who may vanish and when she comes back, the heart shot that launches her into her explosion and
// the parts' fade, her absence while gone, her six flying voices (heard through a test sound
// device) and her stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herotable.h"
#include "monsters/draculabride.h"
#include "skeletal/bodypart.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "tests/support/soundtest.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

namespace {

using monsterrig::SRig;

// It derives from CHero because the bride vanishes only from a hero; a plain test character as
// victim does not count. The weapon methods do nothing and report 0.
class CPrey : public CHero {
public:
    SActorType* getActorType() override { return &gTypeCStranger; }
    void setDrawnWeapon(int) override {}
    int getDrawnWeapon() override { return 0; }
};

SRig brideRig() {
    SRig rig;
    // The bones and parts come from the bride's own tables, so the rig follows them when they
    // change.
    for (const char* bone : DRACULABRIDE_BONE_NAMES) rig.bones.push_back(bone);
    // The position in this list is the state number, so the order must match the states of
    // CDraculaBride: "launched" at 7 is eLaunched and "flyat" at 14 is eFlyAt.
    const char* names[27] = {"hover",   "knocked",     "bite",   "lunge",    "flinch4", "flinch5",
                             "flinch6", "launched",    "after",  "swoop",    "dying",   "rise",
                             "coffin",  "taunt",       "flyat",  "waitrise", "dead",    "deadpool",
                             "coffin2", "claw19",      "claw20", "swipe",    "u22",     "vanish",
                             "u24",     "afterattack", "waiting"};
    for (const char* name : names) rig.states.push_back({name, 10});
    // The only state with a signal. The heart shot test plays this motion and waits for her to
    // explode in it.
    rig.states[CDraculaBride::eLaunched].signals = {{2, 666}};
    rig.states[CDraculaBride::eFlyAt].forwardSpeed = 6.0f;
    for (const char* part : DRACULABRIDE_PART_NAMES) rig.parts.push_back({part, "Bip01 Spine"});
    // All parts hang on the spine except number 8, which is moved to the head bone.
    rig.parts[8].second = "Bip01 Head";
    return rig;
}

void writeBrideModels() {
    const SRig rig = brideRig();
    // Both models of each pair get the same rig, so only the name tells which one was chosen.
    for (const char* model : {"nbride2.dfm", "nbride2x.dfm", "nbride3.dfm", "nbride3x.dfm"})
        monsterrig::write(rig, "nbride", model);
}

void startState(CEnemy& monster, int32_t state) {
    // Drops a state requested earlier, so that the next process() runs in the given state instead
    // of moving on to the old request.
    monster.modelInstance.setDesiredState(-1, 0);
    monster.modelInstance.setMotion(state, 0);
}

class DraculaBride : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        writeBrideModels();
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        gGame->nudityFlag = 1;
        gFrameSeconds = 0.05f;
        setSimRandomSeed(17);
        ready(mBride, "bride");
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        // The prey is the hero but is not entered among the set's characters. The test in which
        // she must find her spot blocked adds it itself.
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    void TearDown() override {
        // The voices are global and can name a bride as their owner, so they are reset while
        // mBride still exists.
        CDraculaBride::resetFreakyVoices();
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        // Put back because the test of the model pairs changes the setting.
        gGame->nudityFlag = 1;
        freeAllSkeletons();
    }
    void ready(CDraculaBride& bride, const char* name) {
        copyString(bride.name, sizeof bride.name, name);
        bride.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        bride.setup();
        gSet.characters.add(&bride);
        gSet.enemies.add(&bride);
    }

    CDraculaBride mBride;
    CPrey mPrey;
};

TEST_F(DraculaBride, TheNuditySettingPicksTheModelOfThePair) {
    // The first two cases store the wrong model of a pair for the setting, and setup() swaps it in
    // either direction. In the last two the stored model already fits and stays.
    const struct {
        int nudity;
        const char* stored;
        const char* used;
    } cases[] = {{0, "nbride3.dfm", "nbride3x.dfm"},
                 {1, "nbride3x.dfm", "nbride3.dfm"},
                 {1, "nbride2.dfm", "nbride2.dfm"},
                 {0, "nbride2x.dfm", "nbride2x.dfm"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        gGame->nudityFlag = c.nudity;
        CDraculaBride bride;
        bride.modelInstance.setModelName(c.stored);
        bride.setup();
        EXPECT_STREQ(bride.modelInstance.getModelName(), c.used);
    }
}

TEST_F(DraculaBride, OnlyOneBrideVanishesAtATimeAndOnlyFromAHero) {
    CDraculaBride other;
    ready(other, "other");
    chartest::CTestNPC stranger;
    int vanished = 0;
    // Vanishing is left to chance, so each of the three situations is tried 20 times.
    for (int run = 0; run < 60; ++run) {
        const int kind = run % 3; // 0: hero, other bride calm; 1: other in mist; 2: no hero
        other.mistState = kind == 1 ? 3 : 0;
        // The bride is put back into the same state before each run, because an earlier run may
        // have sent her into the mist.
        mBride.mistState = 0;
        mBride.victim = kind == 2 ? static_cast<CMorvexActor*>(&stranger) : &mPrey;
        mBride.victimTimer = 100.0f;
        startState(mBride, CDraculaBride::eHover);
        mBride.process();
        if (mBride.mistState != 0) {
            EXPECT_EQ(kind, 0);
            ++vanished;
        }
    }
    // Without this the test would also pass if she never vanished at all.
    EXPECT_GT(vanished, 0);
}

TEST_F(DraculaBride, WhileGoneSheIsNeitherHitNorAimedAtAndComesBackOnlyWhenTheSpotIsClear) {
    mPrey.setPosition(CVector(20, 0, 20), CVector(0, 0, 0));
    gSet.characters.add(&mPrey);
    mBride.victim = &mPrey;
    mBride.mistState = 2;
    // The spot where she wants to return is exactly where the hero stands, so the first attempt
    // must leave her gone.
    mBride.newPos = CVector(20, 0, 20);
    CVector points[8];
    SCollisionInfo shape;
    EXPECT_EQ(mBride.getAimPoints(points), 0);
    EXPECT_EQ(mBride.getCollisionType(shape), 0);
    EXPECT_EQ(mBride.render(), 0);
    startState(mBride, CDraculaBride::eVanish);
    mBride.process();
    EXPECT_EQ(mBride.mistState, 2);
    mPrey.setPosition(CVector(20, 0, 25.5f), CVector(0, 0, 0));
    // The motion is started again because the refused attempt has already used up a step of it.
    // With the hero 5.5 away the spot counts as clear, and she is moved there.
    startState(mBride, CDraculaBride::eVanish);
    mBride.process();
    EXPECT_EQ(mBride.mistState, 3);
    EXPECT_NEAR(mBride.location.z, 20.0f, 1e-3f);
    mBride.mistState = 0;
    EXPECT_EQ(mBride.getAimPoints(points), 3);
}

TEST_F(DraculaBride, ABoltOfTenInTheHeartLaunchesHerIntoAnExplosionWhosePartsFade) {
    EXPECT_EQ(mBride.hitPoints, 135.0f);
    SDamageInfo bolt;
    bolt.amount = 10.0f;
    bolt.damageKind = DAMAGE_KIND_STAKE;
    // The hit part is an index into the model, while eTorsoPart is the class's own numbering;
    // parts[] translates between them.
    bolt.hitPart = mBride.parts[CDraculaBride::eTorsoPart];
    mBride.takeDamage(bolt);
    // takeDamage() changes the caller's structure: the 10 becomes 200, more than her 135 hit
    // points, which then stop at 0 and do not go negative.
    EXPECT_EQ(bolt.amount, 200.0f);
    EXPECT_EQ(mBride.hitPoints, 0.0f);
    EXPECT_EQ(mBride.modelInstance.desiredState, CDraculaBride::eLaunched);
    // So far the launch is only requested. Starting it here saves stepping through the motion she
    // was in.
    startState(mBride, CDraculaBride::eLaunched);
    for (int i = 0; i < 5 && !mBride.exploded; ++i) mBride.process();
    ASSERT_EQ(mBride.exploded, 1);
    ASSERT_EQ(mBride.partCount, DRACULABRIDE_PARTS);
    // From the explosion on the separate parts are drawn, and she herself draws nothing.
    EXPECT_EQ(mBride.render(), 0);
    CBodyPart* part = static_cast<CBodyPart*>(mBride.partList[0]);
    EXPECT_EQ(part->transparentGeometryFlag, 1);
    for (int i = 0; i < 50; ++i) mBride.process(); // 2.5 s
    // After 50 steps of 0.05, or 2.5 seconds, half of the 5 second fade is over, so the shade is
    // near half of 65535. One step changes it by about 655, so the tolerance of 700 forgives being
    // one step off.
    EXPECT_NEAR(part->transparentShade, 32767, 700);
    // This makes 101 steps or 5.05 seconds, one step past the end, so that rounding in the summed
    // time cannot leave the fade unfinished.
    for (int i = 0; i < 51; ++i) mBride.process();
    EXPECT_EQ(mBride.exploded, 0);
    EXPECT_EQ(mBride.wasCreated, 2);
    EXPECT_EQ(part->wasCreated, 2);
    // When a part is deleted she must forget its pointer, or her list would name a dead actor.
    mBride.actorDeleted(part);
    EXPECT_EQ(mBride.partList[0], nullptr);
}

TEST_F(DraculaBride, TheBlockSavesLoadsAndSavesTheSameAndRefusesTooManyParts) {
    copyString(mBride.riseEvent, sizeof mBride.riseEvent, "bell");
    mBride.freakyVoiceNumber = 4;
    mBride.mistState = 1;
    mBride.newPos = CVector(4, 5, 6);
    const std::string block = chartest::blockOf(mBride);
    CDraculaBride copy;
    widgettest::loadText(copy, block);
    EXPECT_EQ(copy.freakyVoiceNumber, 4);
    EXPECT_EQ(chartest::blockOf(copy), block);
    // Each value is too large for its field and is tried alone in an otherwise good block. The six
    // voices are numbered from 0, so 5 is the last valid number and 6 is refused.
    for (const auto& [key, value] : {std::pair<const char*, std::string>{"partCount", "31"},
                                     {"freakyVoiceNumber", "6"},
                                     {"riseEvent", "\"" + std::string(101, 'x') + "\""}}) {
        SCOPED_TRACE(key);
        const std::string bad = monsterrig::replacedLine(block, key, value);
        // The load ends the process, so it runs in the child that EXPECT_DEATH starts, and the
        // message is matched against what that child prints.
        EXPECT_DEATH(
            {
                CDraculaBride loaded;
                widgettest::loadText(loaded, bad);
            },
            "Error loading actor property");
    }
}

// --- The flying voices, heard through a test sound device -------------------------------------

class DraculaBrideVoices : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        freeAllSkeletons();
        chartest::npcType();
        gSit->init();
        chartest::writeStakeModel();
        monsterrig::monsterSet(false);
        writeBrideModels();
        const std::string line = soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 16000));
        // The file must be in place before fillSoundList() looks for sounds. It is the only one
        // that matches the pattern "bride-1?.wav" used below, so each voice plays it.
        soundtest::writeSound("bride-1a.wav", line);
        clearSoundListForTest();
        fillSoundList();
        startSoftware();
    }
    void TearDown() override {
        CDraculaBride::resetFreakyVoices();
        killAllSfx();
        clearSoundListForTest();
        gSit->init();
        freeAllSkeletons();
        CSoundTest::TearDown();
    }
};

TEST_F(DraculaBrideVoices, SixVoicesAtMostAndADeletedBrideFreesHers) {
    // Made with new and not as a local, because destroyActor() deletes her at the end.
    CDraculaBride* bride = new (__FILE__, __LINE__) CDraculaBride();
    copyString(bride->name, sizeof bride->name, "bride");
    bride->setup();
    // Fills all the voice slots, which belong to all brides together and not to each one.
    for (int i = 0; i < FREAKY_VOICES; ++i) bride->startFreakyVoice("bride-1?.wav", 1.0f);
    for (const SFreaky& voice : gFreakyVoices) {
        EXPECT_EQ(voice.owner, bride);
        EXPECT_TRUE(isSfxPlaying(SfxHandle(voice.handle)));
    }
    // The wait until the next voice is drawn at random between 1 and 7 seconds, so only the range
    // is checked.
    EXPECT_GE(bride->voiceTimer, 1.0f);
    EXPECT_LE(bride->voiceTimer, 7.0f);
    uint32_t handles[FREAKY_VOICES];
    // The handles are kept to show that a seventh voice neither plays nor pushes out one of the
    // six.
    for (int i = 0; i < FREAKY_VOICES; ++i) handles[i] = gFreakyVoices[i].handle;
    bride->startFreakyVoice("bride-1?.wav", 1.0f);
    EXPECT_EQ(soundtest::playingSounds().size(), size_t(FREAKY_VOICES)) << "the seventh dropped";
    for (int i = 0; i < FREAKY_VOICES; ++i) EXPECT_EQ(gFreakyVoices[i].handle, handles[i]);
    // A step moves them along their splines (under the sound lock) toward the camera.
    const CVector before = gFreakyVoices[0].position;
    bride->updateFreakyVoices(0.25f);
    EXPECT_NE(gFreakyVoices[0].position.x, before.x);
    // Destroying her must both free the slots she owned and stop the sounds still playing in them.
    destroyActor(bride);
    for (const SFreaky& voice : gFreakyVoices) EXPECT_EQ(voice.owner, nullptr);
    EXPECT_TRUE(soundtest::playingSounds().empty());
}

} // namespace
