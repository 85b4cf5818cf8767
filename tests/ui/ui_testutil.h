// ui_testutil.h - shared by the 2D drawing tests: the test frame of the screen tests
// (tests/raster/screen_testutil.h, which gives the program a temporary program folder of its
// own) with the 2D drawers' colour tables, an art folder in the program folder, and small test
// fonts generated in the marker-row layout from the small screen font's glyphs. Files of the
// program folder go through tests/support/testhome.h, golden images through
// tests/support/golden.h (under tests/data/ui).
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
#include "raster/smallfont.h"
#include "raster/texturecolors.h"
#include "tests/raster/screen_testutil.h"
#include "tests/support/golden.h"
#include "tests/support/testhome.h"

namespace uitest {

// The program folder starts with its art folder, as a real one does: the savers write there.
__attribute__((constructor(102))) inline void makeArtFolder() {
    std::error_code ignored;
    if (testhome::ownsProgramFolder())
        std::filesystem::create_directories(testhome::hostFile("art"), ignored);
}

using Bytes = std::vector<uint8_t>;

// index i is grey i.
inline Bytes greyPalette() {
    Bytes rgb(768);
    for (int i = 0; i < 768; ++i) rgb[size_t(i)] = uint8_t(i / 3);
    return rgb;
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

// ---------------------------------------------------------------------------------------------
// Test fonts in the marker-row layout
// ---------------------------------------------------------------------------------------------

struct STestFont {
    int width = 0, height = 0;
    Bytes pixels;
    Bytes palette;
};

// Glyphs of the codes first..last from the small screen font (ink width, 11 rows), laid out
// left to right under marker rows of index `marker`, one background column between glyphs,
// lines of 11 rows plus one empty row, a closing marker row; the rest is background. Ink
// pixels take `ink`; with `soft` >= 0 each background pixel right of an ink pixel takes soft
// (an antialiasing level). Returns an empty font when the glyphs do not fit.
inline STestFont makeMarkerFont(int width, int height, int first, int last, int background,
                                int marker, int ink, int soft, const Bytes& palette) {
    STestFont font;
    font.width = width;
    font.height = height;
    font.pixels.assign(size_t(width) * size_t(height), uint8_t(background));
    font.palette = palette;
    auto at = [&](int x, int y) -> uint8_t& {
        return font.pixels[size_t(y) * size_t(width) + size_t(x)];
    };
    int x = 0, markerRow = 0;
    for (int code = first; code <= last; ++code) {
        const SSmallGlyph* g = smallGlyph(code);
        const int w = g ? std::max(1, g->width - 1) : 1;
        if (x + w > width) {
            x = 0;
            markerRow += SMALL_FONT_ROWS + 2;
        }
        if (markerRow + SMALL_FONT_ROWS + 2 >= height) return {};
        for (int c = 0; c < w; ++c) at(x + c, markerRow) = uint8_t(marker);
        for (int r = 0; g && r < SMALL_FONT_ROWS; ++r) {
            for (int c = 0; c < w; ++c) {
                if (g->pixels[r * g->width + c] == 0) continue;
                at(x + c, markerRow + 1 + r) = uint8_t(ink);
                if (soft >= 0 && c + 1 < w && g->pixels[r * g->width + c + 1] == 0)
                    at(x + c + 1, markerRow + 1 + r) = uint8_t(soft);
            }
        }
        x += w + 1;
    }
    markerRow += SMALL_FONT_ROWS + 2;
    for (int c = 0; c < 4; ++c) at(c, markerRow) = uint8_t(marker);
    return font;
}

// Writes art/<name> and art/<name with extension .act>.
inline void writeFont(const std::string& name, const STestFont& font) {
    testhome::writeFile("art/" + name, font.pixels);
    std::string act = name.substr(0, name.rfind('.')) + ".act";
    testhome::writeFile("art/" + act, font.palette);
}

// The blended test font: background 0, marker 1, ink 255 with soft edges of 110, grey ramp.
inline STestFont blendedTestFont() {
    return makeMarkerFont(180, 90, 33, 126, 0, 1, 255, 110, greyPalette());
}

// The unblended test font: background 255, marker 1, ink 60 on a coloured palette.
inline STestFont unblendedTestFont() {
    Bytes palette(768);
    for (int i = 0; i < 256; ++i) {
        palette[size_t(i) * 3] = uint8_t(i);
        palette[size_t(i) * 3 + 1] = uint8_t(255 - i);
        palette[size_t(i) * 3 + 2] = uint8_t((i * 7) & 255);
    }
    return makeMarkerFont(180, 90, 33, 126, 255, 1, 60, 180, palette);
}

} // namespace uitest
