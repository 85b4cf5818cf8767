// storynpcs_test.cpp - the story characters on the non-player character: Hiram's death scene and
// the pane he breaks, his condition after loading; the high priest whom no hit hurts; the
// musicians who fall once and stay down, and their grips.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "characters/hiram.h"
#include "characters/hpriest.h"
#include "characters/tbplayer.h"
#include "foundation/frametime.h"
#include "game/herotable.h"
#include "props/glass.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/gore.h"

// Runs the story characters through their set scenes on one small shared rig and checks what the
// player would see: the state reached, the points left, the pane broken, the blood spilled. Scenes
// wait for a named persistent event, so the tests raise the event and then call process. Saving
// and loading go through the text block of an actor, which shows which fields are kept. The
// characters are locals of each test whose addresses go into the set's global list, so that list
// is cleared between passes and after each test.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestItem;

// A pane that counts its breaks.
class CCountingGlass : public CGlass {
public:
    // Takes the place of the real breaking, so the pane remains and a second break would show as
    // 2.
    void shatter(const CVector&) override { ++breaks; }
    int breaks = 0;
};

// A rig of four states (the death or the fall is state 1 or 3) with the two hand bones.
monsterrig::SRig storyRig() {
    // One rig serves all four models. A state's place in the list is its number, so "death" must
    // stay at 1 and "fall" at 3.
    monsterrig::SRig rig;
    rig.bones = {"Bip01 L Hand", "Bip01 R Hand"};
    rig.states = {{"STAND", 4}, {"death", 8}, {"HURT", 4}, {"fall", 4}};
    rig.parts = {{"body", ""}};
    return rig;
}

class StoryNPCs : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        gSet.characters.clear();
        gEventList.init();
        gGore->reset();
        // Time passed by one process call: twenty frames make a second.
        gFrameSeconds = 0.05f;
        copyString(mHero.name, sizeof mHero.name, "hero");
        mHero.setPosition(CVector(3, 0, 0), CVector(0, 0, 0));
        gHeros[0] = &mHero;
        gHeroCount = 1;
        for (const char* model : {"hiram", "priest", "bassplayer", "drummer"})
            monsterrig::write(storyRig(), model, std::string(model) + ".dfm");
    }
    void TearDown() override {
        // The hero is a member of the fixture and goes away with it, so the global table must let
        // go of him here.
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSet.characters.clear();
        gSet.resetRayQuery();
        gSit->init();
        gEventList.init();
        gGore->reset();
        freeAllSkeletons();
    }
    // Name and position come before setup, and the character joins the set's list only when
    // complete. The list receives the address alone; the caller's variable must outlive its entry
    // or the list be cleared first.
    void ready(CNPC& npc, const char* name) {
        copyString(npc.name, sizeof npc.name, name);
        npc.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        npc.setup();
        gSet.characters.add(&npc);
    }
    chartest::CTestNPC mHero;
};

TEST_F(StoryNPCs, HiramDiesOnceAndBreaksOnlyAGlassPaneNamedGlassHiram) {
    for (const bool isGlass : {true, false}) {
        SCOPED_TRACE(isGlass);
        gSit->init();
        CCountingGlass glass;
        CTestItem other;
        // Both objects bear the tested name in turn, but only one is in play. The second pass
        // shows that the name alone is not enough: an item that is no glass must be left alone.
        CMorvexActor& pane = isGlass ? static_cast<CMorvexActor&>(glass) : other;
        copyString(pane.name, sizeof pane.name, "GlassHiram");
        gSit->addActor(&pane);
        CHiram hiram;
        ready(hiram, "hiram");
        EXPECT_EQ(hiram.gestureBranchRoot, 0);
        gEventList.setPersistentEvent("killHiram", 1);
        // Four frames make 0.2 seconds, more than the event needs to start the death, so a pane
        // broken again on each frame would be counted too.
        for (int frame = 0; frame < 4; ++frame) hiram.process();
        EXPECT_EQ(hiram.modelInstance.getCurrentMotion()->state, HIRAM_STATE_DEATH);
        EXPECT_EQ(glass.breaks, isGlass ? 1 : 0);
        EXPECT_EQ(hiram.position().y, 0.0f) << "he never falls";
        // Hiram and the pane end with this pass, so the lists that hold their addresses are
        // emptied first.
        gSet.characters.clear();
        gSit->init();
    }
}

