// light_test.cpp - spot lights: depth images of the rig's floor and box, the incremental bias,
// the round mask, the restore arena and the master depth, the shadow lookup with its taps, the
// filter choice and the resampled copy, the mask rectangle test and the box tests.
#include "tests/sets/setrig.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <vector>

using setrig::CRig;
using scenerig::CScreen;
using scenerig::LOOK_DOWN;
using testing::HasSubstr;

namespace {

// Returns a copy, because later scenes draw into the same depth image and the tests compare before
// with after.
std::vector<uint16_t> depthOf(const CMorvexLight& light) {
    return std::vector<uint16_t>(light.depthImage,
                                 light.depthImage + light.depthWidth * light.depthHeight);
}

// A full depth scene of the given faces.
void drawDepth(CMorvexLight& light, const std::vector<scenerig::SFace>& faces, bool round) {
    light.round = round ? 1 : 0;
    light.beginScene(0);
    // The mask must come before the faces. With round set, texels outside the circle become 0, and
    // since no depth is nearer than 0 the faces leave them alone.
    light.reduceMask();
    scenerig::drawFaces(faces, false);
    light.endScene();
}

TEST(LightDepth, FloorTexelsHoldDepthTimes256AndTheRangeFollowsTheGreatest) {
    CScreen screen(320, 240, 32);
    CMorvexLight light(64, 64);
    // The light hangs 10 units above the floor looking straight down, so each floor texel should
    // hold 10 x 256 = 2560, give or take one for rounding.
    scenerig::place(light, CVector(14, 10, 16), LOOK_DOWN);
    light.init();
    drawDepth(light, scenerig::floorFaces(), false);
    const std::vector<uint16_t> d = depthOf(light);
    int floor = 0, nothing = 0, greatest = 0;
    for (uint16_t v : d) {
        // 0xFFFF marks a texel that no face reached. It is kept out of greatest, as it would
        // otherwise stretch the expected range to nearly 256 units.
        if (v == 0xFFFF) {
            ++nothing;
            continue;
        }
        ++floor;
        EXPECT_NEAR(v, 10 * 256, 1);
        greatest = std::max(greatest, int(v));
    }
    EXPECT_GT(floor, 1000);
    EXPECT_GT(nothing, 500); // the floor ends at x = 16
    EXPECT_FLOAT_EQ(light.farDistance, greatest / 256.0f);
    // Column 10 lies over the floor, column 60 beyond its edge.
    EXPECT_NE(d[32 * 64 + 10], 0xFFFF);
    EXPECT_EQ(d[32 * 64 + 60], 0xFFFF);
}

TEST(LightDepth, IncrementalScenesWriteMovingThings128Nearer) {
    CScreen screen(320, 240, 32);
    CMorvexLight light(64, 64);
    scenerig::place(light, CVector(2.5f, 20, 11.5f), LOOK_DOWN);
    light.init();
    std::vector<scenerig::SFace> all = scenerig::floorFaces();
    for (const auto& f : scenerig::boxFaces()) all.push_back(f);
    drawDepth(light, all, true);
    const std::vector<uint16_t> full = depthOf(light);
    // A full scene of the floor alone replaces the earlier image, so the box can then be added by
    // an incremental scene, which keeps the depths already there.
    drawDepth(light, scenerig::floorFaces(), true);
    light.beginScene(1);
    scenerig::drawFaces(scenerig::boxFaces(), false);
    light.endScene();
    const std::vector<uint16_t> moving = depthOf(light);
    int box = 0;
    for (size_t i = 0; i < full.size(); ++i) {
        // The floor lies at 20 x 256 = 5120, so anything from 5118 up is floor or empty, and 0 is
        // the rim outside the circle. Only the texels left over belong to the box.
        if (full[i] == 0 || full[i] >= 20 * 256 - 2) {
            EXPECT_EQ(moving[i], full[i]) << i; // floor and rim unchanged
            continue;
        }
        ++box;
        // At 256 steps per unit, 128 puts the moving box half a unit nearer the light than the
        // same box drawn in a full scene.
        EXPECT_EQ(int(full[i]) - int(moving[i]), 128) << i;
    }
    EXPECT_GT(box, 50);
    // The bias is global raster state, so a value left behind would shift the depths of whatever
    // is drawn next.
    EXPECT_EQ(gRaster.flatDepthBias, 0);
}

TEST(LightDepth, ReduceMaskClearsExactlyTheTexelsOutsideTheCircle) {
    CScreen screen(320, 240, 32);
    CMorvexLight light(64, 64);
    light.init();
    light.beginScene(0);
    light.reduceMask();
    light.endScene();
    for (int r = 0; r < 64; ++r) {
        for (int c = 0; c < 64; ++c) {
            // Columns and rows are folded about the centre, so both halves count 0 to 31 outwards.
            // The limit is 32 squared, 1024: column 63 keeps row 39 (961 + 49 = 1010) and loses
            // row 40 (961 + 64 = 1025).
            const int x = c >= 32 ? c - 32 : 31 - c, y = r >= 32 ? r - 32 : 31 - r;
            const uint16_t expected = x * x + y * y > 64 * 64 / 4 ? 0 : 0xFFFF;
            ASSERT_EQ(light.depthImage[r * 64 + c], expected) << c << "," << r;
        }
    }
}

TEST(RestoreArenaDeathTest, FillsExactlyThenRefuses) {
    CScreen screen(320, 240, 32);
    CMorvexLight::resetRestoreMemory();
    uint16_t* all = CMorvexLight::getRestoreMemory(RESTORE_ARENA_TEXELS);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(all) % 16, 0u);
    std::fill(all, all + RESTORE_ARENA_TEXELS, uint16_t(0x5A5A)); // no sanitizer report
    // The exit happens in the death test's child process, so the arena in this process is still
    // full afterwards and has to be reset before the next request.
    EXPECT_EXIT(CMorvexLight::getRestoreMemory(1), testing::ExitedWithCode(1),
                HasSubstr("getRestoreMemory - Need more static memory"));
    CMorvexLight::resetRestoreMemory();
    uint16_t* a = CMorvexLight::getRestoreMemory(100);
    uint16_t* b = CMorvexLight::getRestoreMemory(100);
    // Only a lower bound is checked: 100 texels take 200 bytes, which is no multiple of 16, so an
    // aligned second block may start a little further on.
    EXPECT_GE(b, a + 100);
    CMorvexLight::resetRestoreMemory();
    CMorvexLight light(64, 64);
    light.init();
    light.allocMasterZBuffer();
    // The master depth starts as a copy of the current depth image. A light holds one at a time,
    // so a second request without a release stops the program.
    EXPECT_TRUE(std::equal(light.depthImage, light.depthImage + 64 * 64, light.masterDepth));
    EXPECT_EXIT(light.allocMasterZBuffer(), testing::ExitedWithCode(1),
                HasSubstr("CMorvexLight::allocMasterZBuffer - We already have one!"));
    light.releaseZBuffer();
    EXPECT_EQ(light.masterDepth, nullptr);
    // The arena is static and outlives this test, so it is handed back empty.
    CMorvexLight::resetRestoreMemory();
}

