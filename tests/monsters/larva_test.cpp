// larva_test.cpp - the larva on a test rig: its voice by size, the blob's launch speed and the
// target out of reach, a spit's slime blob, the crawl toward the point ahead of its victim, and
// its stored block.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/larva.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/firesystem.h"
#include "weapons/gore.h"

// Runs the larva against one prey character that stands in the hero table. The fixture writes the
// worm model to disk, resets the shared game state and fixes the random seed. A test then builds a
// larva on its stack and passes it to ready(), which sets it up and lists it in gSet.characters.
// That setup needs the model file, so the rig is written first. The two free functions for voice
// and launch speed are checked without a larva.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using monsterrig::SRig;

class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
};

// The motion code addresses states by number, as with CLarva::eCrawl below, so the order of these
// rows matters.
const SRig LARVA_RIG = {
    {"Bip01 Spine"},
    {{"rest", 10},
     {"crawl", 10, 3.0f},
     {"spit", 10, 0, {}, 0},
     {"hurt", 5, 0, {}, 0},
     {"die", 5, 0, {}, 5},
     {"dead", 2}},
    {{"body", ""}, {"tail", "Bip01 Spine"}},
};

class Larva : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(LARVA_RIG, "worm", "worm.dfm");
        gEventList.init();
        gSet.characters.clear();
        gGore->reset();
        gFire.reset();
        gGame->allowEnemyAttackFlag = 1;
        gFrameSeconds = 0.05f;
        setSimRandomSeed(3);
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        gHeros[0] = &mPrey;
        gHeroCount = 1;
    }
    void TearDown() override {
        gSet.characters.clear();
        gSet.resetRayQuery();
        // The table points at mPrey, which dies with the fixture, so the entry must not outlive
        // the test.
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        gFire.reset();
        freeAllSkeletons();
    }
    void ready(CLarva& larva) {
        copyString(larva.name, sizeof larva.name, "larva");
        larva.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        larva.setup();
        gSet.characters.add(&larva);
    }

    CPrey mPrey;
};

TEST_F(Larva, TheVoiceFollowsTheSize) {
    const struct {
        float scale;
        const char* voice;
    } cases[] = {{0.2f, "sml"}, {0.29f, "sml"}, {0.3f, "med"},
                 {0.5f, "med"}, {0.7f, "big"},  {2.0f, "big"}};
    for (const auto& c : cases) EXPECT_STREQ(larvaSizeClass(c.scale), c.voice) << c.scale;
}

// At 30 degrees the speed is sqrt(32 d² / (2 cos² (d tan30 - h))), with cos² = 0.75. For d = 10
// and h = 0 that gives about 19.2. The straight launch line is 5.77 high at d = 10, so a target
// above it gets -1, and one just below it needs far more speed.
TEST_F(Larva, TheLaunchSpeedAndTheTargetOutOfReach) {
    const float tan30 = std::tan(3.14159265f / 6.0f);
    EXPECT_NEAR(larvaLaunchSpeed(10.0f, 0.0f),
                std::sqrt(32.0f * 100.0f / (2.0f * 0.75f * 10.0f * tan30)), 1e-4f);
    EXPECT_EQ(larvaLaunchSpeed(10.0f, 10.0f * tan30 + 0.01f), -1.0f);
    EXPECT_EQ(larvaLaunchSpeed(0.0f, 0.0f), -1.0f);
    EXPECT_GT(larvaLaunchSpeed(10.0f, 10.0f * tan30 - 0.5f), larvaLaunchSpeed(10.0f, 0.0f));
}

TEST_F(Larva, ASpitThrowsAGreenBlobThirtyDegreesUp) {
    CLarva larva;
    ready(larva);
    EXPECT_EQ(larva.bloodType, 1);
    EXPECT_EQ(larva.hitPoints, 15.0f);
    EXPECT_GE(larva.attackTimer, 0.0f);
    EXPECT_LE(larva.attackTimer, 30.0f);
    mPrey.setPosition(CVector(0, -2, 10), CVector(0, 0, 0)); // the target at the larva's height
    larva.victim = &mPrey;
    // The slot number is taken before the spit, because fireballNext has moved on by the time the
    // blob is inspected.
    const int32_t before = gFire.fireballNext;
    larva.spit();
    ASSERT_NE(gFire.fireballNext, before);
    const CFireball& blob = gFire.fireballs[before];
    EXPECT_EQ(blob.type, 2);
    const float across = std::hypot(blob.velocity.x, blob.velocity.z);
    EXPECT_NEAR(blob.velocity.y / across, std::tan(3.14159265f / 6.0f), 1e-4f);
    EXPECT_NEAR(blob.position.y, 0.5f, 1e-4f);
    // A target far above: no blob.
    mPrey.setPosition(CVector(0, 40, 10), CVector(0, 0, 0));
    const int32_t after = gFire.fireballNext;
    larva.spit();
    EXPECT_EQ(gFire.fireballNext, after);
}

TEST_F(Larva, TheCrawlerHeadsForThePointTwentyAheadOfItsVictim) {
    CLarva larva;
    ready(larva);
    mPrey.setPosition(CVector(3, 0, 5), CVector(0, 0, 0));
    gSet.characters.add(&mPrey);
    larva.victim = &mPrey;
    // Both timers are set far above what ten steps can use up, so neither the choice of victim nor
    // a spit interrupts the crawl.
    larva.victimTimer = 100.0f;
    larva.attackTimer = 100.0f;
    larva.modelInstance.setMotion(CLarva::eCrawl, 0);
    for (int i = 0; i < 10; ++i) larva.process();
    EXPECT_GT(larva.location.z, 0.05f) << "it crawls past its victim toward (3, 0, 25)";
    EXPECT_GE(larva.location.x, 0.0f);
}

TEST_F(Larva, TheBlockSavesLoadsAndSavesTheSame) {
    CLarva larva;
    ready(larva);
    larva.guardDistance = 30.0f;
    const std::string block = chartest::blockOf(larva);
    CMorvexActor* copy = createActor("CLarva");
    widgettest::loadText(*copy, block);
    EXPECT_EQ(static_cast<CLarva*>(copy)->guardDistance, 30.0f);
    // Comparing the whole text also covers the stored fields that have no check of their own.
    EXPECT_EQ(chartest::blockOf(*copy), block);
    destroyActor(copy);
}

} // namespace
