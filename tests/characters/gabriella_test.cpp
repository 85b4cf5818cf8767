// gabriella_test.cpp - the companion heroine on her rig: construction and set-up, the weapon-drawn
// pair, damage and death, the light pitch of a picked-up light and the custom light's stop, the
// companion behaviour's table, drawing and holstering with their sounds, the dynamite throw and
// the pistol's shot, the pick-up search, and the arm reach against a wall.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <type_traits>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/actorutil.h"
#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/gabriella.h"
#include "tests/actors/widget.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/enemy.h"
#include "props/ladder.h"
#include "props/lightactor.h"
#include "sets/set.h"
#include "sound/sound.h"
#include "tests/characters/gabriellarig.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/fatalchild.h"
#include "weapons/dynamite.h"
#include "weapons/firearms.h"
#include "weapons/gore.h"

// Exercises the heroine one stage at a time: tests preset her arms, firing or blend fields, call
// the stage concerned directly or run whole frames, and read back fields, requested states and
// recorded sounds. The fixture writes her rig to disk, installs a hook that collects sound names,
// and resets the global set, mission, game and hero table around each test. Actors come from one
// templated helper that enters them in the mission and the set, while lights, ladders and dynamite
// come from the actor registry. Tests that loop over cases build a new heroine per case and take
// the old one out again, so that one case does not disturb the next.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// Sound names in the order they were requested. Tests that count sounds per case clear it at the
// start of the case.
std::vector<std::string> sPlayed;

// Stands in for playback. The handle is the length of the list after the push, so the first sound
// gets 1 and no sound gets zero.
SfxHandle recordSound(const void*, const char* sound, const CVector&) {
    sPlayed.push_back(sound);
    return SfxHandle(sPlayed.size());
}

// Compares the whole requested string, pattern and rate included: "gb-hit[1,6].wav" is counted
// under that text, not under the name of one variant.
int timesPlayed(const std::string& sound) {
    int n = 0;
    for (const std::string& s : sPlayed)
        if (s == sound) ++n;
    return n;
}

// An item with a pick-up kind of its own and a small box.
class CPickItem : public chartest::CTestItem {
public:
    // The kind is a plain field, so one item can play several parts within a test; the pick-up
    // search sees 4 as a heavy object and 1 as a rummage box.
    int getPickupType(CMorvexActor*) override { return kind; }
    // A fixed box, 0.4 on each side and standing on the item's origin, so the search does not
    // depend on a model.
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box.minimum = CVector(-0.2f, 0.0f, -0.2f);
        box.maximum = CVector(0.2f, 0.4f, 0.2f);
        return box;
    }
    int kind = 3;
};

// A target of the enemy list: one aim point at its place, alive.
class CTarget : public CEnemy {
public:
    SActorType* getActorType() override { return &gTypeCZombie; }
    // Takes the centre of the bounding box into world space, so the point follows the target when
    // a test moves it.
    int getAimPoints(CVector* points) override {
        CBoundingBox3D box;
        getBoundingBox(box);
        localToWorld(points[0], box.centre());
        return 1;
    }
    int getDeathState() override { return 0; }
    void takeDamage(SDamageInfo&) override {}
};

// A gun that counts its shots and is always ready.
class CCountingGun : public CGun {
public:
    // Only counts and reports success, which lets a test tell a shot from a mere change of firing
    // state.
    int fire() override {
        ++shots;
        return 1;
    }
    int isReady() override { return 1; }
    int shots = 0;
};

