// lightgun_test.cpp - the light gun held by a test carrier in a test set (a wall, a pane of
// glass, test characters under the registry records of the classes it hurts): its charge from
// the local hero's battery, the friendly rule, which classes its beam hurts and what hides them,
// the light and its mask after a beam, the cone with its flash, and the hum on the sound tests'
// software device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/crandom.h"
#include "game/game.h"
#include "game/hero.h"
#include "game/herolight.h"
#include "game/herotable.h"
#include "props/glass.h"
#include "scene/filter.h"
#include "sets/set.h"
#include "sets/weather.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "tests/scene/scenerig.h"
#include "tests/sets/querytest.h"
#include "tests/support/soundtest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/firesystem.h"
#include "weapons/lightgun.h"

namespace {

// Twenty frames make one second; the charge and frame counts below depend on it.
constexpr float DT = 0.05f;

using weapontest::CVictim;

// A pane of glass 4 wide and 6 high, 0.2 thick.
class CPane : public CGlass {
public:
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box = CBoundingBox3D{CVector(-2, 0, -0.1f), CVector(2, 6, 0.1f)};
        return box;
    }
    int getCollisionType(SCollisionInfo&) override { return 1; }
};

// The local hero whose inventory's battery the gun draws on.
class CBatteryHero : public CHero {
public:
    SActorType* getActorType() override { return &gTypeCStranger; }
    // The drawn weapon is always reported as 0, whatever is set.
    void setDrawnWeapon(int) override {}
    int getDrawnWeapon() override { return 0; }
};

// A wall at z = 20 from x = 1 to 6 (y -20..20), facing the origin, and a floor below. The
// light's lens of 112 sees about 9 degrees to each side of its axis.
void buildWorld() {
    // The wall is two triangles that share a diagonal. It begins at x = 1, so a beam along the z
    // axis passes it and targets at negative x have open space beyond z = 20.
    const CVector towardWall(0, 0, 1);
    querytest::addFacing(CVector(1, -20, 20), CVector(6, -20, 20), CVector(6, 20, 20), towardWall,
                         3);
    querytest::addFacing(CVector(1, -20, 20), CVector(6, 20, 20), CVector(1, 20, 20), towardWall,
                         3);
    querytest::addFloor(-20.0f, -60.0f, 60.0f, 2);
}

// Replaces the set's actors. The lists are built from gSet.actors, so that has to be filled first.
// An empty vector takes every actor out of the set, which must happen before the actors are
// destroyed.
void placeAll(const std::vector<CMorvexActor*>& actors) {
    gSet.actors.clear();
    for (CMorvexActor* a : actors) gSet.actors.add(a);
    gSet.buildActorLists();
    gSet.buildCollisionList();
    gSet.resetRayQuery();
}

int liveSparks() {
    int n = 0;
    for (const CSpark& s : gFire.sparks) n += s.life > 0;
    return n;
}

class LightGun : public testing::Test {
protected:
    void SetUp() override {
        gSit->init();
        weapontest::writeItemModels();
        weapontest::writeBoxModel("cre.kfm", 1, 0.1f, 0.2f);
        // The mask the light uses in the frame after a beam; a test looks it up by this name in
        // the filter cache.
        testhome::writeFile("art/lgunmask.raw", std::vector<uint8_t>(64 * 64, 40));
        querytest::resetWorld(buildWorld);
        gFire.reset();
        // Advancing empties the laser list, so the counts in a test start from nothing.
        gFire.advance();
        gGame->slamDT(DT);
        setSimRandomSeed(4711);
        grimSrand(4711);
        // A shot sets off a flash in the global weather, so a copy is kept and TearDown puts it
        // back.
        mWeather = gWeather;
        gHeroLight.init();
    }
    void TearDown() override {
        gFire.reset();
        gFire.advance();
        // The set holds plain pointers, so it is emptied before the actors behind them go.
        placeAll({});
        for (CMorvexActor* a : mOwned) destroyActor(a);
        // The hero globals are cleared before the hero is destroyed, so none of them points at a
        // dead actor.
        gLocalHero = nullptr;
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gLocalHeroIndex = -1;
        if (mHero) destroyActor(mHero);
        gWeather = mWeather;
        // The hero light is global too: its flags, filter scale and buffers would carry over into
        // the next test.
        gHeroLight.enabled = 0;
        gHeroLight.effects = 0;
        gHeroLight.setFilterScale(1.0f);
        gHeroLight.freeBuffers();
        gFilterCache.freeAll();
        gSit->init();
    }

