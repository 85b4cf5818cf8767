// ui_testutil.h - shared by the 2D drawing tests: the test frame of the screen tests
// (tests/raster/screen_testutil.h, which gives the program a temporary program folder of its
// own) with the 2D drawers' colour tables, an art folder in the program folder, and the small
// test fonts of tests/ui/testfont.h. Files of the program folder go through
// tests/support/testhome.h, golden images through tests/support/golden.h (under tests/data/ui).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "raster/texturecolors.h"
#include "tests/raster/screen_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"
#include "tests/ui/testfont.h"

namespace uitest {

// The program folder starts with its art folder, as a real one does: the savers write there.
__attribute__((constructor(102))) inline void makeArtFolder() {
    std::error_code ignored;
    if (testhome::ownsProgramFolder())
        std::filesystem::create_directories(testhome::hostFile("art"), ignored);
}

// The test frame of the screen tests with the current texture's colour tables built from the
// test palette and full shade level, and the helpers of the 2D drawing tests.
class CScreen : public screentest::CTestFrame {
public:
    CScreen(int width, int height, int bitsPerPixel) : CTestFrame(width, height, bitsPerPixel) {
        buildTextureColorTables(gScreen.screenPalette);
        setShadeLevel(0xFFFF);   // shade level 255
    }

    void fill(uint32_t value) {
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) setPixel(x, y, value);
    }
    // Pixels that differ from value.
    int countNot(uint32_t value) const {
        int n = 0;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x) n += pixel(x, y) != value;
        return n;
    }
    // Inclusive bounding box of the pixels that differ from value: {left, top, right, bottom},
    // or {-1, -1, -1, -1} when none does.
    std::vector<int> boundsNot(uint32_t value) const {
        int l = mWidth, t = mHeight, r = -1, b = -1;
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                if (pixel(x, y) != value) {
                    l = std::min(l, x);
                    t = std::min(t, y);
                    r = std::max(r, x);
                    b = std::max(b, y);
                }
        if (r < 0) return {-1, -1, -1, -1};
        return {l, t, r, b};
    }
};

} // namespace uitest
