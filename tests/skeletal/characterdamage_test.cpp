// characterdamage_test.cpp - what hurts a character: the damage record's kinds (shattering,
// bursting into body parts, stakes), hits in the cylinder and along a segment, fires laid along
// bones, their growth and spread, the charred body falling apart, and parts cut off with their
// stakes and fires (the fire system and the sound names watched through their hooks, the blood
// read from its pools).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "foundation/frametime.h"
#include "skeletal/bodypart.h"
#include "skeletal/modelmanager.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

// Drives a test character through its damage calls and checks the state it leaves behind: its own
// fields, the actor list and the global pools. The fixture empties those pools and hooks the sound
// calls before each test, so the counts read later start from nothing. Tests then fill in a damage
// record or a fire array by hand, make one call, and read the outcome back through the small
// helper functions. A wasCreated of 2 is the sign the tests use for a character that is finished.
// Because the pools and the actor list are shared, a second character in a test adds to the same
// totals.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestNPC;

// Names in the order they were played; SetUp clears the list, so the first entry is the test's
// first sound.
std::vector<std::string> sSounds;
// The live blood droplets, in ring order.
std::vector<const CBloodParticle*> droplets() {
    std::vector<const CBloodParticle*> out;
    // Only slots below particleNext are read, so the list is complete only while the ring has not
    // wrapped since its reset.
    for (int i = 0; i < gGore->particleNext; ++i)
        if (gGore->particles[i].life > 0.0f) out.push_back(&gGore->particles[i]);
    return out;
}
// The live explosions of the fire system's pool of size 2 and damage 1500 whose crater (the
// newest) is 4 wide each side of its centre.
int bodyExplosions() {
    int count = 0;
    for (const CExplosion& e : gFire.explosions)
        if (e.life > 0.0f && e.size == 2.0f && e.damage == 1500.0f) ++count;
    // The newest crater sits one slot before craterNext; adding the ring size before the modulo
    // keeps the index from going negative when craterNext is 0.
    const CCrater& crater =
        gFire.craters[(gFire.craterNext + FIRE_CRATER_COUNT - 1) % FIRE_CRATER_COUNT];
    // A wrong or missing crater gives -1, so a test that expects 1 checks the explosion and its
    // crater together.
    if (!crater.active || crater.corners[1].x - crater.centre.x != 4.0f) return -1;
    return count;
}
SfxHandle hookPlayAt(const void*, const char* sound, const CVector&) {
    sSounds.push_back(sound);
    return 0;
}

// A character whose class is a hero's.
int32_t sVersionTestHero = 1;
SActorType sTypeTestHero;
// Declared ahead because heroType needs the factory's address before the class is complete.
CMorvexActor* createTestHero();
SActorType* heroType() {
    // The static's initialiser runs once, so the type is registered a single time however often it
    // is asked for; the built-in classes go first because this type names gTypeCHero as its
    // parent.
    static SActorType* type = [] {
        registerActorClasses();
        return registerActorType(&sTypeTestHero, "CTestHero", createTestHero, &sVersionTestHero,
                                 1, &gTypeCHero);
    }();
    return type;
}
class CTestHero : public CTestNPC {
public:
    SActorType* getActorType() override { return heroType(); }
};
CMorvexActor* createTestHero() { return new (__FILE__, __LINE__) CTestHero(); }

// The body parts in the mission, in list order.
std::vector<CBodyPart*> bodyParts() {
    std::vector<CBodyPart*> out;
    for (CMorvexActor* a = gSit->firstActor; a; a = a->next)
        if (CMorvexActor* p = actorCast(a, gTypeCBodyPart.hash)) out.push_back(static_cast<CBodyPart*>(p));
    return out;
}

