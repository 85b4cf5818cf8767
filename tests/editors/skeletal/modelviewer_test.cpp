// modelviewer_test.cpp - the deformable model viewer in process, its keys typed through the
// headless backend and its time from the test clock (a fixed step a frame): playing past the end
// with loop mode off and on, stepping back paused, the motion and part keys wrapping, the motion
// list, the reference pose message, the item tester's clipboard, leaving with and without a
// correction, and golden images of a frame with its status lines and of the key list.
#include "tests/editors/skeletal/viewer_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "editors/skeletal/modelviewer.h"
#include "game/game.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "tests/scene/models/kfm_testutil.h"
#include "tests/support/dialogs.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

// Scan codes typed.
constexpr int KEY_ESCAPE = 1, KEY_1 = 2, KEY_TAB = 15, KEY_R = 19, KEY_I = 23, KEY_P = 25,
              KEY_S = 31, KEY_F = 33, KEY_L = 38, KEY_SHIFT = 42, KEY_C = 46, KEY_B = 48,
              KEY_M = 50, KEY_COMMA = 51, KEY_PERIOD = 52, KEY_F1 = 59;

std::string key(int code) { return "key:" + std::to_string(code); }
// Backspaces enough to empty a prompt that shows a float ("%f").
const std::string CLEAR = "key:14|key:14|key:14|key:14|key:14|key:14|key:14|key:14|key:14|key:14|";

// An instance that records every movement report.
class CRecordingInstance : public CDeformableModelInstance {
public:
    void accumulateMovement(float from, float to, float factor) override {
        reports.push_back({from, to});
        CDeformableModelInstance::accumulateMovement(from, to, factor);
    }
    std::vector<std::pair<float, float>> reports;
};

// A box 1 unit across on its side, for the item tester.
kfmtest::SModel itemModel() {
    kfmtest::SModel m;
    m.vertices = 8;
    for (int i = 0; i < 8; ++i)
        m.positions.push_back({(i & 1) * 256, (i & 2 ? 128 : 0), (i & 4 ? 128 : 0)});
    m.polys = {kfmtest::poly(0, {0, 2, 3, 1}), kfmtest::poly(0, {4, 5, 7, 6}),
               kfmtest::poly(0, {0, 1, 5, 4}), kfmtest::poly(0, {2, 6, 7, 3}),
               kfmtest::poly(0, {0, 4, 6, 2}), kfmtest::poly(0, {1, 3, 7, 5})};
    m.textures = {"skin.raw"};
    m.parts = {{8, 6}};
    return m;
}

class ModelViewer : public viewertest::CViewerTest {
protected:
    void SetUp() override {
        CViewerTest::SetUp();
        testhome::writeFile("models/item.kfm", kfmtest::text(itemModel(), 8));
        viewerForgetReferencePose();
        gGame->slamDT(0.05f);
        mInstance.setModelName("hero.dfm");
    }
    // Runs the viewer with the driver's steps; the steps must all be answered.
    void view(CModelViewer& viewer, dialogs::CDialogDriver& driver) {
        viewer.run();
        EXPECT_TRUE(driver.finished()) << driver.pending();
        EXPECT_TRUE(driver.unexpected().empty()) << driver.pending();
    }
    // The reports whose start is `from` (absolute frames).
    std::vector<std::pair<float, float>> reportsFrom(float from) const {
        std::vector<std::pair<float, float>> out;
        for (const auto& r : mInstance.reports)
            if (std::fabs(r.first - from) < 1e-3f) out.push_back(r);
        return out;
    }
    CRecordingInstance mInstance;
};

TEST_F(ModelViewer, PlayingPastTheEndWrapsOrLoopsBack) {
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop ? "loop on" : "loop off");
        mInstance.reports.clear();
        CModelViewer viewer(&mInstance);
        dialogs::CDialogDriver driver;
        if (loop) driver.on("", key(KEY_L));
        // 30 frames at 10 fps: 3 s, 60 frames of 0.05 s (each quiet step waits about 4).
        for (int i = 0; i < 32; ++i) driver.on("", "");
        driver.on("", key(KEY_ESCAPE));
        view(viewer, driver);
        // The run up to the end was reported, then the play went on from the wrap.
        bool wrapped = false;
        for (size_t i = 0; i + 1 < mInstance.reports.size(); ++i) {
            if (std::fabs(mInstance.reports[i].second - 30.0f) > 1e-3f) continue;
            wrapped = true;
            EXPECT_FLOAT_EQ(mInstance.reports[i + 1].first, loop ? 5.0f : 0.0f);
        }
        EXPECT_TRUE(wrapped);
        EXPECT_EQ(mInstance.currentMotion, 0);
        EXPECT_EQ(viewer.loopMode, loop);
        if (loop) {
            EXPECT_GE(mInstance.curFrameNumber, 5.0f);
        }
    }
}

