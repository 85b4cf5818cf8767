// setrender_test.cpp - the set's drawing from its fixed camera: the camera switch (avoid camera
// and timer, the PVS stored at the first draw, refreshing), the display list (the local hero
// first, still actors that drew nothing left out), the fatal limits, and golden images of a set
// built in the test at 16 and 32 bits per pixel: the first frame, an actor's box under a
// dynamic light and a point light, the environment-mapped route in both modes and the light
// statistics (the first frame's are the scene's composite images); a moved actor's frame equals
// a fresh camera switch's.
#include "tests/sets/setscene.h"

#include <gmock/gmock.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "foundation/console.h"
#include "raster/rastersettings.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "weapons/firesystem.h"

using setscene::callLog;
using setscene::CRecordingActor;
using testing::HasSubstr;

namespace {

// A generated environment picture: rings of colour around its centre.
void writeEnvironmentPicture() {
    std::vector<uint8_t> texels(64 * 64), palette(768);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Rings are 4 texels wide; the corners, about 44.5 texels from the centre, fall in
            // ring 11.
            const int ring = int(std::hypot(x - 31.5, y - 31.5) / 4.0);
            // The ring goes in the high four bits and one of four column bands in the low bits. At
            // x 63 in a corner that is 11 * 16 + 3 = 179, so the mask cuts nothing off.
            texels[size_t(y) * 64 + size_t(x)] = uint8_t((ring * 16 + (x / 16)) & 255);
        }
    for (int i = 0; i < 256; ++i) {
        // Red rises and green falls with the ring while blue follows the column band: index 35
        // (ring 2, band 3) gives red 47, green 223, blue 108.
        palette[size_t(i) * 3] = uint8_t(std::min(255, (i & 0xF0) + 15));
        palette[size_t(i) * 3 + 1] = uint8_t(255 - (i & 0xF0));
        palette[size_t(i) * 3 + 2] = uint8_t(std::min(255, (i & 15) * 16 + 60));
    }
    testhome::writeFile("art/BACKGND.RAW", texels);
    testhome::writeFile("art/BACKGND.act", palette);
}

// The test set with a second camera "othercam".
class SetRenderBase {
protected:
    // The order matters: the folder is cleared before files are written to it, and camera 1 is
    // added after buildTestSet, whose resetSet would drop it. The set's light visibility has
    // therefore been worked out with camera 0 as the only camera.
    void build() {
        testhome::clearProgramFolder();
        writeEnvironmentPicture();
        scenerig::writeBackdrop("othercam");
        setscene::buildTestSet("setcam");
        setscene::setCamera(1, "othercam", CVector(6, 9, -4), CVector(0.5f, -0.3f, 0));
        callLog().clear();
    }
    // resetSet takes the test's stack actors out of the set's lists but does not touch
    // dynamicLightSwitch, so that is put back here.
    void tearDown() {
        setscene::resetSet();
        gGame->dynamicLightSwitch = 0;
        gFilterCache.freeAll();
    }
};

class SetRender : public testing::Test, public SetRenderBase {
protected:
    void SetUp() override { build(); }
    void TearDown() override { tearDown(); }
    scenerig::CScreen screen{320, 240, 32};
};

