// strangerdraw_test.cpp - the player character's extras: the light button, the goggles' sounds on
// the sound tests' software device, the coat grabbed by the hands and blown along ladders, and the
// coat removed once the head is gone.
#include "tests/skeletal/draw_testutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "actors/actorclasses.h"
#include "actors/eventlist.h"
#include "actors/simrandom.h"
#include "characters/stranger.h"
#include "foundation/crandom.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "game/herotable.h"
#include "raster/backend.h"
#include "scene/models/keyframedmanager.h"
#include "raster/renderer.h"
#include "sets/set.h"
#include "skeletal/cloth.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/charactertest.h"
#include "tests/support/golden.h"
#include "tests/support/soundtest.h"
#include "tests/support/strangerrig.h"
#include "weapons/gore.h"
#include "weapons/pickups.h"
#include "weapons/weapon.h"

// (The program folder comes with the drawing support.)

namespace {

// Names of the sounds asked for, in the order of the calls. It outlives a single test, so SetUp()
// has to empty it.
std::vector<std::string> sPlayed;

// Notes the name and returns the new length of the list as the handle, so handles run 1, 2, 3 and
// are never 0, which the goggles tests below treat as no sound.
SfxHandle recordSound(const void*, const char* sound, const CVector&) {
    sPlayed.push_back(sound);
    return SfxHandle(sPlayed.size());
}

class StrangerDraw : public testing::Test {
protected:
    // Empties the record of sounds before the hook is installed, so a test counts only its own.
    // The rig is written before hero() sets up a character from it.
    void SetUp() override {
        chartest::freshStart();
        monsterrig::monsterSet(false);
        strangerrig::write();
        gEventList.init();
        gGore->reset();
        gFrameSeconds = 0.05f;
        setSimRandomSeed(7);
        sPlayed.clear();
        setSoundPlayAtTestHook(recordSound);
        *gGame = CGame();
    }
    // The hook is taken out first and the hero table is emptied before the actors are deleted, so
    // that no entry points to a deleted hero. The skeletons go last, after the models that use
    // them.
    void TearDown() override {
        setSoundPlayAtTestHook(nullptr);
        for (CMorvexActor*& entry : gHeros) entry = nullptr;
        gHeroCount = 0;
        gLocalHero = nullptr;
        gSit->deleteAllActors();
        gSit->init();
        gEventList.init();
        gGore->reset();
        *gGame = CGame();
        freeAllSkeletons();
    }
    // Ground contact and standing motion are set by hand because no step has run. setup() also
    // provides the weapon and the coat that the tests below take from the hero.
    CStranger* hero() {
        CStranger* s = new (__FILE__, __LINE__) CStranger();
        copyString(s->name, sizeof s->name, "hero");
        s->setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
        gSit->addActor(s);
        s->setup();
        s->floorHeight = 0.0f;
        s->onGround = 1;
        s->modelInstance.setMotion(STRANGER_STATE_STAND, 0.0f);
        gHeros[0] = s;
        gHeroCount = 1;
        return s;
    }
};

TEST_F(StrangerDraw, TheLightButtonNeedsAWeaponThatShowsTheFlashlight) {
    CStranger* s = hero();
    // The weapon that setup() leaves as the current one. Its canAttachLight is switched by hand to
    // play both kinds of weapon.
    CWeapon* gun = s->inventory.getCurrentWeapon();
    ASSERT_NE(gun, nullptr);
    // A weapon without the flashlight: nothing happens, nothing is heard.
    gun->canAttachLight = 0;
    // Stays at 1 through the next calls, and each call to lightButton() counts as a new press: the
    // method switches the light whenever it finds the button set.
    s->controls.light = 1;
    s->lightButton();
    EXPECT_EQ(gGame->flashlightFlag, 0);
    EXPECT_EQ(s->gunsDrawn, 0);
    EXPECT_TRUE(sPlayed.empty());
    // With one, while holstered: on, and the weapon is drawn.
    gun->canAttachLight = 1;
    s->lightButton();
    EXPECT_EQ(gGame->flashlightFlag, 1);
    EXPECT_EQ(s->gunsDrawn, 1);
    EXPECT_EQ(sPlayed, std::vector<std::string>{"flashlit.wav"});
    // Again: off, the weapon stays drawn.
    s->lightButton();
    EXPECT_EQ(gGame->flashlightFlag, 0);
    EXPECT_EQ(s->gunsDrawn, 1);
    // Switching off is heard as well, so two sounds have been played by now.
    EXPECT_EQ(sPlayed.size(), 2u);
    // Switched on, then the weapon no longer shows it: forced off without a sound.
    s->lightButton();
    // With the button released, the next call can only turn the light off because of the weapon,
    // not as a press.
    s->controls.light = 0;
    gun->canAttachLight = 0;
    s->lightButton();
    EXPECT_EQ(gGame->flashlightFlag, 0);
    // The third sound comes from switching on just before; the forced switch-off added none.
    EXPECT_EQ(sPlayed.size(), 3u);
}

// Checks which coat vertices are locked to the hands for a given layer action and blend.
TEST_F(StrangerDraw, TheHandsGrabTheCoatByTheLayerAction) {
    CStranger* s = hero();
    ASSERT_GT(s->clothList.count, 0);
    ASSERT_NE(s->clothList.cloths[0], nullptr);
    const CCloth& coat = *s->clothList.cloths[0];
    // Lists the locked vertices from first to last, both included, so a test can compare the whole
    // range and also catch a vertex that should be free.
    const auto locked = [&](int first, int last) {
        std::vector<int> out;
        for (int v = first; v <= last; ++v)
            if (coat.vertices[v].locked) out.push_back(v);
        return out;
    };
    // Toward the holsters at 0.8: both hands pull; vertex 50 follows the coat-pocket rule.
    s->layerActionIndex = 0;
    s->layerBlend = 0.8f;
    s->updateCoatCloth();
    EXPECT_EQ(locked(50, 55), (std::vector<int>{51, 52, 53, 54, 55}));
    EXPECT_EQ(locked(32, 37), (std::vector<int>{32, 33, 34, 35, 36, 37}));
    EXPECT_TRUE(locked(47, 47).empty());
    // At the coat pocket: 47 and 50 only.
    s->layerActionIndex = 3;
    s->layerBlend = 0.2f;
    // The earlier call locked 32 to 37 and 51 to 55. They are free after this one, so each update
    // also releases what the new layer action does not hold.
    s->updateCoatCloth();
    EXPECT_EQ(locked(47, 55), (std::vector<int>{47, 50}));
    EXPECT_TRUE(locked(32, 37).empty());
    // Layer action 15 holds between 0.3 and 0.8 only.
    s->layerActionIndex = 15;
    // Just above the upper limit of 0.8, so nothing may be held.
    s->layerBlend = 0.9f;
    s->updateCoatCloth();
    EXPECT_TRUE(locked(47, 55).empty());
}

TEST_F(StrangerDraw, ACoatWithoutTheHandsCylindersOrVerticesHangsAsItIs) {
    CStranger* s = hero();
    CCloth& coat = *s->clothList.cloths[0];
    s->layerActionIndex = 0;
    s->layerBlend = 0.8f;
    // Kept so that the coat gets its real number of cylinders back before the second half of the
    // test.
    const int32_t cylinders = coat.collideBoneCount;
    coat.collideBoneCount = 0;
    s->updateCoatCloth();
    // Covers the vertices that both hands would grab at this blend. Without cylinders there is
    // nothing to lock them to, so they all stay free.
    for (int v = 32; v <= 55; ++v) EXPECT_FALSE(coat.vertices[v].locked) << v;
    coat.collideBoneCount = cylinders;
    // A smaller coat: only the vertices it has are grabbed.
    const int32_t count = coat.vertexCount;
    // With 53 vertices the last valid index is 52. The array itself is still full size, so vertex
    // 53 can be read afterwards to see that the update did not touch it.
    coat.vertexCount = 53;
    s->updateCoatCloth();
    // The true count is put back before the checks, so the coat is whole again when the hero is
    // deleted.
    coat.vertexCount = count;
    EXPECT_TRUE(coat.vertices[52].locked);
    EXPECT_FALSE(coat.vertices[53].locked);
}

TEST_F(StrangerDraw, TheCoatBlowsAlongALadder) {
    CStranger* s = hero();
    CCloth& coat = *s->clothList.cloths[0];
    // The two ladder states blow the coat in opposite directions along z.
    for (const auto& [state, wind] : {std::pair{42, -20.0f}, std::pair{43, 20.0f}}) {
        s->modelInstance.setMotion(state, 0.0f);
        s->updateCoatCloth();
        EXPECT_FLOAT_EQ(coat.gust.z, wind);
        EXPECT_FLOAT_EQ(coat.gust.x, 0.0f);
    }
    // Values that the ladder states never set, so any write to the gust while standing would be
    // noticed.
    coat.gust = CVector(1, 2, 3);
    s->modelInstance.setMotion(STRANGER_STATE_STAND, 0.0f);
    s->updateCoatCloth();
    EXPECT_FLOAT_EQ(coat.gust.z, 3.0f) << "other states leave it";
}

// The stand-in player drawn on the drawing tests' screen, facing the camera 7 in front of it: a
// blue hat on the head and a green gas mask in the right hand, each a square seen from both
// sides.
class StrangerDrawGolden : public drawtest::CDrawingTest {
protected:
    // Both random generators are seeded so that the picture comes out the same each time.
    // Skeletons and key-framed models kept from earlier tests are freed, so the files written here
    // are the ones that get loaded. Textures, rig and models all have to be written before the
    // actors are created and set up.
    void SetUp() override {
        grimSrand(1);
        setSimRandomSeed(0);
        CDrawingTest::SetUp();
        freeAllSkeletons();
        chartest::writeStakeModel();
        monsterrig::monsterSet(false);
        kfmtest::writeTexture("skin", 4, 230, 230, 230);
        kfmtest::writeTexture("felt", 4, 40, 40, 220);
        kfmtest::writeTexture("rubber", 4, 40, 220, 40);
        kfmtest::writeTexture("cloth", 4, 120, 60, 30);
        strangerrig::write();
        writeSquare("stranger-hat.kfm", "felt.raw");
        writeSquare("gasmask.kfm", "rubber.raw");
        freeAllKeyFramedModels();
        *gGame = CGame();
        gSet.actors.clear();
        mHero = static_cast<CStranger*>(createActor("CStranger"));
        copyString(mHero->name, sizeof mHero->name, "hero");
        // A half turn makes the hero face -z, toward the camera at z -7.
        mHero->setPosition(CVector(0, 0, 0), CVector(0, 3.14159265f, 0));
        gSit->addActor(mHero);
        mHero->setup();
        mHero->modelInstance.computeBoneMatrices();
        mMask = static_cast<CGasMask*>(createActor("CGasMask"));
        copyString(mMask->name, sizeof mMask->name, "mask");
        gSit->addActor(mMask);
        mMask->setup();
        // The mask is entered as worn directly, without a pick-up; the flag on the next line goes
        // with it.
        mHero->inventory.wornGasMask = mMask;
        mHero->isWearingGasMask = 1;
        gRenderer->setCameraPosition(CVector(0, 2.5f, -7));
        gRenderer->setCameraAngles(CVector(0, 0, 0));
        gRenderer->translate(CVector(0, 0, 0));
        // Fixes the light on actors so that the picture does not depend on the set's lighting. It
        // is a setting of the global set, so TearDown() has to switch it off again.
        gSet.lightingOverride = 1;
        gSet.setActorLightScale(65536, 65536, 65536);
        // Colours and depths are cleared together: old depths would hide parts of the new picture.
        clearFrameBuffer();
        clearZRows();
    }
    // Actors are deleted before the skeletons, models and textures they draw with are freed, and
    // the base class closes the drawing support last.
    void TearDown() override {
        gSet.lightingOverride = 0;
        gSet.actors.clear();
        gSit->deleteAllActors();
        gSit->init();
        *gGame = CGame();
        freeAllSkeletons();
        freeAllKeyFramedModels();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    // models\<name>: a 1 x 1 square about its origin in the plane z = 0, both faces.
    static void writeSquare(const char* name, const char* texture) {
        kfmtest::SModel m;
        m.vertices = 4;
        // 256 stands for one unit, so corners at -128 and 128 give a side of 1.
        m.positions = {{-128, -128, 0}, {128, -128, 0}, {128, 128, 0}, {-128, 128, 0}};
        // The second polygon lists the same corners in the opposite order, which makes it face the
        // other way.
        m.polys = {kfmtest::poly(0, {0, 1, 2, 3}), kfmtest::poly(0, {3, 2, 1, 0})};
        m.textures = {texture};
        m.parts = {{4, 2}};
        testhome::writeFile(std::string("models/") + name, kfmtest::text(m, 8));
    }
    CStranger* mHero = nullptr;
    CGasMask* mMask = nullptr;
};

TEST_F(StrangerDrawGolden, TheHatAndTheHeldMaskAreDrawnUntilTheHeadIsGone) {
    EXPECT_EQ(mHero->render(), 1);
    pagePresent();
    // The rectangle includes both ends: 399 - 240 + 1 = 160 wide and 299 - 20 + 1 = 280 high, the
    // size given for the stored image.
    golden::expectImage("characters/stranger_hat_mask", 160, 280, shownRect(240, 20, 399, 299));
    // Counts the pixels that are not colour 0, as a measure to compare with the picture without
    // the head.
    const int withHead = countShownNot(0, 240, 20, 399, 299);
    EXPECT_GT(withHead, 500);
    // The head severed: hat and mask gone, the coat removed after the main pass.
    mHero->modelInstance.partVisible[gStrangerShared.headPart] = 0;
    // Drawing the shadow must not remove the coat yet, because the main pass still comes after it.
    // Only that pass, drawn further down, empties the cloth list.
    gRenderer->setShadowMode(1);
    mHero->render();
    gRenderer->setShadowMode(0);
    EXPECT_GT(mHero->clothList.count, 0) << "kept through the shadow pass";
    // Both buffers are cleared again, or the hat and mask of the first picture would still be
    // counted.
    clearFrameBuffer();
    clearZRows();
    EXPECT_EQ(mHero->render(), 1);
    pagePresent();
    EXPECT_LT(countShownNot(0, 240, 20, 399, 299), withHead);
    EXPECT_EQ(mHero->clothList.count, 0);
}

// The goggles' sounds on the software device.
class StrangerGoggles : public soundtest::CSoundTest {
protected:
    // The three sounds share one tone of 16000 samples at 8000 a second. Its two seconds are long
    // enough for the one-time sounds to be still playing when they are counted. The sound list is
    // filled after the files are written, so that it contains them.
    void SetUp() override {
        CSoundTest::SetUp();
        const std::string tone = soundtest::makeWav(8, 1, 8000, soundtest::rampPcm(8, 1, 16000));
        for (const char* n : {"goggle-on.wav", "goggle-off.wav", "goggle-loop.wav"})
            soundtest::writeSound(n, tone);
        clearSoundListForTest();
        fillSoundList();
        startSoftware();
        *gGame = CGame();
    }
    // Sounds are stopped before the list they come from is cleared.
    void TearDown() override {
        killAllSfx();
        clearSoundListForTest();
        *gGame = CGame();
        CSoundTest::TearDown();
    }
    // Counts how many sounds of this name are playing right now, so a doubled start shows as 2.
    static int count(const std::string& name) {
        const std::vector<std::string> now = soundtest::playingSounds();
        return int(std::count(now.begin(), now.end(), name));
    }
};

TEST_F(StrangerGoggles, OnOffOnRestartsBothAndPlaysTheOffSoundOnce) {
    // The hero is neither set up nor added to the world: the goggles' sounds need only the game's
    // infrared flag and the handles kept in the hero.
    CStranger s;
    gGame->infraredFlag = 1;
    s.nightVisionSounds(0.05f);
    const uint32_t loop = s.gogglesLoopSound, on = s.gogglesOnSound;
    ASSERT_NE(loop, 0u);
    ASSERT_NE(on, 0u);
    EXPECT_EQ(count("goggle-on.wav"), 1);
    EXPECT_EQ(count("goggle-loop.wav"), 1);
    SfxOptions options;
    ASSERT_EQ(getSfxOptions(SfxHandle(loop), &options), 1);
    // Checked right after the start, when a loop begun at full volume would already be above 0.5.
    EXPECT_LT(options.vol, 0.5f) << "the loop fades in from silence";
    EXPECT_NE(options.flags & 1, 0);
    // Still on: nothing new.
    s.nightVisionSounds(0.05f);
    // The same handle shows that the loop was kept and not started again.
    EXPECT_EQ(s.gogglesLoopSound, loop);
    // Off: both stop, the off sound once.
    gGame->infraredFlag = 0;
    s.nightVisionSounds(0.05f);
    // The second call while off checks that the off sound belongs to the change and is not
    // repeated on each call.
    s.nightVisionSounds(0.05f);
    EXPECT_EQ(isSfxPlaying(SfxHandle(loop)), 0);
    EXPECT_EQ(count("goggle-loop.wav"), 0);
    EXPECT_EQ(count("goggle-on.wav"), 0);
    EXPECT_EQ(count("goggle-off.wav"), 1);
    // On again: both start anew.
    gGame->infraredFlag = 1;
    s.nightVisionSounds(0.05f);
    EXPECT_NE(s.gogglesLoopSound, 0u);
    // A new handle shows a new start, not the old loop taken up again.
    EXPECT_NE(s.gogglesLoopSound, loop);
    EXPECT_EQ(count("goggle-on.wav"), 1);
    EXPECT_EQ(count("goggle-loop.wav"), 1);
    // The off sound is still playing from before; switching on neither cuts it short nor plays it
    // again.
    EXPECT_EQ(count("goggle-off.wav"), 1);
}

} // namespace
