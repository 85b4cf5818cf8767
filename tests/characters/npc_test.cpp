// npc_test.cpp - the non-player character on test rigs: the numbered hit-motion variants, the hit
// reactions (held, harmless, deadly), the blood pool of the dead body and its bake into the
// background, the script's path following without a running motion, and the stored properties of
// the old and current layouts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "actors/simrandom.h"
#include "characters/npc.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/herotable.h"
#include "skeletal/motionlist.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/flies.h"
#include "weapons/gore.h"

// Exercises the non-player character on small rigs, each written with just the motion states its
// test needs. A test calls ready() to write the files, set the character up and register it, then
// applies hits, frames or a saved block and looks at the desired motion state, the hit points and
// the global gore and actor lists. Most characters are locals of the test while the set keeps
// pointers to them, so the fixture empties the set's lists before and after. Fixed random seeds
// make the variant choices repeatable.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using chartest::CTestItem;

// A rig of the named states (each of 4 frames; "DIE" goes on to "DEAD" when both are there).
monsterrig::SRig npcRig(const std::vector<const char*>& states) {
    monsterrig::SRig rig;
    rig.bones = {"Bip01 Head"};
    for (const char* state : states) rig.states.push_back({state, 4});
    // States were added in the order of the names, so an index into one list also fits the other.
    // "DIE" without "DEAD" keeps its default exit.
    for (size_t i = 0; i < states.size(); ++i)
        if (std::string(states[i]) == "DIE")
            for (size_t j = 0; j < states.size(); ++j)
                if (std::string(states[j]) == "DEAD") rig.states[i].exitState = int32_t(j);
    rig.parts = {{"body", ""}, {"head", "Bip01 Head"}};
    return rig;
}

// The name of the state the character wants now ("" for none).
std::string desiredName(CNPC& npc) {
    // A negative state means no request and must not be used as an index.
    const int32_t state = npc.modelInstance.desiredState;
    if (state < 0) return "";
    return npc.modelInstance.getMotionList()->stateNames[state];
}

class NPC : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        gSet.characters.clear();
        gSet.actors.clear();
        gGore->reset();
        gFrameSeconds = 0.05f;
        setSimRandomSeed(11);
        std::srand(11);
        std::memset(gConsole->text, 0, sizeof gConsole->text);
        gConsole->line = gConsole->column = 0;
        // A hero beside the character keeps it awake.
        copyString(mHero.name, sizeof mHero.name, "hero");
        mHero.setPosition(CVector(3, 0, 0), CVector(0, 0, 0));
        // The hero is a member of the fixture and not an actor of the mission, so TearDown has to
        // take this pointer out of the table itself.
        gHeros[0] = &mHero;
        gHeroCount = 1;
    }
    void TearDown() override {
        gSet.characters.clear();
        gSet.actors.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gGore->reset();
        freeAllSkeletons();
    }
    // The character on a rig of these states, set up at the origin.
    void ready(CNPC& npc, const std::vector<const char*>& states, const char* model) {
        // The files and the model name have to be in place before setup(), which binds the
        // skeleton and its states.
        monsterrig::write(npcRig(states), model, std::string(model) + ".dfm");
        copyString(npc.name, sizeof npc.name, "npc");
        npc.modelInstance.setModelName((std::string(model) + ".dfm").c_str());
        npc.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        npc.setup();
        gSet.characters.add(&npc);
    }
    chartest::CTestNPC mHero;
    SDamageInfo hit(float amount) {
        SDamageInfo damage;
        damage.amount = amount;
        return damage;
    }
};