TEST_F(SetRender, SwitchingCamerasKeepsTheAvoidCameraAndStoresThePVS) {
    EXPECT_EQ(gSet.cameras[0].pvsCount, 0);
    gSet.setCameraView(0);
    EXPECT_EQ(gSet.currentCamera, 0);
    // The avoid camera is the one that was current before the switch, and before the first switch
    // that is none, -1.
    EXPECT_EQ(gSet.avoidCamera, -1);
    EXPECT_EQ(gSet.avoidTimer, 3.0f);
    EXPECT_EQ(lightBufferDirty, 1);
    EXPECT_GT(gSet.cameras[0].pvsCount, 0); // stored at its first draw
    ASSERT_EQ(visibleSpotCount, 1);
    EXPECT_EQ(visibleSpotList[0], masterSpotList[0]);

    gSet.avoidTimer = 1.0f;
    // Choosing the current camera again is still a full switch: it becomes its own avoid camera
    // and the timer goes from 1 back to 3.
    gSet.setCameraView(0); // the current camera again
    EXPECT_EQ(gSet.avoidCamera, 0);
    EXPECT_EQ(gSet.avoidTimer, 3.0f);

    gSet.setCameraView(1);
    gSet.setCameraView(0);
    EXPECT_EQ(gSet.avoidCamera, 1);
    // A refresh redraws the current camera without counting as a switch, so the avoid camera stays
    // 1 and the timer ends at 0 instead of 3.
    gSet.refreshCamera();
    EXPECT_EQ(gSet.currentCamera, 0);
    EXPECT_EQ(gSet.avoidCamera, 1);
    EXPECT_EQ(gSet.avoidTimer, 0.0f);

    gSet.requestCameraRefresh();
    gSet.avoidTimer = 2.0f;
    // A requested refresh waits for the next frame, which clears the request and, like a direct
    // refresh, sets the timer to 0.
    gSet.render(1);
    EXPECT_EQ(gSet.cameraRefreshRequest, 0);
    EXPECT_EQ(gSet.avoidTimer, 0.0f);
    EXPECT_EQ(gSet.isCameraPanning(), 0);
}

TEST_F(SetRender, DisplayListPutsTheLocalHeroFirstAndLeavesOutStillActorsThatDrewNothing) {
    CRecordingActor hero("hero", 1.0f), near("near", 1.0f), idle("idle");
    hero.setPosition(CVector(6, 0, 25), CVector(0, 0, 0));
    near.setPosition(CVector(-3, 0, 4), CVector(0, 0, 0));
    idle.setPosition(CVector(0, 0, 3), CVector(0, 0, 0));
    for (CMorvexActor* actor : {static_cast<CMorvexActor*>(&near), static_cast<CMorvexActor*>(&idle),
                                static_cast<CMorvexActor*>(&hero)})
        setscene::addActor(actor);
    gLocalHero = &hero;
    gSet.setCameraView(0);
    gSet.buildDispList(12);
    ASSERT_EQ(gSet.dispList.count, 3);
    // The hero leads although it was added last and, at about 32.6 units, stands farthest from the
    // camera.
    EXPECT_EQ(gSet.dispList.actors[0], &hero);
    EXPECT_EQ(gSet.dispList.actors[1], &idle);
    EXPECT_EQ(gSet.dispList.actors[2], &near);

    gSet.render(1); // idle draws nothing: its normal and late flags clear
    // Both passes are needed before idle can drop out, since an actor stays listed while one of
    // its draw flags is still set. With box size 0 its render() returns 0 in each.
    gSet.renderStaticLights(); // and its spot-light flag
    gSet.buildDispList(12);
    ASSERT_EQ(gSet.dispList.count, 2);
    EXPECT_EQ(gSet.dispList.actors[1], &near);
    idle.setPosition(CVector(0, 0, 2), CVector(0, 0, 0)); // moved: back in
    gSet.buildDispList(12);
    EXPECT_EQ(gSet.dispList.count, 3);

    // While editing, an actor marked hidden is left out, which leaves the hero and idle.
    gSit->editing = 1;
    near.editorHidden = 1;
    gSet.buildDispList(12);
    EXPECT_EQ(gSet.dispList.count, 2);
}

