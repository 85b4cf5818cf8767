// pixelroutines_test.cpp - the composite's tables and pixel routines: gamma and light-multiply
// tables, the composite rows at 32 bits per pixel against the written arithmetic (fog, backdrop
// and black ends, the dither, light scale 2), the single-pixel composites, the smoothing and the
// fog blend.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "raster/backend.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "scene/composite.h"
#include "scene/pixelroutines.h"
#include "tests/support/rasterstate.h"

namespace {

// The written per-channel arithmetic, independent of the routines' own code.
int reference(int b, int m, int c, int k, int d) {
    // Both terms carry four extra fraction bits, which the final shift by 4 drops after the dither
    // d is added. With b 255, m 64, k 32, c 0 and d 0, lit is 255 * 64 * (223 * 64) >> 16 = 3554,
    // and 3554 >> 4 gives 222.
    const int64_t lit = (int64_t(b) * m * ((255 - k) * 64)) >> 16;
    const int64_t fogged = (int64_t(c) * 64 * (k * 64)) >> 16;
    // The cap is needed because strong light overshoots a byte: b 255, m 255 and k 127 give lit
    // 8128, and 8128 >> 4 is 508.
    return int(std::min<int64_t>((lit + fogged + d) >> 4, 255));
}

// Screen format, fog colour and lookup tables are globals, so every test starts from the same
// 32-bit state. A test that wants 16 bits must set the format, the depth and the 16-bit tables
// itself.
class PixelRoutines : public testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that the format, depth and tables set after it hold.
        rastertest::resetRasterState();
        setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
        gScreen.bitsPerPixel = 32;
        buildGammaTable(0x10000);
        buildLightMultiplyTable();
    }
    void setFog(int r, int g, int b) { gScreen.fogColor.pixel = uint32_t(r << 16 | g << 8 | b); }
    // One row of width pixels at one light and fog value, background grey b.
    uint32_t compose(int light, int fog, int b, int row = 0, int column = 0, int scale = 1) {
        // Every pixel of the row has the same light, fog and backdrop, so only the dither differs
        // between columns. At scale 2 the neighbouring lights are equal too, and averaging them
        // changes nothing.
        std::vector<uint32_t> screen(8), background(8, uint32_t(b * 0x010101));
        std::vector<uint8_t> l(8, uint8_t(light)), f(8, uint8_t(fog));
        compositeRowFor(32, scale, row)(screen.data(), background.data(), l.data(), f.data(), 8);
        return screen[size_t(column)];
    }
};

TEST_F(PixelRoutines, GammaAndLightMultiplyTables) {
    // An entry holds its value in all four bytes: 64 is stored as 0x40404040.
    EXPECT_EQ(gGammaTable[64], 64u * 0x01010101u);
    EXPECT_EQ(gGammaTable[33] & 255, 32u);
    EXPECT_EQ(gGammaTable[255] & 255, 255u);
    EXPECT_EQ(gGammaTable[0], 0u);
    // The product is cut down, not rounded: 63 * 63 / 64 is 62.
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j) ASSERT_EQ(gLightMultiply[i * 64 + j], i * j / 64);
    // An edited settings file may give any gamma: every entry stays in 0..255.
    for (int32_t gamma : {0, -0x10000, -0x7FFFFFFF, 0x7FFFFFFF, 1, 0x8000}) {
        buildGammaTable(gamma);
        for (uint32_t e : gGammaTable) {
            ASSERT_LE(e & 255, 255u);
            // This catches a value that outgrew its byte before being repeated: 256 * 0x01010101
            // wraps to 0x01010100, whose low byte 0 would repeat to 0.
            ASSERT_EQ(e, (e & 255) * 0x01010101u);
        }
    }
    // A gamma of 0 lifts even entry 0 to 255, while 0x10000 leaves it at 0.
    buildGammaTable(0);
    EXPECT_EQ(gGammaTable[0] & 255, 255u);
    EXPECT_EQ(gGammaTable[100] & 255, 255u);
    buildGammaTable(-0x10000);
    EXPECT_EQ(gGammaTable[0] & 255, 255u);
}

TEST_F(PixelRoutines, CompositeEnds) {
    for (int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        // Full fog gives the fog colour within one step.
        setFog(200, 100, 30);
        // Fog 255 makes k 255, so the backdrop term vanishes. The cut-off fractions cost one step:
        // 200 becomes 200 * 64 * (255 * 64) >> 16 = 3187, then 3187 >> 4 = 199.
        const uint32_t fogged = compose(0, 255, 77, 0, 0, scale);
        EXPECT_NEAR(int(fogged >> 16 & 255), 200, 1);
        EXPECT_NEAR(int(fogged >> 8 & 255), 100, 1);
        EXPECT_NEAR(int(fogged & 255), 30, 1);
        // Light 64 without fog keeps the backdrop only near the fog colour.
        setFog(255, 255, 255);
        // Light alone adds half its value to the fog: light 64 gives k 32. With white fog the
        // terms are 3554 + 510 = 4064, and 4064 >> 4 is 254, or 0xFE.
        EXPECT_EQ(compose(64, 0, 255, 0, 0, scale), 0xFEFEFEu);
        setFog(0, 0, 0);
        // Black fog removes the 510, leaving 3554 >> 4 = 222.
        EXPECT_EQ(compose(64, 0, 255, 0, 0, scale) & 255, 222u);
        // No light, no fog: black.
        setFog(255, 255, 255);
        // Row 1, column 1 has the largest dither, 12, which is still below 16 and so must not lift
        // black to 1.
        EXPECT_EQ(compose(0, 0, 255, 1, 1, scale), 0u);
    }
}

