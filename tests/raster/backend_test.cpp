// backend_test.cpp - frame and Z clears touch exactly what they name, point projection flags,
// the row blenders' arithmetic at 32 and 16 bits per pixel, and the flagged store.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/backend.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/texturecolors.h"
#include "tests/raster/screen_testutil.h"

namespace {

using screentest::CMappedScreen;

// 1.0 in 16.16 fixed point.
constexpr int32_t ONE = 65536;
// Differs from 0, so a byte wrongly cleared outside the pixels is noticed.
constexpr uint8_t GUARD = 0xEE;

// ---------------------------------------------------------------------------------------------
// Clears
// ---------------------------------------------------------------------------------------------

// A mapped frame whose rows are 8 bytes apart more than their pixels need, inside a guarded
// block: a clear must touch exactly the pixel bytes of each row.
TEST(BackendClearTest, FrameClearOfAMappedBufferCoversExactlyItsRows) {
    // At 16 bpp a row has 13 * 2 = 26 pixel bytes and a stride of 34, and the block is 64 + 5 * 34
    // + 64 = 298 bytes long.
    for (int bits : {8, 16, 32}) {
        const int width = 13, height = 5;
        const int rowBytes = width * bits / 8, stride = rowBytes + 8;
        std::vector<uint8_t> block(64 + size_t(stride) * height + 64, GUARD);
        mapFrameBuffer(block.data() + 64, width, height, bits, stride);
        clearFrameBuffer();
        // The frame is unmapped while the block still exists; the block is freed at the end of
        // this pass, and the global screen state must not keep pointing into it.
        unmapFrameBuffer();
        for (size_t i = 0; i < block.size(); ++i) {
            // The offset is signed, so the leading guard gets negative values. The test o >= 0 is
            // needed because a negative remainder would also be below rowBytes. At 32 bpp, offset
            // 55 lies past the 52 pixel bytes of row 0 and must still hold the guard.
            const long o = long(i) - 64;
            const bool pixel = o >= 0 && o < long(stride) * height && o % stride < rowBytes;
            ASSERT_EQ(block[i], pixel ? 0 : GUARD) << bits << " bpp, byte " << o;
        }
    }
}

// Clears of the window and of Z rows and rectangles on a 20x10 screen with its own Z rows.
class BackendZTest : public testing::Test {
protected:
    static constexpr int W = 20, H = 10;
    // Fills pixels and depths with non-zero patterns, so a cleared entry stands out. The screen is
    // made here and owned by the fixture, which keeps the row tables valid for the whole test.
    void SetUp() override {
        mScreen = std::make_unique<CMappedScreen>(W, H, 32);
        std::fill(mScreen->pixels().begin(), mScreen->pixels().end(), uint8_t(0x77));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) gScreen.zRowTable[y][x] = 0x12345678;
    }
    // True exactly for the entries inside [l, r] x [t, b] being 0 and every other untouched.
    void expectZCleared(int l, int r, int t, int b) {
        // Both bounds of each range are inclusive. A failed ASSERT returns from this helper but
        // not from the test that called it.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool inside = x >= l && x <= r && y >= t && y <= b;
                ASSERT_EQ(mScreen->depth(x, y), inside ? 0u : 0x12345678u) << x << "," << y;
            }
    }
    std::unique_ptr<CMappedScreen> mScreen;
};

