// fontgen.cpp - the font bitmaps of the sample folder in the marker-row layout.
#include "sample/fontgen.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sample/glyphs.h"

namespace {

constexpr int FIRST_CODE = 33;
constexpr int LAST_CODE = 255;
constexpr int MARKER = 1;
constexpr int CONSOLE_INK = 254;

// The vertical offset the font loader gives a range of codes (first..last inclusive).
struct SYOffset {
    int first, last, offset;
};

struct SFontDesign {
    const char* file;      // bitmap in art/; the palette has the same name ending in "act"
    int width, height;     // bitmap size in pixels
    int background;        // 0, or 255 for the console font
    bool blended;          // coverage glyphs; otherwise monochrome in one ink
    const char* face;      // DejaVu font file
    int pixelSize;         // pixels per em
    std::vector<SYOffset> offsets;
    int pixelWidth = 0; // pixels per em across, when narrower than pixelSize (0: as high)
};

// The six program fonts: medium (loading and exit screens, in-game text), tiny, theme (menus),
// debug (the editors), console, micro. Sizes and backgrounds are those the font table loads;
// the vertical offsets are those it sets.
//
// The medium font draws the longest fixed lines, centred on the 640-pixel screen: the monitor
// calibration's second page is 110 characters, 23 of them spaces of the font table's 9 pixels.
// A narrow face rendered narrower than high keeps it inside the screen (628 pixels) at a height
// that stays readable; tests/sample/sample_load_test.cpp measures every such text.
// clang-format off
const SFontDesign FONTS[] = {
    {"zyrfont.raw", 310, 430, 0, true, "DejaVuSansCondensed-Bold.ttf", 12,
     {{32, 126, 3}, {192, 223, 1}}, 7},
    {"zyrsmall.raw", 248, 344, 0, true, "DejaVuSans.ttf", 13, {{32, 126, 2}}},
    {"menufont.raw", 250, 575, 0, true, "DejaVuSerif-Bold.ttf", 26,
     {{32, 126, 3}, {192, 223, 0}, {224, 255, 1}}},
    {"fnte_pfd.RAW", 148, 236, 0, true, "DejaVuSans.ttf", 11, {{32, 126, 3}}},
    {"fnte_f.RAW", 148, 236, 255, false, "DejaVuSansMono.ttf", 11, {{32, 126, 3}}},
    {"micro.raw", 148, 236, 0, true, "DejaVuSans.ttf", 9, {{32, 126, 1}}},
};
// clang-format on

int yOffsetOf(const SFontDesign& font, int code) {
    int offset = 0;
    for (const SYOffset& range : font.offsets)
        if (code >= range.first && code <= range.last) offset = range.offset;
    return offset;
}

// One glyph prepared for the bitmap: its column count and its image.
struct SCell {
    int code;
    int width;     // columns of the glyph (its marker run)
    int inkX;      // column of the image's first column inside the glyph
    SGlyphImage image;
};

[[noreturn]] void fail(const SFontDesign& font, const char* what) {
    std::fprintf(stderr, "gensample: %s: %s\n", font.file, what);
    std::exit(1);
}

std::string greyRamp(bool blackBackground255) {
    std::string palette(768, '\0');
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k) palette[size_t(i) * 3 + size_t(k)] = char(i);
    if (blackBackground255)
        for (int k = 0; k < 3; ++k) palette[255 * 3 + size_t(k)] = 0;
    return palette;
}

