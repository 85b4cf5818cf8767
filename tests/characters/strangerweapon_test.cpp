// strangerweapon_test.cpp - the player character's weapons on its rig: drawing and changing
// weapons through the draw layer, the toss charge and throw, melee swings by handling flags,
// alternating pistols, the per-hand target search table and dynamite going off in the hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/stranger.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"
#include "tests/support/strangerrig.h"
#include "weapons/pickups.h"
#include "weapons/dynamite.h"
#include "weapons/firearms.h"
#include "weapons/gore.h"
#include "weapons/melee.h"

// Drives the hero's weapon code one stage at a time and watches which weapon is in hand, which
// action is pending and which pose the hands have reached. Most waiting goes through one helper
// that steps the draw layer until a condition holds, so tests name the pose they expect and not a
// number of frames. Targets are marks placed both in the world and in the set's actor list, and a
// test pistol records where it was when fired, which tells the hands apart.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr float DT = 0.05f;

SfxHandle quiet(const void*, const char*, const CVector&) { return SfxHandle(1); }

// A pistol that notes where it was at each shot.
class CTestPistol : public CWeapon {
public:
    // Hold type 0 is the one the hero's starting pistol has.
    CTestPistol() { holdType = 0; }
    int fire() override {
        // The position is taken during the call, while the gun is still in the hand that fires it.
        shots.push_back(position());
        return 1;
    }
    // Ready at once, so a test can fire several times in a row without time passing.
    int isReady() override { return 1; }
    std::vector<CVector> shots;
};

// An actor offering one aim point (world).
class CMark : public chartest::CTestItem {
public:
    // Writes one point into the caller's array and returns the number written.
    int getAimPoints(CVector* points) override {
        points[0] = point;
        return 1;
    }
    CVector point{0.0f, 0.0f, 0.0f};
};

class StrangerWeapon : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        strangerrig::write();
        CKeyFramedModel empty;
        // Saved before any test creates dynamite, so that the stick's model can be found.
        empty.saveText("models\\dynamitestick.kfm");
        gEventList.init();
        gGore->reset();
        gFrameSeconds = DT;
        setSimRandomSeed(7);
        setSoundPlayAtTestHook(quiet);
        *gGame = CGame();
        // The target search reads this list, so a leftover entry would be a candidate in the next
        // test.
        gSet.actors.clear();
    }
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        // Emptied before the actors are deleted, since the list holds plain pointers to them.
        gSet.actors.clear();
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        *gGame = CGame();
        freeAllSkeletons();
    }
    CStranger* hero() {
        CStranger* s = new (__FILE__, __LINE__) CStranger();
        copyString(s->name, sizeof s->name, "hero");
        s->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        gSit->addActor(s);
        s->setup();
        // Stands the hero on a floor at 0 by hand, as these tests run single stages and not the
        // whole step.
        s->floorHeight = 0.0f;
        s->onGround = 1;
        gHeros[0] = s;
        gHeroCount = 1;
        return s;
    }
};

// Runs the layer until `done` holds (at most 200 steps); false when it never did.
template <typename Fn>
bool layerUntil(CStranger& s, Fn done) {
    // The condition is tested before a step is taken, so one that already holds costs no time, and
    // once more after the last step. The bound is 200 x 0.05 = 10 seconds of play.
    for (int i = 0; i < 200; ++i) {
        if (done()) return true;
        s.updateWeaponLayer(DT);
    }
    return done();
}