TEST_F(PixelRoutines, RowsFollowTheArithmeticWithTheDitherAndTheScale2Pairs) {
    std::mt19937 rng(3);
    // Indexed by row parity, then column parity. The values are sixteenths of an output step: a
    // sum of 100 gives 6 without dither and 112 >> 4 = 7 with 12.
    const int dither[2][2] = {{0, 8}, {4, 12}};
    for (int trial = 0; trial < 40; ++trial) {
        const int fr = int(rng() & 255), fg = int(rng() & 255), fb = int(rng() & 255);
        setFog(fr, fg, fb);
        std::vector<uint32_t> background(64), screen(64);
        // At scale 2, 64 pixels use 32 light values plus the one to the right of the last, hence
        // 33.
        std::vector<uint8_t> light(33), fog(33);
        for (auto& p : background) p = rng() & 0xFFFFFF;
        for (auto& v : light) v = uint8_t(rng());
        // Fog up to 127 plus half the light, also up to 127, stays at 254 or less, so these rows
        // do not reach the cap on k.
        for (auto& v : fog) v = uint8_t(rng() & 127);
        for (int scale : {1, 2}) {
            for (int row : {2, 3}) {
                compositeRowFor(32, scale, row)(screen.data(), background.data(), light.data(),
                                                fog.data(), scale == 1 ? 32 : 64);
                for (int x = 0; x < (scale == 1 ? 32 : 64); ++x) {
                    const int lx = scale == 1 ? x : x / 2;
                    const int l = light[lx], next = scale == 1 ? l : light[lx + 1];
                    // At scale 2 both pixels of a pair take k from the right-hand light: lights 10
                    // and 20 with fog 5 give k 15 for both.
                    const int k = std::min(next / 2 + fog[lx], 255);
                    const int gl = int(gGammaTable[l] & 255), gn = int(gGammaTable[next] & 255);
                    // Only the odd pixel of a pair averages the two lights, and it does so after
                    // the gamma table, not before.
                    const int m = (scale == 2 && (x & 1)) ? (gl + gn) >> 1 : gl;
                    const int d = dither[row & 1][x & 1];
                    const uint32_t b = background[size_t(x)];
                    const uint32_t expected = uint32_t(reference(b >> 16 & 255, m, fr, k, d))
                                                  << 16 |
                                              uint32_t(reference(b >> 8 & 255, m, fg, k, d)) << 8 |
                                              uint32_t(reference(b & 255, m, fb, k, d));
                    ASSERT_EQ(screen[size_t(x)], expected)
                        << "scale " << scale << " row " << row << " x " << x;
                }
            }
        }
        // The single pixel: its own light, no dither.
        const uint32_t b = background[0];
        const int l = light[0], k = std::min(l / 2 + fog[0], 255), m = int(gGammaTable[l] & 255);
        EXPECT_EQ(compositePixel32(b, l, fog[0]),
                  uint32_t(reference(b >> 16 & 255, m, fr, k, 0)) << 16 |
                      uint32_t(reference(b >> 8 & 255, m, fg, k, 0)) << 8 |
                      uint32_t(reference(b & 255, m, fb, k, 0)));
    }
}

