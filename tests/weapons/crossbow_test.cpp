// crossbow_test.cpp - the crossbow held by a test carrier: the tip flame that burns only while
// it is in hand, loaded with flaming bolts and ready; the bolt's record, the friendly rule, and
// the stake it leaves in the floor or a crate.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "game/game.h"
#include "props/crate.h"
#include "sets/set.h"
#include "tests/sets/querytest.h"
#include "tests/weapons/effecttest.h"
#include "tests/weapons/weapontest.h"
#include "weapons/crossbow.h"
#include "weapons/firesystem.h"

namespace {

// A crossbow is put through its paces against a hand-built set: a shared carrier holds it,
// placeAll decides which actors its shots can meet, and the results are read back from the bow,
// the victims' records and gFire's stake count. Time passes only through bow.process(), 0.05 s a
// call, so a test that skips those calls must zero the refire timer itself before it shoots again.
// Each test fills or empties the set before its first shot, and the set must let go of test-local
// actors before they are destroyed.
constexpr float DT = 0.05f;

using weapontest::CVictim;

// A crate that counts its explosions.
class CTestCrate : public CCrate {
public:
    // Counting in place of the crate's own explosion lets the last test show that a bolt stuck in
    // a crate does not set it off.
    void explode() override { ++explosions; }
    int explosions = 0;
};

using VictimPtr = std::unique_ptr<CVictim, querytest::SActorDeleter>;
// The actors are made with the file-and-line form of new, so unique_ptr hands them to destroyActor
// instead of using a plain delete.
struct SCrateDeleter {
    void operator()(CMorvexActor* actor) const { destroyActor(actor); }
};

// Replaces everything in the set. The actor and collision lists are rebuilt after the adds because
// they derive from gSet.actors, and the ray query is reset last so that no shot is tested against
// the former actors. An empty vector just drops all pointers.
void placeAll(const std::vector<CMorvexActor*>& actors) {
    gSet.actors.clear();
    for (CMorvexActor* a : actors) gSet.actors.add(a);
    gSet.buildActorLists();
    gSet.buildCollisionList();
    gSet.resetRayQuery();
}

class Crossbow : public testing::Test {
protected:
    void SetUp() override {
        gSit->init();
        weapontest::writeItemModels();
        weapontest::writeBoxModel("crossbow.kfm");
        chartest::writeModel("Bip01 head");
        effecttest::bindFireModels();
        querytest::resetWorld([] { querytest::addFloor(-10.0f, -60.0f, 60.0f, 7); });
        gFire.reset();
        gGame->slamDT(DT);
        // The damage of a bolt varies within a range, so a fixed seed keeps the runs alike.
        setSimRandomSeed(8);
    }
    void TearDown() override {
        placeAll({});
        gFire.reset();
        gSit->init();
    }
    // A flaming crossbow in the carrier's hand at the origin aiming along +z.
    CCrossbow* held(CCrossbow& bow) {
        bow.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        bow.setCarrier(&mCarrier);
        bow.setWeaponState(WEAPON_STATE_HAND);
        bow.ammoType = 5;
        return &bow;
    }
    // A fixture member outlives the bows, which are locals of the test bodies, so a bow's carrier
    // pointer stays valid until the bow is gone.
    weapontest::CTaker mCarrier{&gTypeCNPC};
};

} // namespace

TEST_F(Crossbow, TheTipFlameBurnsOnlyInHandLoadedWithFlamingBoltsAndReady) {
    placeAll({});
    struct SCase {
        const char* what;
        int state, rounds, type;
        int lit;
    } cases[] = {
        {"in hand", WEAPON_STATE_HAND, 3, 5, 1},     {"lying around", WEAPON_STATE_LYING, 3, 5, 0},
        {"stored", WEAPON_STATE_INVENTORY, 3, 5, 0}, {"on a hook", WEAPON_STATE_HOOK, 3, 5, 0},
        {"plain bolts", WEAPON_STATE_HAND, 3, 0, 0}, {"empty", WEAPON_STATE_HAND, 0, 5, 0}};
    for (const SCase& c : cases) {
        // A new bow for each row keeps a lit flame from carrying over to the next; only the first
        // row meets all three conditions.
        CCrossbow bow;
        bow.weaponState = c.state;
        bow.ammoCount = c.rounds;
        bow.ammoType = c.type;
        bow.process();
        EXPECT_EQ(bow.flameLit, c.lit) << c.what;
        EXPECT_EQ(bow.drawLate, c.lit) << c.what;
        EXPECT_EQ(bow.renderTransparent(), c.lit) << c.what;
    }
}