TEST_F(StoryNPCs, ALoadedHiramWaitsForKillHiramWhateverTheEditorSet) {
    CHiram hiram;
    ready(hiram, "hiram");
    // Changed after setup to a name that must not survive. It is missing from the saved block, and
    // the loaded Hiram gets "killHiram" from his own class.
    copyString(hiram.deathEvent, sizeof hiram.deathEvent, "otherEvent");
    const std::string block = chartest::blockOf(hiram);
    EXPECT_EQ(block.find("otherEvent"), std::string::npos) << block;
    CMorvexActor* loaded = createActor("CHiram");
    widgettest::loadText(*loaded, block);
    EXPECT_STREQ(static_cast<CHiram*>(loaded)->deathEvent, "killHiram");
    // Saving the loaded actor again must give the same text, so nothing else was lost or altered
    // on the way.
    EXPECT_EQ(chartest::blockOf(*loaded), block);
    destroyActor(loaded);
}

TEST_F(StoryNPCs, NoHitHurtsTheHighPriestAndTheCallerSeesAGenericHitOfNothing) {
    CHighPriestOfGardath priest;
    ready(priest, "priest");
    EXPECT_EQ(priest.bloodType, 2);
    priest.hitPoints = 20.0f;
    SDamageInfo damage;
    damage.amount = 50.0f;
    // Set to a definite kind beforehand, so the change to PRIEST_HIT_KIND below can be seen in the
    // caller's own record.
    damage.damageKind = 3;
    priest.takeDamage(damage);
    EXPECT_EQ(priest.hitPoints, 20.0f);
    EXPECT_EQ(damage.damageKind, PRIEST_HIT_KIND);
    EXPECT_EQ(damage.amount, 0.0f);

    // The first call comes before the event is raised and must leave him whole; only the second,
    // after it, may burst him.
    priest.process();
    EXPECT_EQ(priest.wasCreated, 0) << "whole while his condition does not hold";
    gEventList.setPersistentEvent("killPriest", 1);
    priest.process();
    EXPECT_EQ(priest.wasCreated, 2) << "burst";

    copyString(priest.killEvent, sizeof priest.killEvent, "priestDies");
    const std::string block = chartest::blockOf(priest);
    // Unlike Hiram's, this event name is written to the block, with the field's name after it, and
    // must come back on loading.
    EXPECT_NE(block.find("\"priestDies\"    // killEvent"), std::string::npos) << block;
    CHighPriestOfGardath loaded;
    widgettest::loadText(loaded, block);
    EXPECT_STREQ(loaded.killEvent, "priestDies");
}

TEST_F(StoryNPCs, AMusicianFallsAtNoPointsAndStaysDownWithoutBlood) {
    CBassPlayer bass;
    CDrummer drummer;
    for (CMusician* musician : std::vector<CMusician*>{&bass, &drummer}) {
        ready(*musician, "musician");
        musician->hitPoints = 10.0f;
        // Three hits of 8 on 10 points: the first leaves 2, the second would give -6 but stops at
        // zero and starts the fall, the third strikes him when he is already down and must change
        // nothing.
        for (int hit = 0; hit < 3; ++hit) {
            SDamageInfo damage;
            damage.amount = 8.0f;
            musician->takeDamage(damage);
        }
        EXPECT_EQ(musician->hitPoints, 0.0f);
        EXPECT_EQ(musician->modelInstance.desiredState, MUSICIAN_STATE_FALL);
        EXPECT_EQ(musician->carryHands[0].bone, musician->leftHandBone);
        EXPECT_GE(musician->leftHandBone, 1);
    }
    // The drummer grips with both hands. The bass player has a bone for the left hand only, and -1
    // marks the right as having none.
    EXPECT_EQ(drummer.carryHands[1].bone, drummer.rightHandBone);
    EXPECT_EQ(bass.carryHands[1].bone, -1);
    EXPECT_EQ(gGore->poolCount, 0);
}

TEST_F(StoryNPCs, TheDrummersGripsSitBesideHisHandBones) {
    CDrummer drummer;
    ready(drummer, "drummer");
    // The bone transforms read below are filled by this call, so it has to come first.
    drummer.modelInstance.computeBoneMatrices();
    const struct {
        int hand;
        int32_t bone;
        // The two grips mirror each other: x changes sign, y and z are the same.
        CVector offset;
    } cases[] = {{0, drummer.leftHandBone, CVector(0.635f, -0.111f, -0.174f)},
                 {1, drummer.rightHandBone, CVector(-0.635f, -0.111f, -0.174f)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hand);
        CVector held, bone;
        // Sending the origin through both transforms gives the place of the grip and of the bone;
        // their difference is the offset, so a wrong rotation of the grip would not show here.
        drummer.getCarryObjToBodyXForm(c.hand).transformPoint(held, CVector(0, 0, 0));
        drummer.modelInstance.boneTransforms[c.bone].transformPoint(bone, CVector(0, 0, 0));
        EXPECT_NEAR(held.x - bone.x, c.offset.x, 1e-4f);
        EXPECT_NEAR(held.y - bone.y, c.offset.y, 1e-4f);
        EXPECT_NEAR(held.z - bone.z, c.offset.z, 1e-4f);
    }
}

} // namespace