void makeFont(SampleFiles& files, const SFontDesign& font, const std::string& fontFolder,
              bool report) {
    CFontFace face(fontFolder + "/" + font.face);
    face.setPixelSize(font.pixelSize, font.pixelWidth);
    const bool monochrome = !font.blended;
    const int emptyWidth = std::max(1, face.render(' ', monochrome).advance - 1);

    // Glyph images and widths. The engine adds one pixel of spacing after each glyph, so a
    // glyph is its advance less one pixel wide, or wider where its ink needs it.
    std::vector<SCell> cells;
    for (int code = FIRST_CODE; code <= LAST_CODE; ++code) {
        SCell cell{code, emptyWidth, 0, {}};
        if (const uint32_t unicode = cp1252ToUnicode(code)) {
            cell.image = face.render(unicode, monochrome);
            cell.inkX = std::max(0, cell.image.left);
            const int shift = std::max(0, -cell.image.left);
            cell.width = std::max({1, cell.image.advance - 1 + shift,
                                   cell.inkX + cell.image.width});
        }
        cells.push_back(std::move(cell));
    }

    // Baseline: glyph rows start at the cell's top; each code's baseline sits its vertical
    // offset higher, so that every glyph is drawn on one common baseline.
    int baseline = 0, cellHeight = 1;
    for (const SCell& c : cells)
        if (c.image.rows > 0) baseline = std::max(baseline, c.image.top + yOffsetOf(font, c.code));
    for (const SCell& c : cells)
        if (c.image.rows > 0)
            cellHeight = std::max(cellHeight, baseline - yOffsetOf(font, c.code) - c.image.top +
                                                  c.image.rows);

    // Lines of glyphs, left to right, one background column between glyphs.
    std::vector<int> lineOf(cells.size()), columnOf(cells.size());
    int line = 0, x = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (cells[i].width > font.width) fail(font, "a glyph is wider than the bitmap");
        if (x > 0 && x + cells[i].width > font.width) ++line, x = 0;
        lineOf[i] = line;
        columnOf[i] = x;
        x += cells[i].width + 1;
    }
    const int lines = line + 1;
    const int rowsUsed = lines * (cellHeight + 1) + 1;
    if (rowsUsed > font.height) fail(font, "the glyphs do not fit the bitmap at this size");

    std::vector<uint8_t> bitmap(size_t(font.width) * size_t(font.height), uint8_t(font.background));
    auto pixel = [&](int px, int py) -> uint8_t& {
        return bitmap[size_t(py) * size_t(font.width) + size_t(px)];
    };
    for (size_t i = 0; i < cells.size(); ++i) {
        const SCell& c = cells[i];
        const int top = lineOf[i] * (cellHeight + 1);
        for (int col = 0; col < c.width; ++col) pixel(columnOf[i] + col, top) = MARKER;
        const int firstRow = top + 1 + baseline - yOffsetOf(font, c.code) - c.image.top;
        for (int y = 0; y < c.image.rows; ++y)
            for (int gx = 0; gx < c.image.width; ++gx) {
                const uint8_t coverage =
                    c.image.coverage[size_t(y) * size_t(c.image.width) + size_t(gx)];
                if (coverage == 0) continue;
                uint8_t index;
                if (font.blended)
                    index = uint8_t(std::max(coverage, uint8_t(MARKER + 1)));
                else if (coverage >= 128)
                    index = CONSOLE_INK;
                else
                    continue;
                pixel(columnOf[i] + c.inkX + gx, firstRow + y) = index;
            }
    }
    // The closing marker row.
    for (int col = 0; col < font.width; ++col) pixel(col, rowsUsed - 1) = MARKER;

    std::string name = font.file;
    const std::string paletteName = name.substr(0, name.rfind('.') + 1) + "act";
    addSampleFile(files, "art/" + name, std::string(bitmap.begin(), bitmap.end()));
    addSampleFile(files, "art/" + paletteName, greyRamp(font.background == 255));
    if (report)
        std::printf("%-13s %-22s %2d px: %d glyphs in %d lines of %d rows, %d of %d rows used\n",
                    font.file, font.face, font.pixelSize, int(cells.size()), lines, cellHeight,
                    rowsUsed, font.height);
}

} // namespace

void addFontBitmaps(SampleFiles& files, const std::string& fontFolder, bool report) {
    for (const SFontDesign& font : FONTS) makeFont(files, font, fontFolder, report);
}
