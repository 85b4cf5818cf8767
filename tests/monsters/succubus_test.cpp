// succubus_test.cpp - the succubus on test rigs (its own model, the winged creature's and a wing
// cloth): no damage ever counts, a victim beyond 15 never starts the change, after four seconds
// exactly one winged fire creature stands in its place wearing its wings, "succubusShutUp"
// silences the murmur, the mirror pass draws the winged form (golden image) and the stored
// block.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/eventlist.h"
#include "actors/mission.h"
#include "actors/simrandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "monsters/hotmorvex.h"
#include "monsters/succubus.h"
#include "raster/backend.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "sound/sound.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/charactertest.h"
#include "tests/skeletal/cloth_testutil.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/monsterrig.h"

// (The drawing support marks the program folder as the program's own.)

namespace {

using monsterrig::SRig;

std::vector<std::string> sSounds;

// Plays nothing: records the name, answers a handle that never plays.
SfxHandle recordSound(const void*, const char* sound, const CVector&) {
    sSounds.push_back(sound);
    // The size is taken after the push, so the first handle is 1 and no recorded sound answers 0.
    return SfxHandle(sSounds.size());
}

// Compares the name exactly as it was passed to the hook, so a question mark in it is an ordinary
// character here and not a wildcard.
int countOf(const std::string& sound) {
    int n = 0;
    for (const std::string& s : sSounds) n += s == sound;
    return n;
}

// A victim the succubus may choose.
class CPrey : public chartest::CTestNPC {
public:
    int canBeGrabbedBy(CMorvexActor*) override { return 1; }
};

// Both models share the motion list; the succubus has two parts, the creature three.
SRig formRig(bool winged) {
    SRig rig;
    for (const char* bone : IMP_BONE_NAMES) rig.bones.push_back(bone);
    rig.states = {{"stand", 10}, {"walk", 10, 6.0f}, {"run", 10, 9.0f}};
    rig.parts = {{"body", "Bip01 Spine"}, {"head", "Bip01 Head"}};
    // The extra part is what tells the two forms apart in the mirror test: the succubus sends two
    // runs of triangles, the creature three.
    if (winged) rig.parts.push_back({"hand", "Bip01 R Hand"});
    return rig;
}

// The rigs, the wing cloth on a grid hung from its top row, and the textures.
void writeSuccubusFiles() {
    // Each form exists in two models. Setup takes the one with the added x when the nudity flag is
    // 0, so all four files must be there.
    for (const char* model : {"succubus.dfm", "succubusx.dfm"})
        monsterrig::write(formRig(false), "succubus", model);
    for (const char* model : {"hotmorvex.dfm", "hotmorvexx.dfm"})
        monsterrig::write(formRig(true), "hotmorvex", model);
    clothtest::saveGrid("wing.kfm", 4, 0.5f);
    testhome::writeFile("models/hdwing.cth",
                        clothtest::cthText(3, "wing.kfm", clothtest::topRow(4)));
}

// The succubus is created through createActor and handed to the mission, which deletes it in
// TearDown; the prey is a plain member and is never given to the mission.
class Succubus : public testing::Test {
protected:
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        writeSuccubusFiles();
        gEventList.init();
        gSet.characters.clear();
        gSet.enemies.clear();
        gGame->allowEnemyAttackFlag = 1;
        gGame->nudityFlag = 1;
        // A quarter of a second is exact in binary, so sums of frames can be compared for
        // equality: 16 frames are exactly 4.0 seconds.
        gFrameSeconds = 0.25f;
        setSimRandomSeed(7);
        copyString(mPrey.name, sizeof mPrey.name, "hero");
        mPrey.stepHeight = 0.0f;
        mPrey.bodyHeight = 6.0f;
        gHeros[0] = &mPrey;
        gHeroCount = 1;
        sSounds.clear();
        // Hooked in before the succubus is created, so that whatever it plays from setup onward
        // lands in the list.
        setSoundPlayAtTestHook(recordSound);
        mSuccubus = static_cast<CSuccubus*>(createActor("CSuccubus"));
        copyString(mSuccubus->name, sizeof mSuccubus->name, "succubus");
        mSuccubus->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mSuccubus->setup();
        // Set after setup so that this value stands. 30 covers the victim that one test keeps 20
        // away.
        mSuccubus->guardDistance = 30.0f;
        gSit->addActor(mSuccubus);
        gSet.characters.add(mSuccubus);
        gSet.enemies.add(mSuccubus);
    }
    // The hook goes first, so nothing played during the clean-up is recorded. The set's lists are
    // emptied before deleteAllActors because they still point at the succubus, which is freed
    // there.
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        sSounds.clear();
        gSet.characters.clear();
        gSet.enemies.clear();
        gSet.resetRayQuery();
        gHeroCount = 0;
        gHeros[0] = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        freeAllSkeletons();
    }
    void enterPrey(const CVector& at) {
        mPrey.setPosition(at, CVector(0, 0, 0));
        gSet.characters.add(&mPrey);
    }
    // Walks the mission's whole actor chain. actorCast answers null for an actor of another type,
    // so only the winged creatures are gathered.
    std::vector<CHotMorvex*> creatures() {
        std::vector<CHotMorvex*> found;
        for (CMorvexActor* a = gSit->firstActor; a; a = a->next)
            if (CMorvexActor* c = actorCast(a, gTypeCHotMorvex.hash))
                found.push_back(static_cast<CHotMorvex*>(c));
        return found;
    }

    CPrey mPrey;
    CSuccubus* mSuccubus = nullptr;
};

