// boxeditor_test.cpp - the director box editor and the room editor driven by keys and the mouse
// injected frame by frame: Tab and Shift+Tab wrapping, a replica in its source's group, deleting
// the last box, the orbit distance and half sizes at their limits, the mouse pick, the full
// lists, the room sizes, and the help screens.
#include "tests/ui/edtools_testutil.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editors/sets/boxeditor.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "scene/camera.h"
#include "scene/world/raytrace.h"
#include "sets/set.h"
#include "tests/editors/sets/keyschedule.h"
#include "tests/editors/sets/setfixture.h"
#include "tests/support/testhome.h"

namespace {

using setedtest::CSchedule;

enum {
    KEY_ESCAPE = 1,
    KEY_EQUALS = 13,
    KEY_TAB = 15,
    KEY_R = 19,
    KEY_I = 23,
    KEY_ENTER = 28,
    KEY_CTRL = 29,
    KEY_S = 31,
    KEY_D = 32,
    KEY_SHIFT = 42,
    KEY_N = 49,
    KEY_F1 = 59,
    KEY_LEFT = 75,
    KEY_DOWN = 336
};

CMatrix identity() {
    CMatrix m;
    m.setRotation(CVector(0, 0, 0));
    return m;
}

class BoxEditor : public setedtest::CSetEditorTest {
protected:
    void SetUp() override {
        CSetEditorTest::SetUp();
        gSet.vdBoxCount = gSet.roomCount = 0;
        gRaytrace.init();
        gRaytrace.crunch(10.0f);
        gSetCamera.init(480);
    }
    void TearDown() override {
        gSet.vdBoxCount = gSet.roomCount = 0;
        gSet.resetLights();
        CSetEditorTest::TearDown();
    }
    static void addBox(const CVector& centre, float half) {
        CMorvexSet::SVDBox& box = gSet.vdBoxes[gSet.vdBoxCount++];
        box.centre = centre;
        box.halfSize = CVector(half, half, half);
        box.orientation = identity();
        box.groupLink = -1;
    }
    static float distance(const CVector& a, const CVector& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                         (a.z - b.z) * (a.z - b.z));
    }
};

TEST_F(BoxEditor, KeysSelectReplicateDeleteAndKeepTheLimits) {
    for (float x : {0.0f, 100.0f, 200.0f}) addBox(CVector(x, 0, 0), 10.0f);
    CSchedule s;
    s.hold(2, KEY_SHIFT, true).press(2, KEY_TAB).hold(5, KEY_SHIFT, false); // 0 -> last
    s.press(8, KEY_TAB);                                                    // last -> 0
    s.hold(12, KEY_SHIFT, true).press(12, KEY_TAB).hold(15, KEY_SHIFT, false);
    s.press(18, KEY_D).press(22, KEY_ENTER); // the last of three deleted: box 0
    s.press(28, KEY_R);                      // the replica, selected
    s.hold(32, KEY_SHIFT, true).press(32, KEY_EQUALS).hold(35, KEY_SHIFT, false);
    s.hold(38, KEY_CTRL, true).hold(38, KEY_LEFT, true).hold(70, KEY_LEFT, false);
    s.hold(70, KEY_CTRL, false);
    s.press(74, KEY_N).press(78, KEY_TAB); // nothing selected, Tab: box 0
    s.press(82, KEY_ESCAPE);
    vdBoxEditor(&gSet);
    ASSERT_GE(s.positions.size(), 82u);
    auto at = [&](int frame) { return s.positions[size_t(frame - 1)]; };
    EXPECT_NEAR(at(5).x, 200.0f, 1e-3);
    EXPECT_NEAR(at(5).z, -40.0f, 1e-3);
    EXPECT_NEAR(at(11).x, 0.0f, 1e-3);
    EXPECT_NEAR(at(16).x, 200.0f, 1e-3);
    EXPECT_THAT(s.headings, testing::Contains(testing::HasSubstr("Delete the selected box?")));
    EXPECT_NEAR(at(26).x, 0.0f, 1e-3);
    // The replica overlaps its source and shares its group.
    ASSERT_EQ(gSet.vdBoxCount, 3);
    EXPECT_NEAR(gSet.vdBoxes[2].centre.x, 0.5f, 1e-5);
    EXPECT_NEAR(gSet.vdBoxes[2].centre.z, 0.5f, 1e-5);
    gSet.groupDirectorBoxes();
    EXPECT_EQ(gSet.directorBoxRoot(2), gSet.directorBoxRoot(0));
    EXPECT_NE(gSet.directorBoxRoot(1), gSet.directorBoxRoot(0));
    EXPECT_NEAR(at(31).x, 0.5f, 1e-3);
    // The orbit distance stops at 0.5, the half size at 1.0.
    EXPECT_NEAR(distance(at(37), gSet.vdBoxes[2].centre), 0.5f, 1e-3);
    EXPECT_FLOAT_EQ(gSet.vdBoxes[2].halfSize.x, 1.0f);
    EXPECT_FLOAT_EQ(gSet.vdBoxes[2].halfSize.y, 10.0f);
    // After N, Tab selects box 0 again, orbited at the distance kept.
    EXPECT_NEAR(at(81).x, 0.0f, 1e-3);
    EXPECT_NEAR(at(81).z, -0.5f, 1e-3);
}

