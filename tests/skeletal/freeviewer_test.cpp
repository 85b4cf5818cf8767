// freeviewer_test.cpp - the free-fly viewer: speeds with Shift and Alt, sideways moves at right
// angles to the heading, the turn keys before the moves, the view value and the angle reset.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "foundation/input.h"
#include "game/game.h"
#include "skeletal/freeviewer.h"

namespace {

// Holds the keys and steps the frame time for one update.
void updateWith(CFreeViewer& viewer, std::initializer_list<int> keys, float seconds) {
    gGame->slamDT(seconds);
    for (int k : keys) gKeyboard->pressKey(k);
    viewer.update();
    for (int k : keys) gKeyboard->releaseKey(k);
    gGame->slamDT(0.0f);
}

} // namespace

TEST(FreeViewer, StartsAtTheOriginWithLens28) {
    const CFreeViewer viewer;
    EXPECT_EQ(viewer.x, 0.0f);
    EXPECT_EQ(viewer.heading, 0.0f);
    EXPECT_EQ(viewer.viewAngle, 28.0f);
}

TEST(FreeViewer, MovesAlongTheHeadingAtThreeSpeeds) {
    const struct {
        std::initializer_list<int> keys;
        float distance;
    } cases[] = {{{72}, 8.0f}, {{72, 42}, 80.0f}, {{72, 42, 56}, 0.4f}};
    for (const auto& c : cases) {
        CFreeViewer viewer;
        viewer.heading = 0.5f;
        updateWith(viewer, c.keys, 1.0f);
        EXPECT_NEAR(viewer.x, std::sin(0.5f) * c.distance, 1e-4);
        EXPECT_NEAR(viewer.z, std::cos(0.5f) * c.distance, 1e-4);
        EXPECT_EQ(viewer.heading, 0.5f);
    }
}

TEST(FreeViewer, SidewaysTurnsAndResets) {
    CFreeViewer viewer;
    updateWith(viewer, {75}, 1.0f); // keypad 4: to the left of heading 0
    EXPECT_NEAR(viewer.x, -8.0f, 1e-4);
    EXPECT_NEAR(viewer.z, 0.0f, 1e-4);
    updateWith(viewer, {77, 77}, 0.5f); // keypad 6 back
    EXPECT_NEAR(viewer.x, -4.0f, 1e-4);
    EXPECT_EQ(viewer.heading, 0.0f);

    // The turn of the same call comes first: a quarter turn, then forward along +x.
    CFreeViewer turning;
    updateWith(turning, {81, 80}, 0.5f);
    EXPECT_NEAR(turning.heading, 3.1415926535f / 2, 1e-5);
    EXPECT_NEAR(turning.x, -4.0f, 1e-4);

    updateWith(turning, {16, 63, 73, 13}, 0.25f);
    EXPECT_NEAR(turning.y, 2.0f, 1e-5);
    EXPECT_NEAR(turning.pitch, -3.1415926535f / 4, 1e-5);
    EXPECT_NEAR(turning.roll, 3.1415926535f / 4, 1e-5);
    EXPECT_NEAR(turning.viewAngle, 28.0f + 7.5f, 1e-4);
    updateWith(turning, {76}, 0.25f);
    EXPECT_EQ(turning.pitch, 0.0f);
    EXPECT_EQ(turning.heading, 0.0f);
    EXPECT_EQ(turning.roll, 0.0f);
    EXPECT_NEAR(turning.y, 2.0f, 1e-5);
    EXPECT_NEAR(turning.viewAngle, 35.5f, 1e-4);
}

TEST(FreeViewer, OneSecondTable) {
    // Keys held for a frame of 1 s from heading 0.5 at (1, 2, 3), view value 30: the move, the
    // heading and the view value afterwards.
    const struct {
        const char* what;
        std::initializer_list<int> keys;
        float forward, right; // the move along the heading's forward and right axes, per unit
        float distance;
    } cases[] = {
        {"keypad 8", {72}, 1, 0, 8.0f},
        {"keypad 8 with Shift", {72, 42}, 1, 0, 80.0f},
        {"keypad 8 with Alt and Shift", {72, 42, 56}, 1, 0, 0.4f},
        {"keypad 4", {75}, 0, -1, 8.0f},
        {"keypad 6", {77}, 0, 1, 8.0f},
    };
    const float h = 0.5f;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CFreeViewer viewer;
        viewer.x = 1, viewer.y = 2, viewer.z = 3, viewer.heading = h, viewer.viewAngle = 30;
        updateWith(viewer, c.keys, 1.0f);
        const float mx = viewer.x - 1, mz = viewer.z - 3;
        // Forward (sin h, cos h); right (cos h, -sin h).
        const float along = mx * std::sin(h) + mz * std::cos(h);
        const float across = mx * std::cos(h) - mz * std::sin(h);
        EXPECT_NEAR(along, c.forward * c.distance, 1e-4);
        EXPECT_NEAR(across, c.right * c.distance, 1e-4);
        EXPECT_EQ(viewer.heading, h);
        EXPECT_EQ(viewer.y, 2.0f);
        EXPECT_EQ(viewer.viewAngle, 30.0f);
    }
    CFreeViewer viewer;
    viewer.x = 1, viewer.y = 2, viewer.z = 3, viewer.viewAngle = 30;
    viewer.pitch = 0.25f, viewer.heading = h, viewer.roll = -0.75f;
    updateWith(viewer, {76}, 1.0f);
    EXPECT_EQ(viewer.pitch, 0.0f);
    EXPECT_EQ(viewer.heading, 0.0f);
    EXPECT_EQ(viewer.roll, 0.0f);
    EXPECT_EQ(viewer.x, 1.0f);
    EXPECT_EQ(viewer.y, 2.0f);
    EXPECT_EQ(viewer.z, 3.0f);
    EXPECT_EQ(viewer.viewAngle, 30.0f);
}
