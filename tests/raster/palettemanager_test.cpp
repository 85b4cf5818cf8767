// palettemanager_test.cpp - the palette manager and the colour quantiser: the name table, the
// names a model's textures give, the pixels gathered through each texture's palette, the median
// cut's split along the channel of largest score, the dark-to-light order, and the palette
// written through a temporary file.
#include "tests/raster/model_testutil.h"
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "raster/palettemanager.h"
#include "raster/quantiser.h"
#include "tests/support/rasterstate.h"

namespace {

using namespace modeltest;

using Bytes = std::vector<uint8_t>;

// A texture of the given indices (padded to 32 x 32 with index 0) and its palette.
void writeTexture(const std::string& name, const Bytes& indices, const Bytes& palette) {
    Bytes raw(1024, 0);
    std::copy(indices.begin(), indices.end(), raw.begin());
    testhome::writeFile("art/" + name + ".raw", raw);
    testhome::writeFile("art/" + name + ".ACT", palette);
}

// A palette whose entry i is (r, g, b) for the listed entries, black elsewhere.
Bytes palette(const std::vector<std::array<uint8_t, 3>>& entries) {
    Bytes p(768, 0);
    for (size_t i = 0; i < entries.size(); ++i)
        for (int c = 0; c < 3; ++c) p[i * 3 + size_t(c)] = entries[i][size_t(c)];
    return p;
}

class PaletteManager : public testing::Test {
protected:
    void SetUp() override {
        rastertest::resetRasterState();
        mScreen = std::make_unique<screentest::CMappedScreen>(320, 64, 8);
    }
    void TearDown() override { mScreen.reset(); }
    std::unique_ptr<screentest::CMappedScreen> mScreen;
};

using PaletteManagerDeathTest = PaletteManager;

TEST_F(PaletteManager, NamesAreListedOnceAndTheTableHoldsAtLeast1024) {
    paletteManager manager(10, 100);
    manager.addTexture("wall.raw");
    manager.addTexture("floor.raw");
    manager.addTexture("wall.raw");
    manager.addTexture("WALL.raw"); // byte for byte: another name
    ASSERT_EQ(manager.count, 3);
    EXPECT_STREQ(manager.name(1), "floor.raw");
    // Far more names than maxTextures said: the table takes 1,023.
    for (int i = 0; manager.count < PALETTE_MAX_NAMES; ++i)
        manager.addTexture(("t" + std::to_string(i) + ".raw").c_str());
    EXPECT_EQ(manager.count, 1023);
    manager.addTexture("wall.raw"); // listed already
    manager.reset();
    EXPECT_EQ(manager.count, 0);
}

TEST_F(PaletteManagerDeathTest, The1024thNameStops) {
    paletteManager manager(1024, 100);
    for (int i = 0; i < PALETTE_MAX_NAMES; ++i)
        manager.addTexture(("t" + std::to_string(i) + ".raw").c_str());
    EXPECT_EXIT(manager.addTexture("one.more"), testing::ExitedWithCode(1),
                "paletteManager::addTexture - Too many textures!");
}

TEST_F(PaletteManager, ModelsGiveTheirTextureNames) {
    Words plain = magnify(ONE);
    plain << texture("a.raw") << texture72("a-long-texture-name.raw")
          << animatedTexture({"f1.raw", "f2.raw"}, ONE) << texture("a.raw") << Words{0};
    writeModel("frame.bin", plain);
    Words other = magnify(ONE);
    other << texture("b.raw") << Words{0};
    writeModel("other.bin", other);
    writeModel("walk.bin", keyFrame({"frame.bin", "other.bin"}, ONE, 0));
    paletteManager manager(1024, 100);
    int32_t* model = loadModel("walk.bin");
    const long before = liveBlocks();
    manager.addModelTextures(model);
    EXPECT_EQ(liveBlocks(), before);
    freeModel(model);
    std::vector<std::string> names;
    for (int i = 0; i < manager.count; ++i) names.push_back(manager.name(i));
    EXPECT_EQ(names, (std::vector<std::string>{"a.raw", "a-long-texture-name.raw", "f1.raw",
                                               "f2.raw", "b.raw"}));
    // The refused older format: names at words 9 + 6i, i below word 6.
    Words old(15712 / 4, 0);
    old[0] = MRGL_MODEL_STRUCT;
    old[6] = 2;
    std::memcpy(&old[9], "old1.raw", 9);
    std::memcpy(&old[15], "old2.raw", 9);
    manager.reset();
    manager.addModelTextures(old.data());
    ASSERT_EQ(manager.count, 2);
    EXPECT_STREQ(manager.name(1), "old2.raw");
}

TEST_F(PaletteManager, BlackTexelsAddNoPixelsYetGiveAPalette) {
    writeTexture("dark", Bytes(1024, 1), palette({{0, 0, 0}, {0, 0, 0}}));
    paletteManager manager(1024, 16);
    manager.addTexture("dark.raw");
    testhome::writeFile("art/out.act", std::string(768, 'x'));
    EXPECT_EQ(manager.createOutputPalette("out.act", 8), 1);
    EXPECT_EQ(testhome::readBytes("art/out.act"), Bytes(768, 0));
    EXPECT_FALSE(testhome::exists("art/out.act.tmp"));
}

TEST_F(PaletteManager, TwoColoursSplitOnceAlongTheChannelOfLargestScore) {
    // Red spreads far more than green: the split is along red.
    writeTexture("quad", {1, 2, 3, 4},
                 palette({{0, 0, 0}, {10, 50, 50}, {10, 60, 50}, {250, 50, 50}, {250, 60, 50}}));
    paletteManager manager(1024, 4);
    manager.addTexture("quad.raw");
    EXPECT_EQ(manager.createOutputPalette("two.act", 2), 1);
    const Bytes out = testhome::readBytes("art/two.act");
    ASSERT_EQ(out.size(), 768u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 6), (Bytes{10, 55, 50, 250, 55, 50}));
    EXPECT_EQ(Bytes(out.begin() + 6, out.end()), Bytes(762, 0));
}