TEST_F(StrangerWeapon, DrawingAndChangingWeaponsGoesThroughTheHolsterPoses) {
    CStranger* s = hero();
    CWeapon* pistol = s->inventory.getCurrentWeapon();
    ASSERT_NE(pistol, nullptr);
    ASSERT_EQ(pistol->holdType, 0);
    s->controls.draw = 1;
    // Flips between drawn and holstered: this call draws, and the same call at the end of the
    // test, with the button untouched in between, puts the weapon away.
    s->drawAndLightButtons(DT);
    ASSERT_EQ(s->gunsDrawn, 1);
    // The pistol comes to hand at the holsters, then is aimed.
    ASSERT_TRUE(layerUntil(*s, [&] { return s->weapon != nullptr; }));
    EXPECT_EQ(s->weapon, pistol);
    EXPECT_EQ(pistol->weaponState, WEAPON_STATE_HAND);
    // The pistol changes place exactly when the hands are fully in pose 1, at the holsters; pose 2
    // is the aim that follows.
    EXPECT_FLOAT_EQ(s->getGestureWeight(1), 1.0f);
    ASSERT_TRUE(layerUntil(*s, [&] { return s->getGestureWeight(2) == 1.0f; }));
    // Another weapon: the pistol goes back at the holsters, the shotgun comes from the pocket.
    CShotgun* shotgun = new (__FILE__, __LINE__) CShotgun();
    s->inventory.addItem(shotgun, 0);
    s->inventory.currentWeapon = shotgun;
    ASSERT_TRUE(layerUntil(*s, [&] { return s->weapon != pistol; }));
    EXPECT_EQ(pistol->weaponState, WEAPON_STATE_INVENTORY);
    // The hands are empty between the two weapons. The pistol goes at pose 1 and the shotgun
    // appears at pose 3, the pocket, so the change is never a direct swap.
    EXPECT_EQ(s->weapon, nullptr);
    EXPECT_FLOAT_EQ(s->getGestureWeight(1), 1.0f);
    ASSERT_TRUE(layerUntil(*s, [&] { return s->weapon == shotgun; }));
    EXPECT_EQ(shotgun->weaponState, WEAPON_STATE_HAND);
    EXPECT_FLOAT_EQ(s->getGestureWeight(3), 1.0f);
    EXPECT_TRUE(layerUntil(*s, [&] { return s->getGestureWeight(4) == 1.0f; }));
    // Holstering puts it away again.
    s->drawAndLightButtons(DT);
    EXPECT_TRUE(layerUntil(*s, [&] { return s->weapon == nullptr; }));
    EXPECT_EQ(shotgun->weaponState, WEAPON_STATE_INVENTORY);
}

TEST_F(StrangerWeapon, TheGasMaskGoesOnThroughThePocketAndComesOffTheSameWay) {
    CStranger* s = hero();
    CGasMask* mask = new (__FILE__, __LINE__) CGasMask();
    s->inventory.addItem(mask, 0);
    // Selecting asks for the mask: taken from the pocket into the hand, then worn.
    s->inventory.select(mask);
    // The request is visible at once, while isWearingGasMask follows the hands: 0 is put away, 1
    // is in the hand and 2 is worn.
    EXPECT_EQ(s->inventory.getWornGasMask(), mask);
    EXPECT_EQ(s->isWearingGasMask, 0);
    ASSERT_TRUE(layerUntil(*s, [&] { return s->isWearingGasMask == 1; }));
    EXPECT_FLOAT_EQ(s->getGestureWeight(3), 1.0f);
    ASSERT_TRUE(layerUntil(*s, [&] { return s->isWearingGasMask == 2; }));
    // The mask moves between hand and face at pose 10, and between hand and pocket at pose 3, on
    // the way in as on the way out.
    EXPECT_FLOAT_EQ(s->getGestureWeight(10), 1.0f);
    // Worn and still asked for, the hands go back down and the mask stays on.
    ASSERT_TRUE(layerUntil(*s, [&] { return s->getGestureWeight(0) == 1.0f; }));
    EXPECT_EQ(s->isWearingGasMask, 2);
    // Selecting again takes it off into the hand and back into the pocket.
    s->inventory.select(mask);
    // Again the request changes first; the mask is still on until the hands have reached pose 10.
    EXPECT_EQ(s->inventory.getWornGasMask(), nullptr);
    ASSERT_TRUE(layerUntil(*s, [&] { return s->isWearingGasMask == 1; }));
    EXPECT_FLOAT_EQ(s->getGestureWeight(10), 1.0f);
    ASSERT_TRUE(layerUntil(*s, [&] { return s->isWearingGasMask == 0; }));
    EXPECT_FLOAT_EQ(s->getGestureWeight(3), 1.0f);
}

