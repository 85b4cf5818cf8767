// fogeditor_test.cpp - the fog editor with injected keys: key 1 twice, the colour prompt on the
// master's and on a camera's own fog, an answer that sets only two colour fields, the numbers of
// the taper and density prompts, resetting every camera slot, a click on the thumbnails; and
// the camera steps of the fog view with their wrap, and the fog view of a set without cameras.
#include "tests/ui/edtools_testutil.h"

#include <gtest/gtest.h>

#include <string>

#include "editors/sets/fogeditor.h"
#include "foundation/strutil.h"
#include "scene/fogparams.h"
#include "sets/set.h"
#include "tests/editors/sets/seteditortest.h"
#include "tests/support/testhome.h"

namespace {

class FogEditor : public edtest::CToolkitTest {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        CToolkitTest::SetUp();
        for (C3DSCamera& camera : gSet.cameras) camera.reset();
        gSet.cameraCount = 3;
        for (int i = 0; i < 3; ++i)
            copyString(gSet.cameras[i].name, SET_NAME_SIZE, ("cam" + std::to_string(i)).c_str());
        gSet.geometryName[0] = 0;
        gSet.fog = SFogParams();
        gSet.fog.colorIndex[0] = 1, gSet.fog.colorIndex[1] = 2, gSet.fog.colorIndex[2] = 3;
        gSet.fog.density = 0.5f;
    }
    void TearDown() override {
        for (C3DSCamera& camera : gSet.cameras) camera.reset();
        gSet.cameraCount = 0;
        gSet.fog = SFogParams();
        CToolkitTest::TearDown();
    }
    static bool sameFog(const SFogParams& a, const SFogParams& b) {
        return a.colorIndex[0] == b.colorIndex[0] && a.colorIndex[1] == b.colorIndex[1] &&
               a.colorIndex[2] == b.colorIndex[2] && a.velocity[0] == b.velocity[0] &&
               a.velocity[1] == b.velocity[1] && a.velocity[2] == b.velocity[2] &&
               a.ceiling == b.ceiling && a.density == b.density &&
               a.temperature == b.temperature;
    }
};

TEST_F(FogEditor, KeyOneTwiceKeepsTheFlagWithTheMastersRecord) {
    gSet.cameras[0].fog.density = 9.0f;
    script({{3, "char 1"}, {6, "char 1"}, {9, "key 1"}});
    fogEditor(gSet);
    EXPECT_EQ(gSet.currentCamera, 0);
    EXPECT_EQ(gSet.cameras[0].useSetDefaults, 1);
    EXPECT_TRUE(sameFog(gSet.cameras[0].fog, gSet.fog));
}

TEST_F(FogEditor, ColourPromptEditsTheApplicableRecord) {
    struct SCase {
        int useSetDefaults;
        const char* answer;
        int master[3], own[3];
    };
    const SCase cases[] = {
        {1, "10,20,30", {10, 20, 30}, {7, 7, 7}},
        {0, "10,20,30", {1, 2, 3}, {10, 20, 30}},
        {1, "10,20", {10, 20, 3}, {7, 7, 7}},
        {1, "x", {1, 2, 3}, {7, 7, 7}},
    };
    for (const SCase& c : cases) {
        gSet.fog.colorIndex[0] = 1, gSet.fog.colorIndex[1] = 2, gSet.fog.colorIndex[2] = 3;
        gSet.cameras[0].useSetDefaults = c.useSetDefaults;
        for (int32_t& v : gSet.cameras[0].fog.colorIndex) v = 7;
        script({{3, "char 2"}, {6, std::string("char ") + c.answer}, {9, "key 28"}, {40, "key 1"}});
        fogEditor(gSet);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(gSet.fog.colorIndex[k], c.master[k]) << c.answer << " " << k;
            EXPECT_EQ(gSet.cameras[0].fog.colorIndex[k], c.own[k]) << c.answer << " " << k;
        }
    }
}