float lengthOf(const CVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class CharacterDamage : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        gEventList.init();
        chartest::writeModel("Bip01 head");
        gGore->reset();
        sSounds.clear();
        gFire.reset();
        setSoundPlayAtTestHook(hookPlayAt);
        bind(mNpc, "npc1");
    }
    void TearDown() override {
        gGore->reset();
        gFire.reset();
        setSoundPlayAtTestHook(nullptr);
        gSit->deleteAllActors();
        gSit->init();
        freeAllSkeletons();
    }
    // Static, so a test can also prepare characters of its own. The model name must be set before
    // preCache, and the bone matrices are computed before the bounding box is updated.
    static void bind(CTestNPC& npc, const char* name) {
        copyString(npc.name, sizeof npc.name, name);
        npc.modelInstance.setModelName("npc.dfm");
        npc.modelInstance.preCache();
        npc.modelInstance.computeBoneMatrices();
        npc.updateBoundingBox();
    }
    CDeformableModel& model() { return *mNpc.modelInstance.modelPtr; }
    CTestNPC mNpc;
};

TEST_F(CharacterDamage, ShatteringNeedsAnAmountAndLeavesShardsAndNoActor) {
    SDamageInfo damage;
    damage.damageKind = 5;
    // The kind alone must do nothing: with no amount, no glass appears and the character stays.
    damage.amount = 0.0f;
    mNpc.takeDamage(damage);
    EXPECT_EQ(gFire.glassNext, 0);
    EXPECT_NE(mNpc.wasCreated, 2);
    damage.amount = 1.0f;
    mNpc.takeDamage(damage);
    EXPECT_EQ(gFire.glassNext, 2) << "both visible triangles of LOD 0";
    EXPECT_EQ(mNpc.wasCreated, 2);
    EXPECT_EQ(mNpc.getDeathState(), 2);
    ASSERT_FALSE(sSounds.empty());
    EXPECT_EQ(sSounds[0], "glass-1.wav@2.0");
}

TEST_F(CharacterDamage, BurstingSendsEveryPartOffAtTheDirectionsSpeed) {
    SDamageInfo damage;
    damage.damageKind = 4;
    damage.amount = 1.0f;
    // Straight along +z, so the heading and pitch of the direction are both 0 and the angles
    // measured below are the spread itself. Its length, 10, is the launch speed, and force is the
    // largest spread in radians on either axis.
    damage.direction = CVector(0, 0, 10);
    damage.force = 0.5f;
    mNpc.takeDamage(damage);
    const std::vector<CBodyPart*> parts = bodyParts();
    ASSERT_EQ(parts.size(), 2u);
    for (CBodyPart* part : parts) {
        const CVector& v = part->launchVelocity;
        EXPECT_NEAR(lengthOf(v), 10.0f, 1e-3f);
        EXPECT_LE(std::fabs(std::atan2(v.y, std::sqrt(v.x * v.x + v.z * v.z))), 0.5f + 1e-5f);
        EXPECT_LE(std::fabs(std::atan2(v.x, v.z)), 0.5f + 1e-5f);
        EXPECT_GT(part->vertexCount, 0);
    }
    EXPECT_EQ(mNpc.modelInstance.partVisible[0], 0);
    EXPECT_EQ(mNpc.modelInstance.partVisible[1], 0);
    EXPECT_EQ(mNpc.wasCreated, 2);
    // Counted before the second character bursts, since its blood would land in the same ring.
    EXPECT_EQ(droplets().size(), 100u);

    // An explosion first asks the fire system for its blast.
    CTestNPC other;
    bind(other, "npc2");
    damage.damageKind = 3;
    other.takeDamage(damage);
    EXPECT_EQ(bodyExplosions(), 1);
    EXPECT_EQ(other.wasCreated, 2);
}

