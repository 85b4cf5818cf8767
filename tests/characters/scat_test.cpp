// scat_test.cpp - the gunman on his rig: the default "BaronProxy", the companion's fight target
// with and without rounds, the target pick (behind, beyond 30, the current one kept to 35, the
// heading window, kept while fire is held), a pistol drawn through the coat-pocket layer into his
// right hand, firing only a ready weapon, the hit by a holding monster and the die sound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "characters/baron.h"
#include "characters/haystack.h"
#include "characters/scat.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/enemy.h"
#include "sets/set.h"
#include "tests/characters/heroesrig.h"
#include "tests/skeletal/charactertest.h"
#include "weapons/firearms.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using heroesrig::fillSetLists;
using heroesrig::timesPlayed;

// A monster with its aim point 3 above its feet that records what it is handed.
class CFoe : public CEnemy {
public:
    SActorType* getActorType() override { return &gTypeCZombie; }
    int getAimPoints(CVector* points) override {
        points[0] = CVector(location.x, location.y + 3.0f, location.z);
        return 1;
    }
    void takeDamage(SDamageInfo& damage) override { records.push_back(damage); }
    std::vector<SDamageInfo> records;
};

// A pistol that counts its shots.
class CCountingGun : public CGun {
public:
    int fire() override {
        ++shots;
        return CGun::fire();
    }
    int shots = 0;
};

class Scat : public testing::Test {
protected:
    void SetUp() override {
        heroesrig::start();
        heroesrig::writeScat();
        heroesrig::writeRig("haystack", {"STAND", "walk", "run", "back"});
        CKeyFramedModel empty;
        empty.saveText("models\\gatbullet.kfm");
        scat = heroesrig::place(new (__FILE__, __LINE__) CScat(), "scat");
        scat->controlType = 0;
    }
    void TearDown() override { heroesrig::finish(); }
    static CFoe* foeAt(const CVector& at) {
        auto* foe = new (__FILE__, __LINE__) CFoe();
        foe->setPosition(at, CVector(0, 0, 0));
        gSit->addActor(foe);
        return foe;
    }
    // A pistol in his inventory, made current.
    CCountingGun* givePistol() {
        auto* gun = new (__FILE__, __LINE__) CCountingGun();
        copyString(gun->name, sizeof gun->name, "pistol");
        gun->setup();
        scat->inventory.addItem(gun, 0);
        scat->inventory.select(gun);
        return gun;
    }
    CScat* scat = nullptr;
};

TEST_F(Scat, TheDefaultInventoryHoldsOneBaronProxy) {
    CWeapon* current = scat->inventory.getCurrentWeapon();
    ASSERT_NE(current, nullptr);
    EXPECT_NE(actorCast(current, gTypeCBaronWeapon.hash), nullptr);
    EXPECT_STREQ(current->name, "BaronProxy");
    EXPECT_EQ(current->holdType, SCAT_HOLD_SCRIPTED);
    int weapons = 0;
    for (int i = 0; i < scat->inventory.itemCount; ++i)
        weapons += actorCast(scat->inventory.items[i], gTypeCWeapon.hash) ? 1 : 0;
    EXPECT_EQ(weapons, 1);
    EXPECT_EQ(scat->gestureBranchRoot, scat->bones[eScatSpine1]);
}

TEST_F(Scat, WithAnEmptyWeaponHisCompanionTakesNoFightTargetAndFollows) {
    CHaystack* hero = heroesrig::place(new (__FILE__, __LINE__) CHaystack(), "hero");
    hero->controlType = 0;
    hero->setPosition(CVector(-4, 0, 0), CVector(0, 0, 0));
    gLocalHero = hero;
    foeAt(CVector(4, 0, 4));
    fillSetLists();
    scat->controlType = 2;
    scat->setTask(HERO_TASK_KILL);
    scat->inventory.getCurrentWeapon()->ammoCount = 0;
    EXPECT_EQ(scat->chooseFightTarget(), nullptr);
    scat->companionAI(0.1f);
    EXPECT_EQ(scat->controls.draw, 0);
    EXPECT_LT(scat->headLook.y, 0.0f); // toward the hero on his left
    // With rounds the monster is the fight target, and he draws.
    scat->inventory.getCurrentWeapon()->ammoCount = 5;
    EXPECT_NE(scat->chooseFightTarget(), nullptr);
    scat->companionAI(0.1f);
    EXPECT_EQ(scat->controls.draw, 1);
    // Task "stand" leaves the controls as they are.
    scat->setTask(HERO_TASK_STAND);
    scat->controls.forward = 1;
    scat->companionAI(0.1f);
    EXPECT_EQ(scat->controls.forward, 1);
}

