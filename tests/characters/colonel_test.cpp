// colonel_test.cpp - the colonel companion on a rig of his states: construction and set-up, the
// companion behaviour's table (standing, following, running, closing on a target, drawing and
// firing), the controls (the draw switch, consumed fire presses) and his damage and death.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/colonel.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/enemy.h"
#include "sets/set.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "weapons/gore.h"

// Exercises the colonel by putting actors into the global set and mission, presetting their fields
// or switches, calling a behaviour method directly and reading back the controls, the requested
// state or the hit points. The fixture writes a generated skeleton and an empty gun model to disk
// before any actor is made. A single helper registers new actors in both global lists, and a
// second one fills the hero table so that a companion has someone to follow. Since the set,
// mission, game, hero table and random seed are all global, the fixture puts them in a known state
// before a test and clears them after it.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int32_t COLONEL_STATES = 10;

// The rig receives c_str pointers, so the strings stay in a static vector that outlives the call.
// All names are pushed before the first pointer is taken, because a growing vector moves its
// strings and short ones change address. A second call rewrites the names, which ends the validity
// of pointers taken in the first.
monsterrig::SRig colonelRig() {
    static std::vector<std::string> names;
    names.clear();
    for (int i = 0; i < COLONEL_STATES; ++i) names.push_back("col" + std::to_string(i));
    monsterrig::SRig r;
    for (int i = 0; i < eGabBoneCount; ++i) r.bones.push_back(GAB_BONE_NAMES[i]);
    for (int i = 0; i < COLONEL_STATES; ++i) r.states.push_back({names[size_t(i)].c_str(), 8});
    r.parts = {{"head01", "Bip01 head"}, {"body", ""}};
    return r;
}

// A target of the enemy list, alive, with one aim point.
class CTarget : public CEnemy {
public:
    // Reports the zombie's type, since this test class has no registered type of its own.
    SActorType* getActorType() override { return &gTypeCZombie; }
    // Writes one point into the caller's array, one unit above the target's origin, and returns
    // how many were written.
    int getAimPoints(CVector* points) override {
        points[0] = CVector(location.x, location.y + 1.0f, location.z);
        return 1;
    }
    int getDeathState() override { return 0; }
    // Ignoring damage keeps the target unchanged whatever the colonel does to it.
    void takeDamage(SDamageInfo&) override {}
};

// Frame time and random seed are fixed so that a test gives the same result on every run.
class Colonel : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        monsterrig::write(colonelRig(), "colonel", "colonel.dfm");
        CKeyFramedModel empty;
        empty.saveText("models\\gat.kfm"); // the default gun's model
        gEventList.init();
        gGore->reset();
        gFrameSeconds = 0.05f;
        setSimRandomSeed(7);
        *gGame = CGame();
    }
    // The hero pointers are cleared before the actors are deleted, and the skeletons go last,
    // after the model instances that were built on them.
    void TearDown() override {
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        // clearAll leaves this index alone, so it has to be reset here.
        gLocalHeroIndex = -1;
        clearAll();
        gEventList.init();
        gGore->reset();
        *gGame = CGame();
        freeAllSkeletons();
    }
    // Empties the set and rebuilds its lists first, so that no list still holds the actors when
    // the mission deletes them. It also serves between the cases of a single test.
    static void clearAll() {
        gSet.actors.clear();
        gSet.buildActorLists();
        gSet.buildCollisionList();
        gSit->deleteAllActors();
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
    }
    // The actor joins the mission and the set before its set-up runs. The mission owns it from
    // then on, so tests do not delete the returned pointer.
    template <typename T>
    T* make(const char* name, const CVector& at) {
        T* a = new (__FILE__, __LINE__) T();
        copyString(a->name, sizeof a->name, name);
        a->setPosition(at, CVector(0.0f, 0.0f, 0.0f));
        gSit->addActor(a);
        gSet.actors.add(a);
        gSet.buildActorLists();
        gSet.buildCollisionList();
        a->setup();
        // These values are written after set-up, so they replace whatever it left; the damage
        // tests count down from 100.
        a->floorHeight = 0.0f;
        a->onGround = 1;
        a->hitPoints = 100.0f;
        return a;
    }
    // The local hero (a colonel too) at the origin and the companion `distance` behind it.
    CColonel* companion(float distance, int task) {
        CColonel* hero = make<CColonel>("hero", CVector(0, 0, 0));
        gHeros[0] = hero;
        gHeroCount = 1;
        gLocalHeroIndex = 0;
        gLocalHero = hero;
        hero->pathMap.setTarget(hero->position(), 1);
        CColonel* c = make<CColonel>("colonel", CVector(0, 0, -distance));
        // Type 2 marks the companion here; the test that presses his controls by hand uses 0.
        c->controlType = 2;
        c->AITask = task;
        return c;
    }
};

