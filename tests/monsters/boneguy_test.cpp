// boneguy_test.cpp - the skeleton that falls apart, on a test rig: the waits before it comes
// together, no aim points nor collision while apart, the death condition, too many parts, a
// deleted bone, many skeletons coming back in one step, and its stored block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/boneguy.h"
#include "sets/collision.h"
#include "skeletal/bodypart.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"
#include "tests/support/monsterrig.h"
#include "weapons/gore.h"

// Breaks skeletons into loose body parts and checks how they come together again, following
// blownUp from 1 (apart) through 2 (coming together) to 0 (whole). Damage, the death condition or
// a direct explode() takes a skeleton apart, and either the wait in process() or a direct
// recombine() brings it back. The skeleton keeps its bones in boxes, while the bones themselves
// are actors in the mission's list, so the tests look at both sides. The model file has to be
// written before a skeleton's setup(), and tests that need another number of parts write it again.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using monsterrig::SRig;

// A skeleton rig with the named bones and the given number of parts.
SRig boneRig(int parts) {
    SRig rig = {
        {"Bip01 Head", "Bip01 L ForeArm", "Bip01 R ForeArm", "Bip01 L UpperArm", "Bip01 R UpperArm",
         "Bip01 L Foot", "Bip01 R Foot", "Bip01 L Hand", "Bip01 R Hand", "Bip01 Spine",
         "Bip01 Spine2"},
        {{"stand", 10},
         {"walk", 10, 6.0f},
         {"swipe", 10, 0, {}, 0},
         {"hurt", 5, 0, {}, 0},
         {"other", 5},
         {"dead", 2},
         {"swing", 10, 0, {}, 0},
         {"pickup", 10, 0, {{5, 100}}, 0}},
        {},
    };
    // Static, so the strings behind the c_str() pointers outlive this call. The next call clears
    // them, so a rig has to be written out before another is built.
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < parts; ++i) names.push_back("bone" + std::to_string(i));
    // A second loop, because adding names can make the vector reallocate and move its strings,
    // which would spoil pointers taken earlier.
    for (int i = 0; i < parts; ++i) rig.parts.push_back({names[size_t(i)].c_str(), ""});
    return rig;
}

class CHeroStandIn : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 0; } // never a victim here
};

// Walks the mission's linked list of actors and counts those that cast to CBodyPart, whichever
// skeleton they came from.
int bodyPartsInMission() {
    int count = 0;
    for (CMorvexActor* a = gSit->firstActor; a; a = a->next)
        if (actorCast(a, gTypeCBodyPart.hash)) ++count;
    return count;
}

class BoneGuy : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(boneRig(3), "boneguy", "boneguy.dfm");
        gEventList.init();
        gSet.characters.clear();
        gGore->reset();
        gGame->allowEnemyAttackFlag = 1;
        gFrameSeconds = 0.5f;
        setSimRandomSeed(5);
        copyString(mHero.name, sizeof mHero.name, "hero");
        mHero.setPosition(CVector(30, 0, 30), CVector(0, 0, 0));
        gHeros[0] = &mHero;
        gHeroCount = 1;
    }
    void TearDown() override {
        gSet.characters.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        freeAllSkeletons();
    }
    void ready(CBoneGuy& guy, const char* name, float x = 0.0f) {
        copyString(guy.name, sizeof guy.name, name);
        guy.setPosition(CVector(x, 0, 0), CVector(0, 0, 0));
        guy.setup();
    }
    // Seconds of frames until the skeleton starts to come together.
    float secondsApart(CBoneGuy& guy) {
        float seconds = 0.0f;
        // The limit of 100 seconds ends the loop for a skeleton that never comes back. The frame
        // that leaves state 1 is counted too.
        while (guy.blownUp == 1 && seconds < 100.0f) {
            guy.process();
            seconds += gFrameSeconds;
        }
        return seconds;
    }
    // Plays out state 2, for ten frames at most, and then lets the mission process once, after
    // which the tests expect the used bones to be gone.
    void finishReturn(CBoneGuy& guy) {
        for (int i = 0; i < 10 && guy.blownUp == 2; ++i) guy.process();
        gSit->process();
    }

    CHeroStandIn mHero;
};