TEST_F(NPC, AHitChoosesAmongTheNumberedHurtVariantsThenHurtThenDamageThenShot) {
    // Each row leaves out the better choices of the row above, so the order of preference shows: a
    // numbered HURT, plain HURT, DAMAGE, SHOT, then nothing.
    const struct {
        std::vector<const char*> states;
        std::set<std::string> chosen;
    } cases[] = {
        {{"STAND", "HURT_1", "HURT_2", "DAMAGE"}, {"HURT_1", "HURT_2"}},
        {{"STAND", "HURT", "DAMAGE_1"}, {"HURT"}},
        {{"STAND", "DAMAGE_1", "SHOT"}, {"DAMAGE_1"}},
        {{"STAND", "SHOT"}, {"SHOT"}},
        {{"STAND"}, {""}},
    };
    int model = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.chosen.begin());
        CNPC npc;
        // The rigs are named npcv0 to npcv4, so no case picks up the states of an earlier one.
        ready(npc, c.states, ("npcv" + std::to_string(model++)).c_str());
        std::set<std::string> seen;
        // One hit shows one variant; forty gather every variant in use, and the set drops the
        // repeats.
        for (int i = 0; i < 40; ++i) {
            // Clearing the request keeps an earlier choice from being counted again, and restoring
            // the points keeps each hit harmless enough to survive.
            npc.modelInstance.desiredState = -1;
            npc.hitPoints = 100.0f;
            SDamageInfo damage = hit(1.0f);
            npc.takeDamage(damage);
            seen.insert(desiredName(npc));
        }
        EXPECT_EQ(seen, c.chosen);
        // The character goes out of scope with this pass, so the set must let go of its pointer
        // first.
        gSet.characters.clear();
    }
    CNPC bare;
    ready(bare, {"STAND"}, "npcbare");
    // With no matching state the helper returns 0 and leaves the request untouched.
    EXPECT_EQ(setRandomStateVariant(&bare.modelInstance, "HURT"), 0);
    EXPECT_EQ(bare.modelInstance.desiredState, -1);
}

TEST_F(NPC, HeldOrHarmlessHitsPlayNoMotionAndADeadlyOneDiesWithFlies) {
    CNPC npc;
    ready(npc, {"STAND", "HURT", "DIE", "DEAD"}, "npchit");
    npc.hitPoints = 50.0f;
    CTestItem grabber;
    // While something holds him a hit still costs points, 50 to 40, but asks for no motion.
    npc.grabbedBy = &grabber;
    SDamageInfo held = hit(10.0f);
    npc.takeDamage(held);
    EXPECT_EQ(npc.hitPoints, 40.0f);
    EXPECT_EQ(npc.modelInstance.desiredState, -1);
    npc.grabbedBy = nullptr;
    SDamageInfo none = hit(0.0f);
    npc.takeDamage(none);
    EXPECT_EQ(npc.modelInstance.desiredState, -1);
    // 45 against the 40 points left would give -5; the result stops at 0.
    SDamageInfo deadly = hit(45.0f);
    npc.takeDamage(deadly);
    EXPECT_EQ(npc.hitPoints, 0.0f);
    EXPECT_EQ(desiredName(npc), "DIE");
    int swarms = 0;
    // The swarm is found through the mission's actor list; the cast gives null for other types,
    // and followActor ties it to this body.
    for (CMorvexActor* a = gSit->firstActor; a; a = a->next) {
        CMorvexActor* swarm = actorCast(a, gTypeCFlies.hash);
        if (swarm && static_cast<CFlies*>(swarm)->followActor == &npc) ++swarms;
    }
    EXPECT_EQ(swarms, 1);
}

TEST_F(NPC, ADerivedClassLosesNoPointsThroughTheBaseRule) {
    class CDerived : public CNPC {
    public:
        // Only the reported type differs from the base class, and that alone is enough to turn off
        // both the loss of points and the hurt motion.
        SActorType* getActorType() override { return &gTypeCHiram; }
    } npc;
    ready(npc, {"STAND", "HURT"}, "npcderived");
    npc.hitPoints = 30.0f;
    SDamageInfo damage = hit(10.0f);
    npc.takeDamage(damage);
    EXPECT_EQ(npc.hitPoints, 30.0f);
    EXPECT_EQ(npc.modelInstance.desiredState, -1);
}