TEST_F(BoxEditor, NoBoxesFullListAndTheHelpScreen) {
    CSchedule s;
    s.press(2, KEY_TAB).press(5, KEY_R).press(9, KEY_ENTER); // "No box selected - can't replicate"
    s.press(14, KEY_F1).press(18, KEY_ENTER);
    s.press(22, KEY_ESCAPE);
    vdBoxEditor(&gSet);
    EXPECT_EQ(gSet.vdBoxCount, 0);
    EXPECT_THAT(s.headings, testing::Contains("Error"));
    EXPECT_EQ(std::string(gEdToolsState.messages[eEdError]), "No box selected - can't replicate");

    for (int i = 0; i < MAX_VD_BOXES; ++i) addBox(CVector(float(i) * 30.0f, 0, 0), 1.0f);
    CSchedule full;
    full.press(2, KEY_I).press(6, KEY_ENTER).press(10, KEY_ESCAPE);
    vdBoxEditor(&gSet);
    EXPECT_EQ(gSet.vdBoxCount, MAX_VD_BOXES);
    EXPECT_EQ(std::string(gEdToolsState.messages[eEdError]),
              "Max number of boxes has been reached, can't add any more boxes.");
}

TEST_F(BoxEditor, AClickSelectsTheNearerBoxAndEmptySpaceKeepsTheSelection) {
    addBox(CVector(0, 0, 150), 10.0f); // selected at the start: the view at z 110
    addBox(CVector(0, 0, 130), 5.0f);  // nearer along the view's centre ray
    CSchedule s;
    s.click(3, 320, 240).click(9, 0, 0).press(15, KEY_ESCAPE);
    vdBoxEditor(&gSet);
    ASSERT_GE(s.positions.size(), 15u);
    EXPECT_NEAR(s.positions[1].z, 110.0f, 1e-3);
    EXPECT_NEAR(s.positions[7].z, 90.0f, 1e-3);
    EXPECT_NEAR(s.positions[13].z, 90.0f, 1e-3);
}

TEST_F(BoxEditor, RoomsTakeTheirSizeClasses) {
    CSchedule s;
    s.press(2, KEY_I).press(6, KEY_ENTER); // "Create new room": Outside preselected
    s.press(10, KEY_ENTER)
        .at(14, [] { plat::headless::injectKey(KEY_DOWN, true); })
        .at(15, [] { plat::headless::injectKey(KEY_DOWN, false); })
        .press(18, KEY_ENTER); // "Choose room size": Small
    s.press(22, KEY_S)
        .at(26, [] { plat::headless::injectKey(KEY_DOWN, true); })
        .at(27, [] { plat::headless::injectKey(KEY_DOWN, false); })
        .press(30, KEY_ENTER); // default room size
    s.press(34, KEY_N).press(38, KEY_ENTER).press(42, KEY_ESCAPE);
    gSet.defaultRoomSize = 2;
    roomEditor(&gSet);
    ASSERT_EQ(gSet.roomCount, 1);
    EXPECT_EQ(gSet.rooms[0].roomSize, 1);
    EXPECT_EQ(gSet.defaultRoomSize, 3);
    EXPECT_THAT(s.headings, testing::Contains("Create new room"));
    EXPECT_THAT(s.headings, testing::Contains("Select default room size"));
    // Enter without a selected room opens nothing after the default room size was chosen.
    EXPECT_EQ(std::count(s.headings.begin(), s.headings.end(), std::string("Choose room size")) > 0,
              true);
    for (size_t i = 36; i < s.headings.size(); ++i) EXPECT_EQ(s.headings[i], "") << i;

    // The 21st room: the error, the selection kept (the view stays on room 0).
    while (gSet.roomCount < MAX_ROOMS) gSet.rooms[gSet.roomCount++] = gSet.rooms[0];
    CSchedule full;
    full.press(2, KEY_I).press(6, KEY_ENTER).press(10, KEY_ESCAPE);
    roomEditor(&gSet);
    EXPECT_EQ(gSet.roomCount, MAX_ROOMS);
    EXPECT_EQ(std::string(gEdToolsState.messages[eEdError]),
              "Max number of rooms has been reached, can't add any more rooms.");
    ASSERT_GE(full.positions.size(), 10u);
    EXPECT_NEAR(full.positions[8].z, full.positions[1].z, 1e-3);
}

} // namespace