TEST_F(BoneGuy, ComesBackAfter10Then5Then2AndAHalf) {
    CBoneGuy guy;
    ready(guy, "bones");
    EXPECT_EQ(guy.boxCount, 3);
    EXPECT_EQ(guy.bloodType, 2);
    EXPECT_EQ(guy.drawNormal, 1);
    // The wait halves each time and stops at 2.5. With half-second frames, 20 frames make exactly
    // 10 seconds and the 21st passes the wait, so the first return is measured as 10.5.
    for (float expected : {10.0f, 5.0f, 2.5f, 2.5f}) {
        SCOPED_TRACE(expected);
        SDamageInfo damage;
        // One more than it has, so the hit is deadly whatever is left. The skeleton still ends
        // with 1 hit point, which marks it as able to come back.
        damage.amount = guy.hitPoints + 1.0f;
        guy.takeDamage(damage);
        ASSERT_EQ(guy.blownUp, 1);
        EXPECT_EQ(guy.hitPoints, 1.0f);
        EXPECT_EQ(bodyPartsInMission(), 3);
        CVector points[5];
        EXPECT_EQ(guy.getAimPoints(points), 0);
        SCollisionInfo shape;
        EXPECT_EQ(guy.getCollisionType(shape), 0);
        // The frame that passes the wait starts the return.
        EXPECT_NEAR(secondsApart(guy), expected + gFrameSeconds, 1e-4f);
        finishReturn(guy);
        EXPECT_EQ(guy.blownUp, 0);
        EXPECT_EQ(guy.hitPoints, 100.0f);
        EXPECT_EQ(bodyPartsInMission(), 0);
        EXPECT_EQ(guy.getAimPoints(points), 5);
    }
}

TEST_F(BoneGuy, TheDeathConditionEndsItForGood) {
    CBoneGuy guy;
    ready(guy, "bones");
    gEventList.raiseEventList("boneguydie");
    gEventList.process();
    guy.process();
    EXPECT_EQ(guy.blownUp, 1);
    EXPECT_EQ(guy.hitPoints, 0.0f);
    EXPECT_EQ(guy.poolMe, 1);
    // The condition is removed, so only the 0 hit points can still keep the bones apart. The 100
    // frames are 50 seconds, five times the longest wait.
    gEventList.init();
    for (int i = 0; i < 100; ++i) guy.process();
    EXPECT_EQ(guy.blownUp, 1) << "with 0 hit points the bones never come together";
}

// Twenty parts still work, as a later test shows, and 21 is the first number refused. The error
// already comes during setup(), before anything is taken apart.
TEST_F(BoneGuy, TooManyPartsIsFatal) {
    monsterrig::write(boneRig(21), "boneguy", "boneguy.dfm");
    const std::string text = testhome::fatalTextOf([] {
        CBoneGuy guy;
        copyString(guy.name, sizeof guy.name, "bones");
        guy.setup();
    });
    EXPECT_NE(text.find("CBoneGuy::explode - Not enough containers"), std::string::npos) << text;
}

TEST_F(BoneGuy, ADeletedBoneLeavesItsBoxEmpty) {
    CBoneGuy guy;
    ready(guy, "bones");
    guy.explode();
    CMorvexActor* bone = guy.boxes[1].part;
    ASSERT_NE(bone, nullptr);
    // Called by hand as the notice that a bone is going away. The box must drop its pointer while
    // the other boxes keep theirs, and recombine() then has to cope with the empty one.
    guy.actorDeleted(bone);
    EXPECT_EQ(guy.boxes[1].part, nullptr);
    EXPECT_NE(guy.boxes[0].part, nullptr);
    guy.recombine();
    finishReturn(guy);
    EXPECT_EQ(guy.blownUp, 0);
}

