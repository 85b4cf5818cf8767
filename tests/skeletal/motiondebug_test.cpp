// motiondebug_test.cpp - the motion controller's debug text above an actor seen through a spot
// view camera: a golden image of the three lines with a state change pending, and nothing drawn
// with the switch off, in the shadow pass or with the anchor left of the screen.
#include "tests/ui/edtools_testutil.h"

#include <cstdint>
#include <vector>

#include "actors/actor.h"
#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "skeletal/motioncontroller.h"
#include "tests/skeletal/skeletal_testutil.h"
#include "tests/support/golden.h"
#include "ui/spotview.h"

namespace {

// An actor whose box reaches 1.5 units up.
class CBoxActor : public CMorvexActor {
public:
    CBoundingBox3D& getBoundingBox(CBoundingBox3D& box) override {
        box.minimum = CVector(-1, 0, -1);
        box.maximum = CVector(1, 1.5f, 1);
        return box;
    }
};

class MotionDebug : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        initSinCosTables();
        clearFrameBuffer();
        setWindow(0, 0, 639, 479);
        mZoom = gRenderer->getZoom(); // aim sets the spot view's lens
        aim(0);
        skeltest::fillControllerList(mList);
        mController.setMotionList(&mList);
        mController.setMotion(0, 6);
        mController.setDesiredState(1, 0); // walk wished, not yet taken
        mActor = new ("motiondebug_test", 1) CBoxActor;
        ASSERT_NE(mActor, nullptr);
        copyString(mActor->name, sizeof mActor->name, "guard");
        gScreen.currentColor = 255;
        gMotionDebugFlag = 1;
    }
    void TearDown() override {
        destroyActor(mActor);
        gMotionDebugFlag = 0;
        gRenderer->setShadowMode(0);
        gRenderer->setZoom(mZoom); // the lens the test found, which the drawing tests after keep
        CToolkitTest::TearDown();
    }
    // The camera 12 units from a target `x` units to the right of the actor.
    static void aim(float x) {
        CSpotView view;
        view.targetX = x;
        view.setCamera();
        const int32_t origin[4] = {1, 0, 0, 0};
        setModelPosition(origin);
    }
    // Pixels of the shown frame that are not black.
    int drawnPixels() {
        clearFrameBuffer();
        mController.drawDebugText(mActor);
        pagePresent();
        return countShownNot(0, 0, 0, 639, 479);
    }

    CMotionList mList;
    CMotionController mController;
    CBoxActor* mActor = nullptr;
    float mZoom = 0.0f;
};

TEST_F(MotionDebug, ThreeLinesAboveTheActorGolden) {
    mController.drawDebugText(mActor);
    pagePresent();
    EXPECT_GT(countShownNot(0, 0, 0, 639, 479), 100);
    golden::expectImage("skeletal/motion_debug", 100, 52, shownRect(280, 144, 379, 195));
    // With the wish met, the second line is the state alone.
    const int wished = drawnPixels();
    mController.setMotion(1, 0);
    EXPECT_LT(drawnPixels(), wished);
}

TEST_F(MotionDebug, NothingWithTheSwitchOffInTheShadowPassOrLeftOfTheScreen) {
    EXPECT_GT(drawnPixels(), 100);
    gMotionDebugFlag = 0;
    EXPECT_EQ(drawnPixels(), 0);
    gMotionDebugFlag = 1;
    gRenderer->setShadowMode(1);
    EXPECT_EQ(drawnPixels(), 0);
    gRenderer->setShadowMode(0);
    aim(12); // the actor far to the left
    EXPECT_EQ(drawnPixels(), 0);
    aim(-3); // to the right, still in view
    EXPECT_GT(drawnPixels(), 100);
}

} // namespace