TEST_F(FogEditor, NumbersOfTheTaperAndDensityPrompts) {
    script({{3, "char 4"}, {6, "char 12.5"}, {9, "key 28"},
            {27, "char 5"}, {30, "char fog"}, {33, "key 28"}, {60, "key 1"}});
    fogEditor(gSet);
    EXPECT_EQ(gSet.fog.ceiling, 12.5f);
    EXPECT_EQ(gSet.fog.density, 0.0f);
    SFogParams fog;
    scanFogVelocity(fog, "1.5,x");
    EXPECT_EQ(fog.velocity[0], 1.5f);
    EXPECT_EQ(fog.velocity[1], 0.0f);
    EXPECT_EQ(fogNumber("-3e1"), -30.0f);
}

TEST_F(FogEditor, ResetReachesEverySlot) {
    gSet.cameras[1].useSetDefaults = 0;
    gSet.cameras[200].useSetDefaults = 0;
    gSet.cameras[249].fog.density = 4.0f;
    // 6, then the long yes answer (the first button) with Enter.
    script({{3, "char 6"}, {8, "key 28"}, {40, "key 1"}});
    fogEditor(gSet);
    for (int i = 0; i < MAX_SET_CAMERAS; ++i) {
        ASSERT_EQ(gSet.cameras[i].useSetDefaults, 1) << i;
        ASSERT_TRUE(sameFog(gSet.cameras[i].fog, gSet.fog)) << i;
    }
}

TEST_F(FogEditor, ThumbnailClicksSelectThenToggle) {
    // Camera 1's thumbnail is the second of the picker's first column (from y = 278 + 48).
    script({{2, "mouse 30 340"}, {3, "press 1"}, {4, "release 1"}, {10, "press 1"},
            {11, "release 1"}, {20, "key 1"}});
    fogEditor(gSet);
    EXPECT_EQ(gSet.currentCamera, 1);
    EXPECT_EQ(gSet.cameras[1].useSetDefaults, 0);
    EXPECT_EQ(gSet.cameras[0].useSetDefaults, 1);
}

TEST_F(FogEditor, CameraStepsWrapAtBothEnds) {
    struct SCase {
        int32_t current, count;
        bool back;
        int32_t next;
    };
    const SCase cases[] = {{0, 5, true, 4}, {4, 5, false, 0}, {2, 5, true, 1},
                           {2, 5, false, 3}, {0, 1, true, 0},  {0, 0, false, 0}};
    for (const SCase& c : cases)
        EXPECT_EQ(stepFogCamera(c.current, c.count, c.back), c.next)
            << c.current << " of " << c.count << (c.back ? " back" : "");
    // A set without cameras has no fog to show: the view returns at once.
    gSet.cameraCount = 0;
    computeCameraFog(gSet, 0);
    EXPECT_EQ(framesShown(), 0);
}

TEST_F(FogEditor, ShiftCInTheFogViewStepsFromTheFirstCameraToTheLast) {
    seteditortest::buildSet();
    gSet.resetLights(); // the view builds its scene itself
    for (int i = 1; i < 3; ++i) {
        const std::string name = "cam" + std::to_string(i);
        scenerig::writeBackdrop(name.c_str());
        setscene::setCamera(i, name.c_str(), CVector(0, 8, -6), CVector(0.45f, 0, 0));
    }
    // The view computes the fog file of each camera it shows anew.
    for (int i = 0; i < 3; ++i)
        testhome::writeFile("backdrop/cam" + std::to_string(i) + ".fog", "old");
    // Left Shift held, C; then Escape.
    script({{3, "down 42"}, {4, "key 46"}, {6, "up 42"}, {10, "key 1"}});
    computeCameraFog(gSet, 0);
    EXPECT_NE(testhome::readFile("backdrop/cam0.fog"), "old");
    EXPECT_NE(testhome::readFile("backdrop/cam2.fog"), "old");
    EXPECT_EQ(testhome::readFile("backdrop/cam1.fog"), "old");
    seteditortest::releaseSet();
}

} // namespace
