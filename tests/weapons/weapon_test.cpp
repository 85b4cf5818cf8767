// weapon_test.cpp - the weapon base: firing and readiness, the pick-up answers of a weapon that
// tumbles, rests, hangs or is carried, the drop that starts the tumbling, the stored block by
// version, the editor sheet, the flashlight on the muzzle and the aiming laser.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "actors/mission.h"
#include "actors/propertylist.h"
#include "foundation/strutil.h"
#include "game/game.h"
#include "game/herolight.h"
#include "game/herotable.h"
#include "sets/collision.h"
#include "sets/set.h"
#include "tests/actors/missiontest.h"
#include "tests/actors/widget.h"
#include "tests/sets/querytest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firesystem.h"
#include "weapons/weapon.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using weapontest::CTaker;

// The weapon base alone, answering the pistol's record (the class of a weapon block).
class CBaseGun : public CWeapon {
public:
    SActorType* getActorType() override { return &gTypeCGun; }
};

// A weapon that counts the state changes made through its operation.
class CCountingGun : public CBaseGun {
public:
    // Counts and then passes the call on, so the state still changes. Tests that write weaponState
    // directly are not counted, which shows whether an operation went through this virtual method.
    void setWeaponState(int state) override {
        ++stateCalls;
        CBaseGun::setWeaponState(state);
    }
    int stateCalls = 0;
};

// Each test starts with an empty laser list and a floor at y = -20, which is what falling weapons
// and downward beams can meet.
class Weapon : public testing::Test {
protected:
    void SetUp() override {
        gSit->init();
        weapontest::writeItemModels();
        querytest::resetWorld([] { querytest::addFloor(-20.0f, -60.0f, 60.0f, 2); });
        gFire.reset();
        gFire.advance();
    }
    void TearDown() override {
        // The type versions are global. Putting them back here keeps an old version from reaching
        // the next test, whatever way this one ended.
        useCurrentTypeVersions();
        gFire.reset();
        gFire.advance();
        gSet.resetRayQuery();
        gSit->init();
    }
};

// The block's text without the lines of the named properties, each replaced by `with` (when
// given) for the first of them.
std::string withoutLines(const std::string& text, std::initializer_list<const char*> names,
                         const std::string& with = "") {
    std::istringstream in(text);
    std::string line, out;
    bool replaced = false;
    while (std::getline(in, line)) {
        bool drop = false;
        // A property is known by the comment after its value, matched from its beginning, so a
        // given name also drops properties whose longer names start with it.
        for (const char* n : names)
            if (line.find(std::string("// ") + n) != std::string::npos) drop = true;
        // The replacement goes in where the first dropped line stood, because a block is read in
        // order. Later dropped lines just vanish.
        if (drop && !replaced && !with.empty()) {
            out += with + "\n";
            replaced = true;
        }
        if (!drop) out += line + "\n";
    }
    return out;
}

} // namespace

TEST_F(Weapon, FiringTakesARoundOnlyWhenOneIsLeftAndReadinessNeedsAZeroTimer) {
    // A count of zero or less fires nothing and is not lowered further, so -3 stays -3. Firing
    // does not ask for the timer: 1e-7 still fires but is not ready, as only a timer equal to zero
    // is. -0.0 compares equal to 0 and counts as ready.
    struct SCase {
        int32_t rounds;
        float timer;
        int fired, left, ready;
    } cases[] = {
        {0, 0.0f, 0, 0, 1},
        {-3, 0.0f, 0, -3, 1},
        {1, 1e-7f, 1, 0, 0},
        {20, -0.0f, 1, 19, 1},
    };
    for (const SCase& c : cases) {
        CBaseGun gun;
        gun.ammoCount = c.rounds;
        gun.refireTimer = c.timer;
        EXPECT_EQ(gun.fire(), c.fired) << c.rounds;
        EXPECT_EQ(gun.ammoCount, c.left) << c.rounds;
        // Asked after the shot, so this also shows that the base's fire() does not wind up the
        // refire timer itself.
        EXPECT_EQ(gun.isReady(), c.ready) << c.timer;
        EXPECT_EQ(gun.getDamage(), 0.0f);
    }
    // The timer runs down to exactly 0 with the frames.
    CBaseGun gun;
    // Less than one frame of about 0.0167 s, so the subtraction would go below zero; the timer has
    // to stop at 0 or the weapon would never be ready.
    gun.refireTimer = 0.01f;
    gGame->slamDT(1.0f / 60.0f);
    gun.process();
    EXPECT_EQ(gun.refireTimer, 0.0f);
    EXPECT_EQ(gun.isReady(), 1);
}

