// backdrop_test.cpp - backdrops: the picture scaled into the camera by height (copied at 480
// lines, 2 x 2 sums at 240, the weighted resample that keeps a uniform colour at 384 and 200),
// what a missing or short palette or picture does, the fog rescale at 384 lines, and
// CMorvexImage.
#include "tests/scene/scenerig.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "scene/image.h"

using scenerig::CScreen;
using testing::HasSubstr;

namespace {

// A backdrop named name: pixel index i at (x, y) by the function, palette entry i (i, 255 - i,
// i / 2).
template <typename Index>
std::vector<uint8_t> writePicture(const std::string& name, Index index) {
    // One byte per pixel for the full 640 x 480 picture, and three bytes for each of the 256
    // palette entries. The raw file has no header, so its size alone must match what the loader
    // expects.
    std::vector<uint8_t> pixels(640 * 480), palette(768);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) pixels[size_t(y) * 640 + size_t(x)] = uint8_t(index(x, y));
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t(255 - i);
        palette[size_t(i) * 3 + 2] = uint8_t(i / 2);
    }
    testhome::writeFile("backdrop/" + name + ".raw", pixels);
    testhome::writeFile("backdrop/" + name + ".act", palette);
    return pixels;
}

// The packed 0xRRGGBB form of palette entry i as writePicture stores it. Entry 77 is (77, 178,
// 38), which gives 0x4DB226. The two must change together, or each colour check here fails.
uint32_t colourOf(int i) { return uint32_t(i) << 16 | uint32_t(255 - i) << 8 | uint32_t(i / 2); }

TEST(Backdrop, At480LinesEachPixelIsItsColour) {
    CScreen screen(640, 480, 32);
    const std::vector<uint8_t> p =
        writePicture("full", [](int x, int y) { return (x * 7 + y) & 255; });
    CMorvexCamera camera;
    camera.init(480);
    ASSERT_EQ(camera.loadImage("full.raw"), 1);
    // The picture's index changes with each step in x and in y, so a row or column shifted by one
    // would show even though only a sample of the pixels is compared.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5)
            ASSERT_EQ(camera.frameBuffer[y * 640 + x], colourOf(p[size_t(y) * 640 + size_t(x)]));
}

TEST(Backdrop, At240LinesEachPixelSumsItsBlock) {
    CScreen screen(320, 240, 32);
    const std::vector<uint8_t> p =
        writePicture("half", [](int x, int y) { return (x + 3 * y) & 255; });
    CMorvexCamera camera;
    camera.init(240);
    ASSERT_EQ(camera.loadImage("half.raw"), 1);
    for (int y = 0; y < 240; y += 11) {
        for (int x = 0; x < 320; x += 13) {
            uint32_t sum = 0;
            // k / 2 picks the row and k % 2 the column of the 2 x 2 block. Each colour is
            // quartered before it is added: the mask drops the bits that the shift moves in from
            // the next channel, and four quarters of at most 63 give at most 252, so no channel
            // carries into another.
            for (int k = 0; k < 4; ++k)
                sum += (colourOf(p[size_t(2 * y + k / 2) * 640 + size_t(2 * x + k % 2)]) >> 2) &
                       0x3F3F3F;
            ASSERT_EQ(camera.frameBuffer[y * 320 + x], sum);
        }
    }
}

TEST(Backdrop, OtherHeightsKeepAUniformColourExactly) {
    struct {
        int screenWidth, screenHeight;
    } const screens[] = {{512, 384}, {320, 200}, {400, 300}};
    // With one colour everywhere, weights that add up to a whole must give that colour back, so
    // the comparison is exact and any rounding loss in the resample fails it.
    for (const auto& s : screens) {
        SCOPED_TRACE(s.screenHeight);
        CScreen screen(s.screenWidth, s.screenHeight, 32);
        writePicture("flat", [](int, int) { return 77; });
        CMorvexCamera camera;
        camera.init(s.screenHeight);
        ASSERT_EQ(camera.height, s.screenHeight);
        ASSERT_EQ(camera.loadImage("flat.raw"), 1);
        for (int i = 0; i < camera.width * camera.height; ++i)
            ASSERT_EQ(camera.frameBuffer[i], colourOf(77)) << i;
    }
}

