// screen_testutil.h - shared by the screen and screen-device tests: a temporary program folder
// with the headless display, a test palette, a screen mapped onto a test buffer, and frames
// turned into 0xRRGGBB images for pixel-for-pixel comparison with golden PNG files.
//
// Including this header gives the program a temporary program folder of its own
// (GRIM_TEST_PROGRAM_FOLDER() of tests/support/testhome.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platform/png.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace screentest {

// The program folder's files as bytes; kept for the tests that do not use testhome's own yet.
using testhome::hostFile;
inline void clearHome() { testhome::clearProgramFolder(); }
inline void writeFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    testhome::writeFile(relative, bytes);
}
inline std::vector<uint8_t> readFile(const std::string& relative) {
    return testhome::readBytes(relative);
}

// A palette whose 256 entries all differ (red = index), index 0 black.
inline std::vector<uint8_t> testPalette() {
    std::vector<uint8_t> rgb(768);
    for (int i = 0; i < 256; ++i) {
        rgb[i * 3] = uint8_t(i);
        rgb[i * 3 + 1] = uint8_t((i * 5) & 255);
        rgb[i * 3 + 2] = uint8_t((i * 11) & 255);
    }
    return rgb;
}

// Channel masks the tests use for each depth.
inline void setTestPixelFormat(int bitsPerPixel) {
    if (bitsPerPixel == 16)
        setPixelFormat(0xF800, 0x07E0, 0x001F);
    else
        setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
}

// The screen redirected into a buffer of its own for the life of the object, with the test
// palette, the colour tables of its depth, a Z buffer and the whole buffer as window.
class CMappedScreen {
public:
    CMappedScreen(int width, int height, int bitsPerPixel)
        : mWidth(width), mHeight(height), mBits(bitsPerPixel),
          mPixels(size_t(width) * size_t(height) * size_t(bitsPerPixel / 8)),
          mDepth(size_t(width) * size_t(height)) {
        const std::vector<uint8_t> palette = testPalette();
        std::copy(palette.begin(), palette.end(), gScreenPalette);
        mapFrameBuffer(mPixels.data(), width, height, bitsPerPixel, 0);
        setTestPixelFormat(bitsPerPixel);
        buildPixelTables16();
        for (int y = 0; y < height; ++y) {
            mSavedZ.push_back(gZRows[y]);
            gZRows[y] = mDepth.data() + size_t(y) * size_t(width);
        }
        setWindow(0, 0, width - 1, height - 1);
        gCurrentColor = 0;
        gTextWrap = 1;
        gTextColor = DEFAULT_TEXT_COLOR;
    }
    ~CMappedScreen() {
        for (int y = 0; y < mHeight; ++y)
            gZRows[y] = mSavedZ[size_t(y)];
        unmapFrameBuffer();
    }
    CMappedScreen(const CMappedScreen&) = delete;
    CMappedScreen& operator=(const CMappedScreen&) = delete;

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    std::vector<uint8_t>& pixels() { return mPixels; }
    uint32_t depth(int x, int y) const { return mDepth[size_t(y) * size_t(mWidth) + size_t(x)]; }

    // The raw pixel value at (x, y).
    uint32_t pixel(int x, int y) const {
        const uint8_t* p = mPixels.data() + (size_t(y) * size_t(mWidth) + size_t(x)) * (mBits / 8);
        switch (mBits) {
        case 8:
            return p[0];
        case 16:
            return uint32_t(p[0] | p[1] << 8);
        default:
            return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
        }
    }
    // The pixel value that colour index i has at this depth.
    uint32_t pixelOfIndex(int i) const {
        return mBits == 8 ? uint32_t(i) : mBits == 16 ? gColorTable16[i] : gColorTable32[i];
    }
    // True when (x, y) holds colour index i.
    bool is(int x, int y, int i) const { return pixel(x, y) == pixelOfIndex(i); }
    int countNonZero() const {
        int n = 0;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                n += pixel(x, y) != 0;
        return n;
    }

    // The frame as 0xRRGGBB: through the palette at 8 bpp, the channels widened at 16 bpp.
    std::vector<uint32_t> rgb() const {
        std::vector<uint32_t> out;
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                const uint32_t p = pixel(x, y);
                if (mBits == 8) {
                    const uint8_t* c = gScreenPalette + p * 3;
                    out.push_back(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
                } else if (mBits == 16) {
                    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                    out.push_back((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 |
                                  (b << 3 | b >> 2));
                } else {
                    out.push_back(p & 0xFFFFFF);
                }
            }
        }
        return out;
    }

private:
    int mWidth, mHeight, mBits;
    std::vector<uint8_t> mPixels;
    std::vector<uint32_t> mDepth;
    std::vector<uint32_t*> mSavedZ;
};

// Compares an image with the golden PNG tests/data/raster/<name>.png pixel for pixel. With
// GRIM_UPDATE_GOLDEN=1 in the environment the golden file is (re)written instead.
inline void expectGolden(const std::string& name, int width, int height,
                         const std::vector<uint32_t>& rgb) {
    const std::string path = std::string(GRIM_TEST_DATA) + "/raster/" + name + ".png";
    if (const char* update = std::getenv("GRIM_UPDATE_GOLDEN"); update && *update == '1') {
        plat::HostString error;
        ASSERT_TRUE(plat::writePng(path.c_str(), width, height, rgb.data(), &error)) << error;
        return;
    }
    int goldenWidth = 0, goldenHeight = 0;
    plat::HostVector<uint32_t> golden;
    plat::HostString error;
    ASSERT_TRUE(plat::readPng(path.c_str(), &goldenWidth, &goldenHeight, golden, &error))
        << path << ": " << error;
    ASSERT_EQ(goldenWidth, width) << path;
    ASSERT_EQ(goldenHeight, height) << path;
    int differing = 0, firstX = -1, firstY = -1;
    for (int i = 0; i < width * height; ++i) {
        if (golden[size_t(i)] != rgb[size_t(i)]) {
            if (differing++ == 0)
                firstX = i % width, firstY = i / width;
        }
    }
    EXPECT_EQ(differing, 0) << path << ": first difference at (" << firstX << ", " << firstY
                            << ")";
}

} // namespace screentest
