// firearms_test.cpp - the pistol, the shotguns and the submachine gun held by a test carrier in
// a test set (a wall, glass, a trigger, test characters): what a bullet meets and the damage
// records it hands out, the friendly rule, the pellets' fall-off, the shells, the submachine
// gun's rate of fire, and its loop and tail on the sound tests' software device.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "actors/trigger.h"
#include "foundation/crandom.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "props/crate.h"
#include "props/glass.h"
#include "sets/set.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/soundlock.h"
#include "tests/sets/querytest.h"
#include "tests/support/soundtest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firearms.h"
#include "weapons/firesystem.h"
#include "weapons/flamecan.h"

namespace {

// Within the pistol's range of 50 and the submachine gun's 100, but far beyond the shotguns' 15.
constexpr float WALL_Z = 40.0f;

using weapontest::CVictim;

// A pane whose breaking the test decides and counts.
class CTestGlass : public CGlass {
public:
    CGlass* self() { return this; }
    int isBreakable() override { return breakable; }
    // The base class is not called, so the pane is only counted as shattered and stays where it
    // is.
    void shatter(const CVector&) override { ++shattered; }
    int breakable = 0;
    int shattered = 0;
};

// A crate and a fuel can that count what is done to them, each a box of 2 x 3 x 2.
class CTestCrate : public CCrate {
public:
    void explode() override { ++done; }
    int done = 0;
};
class CTestCan : public CFlameCan {
public:
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        // The bullets here fly at a height of about 1, which the box spans with its base at 0 and
        // its top at 3.
        box = CBoundingBox3D{CVector(-1, 0, -1), CVector(1, 3, 1)};
        return box;
    }
    int getCollisionType(SCollisionInfo&) override { return 1; }
    void ignite() override { ++done; }
    int done = 0;
};

// The wall is a square of 100 by 100 made of two triangles that share a diagonal. The floor lies
// at -20, well below the line of fire.
void buildWorld() {
    const CVector towardWall(0, 0, 1);
    querytest::addFacing(CVector(-50, -50, WALL_Z), CVector(50, -50, WALL_Z),
                         CVector(50, 50, WALL_Z), towardWall, 3);
    querytest::addFacing(CVector(-50, -50, WALL_Z), CVector(50, 50, WALL_Z),
                         CVector(-50, 50, WALL_Z), towardWall, 3);
    querytest::addFloor(-20.0f, -60.0f, 60.0f, 2);
}

// The actors in the set, owned by the test.
void placeAll(const std::vector<CMorvexActor*>& actors) {
    gSet.actors.clear();
    for (CMorvexActor* a : actors) gSet.actors.add(a);
    gSet.buildActorLists();
    gSet.buildCollisionList();
    gSet.resetRayQuery();
}

int liveShells() {
    int n = 0;
    for (const CShell& s : gFire.shells) n += s.life > 0.0f;
    return n;
}

// A muzzle flash record is free while its state is 0; any other state counts as a flash.
int flashes() {
    int n = 0;
    for (const CMuzzleFlash& f : gFire.muzzleFlashes) n += f.state != 0;
    return n;
}

// Gives each test the same world, a frame time of 0.05 s and fixed seeds for both random
// generators, so that random damage and spread repeat from run to run. The model files are written
// before any weapon is made. Actors come from make, which keeps them until TearDown.
class Firearms : public testing::Test {
protected:
    void SetUp() override {
        gSit->init();
        weapontest::writeItemModels();
        for (const char* m : {"shotgun.kfm", "elephantgun.kfm", "tommygun.kfm"})
            weapontest::writeBoxModel(m);
        querytest::resetWorld(buildWorld);
        gFire.reset();
        gFire.advance();
        gGame->slamDT(0.05f);
        setSimRandomSeed(4711);
        grimSrand(4711);
    }
    void TearDown() override {
        gFire.reset();
        gFire.advance();
        // The set is emptied before the actors are destroyed, since it holds plain pointers to
        // them.
        placeAll({});
        for (CMorvexActor* a : mOwned) destroyActor(a);
        gSit->init();
    }