    template <typename T>
    T* make() {
        // The fixture owns the actor until TearDown, which frees it through destroyActor; tests
        // use the bare pointer and must not delete it.
        T* actor = new (__FILE__, __LINE__) T();
        mOwned.push_back(actor);
        return actor;
    }
    CVictim* victim(SActorType* record, const CVector& at, int friendly = 0) {
        CVictim* v = make<CVictim>();
        // The record decides which class the gun takes the victim for. The name is copied from it
        // once, so a later change of record leaves the name as it was.
        v->record = record;
        v->friendly = friendly;
        copyString(v->name, sizeof v->name, record->name);
        v->setPosition(at, CVector(0, 0, 0));
        return v;
    }
    // A light gun at the origin aiming along +z, in the carrier's hand.
    CLightGun* gun() {
        auto* g = make<CLightGun>();
        g->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        g->setup();
        g->setCarrier(&mCarrier);
        g->setWeaponState(WEAPON_STATE_HAND);
        return g;
    }
    // Call it at most once in a test: mHero remembers a single hero for TearDown, and a second
    // call would lose the first.
    void makeLocalHero() {
        mHero = new (__FILE__, __LINE__) CBatteryHero();
        gHeroCount = 1;
        gHeros[0] = mHero;
        gLocalHeroIndex = 0;
        gLocalHero = mHero;
    }
    // The spot light as the gun places it, drawn once so that its view is the current one.
    void lightFrame(CLightGun& g) {
        g.placeLight();
        gHeroLight.beginScene(0);
        gHeroLight.endScene();
    }

    std::vector<CMorvexActor*> mOwned;
    // A member and not one of mOwned, so it is still alive when TearDown destroys the guns that
    // point to it.
    weapontest::CTaker mCarrier{&gTypeCNPC};
    CBatteryHero* mHero = nullptr;
    CWeather mWeather;
    scenerig::CScreen mScreen{320, 240, 32};
};

} // namespace

TEST_F(LightGun, TheTableAndTheRegistryRow) {
    auto* g = static_cast<CLightGun*>(createActor("CLightGun"));
    ASSERT_NE(g, nullptr);
    EXPECT_STREQ(g->getTypeName(), "CLightGun");
    EXPECT_STREQ(g->model.modelName, "cre.kfm");
    EXPECT_EQ(g->recoilKind, 0);
    EXPECT_EQ(g->holdType, 2);
    EXPECT_EQ(g->pierces, 0);
    EXPECT_EQ(g->range, 32.0f);
    EXPECT_EQ(g->autoFire, 1);
    EXPECT_EQ(g->canAttachLight, 0);
    EXPECT_EQ(g->bodyMass, 8.0f);
    // A new gun is full. 30 is both where charging stops and what fire() demands.
    EXPECT_EQ(g->charge, 30.0f);
    EXPECT_EQ(g->chargeFraction, 1.0f);
    const float d = g->getDamage();
    EXPECT_GE(d, 150.0f);
    EXPECT_LE(d, 200.0f);
    // With this ammunition type the random 150 to 200 gives way to no damage at all.
    g->ammoType = 6;
    EXPECT_EQ(g->getDamage(), 0.0f);
    destroyActor(g);
}