TEST_F(PaletteManager, ThePaletteRunsFromDarkToLight) {
    std::vector<std::array<uint8_t, 3>> entries = {{0, 0, 0}};
    Bytes indices;
    for (int i = 1; i < 200; ++i) {
        entries.push_back({uint8_t(i * 37 % 256), uint8_t(i * 91 % 256), uint8_t(i * 13 % 256)});
        indices.push_back(uint8_t(i));
    }
    writeTexture("many", indices, palette(entries));
    paletteManager manager(1024, 1024);
    manager.addTexture("many.raw");
    ASSERT_EQ(manager.createOutputPalette("shared.act", 16), 1);
    const Bytes out = testhome::readBytes("art/shared.act");
    double previous = -1;
    int distinct = 0;
    for (int j = 0; j < 16; ++j) {
        const double luminance = 0.3 * out[j * 3] + 0.59 * out[j * 3 + 1] + 0.11 * out[j * 3 + 2];
        EXPECT_GE(luminance, previous) << j;
        distinct += luminance != previous;
        previous = luminance;
    }
    EXPECT_GT(distinct, 12);
}

TEST(ColourQuantiser, EmptyBoxesHaveZeroStatistics) {
    rastertest::resetRasterState();
    screentest::CMappedScreen screen(320, 64, 8);
    auto quantiser = std::make_unique<CColourQuantiser>();
    // One pixel asked for three colours: two boxes stay empty.
    uint8_t pixel[4] = {90, 120, 30, 0};
    quantiser->run(pixel, 1, 3);
    EXPECT_EQ(pixel[3], uint8_t(0.57735027 * std::sqrt(90.0 * 90 + 120 * 120 + 30 * 30)));
    EXPECT_EQ(quantiser->boxes[0].length, 1);
    EXPECT_EQ(quantiser->boxes[2].length, 0);
    EXPECT_EQ(quantiser->boxes[2].variance, 0.0);
    // Sorted: the two black entries of the empty boxes first.
    EXPECT_EQ(Bytes(quantiser->palette, quantiser->palette + 9),
              (Bytes{0, 0, 0, 0, 0, 0, 90, 120, 30}));
    // No pixels at all.
    quantiser->run(pixel, 0, 4);
    EXPECT_EQ(Bytes(quantiser->palette, quantiser->palette + 768), Bytes(768, 0));
}

TEST_F(PaletteManagerDeathTest, FailuresStop) {
    writeTexture("quad", {1, 2, 3, 4},
                 palette({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}}));
    struct SCase {
        const char* texture;
        int maxPixels;
        const char* output;
        const char* text;
    };
    const SCase cases[] = {
        {"noext", 100, "o.act", "paletteManager::createOutputPalette - No extension found"},
        {"gone.raw", 100, "o.act", "paletteManager::createOutputPalette - Unable to open texture"},
        {"quad.raw", 3, "o.act", "paletteManager::createOutputPalette - Too many pixels"},
        {"quad.raw", 100, "nofolder\\o.act",
         "paletteManager::createOutputPalette - Unable to create output!"},
    };
    for (const SCase& c : cases) {
        paletteManager manager(1024, c.maxPixels);
        manager.addTexture(c.texture);
        EXPECT_EXIT(manager.createOutputPalette(c.output, 4), testing::ExitedWithCode(1), c.text)
            << c.text;
    }
    // A texture without its palette file takes the default palette: index 1 there is black.
    testhome::writeFile("art/nopal.raw", Bytes(1024, 1));
    paletteManager manager(1024, 4);
    manager.addTexture("nopal.raw");
    EXPECT_EQ(manager.createOutputPalette("nopal.act", 2), 1);
}

} // namespace