    // The actor is recorded in mOwned and destroyed in TearDown, so a test must not destroy it
    // itself. Actors of earlier cases in a loop stay alive, but take part in a shot only while
    // placeAll lists them.
    template <typename T>
    T* make() {
        T* actor = new (__FILE__, __LINE__) T();
        mOwned.push_back(actor);
        return actor;
    }
    // The victim's box reaches 1 toward the gun, so a bullet meets it at z - 1: a victim at 5 is
    // hit at 4.
    CVictim* victimAt(float z) {
        CVictim* v = make<CVictim>();
        v->setPosition(CVector(0, 0, z), CVector(0, 0, 0));
        return v;
    }
    // A weapon at the origin aiming along +z, carried by the carrier.
    template <typename T>
    T* weapon() {
        T* w = make<T>();
        w->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        w->setup();
        w->setCarrier(&mCarrier);
        w->setWeaponState(WEAPON_STATE_HAND);
        return w;
    }

    std::vector<CMorvexActor*> mOwned;
    // Weapons keep a pointer to this carrier. As a member of the fixture it is still there when
    // TearDown destroys them. Its type is an NPC's, not a hero's, which matters to the submachine
    // gun's friendly rule.
    weapontest::CTaker mCarrier{&gTypeCNPC};
};

} // namespace

TEST_F(Firearms, TheTableOfConstructorValues) {
    struct SCase {
        const char* cls;
        const char* model;
        int recoil, hold, autoFire;
        float range, mass;
    } cases[] = {{"CGun", "gat.kfm", 1, 0, 0, 50.0f, 5.0f},
                 {"CShotgun", "shotgun.kfm", 2, 1, 0, 15.0f, 8.0f},
                 {"CElephantGun", "elephantgun.kfm", 2, 1, 0, 15.0f, 8.0f},
                 {"CTommyGun", "tommygun.kfm", 0, 4, 1, 100.0f, 8.0f}};
    for (const SCase& c : cases) {
        // Creating by class name also checks that each weapon is registered under the name it
        // reports as its type.
        auto* w = static_cast<CWeapon*>(createActor(c.cls));
        ASSERT_NE(w, nullptr) << c.cls;
        EXPECT_STREQ(w->getTypeName(), c.cls);
        EXPECT_STREQ(w->model.modelName, c.model);
        EXPECT_EQ(w->recoilKind, c.recoil) << c.cls;
        EXPECT_EQ(w->holdType, c.hold) << c.cls;
        EXPECT_EQ(w->pierces, 1) << c.cls;
        EXPECT_EQ(w->autoFire, c.autoFire) << c.cls;
        EXPECT_EQ(w->range, c.range) << c.cls;
        EXPECT_EQ(w->bodyMass, c.mass) << c.cls;
        destroyActor(w);
    }
    CShotgun shotgun;
    EXPECT_EQ(shotgun.spreadAngle, 10.0f);

    // Constructed in place, as the vehicles arm their mobsters.
    alignas(CTommyGun) unsigned char memory[sizeof(CTommyGun)];
    CTommyGun* inPlace = CTommyGun::constructAt(memory);
    EXPECT_EQ(static_cast<void*>(inPlace), static_cast<void*>(memory));
    EXPECT_EQ(inPlace->autoFire, 1);
    EXPECT_EQ(inPlace->createStatus, ACTOR_ALIVE);
    inPlace->~CTommyGun();
}

TEST_F(Firearms, APistolAtAFriendAtPointBlankDoesNothing) {
    CVictim* buddy = victimAt(2.0f);
    buddy->friendly = 1;
    placeAll({buddy});
    auto* gun = weapon<CGun>();
    gun->ammoCount = 7;
    weapontest::CHeardSounds heard;
    // A friend who is the first thing in the line of fire calls the shot off before anything is
    // spent: no round, sound, flash, shell or record. The refire timer stays at 0 too, so the gun
    // is not held back afterwards.
    EXPECT_EQ(gun->fire(), 0);
    EXPECT_EQ(gun->ammoCount, 7);
    EXPECT_TRUE(weapontest::played().empty());
    EXPECT_EQ(flashes(), 0);
    EXPECT_EQ(liveShells(), 0);
    EXPECT_TRUE(buddy->records.empty());
    EXPECT_EQ(gun->refireTimer, 0.0f);
}

