// barondraw_test.cpp - the summoned phantom drawn: the fade by his motion, nothing while he is
// away under companion control, and the golden image of him half appeared over a grey set.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include "characters/baron.h"
#include "game/game.h"
#include "raster/backend.h"
#include "raster/rastersettings.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "sets/set.h"
#include "tests/characters/heroesrig.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/skeletal/draw_testutil.h"
#include "tests/support/golden.h"

namespace {

constexpr int GREY = 250; // the palette entry borrowed for the background

class BaronDraw : public drawtest::CDrawingTest {
protected:
    void SetUp() override {
        CDrawingTest::SetUp();
        heroesrig::start();
        kfmtest::writeTexture("skin", 4, 60, 90, 200);
        heroesrig::writeBaron();
        baron = heroesrig::place(new (__FILE__, __LINE__) CBaron(), "phantom");
        baron->summoned = 1;
        baron->modelInstance.computePose();
        baron->animate(0.0f);
        gRenderer->setCameraPosition(CVector(0, 3.0f, 10.0f));
        gRenderer->setCameraAngles(CVector(0, 3.14159265f, 0));
        gSet.lightingOverride = 1;
        clearFrameBuffer();
        clearZRows();
    }
    void TearDown() override {
        gSet.lightingOverride = 0;
        heroesrig::finish();
        freeTextureCache();
        CDrawingTest::TearDown();
    }
    CBaron* baron = nullptr;
};

TEST_F(BaronDraw, TheFadeFollowsHisAppearingAndLeaving) {
    struct SCase {
        int32_t state;
        float frame; // of 4
        int32_t fade;
    };
    const SCase cases[] = {
        {BARON_STATE_APPEAR, 2.0f, 32500}, {BARON_STATE_APPEAR_A, 1.0f, 16250},
        {BARON_STATE_LEAVE, 1.0f, 48750},  {BARON_STATE_HOVER, 2.0f, BARON_FULL_FADE},
        {BARON_STATE_ATTACK, 0.0f, BARON_FULL_FADE},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.state);
        baron->modelInstance.setMotion(c.state, c.frame);
        EXPECT_EQ(baron->fadeLevel(), c.fade);
    }
}

TEST_F(BaronDraw, AwayUnderCompanionControlNothingIsDrawn) {
    baron->summoned = 0;
    baron->controlType = 2;
    EXPECT_EQ(baron->renderTransparent(), 0);
    baron->summoned = 1;
    EXPECT_EQ(baron->render(), 0); // never in the normal pass
    EXPECT_EQ(baron->renderTransparent(), 1);
    EXPECT_EQ(gRaster.additiveFlag, 0);
}

TEST_F(BaronDraw, HalfAppearedHeShowsAdditiveOverTheSet) {
    // The grey set behind him: a palette entry of the screen made grey for the fill.
    const uint32_t saved = gScreen.colorTable32[GREY];
    gScreen.colorTable32[GREY] = 0x505050;
    fillRect(0, 0, 639, 479, GREY);
    gScreen.colorTable32[GREY] = saved;
    baron->modelInstance.setMotion(BARON_STATE_APPEAR, 2.0f);
    baron->modelInstance.computePose();
    baron->animate(0.0f);
    ASSERT_EQ(baron->fadeLevel(), 32500);
    EXPECT_EQ(baron->renderTransparent(), 1);
    pagePresent();
    golden::expectImage("characters/baron_half_appeared", 160, 160, shownRect(240, 140, 399, 299));
}

} // namespace
