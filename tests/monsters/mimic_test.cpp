// mimic_test.cpp - the mirror double with the player's rig as the local hero: its placement
// reflected in a tilted plane actor, copying pose and coat without a plane, a larger hero coat
// copied without overrun, arming without the mirror condition, the attack's start, the
// one-second morph after which only its successor remains, the fatal set-ups and the stored
// block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/console.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "game/netgame.h"
#include "monsters/hotmorvex.h"
#include "monsters/mimic.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/monsterrig.h"
#include "tests/support/strangerrig.h"

// Checks a double that copies the local hero and later turns into another creature. The fixture
// writes both models, makes a CStranger the local hero and links a plane actor into the mission.
// Then mimic() creates the double, whose set-up takes the hero's model and builds the successor,
// so the files and the hero must exist first. Tests steer it through the persistent events
// "mirror" and "arm" and advance it with process(), a quarter second per call. Results are read
// from the mimic, the mission's actor list and the console text.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

using monsterrig::SRig;

// The successor's rig: the winged creature's bones, a few states.
SRig successorRig() {
    SRig rig;
    for (const char* bone : IMP_BONE_NAMES) rig.bones.push_back(bone);
    rig.states = {{"stand", 10}, {"walk", 10, 6.0f}, {"strike", 10}};
    rig.parts = {{"body", "Bip01 Spine"}, {"head", "Bip01 Head"}};
    return rig;
}

// Zeroing the rows leaves each of them an empty string, so consoleText() returns only what was
// printed since.
void clearConsole() {
    std::memset(gConsole->text, 0, sizeof gConsole->text);
    gConsole->line = gConsole->column = 0;
}

std::string consoleText() {
    std::string all;
    // Rows are joined without a separator, so a message that runs on from one row into the next
    // can still be found whole.
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

// Takes the signed distance d from the plane and moves the point back by 2d along the normal,
// which must have length 1. With the plane through (0, 0, 5) and normal (0, 0, 1), the point (1,
// 2, 3) has d = -2 and lands at (1, 2, 7).
CVector reflectInPlane(const CVector& w, const CVector& planePoint, const CVector& normal) {
    const float d = (w.x - planePoint.x) * normal.x + (w.y - planePoint.y) * normal.y +
                    (w.z - planePoint.z) * normal.z;
    return CVector(w.x - 2 * d * normal.x, w.y - 2 * d * normal.y, w.z - 2 * d * normal.z);
}

// Exact comparison, for values that are copied and not computed. Results of rotations go through
// expectNear().
void expectSame(const CVector& a, const CVector& b) {
    EXPECT_EQ(a.x, b.x);
    EXPECT_EQ(a.y, b.y);
    EXPECT_EQ(a.z, b.z);
}

void expectNear(const CVector& a, const CVector& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

class Mimic : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        strangerrig::write();
        monsterrig::write(successorRig(), "hotmorvex", "hotmorvex.dfm");
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        *gGame = CGame();
        gGame->nudityFlag = 1;
        gNetGame.role = 0;
        // Four steps make exactly one second, and 0.25 adds up without rounding, so the morph test
        // can compare its progress with EXPECT_EQ.
        gFrameSeconds = 0.25f;
        setSimRandomSeed(7);
        clearConsole();
        mHero = new (__FILE__, __LINE__) CStranger();
        copyString(mHero->name, sizeof mHero->name, "hero");
        mHero->setPosition(CVector(1, 0, 2), CVector(0, 0.5f, 0));
        // The mission owns the hero from here on; deleteAllActors() in TearDown frees him.
        gSit->addActor(mHero);
        mHero->setup();
        mHero->floorHeight = 0.0f;
        mHero->onGround = 1;
        gHeros[0] = mHero;
        gHeroCount = 1;
        gLocalHero = mHero;
        gSet.characters.add(mHero);
        copyString(mPlane.name, sizeof mPlane.name, "mirror");
        gSit->addActor(&mPlane);
    }
    void TearDown() override {
        // The plane is a member of the fixture and not a heap object, so it has to leave the
        // mission's list before deleteAllActors() deletes what is linked there.
        gSit->unlinkActor(&mPlane);
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.resetRayQuery();
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        gNetGame.role = 0;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        *gGame = CGame();
        freeAllSkeletons();
        clearConsole();
    }
    // A mimic made by the registry, in the mission, set up.
    CMimic* mimic(const char* successor = "CHotMorvex") {
        auto* m = static_cast<CMimic*>(createActor("CMimic"));
        copyString(m->name, sizeof m->name, "mimic");
        copyString(m->morphActorType, sizeof m->morphActorType, successor);
        copyString(m->mirrorCondition, sizeof m->mirrorCondition, "mirror");
        copyString(m->attackCondition, sizeof m->attackCondition, "arm");
        m->setPosition(CVector(-4, 0, 0), CVector(0, 0, 0));
        gSit->addActor(m);
        m->setup();
        return m;
    }
    template <typename T>
    int countOf(const SActorType& type) {
        int n = 0;
        // Walks the actors linked into the mission. A successor still held by its mimic is not
        // linked there and therefore doesn't count.
        for (CMorvexActor* a = gSit->firstActor; a; a = a->next) n += actorCast(a, type.hash) != 0;
        return n;
    }

    CStranger* mHero = nullptr;
    chartest::CTestItem mPlane;
};

