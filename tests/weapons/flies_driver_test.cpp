// flies_driver_test.cpp - the fly swarm over an active hardware driver (the test driver library):
// each fly goes to the driver as one triangle a pixel wide at the fly's projected pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/simrandom.h"
#include "game/game.h"
#include "platform/platform.h"
#include "raster/hwdriver.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/texturecache.h"
#include "tests/raster/renderer_testutil.h"
#include "tests/raster/screen_testutil.h"
#include "tests/support/testdriver.h"
#include "weapons/flies.h"

namespace {

// Maps a small 64 x 48 screen of 32 bits, allocates the texture cache and then activates the test
// driver on top of them. TearDown undoes this in reverse, with the driver leaving first and the
// screen last. It also runs when the activation check fails, in which case the test body is
// skipped.
class FliesOverDriver : public testing::Test {
protected:
    void SetUp() override {
        rastertest::resetRasterState();
        screentest::resetRenderer();
        mScreen = std::make_unique<screentest::CMappedScreen>(64, 48, 32);
        allocTextureCache();
        ASSERT_TRUE(drivertest::activate("full"));
    }
    void TearDown() override {
        unloadRendererDllIfLoaded();
        useDirect3D = 0;
        freeTextureCache();
        mScreen.reset();
    }
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

} // namespace

TEST_F(FliesOverDriver, AFlyIsATrianglePixelAtItsProjectedPoint) {
    CFlies swarm;
    swarm.count = 1;
    swarm.setup();
    // With its four control points in one place the fly's curve is a single point, so its position
    // does not depend on where along the curve it started.
    for (CVector& p : swarm.flies[0].points) p = CVector(0.5f, 1.0f, 6.0f);
    CMorvexRenderer& r = *gRenderer;
    r.setCameraPosition(CVector(0.0f, 2.0f, -4.0f));
    r.setCameraAngles(CVector(0.0f, 0.0f, 0.0f));
    r.translate(CVector(0.0f, 0.0f, 0.0f));
    // The same point in fixed point with 8 fraction bits: 0.5 * 256 = 128, 1 * 256 = 256 and 6 *
    // 256 = 1536.
    const int32_t point[3] = {128, 256, 1536};
    SVertex48 at{};
    // projectPoint works under the transform in force, so the swarm's own must be set around the
    // call. It is restored before render, which has to set it up by itself.
    swarm.setRenderTransform();
    projectPoint(&at, point);
    swarm.restoreRenderTransform();
    // Guards the test's own geometry: a point off the screen would say nothing about the drawn
    // triangle.
    ASSERT_FALSE(isOffScreen(at));
    // Screen positions carry 16 fraction bits; the shift leaves the whole pixel.
    const int32_t x = at.screenX >> 16, y = at.screenY >> 16;

    // Drops what the set-up logged, so that the polygon found below comes from this render call.
    drivertest::clearProgramLog();
    EXPECT_EQ(swarm.render(), 1);
    std::vector<std::string> polygons;
    for (const std::string& line : drivertest::programLog())
        if (line.rfind("APIDLLdrawPolygon", 0) == 0) polygons.push_back(line);
    ASSERT_EQ(polygons.size(), 1u);
    const std::vector<std::string> f = drivertest::fields(polygons[0]);
    ASSERT_GE(f.size(), 6u);
    EXPECT_EQ(f[1], "3");
    // Builds only the start of a logged vertex, its x and y, and the checks compare it as a
    // prefix, so the values after them are left open. Shifting whole pixels back by 16 also
    // demands that the fly's fraction of a pixel is dropped.
    auto corner = [](int32_t cx, int32_t cy) {
        return "[" + std::to_string(cx << 16) + "," + std::to_string(cy << 16) + ",";
    };
    // The corners must come in this order: the pixel itself, one to the right, one below.
    EXPECT_EQ(f[3].rfind(corner(x, y), 0), 0u) << polygons[0];
    EXPECT_EQ(f[4].rfind(corner(x + 1, y), 0), 0u) << polygons[0];
    EXPECT_EQ(f[5].rfind(corner(x, y + 1), 0), 0u) << polygons[0];
}
