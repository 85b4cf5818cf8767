// turret_test.cpp - the gun turret in a test set: a guard zone trigger, moving and standing test
// characters; whom it targets and whom it ignores, the sweep, firing on after the last sighting,
// the states' order, the missing guard zone, its frames and muzzle, and hand aiming.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "actors/trigger.h"
#include "foundation/strutil.h"
#include "game/controls.h"
#include "game/game.h"
#include "sets/set.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "tests/sets/querytest.h"
#include "tests/support/soundtest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firesystem.h"
#include "weapons/shot.h"
#include "weapons/turret.h"

namespace {

// Frames are stepped at a twentieth of a second, so 20 steps make one second and the 0.2 s between
// shots is four steps.
constexpr float DT = 0.05f;

using CTarget = weapontest::CVictim;

// Actors made by target() and turret() are in the set only once place() names them, and they live
// until TearDown destroys them through mOwned. A test can therefore make new ones for each case
// without freeing the earlier ones.
class Turret : public testing::Test {
protected:
    void SetUp() override {
        gSit->init();
        weapontest::writeItemModels();
        weapontest::writeBoxModel("gturret_head.kfm", 2, 0.5f, 0.2f); // its top at 1.2
        weapontest::writeBoxModel("gturret_tripod.kfm");
        querytest::resetWorld([] { querytest::addFloor(-60.0f, -100.0f, 100.0f, 2); });
        gFire.reset();
        gFire.advance();
        gEventList.init();
        // turret() names this event as its activateEvent. With the event at 0 an active turret
        // turns to patrolling, so it has to be set before a test steps one.
        gEventList.setPersistentEvent("ARMED", 1);
        // The game's own frame time is made the same as the dt the tests pass to step().
        gGame->slamDT(DT);
        // A fixed seed makes the simulation's random draws the same in each run.
        setSimRandomSeed(7);
        // The guard zone: x -10..10, y 0..10, z 10..30.
        mZone.triggerSize = CVector(20, 10, 20);
        mZone.setPosition(CVector(0, 0, 20), CVector(0, 0, 0));
        copyString(mZone.name, sizeof mZone.name, "zone");
    }
    void TearDown() override {
        gFire.reset();
        gFire.advance();
        // The set's lists are emptied before the actors are destroyed, so none of them still holds
        // a pointer to a deleted one.
        place({});
        for (CMorvexActor* a : mOwned) destroyActor(a);
        gEventList.init();
        gSit->init();
    }
    // Replaces the whole list rather than adding to it, so a call has to name the zone and every
    // other actor the test needs. The derived lists are rebuilt from the new one, and the ray
    // query is reset after them.
    void place(const std::vector<CMorvexActor*>& actors) {
        gSet.actors.clear();
        for (CMorvexActor* a : actors) gSet.actors.add(a);
        gSet.buildActorLists();
        gSet.buildCollisionList();
        gSet.resetRayQuery();
    }
    CTarget* target(const CVector& at, int moving) {
        auto* t = new (__FILE__, __LINE__) CTarget();
        mOwned.push_back(t);
        t->moving = moving;
        t->setPosition(at, CVector(0, 0, 0));
        return t;
    }
    // An active turret at the point guarding the zone.
    CTurret* turret(const CVector& at) {
        // State, zone and patrol point are written after setup(), so they stand whatever setup()
        // leaves there. The patrol point is one unit ahead along +z, which is towards the zone for
        // a turret at the origin.
        auto* t = new (__FILE__, __LINE__) CTurret();
        mOwned.push_back(t);
        copyString(t->name, sizeof t->name, "gun1");
        copyString(t->activateEvent, sizeof t->activateEvent, "ARMED");
        t->setPosition(at, CVector(0, 0, 0));
        t->setup();
        t->state = TURRET_ACTIVE;
        t->guardZoneTriggerPtr = &mZone;
        t->patrolPoint = vecAdd(at, CVector(0, 0, 1));
        return t;
    }

    // A plain member, placed and pointed to by address. It must not go into mOwned, whose entries
    // are destroyed with destroyActor().
    CTrigger mZone;
    std::vector<CMorvexActor*> mOwned;
};

} // namespace

