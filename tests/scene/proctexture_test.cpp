// proctexture_test.cpp - the procedural water generator: its ring radius, ring stamp and
// brightening; the 16 frames of a fixed seed against committed checksums (two of them as golden
// images); an art folder that cannot take the files; and the menu driven by typed characters.
#include "tests/ui/edtools_testutil.h"

#include <cmath>
#include <gmock/gmock.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/crandom.h"
#include "scene/proctexture.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace {

using testing::HasSubstr;

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

TEST(WaterSteps, RingRadiusWrapsPast128) {
    EXPECT_EQ(waterRingRadius(128.0f, 0), 128.0f);
    EXPECT_EQ(waterRingRadius(120.0f, 1), 128.0f);
    EXPECT_EQ(waterRingRadius(128.5f, 0), 0.5f);
    EXPECT_EQ(waterRingRadius(120.5f, 1), 0.5f);
    EXPECT_EQ(waterRingRadius(100.0f, 15), 100.0f + 120.0f - 128.0f);
    EXPECT_EQ(waterRingRadius(3.0f, 2), 19.0f);
}

TEST(WaterSteps, RingStamp) {
    std::vector<uint8_t> stamp(WATER_BYTES, 0xAA);
    auto at = [&](int u, int v) { return int(stamp[size_t(v) * WATER_SIDE + size_t(u)]); };
    auto expected = [](float r, double d) {
        return int(std::sin((double(r) - d) / 32.0 * 3.14159265358979323846) * 16.0 * (128.0 - r) /
                   128.0);
    };
    // A radius below 32: a filled disc (inner radius 0), the centre included.
    stampWaterRing(stamp.data(), 16.0f);
    EXPECT_EQ(at(128, 128), expected(16.0f, 0.0));
    EXPECT_GT(at(128, 128), 0);
    EXPECT_EQ(at(128 + 8, 128), expected(16.0f, 8.0));
    EXPECT_EQ(at(128 + 16, 128), 0); // on the edge: sin 0
    EXPECT_EQ(at(128 + 17, 128), 0); // outside
    EXPECT_EQ(at(0, 0), 0);
    // A wide ring: nothing inside radius - 32, values between.
    stampWaterRing(stamp.data(), 80.0f);
    EXPECT_EQ(at(128, 128), 0);
    EXPECT_EQ(at(128 + 47, 128), 0);
    EXPECT_EQ(at(128, 128 - 64), expected(80.0f, 64.0));
    EXPECT_GT(at(128, 128 - 64), 0);
    EXPECT_EQ(at(128 - 81, 128), 0);
    for (uint8_t b : stamp) ASSERT_LE(b, 16);
    // At radius 128 the ring has no height.
    stampWaterRing(stamp.data(), 128.0f);
    for (uint8_t b : stamp) ASSERT_EQ(b, 0);
}

TEST(WaterSteps, StampsAddWrappingAndSaturate) {
    std::vector<uint8_t> image(WATER_BYTES, 0), stamp(WATER_BYTES, 0);
    stamp[size_t(128) * WATER_SIDE + 128] = 10;
    stamp[size_t(0) * WATER_SIDE + 0] = 200;
    addWaterStamp(image.data(), stamp.data(), 200, 10);
    EXPECT_EQ(image[size_t((128 + 10) & 255) * WATER_SIDE + ((128 + 200) & 255)], 10);
    EXPECT_EQ(image[size_t(10) * WATER_SIDE + 200], 200);
    addWaterStamp(image.data(), stamp.data(), 200, 10);
    EXPECT_EQ(image[size_t(10) * WATER_SIDE + 200], 255); // 400 is kept at 255
    EXPECT_EQ(image[size_t(138) * WATER_SIDE + 72], 20);
}

TEST(WaterSteps, BrighteningNeverWraps) {
    std::vector<uint8_t> image(WATER_BYTES);
    for (int i = 0; i < WATER_BYTES; ++i) image[size_t(i)] = uint8_t(i);
    brightenWaterImage(image.data());
    for (int i = 0; i < 256; ++i) EXPECT_EQ(image[size_t(i)], i >= 240 ? 255 : i + 16) << i;
}

// The generator and the menu run on the headless display.
class Water : public edtest::CToolkitTest {
protected:
    static std::vector<uint8_t> frame(int f) {
        return testhome::readBytes("art/water" + std::to_string(f) + ".raw");
    }
    // The program folder is shared by the tests of this program: frames another test wrote
    // are removed by a test that looks for them.
    static void removeFrames() {
        for (int f = 0; f < WATER_FRAMES; ++f)
            std::filesystem::remove(testhome::hostFile("art/water" + std::to_string(f) + ".raw"));
    }
};

