// moon_test.cpp - the menu moon scene: the bats starting only once the zoom rests at 0.58 (after
// about 26.4 s), the overlay's pictures 0 .. 29 at 12 a second and then picture 0 for 2.5 s, the
// cloud pass with fixed offsets (golden frame, and saturation checked against a byte-by-byte
// sum), and loading from the sample folder (the bats' random starts, the head that replaces the
// moon while the head cheat is on).
#include "tests/game/titlerig.h"

#include <algorithm>
#include <cstring>

#include "foundation/frametime.h"
#include "game/game.h"
#include "game/moon.h"
#include "scene/models/keyframedmodel.h"

namespace {

// Keeps the scene's module state and puts it back.
class MenuMoon : public testing::Test {
protected:
    void SetUp() override {
        // The state is copied before anything is overwritten. Bats and cloud offsets are saved but
        // get no starting value here, so a test that depends on them must set its own.
        std::copy(gMenuBats, gMenuBats + MENU_BAT_COUNT, mBats);
        mFlying = gMenuBatsFlying;
        mClock = gMenuOverlayClock;
        mZoom = gMoon.zoom;
        std::copy(gMenuCloudOffset, gMenuCloudOffset + 2, mOffsets);
        gMenuBatsFlying = 0;
        gMenuOverlayClock = 0.0f;
        gMoon.zoom = MENU_ZOOM_START;
    }
    void TearDown() override {
        std::copy(mBats, mBats + MENU_BAT_COUNT, gMenuBats);
        gMenuBatsFlying = mFlying;
        gMenuOverlayClock = mClock;
        gMoon.zoom = mZoom;
        std::copy(mOffsets, mOffsets + 2, gMenuCloudOffset);
    }
    int32_t mOffsets[2] = {};
    SBat mBats[MENU_BAT_COUNT];
    int32_t mFlying = 0;
    float mClock = 0.0f, mZoom = 0.0f;
};

TEST_F(MenuMoon, BatsFlyOnceTheZoomRests) {
    // One known position for every bat makes the distance flown after the start measurable.
    for (SBat& bat : gMenuBats) bat.position = -3.0f;
    const float dt = 0.05f;
    int steps = 0;
    // The limit of 1000 steps (50 s) ends the loop even if the bats never start. The count
    // includes the step that started them, about 528 steps for 26.4 s.
    for (; steps < 1000 && !gMenuBatsFlying; ++steps) gMoon.process(dt);
    EXPECT_NEAR(steps * dt, 26.4f, 0.1f);
    EXPECT_FLOAT_EQ(gMoon.zoom, MENU_ZOOM_REST);
    // Bats move 20 units a second and already move in the starting step: -3 + 20 * 0.05 = -2. The
    // next 0.1 s brings them to 0.
    EXPECT_FLOAT_EQ(gMenuBats[0].position, -3.0f + 20.0f * dt); // the step that started them
    gMoon.process(0.1f);
    EXPECT_FLOAT_EQ(gMenuBats[0].position, -3.0f + 20.0f * (dt + 0.1f));
}

TEST_F(MenuMoon, OverlayShowsThirtyPicturesThenPictureZero) {
    std::vector<int> shown;
    std::vector<int> running;
    for (int step = 0; step < 60; ++step) {
        // Sampled before the clock moves, so entry i belongs to the time i / 12 s. Sixty steps
        // make one full cycle: 2.5 s of pictures and 2.5 s of rest.
        shown.push_back(menuOverlayPicture(gMenuOverlayClock));
        running.push_back(gMoon.overlayRunning());
        gMoon.process(1.0f / 12.0f);
    }
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(shown[size_t(i)], i < 30 ? i : 0) << "step " << i;
        EXPECT_EQ(running[size_t(i)], i < 30 ? 1 : 0) << "step " << i;
    }
    EXPECT_NEAR(gMenuOverlayClock, 0.0f, 0.01f); // wrapped after 5 s
}

// A frame and cloud of fixed patterns.
std::vector<uint32_t> testFrame() {
    // Red grows to the right and green downwards, each from 0 to 255, so the frame has dark places
    // where the sums fit and bright ones where they must be clamped.
    std::vector<uint32_t> frame(640 * 480);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            frame[size_t(y * 640 + x)] = uint32_t((x * 255 / 639) << 16 | (y * 255 / 479) << 8 |
                                                  ((x ^ y) & 0xff));
    return frame;
}
std::vector<uint8_t> testCloud() {
    std::vector<uint8_t> cloud(256 * 256);
    // Each row of 256 holds every byte value once, because 7 is odd, and starts 13 higher than the
    // row before: i = 256 gives 1805 & 255 = 13.
    for (int i = 0; i < 256 * 256; ++i) cloud[size_t(i)] = uint8_t((i * 7 + (i >> 8) * 13) & 0xff);
    return cloud;
}
std::vector<uint32_t> testColours() {
    std::vector<uint32_t> colours(256);
    // The check divides cloud bytes by 4 and so reads entries 0 to 63. Blue is 64 in each, so two
    // layers add 128 and clamp any frame blue above 127.
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = uint32_t(i * 2) << 16 | uint32_t(i) << 8 | 64;
    return colours;
}

