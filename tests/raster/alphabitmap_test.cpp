// alphabitmap_test.cpp - loading alpha bitmaps (.raw, .act, optional .opa), blending them onto
// 16 and 32 bpp screens with screen cutting, the clipped draw, shrinking, and the fatal loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "raster/alphabitmap.h"
#include "raster/palette.h"
#include "raster/texturecolors.h"
#include "tests/raster/screen_testutil.h"

namespace {

using screentest::CMappedScreen;
using testhome::writeFile;

// A picture of w x h whose pixel (x, y) has index 1 + (x + 3y) % 200, except index 0 (black
// in the palette written) on the diagonal x == y.
std::vector<uint8_t> pictureIndices(int w, int h) {
    // Indices off the diagonal run from 1 to 200, so index 0 appears on the diagonal alone and a
    // test can tell transparent pixels by x == y. For example pixel (3, 1) gets 1 + (3 + 3) % 200
    // = 7.
    std::vector<uint8_t> p(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p[size_t(y) * w + x] = x == y ? 0 : uint8_t(1 + (x + 3 * y) % 200);
    return p;
}

// Palette: entry i = (i, 255 - i, i / 2); entry 0 black.
std::vector<uint8_t> picturePalette() {
    // The vector starts zeroed and the loop begins at 1, which keeps entry 0 black. Run for i = 0,
    // the formula would give (0, 255, 0), a green.
    std::vector<uint8_t> rgb(768);
    for (int i = 1; i < 256; ++i) {
        rgb[i * 3] = uint8_t(i);
        rgb[i * 3 + 1] = uint8_t(255 - i);
        rgb[i * 3 + 2] = uint8_t(i / 2);
    }
    return rgb;
}

// The files go under art/ with the bare name, the same name the tests hand to load. A picture must
// be written before the load that reads it.
void writePicture(const std::string& name, int w, int h, bool withOpacity = false) {
    writeFile("art/" + name + ".raw", pictureIndices(w, h));
    writeFile("art/" + name + ".act", picturePalette());
    if (withOpacity) {
        std::vector<uint8_t> opa(size_t(w) * h);
        // The pattern differs from what black pixels alone would give: pixel 3 of an 8-wide
        // picture is (3, 0) with index 4, not black, and still gets opacity 0.
        for (size_t i = 0; i < opa.size(); ++i) opa[i] = uint8_t(i % 3 == 0 ? 0 : 255);
        writeFile("art/" + name + ".opa", opa);
    }
}

// The colour word of palette entry i at the current depth.
uint32_t colourOf(int i) { return textureColorWord(i, 255 - i, i / 2); }

// Neither 0 nor a colour of the test palette, where red and green add up to 255. A transparent
// pixel painted black therefore can't pass for one left alone.
constexpr uint32_t BACKGROUND32 = 0x00112233;

// Several tests reuse a picture name, so each starts from an emptied folder. A leftover .opa of
// the same name would change the opacities that load produces.
class AlphaBitmapTest : public testing::Test {
protected:
    void SetUp() override { testhome::clearProgramFolder(); }
};

// Checks the loaded buffers first and the drawing second. The 10 x 8 picture drawn at (2, 1)
// covers columns 2 to 11 and rows 1 to 8; the diagonal and all the surroundings must keep the
// background.
TEST_F(AlphaBitmapTest, WithoutOpacityFileBlackIsTransparentAndTheRestOpaque) {
    // The screen is set up before load because the colour table is built at load time for the
    // depth then in force.
    CMappedScreen screen(16, 12, 32);
    writePicture("pic", 10, 8);
    CAlphaBitmap bitmap;
    bitmap.load("pic", 10, 8);
    ASSERT_EQ(bitmap.width, 10);
    ASSERT_EQ(bitmap.height, 8);
    const std::vector<uint8_t> indices = pictureIndices(10, 8);
    for (int i = 0; i < 80; ++i) {
        EXPECT_EQ(bitmap.pixels[i], indices[size_t(i)]);
        EXPECT_EQ(bitmap.opacity[i], indices[size_t(i)] == 0 ? 0 : 255);
    }
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            reinterpret_cast<uint32_t*>(gScreen.rowTable[y])[x] = BACKGROUND32;
    bitmap.draw(2, 1, 0xFFFF);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // Maps the screen pixel back into the picture. Screen (5, 3) is picture (3, 2), whose
            // index is 1 + (3 + 6) = 10.
            const int px = x - 2, py = y - 1;
            uint32_t want = BACKGROUND32;
            if (px >= 0 && px < 10 && py >= 0 && py < 8 && px != py)
                want = colourOf(indices[size_t(py) * 10 + px]);
            ASSERT_EQ(screen.pixel(x, y), want) << x << "," << y;
        }
}

TEST_F(AlphaBitmapTest, OpacityFileIsUsedWhenPresent) {
    CMappedScreen screen(8, 8, 32);
    writePicture("opa", 8, 8, true);
    CAlphaBitmap bitmap;
    bitmap.load("opa", 8, 8);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(bitmap.opacity[i], i % 3 == 0 ? 0 : 255);
}

TEST_F(AlphaBitmapTest, DrawIsCutAtTheScreenEdges) {
    CMappedScreen screen(24, 10, 32);
    writePicture("pic", 20, 6);
    CAlphaBitmap bitmap;
    bitmap.load("pic", 20, 6);
    const std::vector<uint8_t> indices = pictureIndices(20, 6);
    // The first two positions cut the picture at the left, then at the right and bottom. (-19, -5)
    // leaves just picture pixel (19, 5), index 35, at the screen's corner. (23, 9) leaves just
    // pixel (0, 0), which is transparent, so the frame stays empty. The next four lie one step
    // outside each edge, and the last two are far off.
    struct SCase {
        int x, y;
    } cases[] = {{-10, 0}, {10, 7}, {-19, -5}, {23, 9}, {-20, 0}, {0, -6}, {24, 0}, {0, 10},
                 {0, 1000}, {-1000, 0}};
    for (const SCase& c : cases) {
        // Each position needs an empty frame, or pixels of the previous draw would show up where 0
        // is expected.
        std::fill(screen.pixels().begin(), screen.pixels().end(), uint8_t(0));
        bitmap.draw(c.x, c.y, 0xFFFF);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 24; ++x) {
                const int px = x - c.x, py = y - c.y;
                uint32_t want = 0;
                if (px >= 0 && px < 20 && py >= 0 && py < 6 && px != py)
                    want = colourOf(indices[size_t(py) * 20 + px]);
                ASSERT_EQ(screen.pixel(x, y), want) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

// Pixel 1 has index 2, colour (2, 253, 1). Over a black frame the destination adds nothing, so
// green becomes 253 * 127 >> 8 = 125, while red and blue fall to 0.
TEST_F(AlphaBitmapTest, HalfFactorMixesWithTheFrame) {
    CMappedScreen screen(4, 1, 32);
    writePicture("one", 4, 1);
    CAlphaBitmap bitmap;
    bitmap.load("one", 4, 1);
    bitmap.draw(0, 0, 0x8000);  // a = 255 x 128: f = 127 against black
    const uint32_t c = colourOf(bitmap.pixels[1]);
    uint32_t want = 0;
    for (int s = 0; s < 24; s += 8) want |= ((((c >> s) & 255) * 127) >> 8) << s;
    EXPECT_EQ(screen.pixel(1, 0), want);
    EXPECT_EQ(screen.pixel(0, 0), 0u);  // index 0: transparent
}

// The same picture is loaded under two screen setups. At 16 bpp the table still holds full 8-bit
// channels, and the reduction to 16 bits shows up in the drawn pixel.
TEST_F(AlphaBitmapTest, ColoursFollowTheScreenDepthAtLoad) {
    writePicture("c", 2, 2);
    {
        CMappedScreen screen(4, 4, 16);
        CAlphaBitmap bitmap;
        bitmap.load("c", 2, 2);
        EXPECT_EQ(bitmap.colours[200], 0x00C83764u);  // 0xRRGGBB: 200, 55, 100
        bitmap.draw(0, 0, 0xFFFF);
        EXPECT_EQ(screen.pixel(1, 0), packPixel16(bitmap.pixels[1], 255 - bitmap.pixels[1],
                                                   bitmap.pixels[1] / 2) & 0xFFFF);
    }
    {
        CMappedScreen screen(4, 4, 32);
        // The format has to change after the screen is built and before load, since load makes the
        // colour words. With red in the low byte, (200, 55, 100) becomes 0x6437C8.
        setPixelFormat(0x0000FF, 0x00FF00, 0xFF0000);  // a display with blue in the high byte
        CAlphaBitmap bitmap;
        bitmap.load("c", 2, 2);
        EXPECT_EQ(bitmap.colours[200], 0x006437C8u);
        // The pixel format is global state, so it is put back for the tests that follow.
        setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
    }
}

// Loading at 8 bpp still has to succeed; it is the two draw calls that must leave the frame
// untouched.
TEST_F(AlphaBitmapTest, EightBitScreenGetsNothing) {
    CMappedScreen screen(8, 8, 8);
    writePicture("p", 8, 8);
    CAlphaBitmap bitmap;
    bitmap.load("p", 8, 8);
    bitmap.draw(0, 0, 0xFFFF);
    bitmap.drawClipped(0, 0, 0, 0, 7, 7, 0xFFFF);
    EXPECT_EQ(screen.countNonZero(), 0);
}

TEST_F(AlphaBitmapTest, DrawClippedBlendsTheSubRectangleCutToPictureAndScreen) {
    CMappedScreen screen(12, 10, 32);
    writePicture("pic", 10, 8);
    CAlphaBitmap bitmap;
    bitmap.load("pic", 10, 8);
    const std::vector<uint8_t> indices = pictureIndices(10, 8);
    // l, t, r, b are inclusive picture coordinates, and picture pixel (l, t) belongs at screen (x,
    // y). The first case puts columns 3 to 6 and rows 1 to 4 at screen columns 1 to 4 and rows 2
    // to 5. The last has b < t and draws nothing.
    struct SCase {
        int x, y, l, t, r, b;
    } cases[] = {{1, 2, 3, 1, 6, 4},  {-2, -1, 0, 0, 9, 7}, {8, 7, 2, 2, 9, 7},
                 {0, 0, -3, -2, 4, 3}, {0, 0, 5, 5, 40, 40}, {3, 3, 4, 6, 8, 5}};
    for (const SCase& c : cases) {
        std::fill(screen.pixels().begin(), screen.pixels().end(), uint8_t(0));
        bitmap.drawClipped(c.x, c.y, c.l, c.t, c.r, c.b, 0xFFFF);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 12; ++x) {
                // A negative l or t is cut without moving the picture: with l = -3 and x = 0,
                // picture column 0 lands on screen column 3, not on column 0.
                const int px = c.l + x - c.x, py = c.t + y - c.y;
                uint32_t want = 0;
                if (px >= std::max(c.l, 0) && px <= std::min(c.r, 9) && py >= std::max(c.t, 0) &&
                    py <= std::min(c.b, 7) && px != py)
                    want = colourOf(indices[size_t(py) * 10 + px]);
                ASSERT_EQ(screen.pixel(x, y), want) << c.x << "," << c.y << " at " << x << "," << y;
            }
    }
}

// New pixel (5, 3) must be old pixel (10, 6), index 1 + (10 + 18) = 29. Opacity has to be thinned
// in step with the indices, or transparency would drift away from its pixels.
TEST_F(AlphaBitmapTest, ShrinkKeepsEverySecondPixelOfEverySecondRow) {
    CMappedScreen screen(4, 4, 32);
    writePicture("big", 640, 480);
    CAlphaBitmap bitmap;
    bitmap.load("big", 640, 480);
    const std::vector<uint8_t> indices = pictureIndices(640, 480);
    bitmap.shrink(2, 2);
    ASSERT_EQ(bitmap.width, 320);
    ASSERT_EQ(bitmap.height, 240);
    for (int i = 0; i < 240; ++i)
        for (int j = 0; j < 320; ++j) {
            const uint8_t old = indices[size_t(2 * i) * 640 + 2 * j];
            ASSERT_EQ(bitmap.pixels[i * 320 + j], old);
            ASSERT_EQ(bitmap.opacity[i * 320 + j], old == 0 ? 0 : 255);
        }
    // A factor of 0 can't be a step, so the call must leave the picture at its present size.
    bitmap.shrink(0, 3);  // ignored
    EXPECT_EQ(bitmap.width, 320);
}

// The second load runs on an object that already holds a picture, with no free between. After free
// the pointers must be null, which is the state in which draw does nothing.
TEST_F(AlphaBitmapTest, FreeAndReloadReleaseTheBuffers) {
    CMappedScreen screen(4, 4, 32);
    writePicture("a", 3, 3);
    CAlphaBitmap bitmap;
    bitmap.load("a", 3, 3);
    bitmap.load("a", 3, 3);
    bitmap.free();
    EXPECT_EQ(bitmap.pixels, nullptr);
    EXPECT_EQ(bitmap.opacity, nullptr);
    EXPECT_EQ(bitmap.colours, nullptr);
    bitmap.draw(0, 0, 0xFFFF);  // nothing loaded: nothing drawn
    EXPECT_EQ(screen.countNonZero(), 0);
}

using AlphaBitmapDeathTest = AlphaBitmapTest;

// EXPECT_EXIT runs each load in a child process, so the exit doesn't end the test and the bitmap
// here stays unloaded. Each name fails at one point: noact.raw has its full 16 bytes, so load gets
// as far as the .act, while short has a good palette but 15 bytes instead of 16.
TEST_F(AlphaBitmapDeathTest, MissingOrShortFilesAreFatal) {
    CMappedScreen screen(4, 4, 32);
    writeFile("art/noact.raw", std::vector<uint8_t>(16));
    writeFile("art/short.raw", std::vector<uint8_t>(15));
    writeFile("art/short.act", picturePalette());
    CAlphaBitmap bitmap;
    EXPECT_EXIT(bitmap.load("ghost", 4, 4), testing::ExitedWithCode(1),
                "CAlphaBitmap::load - Can't open ghost.raw");
    EXPECT_EXIT(bitmap.load("noact", 4, 4), testing::ExitedWithCode(1),
                "CAlphaBitmap::load - Can't open noact.act");
    EXPECT_EXIT(bitmap.load("short", 4, 4), testing::ExitedWithCode(1),
                "CAlphaBitmap::load - short.raw is too short");
}

} // namespace