// FNV-1a of water0.raw .. water15.raw made after grimSrand(1999).
const uint64_t FRAME_CHECKSUMS[WATER_FRAMES] = {
    0xaa799419892b719aull, 0x5b82b1efb4090c38ull, 0xd7c8f8319232fe06ull, 0x1e0cdcc48d0d93b4ull,
    0x9332e5509c68e24cull, 0x111566a8162ef253ull, 0x8ac1da919cbea4a9ull, 0xffea33ed2f0b4a91ull,
    0xe8e00958ed52c8e3ull, 0x61675005aa7bb067ull, 0xc31745375e2b4491ull, 0xa8863fdf4578df65ull,
    0xc2e431a965ee51c9ull, 0xb461763a0f6c2efbull, 0xff135a3e3bd39c3dull, 0x2a019ab66476e933ull,
};

TEST_F(Water, FramesOfAFixedSeed) {
    grimSrand(1999);
    makeWaterFrames();
    std::vector<uint8_t> grey(768);
    for (int i = 0; i < 768; ++i) grey[size_t(i)] = uint8_t(i / 3);
    for (int f = 0; f < WATER_FRAMES; ++f) {
        const std::vector<uint8_t> pixels = frame(f);
        ASSERT_EQ(pixels.size(), size_t(WATER_BYTES)) << f;
        EXPECT_EQ(testhome::readBytes("art/water" + std::to_string(f) + ".act"), grey) << f;
        EXPECT_EQ(fnv1a(pixels), FRAME_CHECKSUMS[f])
            << "frame " << f << " 0x" << std::hex << fnv1a(pixels);
        for (uint8_t b : pixels) ASSERT_GE(b, 16) << f;
        EXPECT_FALSE(testhome::exists("art/water" + std::to_string(f) + ".raw.tmp"));
    }
    for (int f : {0, 9}) {
        const std::vector<uint8_t> pixels = frame(f);
        std::vector<uint32_t> rgb(pixels.size());
        for (size_t i = 0; i < pixels.size(); ++i) rgb[i] = 0x010101u * pixels[i];
        golden::expectImage("scene/water" + std::to_string(f), WATER_SIDE, WATER_SIDE, rgb);
    }
    // The last frame is on the screen in grey at the top left.
    const std::vector<uint8_t> last = frame(WATER_FRAMES - 1);
    const std::vector<uint32_t> shown = shownRect(0, 0, WATER_SIDE - 1, WATER_SIDE - 1);
    ASSERT_EQ(shown.size(), last.size());
    for (size_t i = 0; i < last.size(); ++i) ASSERT_EQ(shown[i], 0x010101u * last[i]) << i;
}

TEST_F(Water, AnArtFolderThatCannotTakeTheFiles) {
    std::filesystem::remove_all(testhome::hostFile("art"));
    testhome::writeFile("art", std::string("a plain file"));
    // A forked child (a death test's child would run the set-up again, which needs the art
    // folder for its font).
    const testhome::SChildRun run = testhome::runForked([] {
        makeWaterFrames();
        return 0;
    });
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("Can't write water frame"));
    std::filesystem::remove(testhome::hostFile("art"));
}

TEST_F(Water, TheMenuWritesTheFramesOnOneAndLeavesOnEscape) {
    removeFrames();
    // Frame 1 shows the menu, the wait presents frame 2: "1". The generator presents 16 frames;
    // the menu's next wait sees Escape (Escapes typed meanwhile are cleared before it waits).
    std::vector<std::pair<int, std::string>> events = {{2, "char 1"}};
    for (int f = 3; f <= 40; ++f) events.push_back({f, "key 1"});
    script(events);
    procTextureMenu();
    EXPECT_EQ(framesShown(), 20);
    for (int f = 0; f < WATER_FRAMES; ++f) EXPECT_EQ(frame(f).size(), size_t(WATER_BYTES)) << f;
    EXPECT_EQ(keyWaiting(), 0);
    // The menu's three lines in the last frame, nothing below them.
    EXPECT_GT(countShownNot(0, 0, 0, 250, 10), 20);
    EXPECT_GT(countShownNot(0, 0, 22, 100, 32), 10);
    EXPECT_GT(countShownNot(0, 0, 44, 250, 54), 20);
    EXPECT_EQ(countShownNot(0, 0, 60, 639, 479), 0);
}

TEST_F(Water, TheMenuLeavesWhenTheProgramQuits) {
    removeFrames();
    script({{2, "close"}});
    procTextureMenu();
    EXPECT_EQ(gQuitting, 1);
    EXPECT_FALSE(testhome::exists("art/water0.raw"));
    gQuitting = 0;
}

} // namespace
