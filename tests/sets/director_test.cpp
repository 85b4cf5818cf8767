// director_test.cpp - the virtual director on sets built in the test: the first choice, equal
// scores, groups, blind cameras, holds and their release, the per-frame budget, director boxes
// and their groups, the Z-buffer row save area, and a golden image of the debug view.
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "actors/actor.h"
#include "foundation/frametime.h"
#include "foundation/strutil.h"
#include "raster/renderer.h"
#include "sets/director.h"
#include "sets/set.h"
#include "tests/support/golden.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace {

constexpr float PI = 3.14159265f;
constexpr float UNSCORED = 1234.5f;

class Director : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(640, 480, 32);
        screentest::resetRenderer();
        gSet.cameraCount = 0;
        gSet.vdBoxCount = 0;
        gSet.currentCamera = gSet.avoidCamera = gSet.heldCamera = -1;
        gSet.holdTime = gSet.avoidTimer = 0.0f;
        gFrameSeconds = 0.05f;
        gNextCamera = 0;
        mHero.setPosition(CVector(0, 0, 0), CVector(0, 0, 0));
    }
    void TearDown() override {
        gSet.releaseZThumbs();
        gSet.cameraCount = 0;
        gSet.vdBoxCount = 0;
        gSet.currentCamera = -1;
        mScreen.reset();
    }
    // A camera at (x, 4, z) turned by heading, in no director group; its depth thumbnail empty.
    void addCamera(float x, float z, float heading, const char* name = "cam") {
        const int32_t i = gSet.cameraCount++;
        C3DSCamera& c = gSet.cameras[i];
        c.reset();
        copyString(c.name, sizeof c.name, name);
        c.pos = CVector(x, 4, z);
        c.orient = CVector(0, heading, 0);
        c.vmat.setRotation(c.orient);
        c.directorEnabled = 1;
        c.directorGroup = -1;
        gZThumbs[i].build(c.pos, c.orient, ZTHUMB_WIDTH, ZTHUMB_HEIGHT, c.fov / 18.0f, nullptr);
    }
    void markScores() {
        for (float& s : gDirectorScores) s = UNSCORED;
    }
    CMorvexActor mHero;
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

TEST_F(Director, ChoosesByWhatEachCameraSees) {
    addCamera(0, -40, PI); // looks away
    addCamera(0, -40, 0);  // sees the hero from 40 units
    addCamera(0, -20, 0);  // nearer: more pixels
    addCamera(0, -20, 0);  // the same score, a higher index
    // The first call evaluates every camera and switches to the best.
    EXPECT_EQ(gSet.chooseCamera(&mHero, 0), 1);
    EXPECT_EQ(gDirectorScores[0], 0.0f);
    EXPECT_GT(gDirectorScores[1], 0.0f);
    EXPECT_GT(gDirectorScores[2], gDirectorScores[1]);
    EXPECT_EQ(gDirectorScores[2], gDirectorScores[3]);
    EXPECT_EQ(gSet.currentCamera, 2);
    EXPECT_EQ(gNextCamera, 0);
    // Mode 1 again: nothing better, no switch.
    EXPECT_EQ(gSet.chooseCamera(&mHero, 1), 0);
    EXPECT_EQ(gSet.currentCamera, 2);
    // Mode 2 always switches, to the same best camera.
    EXPECT_EQ(gSet.chooseCamera(&mHero, 2), 1);
    EXPECT_EQ(gSet.currentCamera, 2);
    // A hero too far from every camera: all score 0, the current camera stays.
    mHero.setPosition(CVector(0, 0, 500), CVector(0, 0, 0));
    EXPECT_EQ(gSet.chooseCamera(&mHero, 1), 0);
    EXPECT_EQ(gSet.currentCamera, 2);
}

TEST_F(Director, TheFirstChoiceSwitchesEvenAtScoreZero) {
    addCamera(0, -40, PI);
    addCamera(0, -40, PI);
    EXPECT_EQ(gSet.chooseCamera(&mHero, 0), 1);
    EXPECT_EQ(gSet.currentCamera, 0);
    // Without a hero a set with no current camera gets camera 0.
    gSet.currentCamera = -1;
    EXPECT_EQ(gSet.chooseCamera(nullptr, 0), 1);
    EXPECT_EQ(gSet.currentCamera, 0);
}