// The answer depends on who asks: for a weapon in a hand the hero gets 2, the gangster 3 and any
// other taker here 0. A carrier or, for a lying weapon, a tumbling body turns everyone away.
TEST_F(Weapon, PickUpKindsFollowTheStateTheBodyAndTheTaker) {
    CTaker hero(&gTypeCStranger), gangster(&gTypeCIcePick), other(&gTypeCNPC);
    struct SCase {
        const char* what;
        int state;
        bool tumbling, carried;
        int forHero, forGangster, forOther;
    } cases[] = {
        {"tumbling", WEAPON_STATE_LYING, true, false, 0, 0, 0},
        {"at rest", WEAPON_STATE_LYING, false, false, 2, 3, 3},
        {"on a hook", WEAPON_STATE_HOOK, false, false, 2, 3, 3},
        {"in a hand", WEAPON_STATE_HAND, false, false, 2, 3, 0},
        {"fast in a hand", WEAPON_STATE_HAND, true, false, 2, 3, 0},
        {"carried", WEAPON_STATE_LYING, false, true, 0, 0, 0},
    };
    for (const SCase& c : cases) {
        CBaseGun gun;
        gun.weaponState = c.state;
        gun.body.awake = 1;
        // The two speeds lie on either side of the limit. (0.4, 0, 0.31) has length 0.506 and
        // tumbles, while (0.3, 0, 0.4) has length 0.5 and counts as at rest. The speed matters
        // only in the lying state, as the fast weapon in a hand shows.
        gun.body.velocity = c.tumbling ? CVector(0.4f, 0.0f, 0.31f) : CVector(0.3f, 0.0f, 0.4f);
        // The state stays lying in this case, so the carrier alone makes the answer 0.
        if (c.carried) gun.setCarrier(&other);
        EXPECT_EQ(gun.getPickupType(&hero), c.forHero) << c.what;
        EXPECT_EQ(gun.getPickupType(&gangster), c.forGangster) << c.what;
        EXPECT_EQ(gun.getPickupType(&other), c.forOther) << c.what;
    }
    CBaseGun gun;
    SCollisionInfo shape;
    EXPECT_EQ(gun.getCollisionType(shape), 0);
    EXPECT_EQ(gun.collisionExempt, 1);
}