TEST_F(StrangerWeapon, AHeldTossChargesUpToItsCapAndTheReleaseThrows) {
    CStranger* s = hero();
    // Draw motions longer than 11 frames throw at once.
    s->layerActions[7].frames = 12;
    s->actionPending = STRANGER_PENDING_TOSS;
    s->controls.fire = 1;
    ASSERT_TRUE(layerUntil(*s, [&] { return s->getGestureWeight(6) > 0.99f; }));
    // The step that reaches the aim charges with its second pass at most.
    const float reached = s->tossPower;
    // The charge starts at 10 and grows by 25 a second, so a single pass of 0.05 s adds 1.25 at
    // most.
    EXPECT_LE(reached, 10.0f + 25.0f * DT);
    for (int i = 0; i < 20; ++i) s->updateWeaponLayer(DT);
    // 20 steps of 0.05 s make one second, worth 25.
    EXPECT_NEAR(s->tossPower, reached + 25.0f, 1e-3f);
    for (int i = 0; i < 40; ++i) s->updateWeaponLayer(DT);
    // Another two seconds would add 50 and lead to at least 85, so the cap of 70 shows. Holding
    // the button longer does not throw by itself.
    EXPECT_FLOAT_EQ(s->tossPower, 70.0f);
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_TOSS);
    s->controls.fire = 0;
    s->updateWeaponLayer(DT);
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_NONE);
    // The power is back at its starting value, so the next toss does not inherit this charge.
    EXPECT_FLOAT_EQ(s->tossPower, 10.0f);
}

TEST_F(StrangerWeapon, MeleeSwingsFollowTheHandlingFlags) {
    struct SCase {
        int32_t flags;
        std::vector<int32_t> actions; // layer action after each press; -1 nothing
    };
    // Flag 2 gives action 13 and flag 1 gives action 12. With both set the swings alternate,
    // starting with 13, and flag 4 alone starts nothing.
    for (const SCase& c : {SCase{2, {13, 13, 13}}, SCase{1, {12, 12, 12}}, SCase{3, {13, 12, 13}},
                           SCase{4, {-1, -1}}}) {
        SCOPED_TRACE(c.flags);
        // A new hero for each row, so the alternation begins from its first swing.
        CStranger* s = hero();
        CMelee* spear = new (__FILE__, __LINE__) CMelee();
        gSit->addActor(spear);
        spear->allowedAttackTypes = c.flags;
        s->weapon = spear;
        s->gunsDrawn = 1;
        s->controls.fire = 1;
        for (int32_t expected : c.actions) {
            // Puts the layer back at rest before each press, as the swing is not played out here.
            s->layerActionIndex = 0;
            s->handleFire();
            if (expected < 0) {
                EXPECT_EQ(s->layerActionIndex, 0);
                EXPECT_EQ(s->actionPending, STRANGER_PENDING_NONE);
            } else {
                EXPECT_EQ(s->layerActionIndex, expected);
                EXPECT_EQ(s->actionPending, STRANGER_PENDING_MELEE);
            }
            // Stands in for the end of the swing, which would otherwise still be pending at the
            // next press.
            s->actionPending = STRANGER_PENDING_NONE;
        }
        s->weapon = nullptr;
        gSit->removeActor(s, 1);
    }
}