TEST_F(Turret, WhomItTargets) {
    // The target stands at (0, 0, 20). From (0, 40, 20) its position is straight down, 90 degrees
    // against a limit of 70. From (0, -30, 19) it is 30 up and 1 ahead, about 88 degrees against a
    // limit of 30.
    struct SCase {
        const char* what;
        CVector turretAt;
        int moving;
        bool hit;
    } const cases[] = {
        {"a moving character ahead", CVector(0, 0, 0), 1, true},
        {"a character standing still", CVector(0, 0, 0), 0, false},
        {"more than 70 degrees below", CVector(0, 40, 20), 1, false},
        {"more than 30 degrees above", CVector(0, -30, 19), 1, false},
    };
    for (const SCase& c : cases) {
        CTarget* t = target(CVector(0, 0, 20), c.moving);
        CTurret* gun = turret(c.turretAt);
        place({&mZone, t, gun});
        for (int f = 0; f < 20; ++f) gun->step(DT);
        EXPECT_EQ(!t->records.empty(), c.hit) << c.what;
        if (c.hit) {
            EXPECT_EQ(t->records[0].damageKind, 101);
            EXPECT_EQ(t->records[0].severChance, 1.0f);
            // A sighting sets the timer to a full second and the same frame then takes its dt off,
            // leaving 0.95.
            EXPECT_EQ(gun->fireLoopTimer, 1.0f - DT) << "sighted this frame";
        } else {
            // Without a sighting the timer is never wound up, so it must not be above zero.
            EXPECT_LE(gun->fireLoopTimer, 0.0f) << c.what;
        }
        EXPECT_EQ(gun->state, TURRET_ACTIVE);
        // The laser is red in the active state whether or not there is a target.
        EXPECT_EQ(gun->laserRed, 255);
    }
}

TEST_F(Turret, AfterTheLastTargetLeavesItFiresOneMoreSecondWithoutTurning) {
    CTarget* runner = target(CVector(0, 0, 15), 1);
    // It stands still, so it is never a target itself, but it is in the line of fire behind the
    // runner. Its records count the shots that go on once the runner has left.
    CTarget* behind = target(CVector(0, 0, 28), 0);
    // The box is 4 wide and 6 high, so that shots fired along the old direction still meet it.
    behind->localBox = CBoundingBox3D{CVector(-2, 0, -1), CVector(2, 6, 1)};
    CTurret* gun = turret(CVector(0, 0, 0));
    place({&mZone, runner, behind, gun});
    for (int f = 0; f < 10; ++f) gun->step(DT);
    ASSERT_FALSE(runner->records.empty());
    // Until now the runner in front has taken the shots.
    EXPECT_TRUE(behind->records.empty());
    // x = 80 is far outside the zone, which ends at x = 10.
    runner->setPosition(CVector(80, 0, 0), CVector(0, 0, 0)); // gone
    const CVector facing = gun->orient;
    // The last sighting left 0.95 s on the timer, which is 19 frames of 0.05 s.
    for (int f = 0; f < 19; ++f) gun->step(DT);
    const size_t during = behind->records.size();
    // 0.95 s at 0.2 s a shot gives four or five shots, depending on where the refire timer stood
    // when the runner left; the bounds leave room for one more.
    EXPECT_GE(during, 4u) << "shots every 0.2 s for a second";
    EXPECT_LE(during, 6u);
    EXPECT_EQ(gun->orient.y, facing.y) << "no turning while it fires on";
    for (int f = 0; f < 40; ++f) gun->step(DT);
    EXPECT_EQ(behind->records.size(), during) << "then it sweeps without firing";
}