TEST_F(PixelRoutines, PackedRowsEqualThePortableOnAMillionRandomRows) {
    std::mt19937 rng(29);
    std::vector<uint32_t> background(16), packed(16), portable(16);
    std::vector<uint8_t> light(9), fog(9);
    for (int row = 0; row < 1000000; ++row) {
        const int width = 1 + int(rng() % 8);
        const int scale = 1 + int(rng() & 1);
        // Depth, format and fog colour change once per 1000 rows, and the 16-bit tables are
        // rebuilt after each format change.
        if (row % 1000 == 0) {
            const int bits = (rng() & 1) ? 32 : 16;
            gScreen.bitsPerPixel = bits;
            if (bits == 16)
                setPixelFormat(0xF800, 0x07E0, 0x001F);
            else
                setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
            buildPixelTables16();
            gScreen.fogColor.pixel = rng() & 0xFFFFFF;
        }
        for (auto& p : background) p = rng();
        for (auto& v : light) v = uint8_t(rng());
        // Full-range light and fog can sum to 127 + 255 = 382, so the cap on k is exercised here.
        for (auto& v : fog) v = uint8_t(rng());
        const int pixels = scale == 1 ? std::min(width, 9) : width; // light bytes to read
        // The routine is looked up once, so only the switch differs between the two calls. Passing
        // the row number alternates the dither rows.
        const CompositeRow routine = compositeRowFor(gScreen.bitsPerPixel, scale, row);
        ASSERT_NE(routine, nullptr);
        usePackedCompositeRows(true);
        routine(packed.data(), background.data(), light.data(), fog.data(), pixels);
        usePackedCompositeRows(false);
        routine(portable.data(), background.data(), light.data(), fog.data(), pixels);
        // Whole buffers are compared, including what lies beyond the pixels asked for, so a write
        // past the end by just one variant fails as well.
        ASSERT_EQ(packed, portable) << "row " << row;
    }
    // The loop leaves the global switch off, so it is turned on again.
    usePackedCompositeRows(true);
}

TEST_F(PixelRoutines, SixteenBitRowsPackTheChannels) {
    setPixelFormat(0xF800, 0x07E0, 0x001F);
    buildPixelTables16();
    gScreen.bitsPerPixel = 16;
    setFog(0, 0, 0);
    std::vector<uint16_t> screen(4);
    const std::vector<uint32_t> background(4, 0xFFFFFF);
    const std::vector<uint8_t> light(5, 64), fog(5, 0);
    compositeRow16Scale1Even(screen.data(), background.data(), light.data(), fog.data(), 4);
    EXPECT_EQ(screen[0], packPixel16From24(222u * 0x010101u));
    EXPECT_EQ(compositePixel16(0xFFFFFF, 64, 0), packPixel16From24(222u * 0x010101u));
    // A depth or scale without a routine yields null, which a caller must check before calling the
    // result.
    EXPECT_EQ(compositeRowFor(8, 1, 0), nullptr);
    EXPECT_EQ(compositeRowFor(32, 4, 0), nullptr);
}

TEST_F(PixelRoutines, SmoothingOfAnImpulse) {
    // The output starts at 99 so that a cell left unwritten cannot pass for a 0.
    std::vector<uint8_t> source(LIGHT_BUFFER_SIZE, 0), smoothed(LIGHT_BUFFER_SIZE, 99);
    source[10 * LIGHT_BUFFER_WIDTH + 20] = 64;
    // Smoothing a row also reads the rows above and below it, so row 0 cannot be a starting point.
    for (int r = 1; r < 239; ++r)
        smoothLightRow(smoothed.data() + r * LIGHT_BUFFER_WIDTH,
                       source.data() + r * LIGHT_BUFFER_WIDTH, 320);
    auto at = [&](int r, int c) { return int(smoothed[size_t(r) * LIGHT_BUFFER_WIDTH + c]); };
    // The weights are 4/16 for the centre, 2/16 for the sides and 1/16 for the corners, so 64
    // spreads as 16, 8 and 4.
    EXPECT_EQ(at(10, 20), 16);
    EXPECT_EQ(at(10, 19), 8);
    EXPECT_EQ(at(9, 20), 8);
    EXPECT_EQ(at(11, 21), 4);
    EXPECT_EQ(at(9, 19), 4);
    EXPECT_EQ(at(10, 22), 0);
    // Border columns are 0.
    source.assign(LIGHT_BUFFER_SIZE, 255);
    // The border follows the width passed in: with 100, column 99 is zeroed although the buffer
    // goes on.
    smoothLightRow(smoothed.data() + 5 * LIGHT_BUFFER_WIDTH, source.data() + 5 * LIGHT_BUFFER_WIDTH,
                   100);
    EXPECT_EQ(at(5, 0), 0);
    EXPECT_EQ(at(5, 99), 0);
    EXPECT_EQ(at(5, 50), 255);
}

TEST_F(PixelRoutines, FogBlend) {
    const std::vector<uint8_t> a = {255, 0, 100, 200}, b = {0, 255, 100, 50};
    std::vector<uint8_t> out(4);
    // The first weight belongs to b and the second to a. A full weight is 65535, not 65536, so 255
    // * 65535 >> 16 gives 254.
    blendFogRow(out.data(), a.data(), b.data(), 0, 65535, 4);
    EXPECT_EQ(out[0], 254);
    EXPECT_EQ(out[1], 0);
    blendFogRow(out.data(), a.data(), b.data(), 65535, 0, 4);
    EXPECT_EQ(out[1], 254);
    blendFogRow(out.data(), a.data(), b.data(), 32768, 32767, 4);
    // Weights adding up to 65535 lose a step even between equal inputs: 100 becomes 99.
    EXPECT_EQ(out[2], 99);
    EXPECT_NEAR(out[3], 125, 1);
}

} // namespace