TEST_F(LightGun, ItChargesFromTheLocalHerosBatteryWhoeverCarriesIt) {
    // At 0.05 a frame, 20 frames add 1 to the charge, and 1 / 30 is shown as 3 percent. 700 frames
    // would add 35 and must stop at 30. The case without a hero has to come first, as the hero
    // stays once made.
    struct SCase {
        const char* what;
        bool hero;
        int frames;
        float charge; // after the frames, from 0
        int percent;
    } cases[] = {{"no local hero", false, 20, 0.0f, 0},
                 {"one second", true, 20, 1.0f, 3},
                 {"clamped at full", true, 700, 30.0f, 100}};
    for (const SCase& c : cases) {
        if (c.hero && !mHero) makeLocalHero();
        CLightGun* g = gun(); // carried by a non-player character
        g->charge = 0.0f;
        for (int f = 0; f < c.frames; ++f) g->process();
        EXPECT_NEAR(g->charge, c.charge, 1e-3f) << c.what;
        EXPECT_EQ(g->ammoCount, c.percent) << c.what;
        // The gun lives on until TearDown, so it is put away and given one more step before the
        // next case makes its own.
        g->setWeaponState(WEAPON_STATE_INVENTORY);
        g->process();
    }
}

TEST_F(LightGun, ItFiresOnlyAtFullChargeAndShowsZeroTheNextFrame) {
    makeLocalHero();
    placeAll({});
    CLightGun* g = gun();
    weapontest::CHeardSounds heard;
    // Just short of full: the refusal must cost no charge and make no sound.
    g->charge = 29.99f;
    EXPECT_EQ(g->fire(), 0);
    EXPECT_EQ(g->charge, 29.99f);
    EXPECT_TRUE(weapontest::played().empty());
    g->charge = 30.0f;
    ASSERT_EQ(g->fire(), 1);
    EXPECT_EQ(g->charge, 0.0f);
    EXPECT_EQ(g->beamLength, 32.0f) << "nothing in front";
    ASSERT_EQ(weapontest::played().size(), 1u);
    EXPECT_EQ(weapontest::played()[0].name, "cre-fire.wav");
    // The hero's battery is already charging the gun again, but 0.05 of 30 is under one percent
    // and shows as 0.
    g->process();
    EXPECT_EQ(g->ammoCount, 0);
    EXPECT_EQ(g->beamShown, 0);
    // The frame after the beam: the lit volume with the gun's mask, and the weather's flash.
    const CMorvexFilter* mask = gFilterCache.findFilter("lgunmask.raw");
    // The mask is read on the next line, so the test has to stop here if the gun never loaded it.
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(gHeroLight.filterKernel, mask->kernel);
    EXPECT_EQ(gHeroLight.effects, 1);
    EXPECT_EQ(gWeather.flashActive, 1);
    EXPECT_FLOAT_EQ(gWeather.flashTimer, 0.1f);
    // The second frame has no beam behind it, so the light goes back to its plain state with
    // another filter.
    g->process();
    EXPECT_EQ(gHeroLight.effects, 0) << "without a beam the volume is off";
    EXPECT_NE(gHeroLight.filterKernel, mask->kernel);
    EXPECT_EQ(gHeroLight.zoom, 112.0f);
    EXPECT_EQ(gHeroLight.farDistance, 32.0f);
}

TEST_F(LightGun, AFriendInFrontVoidsTheShotAndTheChargeStaysFull) {
    CVictim* buddy = victim(&gTypeCBride, CVector(0, -1, 5), 1);
    CVictim* bride = victim(&gTypeCBride, CVector(3, -1, 12));
    // The name was copied from the bride's record, but from here on the buddy counts as a hostage,
    // a class the beam does not hurt. His being friendly is what voids the shot.
    buddy->record = &gTypeCHostage;
    placeAll({buddy, bride});
    CLightGun* g = gun();
    lightFrame(*g);
    weapontest::CHeardSounds heard;
    EXPECT_EQ(g->fire(), 0);
    EXPECT_EQ(g->charge, 30.0f);
    EXPECT_EQ(g->beamShown, 0);
    EXPECT_EQ(g->flashPending, 0);
    EXPECT_TRUE(weapontest::played().empty());
    EXPECT_TRUE(bride->records.empty());
    // The refused shot leaves fire() early, and that way out must restore the ray stack as well.
    EXPECT_EQ(gRaytraceStack.depth, 0) << "the ray state is given back";
}