TEST_F(Scat, TheTargetPickRefusesWhatIsBehindFarOrAsideAndKeepsTheCurrentTo35) {
    struct SCase {
        const char* what;
        CVector at;
        bool current;
        bool picked;
    };
    const SCase cases[] = {
        {"ahead at 20", CVector(0, -3, 20), false, true},
        {"behind", CVector(0, -3, -5), false, false},
        {"30.01 away", CVector(0, -3, 30.01f), false, false},
        {"29.9 away", CVector(0, -3, 29.9f), false, true},
        {"current at 34", CVector(0, -3, 34), true, true},
        {"current at 35.1", CVector(0, -3, 35.1f), true, false},
        {"new at 34", CVector(0, -3, 34), false, false},
        {"right at 80 degrees", CVector(10 * std::sin(1.4f), -3, 10 * std::cos(1.4f)), false, true},
        {"left at 50 degrees", CVector(-10 * std::sin(0.87f), -3, 10 * std::cos(0.87f)), false,
         false},
        {"current left at 44 degrees", CVector(-10 * std::sin(0.77f), -3, 10 * std::cos(0.77f)),
         true, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The aim point sits 3 above the feet: the candidate's point is at c.at's height 0.
        CFoe* foe = foeAt(c.at);
        fillSetLists();
        scat->aimTarget = c.current ? foe : nullptr;
        EXPECT_EQ(scat->pickTarget() == foe, c.picked);
        scat->aimTarget = nullptr;
        gSit->removeActor(foe, 1);
    }
}

TEST_F(Scat, WhileFireIsHeldTheTargetStays) {
    CFoe* far = foeAt(CVector(0, -3, 20));
    fillSetLists();
    scat->weaponDrawn = 1;
    scat->updateAim(0.1f, false);
    ASSERT_EQ(scat->aimTarget, far);
    CFoe* near = foeAt(CVector(1, -3, 10));
    fillSetLists();
    scat->controls.fire = 1;
    scat->updateAim(0.1f, false);
    EXPECT_EQ(scat->aimTarget, far);
    scat->controls.fire = 0;
    scat->updateAim(0.1f, false);
    EXPECT_EQ(scat->aimTarget, near);
    // Lowering the weapon forgets it; deleting it too.
    scat->weaponDrawn = 0;
    scat->updateAim(0.1f, false);
    EXPECT_EQ(scat->aimTarget, nullptr);
    scat->aimTarget = near;
    gSit->removeActor(near, 1);
    EXPECT_EQ(scat->aimTarget, nullptr);
}

TEST_F(Scat, ADrawnPistolSitsInHisRightHand) {
    CCountingGun* gun = givePistol();
    scat->controls.draw = 1;
    for (int i = 0; i < 40 && scat->heldWeapon != gun; ++i) scat->runStep(0.1f);
    ASSERT_EQ(scat->heldWeapon, gun);
    EXPECT_EQ(scat->weaponDrawn, 1);
    EXPECT_EQ(gun->weaponState, WEAPON_STATE_HAND);
    for (int i = 0; i < 5; ++i) scat->runStep(0.1f);
    EXPECT_EQ(scat->layerActionIndex, 1); // on to the aimed pose
    // The pistol's place: the hand's frame, then the offset turned by heading and bank pi/2.
    CXform grip, body;
    grip.set(CVector(0.390807f, -0.103151f, 0.109206f), CVector(0.0f, 1.5707963f, 1.5707963f));
    body.set(scat->position(), scat->orient);
    const CXform expected = CXform::multiply(
        CXform::multiply(grip, scat->modelInstance.boneTransforms[scat->bones[eScriptedRHand]]),
        body);
    const CVector at = expected.getTranslation();
    EXPECT_NEAR(gun->location.x, at.x, 1e-5f);
    EXPECT_NEAR(gun->location.y, at.y, 1e-5f);
    EXPECT_NEAR(gun->location.z, at.z, 1e-5f);
    CVector angles;
    expected.getAngles(angles);
    EXPECT_NEAR(gun->orient.x, angles.x, 1e-5f);
    EXPECT_NEAR(gun->orient.y, angles.y, 1e-5f);
    EXPECT_NEAR(gun->orient.z, angles.z, 1e-5f);
    // Fire shoots the ready pistol once and is consumed; no aimed shooting state for it.
    scat->modelInstance.desiredState = -1;
    gun->refireTimer = 0.0f;
    scat->controls.fire = 1;
    scat->applyControls();
    EXPECT_EQ(gun->shots, 1);
    EXPECT_EQ(scat->controls.fire, 0);
    EXPECT_NE(scat->modelInstance.desiredState, SCAT_STATE_AIM_SHOOT);
    // Put away: back into the pocket and out of his hand.
    scat->controls.draw = 1;
    for (int i = 0; i < 40 && scat->heldWeapon; ++i) scat->runStep(0.1f);
    EXPECT_EQ(scat->heldWeapon, nullptr);
    EXPECT_EQ(gun->weaponState, WEAPON_STATE_INVENTORY);
}

TEST_F(Scat, AHoldingMonsterTakesFiveAtEvent100) {
    CFoe* monster = foeAt(CVector(0, 0, 1));
    EXPECT_TRUE(scat->handleMotionEvent(100));
    EXPECT_TRUE(monster->records.empty());
    scat->grabbedBy = monster;
    EXPECT_TRUE(scat->handleMotionEvent(100));
    ASSERT_EQ(monster->records.size(), 1u);
    EXPECT_FLOAT_EQ(monster->records[0].amount, 5.0f);
    EXPECT_EQ(monster->records[0].source, scat);
    scat->grabbedBy = nullptr;
    EXPECT_FALSE(scat->handleMotionEvent(101));
}

TEST_F(Scat, EveryLethalHitPlaysTheDieSound) {
    for (int i = 0; i < 3; ++i) {
        SDamageInfo hit;
        hit.amount = 500.0f;
        scat->takeDamage(hit);
    }
    EXPECT_FLOAT_EQ(scat->hitPoints, 0.0f);
    EXPECT_EQ(scat->modelInstance.desiredState, SCAT_STATE_DYING);
    EXPECT_EQ(timesPlayed("scat-die-?.wav"), 3);
    EXPECT_EQ(timesPlayed("scat-hurt-?.wav"), 0);
}

} // namespace