TEST_F(Turret, TheStatesInOrder) {
    CTurret* gun = turret(CVector(0, 0, 0));
    place({&mZone, gun});
    gun->state = TURRET_INACTIVE;
    gun->chargeTime = 0.1f;
    // The event is set, so the inactive turret starts charging. The frame that starts the charge
    // takes nothing off the timer, which still shows the full 0.1.
    gun->step(DT);
    EXPECT_EQ(gun->state, TURRET_CHARGING);
    EXPECT_EQ(gun->timer, 0.1f);
    gEventList.setPersistentEvent("ARMED", 0);
    // This step brings the timer from 0.1 to 0.05 and the next one to 0, which makes the turret
    // active although the event is already cleared.
    gun->step(DT);
    EXPECT_EQ(gun->state, TURRET_CHARGING) << "the charge is not stopped";
    gun->step(DT);
    EXPECT_EQ(gun->state, TURRET_ACTIVE);
    // The first active frame finds the event at 0 and goes over to patrol.
    gun->step(DT);
    EXPECT_EQ(gun->state, TURRET_PATROL);
    EXPECT_EQ(gun->timer, 6.0f);
    EXPECT_EQ(gun->laserRed, 255) << "the frame that turned still aimed in red";
    gun->step(DT);
    EXPECT_EQ(gun->laserGreen, 255);
    // One frame of patrol is left: 0.05 less a dt of 0.05 ends it.
    gun->patrolTime = 0.05f;
    gun->timer = 0.05f;
    gun->step(DT);
    EXPECT_EQ(gun->state, TURRET_POWER_DOWN);
    gun->orient = CVector(0.2f, 1.0f, 0.0f);
    gun->homeOrient = CVector(0, 0, 0);
    // Powering down starts with 3 s. A step of 1 s leaves 2, so the turn is 2 * 1 / (2 + 1), two
    // thirds of the way, and the yaw goes from 1.0 to about 0.33.
    gun->step(1.0f);
    EXPECT_NEAR(gun->orient.y, 1.0f - 2.0f / 3.0f, 0.02f) << "2 dt / (timer + dt) of the way";
    // A step longer than the time left ends the state, with the yaw exactly at home rather than
    // near it.
    gun->step(5.0f);
    EXPECT_EQ(gun->state, TURRET_INACTIVE);
    EXPECT_EQ(gun->orient.y, 0.0f);
}

TEST_F(Turret, WithoutAGuardZoneItWarnsEveryActiveFrameAndStandsStill) {
    CTurret* gun = turret(CVector(0, 0, 0));
    gun->guardZoneTriggerPtr = nullptr;
    // Angles other than zero, so that a turret put back to its home direction would not pass for
    // one that stands still.
    gun->orient = CVector(0.1f, 0.5f, 0.0f);
    place({gun});
    weapontest::CConsoleLogged log;
    for (int f = 0; f < 3; ++f) gun->step(DT);
    const std::string text = log.text();
    size_t count = 0;
    // The search goes on one character past each find, so each warning is counted once.
    for (size_t at = text.find("gun1 has no guard trigger!\n"); at != std::string::npos;
         at = text.find("gun1 has no guard trigger!\n", at + 1))
        ++count;
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(gun->orient.y, 0.5f);
    EXPECT_EQ(gun->orient.x, 0.1f);
}

TEST_F(Turret, FramesMuzzleAndTheTable) {
    CTurret* gun = turret(CVector(0, 0, 0));
    EXPECT_EQ(gun->range, 200.0f);
    EXPECT_STREQ(gun->tripodModel.modelName, "gturret_tripod.kfm");
    EXPECT_STREQ(gun->allowedVictimTypes, "CCharacter");
    EXPECT_NEAR(gun->muzzleOffset.y, 1.2f, 0.01f) << "the top of the last frame";
    EXPECT_EQ(gun->muzzleOffset.z, 0.5f);
    // Charging runs the frame up as 1 - timer / chargeTime, so 1.5 of 3 gives 0.5. Powering down
    // runs it back as timer / powerDownTime, so 0.75 of 3 gives 0.25. A time of zero gives frame 0
    // instead of a division by zero.
    struct SCase {
        int32_t state;
        float timer, charge, powerDown;
        float frame;
    } const cases[] = {{TURRET_INACTIVE, 0, 3, 3, 0},      {TURRET_CHARGING, 1.5f, 3, 3, 0.5f},
                       {TURRET_CHARGING, 1, 0, 3, 0},      {TURRET_ACTIVE, 0, 3, 3, 1},
                       {TURRET_PATROL, 2, 3, 3, 1},        {TURRET_POWER_DOWN, 0.75f, 3, 3, 0.25f},
                       {TURRET_POWER_DOWN, 0.75f, 3, 0, 0}};
    for (const SCase& c : cases) {
        gun->state = c.state;
        gun->timer = c.timer;
        gun->chargeTime = c.charge;
        gun->powerDownTime = c.powerDown;
        EXPECT_FLOAT_EQ(gun->getCurFrame(gun->model), c.frame) << c.state;
    }
    weapontest::CTaker hero(&gTypeCStranger);
    EXPECT_EQ(gun->getPickupType(&hero), 0);
}