TEST_F(Weapon, ADropRebuildsTheBodyAndTumblesForFiveSeconds) {
    CTaker hero(&gTypeCStranger);
    struct SCase {
        bool withVelocity;
        float speed;
    } cases[] = {{false, 0.0f}, {true, 3.0f}};
    for (const SCase& c : cases) {
        CCountingGun gun;
        gun.setPosition(CVector(2, 10, 3), CVector(0, 0.5f, 0));
        gun.setup();
        gun.weaponState = WEAPON_STATE_HAND;
        gun.setCarrier(&hero);
        // Put to sleep first, so that the body found awake below was woken by the drop.
        gun.body.awake = 0;
        const CVector v(0, 0, c.speed);
        // A null velocity drops the weapon from rest; otherwise the body takes the one given.
        gun.dropAt(c.withVelocity ? &v : nullptr);
        EXPECT_EQ(gun.getCarrier(), nullptr);
        // One call means that the drop changes the state through the virtual method and not by
        // writing the field.
        EXPECT_EQ(gun.stateCalls, 1);
        EXPECT_EQ(gun.weaponState, WEAPON_STATE_LYING);
        EXPECT_EQ(gun.simTimer, WEAPON_DROP_TIME);
        EXPECT_EQ(gun.body.awake, 1);
        // The body is the model's frame-0 box (1 x 1 x 1, centre 0.5 up) at the pose.
        EXPECT_FLOAT_EQ(gun.body.position.y, 10.5f);
        EXPECT_FLOAT_EQ(gun.body.size.x, 1.0f);
        EXPECT_EQ(gun.body.velocity.z, c.speed);
        // It falls while its timer runs, and stops with it.
        gGame->slamDT(0.1f);
        gun.process();
        EXPECT_LT(gun.location.y, 10.5f);
        EXPECT_FLOAT_EQ(gun.simTimer, 4.9f);
        // Less than the frame of 0.1 s, so this step is the last one that moves the weapon and the
        // timer ends at exactly 0.
        gun.simTimer = 0.05f;
        gun.process();
        EXPECT_EQ(gun.simTimer, 0.0f);
        const float rested = gun.location.y;
        // With the timer at 0 a further frame must leave the height exactly as it was.
        gun.process();
        EXPECT_EQ(gun.location.y, rested);
    }
    // An unbound model or a dead actor keeps the body as it is.
    CBaseGun unbound;
    // setup() was not called, so there is no model to take a box from and the body stays asleep.
    unbound.resetBody();
    EXPECT_EQ(unbound.body.awake, 0);
    // A deleted carrier drops the weapon.
    CBaseGun held;
    held.setup();
    held.setCarrier(&hero);
    // Called directly, as the hero here lives on to the end of the test. The weapon must forget
    // the pointer and start its full drop time, the same as after dropAt().
    held.actorDeleted(&hero);
    EXPECT_EQ(held.getCarrier(), nullptr);
    EXPECT_EQ(held.simTimer, WEAPON_DROP_TIME);
}

// The first half saves, loads and saves again. The second half cuts the saved text down to what
// older versions held and loads it with the matching version number.
TEST_F(Weapon, TheStoredBlockRoundTripsAndOlderVersionsKeepTheDefaults) {
    CBaseGun gun;
    copyString(gun.name, sizeof gun.name, "pistol");
    gun.weaponState = WEAPON_STATE_HOOK;
    gun.ammoCount = 7;
    gun.ammoType = 3;
    gun.simTimer = 2.5f;
    const std::string text = widgettest::saveText(gun);
    // The current version no longer writes this property; only blocks of an older version contain
    // it.
    EXPECT_EQ(text.find("descriptiveName"), std::string::npos);
    CBaseGun back;
    widgettest::loadText(back, text);
    EXPECT_EQ(back.weaponState, WEAPON_STATE_HOOK);
    EXPECT_EQ(back.ammoCount, 7);
    EXPECT_EQ(back.ammoType, 3);
    EXPECT_EQ(back.simTimer, 2.5f);
    // Comparing the whole text also covers the fields not checked one by one above, such as the
    // name.
    EXPECT_EQ(widgettest::saveText(back), text);

    // Up to version 6 no timer is stored, so it comes back as 0 and not as the 2.5 that was saved.
    // Version 2 lacks all five fields and ends with the defaults: 20 rounds, lying around, timer
    // 0.
    struct SCase {
        int32_t version;
        std::string text;
        int32_t rounds, state;
        float timer;
    } cases[] = {
        // Version 5: a descriptive name where the timer is now, read and dropped.
        {5, withoutLines(text, {"simTimer"}, "\t\"Old pistol\"    // descriptiveName !LOCALIZE!"),
         7, WEAPON_STATE_HOOK, 0.0f},
        {6, withoutLines(text, {"simTimer"}), 7, WEAPON_STATE_HOOK, 0.0f},
        {2,
         withoutLines(text, {"carriedByActor", "weaponState", "ammoCount", "ammoType", "simTimer"}),
         20, WEAPON_STATE_LYING, 0.0f},
    };
    for (const SCase& c : cases) {
        // The loader goes by this global number, not by the text, so text and version have to be
        // paired correctly in the table.
        gVersionCWeapon = c.version;
        CBaseGun old;
        widgettest::loadText(old, c.text);
        // Back to the current versions before saving, so that the old block is written out in the
        // new layout.
        useCurrentTypeVersions();
        EXPECT_EQ(old.ammoCount, c.rounds) << c.version;
        EXPECT_EQ(old.weaponState, c.state) << c.version;
        EXPECT_EQ(old.simTimer, c.timer) << c.version;
        EXPECT_EQ(widgettest::saveText(old).find("descriptiveName"), std::string::npos);
    }
}