class Gabriella : public testing::Test {
protected:
    // The files are written before any actor exists, and the sound list is emptied before the hook
    // starts to fill it.
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        gabriellarig::write();
        gEventList.init();
        gGore->reset();
        gFrameSeconds = 0.05f;
        setSimRandomSeed(7);
        sPlayed.clear();
        setSoundPlayAtTestHook(recordSound);
        *gGame = CGame();
    }
    // The hook comes off first, the hero pointers are cleared before the actors they point to are
    // deleted, and the skeletons are freed after the models that use them.
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        gLocalHeroIndex = -1;
        clearSet();
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        *gGame = CGame();
        freeAllSkeletons();
    }
    // Takes the actors out of the set only. The mission still owns them, so callers follow up with
    // deleteAllActors.
    static void clearSet() {
        gSet.actors.clear();
        gSet.buildActorLists();
        gSet.buildCollisionList();
    }
    // Takes the actor out of the set and the mission.
    static void drop(CMorvexActor* actor) {
        // Compacts the list in place: kept never runs ahead of i, so no entry is overwritten
        // before it has been read. The lists built from it are renewed before the mission lets go
        // of the actor.
        int32_t kept = 0;
        for (int32_t i = 0; i < gSet.actors.count; ++i)
            if (gSet.actors.actors[i] != actor) gSet.actors.actors[kept++] = gSet.actors.actors[i];
        gSet.actors.count = kept;
        gSet.buildActorLists();
        gSet.buildCollisionList();
        gSit->removeActor(actor, 1);
    }
    // Makes heroines, targets and items alike. The type checks are made at compile time, so a type
    // outside CHero or CCharacter need not have the members set in those branches.
    template <typename T = CGabriella>
    T* make(const char* name, const CVector& at, float heading) {
        T* g = new (__FILE__, __LINE__) T();
        copyString(g->name, sizeof g->name, name);
        g->setPosition(at, CVector(0.0f, heading, 0.0f));
        gSit->addActor(g);
        gSet.actors.add(g);
        gSet.buildActorLists();
        gSet.buildCollisionList();
        g->setup();
        if constexpr (std::is_base_of_v<CHero, T>) {
            // The first hero made takes slot 0; later ones leave it alone, so a test with several
            // heroes keeps its first.
            if (!gHeros[0]) {
                gHeros[0] = g;
                gHeroCount = 1;
            }
        }
        if constexpr (std::is_base_of_v<CCharacter, T>) {
            // Written after set-up, so these values replace the ones it left.
            g->floorHeight = 0.0f;
            g->hitPoints = 100.0f;
            // Starts her under plain control; companion() changes this to 2 afterwards.
            if constexpr (std::is_base_of_v<CHero, T>) g->controlType = 0;
            g->onGround = 1;
        }
        return g;
    }
    // The local hero at the origin and the companion `distance` behind it on z.
    CGabriella* companion(float distance, int task) {
        CGabriella* hero = make("hero", CVector(0, 0, 0), 0.0f);
        // Written without a check, unlike in make, so the slot holds this hero whatever was there
        // before.
        gHeros[0] = hero;
        gHeroCount = 1;
        gLocalHeroIndex = 0;
        gLocalHero = hero;
        hero->pathMap.setTarget(hero->position(), 1);
        CGabriella* g = make("gab", CVector(0, 0, -distance), 0.0f);
        g->controlType = 2;
        g->AITask = task;
        return g;
    }
    // Sets the motion directly instead of requesting it through desiredState, so she is in the
    // state at once.
    static void putIn(CGabriella& g, int32_t state) { g.modelInstance.setMotion(state, 0.0f); }
    // Processes this one actor and not the whole set. At the fixture's 0.05 seconds a frame, 40
    // frames are two seconds.
    static void run(CGabriella& g, int frames) {
        for (int i = 0; i < frames; ++i) g.process();
    }
};

TEST_F(Gabriella, IsBuiltByTheRegistryWithHerModelsAndDefaults) {
    CMorvexActor* made = createActor("CGabriella");
    ASSERT_NE(actorCast(made, gTypeCGabriella.hash), nullptr);
    CGabriella* g = static_cast<CGabriella*>(made);
    EXPECT_STREQ(g->modelInstance.getModelName(), "gabriela.dfm");
    EXPECT_STREQ(g->inventory.getCurrentWeapon()->model.modelName, "gabgun.kfm");
    // -0.5235988 is -pi / 6, or -30 degrees.
    EXPECT_FLOAT_EQ(g->lightPitch, -0.5235988f);
    EXPECT_FLOAT_EQ(g->throwPower, 10.0f);
    EXPECT_EQ(g->armsState, 0);
    EXPECT_EQ(g->clothList.count, 1);
    EXPECT_STREQ(g->clothList.names[0], "gabcoat.cth");
    EXPECT_EQ(gTypeCGabriella.currentVersion, 3);
    // She was never added to the mission, so nobody else would free her.
    destroyActor(made);
}

TEST_F(Gabriella, SetUpFindsBonesMotionsAndHands) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    const monsterrig::SRig rig = gabriellarig::rig();
    // The expected indices are looked up by bone name in the same rig description that was written
    // to disk, so the test holds even if the bones change order.
    EXPECT_EQ(gGabriellaShared.bones[eGabRCalf], monsterrig::boneIndex(rig, "Bip01 R Calf"));
    EXPECT_EQ(g->carryHands[0].bone, monsterrig::boneIndex(rig, "Bip01 L Hand"));
    EXPECT_EQ(gGabriellaShared.drawMotion, gabriellarig::GAB_STATES);
    EXPECT_EQ(gGabriellaShared.crossbowShootMotion, gabriellarig::GAB_STATES + 2);
    // Construction only notes the name of the cloth; by the end of set-up the cloth itself has to
    // be there.
    ASSERT_NE(g->clothList.cloths[0], nullptr);
}

TEST_F(Gabriella, WeaponDrawnPairAndDeletedTarget) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    // The value counts only as a yes or no: 5 is stored as arms state 3 and read back as 1.
    g->setDrawnWeapon(5);
    EXPECT_EQ(g->armsState, 3);
    EXPECT_EQ(g->getDrawnWeapon(), 1);
    // Raised arms count as drawn too, so the getter does not compare with a single state.
    g->armsState = GAB_ARMS_RAISED;
    EXPECT_EQ(g->getDrawnWeapon(), 1);
    g->setDrawnWeapon(0);
    EXPECT_EQ(g->getDrawnWeapon(), 0);
    CTarget* t = make<CTarget>("t", CVector(0, 0, 5), 0.0f);
    g->aimTarget = t;
    // Only the notice is sent and the target itself stays alive. She must drop her pointer on it,
    // or she would aim at a freed actor later.
    g->actorDeleted(t);
    EXPECT_EQ(g->aimTarget, nullptr);
}

