// testfont.h - shared by the tests and benchmarks that draw text: small test fonts generated in
// the marker-row layout from the small screen font's glyphs, and the grey palette. Free of
// GoogleTest, so that a benchmark may include it; fonts are written through
// tests/support/testhome.h into the program folder's art folder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/smallfont.h"
#include "tests/support/testhome.h"

namespace uitest {

using Bytes = std::vector<uint8_t>;

// index i is grey i.
inline Bytes greyPalette() {
    Bytes rgb(768);
    for (int i = 0; i < 768; ++i) rgb[size_t(i)] = uint8_t(i / 3);
    return rgb;
}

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
