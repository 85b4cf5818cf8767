// screen_testutil.h - shared by the screen and screen-device tests: a temporary program folder
// with the headless display, a test palette, a screen mapped onto a test buffer, frames turned
// into 0xRRGGBB images for comparison with golden PNG files (tests/support/golden.h), and the
// screen's tables put back when a test that changed them ends.
//
// Including this header gives the program a temporary program folder of its own
// (GRIM_TEST_PROGRAM_FOLDER() of tests/support/testhome.h).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "raster/palette.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"
#include "tests/support/golden.h"
#include "tests/support/testend.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace screentest {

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

// For a test that changes the screen's tables itself (its palettes, the quick map, a display it
// sets up) or makes a palette the current texture's: the screen record (gScreen), the current
// texture palette and the texture colour tables as they are now come back when the test ends
// (testend::dropAfterThisTest), so that no later test of the program meets them. Call it before
// the first change.
inline void restoreScreenAfterThisTest() {
    struct SSaved {
        SScreen screen;
        const uint8_t* texturePalette;
        uint32_t colors32[TEXTURE_COLOR_COUNT];
        uint16_t colors16[TEXTURE_COLOR_COUNT];
    };
    auto saved = std::make_shared<SSaved>();
    saved->screen = gScreen;
    saved->texturePalette = gCurrentTexturePalette;
    std::memcpy(saved->colors32, gTextureColors32, sizeof saved->colors32);
    std::memcpy(saved->colors16, gTextureColors16, sizeof saved->colors16);
    testend::dropAfterThisTest([saved] {
        gScreen = saved->screen;
        gCurrentTexturePalette = saved->texturePalette;
        std::memcpy(gTextureColors32, saved->colors32, sizeof saved->colors32);
        std::memcpy(gTextureColors16, saved->colors16, sizeof saved->colors16);
    });
}

// Channel masks the tests use for each depth.
inline void setTestPixelFormat(int bitsPerPixel) {
    if (bitsPerPixel == 16)
        setPixelFormat(0xF800, 0x07E0, 0x001F);
    else
        setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
}

// The screen redirected into a buffer of its own for the life of the object, with the test
// palette, the test pixel format and the colour tables of its depth, the whole buffer as window
// and colour 0 current. The pixel readers and the 0xRRGGBB frame of every screen test.
class CTestFrame {
public:
    CTestFrame(int width, int height, int bitsPerPixel)
        : mWidth(width), mHeight(height), mBits(bitsPerPixel),
          mPixels(size_t(width) * size_t(height) * size_t(bitsPerPixel / 8)) {
        const std::vector<uint8_t> palette = testPalette();
        std::copy(palette.begin(), palette.end(), gScreen.screenPalette);
        mapFrameBuffer(mPixels.data(), width, height, bitsPerPixel, 0);
        setTestPixelFormat(bitsPerPixel);
        buildPixelTables16();
        setWindow(0, 0, width - 1, height - 1);
        gScreen.currentColor = 0;
    }
    ~CTestFrame() { unmapFrameBuffer(); }
    CTestFrame(const CTestFrame&) = delete;
    CTestFrame& operator=(const CTestFrame&) = delete;

    int width() const { return mWidth; }
    int height() const { return mHeight; }
    std::vector<uint8_t>& pixels() { return mPixels; }

    // The raw pixel value at (x, y).
    uint32_t pixel(int x, int y) const {
        const uint8_t* p = mPixels.data() + offset(x, y);
        if (mBits == 8) return p[0];
        if (mBits == 16) return uint32_t(p[0] | p[1] << 8);
        return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    }
    void setPixel(int x, int y, uint32_t value) {
        uint8_t* p = mPixels.data() + offset(x, y);
        std::memcpy(p, &value, size_t(mBits / 8));
    }
    // The pixel value that colour index i has at this depth.
    uint32_t pixelOfIndex(int i) const {
        return mBits == 8    ? uint32_t(i)
               : mBits == 16 ? gScreen.colorTable16[i]
                             : gScreen.colorTable32[i];
    }
    // True when (x, y) holds colour index i.
    bool is(int x, int y, int i) const { return pixel(x, y) == pixelOfIndex(i); }

    // The frame as 0xRRGGBB: through the palette at 8 bpp, the channels widened at 16 bpp.
    std::vector<uint32_t> rgb() const {
        std::vector<uint32_t> out;
        out.reserve(size_t(mWidth) * size_t(mHeight));
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                const uint32_t p = pixel(x, y);
                if (mBits == 8) {
                    const uint8_t* c = gScreen.screenPalette + p * 3;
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

protected:
    size_t offset(int x, int y) const {
        return (size_t(y) * size_t(mWidth) + size_t(x)) * size_t(mBits / 8);
    }

    int mWidth, mHeight, mBits;
    std::vector<uint8_t> mPixels;
};

// The test frame with a Z buffer of its own and the text settings of the 3D and text tests
// (wrapping on, the default text colour).
class CMappedScreen : public CTestFrame {
public:
    CMappedScreen(int width, int height, int bitsPerPixel)
        : CTestFrame(width, height, bitsPerPixel), mDepth(size_t(width) * size_t(height)) {
        for (int y = 0; y < height; ++y) {
            mSavedZ.push_back(gScreen.zRowTable[y]);
            gScreen.zRowTable[y] = mDepth.data() + size_t(y) * size_t(width);
        }
        gScreen.textWrap = 1;
        gScreen.textColor = DEFAULT_TEXT_COLOR;
    }
    ~CMappedScreen() {
        for (int y = 0; y < mHeight; ++y)
            gScreen.zRowTable[y] = mSavedZ[size_t(y)];
    }

    uint32_t depth(int x, int y) const { return mDepth[size_t(y) * size_t(mWidth) + size_t(x)]; }
    int countNonZero() const {
        int n = 0;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                n += pixel(x, y) != 0;
        return n;
    }

private:
    std::vector<uint32_t> mDepth;
    std::vector<uint32_t*> mSavedZ;
};

} // namespace screentest