TEST_F(LightGun, GlassDoesNotHideATargetAndAWallDoes) {
    // Seen from the origin, the target behind glass is crossed at z = 20 near x = -2, inside the
    // pane's -4.5 to -0.5; the one behind the wall near x = 2, inside the wall's 1 to 6. The last
    // stands some 86 degrees off the axis.
    struct SCase {
        const char* what;
        CVector at;
        bool pane;
        size_t hits;
    } cases[] = {{"in the open", CVector(-2, -1, 12), false, 1},
                 {"behind glass", CVector(-2.5f, -1, 25), true, 1},
                 {"behind the wall", CVector(2.5f, -1, 25), false, 0},
                 {"beside the light's view", CVector(30, -1, 2), false, 0}};
    for (const SCase& c : cases) {
        // Each case makes a new victim, so its records start empty, and placeAll drops the
        // previous case's actors from the set.
        CVictim* bride = victim(&gTypeCBride, c.at);
        std::vector<CMorvexActor*> actors{bride};
        if (c.pane) {
            CPane* pane = make<CPane>();
            pane->setPosition(CVector(-2.5f, -2, 20), CVector(0, 0, 0));
            actors.push_back(pane);
        }
        placeAll(actors);
        CLightGun* g = gun();
        lightFrame(*g);
        weapontest::CConsoleLogged log;
        // The shot counts as fired even when it hurts nobody; only the number of records differs.
        ASSERT_EQ(g->fire(), 1) << c.what;
        ASSERT_EQ(bride->records.size(), c.hits) << c.what;
        if (c.hits) {
            const SDamageInfo& d = bride->records[0];
            // A hit through the light's volume carries its own small amount and not the 150 to 200
            // of getDamage, with no bleeding and no push in any direction.
            EXPECT_FLOAT_EQ(d.amount, 0.1f);
            EXPECT_EQ(d.bleed, 0.0f);
            EXPECT_EQ(d.direction.length(), 0.0f);
            EXPECT_EQ(d.damageKind, 108);
            EXPECT_EQ(d.source, g);
            EXPECT_EQ(d.sourceCarrier, &mCarrier);
            EXPECT_NE(log.text().find("CBride in volume\n"), std::string::npos) << c.what;
        }
        EXPECT_EQ(gRaytraceStack.depth, 0);
    }
}

TEST_F(LightGun, WhichClassesTheBeamHurts) {
    // Three of these classes are hurt even while friendly; the ghoul is hurt as a foe and spared
    // as a friend. The hostage and the zombie are not hurt though neither is friendly.
    struct SCase {
        SActorType* record;
        int friendly;
        size_t hits;
    } cases[] = {{&gTypeCBride, 0, 1},       {&gTypeCDraculaBride, 1, 1}, {&gTypeCBatman, 1, 1},
                 {&gTypeCBatCreature, 1, 1}, {&gTypeCGhoul, 0, 1},        {&gTypeCGhoul, 1, 0},
                 {&gTypeCWerewolf, 0, 1},    {&gTypeCTVBat, 1, 0},        {&gTypeCSvetlana, 0, 1},
                 {&gTypeCHostage, 0, 0},     {&gTypeCZombie, 0, 0}};
    for (const SCase& c : cases) {
        // Placed at x = 2, beside the line of fire: a friendly character straight ahead would void
        // the shot, and fire() has to succeed in every case.
        CVictim* v = victim(c.record, CVector(2, -1, 12), c.friendly);
        placeAll({v});
        CLightGun* g = gun();
        lightFrame(*g);
        weapontest::CConsoleLogged log;
        ASSERT_EQ(g->fire(), 1) << c.record->name;
        EXPECT_EQ(v->records.size(), c.hits) << c.record->name << " friendly " << c.friendly;
    }
}

