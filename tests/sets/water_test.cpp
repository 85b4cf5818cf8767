// water_test.cpp - the water surface and the ground plane: no water at height 0, flat opaque and
// waving transparent vertices, the texture period, the tile limit, the phase wrap, and golden
// images of opaque water, transparent water and the ground plane of a train set.
#include "tests/scene/scenerig.h"

#include <gmock/gmock.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/frametime.h"
#include "game/game.h"
#include "raster/pipeline3d.h"
#include "scene/world/raytrace.h"
#include "sets/ground.h"
#include "sets/set.h"
#include "sets/water.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

using testing::HasSubstr;

// The 16 water textures (32 x 32, a diagonal ramp shifted by the number) with one palette.
void writeWaterTextures() {
    std::vector<uint8_t> palette(768);
    // The blue entry is clamped because i + 60 passes 255 from i = 196 on and would wrap to dark
    // values in a byte; red ends at 63 and green at 167, so they need no clamp.
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i / 4);
        palette[size_t(i) * 3 + 1] = uint8_t(i / 2 + 40);
        palette[size_t(i) * 3 + 2] = uint8_t(std::min(255, i + 60));
    }
    // Each number moves the ramp by two texels of its 32-texel period, so the 16 textures have
    // shifts 0 to 30 and no two are alike.
    for (int n = 0; n < WATER_TEXTURE_COUNT; ++n) {
        std::vector<uint8_t> pixels(32 * 32);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                pixels[size_t(y) * 32 + size_t(x)] = uint8_t(((x + y + n * 2) % 32) * 8);
        const std::string base = "art/WATER" + std::to_string(n);
        testhome::writeFile(base + ".RAW", pixels);
        testhome::writeFile(base + ".act", palette);
    }
}

// The water and its state are globals that the tests change in place, so both are replaced with
// fresh objects before and after each test, and the time step goes back to 0.
class Water : public testing::Test {
protected:
    void SetUp() override {
        writeWaterTextures();
        gWater = CWater();
        gWaterState = SWaterState();
        gRaytrace.minimum = CVector(-40, 0, -40);
        gRaytrace.maximum = CVector(40, 20, 40);
        gGame->slamDT(0.0f);
    }
    void TearDown() override {
        gWater = CWater();
        gWaterState = SWaterState();
        gGame->slamDT(0.0f);
    }
    // A camera high above the centre looking straight down.
    static void lookDown(float height, float lens = 28.0f) {
        gRenderer->setCameraPosition(CVector(0, height, 0));
        gRenderer->setZoom(lens);
        gRenderer->setCameraAngles(scenerig::LOOK_DOWN);
    }
};

TEST_F(Water, NoWaterAtHeightZero) {
    scenerig::CScreen screen(160, 120, 32);
    lookDown(100.0f);
    // A stale area is planted here so that the check below proves update() clears it, rather than
    // finding a value that was zero anyway.
    gWater.visibleArea = 5.0f;
    gWater.update();
    EXPECT_EQ(gWater.visibleArea, 0.0f);
    EXPECT_EQ(gWaterState.tileCount, 0);
    gWater.render(1);
    EXPECT_EQ(screen.countNonZero(), 0);
}

TEST_F(Water, VisibleTilesAndTheirArea) {
    scenerig::CScreen screen(160, 120, 32);
    lookDown(60.0f);
    gWater.height = 2.0f;
    gWater.update();
    ASSERT_GT(gWaterState.tileCount, 0);
    // The upper bound shows that tiles outside the view are left out; the lower bound above keeps
    // the area check from passing as 0 = 0.
    EXPECT_LT(gWaterState.tileCount, 36); // (2 x trunc(44 / 32 + 1))^2 tiles in the grid
    EXPECT_FLOAT_EQ(gWater.visibleArea, 32.0f * 32.0f * float(gWaterState.tileCount));
}

// The camera depth of a tile's four vertices: equal for opaque water, within 0.25 units of the
// water level for transparent water.
TEST_F(Water, OpaqueIsFlatTransparentWavesAQuarterUnit) {
    scenerig::CScreen screen(160, 120, 32);
    lookDown(50.0f);
    gWater.height = 10.0f;
    gWater.update();
    ASSERT_GT(gWaterState.tileCount, 0);
    gWater.render(1);
    const int32_t flat = gVertexPool[0].z;
    for (int c = 1; c < 4; ++c) EXPECT_EQ(gVertexPool[c].z, flat);
    // The camera is at height 50 and the water at 10, so the flat depth covers 40 world units and
    // dividing by 40 gives the depth of one unit.
    const double unit = double(flat) / 40.0; // camera depth per world unit
    // Only render() runs from here on: the tiles found by update() stay valid, because neither the
    // camera nor the water level changes.
    gWater.transparent = 1;
    gGame->slamDT(0.05f);
    double lowest = 0.0, highest = 0.0;
    for (int frame = 0; frame < 40; ++frame) {
        gWater.render(1);
        for (int c = 0; c < 4; ++c) {
            // The camera looks straight down, so a smaller depth means a higher vertex. A vertex
            // 0.25 above the level is 39.75 units away, which gives (40 - 39.75) = 0.25.
            const double rise = (flat - gVertexPool[c].z) / unit;
            lowest = std::min(lowest, rise);
            highest = std::max(highest, rise);
        }
    }
    // The first pair of checks bounds the wave, with 0.0001 to spare for rounding. The second pair
    // demands real movement both ways over the 40 frames (2 seconds), which a flat surface would
    // fail.
    EXPECT_GE(lowest, -0.2501);
    EXPECT_LE(highest, 0.2501);
    EXPECT_LT(lowest, -0.1);
    EXPECT_GT(highest, 0.1);
}