// The weapon's rows come at the end of the list, so they are found by counting back from it. A
// state outside the known ones, such as 7, shows question marks instead of failing.
TEST_F(Weapon, TheEditorSheetShowsTheTimerOnlyWhileTheWeaponLiesAround) {
    struct SCase {
        int32_t state;
        const char* label;
        bool timer;
    } cases[] = {
        {0, "Lying Around", true}, {1, "In Inventory", false}, {2, "In Hand", false},
        {3, "On Hook", false},     {7, "??????", false},
    };
    for (const SCase& c : cases) {
        CBaseGun gun;
        gun.weaponState = c.state;
        CActorPropertyList list;
        gun.buildPropertyList(&list);
        const CActorProperty& last = list.entries[list.count - 1];
        // The timer row, when shown, is last and pushes the state row to second from the end.
        const CActorProperty& state = list.entries[list.count - (c.timer ? 2 : 1)];
        EXPECT_STREQ(state.name, "Weapon state");
        char shown[PROPERTY_VALUE_SIZE];
        // The cast is allowed because the list itself is not const; only the reference to its
        // entry is.
        const_cast<CActorProperty&>(state).formatValue(&gun, shown);
        EXPECT_STREQ(shown, c.label);
        EXPECT_EQ(std::string(last.name) == "Sim timer", c.timer) << c.state;
        // The row just before the state is still the model file, so no other row has come in
        // between.
        EXPECT_STREQ(list.entries[list.count - (c.timer ? 3 : 2)].name, "Model file (.kfm)");
    }
}

TEST_F(Weapon, TheFlashlightDimsBelowFifteenPercentOfCharge) {
    missiontest::CTestHero* hero = new (__FILE__, __LINE__) missiontest::CTestHero();
    // From 15 up the scale is 1; below that it is the charge divided by 15, so 7.5 gives 0.5 and
    // an empty battery gives 0.
    struct SCase {
        float charge, scale;
    } cases[] = {{100.0f, 1.0f}, {15.0f, 1.0f}, {7.5f, 0.5f}, {0.0f, 0.0f}};
    for (const SCase& c : cases) {
        CBaseGun gun;
        gun.setPosition(CVector(1, 2, 3), CVector(0.1f, 0.2f, 0.0f));
        gun.setCarrier(hero);
        hero->inventory.batteryStrength = c.charge;
        gun.flashMuzzleLight();
        EXPECT_FLOAT_EQ(gHeroLight.scale, c.scale) << c.charge;
        EXPECT_EQ(gHeroLight.enabled, 1);
        EXPECT_EQ(gHeroLight.zoom, 32.0f);
        EXPECT_EQ(gHeroLight.farDistance, 32.0f);
        // At the muzzle (0, top 1, front 0.5) turned with the gun, aimed 20 degrees lower.
        CVector muzzle;
        gun.localToWorld(muzzle, CVector(0, 1, 0.5f));
        EXPECT_EQ(gHeroLight.position.y, muzzle.y);
        CMatrix aim;
        // 0.3490658 is 20 degrees in radians. It is added to the pitch of 0.1 because a positive
        // pitch points down; the yaw stays the gun's own.
        aim.setRotation(CVector(0.1f + 0.3490658f, 0.2f, 0.0f));
        EXPECT_FLOAT_EQ(gHeroLight.orientation.column(2).y, aim.column(2).y);
    }
    // Carried by another actor the light is full.
    CTaker npc(&gTypeCNPC);
    // This carrier is no hero and has no battery to ask, so no dimming applies.
    CBaseGun gun;
    gun.setCarrier(&npc);
    gun.flashMuzzleLight();
    EXPECT_EQ(gHeroLight.scale, 1.0f);
    // The light is a global, so it is switched off here and not left burning for later tests.
    gHeroLight.enabled = 0;
    gHeroLight.effects = 0;
    destroyActor(hero);
    // The hero is destroyed, so the global pointer must not go on naming it.
    gLocalHero = nullptr;
}

