// display_test.cpp - the headless display: modes and refusals, locked memory, present, the
// primary surface, the conversions of 8-bit (palette) and 16/24/32-bit (masks) frames, the
// packing of 32-bit rows for a 24-bit display, the frame counter, a still frame shown again and
// the frames held out of the input script.
#include "platform/headless.h"
#include "platform/pixelconvert.h"
#include "platform/platform.h"
#include "tests/platform/headlesstest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

class Display : public CHeadlessTest {
protected:
    // Writes one pixel value of the current depth at (x, y) of the locked display.
    static void put(int x, int y, uint32_t value) {
        void* p = nullptr;
        int pitch = 0;
        ASSERT_TRUE(plat::lockDisplay(&p, &pitch));
        int bytes = plat::displayFormat().bitsPerPixel / 8;
        uint8_t* at = static_cast<uint8_t*>(p) + y * pitch + x * bytes;
        for (int i = 0; i < bytes; ++i) at[i] = uint8_t(value >> (8 * i));
        plat::unlockDisplay();
    }
};

TEST_F(Display, ModesOfEveryDepthAndTheirFormats) {
    struct SCase {
        int bits;
        uint32_t r, g, b;
    } cases[] = {{8, 0, 0, 0},
                 {16, 0xF800, 0x07E0, 0x001F},
                 {24, 0xFF0000, 0xFF00, 0xFF},
                 {32, 0xFF0000, 0xFF00, 0xFF}};
    for (const SCase& c : cases) {
        ASSERT_TRUE(plat::setDisplayMode(640, 480, c.bits)) << c.bits;
        EXPECT_TRUE(plat::displayModeSet());
        plat::SPixelFormat f = plat::displayFormat();
        EXPECT_EQ(f.bitsPerPixel, c.bits);
        EXPECT_EQ(f.redMask, c.r);
        EXPECT_EQ(f.greenMask, c.g);
        EXPECT_EQ(f.blueMask, c.b);
        void* p = nullptr;
        int pitch = 0;
        ASSERT_TRUE(plat::lockDisplay(&p, &pitch));
        EXPECT_NE(p, nullptr);
        EXPECT_GE(pitch, 640 * c.bits / 8);
        // A fresh mode is black.
        const uint8_t* bytes = static_cast<const uint8_t*>(p);
        for (int i = 0; i < pitch * 480; i += 997) ASSERT_EQ(bytes[i], 0) << c.bits;
        plat::unlockDisplay();
    }
    plat::restoreDisplayMode();
    EXPECT_FALSE(plat::displayModeSet());
    void* p = nullptr;
    int pitch = 0;
    EXPECT_FALSE(plat::lockDisplay(&p, &pitch));
}

TEST_F(Display, BadModesAreRefused) {
    EXPECT_FALSE(plat::setDisplayMode(640, 480, 15));
    EXPECT_FALSE(plat::setDisplayMode(640, 480, 0));
    EXPECT_FALSE(plat::setDisplayMode(0, 480, 8));
    EXPECT_FALSE(plat::setDisplayMode(640, -1, 8));
    EXPECT_FALSE(plat::setDisplayMode(100000, 480, 8));
    EXPECT_FALSE(plat::displayModeSet());
}

TEST_F(Display, RefusedDepthsAndTheFallbackDepth) {
    plat::headless::refuseDepth(32);
    EXPECT_FALSE(plat::setDisplayMode(640, 480, 32));
    EXPECT_TRUE(plat::setDisplayMode(640, 480, 24));    // the fallback's display side
    plat::headless::refuseDepth(16);
    EXPECT_FALSE(plat::setDisplayMode(800, 600, 16));
    // A refused mode leaves the current one in place.
    EXPECT_EQ(plat::displayFormat().bitsPerPixel, 24);
    plat::headless::refuseDepth(32, false);
    EXPECT_TRUE(plat::setDisplayMode(640, 480, 32));
    plat::headless::reset();
    EXPECT_TRUE(plat::setDisplayMode(640, 480, 16));
}