TEST_F(Turret, AHolderAimsItByHandAndFiresWithTheFireWord) {
    CTurret* gun = turret(CVector(0, 0, 0));
    CTarget* t = target(CVector(10, 0, 10), 0);
    place({&mZone, t, gun});
    weapontest::CTaker hero(&gTypeCStranger), other(&gTypeCStranger);
    SReflectorInfo info{};
    gun->getReflectorInfo(info);
    EXPECT_EQ(info.held, 0) << "not while manual aiming is off";
    // Attaching is refused as well until canManualAim is set; after that the first holder keeps
    // the turret and a second one is turned away.
    EXPECT_EQ(gun->attachBeam(&hero), 0);
    gun->canManualAim = 1;
    ASSERT_EQ(gun->attachBeam(&hero), 1);
    EXPECT_EQ(gun->attachBeam(&other), 0);
    gun->getReflectorInfo(info);
    EXPECT_EQ(info.held, 1);
    EXPECT_EQ(info.holder, &hero);
    EXPECT_EQ(info.spanMin, -4.0f);
    // The bounds are in radians: 1.22173 is 70 degrees down and -0.523599 is 30 degrees up, the
    // same limits as for its own targets. A positive pitch points down.
    EXPECT_NEAR(info.bounds[2], 1.22173f, 1e-5f);
    EXPECT_NEAR(info.bounds[3], -0.523599f, 1e-5f);
    SPlayerControls controls;
    controls.fire = 1;
    // A yaw of 45 degrees points from the origin at the target at (10, 0, 10), which may stand
    // still because no sighting is needed here.
    CVector toward(0, 3.14159265f / 4.0f, 0);
    EXPECT_EQ(gun->reflectBeam(toward, &controls), 1);
    EXPECT_EQ(gun->orient.y, toward.y);
    EXPECT_EQ(t->records.size(), 1u) << "the fire word fires";
    controls.forward = 1;
    // With the forward control set the call answers 0, even though fire is still set too.
    EXPECT_EQ(gun->reflectBeam(toward, &controls), 0);
    // Only the actor that holds the turret can let go of it; a detach by another changes nothing.
    gun->detachBeam(&other);
    EXPECT_EQ(gun->beamHolder, &hero);
    // Both pointers to other actors, the holder and the zone, are cleared when their actor is
    // deleted, so no later step follows a dead one.
    gun->actorDeleted(&hero);
    EXPECT_EQ(gun->beamHolder, nullptr);
    gun->actorDeleted(&mZone);
    EXPECT_EQ(gun->guardZoneTriggerPtr, nullptr);
}

// The firing loop and its tail on the software device.
class TurretLoop : public soundtest::CSoundTest {
protected:
    // The sound base is set up first and torn down last, because the rest of the fixture works on
    // top of it. The wave files are written before the sound list is filled.
    void SetUp() override {
        CSoundTest::SetUp();
        gSit->init();
        weapontest::writeItemModels();
        weapontest::writeBoxModel("gturret_head.kfm", 2, 0.5f, 0.2f);
        weapontest::writeBoxModel("gturret_tripod.kfm");
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -50.0f, 50.0f, 2); });
        for (const char* n : {"turret-loop.wav", "turret-tail.wav"})
            soundtest::writeSound(n,
                                  soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 80000)));
        clearSoundListForTest();
        fillSoundList();
        startSoftware();
        gFire.reset();
        gEventList.init();
    }
    void TearDown() override {
        gFire.reset();
        // Sounds still playing are stopped before the list is cleared.
        killAllSfx();
        clearSoundListForTest();
        gSit->init();
        CSoundTest::TearDown();
    }
};

// fire() sets shotsPending to 2 and each step uses one up. The third step finds none left, stops
// the loop and starts the tail. Firing again within those two frames would therefore keep one loop
// going.
TEST_F(TurretLoop, AShotKeepsTheLoopTwoFramesThenTheTailPlays) {
    CTurret gun;
    gun.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    gun.setup();
    EXPECT_EQ(gun.fire(), 1);
    EXPECT_EQ(gun.shotsPending, 2);
    EXPECT_EQ(gun.refireTimer, 0.2f);
    gun.step(DT);
    const SfxHandle loop = gun.loopSound;
    // A handle of 0 stands for no sound.
    ASSERT_NE(loop, 0u);
    EXPECT_EQ(isSfxPlaying(loop), 1);
    gun.step(DT);
    EXPECT_EQ(gun.loopSound, loop) << "the playing loop only changes its pitch";
    gun.step(DT);
    EXPECT_EQ(isSfxPlaying(loop), 0);
    const std::vector<std::string> now = soundtest::playingSounds();
    // Exactly one sound may be left: the loop has stopped and the tail has started once.
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0].find("turret-tail"), std::string::npos);
}