// --- The stored block ---------------------------------------------------------------------------

TEST_F(Gabriella, EachVersionReadsExactlyItsKeys) {
    // The stored block refers to other actors by name, so actors with these names must be in the
    // mission before a block is read.
    for (const char* n : {"item", "door", "lever", "ladder"}) {
        auto* t = new (__FILE__, __LINE__) chartest::CTestItem();
        copyString(t->name, sizeof t->name, n);
        gSit->addActor(t);
    }
    // A genuine saved block is cut in two, and the keys of the version under test go between the
    // halves. The head runs to the end of the inventory and the tail starts at the closing line,
    // so the keys of the current version fall out.
    const std::string saved = chartest::blockOf(*make("gab", CVector(0, 0, 0), 0.0f));
    const std::string inventoryEnd = "} // End inventory\n";
    const size_t cut = saved.find(inventoryEnd);
    ASSERT_NE(cut, std::string::npos) << saved;
    const std::string head = saved.substr(0, cut + inventoryEnd.size());
    const std::string tail = saved.substr(saved.rfind("} CGabriella"));
    const std::string targets = "\t\"item\"\t\t// objectToPickUp\n\t\"door\"\t\t// doorToOpen\n"
                                "\t\"lever\"\t\t// leverToPull\n\t\"ladder\"\t\t// ladderToClimb\n";
    const std::string hands = "\t\"(none)\"\t\t// lhCarryObject\n\t\"item\"\t\t// rhCarryObject\n";
    // Version 1 has neither group of keys, version 2 has targets and hands, and version 3 keeps
    // the targets but drops the hands.
    struct SCase {
        int version;
        std::string keys;
        bool targets, hands;
    } cases[] = {{1, "", false, false}, {2, targets + hands, true, true}, {3, targets, true, false}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.version);
        CGabriella& g = *make("reader", CVector(0, 0, 0), 0.0f);
        // Makes the reader treat the text as this older version. The call after the load restores
        // the current numbers, without which later loads would use the old layout.
        gVersionCGabriella = c.version;
        widgettest::loadText(g, head + c.keys + tail);
        useCurrentTypeVersions();
        EXPECT_EQ(g.objectToPickUp != nullptr, c.targets);
        EXPECT_EQ(g.ladderToClimb != nullptr, c.targets);
        EXPECT_EQ(g.carryHands[1].item != nullptr, c.hands);
        // The same item is named for each reader, so the hand is emptied before another one is
        // made.
        g.carryHands[1].item = nullptr;
    }
    // The current version writes its four targets and no hands, and reads them back.
    CGabriella& full = *make("full", CVector(0, 0, 0), 0.0f);
    widgettest::loadText(full, head + targets + tail);
    const std::string first = chartest::blockOf(full);
    EXPECT_NE(first.find("\"ladder\"\t\t// ladderToClimb"), std::string::npos) << first;
    EXPECT_EQ(first.find("rhCarryObject"), std::string::npos);
    CGabriella& again = *make("again", CVector(0, 0, 0), 0.0f);
    widgettest::loadText(again, first);
    // Comparing the whole text of a second save shows any key that was lost or changed on the way
    // through the reader.
    EXPECT_EQ(chartest::blockOf(again), first);
}

// --- Damage ---------------------------------------------------------------------------------------

TEST_F(Gabriella, HitsWithinHalfASecondHurtOnce) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    g->hitPoints = 100.0f;
    SDamageInfo hit;
    hit.amount = 10.0f;
    g->takeDamage(hit);
    EXPECT_FLOAT_EQ(g->hitPoints, 90.0f);
    EXPECT_EQ(timesPlayed("gb-hit[1,6].wav"), 1);
    // One frame of 0.4 seconds leaves 0.1 of the half second of protection, so the next hit still
    // falls inside it.
    gFrameSeconds = 0.4f;
    g->process();
    SDamageInfo second;
    second.amount = 10.0f;
    g->takeDamage(second);
    EXPECT_FLOAT_EQ(g->hitPoints, 90.0f);
    // The refused hit costs no points but starts the half second again: the timer is back at 0.5,
    // not at the 0.1 that was left.
    EXPECT_FLOAT_EQ(g->invulnerabilityTime, 0.5f);
    EXPECT_EQ(timesPlayed("gb-hit[1,6].wav"), 1);
}

TEST_F(Gabriella, SwitchesAndTheLocalHeroDecideHurtAndVoice) {
    // She loses points only when damage is allowed and god mode is off. With hero number 2 the
    // damage still counts but her voice stays silent. The protection time starts in all four
    // cases, refused hits included.
    struct SCase {
        int allow, god, heroNumber;
        float expectPoints;
        int voices;
    } cases[] = {
        {1, 0, 0, 90.0f, 1},
        {0, 0, 0, 100.0f, 0},
        {1, 1, 0, 100.0f, 0},
        {1, 0, 2, 90.0f, 0},
    };
    for (const SCase& c : cases) {
        // Packs the three switches into one number for the failure message: allow 1, god 0 and
        // hero 2 give 102.
        SCOPED_TRACE(c.allow * 100 + c.god * 10 + c.heroNumber);
        sPlayed.clear();
        gGame->allowDamageFlag = c.allow;
        gGame->godModeFlag = c.god;
        gGame->heroNumber = c.heroNumber;
        CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
        g->hitPoints = 100.0f;
        SDamageInfo hit;
        hit.amount = 10.0f;
        g->takeDamage(hit);
        EXPECT_FLOAT_EQ(g->hitPoints, c.expectPoints);
        EXPECT_EQ(timesPlayed("gb-hit[1,6].wav"), c.voices);
        EXPECT_FLOAT_EQ(g->invulnerabilityTime, 0.5f);
        drop(g);
    }
}