// Checks what later tests build on: the murmur timer starts at 5 seconds and the wing cloth is
// loaded. Having no aim points means there is nothing on it to target.
TEST_F(Succubus, SetUpBindsBothFormsAndTheMorph) {
    EXPECT_EQ(mSuccubus->floorRadius, 0.6f);
    EXPECT_EQ(mSuccubus->collisionRadius, 0.9f);
    EXPECT_STREQ(mSuccubus->modelInstance.modelName, "succubus.dfm");
    EXPECT_STREQ(mSuccubus->trueForm.modelName, "hotmorvex.dfm");
    ASSERT_EQ(mSuccubus->wings.count, 1);
    ASSERT_NE(mSuccubus->wings.cloths[0], nullptr);
    EXPECT_EQ(mSuccubus->morph.models[0].partCount, 1);
    EXPECT_EQ(mSuccubus->morph.models[1].partCount, 3) << "the creature and both wing sides";
    EXPECT_EQ(mSuccubus->voiceTimer, 5.0f);
    CVector points[ACTOR_MAX_AIM_POINTS];
    EXPECT_EQ(mSuccubus->getAimPoints(points), 0);
    // The flag is read during setup, so a second succubus has to be set up to see its effect; the
    // one from the fixture keeps its models.
    gGame->nudityFlag = 0;
    CSuccubus covered;
    covered.setup();
    EXPECT_STREQ(covered.modelInstance.modelName, "succubusx.dfm");
    EXPECT_STREQ(covered.trueForm.modelName, "hotmorvexx.dfm");
}

TEST_F(Succubus, NoDamageCounts) {
    for (float amount : {1.0f, 50.0f, 1e6f}) {
        SDamageInfo hit;
        hit.amount = amount;
        hit.source = &mPrey;
        hit.sourceCarrier = &mPrey;
        mSuccubus->takeDamage(hit);
        EXPECT_EQ(mSuccubus->hitPoints, 100.0f);
        // takeDamage also writes 0 into the caller's record, so code that looks at the hit
        // afterwards sees that nothing was dealt.
        EXPECT_EQ(hit.amount, 0.0f);
    }
}

// Forty frames are ten seconds, far more than the change needs. The victim is moved 20 ahead after
// every frame, as otherwise the succubus would walk the 5 units that bring it within range. The
// check on z shows that it really was following and not just idle.
TEST_F(Succubus, AVictimBeyondFifteenNeverStartsTheChange) {
    enterPrey(CVector(0, 0, 20));
    for (int i = 0; i < 40; ++i) {
        mSuccubus->process();
        // The victim keeps its distance.
        mPrey.setPosition(vecAdd(mSuccubus->position(), CVector(0, 0, 20)), CVector(0, 0, 0));
    }
    EXPECT_EQ(mSuccubus->victim, &mPrey);
    EXPECT_GT(mSuccubus->location.z, 1.0f) << "it walked after the victim";
    EXPECT_EQ(mSuccubus->morphing, 0);
    EXPECT_TRUE(creatures().empty());
}