TEST_F(ModelViewer, StepBackPausedFromHalfAFrameWrapsAndNegatesTheMovement) {
    CModelViewer viewer(&mInstance);
    dialogs::CDialogDriver driver;
    driver.on("", key(KEY_P))
        .on("", key(KEY_C))
        .on("", key(KEY_F))
        .on("Enter frame number", CLEAR + "type:0.5|enter")
        .on("", "", [&] { mInstance.reports.clear(); })
        .on("", key(KEY_COMMA))
        .on("", key(KEY_ESCAPE));
    view(viewer, driver);
    EXPECT_FLOAT_EQ(mInstance.curFrameNumber, 29.5f);
    ASSERT_EQ(mInstance.reports.size(), 2u);
    EXPECT_FLOAT_EQ(mInstance.reports[0].first, 0.0f);
    EXPECT_FLOAT_EQ(mInstance.reports[0].second, 0.5f);
    EXPECT_FLOAT_EQ(mInstance.reports[1].first, 29.5f);
    EXPECT_FLOAT_EQ(mInstance.reports[1].second, 30.0f);
    const CVector forward = mInstance.getMovementBetween(0.0f, 0.5f);
    const CVector wrap = mInstance.getMovementBetween(29.5f, 30.0f);
    EXPECT_NEAR(viewer.accumulated.x, -(forward.x + wrap.x), 1e-4f);
    EXPECT_LT(viewer.accumulated.x, 0.0f);
}

TEST_F(ModelViewer, MotionAndPartKeysWrapAtBothEnds) {
    CModelViewer viewer(&mInstance);
    dialogs::CDialogDriver driver;
    int motionAfterOne = -1, partAfterOne = -1;
    driver.on("", key(KEY_SHIFT) + " " + key(KEY_PERIOD))
        .on("", key(KEY_TAB), [&] { motionAfterOne = mInstance.currentMotion; })
        .on("", key(KEY_SHIFT) + " " + key(KEY_PERIOD), [&] { partAfterOne = viewer.selectedPart; })
        .on("", key(KEY_TAB)) // on the last part
        .on("", "",
            [&] {
                EXPECT_EQ(mInstance.currentMotion, 0); // past the last motion
                EXPECT_EQ(viewer.selectedPart, 0);     // past the last part
            })
        .on("", key(KEY_SHIFT) + " " + key(KEY_TAB))
        .on("", key(KEY_ESCAPE));
    view(viewer, driver);
    EXPECT_EQ(motionAfterOne, 1);
    EXPECT_EQ(partAfterOne, 1);
    EXPECT_EQ(viewer.selectedPart, 1); // Shift + Tab on part 0: the last part
}

TEST_F(ModelViewer, TheMotionKeyPicksFromTheListAndEscapeKeepsTheMotion) {
    CModelViewer viewer(&mInstance);
    dialogs::CDialogDriver driver;
    int motionAfterPick = -1;
    driver.on("", key(KEY_M))
        .on("Select motion", "down|enter")
        .on("", key(KEY_M), [&] { motionAfterPick = mInstance.currentMotion; })
        .on("Select motion", "esc")
        .on("", key(KEY_ESCAPE));
    view(viewer, driver);
    EXPECT_EQ(motionAfterPick, 1); // the list opens on motion 0
    EXPECT_EQ(mInstance.currentMotion, 1);
}

TEST_F(ModelViewer, TheReferencePoseMustBeRecordedFirst) {
    CModelViewer viewer(&mInstance);
    dialogs::CDialogDriver driver;
    driver.on("", key(KEY_R))
        .on("No reference pose recorded", "enter")
        .on("", key(KEY_SHIFT) + " " + key(KEY_R))
        .on("", key(KEY_R))
        .on("", key(KEY_ESCAPE));
    view(viewer, driver);
    EXPECT_TRUE(driver.wasShown(
        "Error: No reference pose recorded. (Press Shift+R to record a refernece pose)"));
    EXPECT_TRUE(viewerHasReferencePose());
    EXPECT_FALSE(viewer.referenceShown); // recorded and shown, then hidden
}

