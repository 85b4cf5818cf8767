// probe_test.cpp - the camera coverage probe: the edges of a stored view, the depth tolerance,
// pixels without geometry, the tint table and its golden image, the cameras seeing the pixel
// under the mouse, and depth views rendered from the set.
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "editors/sets/probe.h"
#include "foundation/debugmem.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "sets/set.h"
#include "tests/support/golden.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

namespace {

constexpr int32_t STORED = 200 * 256; // the stored surface's depth

class Probe : public testing::Test {
protected:
    void SetUp() override {
        testhome::startWithEmptyProgramFolder();
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(PROBE_WIDTH, PROBE_HEIGHT, 32);
        screentest::resetRenderer();
        freeCameraDepthViews();
        gSet.cameraCount = 0;
    }
    void TearDown() override {
        freeCameraDepthViews();
        gSet.cameraCount = 0;
        mScreen.reset();
    }
    // count cameras at the origin looking along +z, their stored surface at STORED everywhere.
    void storeViews(int32_t count) {
        gSet.cameraCount = count;
        cameraDepthViews = static_cast<int32_t*>(
            DEBUG_MALLOC(size_t(count) * PROBE_VIEW_WORDS * sizeof(int32_t)));
        cameraDepthViewCount = count;
        for (int32_t i = 0; i < count; ++i) {
            int32_t* v = cameraDepthViews + size_t(i) * PROBE_VIEW_WORDS;
            for (int k = 0; k < 12; ++k) v[k] = 0;
            v[3] = v[7] = v[11] = 65536;
            for (int k = 12; k < PROBE_VIEW_WORDS; ++k) v[k] = STORED;
        }
    }
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

TEST_F(Probe, EdgesAndDepthTolerance) {
    storeViews(1);
    struct SCase {
        int32_t x, y, z;
        bool seen;
    };
    const int32_t z = 160 * 256;
    const SCase cases[] = {
        {0, 0, z, true},
        {-z, 0, z, false},            // sx 0, on the side plane
        {159 * 256, 0, z, false},     // sx 319
        {158 * 256, 0, z, true},      // sx 318
        {-158 * 256, 0, z, true},     // sx 2
        {-160 * 256 + 1, 0, z, true},  // sx 1 (the quotient truncates toward zero)
        {0, 119 * 256, 160 * 256, true},
        {0, 0, STORED + 255, true}, // 255 behind the surface
        {0, 0, STORED + 256, false},
        {0, 0, -256, false}, // behind the camera
    };
    for (const SCase& c : cases) {
        const int32_t p[3] = {c.x, c.y, c.z};
        EXPECT_EQ(cameraSeesPoint(gSet, p, 0), c.seen) << c.x << " " << c.y << " " << c.z;
    }
    const int32_t p[3] = {0, 0, 256};
    EXPECT_FALSE(cameraSeesPoint(gSet, p, 1));
}

TEST_F(Probe, PixelsWithoutGeometryNeverCount) {
    storeViews(2);
    gSetCamera.width = PROBE_WIDTH, gSetCamera.height = PROBE_HEIGHT;
    for (int y = 0; y < PROBE_HEIGHT; ++y)
        for (int x = 0; x < PROBE_WIDTH; ++x) gScreen.zRowTable[y][x] = 0;
    std::vector<uint8_t> coverage(PROBE_WIDTH * PROBE_HEIGHT, 9);
    buildCameraCoverage(gSet, coverage.data(), -1);
    for (uint8_t n : coverage) ASSERT_EQ(n, 0);
    int32_t list[4] = {-1, -1, -1, -1};
    EXPECT_EQ(camerasSeeingPixel(gSet, 100, 100, list, -1), 0);
    // A value at or above 2^30 as depth (a tiny 1/z) shows nothing either.
    gScreen.zRowTable[100][100] = 1;
    EXPECT_EQ(camerasSeeingPixel(gSet, 100, 100, list, -1), 0);
}

TEST_F(Probe, CamerasSeeingThePixelInIndexOrder) {
    storeViews(3);
    // The view: the renderer camera at the origin looking along +z, a surface 50 units away.
    gSetCamera.width = PROBE_WIDTH, gSetCamera.height = PROBE_HEIGHT;
    gSetCamera.projection = gScreen.projection;
    for (int k = 0; k < 3; ++k) gSetCamera.fixedPosition[k] = 0;
    for (int k = 0; k < 9; ++k) gSetCamera.inverseRotation[k] = k % 4 == 0 ? 65536 : 0;
    gScreen.zRowTable[120][160] = uint32_t(2147483647 / (50 * 256));
    int32_t list[4] = {-1, -1, -1, -1};
    ASSERT_EQ(camerasSeeingPixel(gSet, 160, 120, list, 1), 2);
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 2);
    EXPECT_EQ(camerasSeeingPixel(gSet, 160, 120, list, -1), 3);
    // Off the view's edges: no camera.
    for (const std::array<int, 2> xy : {std::array<int, 2>{0, 120}, std::array<int, 2>{160, 0},
                                        std::array<int, 2>{PROBE_WIDTH, 120},
                                        std::array<int, 2>{160, PROBE_HEIGHT}})
        EXPECT_EQ(camerasSeeingPixel(gSet, xy[0], xy[1], list, -1), 0);
}

TEST_F(Probe, TintTableAndGolden) {
    std::vector<uint8_t> coverage(PROBE_WIDTH * PROBE_HEIGHT, 0);
    for (int y = 0; y < PROBE_HEIGHT; ++y)
        for (int x = 0; x < PROBE_WIDTH; ++x) {
            const uint32_t grey = uint32_t(x * 255 / (PROBE_WIDTH - 1));
            reinterpret_cast<uint32_t*>(gScreen.rowTable[y])[x] = grey << 16 | grey << 8 | grey;
            coverage[size_t(y) * PROBE_WIDTH + x] = uint8_t(y / 30); // 0 .. 7
        }
    // A pixel of grey 200 by count: red and blue (green 0).
    struct SCase {
        int n;
        uint32_t red, blue;
    };
    const SCase cases[] = {{1, 0, 200}, {2, 50, 150}, {3, 100, 100},
                           {4, 150, 50}, {5, 200, 0},  {7, 200, 0}};
    const int x = 200 * (PROBE_WIDTH - 1) / 255 + 1;
    tintCameraCoverage(gSet, coverage.data());
    for (const SCase& c : cases) {
        const uint32_t p = reinterpret_cast<uint32_t*>(gScreen.rowTable[c.n * 30])[x];
        const uint32_t g = uint32_t(x * 255 / (PROBE_WIDTH - 1));
        EXPECT_EQ(p >> 16, c.red * g / 200) << c.n;
        EXPECT_EQ((p >> 8) & 255, 0u) << c.n;
        EXPECT_EQ(p & 255, c.blue * g / 200) << c.n;
    }
    EXPECT_EQ(reinterpret_cast<uint32_t*>(gScreen.rowTable[10])[x] & 255, uint32_t(x * 255 / 319));
    golden::expectImage("editors/probe_tint", PROBE_WIDTH, PROBE_HEIGHT, mScreen->rgb());
}

TEST_F(Probe, SixteenBitFramesAreLeftAsTheyAre) {
    mScreen.reset();
    screentest::CMappedScreen screen(PROBE_WIDTH, PROBE_HEIGHT, 16);
    std::vector<uint8_t> coverage(PROBE_WIDTH * PROBE_HEIGHT, 3);
    reinterpret_cast<uint16_t*>(gScreen.rowTable[5])[5] = 0x1234;
    tintCameraCoverage(gSet, coverage.data());
    EXPECT_EQ(reinterpret_cast<uint16_t*>(gScreen.rowTable[5])[5], 0x1234);
}

TEST_F(Probe, DepthViewsRenderedFromTheSet) {
    gSet.cameraCount = 2;
    gSet.cameras[0].reset();
    gSet.cameras[1].reset();
    buildCameraDepthViews(gSet);
    ASSERT_NE(cameraDepthViews, nullptr);
    EXPECT_EQ(cameraDepthViewCount, 2);
    // Nothing to draw: every depth is the far value; a point ahead is seen.
    EXPECT_EQ(cameraDepthViews[12 + 5], PROBE_FAR);
    const int32_t ahead[3] = {0, 0, 30 * 256};
    EXPECT_TRUE(cameraSeesPoint(gSet, ahead, 1));
    freeCameraDepthViews();
    EXPECT_EQ(cameraDepthViews, nullptr);
    // No cameras: nothing built.
    gSet.cameraCount = 0;
    buildCameraDepthViews(gSet);
    EXPECT_EQ(cameraDepthViews, nullptr);
}

} // namespace