TEST_F(Firearms, APistolBulletPiercesFourCharactersAndHandsEachItsRecord) {
    std::vector<CVictim*> line;
    // The victims stand at z = 5, 10, 15, 20 and 25, all well within the range of 50, so the fifth
    // is spared by the limit on piercing and not by distance.
    for (int i = 0; i < 5; ++i) line.push_back(victimAt(5.0f + 5.0f * float(i)));
    placeAll({line.begin(), line.end()});
    auto* gun = weapon<CGun>();
    gun->ammoType = 5; // flaming: the effect sets the victim alight
    weapontest::CHeardSounds heard;
    ASSERT_EQ(gun->fire(), 1);
    // A new pistol holds 20 rounds, and one shot costs one round however many characters it goes
    // through.
    EXPECT_EQ(gun->ammoCount, 19);
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(line[size_t(i)]->records.size(), 1u) << i;
        const SDamageInfo& d = line[size_t(i)]->records[0];
        // The damage is drawn at random for each victim, so only its bounds of 10 and 15 are
        // checked. It does not shrink from one victim to the next.
        EXPECT_GE(d.amount, 10.0f);
        EXPECT_LE(d.amount, 15.0f);
        EXPECT_EQ(d.bleed, 0.4f);
        // The direction is not a unit vector: its length of 10 also carries the strength of the
        // push.
        EXPECT_NEAR(d.direction.z, 10.0f, 1e-4f);
        EXPECT_NEAR(d.hitPoint.z, -1.0f, 1e-3f) << "the front face, in the victim's frame";
        EXPECT_NEAR(d.hitPoint.y, 1.0f, 1e-3f);
        EXPECT_EQ(d.effect, 5);
        EXPECT_EQ(d.severChance, 0.15f);
        EXPECT_EQ(d.damageKind, 101);
        EXPECT_EQ(d.source, gun);
        EXPECT_EQ(d.sourceCarrier, &mCarrier);
    }
    EXPECT_TRUE(line[4]->records.empty());
    ASSERT_EQ(weapontest::played().size(), 1u);
    EXPECT_EQ(weapontest::played()[0].name, "45.wav");
    EXPECT_EQ(flashes(), 1);
    EXPECT_EQ(liveShells(), 1);
    EXPECT_EQ(gun->refireTimer, 0.333f);
    EXPECT_EQ(gFire.bulletHoleCount, 0) << "the bullet ended in the fourth character";
}

TEST_F(Firearms, GlassStopsOrIsShatteredAndPassedAndAFriendLaterEndsTheBullet) {
    struct SCase {
        int breakable;
        int friendBehind;
        int shattered;
        size_t hits;
        int fired;
    } cases[] = {{0, 0, 0, 0, 1}, {1, 0, 1, 1, 1}, {1, 1, 1, 0, 1}};
    // An unbreakable pane ends the bullet, and the victim behind gets nothing. A breakable one is
    // shattered once and the bullet goes on to hit the victim. With a friend behind, the pane
    // still breaks but the friend gets no record. Since the friend was not the first thing met,
    // fire still returns 1 and the round is spent, unlike the point-blank case.
    for (const SCase& c : cases) {
        auto* glass = make<CTestGlass>();
        glass->breakable = c.breakable;
        glass->setPosition(CVector(0, -2, 8), CVector(0, 0, 0));
        CVictim* behind = victimAt(20.0f);
        behind->friendly = c.friendBehind;
        placeAll({glass, behind});
        auto* gun = weapon<CGun>();
        EXPECT_EQ(gun->fire(), c.fired);
        EXPECT_EQ(glass->shattered, c.shattered);
        EXPECT_EQ(behind->records.size(), c.hits);
        EXPECT_EQ(gun->ammoCount, 19) << "a friend met later ends the bullet, the shot stands";
    }
}