// The frame that starts the change already counts 0.25 seconds. Fifteen more bring the time to
// 0.25 + 15 * 0.25 = 4.0, which is not yet enough, and the next one, at 4.25, makes the swap.
TEST_F(Succubus, AfterFourSecondsOneWingedCreatureTakesItsPlace) {
    enterPrey(CVector(0, 0, 6));
    // Kept before the swap, so that the cloth can be recognised by its address afterwards.
    CCloth* simulated = mSuccubus->wings.cloths[0];
    // It sees the victim and walks toward it: within 15 the change begins.
    for (int i = 0; i < 3 && !mSuccubus->morphing; ++i) mSuccubus->process();
    ASSERT_EQ(mSuccubus->morphing, 1);
    EXPECT_EQ(mSuccubus->morphTime, 0.25f);
    // The timer is pushed far out when the change begins, which keeps the murmur from playing
    // during it.
    EXPECT_GT(mSuccubus->voiceTimer, 9999.0f);
    // 4.0 s is not beyond the change's length.
    for (int i = 0; i < 15; ++i) mSuccubus->process();
    EXPECT_EQ(mSuccubus->morphTime, 4.0f);
    EXPECT_TRUE(creatures().empty());
    mSuccubus->process();
    std::vector<CHotMorvex*> made = creatures();
    // Fatal on failure, because the next line takes the first entry.
    ASSERT_EQ(made.size(), 1u);
    CHotMorvex* creature = made[0];
    EXPECT_EQ(mSuccubus->wasCreated, 2) << "the succubus is gone from the mission's play";
    EXPECT_EQ(mSuccubus->morphing, 0);
    EXPECT_STRNE(creature->name, "");
    EXPECT_STRNE(creature->name, mSuccubus->name);
    // The creature must appear exactly where the succubus stood, with the same set, heading, scale
    // and motion, or the swap would show as a jump.
    EXPECT_EQ(creature->location.x, mSuccubus->location.x);
    EXPECT_EQ(creature->location.z, mSuccubus->location.z);
    EXPECT_EQ(creature->location.set, mSuccubus->location.set);
    EXPECT_EQ(creature->orient.y, mSuccubus->orient.y);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(creature->scale[i], mSuccubus->scale[i]);
    EXPECT_STREQ(creature->modelInstance.getCurrentMotion()->name,
                 mSuccubus->modelInstance.getCurrentMotion()->name);
    ASSERT_EQ(creature->clothList.count, 1);
    EXPECT_STREQ(creature->clothList.names[0], "hdwing.cth");
    EXPECT_EQ(creature->clothList.cloths[0], simulated) << "it wears the simulated wings";
    // The cloth is handed over and not shared: the creature holds the very object that was
    // simulated, and the succubus no longer points to it.
    EXPECT_NE(mSuccubus->wings.cloths[0], simulated);
}

// With no victim about, only the timer matters. It starts at 5 seconds, so 6 seconds hold exactly
// one murmur; the timer is then set to 5 or more and at most one further second has been taken
// off, hence the bound of 4.
TEST_F(Succubus, ItMurmursUntilToldToShutUp) {
    for (int i = 0; i < 24; ++i) mSuccubus->process(); // 6 s
    EXPECT_EQ(countOf("succubus-horny-?.wav"), 1);
    EXPECT_GE(mSuccubus->voiceTimer, 5.0f - 1.0f);
    // The event is looked at while the succubus runs, not just at setup. After it the timer must
    // not move at all, which is why exact equality is checked.
    gEventList.setPersistentEvent("succubusShutUp", 1);
    const float timer = mSuccubus->voiceTimer;
    sSounds.clear();
    for (int i = 0; i < 80; ++i) mSuccubus->process(); // 20 s
    EXPECT_EQ(countOf("succubus-horny-?.wav"), 0);
    EXPECT_EQ(mSuccubus->voiceTimer, timer) << "the timer stands still";
}

