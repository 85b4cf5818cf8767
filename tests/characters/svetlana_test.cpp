// svetlana_test.cpp - the blade fighter on her rig: healing, no grabber takes hold of her, a slash
// along a blade through several characters or none, the blade bone without a parent, the
// states that do not move or rise, and the glowing blades (the draw calls recorded, then drawn).
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "characters/svetlana.h"
#include "game/game.h"
#include "game/herotable.h"
#include "raster/renderer.h"
#include "sets/set.h"
#include "raster/texturecache.h"
#include "tests/characters/heroesrig.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/skeletal/charactertest.h"
#include "raster/backend.h"
#include "raster/rastersettings.h"
#include "tests/support/fatalchild.h"
#include "tests/support/golden.h"

namespace {

using heroesrig::fillSetLists;
using heroesrig::timesPlayed;

// Fixture with a fresh rig and one character for each test. SetUp must call start, then
// writeSvetlana, then make, because the constructor's model is looked up among what the rig has
// written. TearDown hands the whole rig back through finish, so tests do not delete svet or the
// characters they add.
class Svetlana : public testing::Test {
protected:
    void SetUp() override {
        heroesrig::start();
        heroesrig::writeSvetlana();
        svet = make();
    }
    void TearDown() override { heroesrig::finish(); }
    static CSvetlana* make() { return makeForDrawing(); }

public:
    // Public, unlike make, because SvetlanaGlow derives from another fixture and still needs the
    // same character. controlType is set to 0 here, so a test that needs another value must set it
    // after this call.
    static CSvetlana* makeForDrawing() {
        CSvetlana* h = heroesrig::place(new (__FILE__, __LINE__) CSvetlana(), "svetlana");
        h->controlType = 0;
        return h;
    }

protected:
    static chartest::CTestNPC* npcAt(const CVector& at) {
        auto* npc = new (__FILE__, __LINE__) chartest::CTestNPC();
        npc->setPosition(at, CVector(0, 0, 0));
        gSit->addActor(npc);
        return npc;
    }
    // Counts the sounds whose name begins with prefix: rfind with position 0 can match only at the
    // start. A question mark is an ordinary character here, not a wildcard, so "svetlana-miss"
    // also counts "svetlana-miss?.wav".
    int played(const char* prefix) const {
        int n = 0;
        for (const std::string& s : heroesrig::sPlayed) n += s.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    CSvetlana* svet = nullptr;
};

TEST_F(Svetlana, SetUpFindsHerModelBonesPartsAndClothsByTheNudityFlag) {
    EXPECT_STREQ(svet->modelInstance.getModelName(), "svetlana.dfm");
    EXPECT_GE(svet->bones[eSvetBlade], 0);
    EXPECT_GE(svet->bones[eSvetR14], 0);
    EXPECT_GE(svet->bladeParts[0], 0);
    EXPECT_GE(svet->bladeParts[1], 0);
    EXPECT_NE(svet->bladeParts[0], svet->bladeParts[1]);
    EXPECT_GT(svet->cape.vertexCount, 0);
    EXPECT_GT(svet->hair.vertexCount, 0);
    // Without the nudity flag the dressed model is asked for.
    gGame->nudityFlag = 0;
    // Building her is expected to end in a fatal error, and its text shows which model name the
    // flag selected. The flag has to be cleared before this call, since the name is chosen while
    // she is set up.
    const std::string text = testhome::fatalTextOf([] { make(); });
    EXPECT_NE(text.find("svetlanax.dfm"), std::string::npos) << text;
}

TEST_F(Svetlana, FortyPointsHealToOneHundredInSixtySeconds) {
    svet->hitPoints = 40.0f;
    // 120 steps of 0.25 make 30 seconds, and at one point a second 40 becomes 70. A quarter is
    // exact in binary, so the many small additions do not drift. The second loop reaches 100, and
    // the extra step after it proves that healing stops there.
    for (int i = 0; i < 120; ++i) svet->runStep(0.25f);
    EXPECT_FLOAT_EQ(svet->hitPoints, 70.0f);
    for (int i = 0; i < 120; ++i) svet->runStep(0.25f);
    EXPECT_FLOAT_EQ(svet->hitPoints, 100.0f);
    svet->runStep(0.1f);
    EXPECT_FLOAT_EQ(svet->hitPoints, 100.0f);
    // Suspended, she heals but nothing else happens.
    svet->hitPoints = 50.0f;
    svet->setTask(HERO_TASK_SUSPEND);
    svet->controlType = 2;
    // -1 serves as a marker: a step that asked for a new state would overwrite it. The health
    // check below shows that the same step did run, adding 0.1 second's worth of healing to 50.
    svet->modelInstance.desiredState = -1;
    svet->runStep(0.1f);
    EXPECT_NEAR(svet->hitPoints, 50.1f, 1e-4f);
    EXPECT_EQ(svet->modelInstance.desiredState, -1);
}

TEST_F(Svetlana, NoGrabberTakesHoldOfHer) {
    chartest::CTestNPC* grabber = npcAt(CVector(0, 0, 2));
    // Both values of the second argument are tried. A refusal is a return of 0 and must also leave
    // grabbedBy null, so no half-made hold remains.
    EXPECT_EQ(svet->setGrabbed(grabber, 0), 0);
    EXPECT_EQ(svet->setGrabbed(grabber, 1), 0);
    EXPECT_EQ(svet->grabbedBy, nullptr);
}

TEST_F(Svetlana, ASlashHurtsEveryoneAlongTheBladeAndPlaysAnAttack) {
    // The left blade runs from her root out to x = -6 at height 2.
    std::vector<chartest::CTestNPC*> lined;
    // All three stand between the root and the tip at -6, so one slash has to pass through them
    // all and not stop at the first.
    for (float x : {-3.0f, -4.0f, -5.0f}) lined.push_back(npcAt(CVector(x, 0, 0)));
    chartest::CTestNPC* aside = npcAt(CVector(0, 0, 8));
    // Filled only after the four characters are placed, so that the slash works on lists that
    // include them.
    fillSetLists();
    ASSERT_EQ(svet->nextBlade, 0);
    // Event 100 slashes with the left blade and 101 with the right. Each moves nextBlade on to the
    // other side, whether it hits or misses: 0 becomes 1 here, and 1 becomes 0 after the miss
    // below.
    EXPECT_TRUE(svet->handleMotionEvent(100));
    for (chartest::CTestNPC* npc : lined) {
        // Exactly one record each: a character on the blade's line is hurt once per slash, not
        // once per point or bone touched. The attack sound is likewise played once for three
        // victims.
        ASSERT_EQ(npc->records.size(), 1u);
        const SDamageInfo& d = npc->records[0];
        EXPECT_FLOAT_EQ(d.amount, SVETLANA_SLASH_DAMAGE);
        EXPECT_EQ(d.damageKind, DAMAGE_KIND_MELEE);
        EXPECT_EQ(d.effect, 3);
        EXPECT_FLOAT_EQ(d.severChance, 0.7f);
        EXPECT_EQ(d.source, svet);
        EXPECT_EQ(d.sourceCarrier, svet);
    }
    EXPECT_TRUE(aside->records.empty());
    EXPECT_EQ(played("svetlana-attack?.wav"), 1);
    EXPECT_EQ(played("svetlana-miss"), 0);
    EXPECT_EQ(svet->nextBlade, 1);
    // The right blade (x = +6) crosses nobody: a miss.
    EXPECT_TRUE(svet->handleMotionEvent(101));
    EXPECT_EQ(played("svetlana-miss?.wav"), 1);
    EXPECT_EQ(lined[0]->records.size(), 1u);
    EXPECT_EQ(svet->nextBlade, 0);
    EXPECT_FLOAT_EQ(svet->hitPoints, 100.0f); // she does not cut herself
}

TEST_F(Svetlana, ABladeBoneWithoutAParentStopsTheGame) {
    const std::string text = testhome::fatalTextOf([] {
        CSvetlana* h = make();
        // The parent is cut after she has been set up, so set-up itself succeeds and the error can
        // come only from the slash. The right blade's bone is cut, hence event 101.
        h->modelInstance.getSkeleton()->boneList[h->bones[eSvetR14]].parent = -1;
        h->handleMotionEvent(101);
    });
    EXPECT_NE(text.find("Can't find svetlana's parent bone"), std::string::npos) << text;
}

TEST_F(Svetlana, FireSlashesWithTheBladesRaisedOrAfterNothingToUse) {
    struct SCase {
        int32_t drawn, nextBlade, state;
    };
    // With the blades raised, nextBlade picks the slash: 1 gives A and 0 gives B. The last case
    // starts from motion 0 with the blades not raised and still ends in a slash. The traces read
    // 11, 10 and 0.
    for (const SCase& c : {SCase{1, 1, SVETLANA_STATE_SLASH_A}, SCase{1, 0, SVETLANA_STATE_SLASH_B},
                           SCase{0, 0, SVETLANA_STATE_SLASH_B}}) {
        SCOPED_TRACE(c.drawn * 10 + c.nextBlade);
        svet->weaponDrawn = c.drawn;
        svet->nextBlade = c.nextBlade;
        svet->modelInstance.setMotion(c.drawn ? SCRIPTED_STATE_GUARD : 0, 0.0f);
        svet->modelInstance.desiredState = -1;
        svet->controls.fire = 1;
        svet->runStep(0.1f);
        EXPECT_EQ(svet->modelInstance.desiredState, c.state);
        // The step uses up the press, so one press does not start another slash on the next step.
        EXPECT_EQ(svet->controls.fire, 0);
    }
}

TEST_F(Svetlana, SomeStatesDoNotMoveAndRisingClimbsWithoutGravity) {
    svet->location.y = 5.0f;
    svet->onGround = 0;
    // She hangs at height 5 off the ground, where a state that moves would let her fall. An
    // unchanged height shows that motion 23 skips movement.
    svet->modelInstance.setMotion(23, 0.0f);
    svet->runStep(0.1f);
    EXPECT_FLOAT_EQ(svet->location.y, 5.0f);
    svet->modelInstance.setMotion(SVETLANA_STATE_RISING, 0.0f);
    svet->velocity.y = 0.0f;
    svet->runStep(0.1f);
    // A climb of 0.3 in 0.1 second is 3 units a second. It is applied to the position directly:
    // velocity.y stays 0, so neither the climb nor gravity builds up speed to carry into the next
    // state.
    EXPECT_NEAR(svet->location.y, 5.3f, 1e-3f);
    EXPECT_FLOAT_EQ(svet->velocity.y, 0.0f);
}

// --- The glowing blades ---------------------------------------------------------------------------

// Records every triangle list a character's model sends, with the drawing state then.
class CRecordingRoute : public CModelDrawRoute {
public:
    // The triangles drawn plainly and additively, with the state of the additive ones.
    struct SPass {
        int32_t triangles = 0;
        // These stay -1 until a list arrives in the pass, then hold the state of its latest list.
        int32_t shadeLevel = -1, renderMode = -1, ignoreNormals = -1;
    };
    void selectTexture(STextureRef*) override {}
    // The globals have to be read during the call, because render puts them back before it
    // returns.
    void drawLitTriangles(const SPackedTriangle*, int32_t count, int32_t) override {
        SPass& pass = gRaster.additiveFlag ? additive : plain;
        pass.triangles += count;
        pass.shadeLevel = gRaster.shadeLevel;
        pass.renderMode = gGame->enviroMapMode;
        pass.ignoreNormals = gSet.ignoreNormals;
    }
    SPass plain, additive;
};

class SvetlanaGlow : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        CDrawingTest::SetUp();
        heroesrig::start();
        kfmtest::writeTexture("skin", 4, 90, 90, 90);
        kfmtest::writeTexture("cloth", 4, 90, 40, 140);
        kfmtest::writeTexture("BACKGND", 8, 120, 160, 255);
        heroesrig::writeSvetlana();
        svet = Svetlana::makeForDrawing();
        svet->modelInstance.computePose();
        svet->animate(0.0f);
        // The camera stands at positive z, so half a turn about y makes it look back at her.
        gRenderer->setCameraAngles(CVector(0, 3.14159265f, 0));
        gSet.lightingOverride = 1;
        clearFrameBuffer();
        clearZRows();
    }
    void TearDown() override {
        setCharacterDrawRoute(nullptr);
        gSet.lightingOverride = 0;
        heroesrig::finish();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    // Her render seen from distance ahead, the model's triangles recorded.
    CRecordingRoute drawnFrom(float distance) {
        // The route lives on this stack frame, so it must be unset before returning; the caller
        // gets its totals by value.
        CRecordingRoute route;
        setCharacterDrawRoute(&route);
        gRenderer->setCameraPosition(CVector(0, 3.0f, distance));
        svet->render();
        setCharacterDrawRoute(nullptr);
        return route;
    }
    CSvetlana* svet = nullptr;
};

TEST_F(SvetlanaGlow, NearHerTheSecondDrawShowsOnlyTheBladesAdditive) {
    int32_t before[INSTANCE_PARTS];
    // The second draw hides the other parts, so the flags are kept to check that render restores
    // each one.
    for (int i = 0; i < INSTANCE_PARTS; ++i) before[i] = svet->modelInstance.partVisible[i];
    const CRecordingRoute drawn = drawnFrom(12.0f);
    EXPECT_EQ(drawn.plain.triangles, 4); // head, body and both blades
    EXPECT_EQ(drawn.plain.renderMode, 0);
    EXPECT_EQ(drawn.plain.ignoreNormals, 1);
    EXPECT_EQ(drawn.additive.triangles, 2); // the blades alone
    EXPECT_EQ(drawn.additive.shadeLevel, SVETLANA_GLOW_SHADE >> 8);
    EXPECT_EQ(drawn.additive.renderMode, SVETLANA_GLOW_RENDER_MODE);
    for (int i = 0; i < INSTANCE_PARTS; ++i) EXPECT_EQ(svet->modelInstance.partVisible[i], before[i]);
    EXPECT_EQ(gGame->enviroMapMode, 0);
    EXPECT_EQ(gRaster.additiveFlag, 0);
    EXPECT_EQ(gSet.ignoreNormals, 0);
    EXPECT_EQ(svet->drawn, 1);
}

TEST_F(SvetlanaGlow, FarAwayOrInTheShadowPassSheIsDrawnOnce) {
    const CRecordingRoute far = drawnFrom(80.0f);
    EXPECT_EQ(far.plain.triangles, 4);
    EXPECT_EQ(far.additive.triangles, 0);
    // The distance is 12, where the test above does see the glow, so its absence here is due to
    // the shadow pass alone.
    gRenderer->setShadowMode(1);
    const CRecordingRoute shadow = drawnFrom(12.0f);
    gRenderer->setShadowMode(0);
    EXPECT_EQ(shadow.additive.triangles, 0);
}

TEST_F(SvetlanaGlow, TheBladesGlowOverHerBody) {
    // Her grey body between the two blades, which glow in the background's blue.
    gRenderer->setCameraPosition(CVector(0, 3.0f, 20.0f));
    svet->render();
    pagePresent();
    // The corners are inclusive: 160 to 479 is 320 columns and 120 to 359 is 240 rows, matching
    // the size given.
    golden::expectImage("characters/svetlana_glow", 320, 240, shownRect(160, 120, 479, 359));
}

} // namespace