TEST_F(Firearms, TriggersCratesAndFuelCansAreHitAndPassed) {
    CTrigger* damaged = make<CTrigger>();
    damaged->whoTriggers = TRIGGER_BY_DAMAGE;
    CTrigger* bullet = make<CTrigger>();
    bullet->whoTriggers = TRIGGER_BY_BULLET;
    auto* crate = make<CTestCrate>();
    auto* can = make<CTestCan>();
    struct SCase {
        const char* what;
        CMorvexActor* actor;
    } cases[] = {{"damage trigger", damaged},
                 {"bullet trigger", bullet},
                 {"crate", crate},
                 {"fuel can", can}};
    // Each target stands alone at z = 5 with a fresh victim at 20 behind it, so one record on that
    // victim proves that the bullet went on after the hit.
    for (const SCase& c : cases) {
        c.actor->setPosition(CVector(0, 0, 5), CVector(0, 0, 0));
        CVictim* behind = victimAt(20.0f);
        placeAll({c.actor, behind});
        auto* gun = weapon<CGun>();
        weapontest::CConsoleLogged log;
        ASSERT_EQ(gun->fire(), 1) << c.what;
        EXPECT_EQ(behind->records.size(), 1u) << c.what << " is passed";
    }
    // The trigger left untouched below still has 100 hit points; a pistol hit takes 10 to 15,
    // which brings this one under 90. Damage and pendingHit exclude each other here: a damage
    // trigger loses points and gets no flag, a bullet trigger gets the flag and loses none.
    EXPECT_LT(damaged->hitPoints, 90.0f);
    EXPECT_EQ(damaged->pendingHit, 0);
    EXPECT_EQ(bullet->hitPoints, 100.0f) << "not a damage trigger";
    EXPECT_EQ(bullet->pendingHit, 1);
    EXPECT_EQ(crate->done, 1);
    EXPECT_EQ(can->done, 1);
}

TEST_F(Firearms, ShotgunPelletsFallOffWithDistanceAndBlanksOnlyPush) {
    struct SCase {
        const char* what;
        float z; // the victim's front face
        int ammoType;
        float lo, hi; // whole-spray damage bounds
    } cases[] = {{"at the muzzle", -0.9f, 0, 150.0f, 200.0f},
                 {"at the end of the range", 15.4f, 0, 150.0f, 200.0f},
                 {"blanks", -0.9f, 6, 0.0f, 0.0f}};
    for (const SCase& c : cases) {
        CVictim* wide = victimAt(c.z + 1.0f);
        // A box 10 wide and 13 high is meant to catch the whole spray even at the end of the
        // range, so the number of records can stand for the number of pellets.
        wide->localBox = CBoundingBox3D{CVector(-5, -5, -1), CVector(5, 8, 1)};
        placeAll({wide});
        auto* gun = weapon<CShotgun>();
        gun->ammoType = c.ammoType;
        ASSERT_EQ(gun->fire(), 1) << c.what;
        // The pellet count is random between 10 and 15. The spray's damage is shared among the
        // pellets, so the bounds below are divided by the count found here.
        const size_t n = wide->records.size();
        ASSERT_GE(n, 10u) << c.what;
        ASSERT_LE(n, 15u) << c.what;
        for (const SDamageInfo& d : wide->records) {
            // The segment runs from 1.5 behind the muzzle (z = -1) to z = 15.5.
            const float t = (c.z + 1.0f) / 16.5f;
            EXPECT_GE(d.amount, c.lo * (1.0f - t) / float(n) - 1e-3f) << c.what;
            EXPECT_LE(d.amount, c.hi * (1.0f - t) / float(n) + 1e-3f) << c.what;
            // Blanks have damage bounds of zero, yet their records still arrive with a direction
            // of length 10, so the victim is pushed without being hurt.
            EXPECT_NEAR(d.direction.length(), 10.0f, 1e-3f) << c.what;
            EXPECT_EQ(d.damageKind, 101);
        }
        EXPECT_EQ(gun->refireTimer, 0.666f);
    }
}