TEST_F(Mimic, SetUpWearsTheHerosModelAndMakesItsSuccessor) {
    CMimic* m = mimic();
    EXPECT_STREQ(m->modelInstance.modelName, "stranger.dfm");
    EXPECT_EQ(m->floorRadius, 0.5f);
    EXPECT_EQ(m->collisionRadius, 1.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m->scale[i], 65536) << "exactly 1.0, no tint";
    ASSERT_NE(m->morphActor, nullptr);
    EXPECT_NE(actorCast(m->morphActor, gTypeCHotMorvex.hash), nullptr);
    EXPECT_GT(m->morph.models[0].pointCount, 0);
    EXPECT_GT(m->morph.models[1].pointCount, 0);
    // -1 stands for no morph under way; a running morph counts up from 0.
    EXPECT_EQ(m->morphProgress, -1.0f);
    EXPECT_EQ(m->getDeathState(), 0);
    // A second set-up replaces the successor (the first is deleted: the sanitizer sees a leak
    // otherwise).
    m->setup();
    EXPECT_NE(m->morphActor, nullptr);
}

TEST_F(Mimic, InATiltedPlaneItStandsAtTheHerosReflection) {
    mPlane.setPosition(CVector(3, 1, 5), CVector(0.3f, 0.7f, 0.2f));
    const CVector heroAt(1, 0.5f, 2), heroAngles(0.1f, 0.5f, -0.2f);
    const CXform t = CMimic::mirroredPlacement(mPlane, heroAt, heroAngles);
    CXform plane, hero;
    plane.set(mPlane.position(), mPlane.orient);
    hero.set(heroAt, heroAngles);
    CVector normal;
    // The mirror's normal is the plane actor's own z axis, turned into the world.
    plane.rotateVector(normal, CVector(0, 0, 1));
    EXPECT_EQ(t.isMirrored(), 0) << "a proper rotation";
    // The origin pins down the position, and the points on the x and y axes pin down the rotation.
    // The last point is a general one with all three coordinates in use.
    for (const CVector& q :
         {CVector(0, 0, 0), CVector(1, 0, 0), CVector(0, 2, 0), CVector(0.5f, -1, 3)}) {
        CVector onHero, mirrored;
        // A reflection alone would turn the model inside out. Flipping x in the hero's own space
        // adds a second reflection, and the two together make a plain rotation. So the mimic's
        // point (0.5, -1, 3) answers to the hero's (-0.5, -1, 3), seen in the mirror.
        hero.transformPoint(onHero, CVector(-q.x, q.y, q.z));
        t.transformPoint(mirrored, q);
        expectNear(mirrored, reflectInPlane(onHero, mPlane.position(), normal));
    }
    // The mimic in the mirror stands there.
    CMimic* m = mimic();
    m->mirrorPlaneActor = &mPlane;
    mHero->setPosition(heroAt, heroAngles);
    gEventList.setPersistentEvent("mirror", 1);
    m->process();
    CVector probe, onHero;
    m->localToWorld(probe, CVector(0.5f, -1, 3));
    hero.set(mHero->position(), mHero->orient); // as the hero keeps them
    hero.transformPoint(onHero, CVector(-0.5f, -1, 3));
    expectNear(probe, reflectInPlane(onHero, mPlane.position(), normal));
}