// The window spans columns 3 to 9, yet whole rows are cleared: just its top and bottom count here.
TEST_F(BackendZTest, ClearZRowsClearsTheWindowRowsWholeWidth) {
    setWindow(3, 4, 9, 4);  // one row
    clearZRows();
    expectZCleared(0, W - 1, 4, 4);
    setWindow(3, 6, 9, 9);
    clearZRows();
    // Row 4 is still zero from the first clear, so the helper can't be used; rows 6 to 9 and one
    // entry of the untouched row 5 are checked instead.
    for (int y = 6; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(mScreen->depth(x, y), 0u);
    EXPECT_EQ(mScreen->depth(0, 5), 0x12345678u);
}

TEST_F(BackendZTest, ClearZRectClearsExactlyLeftToRight) {
    // The order is left, right, top, bottom, unlike setWindow's left, top, right, bottom. The
    // widths are 1, 2, 6 and 8 columns, from odd and even starts.
    const int cases[][4] = {{3, 3, 2, 2}, {3, 4, 0, 9}, {4, 9, 1, 3}, {5, 12, 7, 8}};
    for (const auto& c : cases) {
        // Depths are refilled for each case, since zeros left by the previous rectangle would look
        // like a clear outside the new one.
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) gScreen.zRowTable[y][x] = 0x12345678;
        clearZRect(c[0], c[1], c[2], c[3]);
        expectZCleared(c[0], c[1], c[2], c[3]);
    }
    // Cut to the screen; nothing when bottom < top.
    clearZRect(-5, 2, 8, 30);
    // The request for columns -5 to 2 and rows 8 to 30 comes down to columns 0 to 2 and rows 8 to
    // 9; the last row is sampled.
    for (int x = 0; x <= 2; ++x) EXPECT_EQ(mScreen->depth(x, 9), 0u);
    // Column 0 is refilled because the cut clear above zeroed part of it. The next call has top 5
    // and bottom 4, an empty range, so all ten ones must survive.
    for (int y = 0; y < H; ++y) gScreen.zRowTable[y][0] = 1;
    clearZRect(0, 0, 5, 4);
    for (int y = 0; y < H; ++y) EXPECT_EQ(mScreen->depth(0, y), 1u);
}

// The window covers columns 2 to 17 inclusive. The check works on bytes: at 16 bpp, bytes 4 to 35
// of each 40-byte row must be 0, even though clearWindow is passed 5.
TEST(BackendClearTest, ClearWindowZeroesExactlyTheWindowAtEveryDepth) {
    constexpr int W = 20, H = 10;
    for (int bits : {8, 16, 32}) {
        CMappedScreen screen(W, H, bits);
        std::fill(screen.pixels().begin(), screen.pixels().end(), uint8_t(0x77));
        setWindow(2, 3, 17, 6);
        clearWindow(5);
        const int bytes = bits / 8;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W * bytes; ++x) {
                const bool inside = x >= 2 * bytes && x < 18 * bytes && y >= 3 && y <= 6;
                ASSERT_EQ(screen.pixels()[size_t(y * W * bytes + x)], inside ? 0 : 0x77)
                    << bits << " bpp " << x << "," << y;
            }
    }
}

// ---------------------------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------------------------

