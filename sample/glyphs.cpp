// glyphs.cpp - FreeType rendering of the DejaVu glyphs for the sample content.
#include "sample/glyphs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Turns font outlines into plain 8-bit coverage maps through FreeType. A face is opened once,
// given a size, then asked for single glyphs or whole lines; the chosen size stays in the shared
// face until it is set again. Line rendering builds on the single-glyph path: it first places
// every glyph along a pen, then merges them into one map. Any FreeType error on the way ends the
// process, except a failed kerning lookup, which is ignored.
[[noreturn]] void fail(const std::string& path, const char* what, int code) {
    std::fprintf(stderr, "gensample: %s: %s (FreeType error %d)\n", path.c_str(), what, code);
    std::exit(1);
}

FT_Face face(void* handle) { return static_cast<FT_Face>(handle); }

} // namespace

CFontFace::CFontFace(const std::string& path) : mPath(path) {
    FT_Library library = nullptr;
    if (int error = FT_Init_FreeType(&library)) fail(path, "cannot start FreeType", error);
    mLibrary = library;
    FT_Face opened = nullptr;
    if (int error = FT_New_Face(library, path.c_str(), 0, &opened))
        fail(path, "cannot open the font (is fonts-dejavu-core installed?)", error);
    mFace = opened;
}

CFontFace::~CFontFace() {
    // The face goes first: closing the library also frees its faces, so the reverse order would
    // release this one twice.
    if (mFace) FT_Done_Face(face(mFace));
    if (mLibrary) FT_Done_FreeType(static_cast<FT_Library>(mLibrary));
}

void CFontFace::setPixelSize(int pixels, int widthPixels) {
    if (int error = FT_Set_Pixel_Sizes(face(mFace), FT_UInt(widthPixels), FT_UInt(pixels)))
        fail(mPath, "cannot set the size", error);
}

SGlyphImage CFontFace::render(uint32_t codePoint, bool monochrome) {
    FT_Face f = face(mFace);
    const FT_UInt index = FT_Get_Char_Index(f, codePoint);
    const FT_Int32 flags =
        FT_LOAD_RENDER | (monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    if (int error = FT_Load_Glyph(f, index, flags)) fail(mPath, "cannot render a glyph", error);
    const FT_GlyphSlot slot = f->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    SGlyphImage image;
    // Advances are in 1/64 pixel; adding 32 rounds to the nearest pixel, so 611 gives 643 >> 6 =
    // 10. It is set before the early return so that a missing glyph still moves the pen.
    image.advance = int((slot->advance.x + 32) >> 6);
    if (index == 0) return image;   // not in the font: nothing to draw
    image.left = slot->bitmap_left;
    image.top = slot->bitmap_top;
    image.width = int(bitmap.width);
    image.rows = int(bitmap.rows);
    image.coverage.assign(size_t(image.width) * size_t(image.rows), 0);
    for (int y = 0; y < image.rows; ++y) {
        // Rows are stepped by pitch, not width, since FreeType may pad them.
        const unsigned char* row = bitmap.buffer + std::ptrdiff_t(y) * bitmap.pitch;
        for (int x = 0; x < image.width; ++x) {
            uint8_t value;
            // Monochrome rows pack eight pixels per byte, leftmost in the top bit: x = 10 tests
            // byte 1 with mask 0x20.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                value = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                value = uint8_t(row[x] * 255 / std::max(1, int(bitmap.num_grays) - 1));
            image.coverage[size_t(y) * size_t(image.width) + size_t(x)] = value;
        }
    }
    return image;
}

STextImage CFontFace::renderLine(const std::string& text) {
    FT_Face f = face(mFace);
    struct SPlaced {
        SGlyphImage image;
        int pen;
    };
    std::vector<SPlaced> placed;
    int pen = 0, ascent = 0, descent = 0, right = 0;
    FT_UInt previous = 0;
    // Unsigned bytes keep codes 128 to 255 positive, and these equal the Unicode code points of
    // Latin-1.
    for (unsigned char c : text) {
        const FT_UInt index = FT_Get_Char_Index(f, c);
        if (previous && index && FT_HAS_KERNING(f)) {
            FT_Vector kern;
            if (FT_Get_Kerning(f, previous, index, FT_KERNING_DEFAULT, &kern) == 0)
                pen += int((kern.x + 32) >> 6);
        }
        SGlyphImage image = render(c, false);
        ascent = std::max(ascent, image.top);
        // Rows below the baseline: 12 rows with top 9 reach down 3.
        descent = std::max(descent, image.rows - image.top);
        right = std::max(right, pen + image.left + image.width);
        placed.push_back({image, pen});
        pen += image.advance;
        previous = index;
    }
    STextImage line;
    // A first glyph with left = -2 starts before the pen, so the whole line moves right by 2.
    const int shift = placed.empty() ? 0 : std::max(0, -placed.front().image.left);
    // The pen counts too, so a trailing space keeps its width.
    line.width = std::max(right, pen) + shift;
    line.height = ascent + descent;
    line.baseline = ascent;
    line.coverage.assign(size_t(std::max(line.width, 0)) * size_t(std::max(line.height, 0)), 0);
    for (const SPlaced& p : placed)
        for (int y = 0; y < p.image.rows; ++y)
            for (int x = 0; x < p.image.width; ++x) {
                const int lx = shift + p.pen + p.image.left + x;
                const int ly = ascent - p.image.top + y;
                if (lx < 0 || lx >= line.width || ly < 0 || ly >= line.height) continue;
                uint8_t& dst = line.coverage[size_t(ly) * size_t(line.width) + size_t(lx)];
                // Neighbouring boxes can overlap; taking the maximum stops a glyph's empty corner
                // from erasing the one before it.
                dst =
                    std::max(dst, p.image.coverage[size_t(y) * size_t(p.image.width) + size_t(x)]);
            }
    return line;
}

uint32_t cp1252ToUnicode(int code) {
    static const uint16_t HIGH[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (code < 32 || code == 127 || code > 255) return 0;
    // For example, 0x93 reads entry 19, 0x201C; codes from 0xA0 up match Unicode unchanged.
    if (code >= 0x80 && code < 0xA0) return HIGH[code - 0x80];
    return uint32_t(code);
}