TEST_F(NPC, ADeadBodyGetsOnePoolOnTheFloorAndNoneOnACrate) {
    for (const bool onCrate : {true, false}) {
        SCOPED_TRACE(onCrate);
        gGore->reset();
        // A crate-sized platform at the origin, 2 high, when asked.
        querytest::ActorPtr crate = querytest::makeActor(CVector(0, 0, 0), 1);
        crate->record = &gTypeCPlatform;
        // The box reaches from the floor to height 2, so the body placed at y = 2 lies exactly on
        // its top.
        crate->localBox = CBoundingBox3D{CVector(-2, 0, -2), CVector(2, 2, 2)};
        querytest::place(onCrate ? std::vector<querytest::CShapeActor*>{crate.get()}
                                 : std::vector<querytest::CShapeActor*>{});
        // Declared after the crate, the character is destroyed before it, so its floorActor never
        // outlives the crate.
        CNPC npc;
        ready(npc, {"STAND", "DEAD"}, onCrate ? "npccrate" : "npcfloor");
        npc.setPosition(CVector(0, onCrate ? 2.0f : 0.0f, 0), CVector(0, 0, 0));
        npc.wasCreated = 1;
        npc.modelInstance.setMotionByName("DEAD", 0.0f);
        ASSERT_EQ(npc.getDeathState(), 2);
        // Three frames run to show that the pool is made once and not again each frame.
        for (int frame = 0; frame < 3; ++frame) npc.process();
        EXPECT_EQ(npc.floorActor, onCrate ? crate.get() : nullptr);
        EXPECT_EQ(gGore->poolCount, onCrate ? 0 : 1);
        EXPECT_EQ(npc.poolMe, onCrate ? 0 : 1);
        // An argument of 0 leaves the body out of the background; with 1 it is baked in, but only
        // when it lies on the floor itself.
        npc.renderBackground(0);
        EXPECT_EQ(npc.inBackground, 0);
        npc.renderBackground(1);
        EXPECT_EQ(npc.inBackground, onCrate ? 0 : 1);
        if (!onCrate) {
            // Once baked into the background the body is no longer drawn as a model, so render()
            // reports 0.
            EXPECT_EQ(npc.render(), 0);
        }
        gSet.characters.clear();
        // Takes the crate out of the set before its owning pointer frees it.
        querytest::place({});
    }
}

TEST_F(NPC, FollowingBeyondTheRunningDistanceWalksWithoutARunningMotion) {
    CNPC npc;
    ready(npc, {"STAND", "WALK"}, "npcwalk");
    CTestItem target;
    copyString(target.name, sizeof target.name, "target");
    target.setPosition(CVector(0, 0, 30), CVector(0, 0, 0));
    // The target is 30 away, past both distances given here, so the status is 2 although the rig
    // has only WALK to show for it.
    npc.setFollowTarget(&target, 2.0f, 5.0f);
    npc.process();
    EXPECT_EQ(npc.followStatus, 2);
    EXPECT_EQ(desiredName(npc), "WALK");
}

TEST_F(NPC, TheCurrentBlockRoundTripsWithoutPoolMeAndAVersion3BlockHasNoShootMe) {
    CNPC npc;
    ready(npc, {"STAND", "WALK"}, "npcsave");
    npc.shootMe = 1;
    npc.poolMe = 1;
    npc.hitPoints = 12.5f;
    const std::string block = chartest::blockOf(npc);
    EXPECT_NE(block.find("// shootMe"), std::string::npos) << block;
    EXPECT_EQ(block.find("poolMe"), std::string::npos) << block;
    // The copy is created by class name and loaded without setup(), so the equal blocks prove the
    // stored fields by themselves.
    CMorvexActor* copy = createActor("CNPC");
    widgettest::loadText(*copy, block);
    CNPC* loaded = static_cast<CNPC*>(copy);
    EXPECT_EQ(loaded->shootMe, 1);
    EXPECT_EQ(loaded->poolMe, 0);
    EXPECT_STREQ(loaded->modelInstance.getModelName(), "npcsave.dfm");
    EXPECT_EQ(chartest::blockOf(*copy), block);
    destroyActor(copy);

    CNPC old;
    const int32_t saved = gVersionCNPC;
    // The reader takes the layout from this global. It is put back right after the load, so that
    // later blocks use the current layout.
    gVersionCNPC = 3;
    widgettest::loadText(old, chartest::withoutLine(block, "shootMe"));
    gVersionCNPC = saved;
    EXPECT_EQ(old.shootMe, 0);
    EXPECT_EQ(old.isFriendly(), 1);
    // Correct points and model name show that leaving out one line did not shift the other values
    // into wrong fields.
    EXPECT_EQ(old.hitPoints, 12.5f);
    EXPECT_STREQ(old.modelInstance.getModelName(), "npcsave.dfm");
}

TEST_F(NPC, TheDefaultPriestShedsNoBloodAndCannotBeSetAlight) {
    CNPC npc;
    EXPECT_STREQ(npc.modelInstance.getModelName(), "priest.dfm");
    EXPECT_EQ(npc.canBurn, 0);
    EXPECT_EQ(npc.isFriendly(), 1);
    EXPECT_EQ(npc.getPath(), &npc.pathMap);
    // The values above hold from construction; the blood type is checked after setup, on a rig
    // written under the default model's name.
    ready(npc, {"STAND"}, "priest");
    EXPECT_EQ(npc.bloodType, 2);
}

} // namespace