TEST_F(StrangerWeapon, PistolsAlternateAndALockedArmFiresFirst) {
    CStranger* s = hero();
    CTestPistol* pistol = new (__FILE__, __LINE__) CTestPistol();
    gSit->addActor(pistol);
    s->weapon = pistol;
    s->gunsDrawn = 1;
    s->layerActionIndex = 1; // holsters to aimed pistols, at its end
    s->layerBlend = 1.0f;
    s->leftAim.aimBlend = s->rightAim.aimBlend = 1.0f;
    s->controls.fire = 1;
    // For this call 0 is the right hand and 1 the left. The pistol is placed in both in turn to
    // learn where a shot from either would come from.
    s->attachWeaponToHand(0);
    const CVector right = pistol->position();
    s->attachWeaponToHand(1);
    const CVector left = pistol->position();
    // The checks below tell the hands apart by height alone, so the two heights have to differ
    // clearly.
    ASSERT_GT(std::fabs(right.y - left.y), 0.1f);
    for (int i = 0; i < 3; ++i) s->handleFire();
    ASSERT_EQ(pistol->shots.size(), 3u);
    EXPECT_FLOAT_EQ(pistol->shots[0].y, right.y);
    EXPECT_FLOAT_EQ(pistol->shots[1].y, left.y);
    EXPECT_FLOAT_EQ(pistol->shots[2].y, right.y);
    EXPECT_EQ(s->weaponFiring, 1);
    // Back in the right hand after each shot.
    EXPECT_FLOAT_EQ(pistol->position().y, right.y);
    // Only the left arm on its target: the left fires although the right is due.
    EXPECT_EQ(s->nextPistolHand, 1);
    // Uses up the left hand's turn, so that the right is due when the locks are set.
    s->handleFire();
    s->leftAim.aimLock = 2;
    s->rightAim.aimLock = 0;
    ASSERT_EQ(s->nextPistolHand, 0);
    // The right is due, but the left arm alone has its lock at 2, and the lock outweighs the turn.
    s->handleFire();
    EXPECT_FLOAT_EQ(pistol->shots.back().y, left.y);
    s->weapon = nullptr;
}

TEST_F(StrangerWeapon, TheTargetSearchTable) {
    CStranger* s = hero();
    const CVector start = s->modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerRUpperArm]);
    struct SMarkAt {
        float x, y, z; // from the start
    };
    struct SCase {
        const char* what;
        std::vector<SMarkAt> marks;
        bool wall;
        bool found;
        float yaw; // of the winner
    };
    // Both marks lie at the same pitch of 0.53 and differ in depth alone, 12 against 9. The first
    // is refused and the second accepted, so the pitch limit for far targets is tighter than for
    // near ones.
    const float up12 = 12.0f * std::tan(0.53f), up9 = 9.0f * std::tan(0.53f);
    // A depth of exactly 30 still counts. The mark at -10, 10 has a yaw of about -0.785, outside
    // the lower limit of -0.5236. On equal scores the first in the list wins. At depths 20 and 10
    // the nearer wins, although it comes second and lies further off the axis.
    for (const SCase& c : {SCase{"depth 30", {{0, 0, 30}}, false, true, 0.0f},
                           SCase{"depth 30.01", {{0, 0, 30.01f}}, false, false, 0.0f},
                           SCase{"behind", {{0, 0, -3}}, false, false, 0.0f},
                           SCase{"steep far", {{0, up12, 12}}, false, false, 0.0f},
                           SCase{"steep near", {{0, up9, 9}}, false, true, 0.0f},
                           SCase{"outside the yaw", {{-10, 0, 10}}, false, false, 0.0f},
                           SCase{"equal scores", {{2, 0, 10}, {-2, 0, 10}}, false, true,
                                 std::atan2(2.0f, 10.0f)},
                           SCase{"the nearer", {{-2, 0, 20}, {2, 0, 10}}, false, true,
                                 std::atan2(2.0f, 10.0f)},
                           SCase{"a wall", {{0, 0, 10}}, true, false, 0.0f}}) {
        SCOPED_TRACE(c.what);
        monsterrig::monsterSet(c.wall);
        // Drops the pointers to the previous row's marks, which were removed from the world at the
        // end of that row.
        gSet.actors.clear();
        std::vector<CMark*> marks;
        for (const SMarkAt& m : c.marks) {
            CMark* mark = new (__FILE__, __LINE__) CMark();
            mark->point = CVector(start.x + m.x, start.y + m.y, start.z + m.z);
            gSit->addActor(mark);
            gSet.actors.add(mark);
            marks.push_back(mark);
        }
        SAimState aim;
        // Filled with a value no row expects, so a search that reports success without writing the
        // yaw fails.
        CVector angles(9, 9, 9);
        // The yaw window is lopsided, from -30 to 75 degrees, and a fresh aim state means that no
        // earlier target can affect the choice.
        const bool found = s->searchAimTarget(start, aim, -0.5236f, 1.308997f, angles);
        EXPECT_EQ(found, c.found);
        if (found) {
            EXPECT_NEAR(angles.y, c.yaw, 1e-5f);
        }
        for (CMark* mark : marks) gSit->removeActor(mark, 1);
    }
}