TEST_F(Crossbow, AShotPutsTheFlameOutUntilTheReloadIsOverAndTheLastBoltLeavesItOut) {
    placeAll({});
    CCrossbow bow;
    held(bow)->ammoCount = 2;
    bow.process();
    EXPECT_EQ(bow.flameLit, 1);
    EXPECT_NEAR(bow.flame.location.y, 1.0f, 1e-4f) << "at the muzzle";
    weapontest::CHeardSounds heard;
    ASSERT_EQ(bow.fire(), 1);
    EXPECT_EQ(bow.refireTimer, 0.666f);
    ASSERT_EQ(weapontest::played().size(), 1u);
    EXPECT_EQ(weapontest::played()[0].name, "bow-!.wav");
    int frames = 0;
    // The call in the loop's head counts as the first frame. After 13 calls 0.65 s have passed,
    // short of 0.666, and the 14th reaches 0.70 and relights the tip. The limit of 100 ends the
    // loop if the flame never returns.
    for (bow.process(); !bow.flameLit && frames < 100; bow.process()) ++frames;
    EXPECT_EQ(frames, 13) << "0.666 s at 0.05 s a frame";
    ASSERT_EQ(bow.fire(), 1);
    // 30 frames are 1.5 s, well past the reload, so it is the empty magazine that keeps the flame
    // out.
    for (int i = 0; i < 30; ++i) bow.process();
    EXPECT_EQ(bow.ammoCount, 0);
    EXPECT_EQ(bow.flameLit, 0);
    weapontest::played().clear();
    EXPECT_EQ(bow.fire(), 0);
    EXPECT_TRUE(weapontest::played().empty()) << "an empty crossbow makes no sound";
}

TEST_F(Crossbow, ABoltHurtsOneCharacterAndStopsOrSticksInTheFloorOrACrate) {
    VictimPtr first(new (__FILE__, __LINE__) CVictim());
    first->setPosition(CVector(0, 0, 5), CVector(0, 0, 0));
    VictimPtr second(new (__FILE__, __LINE__) CVictim());
    second->setPosition(CVector(0, 0, 10), CVector(0, 0, 0));
    placeAll({first.get(), second.get()});
    CCrossbow bow;
    held(bow);
    ASSERT_EQ(bow.fire(), 1);
    ASSERT_EQ(first->records.size(), 1u);
    EXPECT_TRUE(second->records.empty()) << "a bolt does not pierce";
    const SDamageInfo& d = first->records[0];
    EXPECT_EQ(d.damageKind, 104);
    EXPECT_EQ(d.severChance, 0.15f);
    EXPECT_EQ(d.effect, 5);
    EXPECT_EQ(d.bleed, 0.4f);
    EXPECT_EQ(d.source, &bow);
    EXPECT_EQ(d.sourceCarrier, &mCarrier);
    EXPECT_GE(d.amount, 10.0f);
    EXPECT_LE(d.amount, 15.0f);
    EXPECT_EQ(gFire.stakeCount, 0);

    // A friend met first: the round comes back.
    first->friendly = 1;
    // Nothing calls process() here, so the timer from the last shot would still block this one and
    // hide the friendly rule.
    bow.refireTimer = 0.0f;
    const int32_t rounds = bow.ammoCount;
    EXPECT_EQ(bow.fire(), 0);
    EXPECT_EQ(bow.ammoCount, rounds);
    placeAll({});

    // Down into the floor, then into a crate.
    std::unique_ptr<CTestCrate, SCrateDeleter> crate(new (__FILE__, __LINE__) CTestCrate());
    crate->setPosition(CVector(0, -2, 20), CVector(0, 0, 0));
    for (bool intoCrate : {false, true}) {
        // Emptying the fire system each turn makes the expected stake count 1 for the crate as
        // well as for the floor.
        gFire.reset();
        placeAll({});
        if (intoCrate) placeAll({crate.get()});
        bow.refireTimer = 0.0f;
        // A pitch of 1.2 radians meets the floor, 10 below, about 10 / tan(1.2) = 3.9 units ahead;
        // the level shot flies on to the crate at z 20.
        bow.setPosition(CVector(0, 0, 0), intoCrate ? CVector(0, 0, 0) : CVector(1.2f, 0, 0));
        ASSERT_EQ(bow.fire(), 1);
        EXPECT_EQ(gFire.stakeCount, 1) << intoCrate;
    }
    EXPECT_EQ(crate->explosions, 0);
    // The crate dies when this body ends, before TearDown runs, so the set has to forget it here.
    placeAll({});
}
