// ui_testutil.h - shared by the 2D drawing tests: a temporary program folder with the headless
// display, art files written into it, a screen mapped onto a test buffer at 8, 16 or 32 bits per
// pixel, golden PNG comparison under tests/data/ui, and small test fonts generated in the
// marker-row layout from the small screen font's glyphs.
//
// Include in exactly one test file per program. A constructor that runs before the ordinary
// static initialisers makes a fresh program folder and exports it as GRIM_HOME; death-test
// children (threadsafe style) inherit it and only the process that made it removes it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "platform/png.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "raster/smallfont.h"
#include "raster/texturecolors.h"

namespace uitest {

inline pid_t& ownerPid() {
    static pid_t pid = 0;
    return pid;
}

inline void removeHome() {
    if (ownerPid() != getpid()) return;
    if (const char* home = std::getenv("GRIM_UI_TEST_HOME")) {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
}

__attribute__((constructor(101))) inline void makeHome() {
    setenv("GRIM_HEADLESS", "1", 1);
    if (std::getenv("GRIM_UI_TEST_HOME")) return;
    char pattern[] = "/tmp/grim-ui-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    setenv("GRIM_UI_TEST_HOME", pattern, 1);
    setenv("GRIM_HOME", pattern, 1);
    std::filesystem::create_directories(std::string(pattern) + "/art");
    ownerPid() = getpid();
    std::atexit(removeHome);
}

class CThreadsafeDeathTests : public testing::Environment {
public:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};
inline testing::Environment* const gThreadsafeDeathTests =
    testing::AddGlobalTestEnvironment(new CThreadsafeDeathTests);

using Bytes = std::vector<uint8_t>;

inline std::string hostFile(const std::string& relative) {
    return std::string(plat::programFolder()) + "/" + relative;
}

inline void writeFile(const std::string& relative, const Bytes& bytes) {
    const std::filesystem::path p = hostFile(relative);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline void writeText(const std::string& relative, const std::string& text) {
    writeFile(relative, Bytes(text.begin(), text.end()));
}

inline Bytes readFile(const std::string& relative) {
    std::ifstream in(hostFile(relative), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string readText(const std::string& relative) {
    const Bytes b = readFile(relative);
    return std::string(b.begin(), b.end());
}

inline bool exists(const std::string& relative) {
    return std::filesystem::exists(hostFile(relative));
}

// A palette whose entries all differ (red = index), index 0 black.
inline Bytes testPalette() {
    Bytes rgb(768);
    for (int i = 0; i < 256; ++i) {
        rgb[size_t(i) * 3] = uint8_t(i);
        rgb[size_t(i) * 3 + 1] = uint8_t((i * 5) & 255);
        rgb[size_t(i) * 3 + 2] = uint8_t((i * 11) & 255);
    }
    return rgb;
}

// index i is grey i.
inline Bytes greyPalette() {
    Bytes rgb(768);
    for (int i = 0; i < 768; ++i) rgb[size_t(i)] = uint8_t(i / 3);
    return rgb;
}

// The screen redirected into a buffer of its own for the life of the object, with the test
// palette in the screen palette and the current texture's tables, the colour tables of its
// depth, the whole buffer as window, full shade level.
class CScreen {
public:
    CScreen(int width, int height, int bitsPerPixel)
        : mWidth(width), mHeight(height), mBits(bitsPerPixel),
          mPixels(size_t(width) * size_t(height) * size_t(bitsPerPixel / 8)) {
        const Bytes palette = testPalette();
        std::copy(palette.begin(), palette.end(), gScreenPalette);
        mapFrameBuffer(mPixels.data(), width, height, bitsPerPixel, 0);
        if (bitsPerPixel == 16) setPixelFormat(0xF800, 0x07E0, 0x001F);
        else setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
        buildPixelTables16();
        buildTextureColorTables(gScreenPalette);
        setWindow(0, 0, width - 1, height - 1);
        setShadeLevel(0xFFFF);   // shade level 255
        gCurrentColor = 0;
    }
    ~CScreen() { unmapFrameBuffer(); }
    CScreen(const CScreen&) = delete;
    CScreen& operator=(const CScreen&) = delete;

    int width() const { return mWidth; }
    int height() const { return mHeight; }

    uint32_t pixel(int x, int y) const {
        const uint8_t* p = mPixels.data() + (size_t(y) * size_t(mWidth) + size_t(x)) * size_t(mBits / 8);
        if (mBits == 8) return p[0];
        if (mBits == 16) return uint32_t(p[0] | p[1] << 8);
        return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
    }
    void setPixel(int x, int y, uint32_t value) {
        uint8_t* p = mPixels.data() + (size_t(y) * size_t(mWidth) + size_t(x)) * size_t(mBits / 8);
        std::memcpy(p, &value, size_t(mBits / 8));
    }
    // The pixel of palette index i at this depth.
    uint32_t pixelOfIndex(int i) const {
        return mBits == 8 ? uint32_t(i) : mBits == 16 ? gColorTable16[i] : gColorTable32[i];
    }
    bool is(int x, int y, int i) const { return pixel(x, y) == pixelOfIndex(i); }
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
    // The frame as 0xRRGGBB (palette at 8 bpp, channels widened at 16 bpp).
    std::vector<uint32_t> rgb() const {
        std::vector<uint32_t> out;
        out.reserve(size_t(mWidth) * size_t(mHeight));
        for (int y = 0; y < mHeight; ++y) {
            for (int x = 0; x < mWidth; ++x) {
                const uint32_t p = pixel(x, y);
                if (mBits == 8) {
                    const uint8_t* c = gScreenPalette + p * 3;
                    out.push_back(uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]);
                } else if (mBits == 16) {
                    const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
                    out.push_back((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2));
                } else {
                    out.push_back(p & 0xFFFFFF);
                }
            }
        }
        return out;
    }

private:
    int mWidth, mHeight, mBits;
    Bytes mPixels;
};

// Compares an image with tests/data/ui/<name>.png pixel for pixel; GRIM_UPDATE_GOLDEN=1 writes
// the golden file instead.
inline void expectGolden(const std::string& name, int width, int height,
                         const std::vector<uint32_t>& rgb) {
    const std::string path = std::string(GRIM_TEST_DATA) + "/ui/" + name + ".png";
    if (const char* update = std::getenv("GRIM_UPDATE_GOLDEN"); update && *update == '1') {
        std::filesystem::create_directories(std::string(GRIM_TEST_DATA) + "/ui");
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
        if (golden[size_t(i)] != rgb[size_t(i)] && differing++ == 0) {
            firstX = i % width;
            firstY = i / width;
        }
    }
    EXPECT_EQ(differing, 0) << path << ": first difference at (" << firstX << ", " << firstY << ")";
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
    auto at = [&](int x, int y) -> uint8_t& { return font.pixels[size_t(y) * size_t(width) + size_t(x)]; };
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
    writeFile("art/" + name, font.pixels);
    std::string act = name.substr(0, name.rfind('.')) + ".act";
    writeFile("art/" + act, font.palette);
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