TEST_F(StrangerWeapon, AimingTurnsTheArmAtItsRateAndLocks) {
    CStranger* s = hero();
    s->weapon = s->inventory.getCurrentWeapon();
    const CVector start = s->modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerRUpperArm]);
    CMark* mark = new (__FILE__, __LINE__) CMark();
    mark->point = CVector(start.x + 3.0f, start.y, start.z + 10.0f);
    gSit->addActor(mark);
    gSet.actors.add(mark);
    const float yaw = std::atan2(3.0f, 10.0f);
    // Here 1 is the right arm, whereas attachWeaponToHand() takes 0 for the right hand.
    s->updateAim(1, 0.02f);
    // The arm turns at 1.5 x PI a second, so 0.02 s covers about 0.094 of the 0.291 to the mark.
    // The lock is 1 while it is still turning and becomes 2 on arrival.
    EXPECT_NEAR(s->rightAim.yaw, 0.02f * 3.14159265f * 1.5f, 1e-5f);
    EXPECT_EQ(s->rightAim.aimLock, 1);
    EXPECT_FLOAT_EQ(s->rightAim.aimBlend, 1.0f);
    // At that rate the mark is reached on the fourth step, so ten more also show that the arm
    // stays there without overshooting.
    for (int i = 0; i < 10; ++i) s->updateAim(1, 0.02f);
    EXPECT_NEAR(s->rightAim.yaw, yaw, 1e-5f);
    EXPECT_EQ(s->rightAim.aimLock, 2);
    // Without a weapon or a throwable the arm rests.
    s->weapon = nullptr;
    s->updateAim(1, 0.02f);
    // Returns to 0 in one call, although the distance is about three times what a step at the
    // aiming rate covers.
    EXPECT_FLOAT_EQ(s->rightAim.yaw, 0.0f);
}

TEST_F(StrangerWeapon, DynamiteWhoseFuseBurnsDownGoesOffInTheHand) {
    CStranger* s = hero();
    CDynamite* stick = new (__FILE__, __LINE__) CDynamite();
    gSit->addActor(stick);
    stick->ammoCount = 1;
    stick->fuseTimer = 0.0f; // lit and burnt down
    s->weapon = stick;
    s->actionPending = STRANGER_PENDING_TOSS;
    s->tossPower = 50.0f;
    s->layerActionIndex = 6;
    // The burnt-down fuse ends the toss in this one call: the stick leaves the hand with its last
    // round used, the charge returns to 10 and the layer goes to action 0, although the raise was
    // under way.
    s->processWeapon(DT);
    EXPECT_EQ(s->weapon, nullptr);
    EXPECT_EQ(s->actionPending, STRANGER_PENDING_NONE);
    EXPECT_FLOAT_EQ(s->tossPower, 10.0f);
    EXPECT_EQ(s->layerActionIndex, 0);
    EXPECT_EQ(stick->ammoCount, 0);
}

} // namespace

