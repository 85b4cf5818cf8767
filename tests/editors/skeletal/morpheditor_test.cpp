// morpheditor_test.cpp - the morph editor in process, its mouse and keys injected through the
// headless backend and its time from the test clock: a cancelled chooser ends it, a press on a
// vertex makes a control point and a press on its end drags it, the 21st control point is
// refused with the message, the preview's factor stops at 0 and 1 however long the keys are
// held, and a golden image of both windows with markers and a hovered partner.
#include "tests/editors/skeletal/viewer_testutil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editors/skeletal/morpheditor.h"
#include "game/game.h"
#include "platform/headless.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "sets/set.h"
#include "skeletal/morph.h"
#include "tests/support/dialogs.h"
#include "tests/support/golden.h"

namespace {

constexpr int KEY_ESCAPE = 1, KEY_PERIOD = 52, KEY_COMMA = 51;

std::string key(int code) { return "key:" + std::to_string(code); }

// A screen position in whole pixels, the unit injectMouse() takes.
struct SPoint {
    int x, y;
};

// Both sides of mEditor get their model in SetUp(), so run() can enter through runLoaded() and no
// chooser opens. A test drives the editor by the steps of a CDialogDriver: a step's callback
// injects input or looks at mEditor, and what the input did is checked in a later step, after the
// editor has run frames with it.
class MorphEditor : public viewertest::CViewerTest {
protected:
    void SetUp() override {
        CViewerTest::SetUp();
        gGame->slamDT(0.05f);
        // The view is a global, so it is rebuilt for each test: the golden image and the positions
        // from screenOf() depend on it. The home and target values have to be in place before
        // resetToHome().
        gSpotView = CSpotView();
        gSpotView.homeDistance = 7.0f;
        gSpotView.homePitch = -0.5f;
        gSpotView.homeHeading = 0.7f;
        gSpotView.targetX = 1.0f, gSpotView.targetY = 0.5f, gSpotView.targetZ = 1.0f;
        gSpotView.resetToHome(SPOT_ALL);
        gSet.lightsDisabled = 0;
        // The same model on both sides, so a vertex number that is valid on one side is valid on
        // the other.
        mEditor.instances[0].setModelName("hero.dfm");
        mEditor.instances[1].setModelName("hero.dfm");
    }
    void TearDown() override {
        // An ASSERT that fails inside a step leaves the callback before the button is released
        // there; without this the next test would start with the button down.
        plat::headless::injectButton(1, false);
        CViewerTest::TearDown();
    }
    // Where a vertex of a side shows on the screen (its LOD 0 position in its window).
    SPoint screenOf(int side, int vertex) {
        CDeformableModelInstance& instance = mEditor.instances[side];
        // Brings pointList up to date for LOD 0; it has to run before the vertex is read below.
        instance.deformVerticies(0);
        // The windows lie side by side, each half the screen wide and centred in height. On a 640
        // x 480 screen side 1 starts at (320, 120) and is given 319 and 239 as its size. These
        // numbers must agree with the editor's own windows, or the mouse would land beside the
        // vertex.
        const int width = gScreen.width / 2, quarter = gScreen.height / 4;
        gRenderer->pushWindow(side * width, quarter, width - 1, gScreen.height - 2 * quarter - 1);
        applySpotCamera();
        SVertex48 v{};
        projectPoint(&v, instance.pointList[vertex]);
        gRenderer->popWindow();
        // The projected position carries 16 fraction bits, so the shift leaves the whole pixel:
        // 0x1408000, which is 320.5, gives 320.
        return {v.screenX >> 16, v.screenY >> 16};
    }
    void mouseTo(SPoint p) { plat::headless::injectMouse(p.x, p.y); }
    // The driver must be constructed before the run, and its last step has to leave the editor,
    // because runLoaded() returns only then. Steps left over and boxes that no step expected both
    // fail the test.
    void run(dialogs::CDialogDriver& driver) {
        mEditor.runLoaded();
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    }
    CMorph mMorph;
    // Keeps a pointer to mMorph, which is declared first so that it is built before the editor and
    // destroyed after it.
    CMorphEditor mEditor{&mMorph};
};

TEST_F(MorphEditor, ACancelledChooserEndsTheEditor) {
    dialogs::CDialogDriver driver;
    driver.on("Select 1st model file", "esc");
    // An editor of its own, started through run(), because the fixture's editor already has its
    // models and would not show the choosers.
    CMorphEditor editor(&mMorph);
    editor.run();
    EXPECT_TRUE(driver.finished()) << driver.pending();
    EXPECT_EQ(editor.instances[0].modelPtr, nullptr);

    dialogs::CDialogDriver second;
    second.on("Select 1st model file", "enter").on("Select 2nd model file", "esc");
    CMorphEditor again(&mMorph);
    again.run();
    EXPECT_TRUE(second.finished()) << second.pending();
    // The first model had been picked by then, so a cancel at the second chooser gives up the
    // first one as well.
    EXPECT_EQ(again.instances[0].modelPtr, nullptr);
}

TEST_F(MorphEditor, APressMakesAControlPointAndAPressOnItsEndDragsIt) {
    dialogs::CDialogDriver driver;
    int hovered = -1, partner = -1;
    SPoint first{}, second{};
    driver
        .on("", "",
            [&] {
                // Two different vertices of side 1: the first is where the control point is made,
                // the second is where its end is dragged to.
                first = screenOf(1, 4);
                second = screenOf(1, 1);
                mouseTo(first);
            })
        .on("", "",
            [&] {
                EXPECT_EQ(gSet.lightsDisabled, 1);
                EXPECT_EQ(mEditor.hoveredSide, 1);
                // Remembered from the editor instead of assumed to be 4; the later checks compare
                // against whatever vertex was hovered at the press.
                hovered = mEditor.hoveredVertex;
                partner = mEditor.partnerVertex;
                EXPECT_GE(partner, 0);
                plat::headless::injectButton(1, true);
            })
        .on("", "",
            [&] {
                // The press made the control point and also took hold of it, so it is already
                // being dragged until the button is released.
                ASSERT_EQ(mEditor.controlCount, 1);
                EXPECT_EQ(mEditor.controls[0].vertex[1], hovered);
                EXPECT_EQ(mEditor.controls[0].vertex[0], partner);
                EXPECT_EQ(mEditor.dragControl, 0);
                plat::headless::injectButton(1, false);
            })
        .on("", "",
            [&] {
                EXPECT_EQ(mEditor.dragControl, -1);
                // Its end is hovered again: the partner is the control point's other end.
                EXPECT_EQ(mEditor.hoveredControl, 0);
                plat::headless::injectButton(1, true);
            })
        .on("", "",
            [&] {
                EXPECT_EQ(mEditor.dragControl, 0);
                EXPECT_EQ(mEditor.dragSide, 1);
                mouseTo(second);
            })
        .on("", "",
            [&] {
                EXPECT_EQ(mEditor.controlCount, 1); // dragged, not added
                // Only the end on the dragged side follows the mouse; the end on side 0 stays at
                // the partner.
                EXPECT_NE(mEditor.controls[0].vertex[1], hovered);
                EXPECT_EQ(mEditor.controls[0].vertex[1], mEditor.hoveredVertex);
                EXPECT_EQ(mEditor.controls[0].vertex[0], partner);
                plat::headless::injectButton(1, false);
            })
        .on("", key(KEY_ESCAPE));
    // Neither the 0 of SetUp() nor the 1 seen during the run, so finding 7 afterwards shows that
    // the old value was restored and not just reset to a constant.
    gSet.lightsDisabled = 7;
    run(driver);
    EXPECT_EQ(gSet.lightsDisabled, 7); // put back
}

TEST_F(MorphEditor, TheTwentyFirstControlPointIsRefused) {
    dialogs::CDialogDriver driver;
    driver.on("", "", [&] { mouseTo(screenOf(0, 4)); })
        .on("", "",
            [&] {
                ASSERT_EQ(mEditor.hoveredSide, 0);
                // Twenty control points, none of them at the hovered vertex.
                const int other = mEditor.hoveredVertex == 0 ? 1 : 0;
                // A press on a vertex that already has a control point would drag it and never
                // reach the limit. With vertex 0 hovered all twenty sit at vertex 1, otherwise at
                // vertex 0.
                for (int i = 0; i < MAX_CONTROL_POINTS; ++i)
                    mEditor.controls[i] = SMorphControlPoint{{other, other}, {}};
                mEditor.controlCount = MAX_CONTROL_POINTS;
                plat::headless::injectButton(1, true);
            })
        .on("Can't add any more control points.  MAX_CONTROL_POINTS reached.", "enter",
            [] { plat::headless::injectButton(1, false); })
        .on("", "", [&] { EXPECT_EQ(mEditor.controlCount, MAX_CONTROL_POINTS); })
        .on("", key(KEY_ESCAPE));
    run(driver);
    EXPECT_EQ(mEditor.controlCount, 0); // gone with the run
}

TEST_F(MorphEditor, BothWindowsWithMarkersAndAHoveredPartnerGolden) {
    dialogs::CDialogDriver driver;
    std::vector<uint32_t> shot;
    driver.on("", "", [&] { mouseTo(screenOf(0, 4)); })
        .on("", "", [&] { plat::headless::injectButton(1, true); })
        .on("", "",
            [&] {
                // The release comes before the move, so the mouse hovers over side 1 with the
                // button up and does not drag the new control point along.
                plat::headless::injectButton(1, false);
                mouseTo(screenOf(1, 1));
            })
        .on("", "",
            [&] {
                ASSERT_EQ(mEditor.controlCount, 1);
                ASSERT_EQ(mEditor.hoveredSide, 1);
            })
        .on("", "", [&] { shot = edtest::CToolkitTest::shownRect(0, 0, 639, 479); })
        .on("", key(KEY_ESCAPE));
    run(driver);
    golden::expectImage("editors/morpheditor", 640, 480, shot);
}

TEST_F(MorphEditor, ThePreviewFactorStopsAtBothEnds) {
    // The preview is called directly, without the editor, so the test does the preparation itself:
    // the pose and bone matrices first, then both parts, then getReady().
    for (CDeformableModelInstance& instance : mEditor.instances) {
        instance.preCache();
        instance.resetPose();
        instance.computeBoneMatrices();
    }
    mMorph.setupPart(0, &mEditor.instances[0]);
    mMorph.setupPart(1, &mEditor.instances[1]);
    mMorph.getReady();
    {
        // "." held for 60 frames of 0.05 s: 6.0 unclamped.
        dialogs::CDialogDriver driver;
        driver.on("", "", [] { plat::headless::injectKey(KEY_PERIOD, true); });
        // Fifteen quiet steps of about four frames make the 60 frames. 6.0 over 60 frames is 0.1 a
        // frame, so from any start between 0 and 1 the upper end is reached within ten frames and
        // the rest press against the stop.
        for (int i = 0; i < 15; ++i) driver.on("", "");
        driver.on("", "", [] { plat::headless::injectKey(KEY_PERIOD, false); })
            .on("", key(KEY_ESCAPE));
        EXPECT_FLOAT_EQ(morphEditorPreview(&mMorph), 1.0f);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    {
        dialogs::CDialogDriver driver;
        // "." is held for one step first, so the factor is raised before "," brings it down, and
        // the run ends at 0 by moving there.
        driver.on("", "", [] { plat::headless::injectKey(KEY_PERIOD, true); }).on("", "", [] {
            plat::headless::injectKey(KEY_PERIOD, false);
            plat::headless::injectKey(KEY_COMMA, true);
        });
        for (int i = 0; i < 15; ++i) driver.on("", "");
        driver.on("", "", [] { plat::headless::injectKey(KEY_COMMA, false); })
            .on("", key(KEY_ESCAPE));
        EXPECT_FLOAT_EQ(morphEditorPreview(&mMorph), 0.0f);
        EXPECT_TRUE(driver.finished()) << driver.pending();
    }
    // Done while the instances the parts were set up from still exist; mEditor is destroyed before
    // mMorph.
    mMorph.clear();
}

} // namespace