TEST_F(CharacterDamage, HitsInTheCylinderAndAlongASegment) {
    mNpc.stepHeight = 0.0f;
    mNpc.bodyHeight = 6.0f;
    SDamageInfo damage;
    damage.amount = 10.0f;
    EXPECT_EQ(mNpc.damageInCylinder(CVector(0, 1, 0), 0.0f, damage), 1);
    ASSERT_EQ(mNpc.records.size(), 1u);
    CVector hit;
    damage.amount = 10.0f;
    EXPECT_EQ(mNpc.damageAlongSegment(CVector(0, 1, -5), CVector(0, 3, 5), damage, &hit), 1);
    ASSERT_EQ(mNpc.records.size(), 2u);
    // The ends are at heights 1 and 3, so the midpoint is at (1 + 3) / 2 = 2. The point handed
    // back through hit is a different one: z = -2 lies only 0.3 of the way along the segment.
    EXPECT_FLOAT_EQ(mNpc.records[1].hitPoint.y, 2.0f) << "the midpoint of the local ends";
    EXPECT_NEAR(hit.z, -2.0f, 1e-4f) << "the cylinder's side";
    // trunc(10 x 0.4) + 1 droplets at the damage's speed.
    ASSERT_EQ(droplets().size(), 5u);
    for (const CBloodParticle* drop : droplets())
        EXPECT_NEAR(lengthOf(drop->velocity), 10.0f, 1e-4f);
}

TEST_F(CharacterDamage, FiresAreLaidAlongTheBoneUpToFifty) {
    // The fires run from a bone's origin towards its child's, so moving the child to height 4
    // leaves room for three, at 1, 2 and 3.
    model().boneOrigins[1] = CVector(0, 4, 0);
    mNpc.fireFlameKind = 2;
    mNpc.igniteBone(0);
    ASSERT_EQ(mNpc.fireCount, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(mNpc.fires[i].offset.y, float(i + 1)) << i;
        EXPECT_EQ(mNpc.fires[i].bone, 0);
        EXPECT_EQ(mNpc.fires[i].size, 0.5f);
        EXPECT_EQ(mNpc.flames[i].flameState, 1);
        EXPECT_EQ(mNpc.flames[i].torchSound, 0u);
        EXPECT_EQ(mNpc.flames[i].whichFlame, 2);
        EXPECT_FLOAT_EQ(mNpc.flames[i].flameSize.y, 0.5f);
    }
    // One place is left, so of the three fires this bone would take only one fits and the count
    // stops at 50.
    mNpc.fireCount = 49;
    mNpc.igniteBone(0);
    EXPECT_EQ(mNpc.fireCount, 50);
    mNpc.igniteBone(2); // no child: no fire
    mNpc.igniteBone(-1);
    EXPECT_EQ(mNpc.fireCount, 50);
    model().boneOrigins[1] = CVector(0, 1, 0);
}

TEST_F(CharacterDamage, AFireGrowsToThreeAndSpreadsToItsNeighbours) {
    mNpc.fireGrowthRate = 1.0f;
    mNpc.igniteBone(1);
    ASSERT_EQ(mNpc.fireCount, 1);
    // A new fire starts at 0.5, so these 1.25 s have to cover 2.5 of growth to reach 3.0.
    mNpc.updateFire(1.25f);
    EXPECT_FLOAT_EQ(mNpc.fires[0].size, 3.0f);
    EXPECT_EQ(mNpc.fireCount, 1) << "at 3.0 it has not spread yet";
    // Spreading waits for the step after full size is reached; a tiny step is enough, and the size
    // must stay at exactly 3.0.
    mNpc.updateFire(0.01f);
    EXPECT_EQ(mNpc.fires[0].size, 3.0f);
    ASSERT_EQ(mNpc.fireCount, 2) << "bone b has no child to burn along; the parent does";
    EXPECT_EQ(mNpc.fires[1].bone, 0);
    const float before = mNpc.fires[1].size;
    mNpc.ethereal = 1;
    mNpc.updateFire(1.0f);
    EXPECT_EQ(mNpc.fires[1].size, before) << "ethereal fires do not grow";
}

TEST_F(CharacterDamage, OnlyAForcedFlameSetsAHeroAlight) {
    heroType();
    CTestHero hero;
    bind(hero, "hero1");
    // The last argument is the force flag: 0 leaves a hero unlit, 1 lights it.
    hero.igniteAt(CVector(0, 0.5f, 0), 0, 1.0f, 0);
    EXPECT_EQ(hero.fireCount, 0);
    hero.igniteAt(CVector(0, 0.5f, 0), 0, 1.0f, 1);
    EXPECT_GT(hero.fireCount, 0);
    EXPECT_EQ(hero.drawLate, 1);
    const int count = hero.fireCount;
    hero.igniteAt(CVector(0, 0.5f, 0), 0, 1.0f, 1);
    EXPECT_EQ(hero.fireCount, count) << "that bone burns already";

    SDamageInfo damage;
    damage.amount = 1.0f;
    damage.effect = 5;
    // The plain character needs no force flag; the effect in the record is enough to light it.
    mNpc.takeDamage(damage);
    EXPECT_GT(mNpc.fireCount, 0) << "a character catches fire from the record's effect";
}