TEST_F(Director, AHeroInAGroupWithoutCamerasKeepsTheCamera) {
    addCamera(0, -40, 0);
    addCamera(0, -20, 0);
    gSet.currentCamera = 0;
    gSet.vdBoxCount = 1;
    CMorvexSet::SVDBox& box = gSet.vdBoxes[0];
    box.centre = CVector(0, 0, 0);
    box.halfSize = CVector(10, 10, 10);
    box.orientation.setRotation(CVector(0, 0, 0));
    gSet.groupDirectorBoxes();
    EXPECT_EQ(gSet.chooseCamera(&mHero, 1), 0);
    EXPECT_EQ(gSet.currentCamera, 0);
    EXPECT_FLOAT_EQ(gDirectorScores[1], NOT_IN_HERO_GROUP);
    EXPECT_EQ(gHeroOutsideFlag, 0);
}

TEST_F(Director, ABlindCameraNeverReplacesTheCurrentOne) {
    addCamera(0, -40, PI);
    addCamera(0, -40, PI);
    gSet.currentCamera = 1;
    for (int mode : {0, 1}) {
        gNextCamera = 0;
        EXPECT_EQ(gSet.chooseCamera(&mHero, mode), 0) << mode;
        EXPECT_EQ(gSet.currentCamera, 1);
        EXPECT_EQ(gDirectorScores[0], 0.0f);
    }
}

TEST_F(Director, HoldsShowTheHeldCameraUntilTheyEnd) {
    addCamera(0, -20, 0);
    addCamera(0, -40, PI);
    gSet.currentCamera = 0;
    gSet.holdCamera(1, 1.0f);
    markScores();
    for (int mode : {0, 1}) {
        EXPECT_EQ(gSet.chooseCamera(&mHero, mode), mode == 0 ? 1 : 0);
        EXPECT_EQ(gSet.currentCamera, 1);
        EXPECT_EQ(gDirectorScores[0], UNSCORED);
    }
    // Released: the next call evaluates every camera and takes the best.
    gSet.releaseHeldCamera();
    EXPECT_EQ(gSet.chooseCamera(&mHero, 0), 1);
    EXPECT_NE(gDirectorScores[0], UNSCORED);
    EXPECT_NE(gDirectorScores[1], UNSCORED);
    EXPECT_EQ(gSet.currentCamera, 0);
    // Mode 2 cancels a hold.
    gSet.holdCamera(1, 5.0f);
    gSet.chooseCamera(&mHero, 2);
    EXPECT_EQ(gSet.holdTime, 0.0f);
    EXPECT_EQ(gSet.currentCamera, 0);
    // A release without a hold does nothing.
    gSet.releaseHeldCamera();
    EXPECT_EQ(gSet.holdTime, 0.0f);
}

TEST_F(Director, ModeZeroScoresAtLeastThreeCamerasACall) {
    for (int i = 0; i < 5; ++i) addCamera(0, -40 - float(i), 0);
    gSet.currentCamera = 0;
    gFrameSeconds = 0.01f;
    markScores();
    EXPECT_EQ(gSet.chooseCamera(&mHero, 0), 0);
    EXPECT_EQ(gNextCamera, 3);
    EXPECT_NE(gDirectorScores[2], UNSCORED);
    EXPECT_EQ(gDirectorScores[3], UNSCORED);
    // The rest next time, then the choice; the current camera's bonus keeps it.
    EXPECT_EQ(gSet.chooseCamera(&mHero, 0), 0);
    EXPECT_EQ(gNextCamera, 0);
    EXPECT_EQ(gSet.currentCamera, 0);
    // Two cameras: both each call.
    gSet.cameraCount = 2;
    markScores();
    gSet.chooseCamera(&mHero, 0);
    EXPECT_NE(gDirectorScores[1], UNSCORED);
}