// The points reach zero from all three states; what differs is whether a dying state is requested
// and the death cry played.
TEST_F(Gabriella, DeathChoosesADyingStateUnlessInANoDeathState) {
    for (int32_t from : {GAB_STATE_STAND, GAB_STATE_NO_DEATH_A, GAB_STATE_NO_DEATH_B}) {
        SCOPED_TRACE(from);
        sPlayed.clear();
        CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
        putIn(*g, from);
        g->hitPoints = 5.0f;
        SDamageInfo hit;
        hit.amount = 10.0f;
        g->takeDamage(hit);
        EXPECT_FLOAT_EQ(g->hitPoints, 0.0f);
        const int32_t wanted = g->modelInstance.desiredState;
        if (from == GAB_STATE_STAND) {
            // Either dying state is accepted, so the test does not depend on which one is chosen.
            EXPECT_TRUE(wanted == GAB_STATE_DIE_A || wanted == GAB_STATE_DIE_B) << wanted;
            EXPECT_EQ(timesPlayed("gb-die[1,6].wav"), 1);
        } else {
            EXPECT_NE(wanted, GAB_STATE_DIE_A);
            EXPECT_NE(wanted, GAB_STATE_DIE_B);
            // In a no-death state she stays where she is, even with no points left.
            EXPECT_EQ(g->currentState(), from);
            EXPECT_EQ(timesPlayed("gb-die[1,6].wav"), 0);
        }
        drop(g);
    }
}

// --- Lights ---------------------------------------------------------------------------------------

TEST_F(Gabriella, APickedUpLightSetsTheLightPitch) {
    for (int32_t type : {LIGHT_TYPE_FLASHLIGHT, LIGHT_TYPE_LANTERN, LIGHT_TYPE_GLOBE}) {
        SCOPED_TRACE(type);
        CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
        // Cleared so that the value checked below can only come from the pick-up.
        g->lightPitch = 0.0f;
        CLightActor* light = static_cast<CLightActor*>(createActor("CLightActor"));
        light->lightType = type;
        gSit->addActor(light);
        g->objectToPickUp = light;
        // Motion event 2 is the point at which the object she was reaching for goes into hand 0,
        // the left one.
        g->handleMotionEvent(2);
        EXPECT_EQ(g->carryHands[0].item, light);
        // The flashlight gets pi / 10, which is 18 degrees; the lantern and the globe get -pi / 6,
        // the pitch she is constructed with.
        EXPECT_FLOAT_EQ(g->lightPitch, type == LIGHT_TYPE_FLASHLIGHT ? 0.3141593f : -0.5235988f);
        // The light leaves her hand before she is removed, so neither refers to the other during
        // removal.
        g->dropCarriedItem(0, nullptr);
        drop(g);
    }
}

TEST_F(Gabriella, ACarriedCustomLightStops) {
    // The whole scene is built inside the callable because it ends in a fatal stop; outside it
    // only the captured message is looked at.
    const std::string text = testhome::fatalTextOf([&] {
        CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
        CLightActor* light = static_cast<CLightActor*>(createActor("CLightActor"));
        copyString(light->name, sizeof light->name, "Lamp");
        gSit->addActor(light);
        light->lightType = LIGHT_TYPE_CUSTOM;
        g->carryHands[0].item = light;
        g->getCarryObjToBodyXForm(0);
    });
    EXPECT_NE(text.find("Don't know how to carry light Lamp"), std::string::npos) << text;
}

TEST_F(Gabriella, AFlashlightHangsByItsHandleOnTheGrip) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    CLightActor* light = static_cast<CLightActor*>(createActor("CLightActor"));
    gSit->addActor(light);
    light->lightType = LIGHT_TYPE_LANTERN;
    // Put straight into the right hand, without a pick-up, so that only the placement is tested.
    g->carryHands[1].item = light;
    CBoundingBox3D box;
    light->getBoundingBox(box);
    const CXform x = g->getCarryObjToBodyXForm(1);
    // The lantern's top centre lies on the grip point 0.4 beside the right hand.
    CVector top((box.minimum.x + box.maximum.x) * 0.5f, box.maximum.y,
                (box.minimum.z + box.maximum.z) * 0.5f);
    CVector placed, grip;
    // The carry transform and the bone transform both lead into her body space, so the two points
    // can be compared directly.
    x.transformPoint(placed, top);
    g->modelInstance.boneTransforms[g->carryHands[1].bone].transformPoint(grip,
                                                                          CVector(0.4f, 0, 0));
    EXPECT_NEAR(placed.x, grip.x, 1e-4f);
    EXPECT_NEAR(placed.y, grip.y, 1e-4f);
    EXPECT_NEAR(placed.z, grip.z, 1e-4f);
    g->carryHands[1].item = nullptr;
}