TEST_F(LightGun, TheConeAndOnceAfterAShotItsFlash) {
    CVictim* wall = victim(&gTypeCHostage, CVector(0, -1, 17)); // its front at z = 16
    placeAll({wall});
    CLightGun* g = gun();
    g->traceBullet();
    ASSERT_EQ(gFire.laserCount, 1);
    // The half angle of the cone, about 9.1 degrees or atan(18 / 112), which agrees with the
    // light's lens of 112.
    EXPECT_NEAR(gFire.lasers[0].coneAngle, 0.15935f, 1e-5f);
    EXPECT_EQ(liveSparks(), 0);
    ASSERT_EQ(g->fire(), 1);
    // The muzzle at z = 0.1: from z = -1.4 to 32.1, the front face at 16.
    EXPECT_NEAR(g->beamLength, 17.4f / 33.5f * 32.0f, 1e-2f);
    // Clears the laser of the first trace, so that the next count covers one trace alone.
    gFire.advance();
    g->traceBullet();
    // The plain cone and nine narrower ones inside it, at a tenth to nine tenths of its angle.
    ASSERT_EQ(gFire.laserCount, 10);
    for (int i = 1; i < 10; ++i)
        EXPECT_NEAR(gFire.lasers[i].coneAngle, 0.1f * float(i) * 0.15935f, 1e-5f) << i;
    EXPECT_EQ(liveSparks(), 64);
    // Only live sparks with the fade rate 0x8000 are measured; others count as 0. The steps run
    // from 0 to 63, so the last lies at 63 / 64 of 16.62 past the muzzle, near z = 16.46.
    float farthest = 0.0f;
    for (const CSpark& s : gFire.sparks)
        if (s.life > 0) farthest = std::max(farthest, s.fadeRate == 0x8000 ? s.position.z : 0.0f);
    EXPECT_NEAR(farthest, 0.1f + g->beamLength * 63.0f / 64.0f, 0.02f) << "the last of 64 steps";
    gFire.advance();
    g->traceBullet();
    EXPECT_EQ(gFire.laserCount, 1) << "the flash is drawn once";
}

// The hum on the software device.
class LightGunHum : public soundtest::CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        gSit->init();
        weapontest::writeItemModels();
        weapontest::writeBoxModel("cre.kfm");
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -50.0f, 50.0f, 2); });
        // The file must exist before fillSoundList runs, or the hum would not be in the list.
        soundtest::writeSound("cre-charge.wav",
                              soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 80000)));
        clearSoundListForTest();
        fillSoundList();
        startSoftware();
        gGame->slamDT(DT);
        gFire.reset();
    }
    void TearDown() override {
        gFire.reset();
        // Sounds still playing are stopped before the list they came from is cleared.
        killAllSfx();
        clearSoundListForTest();
        gHeroLight.enabled = 0;
        gSit->init();
        CSoundTest::TearDown();
    }
};

TEST_F(LightGunHum, TheHumRisesWithTheChargeAndHolsteringStopsIt) {
    CLightGun g;
    g.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    g.setWeaponState(WEAPON_STATE_HAND);
    // The gun has no local hero to charge it, so the charge stays where the test puts it.
    g.charge = 15.0f;
    g.process();
    const SfxHandle hum = g.chargeSound;
    ASSERT_NE(hum, 0u);
    SfxOptions options;
    ASSERT_EQ(getSfxOptions(hum, &options), 1);
    // With the charge at fraction f the volume is 2 + f / 2 and the pitch 1 + f: half full gives
    // 2.25 and 1.5, full gives 2.5 and 2.0.
    EXPECT_FLOAT_EQ(options.vol, 2.25f);
    EXPECT_FLOAT_EQ(options.freq, 1.5f);
    g.charge = 30.0f;
    g.process();
    // The new volume and pitch go to the sound already playing; a restart would show as another
    // handle.
    EXPECT_EQ(g.chargeSound, hum) << "the playing hum is kept";
    ASSERT_EQ(getSfxOptions(hum, &options), 1);
    EXPECT_FLOAT_EQ(options.vol, 2.5f);
    EXPECT_FLOAT_EQ(options.freq, 2.0f);
    g.setWeaponState(WEAPON_STATE_INVENTORY);
    g.process();
    EXPECT_EQ(g.chargeSound, 0u);
    EXPECT_EQ(isSfxPlaying(hum), 0) << "holstered: the hum stops at once";
}
