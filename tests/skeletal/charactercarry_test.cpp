// charactercarry_test.cpp - a character's carry hands (the blend into the carry place, the item
// glued to the hand, drops with a throw, deletion and severed hands), the frame's animation that
// places them, being released by a grabber and pulling a held victim.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/frametime.h"
#include "skeletal/modelmanager.h"
#include "tests/skeletal/charactertest.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestItem;
using chartest::CTestNPC;

// An item that records what it is handed when let go.
class CDropItem : public CTestItem {
public:
    void dropAt(const CVector* velocity) override {
        ++drops;
        thrown = velocity != nullptr;
        if (velocity) lastVelocity = *velocity;
        carrier = nullptr;
    }
    int drops = 0;
    bool thrown = false;
    CVector lastVelocity{0, 0, 0};
};

// A character that carries hand 0's item in a set place of its body (1, 2, 3), unturned.
class CPoseCarrier : public CTestNPC {
public:
    CXform getCarryObjToBodyXForm(int hand) override {
        if (hand != 0) return CTestNPC::getCarryObjToBodyXForm(hand);
        CXform place;
        place.setIdentity();
        place.setTranslation(CVector(1, 2, 3));
        return place;
    }
};

// A monster-like holder: its grab point and the victims it was asked about.
class CGrabber : public CTestNPC {
public:
    int getAttackPoint(CVector& point) override {
        point = grabPoint;
        return 1;
    }
    void victimQuery(CMorvexActor* victim) override { queried.push_back(victim); }
    CVector grabPoint{10, 0, 0};
    std::vector<CMorvexActor*> queried;
};

void expectAt(const CVector& got, const CVector& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

class CharacterCarry : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        chartest::writeModel("bip01 head");
        gFrameSeconds = 0.1f;
        copyString(mItem.name, sizeof mItem.name, "lamp");
        copyString(mOther.name, sizeof mOther.name, "box");
    }
    void TearDown() override {
        gSit->init();
        freeAllSkeletons();
    }
    // The character with the test model bound, hand 0 on bone b and hand 1 on bone a, at the
    // point with the heading, its bones posed.
    void ready(CCharacter& c, const CVector& at, float heading = 0.0f) {
        copyString(c.name, sizeof c.name, "npc1");
        c.carryHands[0].bone = 2;
        c.carryHands[1].bone = 1;
        c.modelInstance.setModelName("npc.dfm");
        c.setup();
        c.setPosition(at, CVector(0, heading, 0));
        c.animate(0.0f);
    }
    CDropItem mItem, mOther;
};

TEST_F(CharacterCarry, ItemEasesIntoItsCarryPlace) {
    const struct {
        float blendTime;
        int frames;          // frames of 0.1 s until the item sits
        float blendPerFrame; // 0: at once
    } cases[] = {{0.5f, 5, 0.2f}, {0.0f, 1, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blendTime);
        CPoseCarrier npc;
        ready(npc, CVector(10, 0, 0));
        mItem.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        npc.pickupObjectNow(0, &mItem, c.blendTime);
        EXPECT_EQ(mItem.carrier, &npc);
        EXPECT_EQ(npc.carryHands[0].item, &mItem);
        EXPECT_FLOAT_EQ(npc.carryHands[0].blend, c.blendPerFrame > 0 ? 0.0f : 1.0f);
        const CVector start(0, 0, 0), target(11, 2, 3);
        for (int frame = 1; frame <= c.frames; ++frame) {
            npc.updateCarriedItems(0.1f);
            const float share =
                c.blendPerFrame > 0 ? std::fmin(c.blendPerFrame * float(frame), 1) : 1.0f;
            EXPECT_NEAR(npc.carryHands[0].blend, share, 1e-5f);
            expectAt(mItem.position(), CVector(start.x + share * (target.x - start.x),
                                               share * target.y, share * target.z));
        }
        npc.dropAll();
    }
}

TEST_F(CharacterCarry, ItemFollowsTheHandAsTheCharacterMovesAndTurns) {
    CTestNPC npc;
    ready(npc, CVector(0, 0, 0));
    mItem.setPosition(CVector(3, 4, 5), CVector(0, 0, 0));
    npc.pickupObjectNow(1, &mItem, 0.0f);
    npc.animate(0.1f);
    expectAt(mItem.position(), CVector(3, 4, 5));
    npc.setPosition(CVector(10, 0, 0), CVector(0, 0, 0));
    npc.animate(0.1f);
    expectAt(mItem.position(), CVector(13, 4, 5));
    // A half turn about the feet takes the item to the other side.
    npc.setPosition(CVector(10, 0, 0), CVector(0, 3.14159265f, 0));
    npc.animate(0.1f);
    expectAt(mItem.position(), CVector(7, 4, -5));
    EXPECT_NEAR(std::fabs(mItem.orient.y), 3.14159265f, 1e-4f);
    EXPECT_EQ(npc.isHoldingAnything(), 1);
}