// The morphing flag is set before saving to show that a loaded succubus starts unchanged at 0,
// even when it was saved during the change.
TEST_F(Succubus, TheBlockSavesLoadsAndSavesTheSame) {
    mSuccubus->speed = 1.05f;
    mSuccubus->morphing = 1; // not stored
    const std::string block = chartest::blockOf(*mSuccubus);
    ASSERT_NE(block.find("// motion state"), std::string::npos);
    CSuccubus loaded;
    widgettest::loadText(loaded, block);
    EXPECT_EQ(loaded.speed, 1.05f);
    EXPECT_EQ(loaded.morphing, 0);
    EXPECT_EQ(chartest::blockOf(loaded), block);
}

// --- In a mirror ------------------------------------------------------------------------------------

// The number of lit triangle runs each pass sends.
class CRunRoute : public CModelDrawRoute {
public:
    void drawLitTriangles(const SPackedTriangle* triangles, int32_t count, int32_t flags) override {
        // Counts and then passes the triangles on to the normal route, so the picture is still
        // drawn for the golden image.
        ++runs;
        CModelDrawRoute::drawLitTriangles(triangles, count, flags);
    }
    int runs = 0;
};

class SuccubusMirror : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        CDrawingTest::SetUp();
        freeAllSkeletons();
        registerActorClasses();
        kfmtest::writeTexture("skin", 4, 200, 120, 150);
        kfmtest::writeTexture("cloth", 4, 230, 60, 30);
        chartest::writeStakeModel();
        writeSuccubusFiles();
        gGame->nudityFlag = 1;
        copyString(mSuccubus.name, sizeof mSuccubus.name, "succubus");
        mSuccubus.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        mSuccubus.setup();
        gRenderer->setCameraPosition(CVector(0, 2.5f, 10));
        // Half a turn about y: the camera stands at z 10 and has to look back toward the origin,
        // where the succubus is.
        gRenderer->setCameraAngles(CVector(0, 3.14159265f, 0));
        gRenderer->translate(CVector(0, 0, 0));
        gSet.lightingOverride = 1;
        setCharacterDrawRoute(&mRoute);
        clearFrameBuffer();
        clearZRows();
    }
    // The route is a member of the fixture, so it is unhooked before it can be destroyed. The
    // colour word is put back too, because drawIn leaves the mirror number in it.
    void TearDown() override {
        setCharacterDrawRoute(nullptr);
        gScreen.currentColor = mColour;
        gSet.lightingOverride = 0;
        freeAllSkeletons();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    // The runs the succubus's render sent in the pass (0 the main pass, else a mirror's).
    int drawIn(uint32_t mirror) {
        // The top byte of the colour word names the pass and the low 24 bits stay as they were:
        // mirror 1 with 0x00FFFFFF gives 0x01FFFFFF. The work is done unsigned so that the sign
        // bit causes no trouble.
        gScreen.currentColor = int32_t((uint32_t(mColour) & 0xFFFFFFu) | (mirror << 24));
        mRoute.runs = 0;
        EXPECT_EQ(mSuccubus.render(), 1);
        return mRoute.runs;
    }
    CRunRoute mRoute;
    CSuccubus mSuccubus;
    // Read while the fixture is constructed, before SetUp or drawIn can alter the colour.
    int32_t mColour = gScreen.currentColor;
};

// Both passes draw the same unchanged succubus. Colour and depth are cleared between them, so the
// main pass can neither show in the golden image nor hide parts of the winged form. Drawing in the
// mirror must not start the change itself.
TEST_F(SuccubusMirror, TheMirrorShowsTheWingedFormBeforeTheChange) {
    EXPECT_EQ(drawIn(0), 2) << "the succubus's two parts";
    EXPECT_EQ(mSuccubus.drawn, 1);
    clearFrameBuffer();
    clearZRows();
    EXPECT_EQ(drawIn(1), 3) << "the creature's three parts";
    EXPECT_EQ(mSuccubus.morphing, 0);
    pagePresent();
    golden::expectImage("monsters/succubus_mirror", 160, 160, shownRect(240, 140, 399, 299));
    // Guards against an empty picture: more than 200 of the 160 by 160 pixels must differ from 0,
    // whatever the stored image holds.
    EXPECT_GT(countShownNot(0, 240, 140, 399, 299), 200);
}

} // namespace
