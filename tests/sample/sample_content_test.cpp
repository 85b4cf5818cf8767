// sample_content_test.cpp - the generated sample program folder holds what the program reads
// at start-up and shutdown, in the formats and with the properties the program relies on: the
// settings file, the screen palette, the six font bitmaps in the marker-row layout, the
// full-screen pictures and cursor frames and the message table. Read straight from the build's
// sample folder (nothing here writes to it); sample_load_test reads it through the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

fs::path samplePath(const std::string& relative) { return fs::path(GRIM_TEST_SAMPLE) / relative; }

Bytes readBytes(const std::string& relative) {
    std::ifstream in(samplePath(relative), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string readText(const std::string& relative) {
    const Bytes b = readBytes(relative);
    return std::string(b.begin(), b.end());
}

struct SRgb {
    int r, g, b;
};

SRgb entry(const Bytes& palette, int index) {
    return {palette[size_t(index) * 3], palette[size_t(index) * 3 + 1],
            palette[size_t(index) * 3 + 2]};
}

double luma(SRgb c) { return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b; }

// Weighted colour distance (channels 3 : 4 : 2), in 0..255 channel units.
double distance(SRgb a, SRgb b) {
    return std::sqrt((3.0 * (a.r - b.r) * (a.r - b.r) + 4.0 * (a.g - b.g) * (a.g - b.g) +
                      2.0 * (a.b - b.b) * (a.b - b.b)) / 9.0);
}

// ----- settings -----

TEST(SampleSettings, HoldsEverySectionHeaderAndOnlyTheFirstStartFlag) {
    EXPECT_EQ(readText("system/grimholt.ini"),
              "[Graphics]\nfirstTimeFlag=1\n[Sound]\n[Control]\n[Debug]\n[Editor]\n");
}

// Start-up's memory warnings send the user to README.TXT: the folder holds it, with the two
// requirements that the warnings quote.
TEST(SampleFolder, HasTheReadmeTheMemoryWarningsReferTo) {
    const std::string readme = readText("README.TXT");
    EXPECT_NE(readme.find("at least 64MB of system RAM"), std::string::npos) << readme;
    EXPECT_NE(readme.find("at least 200MB of free swap disk space"), std::string::npos) << readme;
}

TEST(SampleFolder, HasAnEmptyFogFolderForTheQuickMap) {
    ASSERT_TRUE(fs::is_directory(samplePath("fog")));
    EXPECT_TRUE(fs::is_empty(samplePath("fog")));
}

// ----- screen palette -----

class SamplePalette : public testing::Test {
protected:
    Bytes palette = readBytes("art/vga.act");
};

TEST_F(SamplePalette, IsAWholePaletteWithBlackAtIndexZero) {
    ASSERT_EQ(palette.size(), 768u);
    EXPECT_EQ(entry(palette, 0).r + entry(palette, 0).g + entry(palette, 0).b, 0);
}

// The indices the program draws with: small-font text, the exit screen's text, the cursor
// cross, the draw surfaces and the line colours.
const int DRAWN_INDICES[] = {1, 2, 3, 4, 5, 6, 7, 230, 245, 248, 249, 250, 251, 253, 255};

TEST_F(SamplePalette, DrawnIndicesAreVisibleOnBlackAndDistinct) {
    ASSERT_EQ(palette.size(), 768u);
    for (int i : DRAWN_INDICES) EXPECT_GE(luma(entry(palette, i)), 90.0) << "index " << i;
    for (int i : DRAWN_INDICES)
        for (int j : DRAWN_INDICES) {
            if (i < j) {
                EXPECT_GE(distance(entry(palette, i), entry(palette, j)), 40.0) << i << " vs " << j;
            }
        }
}

// The quick map picks among 10..229 by the program's own distance; every true colour must find
// a reasonably near entry there, so the ramps have to span the colour space.
TEST_F(SamplePalette, QuickMapRangeCoversTheColourSpace) {
    ASSERT_EQ(palette.size(), 768u);
    double worst = 0, sum = 0;
    int count = 0;
    for (int r = 0; r < 256; r += 17)
        for (int g = 0; g < 256; g += 17)
            for (int b = 0; b < 256; b += 17) {
                double best = 1e9;
                for (int i = 10; i <= 229; ++i)
                    best = std::min(best, distance({r, g, b}, entry(palette, i)));
                worst = std::max(worst, best);
                sum += best;
                ++count;
            }
    EXPECT_LT(worst, 48.0);
    EXPECT_LT(sum / count, 20.0);
    // Black and white themselves are in reach.
    double nearBlack = 1e9, nearWhite = 1e9;
    for (int i = 10; i <= 229; ++i) {
        nearBlack = std::min(nearBlack, distance({0, 0, 0}, entry(palette, i)));
        nearWhite = std::min(nearWhite, distance({255, 255, 255}, entry(palette, i)));
    }
    EXPECT_LT(nearBlack, 16.0);
    EXPECT_LT(nearWhite, 4.0);
}

// ----- font bitmaps -----

struct SYOffset {
    int first, last, offset;
};

struct SFontCase {
    const char* file;
    const char* palette;
    int width, height, background;
    bool blended;
    std::vector<SYOffset> offsets;   // as the font table sets them
};

// The six program fonts as the font table loads them.
const SFontCase FONTS[] = {
    {"zyrfont.raw", "zyrfont.act", 310, 430, 0, true, {{32, 126, 3}, {192, 223, 1}}},
    {"zyrsmall.raw", "zyrsmall.act", 248, 344, 0, true, {{32, 126, 2}}},
    {"menufont.raw",
     "menufont.act",
     250,
     575,
     0,
     true,
     {{32, 126, 3}, {192, 223, 0}, {224, 255, 1}}},
    {"fnte_pfd.RAW", "fnte_pfd.act", 148, 236, 0, true, {{32, 126, 3}}},
    {"fnte_f.RAW", "fnte_f.act", 148, 236, 255, false, {{32, 126, 3}}},
    {"micro.raw", "micro.act", 148, 236, 0, true, {{32, 126, 1}}},
};

struct SGlyph {
    int x, top, width, height;
};

// The marker-row layout as the loader reads it, with the faults it would not report itself:
// glyph pixels outside every glyph's columns and anything under the closing marker row.
struct SParsedFont {
    int marker = -1;
    std::vector<int> markerRows;
    std::vector<SGlyph> glyphs;        // from code 33
    int strayPixels = 0;               // in glyph rows, under no marker run
    int pixelsBelowClosingRow = 0;
    std::set<int> glyphIndices;        // index values of glyph pixels
};

SParsedFont parseFont(const Bytes& bitmap, int width, int height, int background) {
    SParsedFont f;
    auto at = [&](int x, int y) { return int(bitmap[size_t(y) * size_t(width) + size_t(x)]); };
    for (size_t i = 0; i < size_t(width) * size_t(height) && f.marker < 0; ++i)
        if (bitmap[i] != background) f.marker = bitmap[i];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (at(x, y) == f.marker) {
                f.markerRows.push_back(y);
                break;
            }
    for (size_t r = 0; r + 1 < f.markerRows.size(); ++r) {
        const int row = f.markerRows[r], next = f.markerRows[r + 1];
        std::vector<bool> covered(size_t(width), false);
        for (int x = 0; x < width;) {
            if (at(x, row) != f.marker) {
                ++x;
                continue;
            }
            SGlyph g{x, row + 1, 0, 0};
            while (x < width && at(x, row) == f.marker) covered[size_t(x++)] = true;
            g.width = x - g.x;
            for (int y = row + 1; y < next; ++y)
                for (int gx = g.x; gx < g.x + g.width; ++gx)
                    if (at(gx, y) != background) g.height = y - row;
            f.glyphs.push_back(g);
        }
        for (int y = row + 1; y < next; ++y)
            for (int x = 0; x < width; ++x) {
                if (at(x, y) == background) continue;
                f.glyphIndices.insert(at(x, y));
                if (!covered[size_t(x)]) ++f.strayPixels;
            }
    }
    if (!f.markerRows.empty())
        for (int y = f.markerRows.back() + 1; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (at(x, y) != background) ++f.pixelsBelowClosingRow;
    return f;
}

class SampleFont : public testing::TestWithParam<SFontCase> {};

// One font: the character set in the marker-row layout, a palette that suits the way the font
// is drawn, and one baseline for all letters once the loader's offsets are applied.
TEST_P(SampleFont, HoldsTheCharacterSetInTheMarkerRowLayout) {
    const SFontCase& font = GetParam();
    const Bytes bitmap = readBytes(std::string("art/") + font.file);
    ASSERT_EQ(bitmap.size(), size_t(font.width) * size_t(font.height)) << font.file;
    const SParsedFont parsed = parseFont(bitmap, font.width, font.height, font.background);
    ASSERT_GE(parsed.markerRows.size(), 2u);
    EXPECT_EQ(parsed.markerRows.front(), 0);
    EXPECT_NE(parsed.marker, font.background);
    // Codes 33..255: 223 glyphs, none lost to stray pixels, nothing under the closing row.
    ASSERT_EQ(parsed.glyphs.size(), 223u);
    EXPECT_EQ(parsed.strayPixels, 0);
    EXPECT_EQ(parsed.pixelsBelowClosingRow, 0);
    EXPECT_EQ(parsed.glyphIndices.count(parsed.marker), 0u);
    // Every character that Windows-1252 defines has ink (the no-break space has none).
    const int blank[] = {127, 0x81, 0x8D, 0x8F, 0x90, 0x9D, 0xA0};
    for (int code = 33; code <= 255; ++code) {
        if (std::find(std::begin(blank), std::end(blank), code) != std::end(blank)) continue;
        EXPECT_GT(parsed.glyphs[size_t(code - 33)].height, 0) << font.file << " code " << code;
    }

    // Blended fonts read coverage from each entry's red: a grey ramp, black at index 0. The
    // console font draws one solid, visible ink.
    const Bytes palette = readBytes(std::string("art/") + font.palette);
    ASSERT_EQ(palette.size(), 768u);
    if (font.blended) {
        for (int i = 0; i < 256; ++i) {
            const SRgb c = entry(palette, i);
            EXPECT_TRUE(c.r == i && c.g == i && c.b == i) << font.palette << " index " << i;
        }
        EXPECT_GT(parsed.glyphIndices.size(), 32u);   // anti-aliased
    } else {
        ASSERT_EQ(parsed.glyphIndices.size(), 1u);
        EXPECT_GE(luma(entry(palette, *parsed.glyphIndices.begin())), 200.0);
    }

    // Letters without descenders end on one baseline: plain, accented capitals and accented
    // small letters alike.
    auto bottom = [&](int code) {
        int offset = 0;
        for (const SYOffset& r : font.offsets)
            if (code >= r.first && code <= r.last) offset = r.offset;
        return parsed.glyphs[size_t(code - 33)].height + offset;
    };
    const int reference = bottom('X');
    for (int code :
         {int('A'), int('H'), int('a'), int('x'), int('M'), 0xC0, 0xC9, 0xD6, 0xE0, 0xE9, 0xF6})
        EXPECT_EQ(bottom(code), reference) << font.file << " code " << code;
    EXPECT_GT(bottom('g'), reference);   // descenders reach below
}

INSTANTIATE_TEST_SUITE_P(Fonts, SampleFont, testing::ValuesIn(FONTS),
                         [](const testing::TestParamInfo<SFontCase>& info) {
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });

// ----- pictures and cursor frames -----

struct SPictureCase {
    std::string name;
    int width, height;
    bool withOpacity;
};

std::vector<SPictureCase> pictureCases() {
    std::vector<SPictureCase> cases;
    for (const char* name : {"fangs", "load1", "load2", "load3", "load4", "brightness"})
        cases.push_back({name, 640, 480, false});
    for (int i = 1; i <= 8; ++i) cases.push_back({"crsr" + std::to_string(i), 54, 55, true});
    for (int i = 1; i <= 7; ++i) cases.push_back({"flame" + std::to_string(i), 54, 55, false});
    for (int i = 1; i <= 7; ++i) cases.push_back({"crsrskll" + std::to_string(i), 54, 55, true});
    return cases;
}

// Every picture has its indices and palette, and an opacity file exactly where black must stay
// opaque (the cursor's outlines); each is drawn, not a flat fill.
TEST(SamplePictures, HaveIndicesPaletteAndOpacityWhereBlackStaysOpaque) {
    for (const SPictureCase& c : pictureCases()) {
        SCOPED_TRACE(c.name);
        const Bytes raw = readBytes("art/" + c.name + ".raw");
        const Bytes act = readBytes("art/" + c.name + ".act");
        ASSERT_EQ(raw.size(), size_t(c.width) * size_t(c.height));
        ASSERT_EQ(act.size(), 768u);
        EXPECT_EQ(fs::exists(samplePath("art/" + c.name + ".opa")), c.withOpacity);
        if (c.withOpacity) {
            EXPECT_EQ(readBytes("art/" + c.name + ".opa").size(), raw.size());
        }
        const std::set<uint8_t> used(raw.begin(), raw.end());
        EXPECT_GE(used.size(), 16u);
    }
}

// The pointer's tip is the cursor's hot spot at (13, 12): opaque there, clear in the corner.
TEST(SampleCursor, PointerTipSitsOnTheHotSpot) {
    const Bytes opacity = readBytes("art/crsr1.opa");
    ASSERT_EQ(opacity.size(), 54u * 55u);
    EXPECT_GE(opacity[12 * 54 + 13], 200);
    EXPECT_EQ(opacity[0], 0);
    EXPECT_EQ(opacity[54 * 55 - 1], 0);
}

double averageLuma(const std::string& name, int left, int top, int right, int bottom) {
    const Bytes raw = readBytes("art/" + name + ".raw");
    const Bytes act = readBytes("art/" + name + ".act");
    double sum = 0;
    int count = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x, ++count)
            sum += luma(entry(act, raw[size_t(y) * 640 + size_t(x)]));
    return count ? sum / count : 0;
}

// The exit screen writes light text centred at y = 220 and near the bottom: the pictures stay
// dark enough there for it to read.
TEST(SampleExitPictures, StayDarkWhereTheExitScreenWrites) {
    for (const char* name : {"load1", "load2", "load3", "load4"}) {
        EXPECT_LT(averageLuma(name, 120, 220, 520, 245), 100.0) << name;
        EXPECT_LT(averageLuma(name, 40, 420, 600, 475), 70.0) << name;
    }
}

// The calibration chart keeps its grey levels exactly: its palette is the grey ramp and its
// near-black squares hold the levels 2 to 32.
TEST(SampleBrightness, KeepsExactGreyLevels) {
    const Bytes act = readBytes("art/brightness.act");
    ASSERT_EQ(act.size(), 768u);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(entry(act, i).g, i);
    const Bytes raw = readBytes("art/brightness.raw");
    ASSERT_EQ(raw.size(), 640u * 480u);
    std::set<uint8_t> levels(raw.begin(), raw.end());
    for (int level : {2, 4, 8, 16, 32, 253}) EXPECT_EQ(levels.count(uint8_t(level)), 1u) << level;
}

// ----- message table -----

TEST(SampleMessageTable, HasVersionZeroAndBitmapFonts) {
    const std::string text = readText("msglist.txt");
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "0");
    EXPECT_EQ(lines[3], "0");
    EXPECT_EQ(lines[5].front(), '"');
    EXPECT_EQ(lines[5].back(), '"');
    for (size_t i = 6; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        // "English", "translation"
        const size_t middle = lines[i].find("\", \"");
        EXPECT_TRUE(lines[i].front() == '"' && lines[i].back() == '"' &&
                    middle != std::string::npos)
            << lines[i];
        EXPECT_EQ(std::count(lines[i].begin(), lines[i].end(), '"'), 4) << lines[i];
    }
}

} // namespace