TEST_F(Display, EightBitFramesShowThroughThePaletteOfTheirPresent) {
    ASSERT_TRUE(plat::setDisplayMode(320, 200, 8));
    uint8_t palette[768] = {};
    for (int i = 0; i < 256; ++i) {
        palette[3 * i] = uint8_t(i);
        palette[3 * i + 1] = uint8_t(255 - i);
        palette[3 * i + 2] = uint8_t(i / 2);
    }
    plat::setDisplayPalette(palette);
    put(0, 0, 0);
    put(319, 199, 255);
    put(10, 5, 0x40);
    plat::present();
    EXPECT_EQ(plat::headless::pixelRgb(0, 0), 0x00FF00u);
    EXPECT_EQ(plat::headless::pixelRgb(319, 199), 0xFF007Fu);
    EXPECT_EQ(plat::headless::pixelRgb(10, 5), 0x40BF20u);
    EXPECT_EQ(plat::headless::pixelRgb(320, 0), 0u);   // outside
    // A palette change after the present does not change the frame already shown.
    palette[0] = 9;
    plat::setDisplayPalette(palette);
    EXPECT_EQ(plat::headless::pixelRgb(0, 0), 0x00FF00u);
    plat::present();
    EXPECT_EQ(plat::headless::pixelRgb(0, 0), 0x09FF00u);
}

TEST_F(Display, DeepFramesShowThroughTheirMasks) {
    ASSERT_TRUE(plat::setDisplayMode(64, 8, 16));
    put(0, 0, 0xF800);
    put(1, 0, 0x07E0);
    put(2, 0, 0x001F);
    put(3, 0, 0x8410);    // half of each channel
    plat::present();
    EXPECT_EQ(plat::headless::pixelRgb(0, 0), 0xFF0000u);
    EXPECT_EQ(plat::headless::pixelRgb(1, 0), 0x00FF00u);
    EXPECT_EQ(plat::headless::pixelRgb(2, 0), 0x0000FFu);
    EXPECT_EQ(plat::headless::pixelRgb(3, 0), 0x848284u);

    ASSERT_TRUE(plat::setDisplayMode(64, 8, 32));
    put(5, 7, 0xFF123456);   // the top byte is not colour
    plat::present();
    EXPECT_EQ(plat::headless::pixelRgb(5, 7), 0x123456u);

    ASSERT_TRUE(plat::setDisplayMode(64, 8, 24));
    put(63, 7, 0xABCDEF);    // three bytes: EF CD AB
    plat::present();
    EXPECT_EQ(plat::headless::pixelRgb(63, 7), 0xABCDEFu);
    const plat::headless::SFrame* f = plat::headless::lastFrame();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->pixels[size_t(7 * f->pitch + 63 * 3)], 0xEF);
}

// A frame written through the primary surface is shown as written; the display surface keeps
// what was drawn into it, and a present without a primary frame shows that again. A skipped
// present keeps the frame shown before.
TEST_F(Display, PrimarySurfaceFramesAreShownAsWritten) {
    ASSERT_TRUE(plat::setDisplayMode(16, 4, 32));
    put(1, 1, 0x112233);   // the display surface
    void* p = nullptr;
    int pitch = 0;
    ASSERT_TRUE(plat::lockPrimarySurface(&p, &pitch));
    ASSERT_GE(pitch, 16 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint32_t value = 0x010203u * uint32_t(x + 16 * y);
            std::memcpy(static_cast<uint8_t*>(p) + y * pitch + x * 4, &value, 4);
        }
    plat::unlockPrimarySurface();
    plat::present();
    EXPECT_EQ(plat::headless::pixelRgb(1, 1), 0x010203u * 17);
    EXPECT_EQ(plat::headless::pixelRgb(15, 3), 0x010203u * 63);
    EXPECT_EQ(plat::headless::lastFrame()->frame, 1u);

    ASSERT_TRUE(plat::lockPrimarySurface(&p, &pitch));
    std::memset(p, 0x7F, size_t(pitch) * 4);
    plat::unlockPrimarySurface();
    plat::present(false);
    EXPECT_EQ(plat::headless::pixelRgb(1, 1), 0x010203u * 17);

    plat::present();
    EXPECT_EQ(plat::headless::pixelRgb(1, 1), 0x112233u);
    EXPECT_EQ(plat::headless::pixelRgb(2, 1), 0u);

    plat::restoreDisplayMode();
    EXPECT_FALSE(plat::lockPrimarySurface(&p, &pitch));
}