TEST(BackendProjectTest, ProjectPointFlagsInsideOnAndBehindThePyramid) {
    CMappedScreen screen(64, 48, 32);
    // After the reset, an identity matrix makes the transformed point equal to the input, so the
    // cases can be written directly in view space.
    resetViewState();
    gView.matrix[0] = gView.matrix[4] = gView.matrix[8] = ONE;
    const uint32_t OUT = OUTCODE_OUTSIDE;
    // The low bits stand for x > z (1), x < -z (2), y > z (4), y < -z (8) and z <= 0 (16).
    // Equality with a side plane counts as inside. For (1, 0, -1), x > z, y > z and y < -z all
    // hold, giving 1 + 4 + 8 + 16.
    struct SCase {
        int32_t x, y, z;
        uint32_t code;  // 0 = projected
    } cases[] = {
        {0, 0, 10 * ONE, 0},
        {10 * ONE, -10 * ONE, 10 * ONE, 0},   // on x = z and y = -z
        {10 * ONE + 1, 0, 10 * ONE, OUT | 1}, // one unit beyond x = z
        {-10 * ONE - 1, 0, 10 * ONE, OUT | 2},
        {0, 10 * ONE + 1, 10 * ONE, OUT | 4},
        {0, -10 * ONE - 1, 10 * ONE, OUT | 8},
        {0, 0, 0, OUT | 16},                  // z = 0: not divided
        {ONE, 0, -ONE, OUT | 1 | 4 | 8 | 16}, // behind: every plane that applies
        {-ONE, -ONE, -ONE, OUT | 2 | 8 | 16},
        {20 * ONE, 20 * ONE, ONE, OUT | 1 | 4},
    };
    for (const SCase& c : cases) {
        SVertex48 v{};
        // Marker values that show whether the projection wrote these fields; an outside point must
        // leave both alone.
        v.invZ = 0x5555;
        v.screenY = 0x6666;
        const int32_t p[3] = {c.x, c.y, c.z};
        projectPoint(&v, p);
        EXPECT_EQ(v.x, c.x);
        EXPECT_EQ(v.y, c.y);
        EXPECT_EQ(v.z, c.z);
        if (c.code != 0) {
            // screenX has two uses: the outcode for a rejected point, the screen column for a
            // projected one. Code that reads it must look at the outside flag first.
            EXPECT_EQ(uint32_t(v.screenX), c.code) << c.x << "," << c.y << "," << c.z;
            EXPECT_EQ(v.invZ, 0x5555);  // not written
            EXPECT_EQ(v.screenY, 0x6666);
        } else {
            // For z = 10.0, which is 655360, the integer division gives 3276.
            EXPECT_EQ(v.invZ, 0x7FFFFFFF / c.z);
            // This p hides the point array of the same name within the block.
            const SProjection& p = gScreen.projection;
            // The product is taken in 64 bits before dividing, and the centre is added after the
            // division. For a point on x = z the quotient is xScale itself, so it lands at xScale
            // + xCentre.
            EXPECT_EQ(v.screenX, int32_t(int64_t(c.x) * p.xScale / c.z + p.xCentre));
            EXPECT_EQ(v.screenY, int32_t(int64_t(c.y) * p.yScale / c.z + p.yCentre));
        }
    }
    // projectVertex subtracts the view position instead of the eye.
    gView.eye[2] = -ONE;
    // Opposite signs tell the two functions apart. For the point at z = 1, projectPoint gets 1 -
    // (-1) = 2, while projectVertex gets 1 - 1 = 0 and so flags the point as behind.
    gView.viewPosition[2] = ONE;
    const int32_t p[3] = {0, 0, ONE};
    SVertex48 a{}, b{};
    projectPoint(&a, p);
    projectVertex(&b, p);
    EXPECT_EQ(a.z, 2 * ONE);
    EXPECT_EQ(uint32_t(b.screenX), OUTCODE_OUTSIDE | OUTCODE_BEHIND);
    resetViewState();
}

// ---------------------------------------------------------------------------------------------
// Row blenders
// ---------------------------------------------------------------------------------------------

class BackendBlendTest : public testing::Test {
protected:
    // The additive flag is global. Resetting it here also covers a test that stops early on a
    // failed assertion.
    void TearDown() override { setAdditiveFlag(0); }
};

// The expected blend, channel by channel, with the fourth byte left at 0. The weights add up to
// 255 but the sum is divided by 256, so results round down: with f = 1, blue 0x40 over 0x30 gives
// (64 + 48 * 254) >> 8 = 47.
uint32_t mix(uint32_t c, uint32_t d, uint32_t f) {
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
        out |= ((((c >> s) & 255) * f + ((d >> s) & 255) * (255 - f)) >> 8) << s;
    return out;
}

TEST_F(BackendBlendTest, Blend32ThresholdsAndMix) {
    CMappedScreen screen(8, 1, 32);
    gTextureColors32[7] = 0x00C08040;
    const uint32_t dest = 0xFF102030;
    // The factor is a = opacity * (alpha >> 8), and f = a >> 8. From 65000 up the colour is stored
    // as it is, and where f is 0 the destination keeps even its fourth byte, which a mix would
    // clear.
    struct SCase {
        uint8_t opacity;
        int32_t alpha;
        uint32_t want;
    } cases[] = {
        {255, 0xFFFF, 0x00C08040},                  // a = 65025: unblended
        {0, 0xFFFF, dest},                          // a = 0: unchanged
        {1, 0xFFFF, dest},                          // a = 255: unchanged
        {2, 0xFFFF, mix(0xC08040, dest, 1)},        // a = 510: f = 1
        {255, 0xFEFF, mix(0xC08040, dest, 253)},    // a = 64770 < 65000: mixed, f = 253
        {128, 0x8000, mix(0xC08040, dest, 64)},     // a = 16384: f = 64
        {255, 0x00FF, dest},                        // A = 0
    };
    for (const SCase& c : cases) {
        uint32_t row[1] = {dest};
        const uint8_t index = 7;
        blendSpan32(row, &index, &c.opacity, c.alpha, 1);
        EXPECT_EQ(row[0], c.want) << int(c.opacity) << " " << c.alpha;
    }
}