// A light's scenes point the screen's row table at its depth rows: a light taller than the
// table (1,200 rows) is refused where it is made; one of 1,200 rows draws its scene.
TEST(LightSizeDeathTest, ALightTallerThanTheRowTableIsRefused) {
    const struct {
        int w, h;
        const char* text;
    } refused[] = {
        {64, 1201, "CMorvexLight - A light of 64 x 1201 does not fit the 1200 rows of the screen"},
        {8, 100000, "A light of 8 x 100000 does not fit"},
        {-4, 16, "A light of -4 x 16 does not fit"},
    };
    for (const auto& c : refused)
        EXPECT_EXIT(CMorvexLight(c.w, c.h), testing::ExitedWithCode(1), HasSubstr(c.text));
    CScreen screen(320, 240, 32);
    CMorvexLight tall(8, MAX_SCREEN_HEIGHT);
    tall.init();
    tall.beginScene(0);
    // The table holds byte pointers while the depth image counts 16-bit texels. The last row,
    // 1199, therefore starts 8 x 1199 = 9592 texels in, which is 19184 bytes.
    EXPECT_EQ(gScreen.rowTable[MAX_SCREEN_HEIGHT - 1],
              reinterpret_cast<uint8_t*>(tall.depthImage + 8 * (MAX_SCREEN_HEIGHT - 1)));
    tall.endScene();
}