// --- The companion behaviour ----------------------------------------------------------------------

TEST_F(Gabriella, FollowsFromFourAndRunsBeyondTen) {
    struct SCase {
        float distance;
        int forward, run;
    } cases[] = {{3.99f, 0, 0}, {4.0f, 1, 0}, {10.0f, 1, 0}, {10.01f, 1, 1}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.distance);
        CGabriella* g = companion(c.distance, HERO_TASK_FOLLOW);
        g->companionAI();
        EXPECT_EQ(g->controls.forward, c.forward);
        EXPECT_EQ(g->controls.run, c.run);
        EXPECT_EQ(g->controls.fire, 0);
        // One call never asks for more than this turn, in either direction.
        EXPECT_LE(std::fabs(g->controls.turn), 0.25f);
        // The whole scene goes, hero included, because the next case builds its own pair at
        // another distance.
        clearSet();
        gSit->deleteAllActors();
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
    }
}

TEST_F(Gabriella, GuardingSheNeverFollowsButDrawsTurnsAndFires) {
    CGabriella* g = companion(20.0f, HERO_TASK_GUARD);
    // She stands at z = -20, so the target is 3 to her side and 10 ahead, about 10.4 away and
    // within her range of 30.
    CTarget* t = make<CTarget>("t", CVector(3.0f, 0.0f, -20.0f + 10.0f), 0.0f);
    // Standing, holstered: she draws and turns toward the target on her right.
    g->companionAI();
    // The hero is 20 away, which would make her run if she were following.
    EXPECT_EQ(g->controls.forward, 0);
    EXPECT_EQ(g->controls.draw, 1);
    EXPECT_GT(g->controls.turn, 0.0f);
    EXPECT_EQ(g->controls.fire, 0);
    // Facing it with the weapon drawn she fires.
    g->setOrientation(CVector(0.0f, std::atan2(3.0f, 10.0f), 0.0f));
    g->armsState = 3;
    g->companionAI();
    EXPECT_EQ(g->controls.draw, 0);
    EXPECT_EQ(g->controls.fire, 1);
    // With the target gone beyond 30 she holsters.
    t->location.z = 40.0f;
    t->updateOrientation();
    g->companionAI();
    // The switch is a toggle: with the weapon out, the same press puts it away.
    EXPECT_EQ(g->controls.draw, 1);
    EXPECT_EQ(g->controls.fire, 0);
}

// --- Drawing, firing --------------------------------------------------------------------------

TEST_F(Gabriella, DrawingAndHolsteringPlayTheirSoundsOnce) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    g->controls.draw = 1;
    g->process();
    // The arms state changes in the frame of the press, while the blend and the weapon's place
    // follow over the next frames.
    EXPECT_EQ(g->armsState, GAB_ARMS_DRAWN);
    EXPECT_EQ(g->controls.draw, 0);
    // Two seconds are enough for the blend to reach its end, and they also show that the sound is
    // not repeated on later frames.
    run(*g, 40);
    EXPECT_FLOAT_EQ(g->drawBlend, 1.0f);
    EXPECT_EQ(timesPlayed("draw-f.wav @ 1.5"), 1);
    EXPECT_EQ(g->inventory.getCurrentWeapon()->weaponState, WEAPON_STATE_HAND);
    g->controls.draw = 1;
    g->process();
    EXPECT_EQ(g->armsState, 0);
    run(*g, 40);
    EXPECT_FLOAT_EQ(g->drawBlend, 0.0f);
    EXPECT_EQ(timesPlayed("undraw-s.wav @ .7"), 1);
    // Putting the weapon away must not play the drawing sound a second time.
    EXPECT_EQ(timesPlayed("draw-f.wav @ 1.5"), 1);
    EXPECT_EQ(g->inventory.getCurrentWeapon()->weaponState, WEAPON_STATE_INVENTORY);
}

TEST_F(Gabriella, WithoutACurrentWeaponTheDrawSwitchDoesNothing) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    // Removes the weapon she is constructed with.
    g->inventory.reset();
    ASSERT_EQ(g->inventory.getCurrentWeapon(), nullptr);
    g->controls.draw = 1;
    g->process();
    EXPECT_EQ(g->armsState, 0);
}