// Each limit ends the process, so each body runs in a forked child. What one case does to the set,
// such as filling its light records, is gone before the next one starts.
TEST_F(SetRender, LimitsStopWithTheirReports) {
    struct SCase {
        const char* report;
        std::function<void()> body;
    };
    const SCase cases[] = {
        {"CMorvexSet::setCameraView - invalid index: 2", [] { gSet.setCameraView(2); }},
        {"CMorvexSet::setCameraView - invalid index: -1", [] { gSet.setCameraView(-1); }},
        {"CMorvexSet::isCameraPanning - no camera selected", [] { gSet.isCameraPanning(); }},
        {"CMorvexSet::setCameraView - Too many omni lights",
         [] {
             // Records 1 to 199 become omni lights and the lamp in record 0 is then turned into
             // one too, which reaches the limit. The visible flags are set by hand because no
             // visibility run follows.
             for (int i = 1; i < MAX_SET_LIGHTS; ++i) {
                 C3DSLight& omni = setscene::setLight(i, "omni", eOmniLight, CVector(0, 4, 8),
                                                      CVector(0, 0, 0));
                 omni.visible[0] = 1;
             }
             gSet.lights[0].type = eOmniLight; // the 200th
             gSet.lights[0].visible[0] = 1;
             gSet.setCameraView(0);
         }},
        {"CMorvexSet::buildMirrorList - Too many mirrors",
         [] {
             // Static, so the mirrors outlive this lambda while the set still points at them.
             static std::deque<setscene::CTestMirror> mirrors(MAX_MIRRORS);
             for (setscene::CTestMirror& mirror : mirrors) {
                 mirror.setPosition(CVector(0, 0, 12), CVector(0, 0, 0));
                 gSet.actors.add(&mirror);
             }
             gSet.setCameraView(0);
         }},
    };
    for (const SCase& c : cases) {
        const testhome::SChildRun run = testhome::runForked([&] {
            c.body();
            return 0;
        });
        EXPECT_EQ(run.exitCode, 1) << c.report;
        EXPECT_THAT(run.err, HasSubstr(c.report));
    }
}

// The other side of the limit tested above: 99 mirrors are accepted and the 100th is fatal. The
// frame must also end with no current mirror and with view slot 0, or later drawing would count as
// part of a mirror.
TEST_F(SetRender, NinetyNineMirrorsAreListed) {
    std::deque<setscene::CTestMirror> mirrors(MAX_MIRRORS - 1);
    for (setscene::CTestMirror& mirror : mirrors) {
        mirror.setPosition(CVector(0, 0, 12), CVector(0, 0, 0));
        gSet.actors.add(&mirror);
    }
    gSet.setCameraView(0);
    gSet.render(1);
    EXPECT_EQ(gSet.mirrorCount, MAX_MIRRORS - 1);
    EXPECT_EQ(gSet.currentMirror, nullptr);
    EXPECT_EQ(gRenderer->getViewSlot(), 0);
}

// An actor that records the background flag it is drawn with.
class CBackgroundActor : public CRecordingActor {
public:
    CBackgroundActor() : CRecordingActor("back") {}
    void renderBackground(int rebuilding) override { flags.push_back(rebuilding); }
    std::vector<int> flags;
};

// The rows are joined without separators, so a line that wraps onto the next row is still found
// whole.
std::string consoleText() {
    std::string all;
    for (int i = 0; i < gConsole->height; ++i) all += gConsole->text[i];
    return all;
}