TEST(LightDepth, BlitRestoresTheStaticDepthAfterMovingActors) {
    CScreen screen(640, 480, 32);
    CRig rig;
    rig.addLight(CVector(-4.5f, 20, 13.5f), LOOK_DOWN);
    rig.initScene();
    CMorvexLight& light = rig.light(0);
    rig.setCameraView();
    const std::vector<uint16_t> still = depthOf(light);
    rig.mover.boxSize = 3.0f;
    rig.renderStaticLights();
    // Without a visible change here, the comparison after the blit would pass even if nothing were
    // restored.
    EXPECT_NE(depthOf(light), still);
    EXPECT_GT(light.dirtyCount, 0);
    light.blitZBuffer();
    EXPECT_EQ(depthOf(light), still);
    EXPECT_EQ(light.dirtyCount, 0);
    EXPECT_EQ(gShadowLight, nullptr);
}

// --- shadow lookup -------------------------------------------------------------------------

// A light at the origin looking along +z with a constant filter of 63, its view snapshot taken,
// every texel at value.
struct SLookupRig {
    // Members are built in this order and destroyed in reverse, so the screen exists for the
    // light's whole life.
    CScreen screen{320, 240, 32};
    CMorvexFilter filter;
    CMorvexLight light{64, 64};

    explicit SLookupRig(int32_t factor = 0x10000) {
        filter.allocMemory();
        std::fill(filter.kernel, filter.kernel + 64 * 64, uint8_t(63));
        light.projectionFactor = factor;
        light.init();
        // This has to follow init, which picks a filter from the narrow table itself. No filter
        // copy is allocated, so lookups read the kernel's exact 63; a resampled copy would hold
        // 62.
        light.setFilter(&filter, 0, 0, 0);
        // An empty scene is enough to take the view snapshot that the projection uses. Tests fill
        // the depth image afterwards, since a full scene resets it.
        light.beginScene(0);
        light.endScene();
    }
    void fill(uint16_t value) { std::fill(light.depthImage, light.depthImage + 64 * 64, value); }
    uint16_t& texel(int c, int r) { return light.depthImage[r * 64 + c]; }
    // A point at depth 10 that projects onto the texel (column, row).
    std::array<int32_t, 3> pointOn(int column, int row) {
        // Searches a grid of 641 x 641 points, 1/32 unit apart, on the plane at depth 2560, and
        // returns the first whose 16.16 projection falls in the wanted texel. If none does, the
        // test is marked as failed but carries on with a point on the axis.
        for (int y = -2560; y <= 2560; y += 8) {
            for (int x = -2560; x <= 2560; x += 8) {
                const int32_t p[3] = {x, y, 2560};
                int32_t s[3];
                light.projectToView(p, s);
                if (s[2] > 0 && (s[0] >> 16) == column && (s[1] >> 16) == row) return {x, y, 2560};
            }
        }
        ADD_FAILURE() << "no point projects onto " << column << "," << row;
        return {0, 0, 2560};
    }
};

// The product, 63 x 1024 x 65536, is about 4.2 billion and overflows 32 bits, hence the 64-bit
// step. The result is 64512.
constexpr int32_t FULL_TAP =
    int32_t((int64_t(63) * 1024 * 65536) >> 16); // one lit texel at intensity 1.0

TEST(ShadowLookup, ADepth144AboveTheTexelIsInShadow143IsLit) {
    SLookupRig rig;
    const auto p = rig.pointOn(32, 32);
    int32_t s[3];
    rig.light.projectToView(p.data(), s);
    const int32_t depth = s[2];
    // Every texel gets the same depth, so all taps agree and averaging cannot blur the threshold.
    // The 144 steps are 0.5625 of a unit.
    rig.fill(uint16_t(depth - 144));
    EXPECT_EQ(rig.light.shadowLookup(p.data(), 65536), 0);
    rig.fill(uint16_t(depth - 143));
    EXPECT_EQ(rig.light.shadowLookup(p.data(), 65536), FULL_TAP);
    EXPECT_EQ(rig.light.shadowLookup(p.data(), 32768), FULL_TAP / 2);
    // Unfiltered: a linear falloff to the range.
    rig.light.castsShadows = 0;
    // With a range of 20 and the point at depth 10, half of the intensity is left: 32768.
    rig.light.farDistance = 20.0f;
    EXPECT_EQ(rig.light.shadowLookup(p.data(), 65536), int32_t(65536.0f * (20.0f - 10.0f) / 20.0f));
    // A texel of 0, the value the round mask writes, stays dark even when the light casts no
    // shadows.
    rig.fill(0);
    EXPECT_EQ(rig.light.shadowLookup(p.data(), 65536), 0);
}