TEST_F(Gabriella, DynamiteIsThrownOnReleaseOrAtFullStrength) {
    // Strength grows while the button is held. The expected values fit a start of 10 and a gain of
    // 25 a second: 10 + 25 x 1 = 35 on release, and 10 + 25 x 2 = 60, where she throws without a
    // release.
    struct SCase {
        float held;
        bool release;
        float power;
    } cases[] = {{1.0f, true, 35.0f}, {2.0f, false, 60.0f}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.held);
        CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
        CDynamite* dynamite = static_cast<CDynamite*>(createActor("CDynamite"));
        g->armsState = 3;
        g->fireState = GAB_FIRE_WIND_UP;
        g->controls.fire = 1;
        g->throwPower = GAB_THROW_POWER_MIN;
        // The wind-up of the firing sequence alone, frame by frame.
        gFrameSeconds = 0.05f;
        float seen = 0.0f;
        // Rounded, because 1.0 / 0.05f need not come out as exactly 20 and plain truncation could
        // lose a frame.
        const int frames = int(std::lround(c.held / 0.05f));
        // The default gun has to go first, so that the dynamite is what the firing sequence finds
        // in use.
        g->inventory.reset();
        g->inventory.addItem(dynamite, 1);
        g->inventory.select(dynamite);
        // Also stops as soon as the state leaves the wind-up, which is how the throw at full
        // strength shows itself.
        for (int i = 0; i < frames && g->fireState == GAB_FIRE_WIND_UP; ++i) {
            g->firingSequence(0.05f);
            seen = g->throwPower;
        }
        if (c.release) {
            // The frame of the release must add no strength: a held frame adds 25 x 0.05 = 1.25,
            // far more than the tolerance of 0.01 below.
            g->controls.fire = 0;
            g->firingSequence(0.05f);
            seen = g->throwPower;
        }
        EXPECT_EQ(g->fireState, GAB_FIRE_CHECK);
        EXPECT_NEAR(seen, c.power, 0.01f);
        EXPECT_EQ(g->controls.fire, 0);
        const CVector v = dynamite->throwVelocity;
        // The strength becomes the speed of the throw, so the length of the velocity has to equal
        // it whatever the direction.
        EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), c.power, 0.01f);
        drop(g);
    }
}

TEST_F(Gabriella, APistolFiresAsSoonAsDrawnAndAimed) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    CCountingGun* gun = new (__FILE__, __LINE__) CCountingGun();
    g->inventory.reset();
    g->inventory.addItem(gun, 1);
    g->inventory.select(gun);
    gun->recoilKind = 1;
    g->armsState = 3;
    // Drawing and aiming are given as finished, so the press can start the firing sequence in the
    // very next call.
    g->drawBlend = 1.0f;
    g->aimWeight = 1.0f;
    g->controls.fire = 1;
    g->fireAndActions(0.05f);
    EXPECT_EQ(g->fireState, GAB_FIRE_WIND_UP);
    g->firingSequence(0.05f); // not dynamite: straight to the check
    EXPECT_EQ(g->fireState, GAB_FIRE_CHECK);
    // The check, the shot and the return to idle all happen in this one call, and the press is
    // spent with it.
    g->firingSequence(0.05f);
    EXPECT_EQ(gun->shots, 1);
    EXPECT_EQ(g->fireState, GAB_FIRE_IDLE);
    EXPECT_FLOAT_EQ(g->shotTimer, 1.0f);
    EXPECT_EQ(g->controls.fire, 0);
}

TEST_F(Gabriella, AMeleeWeaponInHerHandIsNeverFired) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    CCountingGun* club = new (__FILE__, __LINE__) CCountingGun();
    g->inventory.reset();
    g->inventory.addItem(club, 1);
    g->inventory.select(club);
    // With this hold type the weapon is treated as a melee one. The firing state is then forced to
    // the moment of the shot, so nothing but the hold type can prevent it.
    club->holdType = 7;
    g->fireState = GAB_FIRE_NOW;
    g->controls.fire = 1;
    g->firingSequence(0.05f);
    EXPECT_EQ(club->shots, 0);
    // The sequence still has to return to idle, or she would stay stuck in the firing state.
    EXPECT_EQ(g->fireState, GAB_FIRE_IDLE);
}

// --- The pick-up search -----------------------------------------------------------------------