TEST_F(Firearms, TheElephantGunsRecordAndTheShellsOfThePump) {
    CVictim* v = victimAt(5.0f);
    v->localBox = CBoundingBox3D{CVector(-5, -5, -1), CVector(5, 8, 1)};
    placeAll({v});
    auto* big = weapon<CElephantGun>();
    weapontest::CHeardSounds heard;
    ASSERT_EQ(big->fire(), 1);
    ASSERT_FALSE(v->records.empty());
    // The elephant gun differs from the other firearms in its record: kind 107 instead of 101, and
    // a sever chance of 1 instead of the pistol's 0.15.
    EXPECT_EQ(v->records[0].damageKind, 107);
    EXPECT_EQ(v->records[0].severChance, 1.0f);
    EXPECT_EQ(big->refireTimer, 1.0f);
    EXPECT_EQ(weapontest::played().back().name, "elephantgun.wav");
    // The shell belongs to the pump: it appears only when ejectShell is called, as the cases below
    // do.
    EXPECT_EQ(liveShells(), 0) << "no shell is thrown by the shot";

    struct SCase {
        bool elephant;
        int rounds;
        int shells;
        const char* cock;
    } cases[] = {
        {false, 0, 0, nullptr}, {false, 3, 1, "shotgun-cock.wav"}, {true, 1, 1, "sh-cock.wav"}};
    for (const SCase& c : cases) {
        // Shells and sounds of the case before are cleared, so the counts below belong to this one
        // call.
        gFire.reset();
        weapontest::played().clear();
        CShotgun* gun = c.elephant ? weapon<CElephantGun>() : weapon<CShotgun>();
        gun->ammoCount = c.rounds;
        // With no rounds left there is neither shell nor sound. Otherwise exactly one shell is
        // thrown, whether 3 rounds remain or 1. The call goes through a CShotgun pointer, and the
        // elephant gun still plays its own sound.
        gun->ejectShell();
        EXPECT_EQ(liveShells(), c.shells) << c.rounds;
        if (c.cock) {
            ASSERT_EQ(weapontest::played().size(), 1u);
            EXPECT_EQ(weapontest::played()[0].name, c.cock);
        } else {
            EXPECT_TRUE(weapontest::played().empty());
        }
    }
    // Empty: the click, nothing else.
    auto* empty = weapon<CShotgun>();
    empty->ammoCount = 0;
    weapontest::played().clear();
    EXPECT_EQ(empty->fire(), 0);
    ASSERT_EQ(weapontest::played().size(), 1u);
    EXPECT_EQ(weapontest::played()[0].name, "shotgun-noammo.wav");
}

TEST_F(Firearms, TheSubmachineGunFiresAtMostOneRoundAFrameTenASecond) {
    placeAll({});
    struct SCase {
        float dt;
        int frames, rounds;
    } cases[] = {{0.05f, 10, 5}, {0.2f, 10, 10}};
    for (const SCase& c : cases) {
        gGame->slamDT(c.dt);
        auto* gun = weapon<CTommyGun>();
        gun->ammoCount = 100;
        for (int f = 0; f < c.frames; ++f) {
            // Firing comes before process in each frame, as a held trigger would do it; process
            // then moves the gun's timers on.
            gun->fire();
            gun->process();
        }
        EXPECT_EQ(100 - gun->ammoCount, c.rounds) << c.dt;
        // The guns live until TearDown, so each is put away when its case ends and does not go on
        // firing into the next.
        gun->setWeaponState(WEAPON_STATE_INVENTORY);
    }
}

TEST_F(Firearms, TheSubmachineGunSparesFriendsOnlyInAHerosHands) {
    CVictim* buddy = victimAt(3.0f);
    buddy->friendly = 1;
    placeAll({buddy});
    // The hero is a local and the gun outlives it, so the gun must be given another carrier before
    // the test returns, as happens below.
    weapontest::CTaker hero(&gTypeCStranger);
    auto* gun = weapon<CTommyGun>();
    gun->setCarrier(&hero);
    EXPECT_EQ(gun->fire(), 0);
    EXPECT_EQ(gun->ammoCount, 20);
    EXPECT_TRUE(buddy->records.empty());
    // Clears any wait so that the second shot depends on the carrier alone. The pistol spared a
    // friend even in this NPC's hands; the submachine gun does not.
    gun->refireTimer = 0.0f;
    gun->setCarrier(&mCarrier);
    EXPECT_EQ(gun->fire(), 1);
    EXPECT_EQ(buddy->records.size(), 1u);
    gun->setWeaponState(WEAPON_STATE_INVENTORY);
}