TEST(ShadowLookup, EdgesAverageFourTapsCornersThree) {
    SLookupRig rig(0x14000); // a wider projection reaches the first column and row
    rig.fill(0xFFFF);
    const auto edge = rig.pointOn(0, 32);
    rig.texel(1, 32) = 0; // one neighbour in shadow
    // On an edge one neighbour is missing, leaving four taps. With one of them dark the result is
    // 3/4 of 64512, or 48384. The corner below has three taps and gives 43008.
    EXPECT_EQ(rig.light.shadowLookup(edge.data(), 65536), 3 * FULL_TAP / 4);
    rig.fill(0xFFFF);
    const auto corner = rig.pointOn(0, 0);
    rig.texel(0, 1) = 0;
    EXPECT_EQ(rig.light.shadowLookup(corner.data(), 65536), 2 * FULL_TAP / 3);
    rig.fill(0xFFFF);
    const auto middle = rig.pointOn(20, 20);
    rig.texel(20, 21) = 0;
    // Inside the image the texel and its four neighbours are read, so one dark neighbour leaves
    // 4/5, which is 51609 in whole numbers.
    EXPECT_EQ(rig.light.shadowLookup(middle.data(), 65536), 4 * FULL_TAP / 5);
}

TEST(ShadowLookup, LightVertexTakesTheDiffuseTerm) {
    SLookupRig rig;
    rig.fill(0xFFFF);
    const auto p = rig.pointOn(32, 32);
    const int32_t facing[3] = {0, 0, -65536}, away[3] = {0, 0, 65536};
    // The light looks along +z, so a normal towards -z faces it. The tolerance covers a point that
    // is not exactly on the axis.
    EXPECT_NEAR(rig.light.lightVertex(p.data(), facing), FULL_TAP, FULL_TAP / 10);
    EXPECT_EQ(rig.light.lightVertex(p.data(), away), 0);
    // Without a normal a fixed factor of 43690/65536, about two thirds, stands in for the diffuse
    // term: 64512 becomes 43007.
    EXPECT_EQ(rig.light.lightVertex(p.data(), nullptr), (int64_t(FULL_TAP) * 43690) >> 16);
}

// --- filters and the mask ------------------------------------------------------------------

TEST(LightFilters, ScaleChoosesTheNarrowOrWideEntry) {
    CScreen screen(320, 240, 32);
    // The expected entries equal the scale times 7 (narrow) or times 3 (wide), cut to a whole
    // number and held within the table: 0.5 gives 3.5 and 1.5, hence 3 and 1.
    struct {
        float scale;
        int narrow, wide;
    } const cases[] = {{0.0f, 0, 0}, {0.5f, 3, 1}, {0.99f, 6, 2},
                       {1.0f, 7, 3}, {1.2f, 7, 3}, {-0.5f, 0, 0}};
    for (const auto& c : cases) {
        // These widths sit on either side of the switch: 256 still takes the narrow table, 257 the
        // wide one.
        CMorvexLight narrow(256, 256), wide(257, 257);
        narrow.setFilterScale(c.scale);
        wide.setFilterScale(c.scale);
        EXPECT_EQ(narrow.filterKernel, gNarrowFilterTable[c.narrow]->kernel) << c.scale;
        EXPECT_EQ(narrow.filterWidth, 64);
        EXPECT_EQ(wide.filterKernel, gWideFilterTable[c.wide]->kernel) << c.scale;
        EXPECT_EQ(wide.filterWidth, 256);
    }
    // A 256-texel light maps its depth columns onto the 64-texel filter by four.
    CMorvexLight light(256, 256);
    light.setFilterScale(1.0f);
    // Of the 18 bits, 16 drop the fraction and 2 divide by four, so column 128 reads filter column
    // 32.
    EXPECT_EQ(light.shiftX, 18);
    EXPECT_EQ(light.filterByteAt(128 << 16, 128 << 16),
              gNarrowFilterTable[7]->kernel[32 * 64 + 32]);
    // init takes the narrow entry whatever the width, limited to the table.
    CMorvexLight big(512, 512);
    big.scale = 3.0f;
    big.init();
    EXPECT_EQ(big.filterKernel, gNarrowFilterTable[7]->kernel);
}