TEST_F(MenuMoon, CloudPassAddsTwoLayersWithSaturation) {
    std::vector<uint32_t> frame = testFrame();
    // The pass writes into the frame through the row pointers, so the expected sums need this copy
    // of the old pixels.
    const std::vector<uint32_t> before = frame;
    const std::vector<uint8_t> cloud = testCloud();
    const std::vector<uint32_t> colours = testColours();
    uint32_t* rows[480];
    for (int y = 0; y < 480; ++y) rows[y] = frame.data() + y * 640;
    const int32_t s1 = 37, s2 = 201;
    addMenuClouds(rows, cloud.data(), colours.data(), s1, s2);

    // Byte by byte, for a few rows.
    for (int y : {0, 1, 239, 478, 479})
        for (int x = 0; x < 640; ++x) {
            // The first layer is the cloud at twice its size, the second at four times. The x
            // coordinate picks the cloud's row and y its column, both wrapping at 256. For x = 10,
            // y = 0 the index is 42 * 256 + 201 = 10953, the byte there is 161, and 161 / 4 = 40
            // selects red 80, green 40, blue 64.
            const uint32_t a = colours[cloud[size_t(((x / 2 + s1) & 255) * 256 +
                                                    ((y / 2 + s2) & 255))] / 4];
            const uint32_t b = colours[cloud[size_t(((x / 4 + s1) & 255) * 256 +
                                                    ((y / 4 + s2) & 255))] / 4];
            uint32_t expected = 0;
            // Each byte is clamped by itself so that no carry reaches the next colour: 200 + 64
            // gives 255, not 264.
            for (int shift = 0; shift < 32; shift += 8) {
                int v = int(before[size_t(y * 640 + x)] >> shift & 0xff);
                v = std::min(v + int(a >> shift & 0xff), 255);
                v = std::min(v + int(b >> shift & 0xff), 255);
                expected |= uint32_t(v) << shift;
            }
            ASSERT_EQ(frame[size_t(y * 640 + x)], expected) << "x " << x << " y " << y;
        }
    std::vector<uint32_t> rgb(frame.size());
    std::transform(frame.begin(), frame.end(), rgb.begin(),
                   [](uint32_t p) { return p & 0xffffff; });
    golden::expectImage("game/menuclouds", 640, 480, rgb);
}

class MenuMoonLoaded : public titlerig::CTitleTest {
protected:
    void TearDown() override {
        // The scene is unloaded before the base class takes down what it was loaded with.
        gMoon.unload();
        gGame->headOfHorrorCheat = 0;
        CTitleTest::TearDown();
    }
};

TEST_F(MenuMoonLoaded, BatsStartOnRandomCoursesBeforeTheirStart) {
    gMoon.load();
    ASSERT_EQ(gMoon.loaded, 1);
    EXPECT_EQ(gMenuBatsFlying, 0);
    EXPECT_FLOAT_EQ(gMoon.zoom, MENU_ZOOM_START);
    int courses[MENU_COURSE_COUNT] = {};
    for (const SBat& bat : gMenuBats) {
        ASSERT_GE(bat.course, 0);
        ASSERT_LT(bat.course, MENU_COURSE_COUNT);
        ++courses[bat.course];
        EXPECT_LE(bat.position, 0.0f);
        for (float offset : bat.offset) {
            EXPECT_GE(offset, -5.0f);
            EXPECT_LE(offset, 5.0f);
        }
    }
    // Every course must have been given to at least one bat.
    for (int count : courses) EXPECT_GT(count, 0);
    gMoon.unload();
    EXPECT_EQ(gMoon.loaded, 0);
    EXPECT_EQ(gMoon.moonModel, nullptr);
}

TEST_F(MenuMoonLoaded, HeadCheatReplacesTheMoonOnce) {
    gGame->headOfHorrorCheat = 666;
    gMoon.load();
    ASSERT_NE(gMoon.moonModel, nullptr);
    EXPECT_STREQ(gMoon.moonModel->name, "moonhead.kfm");
    EXPECT_EQ(gGame->headOfHorrorCheat, 0);
    gMoon.unload();
    // The first load cleared the cheat, so this second one brings the ordinary moon back.
    gMoon.load();
    EXPECT_STREQ(gMoon.moonModel->name, "moon.kfm");
}

} // namespace