// The actor made here never joins the mission, so the test has to destroy it itself.
TEST_F(Colonel, IsBuiltByTheRegistryWithHisModelAndDefaults) {
    CMorvexActor* made = createActor("CColonel");
    ASSERT_NE(actorCast(made, gTypeCColonel.hash), nullptr);
    CColonel* c = static_cast<CColonel*>(made);
    EXPECT_STREQ(c->modelInstance.getModelName(), "colonel.dfm");
    EXPECT_EQ(c->weaponDrawn, 0);
    EXPECT_FLOAT_EQ(c->headWeight, 1.0f);
    EXPECT_EQ(gTypeCColonel.currentVersion, 1);
    destroyActor(made);
}

// Both limits are inclusive: at 5.9 he stands and at 6.0 he walks, at 9.9 he still walks and at
// 10.0 he runs.
TEST_F(Colonel, FollowsFromSixAndRunsFromTen) {
    struct SCase {
        float distance;
        int forward, run;
    } cases[] = {{5.9f, 0, 0}, {6.0f, 1, 0}, {9.9f, 1, 0}, {10.0f, 1, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.distance);
        CColonel* colonel = companion(c.distance, HERO_TASK_FOLLOW);
        colonel->companionAI(0.05f);
        EXPECT_EQ(colonel->controls.forward, c.forward);
        EXPECT_EQ(colonel->controls.run, c.run);
        EXPECT_EQ(colonel->controls.fire, 0);
        EXPECT_EQ(colonel->controls.draw, 0);
        clearAll();
    }
}

TEST_F(Colonel, ClosesOnATargetDrawsAndFiresFacingIt) {
    CColonel* c = companion(3.0f, HERO_TASK_KILL);
    CTarget* t = make<CTarget>("t", CVector(0.0f, 0.0f, 16.0f)); // 19 ahead of him
    // Far: he runs toward it.
    c->companionAI(0.05f);
    EXPECT_EQ(c->controls.forward, 1);
    EXPECT_EQ(c->controls.run, 1);
    EXPECT_EQ(c->controls.draw, 0);
    // Near and holstered: he draws and turns toward it.
    t->setPosition(CVector(4.0f, 0.0f, 0.0f), CVector(0, 0, 0));
    c->companionAI(0.05f);
    EXPECT_EQ(c->controls.forward, 0);
    EXPECT_EQ(c->controls.draw, 1);
    // From (0, 0, -3) the target lies 4 to the side and 3 ahead, atan2(4, 3) = 0.927 radians off
    // his heading, yet one call asks for a turn of 0.25 only.
    EXPECT_FLOAT_EQ(c->controls.turn, 0.25f);
    // Drawn and nearly facing it: fire, the small turn dropped.
    c->weaponDrawn = 1;
    c->setOrientation(CVector(0.0f, std::atan2(4.0f, 3.0f) - 0.1f, 0.0f));
    c->companionAI(0.05f);
    EXPECT_EQ(c->controls.fire, 1);
    EXPECT_FLOAT_EQ(c->controls.turn, 0.0f);
    // The head turns toward the goal by at most pi x dt a frame, within a quarter turn.
    c->headAngles.y = 0.0f;
    // The target is now 0.927 + 1.5 = 2.43 radians off his heading, far past what the head can
    // reach, so the first frame moves it by a full step of 0.157.
    c->setOrientation(CVector(0.0f, -1.5f, 0.0f));
    c->companionAI(0.05f);
    EXPECT_NEAR(c->headAngles.y, 3.14159265f * 0.05f, 1e-5f);
    // Five steps of 0.157 reach the limit of pi / 4 = 0.785; the remaining frames show that the
    // head stays there.
    for (int i = 0; i < 40; ++i) c->companionAI(0.05f);
    EXPECT_NEAR(c->headAngles.y, 0.7853982f, 1e-5f);
}