TEST_F(Gabriella, PickUpSearchSkipsHeavyObjectsAndBoxesTurnedAway) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    CPickItem* crate = make<CPickItem>("crate", CVector(0, 0, 2.0f), 0.0f);
    // The item lies straight ahead of her, and still the heavy kind is passed over.
    crate->kind = 4;
    EXPECT_EQ(g->findPickUp(), 0);
    // A rummage box turned toward her (she stands before its front) is ignored ...
    crate->kind = 1;
    // This placement and the next differ only in heading, so the facing alone decides the result.
    crate->setPosition(CVector(-0.08f, 0.44f, 1.92f), CVector(0.0f, 3.14159265f, 0.0f));
    EXPECT_EQ(g->findPickUp(), 0);
    // ... and taken when its back is turned to her.
    crate->setPosition(CVector(-0.08f, 0.44f, 1.92f), CVector(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(g->findPickUp(), 1);
    EXPECT_EQ(g->objectToPickUp, crate);
    // A rummage box is not lifted at once: the search remembers it and requests the rummage state.
    EXPECT_EQ(g->modelInstance.desiredState, GAB_STATE_RUMMAGE);
}

// --- Ladders -------------------------------------------------------------------------------------

TEST_F(Gabriella, TheLadderSearchTakesALadderInFrontFromEitherSide) {
    struct SCase {
        CVector at;
        float ladderHeading;
        bool taken;
    } cases[] = {
        {CVector(0.0f, 0.0f, 2.0f), 3.14159265f, true}, // its front toward her
        {CVector(0.0f, 0.0f, 2.0f), 0.0f, true},        // she stands behind it
        {CVector(0.5f, 0.0f, 2.0f), 3.14159265f, false}, // too far to the side
        {CVector(0.0f, 0.0f, 3.5f), 3.14159265f, false}, // too far ahead
        {CVector(0.0f, 0.0f, 2.0f), 1.5707964f, false},  // across her way
        {CVector(0.0f, 6.0f, 2.0f), 3.14159265f, false}, // too high
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.at.x * 100 + c.at.y * 10 + c.at.z + c.ladderHeading);
        // She starts at z = 0.3 and not at zero, so the check on her final place shows that she
        // really was moved to 2 units from the ladder.
        CGabriella* g = make("gab", CVector(0.0f, 0.0f, 0.3f), 0.0f);
        CLadder* ladder = static_cast<CLadder*>(createActor("CLadder"));
        ladder->setPosition(c.at, CVector(0.0f, c.ladderHeading, 0.0f));
        gSit->addActor(ladder);
        gSet.actors.add(ladder);
        // The press is spent when a ladder is taken.
        g->controls.fire = 1;
        EXPECT_EQ(g->findLadder(), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_EQ(g->ladderToClimb, ladder);
            EXPECT_EQ(g->modelInstance.desiredState, GAB_STATE_LADDER);
            EXPECT_EQ(g->controls.fire, 0);
            // Two units from the ladder on her side, facing it.
            EXPECT_NEAR(g->location.z, 0.0f, 1e-4f);
            // Wrapped first, so that a full turn counts as heading zero.
            EXPECT_NEAR(std::fabs(wrapAngle(g->orient.y)), 0.0f, 1e-4f);
        } else {
            EXPECT_EQ(g->ladderToClimb, nullptr);
        }
        clearSet();
        gSit->deleteAllActors();
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
    }
}

TEST_F(Gabriella, OverALaddersTopSheStepsOffIt) {
    CGabriella* g = make("gab", CVector(0.0f, 0.0f, 0.0f), 0.0f);
    CLadder* ladder = static_cast<CLadder*>(createActor("CLadder"));
    ladder->setPosition(CVector(0.0f, 0.0f, 2.0f), CVector(0.0f, 3.14159265f, 0.0f));
    gSit->addActor(ladder);
    gSet.actors.add(ladder);
    g->ladderToClimb = ladder;
    // Still below the top: climbing goes on and the ladder is kept.
    g->location.y = 9.0f;
    g->climb();
    EXPECT_EQ(g->ladderToClimb, ladder);
    // Past the top she lets go of the ladder and is set down at height 11, 2 units beyond the
    // ladder at z = 2, on the side away from where she began.
    g->location.y = 10.5f;
    g->climb();
    EXPECT_EQ(g->ladderToClimb, nullptr);
    EXPECT_NEAR(g->location.y, 11.0f, 1e-4f);
    EXPECT_NEAR(g->location.z, 4.0f, 1e-4f);
}

// --- Arm reach ------------------------------------------------------------------------------------

TEST_F(Gabriella, ArmsRelaxWithoutAWall) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    // Without a wall the weights fall by dt / 0.5 a frame: 0.6 - 0.05 / 0.5 = 0.5.
    g->leftArmBlend = 0.6f;
    g->rightArmBlend = 0.6f;
    g->buildPose(0.05f);
    EXPECT_NEAR(g->leftArmBlend, 0.5f, 1e-5f);
    EXPECT_NEAR(g->rightArmBlend, 0.5f, 1e-5f);
}

// --- Aiming targets -------------------------------------------------------------------------------

TEST_F(Gabriella, ATargetIsTakenWithinThirtyAndKeptToThirtyFive) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    CTarget* t = make<CTarget>("t", CVector(0.0f, 0.0f, 32.0f), 0.0f);
    g->armsState = 3;
    // The collision list is rebuilt after the move, before the aim is updated from the target's
    // new place.
    const auto at = [&](float z) {
        t->setPosition(CVector(0.0f, 0.0f, z), CVector(0, 0, 0));
        gSet.buildCollisionList();
        g->updateAim(0.05f);
    };
    at(32.0f);
    EXPECT_EQ(g->aimTarget, nullptr);
    at(29.0f);
    EXPECT_EQ(g->aimTarget, t);
    EXPECT_GT(g->aimWeight, 0.0f);
    at(34.0f);
    EXPECT_EQ(g->aimTarget, t);
    at(35.01f);
    EXPECT_EQ(g->aimTarget, nullptr);
    // Holstered she aims at nothing.
    at(10.0f);
    EXPECT_EQ(g->aimTarget, t);
    // The target is still at 10, so only the arms state can have ended the aim.
    g->armsState = 0;
    g->updateAim(0.05f);
    EXPECT_EQ(g->aimTarget, nullptr);
}

// --- The aiming pose ------------------------------------------------------------------------------