// The loop and the tail on the software device.
class TommySound : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        gSit->init();
        weapontest::writeItemModels();
        weapontest::writeBoxModel("tommygun.kfm");
        querytest::resetWorld(buildWorld);
        for (const char* n : {"m-gun1.wav", "m-gun-t.wav"})
            soundtest::writeSound(n,
                                  soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 60000)));
        clearSoundListForTest();
        fillSoundList();
        startSoftware();
        gGame->slamDT(0.05f);
        gFire.reset();
    }
    void TearDown() override {
        gFire.reset();
        killAllSfx();
        clearSoundListForTest();
        gSit->init();
        CSoundTest::TearDown();
    }
};

// Walks the live sounds and returns the first whose sample has this name, ignoring case, or 0 if
// none does. A sound whose sample information cannot be read is passed over.
SfxHandle playing(const char* name) {
    for (SfxHandle h = firstSfxHandle(); h; h = nextSfxHandle(h)) {
        SampleInfo info;
        if (getSfxSampleInfo(h, &info) && equalFolded(info.name, name)) return h;
    }
    return 0;
}

TEST_F(TommySound, ReleasingPlaysTheTailFromTheLoopAndHolsteringStopsTheLoop) {
    CTommyGun gun;
    gun.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    gun.setCarrier(nullptr);
    gun.ammoCount = 50;
    gun.fire();
    // The loop starts only after both calls: fire asks for the shot, and by the end of process
    // loopSound holds the handle.
    gun.process();
    const SfxHandle loop = gun.loopSound;
    ASSERT_NE(loop, 0u);
    EXPECT_EQ(playing("m-gun1.wav"), loop);
    SfxOptions options;
    ASSERT_EQ(getSfxOptions(loop, &options), 1);
    EXPECT_FLOAT_EQ(options.vol, 2.3f);
    EXPECT_GE(options.freq, 0.9f - 1e-3f);
    EXPECT_LE(options.freq, 1.11111f + 1e-3f);
    // Move the loop to 40% of its length: p = 2.4, the tail starts at 0.4 / 6 of the loop.
    {
        // Passing true leaves the sound lock held so that the slot can be changed in place;
        // unlockSound must follow before the gun is processed again.
        SfxSlot* slot = lookupSfx(loop, true);
        ASSERT_NE(slot, nullptr);
        slot->options.startPos = 0.4 * 60000.0;
        unlockSound();
    }
    // One process without a new fire keeps the loop going, and the second counts as the release.
    // The grace of one frame keeps the sound from breaking up between shots.
    gun.process(); // the trigger still counts as held
    EXPECT_EQ(gun.loopSound, loop);
    gun.process(); // released
    EXPECT_EQ(gun.loopSound, 0u);
    EXPECT_EQ(isSfxPlaying(loop), 0);
    ASSERT_NE(gun.tailSound, 0u);
    ASSERT_EQ(getSfxOptions(gun.tailSound, &options), 1);
    // The loop is treated as six equal parts. At 40% it is at 6 x 0.4 = 2.4 parts; the whole parts
    // are dropped and 0.4 of a part remains, so the tail starts at 60000 x 0.4 / 6 = 4000 samples.
    // The tolerance of 2 allows for rounding.
    EXPECT_NEAR(options.startPos, 60000.0 * 0.4 / 6.0, 2.0);

    gun.fire();
    gun.process();
    const SfxHandle again = gun.loopSound;
    ASSERT_NE(again, 0u);
    // No process follows: changing the state must itself stop the loop and clear the handle, since
    // a gun put away may not be processed again.
    gun.setWeaponState(WEAPON_STATE_INVENTORY);
    EXPECT_EQ(gun.loopSound, 0u);
    EXPECT_EQ(isSfxPlaying(again), 0) << "holstering stops the loop at once";
    // Holds in two situations: a tail is sounding under the handle the gun keeps, or none is
    // sounding and the handle is 0. What it rules out is a tail the gun has lost track of.
    EXPECT_EQ(playing("m-gun-t.wav") == gun.tailSound, true);
}