TEST_F(SetRender, FramePassesDeferredLightsHeroLightAndProfilingLines) {
    // Text left by earlier tests could satisfy the searches at the end.
    std::memset(gConsole->text, 0, sizeof gConsole->text);
    gConsole->line = gConsole->column = 0;
    // Makes the passes write their timing lines to the console; resetSet sets the level back to 0.
    gGame->profileLevel = 2;
    gGame->slamDT(0.05f);
    CRecordingActor mover("mover", 1.0f);
    mover.setPosition(CVector(-3, 0, 6), CVector(0, 0, 0));
    setscene::addActor(&mover);
    gSet.setCameraView(0);

    // Deferred point lights: the ones outside mirrors become the frame's extra point lights.
    SPointLight point;
    point.brightness = 200;
    setLightPosition(point, CVector(2, 1, 8));
    setLightRadius(point, 3.0f);
    // The view slot is 0 here, so both entries count as outside mirrors.
    gSet.queueDeferredPointLight(point);
    gSet.queueDeferredPointLight(point);
    gSet.render(1);
    EXPECT_EQ(deferredCount, 0);
    EXPECT_EQ(extraPointCount, 2);

    // Without prepared lights the hero light (when on) is the first dynamic light.
    gHeroLight.init();
    gHeroLight.enabled = 1;
    scenerig::place(gHeroLight, CVector(0, 6, 0), CVector(0.6f, 0, 0));
    gSet.render(0);
    ASSERT_EQ(dynamicCount, 1);
    EXPECT_EQ(dynamicList[0], &gHeroLight);
    // The hero light is global, so it is switched off and its buffers are freed for the tests that
    // follow.
    gHeroLight.enabled = 0;
    gHeroLight.freeBuffers();

    gSet.processActors();
    const std::string text = consoleText();
    // Only the fixed start of each line is searched for, since the times after it differ from run
    // to run.
    for (const char* line : {"comp: ", "actren : ", "buildDispList 1 items : ", "renderStaticLights : ",
                             "1. mover : ", "Process time (1 actors) : "})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST_F(SetRender, AFrameDrawsTheEffectPoolsWithoutStepping) {
    // The game's simulation step advances the pools once a step; a frame that stepped them too
    // would run every effect at twice its speed.
    gGame->slamDT(0.05f);
    gSet.setCameraView(0);
    // Taken after the camera switch, so the comparison covers just the two frames, one with
    // prepared lights and one without. The frame time is not 0, so a step would have time to move
    // the scroll.
    const float scroll[2] = {gFire.beamScroll[0], gFire.beamScroll[1]};
    gSet.render(1);
    gSet.render(0);
    EXPECT_EQ(gFire.beamScroll[0], scroll[0]);
    EXPECT_EQ(gFire.beamScroll[1], scroll[1]);
}

TEST_F(SetRender, BackgroundActorsAreDrawnRebuildingExceptWhileEditing) {
    CBackgroundActor back;
    back.setPosition(CVector(0, 0, 8), CVector(0, 0, 0));
    setscene::addActor(&back);
    gSet.setCameraView(0);
    // Without this check the loop below would pass on an actor that was never drawn.
    ASSERT_FALSE(back.flags.empty());
    for (int flag : back.flags) EXPECT_EQ(flag, 1);
    back.flags.clear();
    gSit->editing = 1;
    gSet.setCameraView(0);
    ASSERT_FALSE(back.flags.empty());
    for (int flag : back.flags) EXPECT_EQ(flag, 0);
}

// --- Golden images -------------------------------------------------------------------------

class SetRenderGolden : public testing::TestWithParam<int>, public SetRenderBase {
protected:
    void SetUp() override { build(); }
    void TearDown() override { tearDown(); }
    // Each depth has its own reference image: "actorlit" at 32 bits is "sets/actorlit_32".
    std::string name(const char* what) const {
        return std::string("sets/") + what + "_" + std::to_string(GetParam());
    }
    scenerig::CScreen screen{320, 240, GetParam()};
};

TEST_P(SetRenderGolden, ActorUnderADynamicLightAndAPointLight) {
    gGame->dynamicLightSwitch = 1;
    CRecordingActor box("box", 2.0f);
    box.setPosition(CVector(-4, 0, 8), CVector(0, 0, 0));
    setscene::addActor(&box);
    CMorvexLight lamp(64, 64);
    lamp.init();
    scenerig::place(lamp, CVector(-4, 7, 2), CVector(0.9f, 0, 0));
    SPointLight point;
    point.brightness = 255;
    setLightPosition(point, CVector(3, 1, 6));
    setLightRadius(point, 4.0f);
    point.intensity = 0xFFFF;
    gSet.setCameraView(0);
    gSet.addDynamicLight(&lamp);
    gSet.addPointLight(point);
    // A point light that is too faint is dropped without a word, and the image would then differ
    // with no hint of the cause.
    ASSERT_EQ(pointLightCount, 1);
    // The static lights' pass comes before the frame, so that the frame is drawn with lights that
    // already take the box into account.
    gSet.renderStaticLights();
    gSet.render(1);
    golden::expectImage(name("actorlit"), 320, 240, screen.rgb());
}

TEST_P(SetRenderGolden, EnvironmentMappedRoute) {
    CRecordingActor box("box", 3.0f);
    box.setPosition(CVector(-3, 0.5f, 6), CVector(0, 0, 0));
    setscene::addActor(&box);
    // 200 << 8 is 0xC800, which differs from the actor's default 0xFFFF and so makes its render()
    // set the shade.
    box.fade = 200 << 8; // a grey level of 200: mode 2 draws it translucent
    for (int mode : {1, 2}) {
        gGame->enviroMapMode = mode;
        gSet.setCameraView(0);
        gSet.render(1);
        golden::expectImage(name(mode == 1 ? "enviro1" : "enviro2"), 320, 240, screen.rgb());
    }
    gGame->enviroMapMode = 0;
    // The frame with drawing suppressed is kept and compared with one from a set that has no
    // actors, so no reference image is needed.
    gGame->noDraw = 1; // suppressed: the box is gone
    gSet.setCameraView(0);
    gSet.render(1);
    const std::vector<uint32_t> withoutBox = screen.rgb();
    gGame->noDraw = 0;
    // addActor puts an actor in both lists, so both must be emptied to be rid of the box.
    gSet.actors.clear();
    gSet.selfDrawn.clear();
    gSet.setCameraView(0);
    gSet.render(1);
    EXPECT_EQ(withoutBox, screen.rgb());
}

// A frame that updates only what changed must equal a full redraw. The box jumps from one side of
// the floor to the other, so the frame has to restore the old place as well as draw the new one.
TEST_P(SetRenderGolden, MovedActorFrameEqualsAFreshCameraSwitch) {
    CRecordingActor box("box", 2.0f);
    box.setPosition(CVector(-5, 0, 7), CVector(0, 0, 0));
    setscene::addActor(&box);
    gSet.setCameraView(0);
    gSet.render(1);
    box.setPosition(CVector(5, 0, 18), CVector(0, 0, 0));
    gSet.renderStaticLights();
    gSet.render(1);
    const std::vector<uint32_t> moved = screen.rgb();
    gSet.setCameraView(0);
    gSet.render(1);
    const std::vector<uint32_t> fresh = screen.rgb();
    // Must hold before the loop, which indexes both images by the size of the first.
    ASSERT_EQ(moved.size(), fresh.size());
    size_t differing = 0;
    // Counting the pixels that differ gives a readable failure, where comparing the vectors could
    // print a long run of the 76800 values.
    for (size_t i = 0; i < moved.size(); ++i) differing += moved[i] != fresh[i];
    EXPECT_EQ(differing, 0u);
}

// The light statistics need the full 640 x 480 screen: their table of places reaches x 512.
class SetRenderStats : public testing::TestWithParam<int>, public SetRenderBase {
protected:
    void SetUp() override { build(); }
    void TearDown() override { tearDown(); }
    scenerig::CScreen screen{640, 480, GetParam()};
};

TEST_P(SetRenderStats, LightStatsOverTheFrame) {
    CMorvexLight lamp(64, 64);
    lamp.init();
    scenerig::place(lamp, CVector(-4, 7, 2), CVector(0.9f, 0, 0));
    gSet.setCameraView(0);
    gSet.addDynamicLight(&lamp);
    gSet.renderStaticLights();
    gSet.render(1);
    // Drawn over the finished frame, so it has to come after render().
    gSet.drawLightStats();
    golden::expectImage("sets/lightstats_" + std::to_string(GetParam()), 640, 480, screen.rgb());
}

// Runs the suite at both depths; the function below gives names such as
// "LightStatsOverTheFrame/32Bits" in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Depths, SetRenderStats, testing::Values(32, 16),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Bits";
                         });

INSTANTIATE_TEST_SUITE_P(Depths, SetRenderGolden, testing::Values(32, 16),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Bits";
                         });

} // namespace