TEST_F(CharacterCarry, DropsHandTheThrowTurnedIntoTheWorld) {
    CTestNPC npc;
    ready(npc, CVector(0, 0, 0), 1.5707963f); // facing +x
    npc.pickupObjectNow(0, &mItem, 0.0f);
    npc.pickupObjectNow(1, &mOther, 0.0f);
    const CVector throwLocal(0, 1, 2);
    npc.dropCarriedItem(0, &throwLocal);
    EXPECT_EQ(npc.carryHands[0].item, nullptr);
    ASSERT_EQ(mItem.drops, 1);
    EXPECT_TRUE(mItem.thrown);
    expectAt(mItem.lastVelocity, CVector(2, 1, 0));
    npc.dropCarriedItem(0, &throwLocal); // an empty hand drops nothing
    EXPECT_EQ(mItem.drops, 1);
    EXPECT_EQ(npc.isHoldingAnything(), 1);
    npc.dropAll();
    EXPECT_EQ(mOther.drops, 1);
    EXPECT_FALSE(mOther.thrown);
    EXPECT_EQ(npc.isHoldingAnything(), 0);

    // A pickup into a full hand lets the old item go first.
    npc.pickupObjectNow(0, &mItem, 0.0f);
    npc.pickupObjectNow(0, &mOther, 0.0f);
    EXPECT_EQ(mItem.drops, 2);
    EXPECT_EQ(npc.carryHands[0].item, &mOther);
    // Releasing the actor empties every hand that holds it.
    npc.carryHands[1].item = &mOther;
    npc.releaseCarriedActor(&mOther);
    EXPECT_EQ(npc.isHoldingAnything(), 0);
    EXPECT_EQ(mOther.drops, 3);
    npc.pickupObjectNow(1, nullptr, 0.0f); // nothing to take
    EXPECT_EQ(npc.carryHands[1].item, nullptr);
}

TEST_F(CharacterCarry, DeletedActorsAreForgottenWithoutBeingTold) {
    CTestNPC npc;
    ready(npc, CVector(0, 0, 0));
    npc.pickupObjectNow(0, &mItem, 0.0f);
    npc.pickupObjectNow(1, &mOther, 0.0f);
    npc.lookAtTarget = &mItem;
    npc.forcedLookAtTarget = &mItem;
    npc.grabbedBy = &mItem;
    npc.actorDeleted(&mItem);
    EXPECT_EQ(npc.carryHands[0].item, nullptr);
    EXPECT_EQ(npc.carryHands[1].item, &mOther);
    EXPECT_EQ(mItem.drops, 0);
    EXPECT_EQ(npc.lookAtTarget, nullptr);
    EXPECT_EQ(npc.forcedLookAtTarget, nullptr);
    EXPECT_EQ(npc.grabbedBy, nullptr);
    npc.dropAll();
}

TEST_F(CharacterCarry, SeveredHandRefusesAndTheOtherKeepsWorking) {
    CTestNPC npc;
    ready(npc, CVector(0, 0, 0));
    npc.carryHands[0].part = 1;
    npc.modelInstance.partVisible[1] = 0;
    npc.pickupObjectNow(0, &mItem, 0.0f);
    EXPECT_EQ(npc.carryHands[0].item, nullptr);
    EXPECT_EQ(mItem.carrier, nullptr);
    npc.pickupObjectNow(1, &mItem, 0.0f);
    EXPECT_EQ(npc.carryHands[1].item, &mItem);
    npc.dropAll();
}

TEST_F(CharacterCarry, GrabberIsAskedToLetGo) {
    CTestNPC npc;
    CGrabber grabber;
    copyString(grabber.name, sizeof grabber.name, "grabber");
    npc.releaseFromGrabber(); // held by nobody: nothing happens
    EXPECT_TRUE(grabber.queried.empty());
    npc.grabbedBy = &grabber;
    EXPECT_EQ(npc.getGrabbedBy(), &grabber);
    npc.releaseFromGrabber();
    EXPECT_EQ(npc.getGrabbedBy(), nullptr);
    ASSERT_EQ(grabber.queried.size(), 1u);
    EXPECT_EQ(grabber.queried[0], &npc);
}

TEST_F(CharacterCarry, HeldVictimIsPulledAtMostFiveUnitsASecond) {
    CGrabber grabber;
    CTestNPC victim, plain;
    copyString(victim.name, sizeof victim.name, "victim");
    const struct {
        CVector from;
        CVector localGrab;
        CVector to;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 0}, {0.5f, 0, 0}},         // 10 away: 5.0 x 0.1 s
        {{9.8f, 3, 0}, {0, 0, 0}, {10, 3, 0}},        // near: all the way, the height kept
        {{9.7f, 0, 0}, {0, 0, 0.4f}, {10, 0, -0.4f}}, // the grab point's own place is pulled
    };
    for (const auto& c : cases) {
        victim.setPosition(c.from, CVector(0, 0, 0));
        EXPECT_EQ(grabber.moveToward(&victim, c.localGrab), 1);
        expectAt(victim.position(), c.to);
    }
    EXPECT_EQ(grabber.moveToward(nullptr, CVector(0, 0, 0)), 0);
    victim.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    EXPECT_EQ(plain.moveToward(&victim, CVector(0, 0, 0)), 0); // no grab point
    expectAt(victim.position(), CVector(0, 0, 0));
}

} // namespace