TEST_F(Colonel, TheDrawSwitchTogglesAndFirePressesAreConsumed) {
    CColonel* c = make<CColonel>("colonel", CVector(0, 0, 0));
    c->controlType = 0;
    c->controls.draw = 1;
    c->controls.forward = 1;
    ASSERT_EQ(c->applyControls(0.1f), 1);
    EXPECT_EQ(c->weaponDrawn, 1);
    EXPECT_EQ(c->controls.draw, 0);
    // A value of -1 means that no new state was requested, although forward is held in the same
    // call.
    EXPECT_EQ(c->modelInstance.desiredState, -1); // stays standing
    // Drawn: the press is spent without any use.
    c->controls.fire = 1;
    c->applyControls(0.1f);
    EXPECT_EQ(c->controls.fire, 0);
    // Holstered with nothing in front: spent too.
    c->weaponDrawn = 0;
    c->controls.fire = 1;
    c->applyControls(0.1f);
    EXPECT_EQ(c->controls.fire, 0);
    EXPECT_EQ(c->doorToOpen, nullptr);
    // Forward and run: the run.
    c->controls.forward = 1;
    c->controls.run = 1;
    c->applyControls(0.1f);
    EXPECT_EQ(c->modelInstance.desiredState, COLONEL_STATE_RUN);
}

TEST_F(Colonel, DamageHurtsOnceAndADeathIsNotReplayed) {
    CColonel* c = make<CColonel>("colonel", CVector(0, 0, 0));
    SDamageInfo hit;
    hit.amount = 10.0f;
    c->takeDamage(hit);
    EXPECT_FLOAT_EQ(c->hitPoints, 90.0f);
    EXPECT_EQ(c->modelInstance.desiredState, COLONEL_STATE_HIT);
    // Each hit gets a fresh record, because takeDamage receives it by non-const reference and may
    // write to it.
    SDamageInfo again;
    again.amount = 10.0f;
    c->takeDamage(again);
    EXPECT_FLOAT_EQ(c->hitPoints, 90.0f);
    // A fatal hit requests the dying state when he stands, but leaves the request empty when he is
    // already dying or dead.
    for (int32_t from : {COLONEL_STATE_STAND, COLONEL_STATE_DIE, COLONEL_STATE_DEAD}) {
        SCOPED_TRACE(from);
        c->modelInstance.setMotion(from, 0.0f);
        c->modelInstance.desiredState = -1;
        // Without this the protection left by the previous hit would swallow the fatal one.
        c->invulnerabilityTime = 0.0f;
        c->hitPoints = 5.0f;
        SDamageInfo fatal;
        fatal.amount = 10.0f;
        c->takeDamage(fatal);
        // 5 - 10 would be negative; the points stop at zero.
        EXPECT_FLOAT_EQ(c->hitPoints, 0.0f);
        EXPECT_EQ(c->modelInstance.desiredState, from == COLONEL_STATE_STAND ? COLONEL_STATE_DIE : -1);
    }
}

TEST_F(Colonel, WithDamageForbiddenHeNeverLosesPoints) {
    // Set after the fixture has rebuilt the game object, which would otherwise overwrite it. The
    // refused hit still starts the half second of protection.
    gGame->allowDamageFlag = 0;
    CColonel* c = make<CColonel>("colonel", CVector(0, 0, 0));
    SDamageInfo hit;
    hit.amount = 50.0f;
    c->takeDamage(hit);
    EXPECT_FLOAT_EQ(c->hitPoints, 100.0f);
    EXPECT_FLOAT_EQ(c->invulnerabilityTime, 0.5f);
}

} // namespace
