// baron_test.cpp - the summoned phantom and his weapon on a rig: drawing the weapon makes and
// places him once, firing never uses rounds, readiness by his motion, the lightning attack ahead
// and to the side, hits that change nothing, the fatal draw without a carrier and the deleted
// served actor.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/baron.h"
#include "characters/haystack.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/enemy.h"
#include "sound/sound.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"
#include "tests/characters/heroesrig.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using heroesrig::fillSetLists;

bool played(const std::string& sound) { return heroesrig::timesPlayed(sound) > 0; }

// A monster that records what it is handed.
class CFoe : public CEnemy {
public:
    SActorType* getActorType() override { return &gTypeCZombie; }
    // Stores the damage without passing it on to CEnemy, so a hit has no further effect here and
    // the test can read exactly what arrived.
    void takeDamage(SDamageInfo& damage) override { records.push_back(damage); }
    std::vector<SDamageInfo> records;
};

class Baron : public testing::Test {
protected:
    // The order matters: the rig's files are written before the actors that use them are set up,
    // and the weapon gets its carrier after both are in the mission. Tests start with the weapon
    // not yet drawn.
    void SetUp() override {
        heroesrig::start();
        heroesrig::writeBaron();
        heroesrig::writeRig("haystack", {"STAND", "forward", "backward", "fast", "attack",
                                         "appear1", "appear", "leave"});
        carrier = new (__FILE__, __LINE__) CHaystack();
        copyString(carrier->name, sizeof carrier->name, "carrier");
        carrier->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        gSit->addActor(carrier);
        carrier->setup();
        carrier->controlType = 0;
        gHeros[0] = carrier;
        gHeroCount = 1;
        weapon = new (__FILE__, __LINE__) CBaronWeapon();
        copyString(weapon->name, sizeof weapon->name, "summoner");
        gSit->addActor(weapon);
        weapon->setup();
        weapon->setCarrier(carrier);
        // Comes last so that the lists see the actors added above. A test that adds a target or
        // deletes the carrier calls it again.
        fillSetLists();
    }
    void TearDown() override { heroesrig::finish(); }
    // Counts the phantoms in the mission's own actor list, so a second one would be noticed even
    // if the weapon's pointer did not show it.
    int barons() const {
        int n = 0;
        for (CMorvexActor* a = gSit->firstActor; a; a = a->next)
            n += actorCast(a, gTypeCBaron.hash) ? 1 : 0;
        return n;
    }
    CHaystack* carrier = nullptr;
    CBaronWeapon* weapon = nullptr;
};

TEST_F(Baron, DrawingTheWeaponMakesHimOnceBehindTheCarrier) {
    weapon->setWeaponState(WEAPON_STATE_HAND);
    CBaron* baron = weapon->baron;
    ASSERT_NE(baron, nullptr);
    EXPECT_EQ(barons(), 1);
    EXPECT_NE(baron->name[0], 0);
    EXPECT_EQ(baron->servedActor, carrier);
    EXPECT_NEAR(baron->location.x, 0.0f, 1e-4f);
    // At angle 0 the carrier faces +z, so behind him is the negative z side.
    EXPECT_NEAR(baron->location.z, -BARON_BEHIND, 1e-4f);
    EXPECT_EQ(baron->modelInstance.desiredState, BARON_STATE_APPEAR);
    EXPECT_EQ(baron->summoned, 1);
    // Drawn again while he serves: he stays where he is.
    carrier->setPosition(CVector(5, 0, 5), CVector(0, 1.0f, 0));
    // The carrier has moved and turned since, so a phantom placed anew would show up in the
    // position check below.
    weapon->setWeaponState(WEAPON_STATE_HAND);
    EXPECT_EQ(barons(), 1);
    EXPECT_NEAR(baron->location.z, -BARON_BEHIND, 1e-4f);
    // Put away: he leaves.
    weapon->setWeaponState(WEAPON_STATE_INVENTORY);
    EXPECT_EQ(baron->servedActor, nullptr);
    EXPECT_EQ(baron->modelInstance.desiredState, BARON_STATE_LEAVE);
}

TEST_F(Baron, FiringUsesNoRoundsAndHeIsNotReadyWhileAttackingOrAppearing) {
    const int32_t rounds = weapon->ammoCount;
    // The weapon was never drawn in this test, so he must exist by the time fire() returns.
    EXPECT_EQ(weapon->fire(), 1);
    EXPECT_EQ(weapon->ammoCount, rounds);
    CBaron* baron = weapon->baron;
    ASSERT_NE(baron, nullptr);
    EXPECT_EQ(weapon->isReady(), 0); // the fire switch is pressed
    // process() would take the press back, but it is not run here. The switch is cleared by hand
    // so that his motion alone decides in the loop.
    baron->controls.fire = 0;
    for (int32_t state = 0; state <= 7; ++state) {
        SCOPED_TRACE(state);
        baron->modelInstance.setMotion(state, 0.0f);
        // Motions 0 to 3 leave him ready, 4 to 7 do not.
        EXPECT_EQ(weapon->isReady(), state <= 3 ? 1 : 0);
    }
}