TEST_F(Weapon, TheAimingLaserRunsFromTheMuzzleAndChecksFriendsForAHero) {
    missiontest::CTestHero* hero = new (__FILE__, __LINE__) missiontest::CTestHero();
    CTaker npc(&gTypeCNPC);
    // A friendly character below the gun, above the floor.
    class CFriend : public querytest::CShapeActor {
    public:
        int isFriendly() override { return 1; }
    };
    std::unique_ptr<CFriend, querytest::SActorDeleter> buddy(new (__FILE__, __LINE__) CFriend);
    buddy->setPosition(CVector(0, -10, 0), CVector(0, 0, 0));
    // The floor lies at y = -20. The friend at y = -10 reaches up to -2 and stops the beam there
    // for every carrier, but only the hero's laser changes colour.
    struct SCase {
        CMorvexActor* carrier;
        bool friendThere;
        float endY;
        int green;
    } cases[] = {{hero, false, -20.0f, 0},
                 {hero, true, -2.0f, 255},
                 {&npc, true, -2.0f, 0},
                 {nullptr, true, -2.0f, 0}};
    for (const SCase& c : cases) {
        if (c.friendThere)
            querytest::place({buddy.get()});
        else
            querytest::place({});
        // Empties the laser list, so that each case finds exactly its own beam at index 0.
        gFire.advance();
        CBaseGun gun;
        // A pitch of a quarter turn brings the gun's forward direction from +z to straight down.
        // The range of 50 set next is more than enough to reach the floor.
        gun.setPosition(CVector(0, 0, 0), CVector(1.5707963f, 0, 0)); // pointing down
        gun.range = 50.0f;
        gun.laserRed = 10;
        gun.laserBlue = 200;
        gun.setCarrier(c.carrier);
        gun.traceBullet();
        ASSERT_EQ(gFire.laserCount, 1);
        const CLaserBeam& beam = gFire.lasers[0];
        EXPECT_FLOAT_EQ(beam.end.y, c.endY); // the floor or the friend's top
        // A friend hit replaces the gun's colour (10, 0, 200) with yellow (255, 255, 0). The beam
        // stores each part times 128, so a green of 255 becomes 32640.
        EXPECT_EQ(beam.red, (c.green ? 255 : 10) * 128);
        EXPECT_EQ(beam.green, c.green * 128);
        EXPECT_EQ(beam.blue, (c.green ? 0 : 200) * 128);
        EXPECT_EQ(beam.spotIntensity, 1.0f);
        EXPECT_EQ(gSet.laserParams[0], 1); // kind 1
        EXPECT_EQ(gSet.ignoreCount, 0);    // the query is reset afterwards
    }
    // The friend is taken out of the set before the unique_ptr deletes it at the end of the test,
    // so the set keeps no pointer to it.
    querytest::place({});
    destroyActor(hero);
}
