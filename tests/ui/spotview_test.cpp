// spotview_test.cpp - the spot view's keys with a frame time of 0.1 s forced through
// CGame::slamDT: distance, heading, pitch, pan and zoom steps, the speed keys, the home key and
// the limits; the camera it sets.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "actors/vector.h"
#include "foundation/frametime.h"
#include "foundation/input.h"
#include "foundation/winproc.h"
#include "game/game.h"
#include "raster/renderer.h"
#include "ui/spotview.h"

namespace {

// Each test forces a known frame time, holds scan codes during one processKeys() call and compares
// the view's fields with steps worked out by hand. A new CSpotView starts at distance 12 and zoom
// 1 with its angles and pans at 0, and the expected values build on that. The group mask passed to
// processKeys() and resetToHome() limits which fields they may change. The camera test goes one
// step further and reads back from gRenderer what setCamera() placed there. The keyboard, game and
// renderer are globals shared by the tests.
constexpr float PI = 3.1415926535f;

class SpotView : public testing::Test {
protected:
    void SetUp() override {
        resetWindowProcState();
        // The forced time lives in the global game object, and one test leaves it at 0.25 s, so it
        // is set again before each test.
        gGame->slamDT(0.1f);
    }
    // One frame with the keys held (and pressed) while processKeys runs.
    void frame(CSpotView& view, int groups, const std::vector<int>& held) {
        // All keys go down before processKeys() runs, so a modifier works wherever it stands in
        // the list. Releasing them afterwards keeps them from leaking into the next frame or case.
        for (int code : held) gKeyboard->pressKey(code);
        view.processKeys(groups);
        for (int code : held) gKeyboard->releaseKey(code);
    }
};

TEST_F(SpotView, SlamDTForcesTheFrameTime) {
    EXPECT_FLOAT_EQ(gGame->getFrameTime(), 0.1f);
    EXPECT_EQ(gFrameTime, 6553); // 0.1 s in 16.16, truncated
    gGame->slamDT(0.25f);
    // 0.25 * 65536 is 16384, or 0x4000, with nothing to truncate.
    EXPECT_EQ(gFrameTime, 0x4000);
    EXPECT_FLOAT_EQ(gGame->getFrameTime(), 0.25f);
}

TEST_F(SpotView, KeysStepByTheFrameTime) {
    // The distance step is 15 % of the distance in a 0.1 s frame, 1.8 at 12, but at least 0.1. At
    // 0.5 the share would be 0.075, so Down adds 0.1 instead. At 0.15 Up would reach 0.05 and is
    // held at the lower limit, 0.1.
    struct SCase {
        const char* name;
        std::vector<int> held;
        float before, after;
        // A pointer to member lets one loop set and check a different field in each case.
        float CSpotView::*field;
    } cases[] = {
        {"Up at 12", {72}, 12.0f, 12.0f - 1.8f, &CSpotView::distance},
        {"Up at 0.15", {72}, 0.15f, 0.1f, &CSpotView::distance},
        {"Down at 0.5", {80}, 0.5f, 0.6f, &CSpotView::distance},
        {"Insert past pi", {82}, 3.1f, 3.1f + 0.1f * PI - 2.0f * PI, &CSpotView::heading},
        {"Slash", {53}, 0.0f, 0.1f * PI, &CSpotView::heading},
        {"Delete", {83}, 0.0f, -0.1f * PI, &CSpotView::heading},
        {"Keypad *", {55}, 0.0f, -0.1f * PI, &CSpotView::heading},
        {"Shift+Insert", {42, 82}, 0.0f, 0.4f * PI, &CSpotView::heading},
        {"Alt+Insert", {56, 82}, 0.0f, 0.005f * PI, &CSpotView::heading},
        {"Alt+Shift+Insert", {56, 42, 82}, 0.0f, 0.005f * PI, &CSpotView::heading},
        {"Keypad -", {74}, 0.0f, 0.1f * PI, &CSpotView::pitch},
        {"Keypad +", {78}, 0.0f, -0.1f * PI, &CSpotView::pitch},
        {"Left", {75}, 0.0f, -1.2f, &CSpotView::panX},
        {"Right", {77}, 0.0f, 1.2f, &CSpotView::panX},
        {"Q", {16}, 0.0f, 1.2f, &CSpotView::panY},
        {"A", {30}, 0.0f, -1.2f, &CSpotView::panY},
        {"Minus", {12}, 1.0f, 1.1f, &CSpotView::zoom},
        {"Equals", {13}, 1.1f, 1.0f, &CSpotView::zoom},
        {"Shift+Minus", {42, 12}, 1.0f, 4.4f, &CSpotView::zoom},
    };
    // Heading turns by 0.1 pi a frame and wraps: 3.1 + 0.314 passes pi and becomes about -2.869.
    // Shift makes the turn four times as large, Alt a twentieth, and Alt wins when both are held.
    // Zoom is multiplied or divided by 1.1; with Shift the factor itself is four times larger,
    // 4.4.
    for (const SCase& c : cases) {
        CSpotView view;
        view.*c.field = c.before;
        frame(view, SPOT_ALL, c.held);
        EXPECT_NEAR(view.*c.field, c.after, 1e-5f) << c.name;
    }
    // A group that is not passed keeps its keys to the editor.
    CSpotView view;
    frame(view, SPOT_ALL & ~SPOT_DISTANCE, {72});
    EXPECT_FLOAT_EQ(view.distance, 12.0f);
}

TEST_F(SpotView, RepeatedKeysAndLimits) {
    CSpotView view;
    for (int i = 0; i < 3; ++i) frame(view, SPOT_ALL, {12});
    // The steps compound: 1.1 * 1.1 * 1.1 = 1.331.
    EXPECT_NEAR(view.zoom, 1.331f, 1e-5f);
    view.zoom = 1.0f;
    for (int i = 0; i < 3; ++i) frame(view, SPOT_ALL, {42, 12});
    EXPECT_NEAR(view.zoom, 4.4f * 4.4f * 4.4f, 1e-3f);
    // Zoom is about 85.2 by now, so the next factor of 4.4 would pass 100, where it is held.
    for (int i = 0; i < 10; ++i) frame(view, SPOT_ALL, {42, 12});
    EXPECT_FLOAT_EQ(view.zoom, 100.0f);

    // 200 steps of 0.1 pi would be ten full turns. Pitch stops at a quarter turn instead of
    // wrapping as heading does.
    for (int i = 0; i < 200; ++i) frame(view, SPOT_ALL, {74});
    EXPECT_FLOAT_EQ(view.pitch, PI / 2.0f);
    for (int i = 0; i < 100; ++i) frame(view, SPOT_ALL, {80, 42});
    EXPECT_FLOAT_EQ(view.distance, 10000.0f);
}

TEST_F(SpotView, TheHomeKeyRestoresOnlyTheGroupsGiven) {
    CSpotView view;
    view.pitch = 0.5f;
    view.heading = 1.0f;
    view.distance = 50.0f;
    view.zoom = 3.0f;
    frame(view, SPOT_DISTANCE, {76});
    EXPECT_FLOAT_EQ(view.distance, 12.0f);
    EXPECT_FLOAT_EQ(view.pitch, 0.5f);
    EXPECT_FLOAT_EQ(view.heading, 1.0f);
    EXPECT_FLOAT_EQ(view.zoom, 3.0f);
    // Changing a home field does not move the view; the value arrives with the next reset.
    view.homePanX = 2.0f;
    view.resetToHome(SPOT_ALL);
    EXPECT_FLOAT_EQ(view.panX, 2.0f);
    EXPECT_FLOAT_EQ(view.pitch, 0.0f);
    EXPECT_FLOAT_EQ(view.zoom, 1.0f);
    // Stored as home, the current values come back after a change.
    view.distance = 30.0f, view.heading = 2.0f, view.panY = -1.0f, view.zoom = 4.0f;
    view.storeHome();
    // The current values are moved away from the stored ones, otherwise the reset below would pass
    // without doing anything.
    view.distance = 1.0f, view.heading = 0.0f, view.panY = 0.0f, view.zoom = 1.0f;
    view.resetToHome(SPOT_ALL);
    EXPECT_FLOAT_EQ(view.distance, 30.0f);
    EXPECT_FLOAT_EQ(view.heading, 2.0f);
    EXPECT_FLOAT_EQ(view.panY, -1.0f);
    EXPECT_FLOAT_EQ(view.zoom, 4.0f);
}

TEST_F(SpotView, SetCameraSitsBehindTheTarget) {
    CSpotView view;
    view.heading = PI / 2.0f;
    view.setCamera();
    CVector position;
    gRenderer->getCameraPosition(position);
    // The camera stands the default distance of 12 behind the target. A heading of pi / 2 looks
    // along +x, which puts it at x = -12; a heading of 0 looks along +z, which puts it at z = -12.
    EXPECT_NEAR(position.x, -12.0f, 0.01f);
    EXPECT_NEAR(position.y, 0.0f, 0.01f);
    EXPECT_NEAR(position.z, 0.0f, 0.01f);
    EXPECT_NEAR(gRenderer->getZoom(), 28.0f, 0.01f);

    view.heading = 0.0f;
    view.targetX = 1.0f;
    view.targetY = 2.0f;
    view.panX = 0.5f;
    view.setCamera();
    gRenderer->getCameraPosition(position);
    // The pan shifts the camera along with the target: 1 + 0.5 = 1.5.
    EXPECT_NEAR(position.x, 1.5f, 0.01f);
    EXPECT_NEAR(position.y, 2.0f, 0.01f);
    EXPECT_NEAR(position.z, -12.0f, 0.01f);
}

} // namespace