namespace {

TEST_F(StrangerWeapon, AWallAheadRaisesThePistolArm) {
    struct SCase {
        float ahead; // of the clavicles
        float raise;
    };
    // The raise grows as the wall gets nearer: none at 4, half at 2.5 and full at 1.5.
    for (const SCase& c : {SCase{1.5f, 1.0f}, SCase{2.5f, 0.5f}, SCase{4.0f, 0.0f}}) {
        SCOPED_TRACE(c.ahead);
        monsterrig::monsterSet(true); // the wall across z = 5
        CStranger* s = hero();
        // Measured while the hero stands at z = 0, so it is the offset from the hero to the
        // clavicle. For a wall 1.5 ahead the hero then goes to 5 - 1.5 - offset, which puts the
        // clavicle at 3.5.
        const float clavicle =
            s->modelInstance.getBoneOrigin(gStrangerShared.bones[eStrangerRClavicle]).z;
        s->setPosition(CVector(0.0f, 0.0f, 5.0f - c.ahead - clavicle), CVector(0, 0, 0));
        s->weapon = s->inventory.getCurrentWeapon();
        s->updateGunRaise(0.05f, true);
        EXPECT_NEAR(s->gunRaise, c.raise, 1e-4f);
        if (c.raise == 1.0f) {
            // Gone: it falls at a tenth of the rate it rose.
            monsterrig::monsterSet(false);
            s->updateGunRaise(0.1f, true);
            // The full raise was reached within 0.05 s, but the fall goes at 2 a second: 0.1 s
            // takes off 0.2. The next call, with false, lowers it by as much again.
            EXPECT_NEAR(s->gunRaise, 0.8f, 1e-4f);
            s->updateGunRaise(0.1f, false);
            EXPECT_NEAR(s->gunRaise, 0.6f, 1e-4f);
        }
        s->weapon = nullptr;
        gSit->removeActor(s, 1);
    }
}

TEST_F(StrangerWeapon, TheLeftPistolNeedsAWeapon) {
    // A new hero has nothing in hand until the layer has drawn a weapon, so calling this straight
    // away meets the missing weapon.
    const std::string text = testhome::fatalTextOf([&] {
        CStranger* s = hero();
        s->aimLeftPistol();
    });
    EXPECT_NE(text.find("CStranger::aimLeftPistol - no weapon?"), std::string::npos);
}

TEST_F(StrangerWeapon, TheLeftPistolAimsAtTheRightOnesLineEvenCloseUp) {
    for (const bool wall : {false, true}) {
        SCOPED_TRACE(wall);
        monsterrig::monsterSet(wall);
        CStranger* s = hero();
        // With the wall at z = 5 the hero stands 0.1 in front of it, where the point aimed at is
        // very close or even behind the hand.
        s->setPosition(CVector(0.0f, 0.0f, wall ? 4.9f : 0.0f), CVector(0, 0, 0));
        CTestPistol* pistol = new (__FILE__, __LINE__) CTestPistol();
        gSit->addActor(pistol);
        s->weapon = pistol;
        // The right hand must hold the pistol first, since the left arm takes its line from there.
        s->attachWeaponToHand(0);
        s->aimLeftPistol();
        EXPECT_FLOAT_EQ(s->leftAim.aimBlend, 1.0f);
        // A direction worked out over almost no distance could turn into a NaN or an infinity,
        // which would then spread through the pose.
        EXPECT_TRUE(std::isfinite(s->leftAim.pitch));
        EXPECT_TRUE(std::isfinite(s->leftAim.yaw));
        EXPECT_GE(s->leftAim.pitch, -1.047198f);
        EXPECT_LE(s->leftAim.pitch, 1.22173f);
        // The yaw limits mirror those the search test uses for the right arm: -75 to 30 degrees in
        // place of -30 to 75.
        EXPECT_GE(s->leftAim.yaw, -1.308997f);
        EXPECT_LE(s->leftAim.yaw, 0.5236f);
        EXPECT_EQ(s->leftAim.pitch, s->leftAim.pitchInput);
        s->weapon = nullptr;
        gSit->removeActor(s, 1);
    }
}

} // namespace

namespace {

TEST_F(StrangerWeapon, RaisingDynamiteToTossLightsItsFuse) {
    // With 12 frames, 11 / 12 gives 0 and the fuse is lit on the way up. With 4, 11 / 4 gives 2,
    // and the stick arrives at pose 6 unlit.
    for (const int32_t frames : {12, 4}) {
        SCOPED_TRACE(frames);
        CStranger* s = hero();
        CDynamite* stick = new (__FILE__, __LINE__) CDynamite();
        gSit->addActor(stick);
        s->weapon = stick;
        // k = 11 / frames rounded down: 0 lights at once, 2 never within the motion.
        s->layerActions[6].frames = frames;
        s->actionPending = STRANGER_PENDING_TOSS;
        s->controls.fire = 1;
        ASSERT_TRUE(layerUntil(*s, [&] { return s->getGestureWeight(6) > 0.99f; }));
        EXPECT_EQ(stick->isFuseBurning(), frames > 11 ? 1 : 0);
        s->weapon = nullptr;
        gSit->removeActor(s, 1);
    }
}

} // namespace