TEST_F(Mimic, WithoutAPlaneItCopiesPoseAndCoatAndKeepsItsPlace) {
    CMimic* m = mimic();
    CCloth* heroCoat = mHero->clothList.cloths[0];
    ASSERT_NE(heroCoat, nullptr);
    // These odd values are put on the hero after the mimic was set up, so finding them on the
    // mimic shows that process() copied them.
    mHero->modelInstance.boneRotations[3].setRotationX(0.7f);
    mHero->modelInstance.rootOffset = CVector(0.1f, 0.2f, 0.3f);
    heroCoat->vertices[2].position = CVector(5, 6, 7);
    heroCoat->positions[6] = 1234;
    gEventList.setPersistentEvent("mirror", 1);
    m->process();
    expectSame(m->position(), CVector(-4, 0, 0));
    expectSame(m->modelInstance.rootOffset, CVector(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(m->modelInstance.boneRotations[3].x, mHero->modelInstance.boneRotations[3].x);
    expectSame(m->coat.vertices[2].position, CVector(5, 6, 7));
    EXPECT_EQ(m->coat.positions[6], 1234);
}

TEST_F(Mimic, ALargerHeroCoatIsCopiedOnlyAsFarAsItsOwnReaches) {
    // The hero wears a coat of 36 vertices, 20 more than the mimic's 16.
    clothtest::saveGrid("models\\bigcoat.kfm", 6);
    testhome::writeFile("models/bigcoat.cth",
                        clothtest::cthText(2, "bigcoat.kfm", clothtest::topRow(6)));
    // The mimic's own coat, a grid of 4 by 4, is written before mimic() runs, so that it is this
    // one the mimic gets. The hero changes into the larger coat only afterwards.
    clothtest::saveGrid("models\\coatmesh.kfm", 4);
    testhome::writeFile("models/strcoat.cth",
                        clothtest::cthText(2, "coatmesh.kfm", clothtest::topRow(4)));
    CMimic* m = mimic();
    mHero->clothList.clear();
    mHero->clothList.add("bigcoat.cth");
    mHero->clothList.load();
    // Without this difference in size the test would prove nothing, so it stops here if the hero's
    // new coat didn't load as planned.
    ASSERT_EQ(mHero->clothList.cloths[0]->vertexCount, m->coat.vertexCount + 20);
    for (int v = 0; v < 36; ++v)
        mHero->clothList.cloths[0]->vertices[v].position = CVector(9, 9, 9);
    gEventList.setPersistentEvent("mirror", 1);
    gEventList.setPersistentEvent("arm", 1);
    mHero->modelInstance.setMotion(1, 0.0f);
    m->process(); // mirrors and starts the attack: both copies
    EXPECT_EQ(m->attackMode, 2);
    // Vertex 15 is the last of the mimic's 16. The copy must reach it and stop there, although the
    // hero has 20 more to offer.
    expectSame(m->coat.vertices[15].position, CVector(9, 9, 9));
}

TEST_F(Mimic, ArmedItAttacksOnlyWhileItMirrorsAndTheHeroMovesAsListed) {
    CMimic* m = mimic();
    gEventList.setPersistentEvent("arm", 1);
    mHero->modelInstance.setMotion(1, 0.0f);
    // Eight steps are two seconds, in which the listed motion and the arming alone must not start
    // the attack.
    for (int i = 0; i < 8; ++i) m->process();
    EXPECT_EQ(m->attackMode, 1) << "armed, but its mirror condition does not hold";
    gEventList.setPersistentEvent("mirror", 1);
    mHero->modelInstance.setMotion(5, 0.0f); // a state not listed
    m->process();
    EXPECT_EQ(m->attackMode, 1);
    // With the mirror event still set, a listed state is all that was lacking. The mimic goes from
    // mode 1, armed, to mode 2, attacking, and takes up the hero's motion, hence the name
    // "state16" below.
    mHero->modelInstance.setMotion(16, 0.0f);
    m->process();
    EXPECT_EQ(m->attackMode, 2);
    EXPECT_NE(consoleText().find("mimic attacking hero"), std::string::npos);
    EXPECT_STREQ(m->modelInstance.getCurrentMotion()->name, "state16");
}

TEST_F(Mimic, TheMorphTakesOneSecondAndLeavesOnlyTheSuccessor) {
    CMimic* m = mimic();
    mPlane.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    m->mirrorPlaneActor = &mPlane;
    // Mode 2 is set directly, which skips the arming and the wait for the hero's motion.
    m->attackMode = 2;
    m->setPosition(CVector(0, 0, -20), CVector(0, 0, 0));
    m->modelInstance.setDesiredState(-1, 0);
    m->modelInstance.setMotion(CMimic::eWalk, 0.0f);
    m->process(); // out of the mirror: the morph begins
    // The step that starts the morph doesn't advance it. Three more steps bring it to 0.75 and the
    // fourth completes the second.
    ASSERT_EQ(m->morphProgress, 0.0f);
    EXPECT_NE(consoleText().find("mimic morphing into type CHotMorvex"), std::string::npos);
    // The pointer is kept here because the mimic gives up its own when the morph ends, and the
    // mimic itself is gone after gSit->process().
    CEnemy* successor = m->morphActor;
    EXPECT_EQ(successor->isMorphCopy, 1);
    EXPECT_EQ(successor->location.z, -20.0f);
    EXPECT_EQ(m->render(), 0) << "drawn in the transparent pass from now on";
    for (int i = 0; i < 3; ++i) m->process();
    EXPECT_EQ(m->morphProgress, 0.75f);
    EXPECT_EQ(countOf<CHotMorvex>(gTypeCHotMorvex), 0);
    m->process(); // one second
    // The mimic has let go of the successor, which now lives in the mission and outlasts it. That
    // is why the successor can still be read at the end of the test.
    EXPECT_EQ(m->morphActor, nullptr);
    gSit->process(); // the end of the step
    EXPECT_EQ(countOf<CMimic>(gTypeCMimic), 0);
    EXPECT_EQ(countOf<CHotMorvex>(gTypeCHotMorvex), 1);
    EXPECT_STRNE(successor->name, "");
}

// The notice about another actor, here the hero, must leave the link alone. Only the plane's own
// deletion clears it, or the mimic would keep a pointer to a dead actor.
TEST_F(Mimic, ADeletedPlaneIsForgotten) {
    CMimic* m = mimic();
    m->mirrorPlaneActor = &mPlane;
    m->actorDeleted(mHero);
    EXPECT_EQ(m->mirrorPlaneActor, &mPlane);
    m->actorDeleted(&mPlane);
    EXPECT_EQ(m->mirrorPlaneActor, nullptr);
}

TEST_F(Mimic, FatalSetUps) {
    EXPECT_DEATH(mimic("CEnemy"), "");
    EXPECT_DEATH(mimic("CBat"), "CMimic failed to create morph target actor!");
    EXPECT_DEATH(
        {
            gNetGame.role = 1;
            mimic();
        },
        "CMimic::setup - can't use mimic in multi-player!");
}

TEST_F(Mimic, TheBlockSavesLoadsAndSavesTheSame) {
    CMimic* m = mimic();
    m->attackMode = 2;
    m->mirrorPlaneActor = &mPlane;
    const std::string block = chartest::blockOf(*m);
    // The plane is stored by its name. Loading can turn "mirror" back into the actor because SetUp
    // linked mPlane into the mission under that name.
    ASSERT_NE(block.find("\"mirror\"\t\t// mirrorPlaneActor"), std::string::npos) << block;
    CMimic loaded;
    widgettest::loadText(loaded, block);
    EXPECT_EQ(loaded.attackMode, 2);
    EXPECT_EQ(loaded.mirrorPlaneActor, &mPlane);
    EXPECT_STREQ(loaded.morphActorType, "CHotMorvex");
    EXPECT_STREQ(loaded.mirrorCondition, "mirror");
    EXPECT_EQ(chartest::blockOf(loaded), block);
    // A type name of 41 characters doesn't fit, and loading must end the program instead of
    // cutting the name short.
    const std::string bad =
        monsterrig::replacedLine(block, "morphActorType", "\"" + std::string(41, 'C') + "\"");
    EXPECT_DEATH(
        {
            CMimic refused;
            widgettest::loadText(refused, bad);
        },
        "Error loading actor property");
}

} // namespace