// 32-bit pixels packed for a 24-bit display: the first three bytes of each, for row widths
// around the steps of the packing.
TEST_F(Display, RowsPackFromThirtyTwoToTwentyFourBits) {
    for (int width = 0; width <= 21; ++width) {
        std::vector<uint8_t> source(size_t(width) * 4), packed(size_t(width) * 3 + 8, 0xEE);
        for (size_t i = 0; i < source.size(); ++i) source[i] = uint8_t(i * 7 + 1);
        plat::packRow32To24(source.data(), width, packed.data());
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_EQ(packed[size_t(x * 3 + c)], source[size_t(x * 4 + c)])
                    << "width " << width << ", pixel " << x;
        for (size_t i = size_t(width) * 3; i < packed.size(); ++i)
            ASSERT_EQ(packed[i], 0xEE) << "width " << width << ": written past the row";
    }
}

TEST_F(Display, ChannelScaling) {
    EXPECT_EQ(plat::channelValue(0x001F, 0x001F), 255);
    EXPECT_EQ(plat::channelValue(0x0010, 0x001F), 132);   // 16 * 255 / 31, rounded
    EXPECT_EQ(plat::channelValue(0x07E0, 0x07E0), 255);
    EXPECT_EQ(plat::channelValue(0x1234, 0), 0);
    EXPECT_EQ(plat::channelValue(0x80000000u, 0x80000000u), 255);
}

TEST_F(Display, PresentCountsFramesAndSkippedFramesKeepThePicture) {
    EXPECT_EQ(plat::headless::lastFrame(), nullptr);
    EXPECT_EQ(plat::frameCount(), 0u);
    ASSERT_TRUE(plat::setDisplayMode(16, 16, 32));
    put(1, 1, 0x112233);
    plat::present();
    EXPECT_EQ(plat::frameCount(), 1u);
    ASSERT_NE(plat::headless::lastFrame(), nullptr);
    EXPECT_EQ(plat::headless::lastFrame()->frame, 1u);
    put(1, 1, 0x445566);
    plat::present(false);
    plat::idlePass();
    EXPECT_EQ(plat::frameCount(), 3u);
    EXPECT_EQ(plat::headless::lastFrame()->frame, 1u);
    EXPECT_EQ(plat::headless::pixelRgb(1, 1), 0x112233u);
    plat::present();
    EXPECT_EQ(plat::headless::pixelRgb(1, 1), 0x445566u);
    EXPECT_EQ(plat::headless::lastFrame()->frame, 4u);
}

TEST_F(Display, AStillFrameShownAgainIsNeitherCopiedNorFasterThanTheDisplay) {
    ASSERT_TRUE(plat::setDisplayMode(16, 16, 32));
    put(1, 1, 0x112233);
    plat::present();
    put(1, 1, 0x445566); // not shown: presentAgain shows the frame on the screen as it is
    const uint64_t before = plat::counter();
    for (int i = 0; i < 6; ++i) plat::presentAgain();
    const uint64_t ticks = plat::counter() - before;
    EXPECT_EQ(plat::frameCount(), 7u);
    EXPECT_EQ(plat::headless::lastFrame()->frame, 1u);
    EXPECT_EQ(plat::headless::pixelRgb(1, 1), 0x112233u);
    // Five waits of a 60 Hz refresh at least.
    EXPECT_GE(ticks * 60 / plat::counterFrequency(), 5u);
}

TEST_F(Display, HeldFramesAreNoFramesOfTheScript) {
    ASSERT_TRUE(plat::setDisplayMode(16, 16, 32));
    const std::string path = testing::TempDir() + "/held.txt";
    {
        std::FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs("1 char a\n", file);
        std::fclose(file);
    }
    ASSERT_TRUE(plat::headless::loadScript(path.c_str()));
    plat::holdScriptFrames(true);
    plat::holdScriptFrames(true); // holds nest
    plat::present();
    plat::holdScriptFrames(false);
    plat::present();
    EXPECT_EQ(plat::frameCount(), 0u);
    EXPECT_TRUE(drain().empty()) << "frame 1 has not come yet";
    plat::holdScriptFrames(false);
    plat::present();
    EXPECT_EQ(plat::frameCount(), 1u);
    const std::vector<plat::SMessage> messages = drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, plat::eMsgChar);
    EXPECT_EQ(messages[0].param1, uint32_t('a'));
    std::remove(path.c_str());
}

TEST_F(Display, IdlePassSleepsAboutTwentyMilliseconds) {
    uint64_t before = plat::counter();
    plat::idlePass();
    uint64_t ticks = plat::counter() - before;
    EXPECT_GE(ticks * 1000 / plat::counterFrequency(), 20u);
}

} // namespace