TEST_F(Baron, TheTargetAheadGetsHandBoltsTheOneBesideASkyBoltAndBothTheShock) {
    struct SCase {
        const char* what;
        CVector at;
        bool hands;
    };
    const SCase cases[] = {{"ahead", CVector(0, 0, 8), true}, {"at 90", CVector(8, 0, 0), false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Bolts, craters and sounds are counted per case, so what the previous case left is wiped
        // first.
        gFire.reset();
        heroesrig::sPlayed.clear();
        CBaron* baron = weapon->findOrMakeBaron();
        // He is put at the origin facing +z each time, which makes (0, 0, 8) straight ahead and
        // (8, 0, 0) a right angle to the side.
        baron->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        auto* foe = new (__FILE__, __LINE__) CFoe();
        foe->setPosition(c.at, CVector(0, 0, 0));
        gSit->addActor(foe);
        fillSetLists();
        baron->attack();
        // One record even when two hand bolts are drawn: the damage is dealt once per attack, not
        // per bolt. The test ends here if there is none, as records[0] is read next.
        ASSERT_EQ(foe->records.size(), 1u);
        EXPECT_FLOAT_EQ(foe->records[0].amount, BARON_BOLT_DAMAGE);
        EXPECT_EQ(foe->records[0].damageKind, 6);
        EXPECT_EQ(foe->records[0].effect, 0);
        EXPECT_EQ(foe->records[0].source, baron);
        EXPECT_FLOAT_EQ(foe->shockTimer, BARON_SHOCK_SECONDS);
        EXPECT_EQ(played("baron-attack.wav"), c.hands);
        int between = 0, sky = 0;
        for (const CLightningBolt& bolt : gFire.bolts) {
            // The array also has entries that are not in use, known by a life of 0 or less.
            if (bolt.life <= 0.0f) continue;
            between += bolt.kind == 1 ? 1 : 0;
            sky += bolt.kind == 0 ? 1 : 0;
        }
        EXPECT_EQ(between, c.hands ? 2 : 0);
        EXPECT_EQ(sky, c.hands ? 0 : 1);
        int craters = 0;
        for (const CCrater& crater : gFire.craters) craters += crater.active ? 1 : 0;
        // The sky bolt leaves a crater, the hand bolts do not.
        EXPECT_EQ(craters, c.hands ? 0 : 1);
        // Otherwise the first foe would still stand ahead when the second case attacks.
        gSit->removeActor(foe, 1);
    }
}

TEST_F(Baron, HeFollowsBehindTheServedHeroAndAFirePressStartsTheAttack) {
    weapon->setWeaponState(WEAPON_STATE_HAND);
    CBaron* baron = weapon->baron;
    ASSERT_NE(baron, nullptr);
    baron->modelInstance.setMotion(BARON_STATE_HOVER, 0.0f);
    // Clears the motion that drawing asked for, so the attack found below must have been requested
    // by this process() call.
    baron->modelInstance.desiredState = -1;
    carrier->setPosition(CVector(4, 0, 4), CVector(0, 0, 0));
    weapon->fire();
    // fire() just presses his switch; process() does the rest. It moves him behind the carrier's
    // new place, turns the press into the attack motion and releases the switch, so one press
    // gives one attack.
    baron->process();
    EXPECT_NEAR(baron->location.x, 4.0f, 1e-4f);
    EXPECT_NEAR(baron->location.z, 4.0f - BARON_BEHIND, 1e-4f);
    EXPECT_EQ(baron->modelInstance.desiredState, BARON_STATE_ATTACK);
    EXPECT_EQ(baron->firstAttackFrame, 1);
    EXPECT_EQ(baron->controls.fire, 0);
}

TEST_F(Baron, HitsLeaveHisPoints) {
    CBaron* baron = weapon->findOrMakeBaron();
    const float points = baron->hitPoints;
    SDamageInfo hit;
    hit.amount = 500.0f;
    baron->takeDamage(hit);
    EXPECT_FLOAT_EQ(baron->hitPoints, points);
}

TEST_F(Baron, DrawnWithoutACarrierStops) {
    const std::string text = testhome::fatalTextOf([this] {
        // Takes away the carrier given in SetUp. Drawing places the phantom behind the carrier, so
        // without one the weapon stops with a fatal message.
        weapon->setCarrier(nullptr);
        weapon->setWeaponState(WEAPON_STATE_HAND);
    });
    EXPECT_NE(text.find("CBaronWeapon::setWeaponState - I'm drawn, but nobody's carrying me??"),
              std::string::npos)
        << text;
}

TEST_F(Baron, DeletingTheServedActorLeavesHimServingNone) {
    weapon->setWeaponState(WEAPON_STATE_HAND);
    CBaron* baron = weapon->baron;
    ASSERT_NE(baron, nullptr);
    // The weapon lets go of the carrier first, so that it holds no pointer to a deleted actor.
    weapon->setCarrier(nullptr);
    gSit->removeActor(carrier, 1);
    carrier = nullptr;
    fillSetLists();
    // Checked before any process() call: the deletion itself must clear the pointer.
    EXPECT_EQ(baron->servedActor, nullptr);
    // gHeros[0] still points at the deleted carrier, so a live actor must replace it before
    // process() runs. With the phantom as the one hero in the table, he must not take himself as
    // the actor to serve.
    gHeros[0] = baron;
    gHeroCount = 1;
    baron->process();
    EXPECT_EQ(baron->servedActor, nullptr);
}

} // namespace