TEST_F(ModelViewer, TheItemTesterCopiesAndPastesPositionAndOrientation) {
    CModelViewer viewer(&mInstance);
    viewer.itemPosition = CVector(1, 2, 3);
    viewer.itemOrient = CVector(4, 6, 5); // pitch 4, heading 6, bank 5
    dialogs::CDialogDriver driver;
    driver.on("", key(KEY_I))
        .on("Select model to position", "enter")
        .on("Item tester", "down|down|down|down|down|enter") // copy
        .on("Copied text to clipboard", "enter")
        .on("Item tester", "esc",
            [&] {
                viewer.itemPosition = CVector(0, 0, 0);
                viewer.itemOrient = CVector(0, 0, 0);
            })
        .on("", key(KEY_I))
        .on("Item tester", "down|down|down|down|enter") // paste
        .on("Import these values", "enter")
        .on("Item tester", "esc")
        .on("", key(KEY_ESCAPE));
    view(viewer, driver);
    EXPECT_STREQ(gEdTools->getClipboardText(), "CVector(1,2,3), makePBH(4,5,6)");
    EXPECT_TRUE(driver.wasShown("Import these values: X: 1 Y: 2 Z: 3 P: 4 B: 5 H: 6"));
    EXPECT_FLOAT_EQ(viewer.itemPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(viewer.itemPosition.y, 2.0f);
    EXPECT_FLOAT_EQ(viewer.itemPosition.z, 3.0f);
    EXPECT_FLOAT_EQ(viewer.itemOrient.x, 4.0f);
    EXPECT_FLOAT_EQ(viewer.itemOrient.y, 6.0f);
    EXPECT_FLOAT_EQ(viewer.itemOrient.z, 5.0f);
    EXPECT_EQ(viewerItemModel().polyCount, 0); // emptied on leaving
}

TEST_F(ModelViewer, LeavingAsksToSaveOnlyAfterABias) {
    {
        CModelViewer viewer(&mInstance);
        dialogs::CDialogDriver driver;
        driver.on("", key(KEY_ESCAPE));
        gSet.lightingOverride = 0;
        view(viewer, driver);
        EXPECT_TRUE(driver.shown().empty()); // no question
        EXPECT_EQ(gSet.lightingOverride, 0);
    }
    CModelViewer viewer(&mInstance);
    dialogs::CDialogDriver driver;
    driver.on("", key(KEY_SHIFT) + " " + key(KEY_B))
        .on("Bias model x,y,z", "type:0,1.5,0|enter")
        .on("", key(KEY_ESCAPE))
        .on("Save model before exiting viewer", "type:y")
        .on("Enter .DFM filename", "enter");
    view(viewer, driver);
    EXPECT_TRUE(viewer.biased);
    freeAllSkeletons();
    CDeformableModel* back = loadDeformableModel("hero.dfm");
    EXPECT_FLOAT_EQ(back->boneOrigins[0].y, 1.5f);
    EXPECT_FLOAT_EQ(back->biasUsed.y, 2.0f); // 0.5 before
}

TEST_F(ModelViewer, GoldenImagesOfAFrameAndOfTheKeyList) {
    std::vector<uint32_t> frame, keys;
    auto grab = [](std::vector<uint32_t>& into) {
        plat::HostVector<uint32_t> rgb;
        int width = 0, height = 0;
        if (plat::headless::frameRgb(rgb, &width, &height)) into.assign(rgb.begin(), rgb.end());
    };
    CModelViewer viewer(&mInstance);
    dialogs::CDialogDriver driver;
    driver.on("", key(KEY_P))
        .on("", key(KEY_F))
        .on("Enter frame number", CLEAR + "type:12|enter")
        .on("", key(KEY_B))
        .on("", key(KEY_1))
        .on("", key(KEY_S)) // only the selected part
        .on("", key(KEY_TAB))
        .on("", "")
        .on("", key(KEY_F1), [&] { grab(frame); })
        .on("", "type:x", [&] { grab(keys); })
        .on("", key(KEY_ESCAPE));
    view(viewer, driver);
    ASSERT_EQ(frame.size(), size_t(640 * 480));
    ASSERT_EQ(keys.size(), size_t(640 * 480));
    golden::expectImage("editors/modelviewer_frame", 640, 480, frame);
    golden::expectImage("editors/modelviewer_keys", 640, 480, keys);
}

} // namespace