TEST(LightFilters, ResampledCopyAtTheOffsets) {
    CScreen screen(320, 240, 32);
    CMorvexFilter flat, ramp;
    flat.allocMemory();
    ramp.allocMemory();
    for (int i = 0; i < 64 * 64; ++i) {
        flat.kernel[i] = 63;
        ramp.kernel[i] = uint8_t(i % 64);
    }
    CMorvexLight light(64, 64);
    light.allocateFilter();
    light.setFilter(&flat, 0, 0, 0);
    EXPECT_EQ(light.filterKernel, light.filterCopy);
    // The blending weights reach 255 x 255 = 65025 rather than 65536, so a flat 63 comes out as
    // 62.
    for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(light.filterCopy[i], 62);
    light.setFilter(&ramp, 0, 0x100, 0); // one texel to the right
    for (int j = 0; j < 64; ++j)
        EXPECT_EQ(light.filterCopy[5 * 64 + j], (65025 * ((j + 1) % 64)) >> 16) << j;
    light.setFilter(&ramp, 0, -0x80, 0); // half a texel to the left, wrapping
    // Column 0 mixes the wrapped column 63 at weight 127 with its own 0 at weight 128: 255 x 8001
    // >> 16 = 31.
    EXPECT_EQ(light.filterCopy[0], (255 * (127 * 63 + 128 * 0)) >> 16);
    light.setFilter(&ramp, 2, 0, 0); // the pattern repeats four times as often
    // The shift is 14 instead of 16, so each depth column moves four filter columns on.
    EXPECT_EQ(light.shiftX, 8 + 6 + 2 - 2);
}

TEST(LightMask, RectanglesReachingPastTheImageReadOnlyTheMask) {
    CScreen screen(320, 240, 32);
    // Eight bytes hold 64 bits, so each row has four spare bits past column 59 that must never
    // count as lit.
    CMorvexLight light(60, 60); // rows of 8 mask bytes
    light.init();
    EXPECT_EQ(light.isRectLit(-100, 1000, -100, 1000), 0);
    light.setMaskBit(59, 59);
    EXPECT_EQ(light.isRectLit(-100, 1000, -100, 1000), 1);
    // The arguments are first and last column, then first and last row. Clipped to the image, this
    // rectangle still holds the lit texel (59, 59), while the next one stops short of it.
    EXPECT_EQ(light.isRectLit(56, 1000, 59, 4000), 1);
    EXPECT_EQ(light.isRectLit(0, 50, 0, 58), 0);
    EXPECT_EQ(light.isRectLit(70, 80, 0, 10), 0);
    // Column 60 would fall in the spare bits of row 0, which the next check then covers.
    light.setMaskBit(60, 0); // outside: ignored
    EXPECT_EQ(light.isRectLit(0, 100, 0, 0), 0);
}

TEST(LightBoxes, BoxInViewAndBoxVisible) {
    CScreen screen(640, 480, 32);
    CRig rig;
    rig.addLight(CVector(2.5f, 20, 11.5f), LOOK_DOWN);
    rig.initScene();
    CMorvexLight& light = rig.light(0);
    CMatrix turn;
    turn.setRotation(CVector(0, 0.3f, 0));
    EXPECT_EQ(light.isBoxInView(CVector(2, 0, 11), turn, CVector(-1, 0, -1), CVector(1, 2, 1)), 1);
    EXPECT_EQ(light.isBoxInView(CVector(60, 0, 11), turn, CVector(-1, 0, -1), CVector(1, 2, 1)), 0);
    // This box starts at height 30, above the light at 20, so it is behind a light that looks
    // down.
    EXPECT_EQ(light.isBoxInView(CVector(2, 30, 11), turn, CVector(-1, 0, -1), CVector(1, 2, 1)), 0);
}

} // namespace