TEST_F(CharacterDamage, ACharredBodyFallsApartASecondLater) {
    mNpc.fireCount = 1;
    mNpc.fires[0].bone = 0;
    mNpc.fires[0].part = 0;
    mNpc.burnt = 1;
    mNpc.burnOutTimer = 1.0f;
    // Half of the second is used up, so the body still stands; the next 0.6 s takes the timer past
    // zero and it falls apart.
    mNpc.updateFire(0.5f);
    EXPECT_NE(mNpc.wasCreated, 2);
    mNpc.updateFire(0.6f);
    EXPECT_EQ(mNpc.wasCreated, 2);
    ASSERT_FALSE(sSounds.empty());
    EXPECT_EQ(sSounds[0], "character-onfire-fallapart.wav");
    EXPECT_EQ(mNpc.fireCount, 0);
    EXPECT_EQ(bodyParts().size(), 2u);

    // Every bone at full heat chars the body.
    CTestNPC whole;
    bind(whole, "npc2");
    for (int b = 0; b < 3; ++b) {
        whole.fires[b].bone = b;
        whole.fires[b].part = whole.modelInstance.modelPtr->getPartForBone(b);
        whole.fires[b].size = 3.0f;
    }
    whole.fireCount = 3;
    // A step of zero seconds still tests the heat of the bones, and leaves the new timer at
    // exactly 1.0.
    whole.updateFire(0.0f);
    EXPECT_EQ(whole.burnt, 1);
    EXPECT_EQ(whole.burnOutTimer, 1.0f);
}

TEST_F(CharacterDamage, StakesAndFiresGoWithTheSeveredPart) {
    // The stake takes its place from the last ray hit kept in gSet, not from the record. With no
    // bone named there, it goes to the bone that getModelPart gives for the hit part.
    gSet.hitActorPart = 1;
    gSet.hitActorBone = -1;
    gSet.traceStart = CVector(0, 1, -5);
    gSet.traceEnd = CVector(0, 1, 5);
    gSet.hitPoint = CVector(0, 1, 0);
    SDamageInfo damage;
    damage.amount = 1.0f;
    damage.damageKind = 104;
    // One hit more than a character can hold; the sixth must leave the count at five.
    for (int i = 0; i < 6; ++i) mNpc.takeDamage(damage);
    EXPECT_EQ(mNpc.stakeCount, 5);
    EXPECT_EQ(mNpc.stakes[0].bone, mNpc.getModelPart(1));
    // Bone 1's fire belongs to the part about to be cut, so it has to show up on the severed
    // piece.
    mNpc.igniteBone(1);
    ASSERT_GT(mNpc.fireCount, 0);
    const CVector up(0, 5, 0);
    mNpc.severPart(1, &up, 1);
    const std::vector<CBodyPart*> parts = bodyParts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->modelCount, 3) << "five stakes, three kept";
    EXPECT_EQ(parts[0]->fireCount, 1);
    EXPECT_EQ(parts[0]->renderInBackground, 1) << "the flag goes to the part's first field";
    EXPECT_EQ(parts[0]->launchVelocity.y, 5.0f);
    EXPECT_EQ(mNpc.modelInstance.partVisible[1], 0);
    mNpc.severPart(1, nullptr, 0);
    EXPECT_EQ(bodyParts().size(), 1u) << "a part is cut off once";

    // A missing ray hit sticks nothing.
    gSet.hitActorPart = -1;
    CTestNPC other;
    bind(other, "npc2");
    other.takeDamage(damage);
    EXPECT_EQ(other.stakeCount, 0);
}

} // namespace