TEST_F(Water, TheTextureChangesEveryEighthOfASecond) {
    scenerig::CScreen screen(160, 120, 32);
    lookDown(60.0f);
    gWater.height = 1.0f;
    gWater.update();
    // Eight steps of 1/64 s make one eighth of a second. 1/64 is exact in binary, so the sum picks
    // up no rounding error that could move a change by a frame.
    gGame->slamDT(1.0f / 64.0f);
    std::vector<int> changesAt;
    int last = gWaterState.textureNumber;
    // Sixteen changes take 16 x 8 = 128 frames; the loop runs to 137 to leave a spare period for
    // wherever the first change falls.
    for (int frame = 1; frame <= 8 * 17 + 1; ++frame) {
        gWater.render(0);
        if (gWaterState.textureNumber != last) changesAt.push_back(frame);
        last = gWaterState.textureNumber;
        // After 16 changes the number must be back at 0, and it is checked on each frame until a
        // 17th change arrives.
        if (changesAt.size() == 16) {
            EXPECT_EQ(gWaterState.textureNumber, 0);
        }
    }
    ASSERT_GE(changesAt.size(), 16u);
    for (size_t i = 1; i < changesAt.size(); ++i) EXPECT_EQ(changesAt[i] - changesAt[i - 1], 8);
}