TEST(Backdrop, MissingOrShortFilesLeaveTheFrameAlone) {
    CScreen screen(320, 240, 32);
    CMorvexCamera camera;
    camera.init(240);
    // A marker colour that the failed loads below must leave in place.
    std::fill(camera.frameBuffer, camera.frameBuffer + 320 * 240, 0x123456u);
    EXPECT_EQ(camera.loadImage("nothing.raw"), 0);
    writePicture("nopal", [](int, int) { return 1; });
    // Replaces the good palette just written with one that is 68 bytes under the needed 768. The
    // picture beside it stays complete, so the palette alone causes the failure.
    testhome::writeFile("backdrop/nopal.act", std::string(700, 'p')); // short
    EXPECT_EQ(camera.loadImage("nopal.raw"), 0);
    writePicture("nopic", [](int, int) { return 1; });
    // One row of 640 bytes is missing here, while the palette is complete.
    testhome::writeFile("backdrop/nopic.raw", std::string(640 * 479, 'p')); // short
    EXPECT_EQ(camera.loadImage("nopic.raw"), 0);
    testhome::writeFile("art/artonly.act", std::string(768, '\x10'));
    EXPECT_EQ(camera.loadImage("artonly.raw"), 0); // a palette, no picture
    EXPECT_EQ(camera.loadImage("..\\x.raw"), 0);
    // Read after all five failed loads, so a write by one of them to this pixel would show.
    EXPECT_EQ(camera.frameBuffer[1000], 0x123456u);
    // The art folder serves when the backdrop folder has nothing.
    testhome::writeFile("art/artonly.raw", std::string(640 * 480, '\x10'));
    EXPECT_EQ(camera.loadImage("artonly.raw"), 1);
    // Index 0x10 has the colour 0x101010. A quarter of it is 0x040404, and four of those make
    // 0x101010 again, with nothing lost because 16 divides by 4.
    EXPECT_EQ(camera.frameBuffer[1000], ((0x101010u >> 2) & 0x3F3F3F) * 4);
    // A name without an extension ends the process instead of returning 0. EXPECT_EXIT runs the
    // call in a child process, so the test itself goes on.
    EXPECT_EXIT(camera.loadImage("noextension"), testing::ExitedWithCode(1),
                HasSubstr("CMorvexCamera::loadImage - no extention"));
}

TEST(Backdrop, FogFramesShrinkAt384Lines) {
    CScreen screen(512, 384, 32);
    writePicture("fogged", [](int, int) { return 5; });
    SFogParams record;
    record.density = 0.5f;
    setFog(record);
    // The frame data starts after 4096 leading bytes. They hold 'v', so the check for 0 at the
    // start of the first frame fails if they are taken as pixels.
    std::string file(4096, 'v');
    for (int i = 0; i < FOG_FRAME_BYTES; ++i) file += char((i / 320) & 255); // the row number
    testhome::writeFile("backdrop/fogged.fog", file);
    CMorvexCamera camera;
    camera.init(384);
    ASSERT_EQ(camera.loadImage("fogged.raw"), 1);
    EXPECT_EQ(gFogImages.frames[0][0], 0);
    // Rows stay 320 bytes apart after the shrink from 240 rows to 192. Row 100 comes from source
    // row 125, and row 191 from 238, as 238.75 is cut down.
    EXPECT_EQ(gFogImages.frames[0][100 * 320 + 7], 100 * 240 / 192);
    EXPECT_EQ(gFogImages.frames[0][191 * 320 + 255], 191 * 240 / 192);
}

// --- CMorvexImage ------------------------------------------------------------------------

TEST(Image, LoadsPixelsColoursAndRemap) {
    CScreen screen(320, 240, 16);
    // Filled before the load, because the expected remap values come from this table.
    for (int i = 0; i < QUICK_MAP_SIZE; ++i) gScreen.quickMap[i] = uint8_t(i & 255);
    testhome::writeFile("art/pic.raw", std::string(12, '\x02'));
    std::vector<uint8_t> palette(768);
    // The bytes wrap at 256: entry 2 is (6, 7, 8), and entry 100 starts at byte 300 and is (44,
    // 45, 46).
    for (int i = 0; i < 768; ++i) palette[size_t(i)] = uint8_t(i);
    testhome::writeFile("art/pic.ACT", palette);
    CMorvexImage image;
    image.load("pic.raw", 4, 3);
    EXPECT_EQ(image.pixels[11], 2);
    EXPECT_EQ(image.colours[2], packPixel16(6, 7, 8));
    for (int i : {2, 100, 255}) {
        const int r = palette[size_t(i) * 3], g = palette[size_t(i) * 3 + 1],
                  b = palette[size_t(i) * 3 + 2];
        // Five bits of each channel form the table index. For entry 100 each channel gives 5, so
        // the index is 5 * 1024 + 5 * 32 + 5 = 5285.
        EXPECT_EQ(image.remap[i], gScreen.quickMap[(r / 8) * 1024 + (g / 8) * 32 + b / 8]) << i;
    }
}

TEST(ImageDeathTest, MissingShortAndNamelessFilesStop) {
    CScreen screen(320, 240, 16);
    // 5 bytes where 4 x 3 pixels need 12. The other two files have the full 12, so they get past
    // the size and stop for their own reason.
    testhome::writeFile("art/short.raw", std::string(5, 'x'));
    testhome::writeFile("art/nopal.raw", std::string(12, 'x'));
    testhome::writeFile("art/bare", std::string(12, 'x'));
    struct {
        const char* name;
        const char* message;
    } const cases[] = {
        {"absent.raw", "CMorvexImage::load - Unable to load image!"},
        {"short.raw", "CMorvexImage::load - Unable to load image!"},
        {"nopal.raw", "CMorvexImage::load - Unable to load palette!"},
        {"bare", "CMorvexImage::load - Unable to find extention!"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                CMorvexImage image;
                image.load(c.name, 4, 3);
            },
            testing::ExitedWithCode(1), HasSubstr(c.message))
            << c.name;
    }
}

} // namespace