TEST_F(BoneGuy, SixSkeletonsOfTwentyBonesComeBackInOneStep) {
    monsterrig::write(boneRig(20), "boneguy", "boneguy.dfm");
    std::vector<CBoneGuy*> guys;
    for (int i = 0; i < 6; ++i) {
        // These skeletons are made by createActor() and so are given back with destroyActor() at
        // the end. The cast is unchecked and relies on the name matching the type.
        guys.push_back(static_cast<CBoneGuy*>(createActor("CBoneGuy")));
        ready(*guys.back(), ("bones" + std::to_string(i)).c_str(), float(i * 3));
        guys.back()->explode();
    }
    EXPECT_EQ(bodyPartsInMission(), 120);
    // Calling recombine() directly skips the wait, so all six start together and, processed in
    // turn, finish within the same four frames: 6 * 20 = 120 bones.
    for (auto& guy : guys) guy->recombine();
    for (int i = 0; i < 4; ++i)
        for (auto& guy : guys) guy->process();
    for (auto& guy : guys) EXPECT_EQ(guy->blownUp, 0);
    gSit->process();
    EXPECT_EQ(bodyPartsInMission(), 0);
    for (auto& guy : guys) guy->process(); // play goes on
    for (auto& guy : guys) destroyActor(guy);
}

TEST_F(BoneGuy, AClubIsHeldByItsGripAtTheHand) {
    CBoneGuy guy;
    ready(guy, "bones");
    chartest::CTestItem club;
    copyString(club.name, sizeof club.name, "club");
    guy.carryHands[1].item = &club;
    CBoundingBox3D box;
    club.getBoundingBox(box);
    // The grip is the middle of the club's box in x and y, 0.4 above its lowest z. The carry
    // transform must bring that point to a fixed place in the space of the hand's bone.
    const CVector grip((box.minimum.x + box.maximum.x) * 0.5f,
                       (box.minimum.y + box.maximum.y) * 0.5f, box.minimum.z + 0.4f);
    CVector held, expected;
    guy.getCarryObjToBodyXForm(1).transformPoint(held, grip);
    guy.modelInstance.boneTransforms[guy.carryHands[1].bone].transformPoint(
        expected, CVector(0.032f, 0.209f, -0.082f));
    EXPECT_NEAR(held.x, expected.x, 1e-4f);
    EXPECT_NEAR(held.y, expected.y, 1e-4f);
    EXPECT_NEAR(held.z, expected.z, 1e-4f);
    // The club is declared after the skeleton and so is destroyed first. Clearing the hand keeps
    // the skeleton from holding a pointer to it.
    guy.carryHands[1].item = nullptr;
}

TEST_F(BoneGuy, BlockWithBoxesSavesLoadsAndSavesTheSame) {
    CBoneGuy guy;
    ready(guy, "bones");
    guy.explode();
    guy.recombineTime = 5.0f;
    copyString(guy.deathEvent, sizeof guy.deathEvent, "bonesdie");
    // An empty box has to survive the saving as well, so one is made among the filled ones.
    guy.boxes[2].part = nullptr; // a deleted bone
    const std::string block = chartest::blockOf(guy);
    EXPECT_NE(block.find("// boxListStartOrient"), std::string::npos);
    CBoneGuy copy;
    widgettest::loadText(copy, block);
    EXPECT_EQ(copy.boxCount, 3);
    EXPECT_EQ(copy.blownUp, 1);
    // The loaded box refers to the very same bone actor, not to a new one.
    EXPECT_EQ(copy.boxes[0].part, guy.boxes[0].part);
    EXPECT_STREQ(copy.deathEvent, "bonesdie");
    EXPECT_EQ(chartest::blockOf(copy), block);
    const std::string many = monsterrig::replacedLine(block, "boxCount", "21");
    const std::string fatal = testhome::fatalTextOf([&] {
        CBoneGuy loaded;
        widgettest::loadText(loaded, many);
    });
    EXPECT_NE(fatal.find("boxCount"), std::string::npos) << fatal;
}

} // namespace
