// quickmap_test.cpp - the quick colour map against a brute-force search, its cache file in the
// fog folder, and the palette files the screen needs at start.
#include "tests/raster/screen_testutil.h"
#include "tests/support/testhome.h"

#include <cmath>
#include <cstring>
#include <filesystem>

#include "raster/screen.h"

namespace {

using testhome::readBytes;
using testhome::writeFile;

// A palette with repeated entries (ties) and colours outside the searched index range.
std::vector<uint8_t> tiePalette() {
    std::vector<uint8_t> rgb(768);
    uint32_t state = 12345;
    for (int i = 0; i < 768; ++i) {
        state = state * 1103515245u + 12345u;
        rgb[size_t(i)] = uint8_t(state >> 16);
    }
    for (int i = 100; i < 120; ++i)          // duplicates of lower entries: ties
        std::memcpy(&rgb[size_t(i) * 3], &rgb[size_t(i - 60) * 3], 3);
    std::memset(&rgb[0], 0, 30);             // indices 0..9 black: outside the search
    std::memset(&rgb[230 * 3], 255, 26 * 3); // indices 230..255 white: outside the search
    return rgb;
}

// The nearest index of 10..229 by the weighted distance, in double precision, lower index on
// ties.
std::vector<uint8_t> bruteForceMap(const std::vector<uint8_t>& pal) {
    std::vector<uint8_t> map(QUICK_MAP_SIZE);
    auto bright = [](double r, double g, double b) {
        return 0.57735027 * std::sqrt(r * r + g * g + b * b);
    };
    for (int e = 0; e < QUICK_MAP_SIZE; ++e) {
        const double r = (e >> 10) * 8, g = ((e >> 5) & 31) * 8, b = (e & 31) * 8;
        double best = 1e300;
        int bestIndex = -1;
        for (int i = 10; i <= 229; ++i) {
            const double R = pal[size_t(i) * 3], G = pal[size_t(i) * 3 + 1],
                         B = pal[size_t(i) * 3 + 2];
            const double dl = bright(r, g, b) - bright(R, G, B);
            const double d = 0.3 * (r - R) * (r - R) + 0.59 * (g - G) * (g - G) +
                             0.11 * (b - B) * (b - B) + 0.15 * dl * dl;
            if (d < best) {
                best = d;
                bestIndex = i;
            }
        }
        map[size_t(e)] = uint8_t(bestIndex);
    }
    map[0] = 0;
    return map;
}

class QuickMap : public testing::Test {
protected:
    void SetUp() override {
        testhome::clearProgramFolder();
        mPalette = tiePalette();
        std::memcpy(gScreen.screenPalette, mPalette.data(), 768);
    }
    std::vector<uint8_t> currentMap() const {
        return std::vector<uint8_t>(gScreen.quickMap, gScreen.quickMap + QUICK_MAP_SIZE);
    }
    std::vector<uint8_t> mPalette;
};

TEST_F(QuickMap, EqualsTheBruteForceSearch) {
    buildQuickMap();
    const std::vector<uint8_t> expected = bruteForceMap(mPalette);
    EXPECT_EQ(currentMap(), expected);
    EXPECT_EQ(gScreen.quickMap[0], 0);
    for (int e = 1; e < QUICK_MAP_SIZE; ++e) {
        ASSERT_GE(gScreen.quickMap[e], 10) << e;
        ASSERT_LE(gScreen.quickMap[e], 229) << e;
        // The lower twin wins.
        ASSERT_FALSE(gScreen.quickMap[e] >= 100 && gScreen.quickMap[e] < 120) << e;
    }
    EXPECT_FLOAT_EQ(gScreen.paletteBrightness[255], float(0.57735027 * std::sqrt(3.0 * 255 * 255)));
}

TEST_F(QuickMap, IsBuiltAndCachedThenReadBack) {
    loadQuickMap("vga.act");
    const std::vector<uint8_t> built = currentMap();
    EXPECT_EQ(built, bruteForceMap(mPalette));
    EXPECT_EQ(readBytes("fog/vga.map"), built);
    EXPECT_FALSE(testhome::exists("fog/vga.map.tmp"));

    // The next start reads the file rather than building.
    std::vector<uint8_t> marked(QUICK_MAP_SIZE, 7);
    writeFile("fog/vga.map", marked);
    loadQuickMap("vga.act");
    EXPECT_EQ(currentMap(), marked);
}

// Only a cache of exactly 32,768 bytes is used: a shorter or a longer one is rebuilt and
// written back at its size.
TEST_F(QuickMap, CacheFileOfAnotherSizeIsRebuilt) {
    const std::vector<uint8_t> expected = bruteForceMap(mPalette);
    for (size_t size : {size_t(100), size_t(QUICK_MAP_SIZE - 1), size_t(QUICK_MAP_SIZE + 1),
                        size_t(2 * QUICK_MAP_SIZE)}) {
        writeFile("fog/vga.map", std::vector<uint8_t>(size, 7));
        loadQuickMap("vga.map");
        EXPECT_EQ(currentMap(), expected) << size;
        EXPECT_EQ(readBytes("fog/vga.map").size(), size_t(QUICK_MAP_SIZE)) << size;
    }
}

TEST_F(QuickMap, FailuresAreFatal) {
    EXPECT_EXIT(loadQuickMap("vga"), testing::ExitedWithCode(1), "hose!");
    writeFile("fog", {1});   // a file where the folder should be
    EXPECT_EXIT(loadQuickMap("vga.act"), testing::ExitedWithCode(1), "Unable to write quick map!");
}

class VgaPalette : public testing::Test {
protected:
    void SetUp() override { testhome::clearProgramFolder(); }
};

TEST_F(VgaPalette, LoadsArtPalettes) {
    std::vector<uint8_t> palette = screentest::testPalette();
    writeFile("art/vga.act", palette);
    loadVgaPalette("vga.act");
    EXPECT_EQ(std::memcmp(gScreen.screenPalette, palette.data(), 768), 0);

    std::memset(gScreen.defaultPalette, 0x55, 768);
    loadDefaultPalette();                        // missing: nothing changes, no message
    EXPECT_EQ(gScreen.defaultPalette[767], 0x55);
    palette[767] = 0x99;
    writeFile("art/default.act", palette);
    loadDefaultPalette();
    EXPECT_EQ(std::memcmp(gScreen.defaultPalette, palette.data(), 768), 0);
}

TEST_F(VgaPalette, MissingOrShortPaletteIsFatal) {
    EXPECT_EXIT(loadVgaPalette("vga.act"), testing::ExitedWithCode(1),
                "Unable to open VGA palette");
    writeFile("art/vga.act", std::vector<uint8_t>(767));
    EXPECT_EXIT(loadVgaPalette("vga.act"), testing::ExitedWithCode(1), "vga.act");
}

} // namespace