TEST_F(Gabriella, TheAimingPoseTurnsTheGunArmHeadAndLightArm) {
    CGabriella* g = make("gab", CVector(0, 0, 0), 0.0f);
    // Measures how far a bone is turned, whatever the axis. The sign is dropped because the same
    // rotation can be given as a negative angle about the opposite axis.
    const auto angleOf = [&](int bone) {
        float angle = 0.0f;
        CVector axis;
        g->modelInstance.boneRotations[gGabriellaShared.bones[bone]].getAngleAxis(&angle, &axis);
        return std::fabs(angle);
    };
    gGabriellaShared.spineFactor = 1.0f;
    // Holstered, no light: the motion's pose stays (the rig's motions hold the rest pose).
    g->modelInstance.computePose();
    g->aimingPose();
    EXPECT_NEAR(angleOf(eGabRUpperArm), 0.0f, 1e-4f);
    EXPECT_NEAR(angleOf(eGabLClavicle), 0.0f, 1e-4f);
    // Drawn and aimed with the gun: the upper arm turns 0.9 of the aim, the head all of it.
    g->drawBlend = 1.0f;
    g->aimWeight = 1.0f;
    g->armsBlend = 1.0f;
    g->curHeading = 0.5f;
    g->modelInstance.computePose();
    g->aimingPose();
    // 0.9 x 0.5 = 0.45.
    EXPECT_NEAR(angleOf(eGabRUpperArm), 0.45f, 1e-3f);
    EXPECT_NEAR(angleOf(eGabHead), 0.5f, 1e-3f);
    // A light held up: the clavicle turns 0.7 x the blend of a quarter turn.
    g->drawBlend = 0.0f;
    g->aimWeight = 0.0f;
    g->lightBlend = 0.9f;
    g->lightPitch = 0.0f;
    g->modelInstance.computePose();
    g->aimingPose();
    // 0.7 x 0.9 x pi / 2 is about 0.99 radians.
    EXPECT_NEAR(angleOf(eGabLClavicle), 0.7f * 0.9f * 1.5707964f, 1e-3f);
    // With the draw blend and the aim back at zero, the gun arm is at rest again.
    EXPECT_NEAR(angleOf(eGabRUpperArm), 0.0f, 1e-4f);
}

// --- Arm reach against a wall ---------------------------------------------------------------------

TEST_F(Gabriella, AnArmAgainstAWallIsPulledInAtMostByItsRateAndRelaxesAway) {
    monsterrig::monsterSet(true); // the wall across z = 5
    CGabriella* g = make("gab", CVector(0.0f, 0.0f, 4.6f), 1.5707964f);
    // The right arm's tested segment, as the reach draws it with the arm at rest weight 0.
    const auto rightSegmentBlocked = [&] {
        // The pose comes first and the bone matrices from it; the origins and transforms read
        // below depend on both.
        g->modelInstance.computePose();
        g->modelInstance.computeBoneMatrices();
        CVector shoulder = g->modelInstance.getBoneOrigin(gGabriellaShared.bones[eGabRClavicle]);
        shoulder.y -= 0.3f;
        CVector reach;
        g->modelInstance.boneTransforms[gGabriellaShared.bones[eGabRHand]].transformPoint(
            reach, CVector(0.5f, 0.0f, 0.0f));
        CVector a, b;
        g->localToWorld(a, shoulder);
        g->localToWorld(b, reach);
        // She is ignored because the line starts inside her own body. The query is reset again
        // afterwards so that this does not carry over into the next one.
        gSet.resetRayQuery();
        gSet.ignore(g);
        const int blocked = gSet.isLineBlocked(a, b);
        gSet.resetRayQuery();
        return blocked;
    };
    // Her right side toward the wall, from whichever side the wall answers.
    for (float z : {4.6f, 5.4f})
        for (float heading : {1.5707964f, -1.5707964f}) {
            // The break leaves only the inner loop, but the next pass tests again before moving
            // her, so a place that was found is kept. The last placement is tested by the
            // assertion after the loops.
            if (rightSegmentBlocked()) break;
            g->setPosition(CVector(0.0f, 0.0f, z), CVector(0.0f, heading, 0.0f));
            g->floorHeight = 0.0f;
        }
    ASSERT_TRUE(rightSegmentBlocked());
    const float dt = 0.01f;
    g->buildPose(dt);
    EXPECT_GT(g->rightArmBlend, 0.15f);
    // Pulling in is limited to dt / 0.05 a frame, here 0.2; the small addition allows for
    // rounding.
    EXPECT_LE(g->rightArmBlend, dt / 0.05f + 1e-6f);
    // Her left side is turned away from the wall, so that arm stays at rest.
    EXPECT_FLOAT_EQ(g->leftArmBlend, 0.0f);
    const float pulled = g->rightArmBlend;
    g->buildPose(dt);
    // A second frame adds at most another 0.2, and the weight still has to grow while the wall is
    // there.
    EXPECT_LE(g->rightArmBlend, pulled + dt / 0.05f + 1e-6f);
    EXPECT_GT(g->rightArmBlend, pulled);
    // Away from the wall the weight only relaxes.
    const float held = g->rightArmBlend;
    g->setPosition(CVector(30.0f, 0.0f, -30.0f), g->orient);
    g->buildPose(dt);
    // Relaxing goes at dt / 0.5, here 0.02 a frame, ten times slower than pulling in, so the arm
    // comes back gently.
    EXPECT_NEAR(g->rightArmBlend, held - dt / 0.5f, 1e-5f);
}

} // namespace