// In additive mode the destination keeps its full weight of 256 instead of 255 - f, so sums can
// pass 65535 and must be held there. The 65000 shortcut doesn't apply: opacity 255 still adds with
// f = 254.
TEST_F(BackendBlendTest, Blend32AddsWithSaturation) {
    CMappedScreen screen(8, 1, 32);
    gTextureColors32[3] = 0x00FF8010;
    setAdditiveFlag(1);
    uint32_t row[3] = {0x00808080, 0x00808080, 0xAA405060};
    const uint8_t indices[3] = {3, 3, 3};
    const uint8_t opacities[3] = {255, 0, 128};
    blendSpan32(row, indices, opacities, 0xFFFF, 3);
    // f = 254: red 255*254/256 + 128 saturates; green (128*254 + 128*256) >> 8 = 255 (saturated
    // sum 65535 >> 8); blue (16*254 + 128*256) >> 8 = 143.
    EXPECT_EQ(row[0], 0x00FFFF8Fu);
    EXPECT_EQ(row[1], 0x00808080u);  // f = 0: the destination (fourth byte cleared)
    // f = 127: red (255*127 + 64*256) >> 8 = 190, green (128*127 + 80*256)>>8 = 143,
    // blue (16*127 + 96*256) >> 8 = 103.
    EXPECT_EQ(row[2], 0x00BE8F67u);
}

// Expanding puts each channel's bits at the top of its byte and leaves the low bits 0. In 0x0841
// the channels are 1, 2 and 1, and 1 << 3, 2 << 2 and 1 << 3 all give 8.
TEST_F(BackendBlendTest, Blend16ExpandsMixesAndPacks) {
    CMappedScreen screen(8, 1, 16);
    EXPECT_EQ(expandPixel16(0xFFFF), 0xF8FCF8u);
    EXPECT_EQ(expandPixel16(0x0841), 0x080808u);
    EXPECT_EQ(packPixel16From24(0xF8FCF8), 0xFFFF);
    EXPECT_EQ(packPixel16From24(0x123456),
              uint16_t(((0x12 >> 3) << 11) | ((0x34 >> 2) << 5) | (0x56 >> 3)));
    gTextureColors32[9] = 0x00FF0000;
    const uint8_t indices[3] = {9, 9, 9};
    const uint8_t opacities[3] = {255, 0, 128};
    uint16_t row[4] = {0x001F, 0x001F, 0x001F, 0xBEEF};
    blendSpan16(row, indices, opacities, 0xFFFF, 3);
    EXPECT_EQ(row[0], 0xF800);
    EXPECT_EQ(row[1], 0x001F);
    // Destination 0x001F expands to blue 0xF8. With f = 127, red is 255 * 127 >> 8 = 126 and blue
    // 248 * 128 >> 8 = 124; both reduce to 15, so the packed result is 0x780F.
    EXPECT_EQ(row[2], packPixel16From24(mix(0xFF0000, 0x0000F8, (128 * 255) >> 8)));
    EXPECT_EQ(row[3], 0xBEEF);  // beyond count
}

TEST(BackendStoreTest, FlaggedStoreSetsTheFlagOnZeroOnly) {
    int32_t cell = 5;
    // The flag is a global that may still be set from earlier stores, so it is cleared before the
    // first check.
    gStoredZeroFlag = 0;
    storeFlagged(&cell, 9);
    EXPECT_EQ(cell, 9);
    EXPECT_EQ(gStoredZeroFlag, 0);
    storeFlagged(&cell, 0);
    EXPECT_EQ(cell, 0);
    EXPECT_EQ(gStoredZeroFlag, 1);
    storeValue(&cell, 0);
    storeValue(&cell, -3);
    EXPECT_EQ(cell, -3);
}

} // namespace