TEST(DirectorBoxes, PointsFacesAndGroups) {
    gSet.vdBoxCount = 3;
    const CVector centres[3] = {CVector(0, 0, 0), CVector(15, 0, 0), CVector(100, 0, 0)};
    for (int i = 0; i < 3; ++i) {
        CMorvexSet::SVDBox& b = gSet.vdBoxes[i];
        b.centre = centres[i];
        b.halfSize = CVector(10, 5, 10);
        b.orientation.setRotation(CVector(0, i == 1 ? 0.5f : 0.0f, 0));
    }
    // On a face is inside; just beyond is not.
    EXPECT_EQ(gSet.isPointInDirectorBox(0, CVector(10, 5, -10)), 1);
    EXPECT_EQ(gSet.isPointInDirectorBox(0, CVector(10.01f, 0, 0)), 0);
    gSet.groupDirectorBoxes();
    EXPECT_EQ(gSet.directorBoxRoot(0), gSet.directorBoxRoot(1));
    EXPECT_EQ(gSet.directorBoxRoot(2), 2);
    EXPECT_EQ(gSet.findDirectorGroup(CVector(15, 0, 0)), gSet.directorBoxRoot(0));
    EXPECT_EQ(gSet.findDirectorGroup(CVector(50, 0, 0)), -1);
    EXPECT_EQ(gSet.isPointInDirectorGroup(0, CVector(18, 0, 0)), 1);
    EXPECT_EQ(gSet.isPointInDirectorGroup(2, CVector(18, 0, 0)), 0);
    // Boxes that cross without a corner inside the other still overlap.
    CMorvexSet::SVDBox a = gSet.vdBoxes[0], b = gSet.vdBoxes[0];
    a.halfSize = CVector(20, 1, 1);
    b.halfSize = CVector(1, 20, 1);
    b.centre = CVector(0, 0, 0);
    EXPECT_EQ(directorBoxesOverlap(a, b), 1);
    gSet.vdBoxCount = 0;
}

TEST(DirectorZRows, SaveAndRestoreMisuseIsFatal) {
    struct SCase {
        bool save;
        const char* text;
    };
    for (const SCase c : {SCase{true, "saveZBufferTable - already saved!"},
                          SCase{false, "saveZBufferTable - not saved!"}}) {
        const testhome::SChildRun run = testhome::runForked([&] {
            if (c.save) saveZBufferTable(10);
            saveZBufferTable(10);
            return 0;
        });
        (void)c.save;
        if (c.save) {
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_THAT(run.err, testing::HasSubstr(c.text));
        } else {
            const testhome::SChildRun restore = testhome::runForked([] {
                restoreZBufferTable(10);
                return 0;
            });
            EXPECT_EQ(restore.exitCode, 1);
            EXPECT_THAT(restore.err, testing::HasSubstr(c.text));
        }
    }
    // A save and its restore put the rows back.
    uint32_t row = 0;
    uint32_t* before = gScreen.zRowTable[0];
    saveZBufferTable(1);
    gScreen.zRowTable[0] = &row;
    restoreZBufferTable(1);
    EXPECT_EQ(gScreen.zRowTable[0], before);
}

TEST_F(Director, DebugViewOrdersByScoreGolden) {
    addCamera(0, -20, 0, "near");
    addCamera(0, -40, 0, "far");
    addCamera(0, -20, 0, "twin");
    addCamera(0, -40, PI, "away");
    // Depth patterns of their own: rings of distance.
    for (int i = 0; i < 4; ++i)
        for (int y = 0; y < ZTHUMB_HEIGHT; ++y)
            for (int x = 0; x < ZTHUMB_WIDTH; ++x)
                gZThumbs[i].depth[y * ZTHUMB_WIDTH + x] =
                    65536 + ((x * (i + 1) + y) % 48) * 8192;
    gDirectorScores[0] = 50.0f;
    gDirectorScores[1] = 20.0f;
    gDirectorScores[2] = 50.0f; // equal to camera 0: camera order stays
    gDirectorScores[3] = 0.0f;
    std::fill(mScreen->pixels().begin(), mScreen->pixels().end(), 0);
    gSet.drawDirectorDebug();
    golden::expectImage("sets/director_debug", 640, 480, mScreen->rgb());
}

} // namespace