TEST_F(Water, TheTileLimitStops) {
    // Reaching the limit ends the process, so this runs in a forked child, whose changes to the
    // world bounds and the water do not reach later tests. The child returns 0 if update() comes
    // back, so exit code 1 can only mean that it stopped.
    const testhome::SChildRun run = testhome::runForked([] {
        scenerig::CScreen screen(640, 480, 32);
        gRaytrace.minimum = CVector(-200, 0, -200);
        gRaytrace.maximum = CVector(200, 10, 200);
        gRenderer->setCameraPosition(CVector(0, 40, 0));
        gRenderer->setZoom(8.0f);
        gRenderer->setCameraAngles(scenerig::LOOK_DOWN);
        gWater.height = 1.0f;
        // Tiles of one unit in a world 400 units square, seen through a much shorter lens than the
        // other tests use, bring far more tiles into view.
        gWater.tileSize = 1.0f;
        gWater.update();
        std::printf("tiles %d\n", gWaterState.tileCount);
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_THAT(run.err, HasSubstr("Too many visible water tiles!"));
}

TEST_F(Water, ATileSizeWithNoGridShowsNothing) {
    scenerig::CScreen screen(64, 48, 32);
    lookDown(100.0f);
    // The height is not zero, so an empty result must come from the tile size and not from the
    // rule for height 0.
    gWater.height = 1.0f;
    // Each size breaks the grid division differently: 0 gives infinity, -1 a negative count, NAN
    // fails every ordered comparison, and 1e-30 is positive but gives about 4e31 tiles for 40
    // units, far beyond an int.
    for (float size : {0.0f, -1.0f, NAN, 1e-30f}) {
        gWater.tileSize = size;
        gWater.update(); // no float-to-int overflow, no endless grid
        EXPECT_EQ(gWaterState.tileCount, 0) << size;
    }
}

TEST(GroundPhase, WrapsAbove27Bits) {
    struct SCase {
        int32_t phase, frameTime, after;
    };
    // The phase advances by frameTime x 25200 >> 16, so 0x1000 gives 1575 and 0x10000 gives 25200.
    // From 100 below the wrap value the sum is 25100 above it, and 25100 remains. A sum exactly
    // equal to the wrap value is kept, since only a larger one wraps.
    for (const SCase& c :
         {SCase{0, 0x1000, 0x1000 * 25200 >> 16}, SCase{GROUND_PHASE_WRAP - 100, 0x10000, 25100},
          SCase{GROUND_PHASE_WRAP - 25200, 0x10000, GROUND_PHASE_WRAP}}) {
        int32_t phase = c.phase;
        gFrameTime = c.frameTime;
        advanceGroundPhase(phase);
        EXPECT_EQ(phase, c.after) << c.phase;
    }
    // A long run of the longest steps stays within the 27 bits.
    int32_t phase = 0;
    // Each step adds 25200 / 4 = 6300, so 100000 steps add 630 million, several times 2^27 (about
    // 134 million), and the phase has to wrap repeatedly.
    gFrameTime = 0x4000;
    for (int i = 0; i < 100000; ++i) advanceGroundPhase(phase);
    EXPECT_LE(phase, GROUND_PHASE_WRAP);
    gFrameTime = 0;
}

TEST_F(Water, GoldenOpaqueAndTransparent) {
    for (int transparent = 0; transparent <= 1; ++transparent) {
        scenerig::CScreen screen(160, 120, 32);
        gRenderer->setCameraPosition(CVector(0, 30, -60));
        gRenderer->setZoom(20.0f);
        gRenderer->setCameraAngles(CVector(0.5f, 0.1f, 0));
        // Both passes start from fresh water, so the two images differ only through the
        // transparent flag and not through time left over from the first pass.
        gWater = CWater();
        gWaterState = SWaterState();
        gWater.height = 4.0f;
        gWater.tileSize = 16.0f;
        gWater.transparent = transparent;
        gWater.update();
        gGame->slamDT(0.3f);
        gWater.render(1);
        // At least a quarter of the 19200 pixels must be lit, so a nearly empty picture fails here
        // whatever the stored image holds.
        EXPECT_GT(screen.countNonZero(), 160 * 120 / 4);
        golden::expectImage(transparent ? "sets/water_transparent32" : "sets/water_opaque32", 160,
                            120, screen.rgb());
    }
}

// The ground files "junk" (256 x 256 cells of two textures) that a train set loads.
void writeJunkGround() {
    std::vector<uint8_t> a(64 * 64), b(64 * 64), palette(768);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Texture a has vertical bands 8 texels wide with values 40 to 180, and texture b a
            // checkerboard of 16-texel squares, so the two are easy to tell apart in the image.
            a[size_t(y) * 64 + size_t(x)] = uint8_t(40 + (x / 8) * 20);
            b[size_t(y) * 64 + size_t(x)] = uint8_t(((x / 16) + (y / 16)) % 2 ? 220 : 30);
        }
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t(200 - i / 2);
        palette[size_t(i) * 3 + 2] = uint8_t(i / 3 + 50);
    }
    testhome::writeFile("art/juncka.raw", a);
    testhome::writeFile("art/juncka.act", palette);
    testhome::writeFile("art/junckb.raw", b);
    testhome::writeFile("art/junckb.act", palette);
    std::vector<uint8_t> heights(256 * 256), textures(256 * 256 * 2);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            // Heights stay within 0 to 11. As 13 % 12 is 1, each column is one higher than the
            // last until it wraps to 0.
            heights[size_t(r) * 256 + size_t(c)] = uint8_t((c * 13 + r * 7) % 12);
            // A cell takes two bytes; the first picks texture 0 or 1 in patches 3 columns by 5
            // rows, and the second stays 0.
            textures[(size_t(r) * 256 + size_t(c)) * 2] = uint8_t((c / 3 + r / 5) % 2);
        }
    testhome::writeFile("data/junk.raw", heights);
    testhome::writeFile("data/junk.clr", textures);
    testhome::writeFile("data/junk.tex", std::string("2\njuncka.raw,0\njunckb.raw,0\n"));
}

TEST(GroundPlane, GoldenOfATrainSet) {
    writeJunkGround();
    scenerig::CScreen screen(160, 120, 32);
    // The phase starts away from 0 so that the reset done by enableGroundPlane() can be seen.
    int32_t phase = 12345;
    enableGroundPlane(phase);
    EXPECT_EQ(phase, 0);
    EXPECT_EQ(gGroundPlaneOn, 1);
    gRenderer->setCameraPosition(CVector(2, 30, -10));
    gRenderer->setZoom(20.0f);
    gRenderer->setCameraAngles(CVector(0.6f, 0.0f, 0));
    phase = 0x3000;
    renderGroundPlane(phase, 0);
    // Drawing must leave the camera's x and z where the caller put them, or whatever is drawn next
    // would be shifted.
    CVector after;
    gRenderer->getCameraPosition(after);
    EXPECT_FLOAT_EQ(after.x, 2.0f);
    EXPECT_FLOAT_EQ(after.z, -10.0f);
    EXPECT_GT(screen.countNonZero(), 160 * 120 / 3);
    golden::expectImage("sets/groundplane32", 160, 120, screen.rgb());
    disableGroundPlane(phase);
    EXPECT_EQ(gGroundPlaneOn, 0);
    EXPECT_EQ(gGround.cells, nullptr);
    // Off: nothing more is drawn.
    const std::vector<uint32_t> before = screen.rgb();
    // The camera is moved first, because a plane that was still drawn from the old place could
    // repeat the same pixels and go unnoticed.
    gRenderer->setCameraPosition(CVector(40, 10, 0));
    renderGroundPlane(phase, 0);
    EXPECT_EQ(screen.rgb(), before);
}

} // namespace
