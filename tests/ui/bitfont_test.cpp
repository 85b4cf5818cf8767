// bitfont_test.cpp - bitmap fonts: glyphs cut by marker rows, the fatal texts of loading, text
// layout and measurement of multi-line strings, clipping, colour modes at 8, 16 and 32 bits per
// pixel, the OS-font delegate, wrapping, descriptions, and golden images of text in a blended
// and an unblended test font.
#include "tests/ui/ui_testutil.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/osfont.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "ui/bitfont.h"

namespace {

using testing::HasSubstr;
using uitest::Bytes;
using uitest::CScreen;
using uitest::STestFont;

// A tiny hand-made font bitmap: rows of text, '.' background 0, 'M' marker 9, digits ink.
STestFont drawnFont(const std::vector<std::string>& rows) {
    STestFont f;
    f.width = int(rows[0].size());
    f.height = int(rows.size());
    for (const std::string& row : rows)
        for (char c : row) f.pixels.push_back(c == '.' ? 0 : c == 'M' ? 9 : uint8_t(c - '0'));
    f.palette = uitest::greyPalette();
    return f;
}

class BitFontTest : public testing::Test {
protected:
    void SetUp() override {
        uitest::writeFont("blend.raw", uitest::blendedTestFont());
        uitest::writeFont("solid.raw", uitest::unblendedTestFont());
    }
    // A font loaded from blend.raw (background 0) or solid.raw (background 255).
    static void loadBlended(CBitFont& font) { font.load("blend.raw", 180, 90, 0); }
    static void loadSolid(CBitFont& font) { font.load("solid.raw", 180, 90, 255); }
};

TEST_F(BitFontTest, FreshFontHasTheInitialSettings) {
    CBitFont font;
    EXPECT_EQ(font.bitmapCount, 0);
    EXPECT_EQ(font.glyphWidth[' '], 8);
    EXPECT_EQ(font.charSpacing, 1);
    EXPECT_EQ(font.lineSpacing, 2);
    EXPECT_EQ(font.shadowX, 2);
    EXPECT_EQ(font.shadowY, 1);
    EXPECT_EQ(font.partialClip, 0);
    EXPECT_EQ(font.blend, 0);
    EXPECT_EQ(font.glyphPixels['A'], nullptr);
}

TEST_F(BitFontTest, MarkerRunsCutGlyphsWithTheirHeights) {
    // Two marker rows (glyphs 33, 34, 35), the closing marker row, and a glyph under it that is
    // ignored. Glyph 33 has an empty row on top and an empty row below (trimmed); glyph 35's
    // marker run reaches the right edge.
    uitest::writeFont("cut.raw", drawnFont({
                                     "MM.MMM..MM",
                                     "......5...",
                                     "77.....5.6",
                                     "7..55.....",
                                     "..........",
                                     "MMMM......",
                                     "..........",
                                     "M.........",
                                     "7.........",
                                 }));
    CBitFont font;
    font.load("cut.raw", 10, 9, 0);
    EXPECT_EQ(font.bitmapCount, 1);
    EXPECT_STREQ(font.bitmapName[0], "CUT.RAW");
    EXPECT_EQ(font.glyphWidth[33], 2);
    EXPECT_EQ(font.glyphHeight[33], 3);       // row 1 is empty but stays; row 4 is trimmed
    EXPECT_EQ(font.glyphWidth[34], 3);
    EXPECT_EQ(font.glyphHeight[34], 3);
    EXPECT_EQ(font.glyphWidth[35], 2);        // columns 8..9, to the right edge
    EXPECT_EQ(font.glyphHeight[35], 2);
    EXPECT_EQ(font.glyphWidth[36], 4);        // the second marker row
    EXPECT_EQ(font.glyphHeight[36], 0);       // nothing before the closing marker row
    EXPECT_EQ(font.glyphPixels[37], nullptr); // under the last marker row: ignored
    EXPECT_EQ(font.glyphPixels[33], font.bitmapPixels[0] + 10);
    EXPECT_EQ(font.maxWidth, 4);
    EXPECT_EQ(font.maxHeight, 3);
    EXPECT_EQ(font.lineHeight, 3);
}

TEST_F(BitFontTest, OneMarkerRowLoadsNoGlyphs) {
    uitest::writeFont("one.raw", drawnFont({"MM.MM", "77.55", "7...5"}));
    CBitFont font;
    font.load("one.raw", 5, 3, 0);
    for (int code = 0; code < 256; ++code) EXPECT_EQ(font.glyphPixels[code], nullptr) << code;
    EXPECT_EQ(font.lineHeight, 0);
}

TEST_F(BitFontTest, LoadingFailuresStopWithTheirTexts) {
    uitest::writeFont("empty.raw", drawnFont({"....", "....", "...."}));
    testhome::writeFile("art/short.raw", Bytes(10, 0));
    // 224 one-pixel glyphs from 33 pass code 255.
    std::string markers;
    for (int i = 0; i < 224; ++i) markers += "M.";
    uitest::writeFont("many.raw", drawnFont({markers, std::string(markers.size(), '.'), markers}));
    struct SCase {
        const char* name;
        int width, height;
        const char* message;
    };
    const SCase cases[] = {
        {"empty.raw", 4, 3, "No character markers found in font file (EMPTY.RAW)."},
        {"short.raw", 4, 3, "Invalid font file size (short.raw)."},
        {"missing.raw", 4, 3, "Invalid font file size (missing.raw)."},
        {"many.raw", int(markers.size()), 3, "Too many chars: fontfile MANY.RAW, chars 224"},
    };
    for (const SCase& c : cases) {
        EXPECT_EXIT(
            {
                CBitFont font;
                font.load(c.name, c.width, c.height, 0);
            },
            testing::ExitedWithCode(1), HasSubstr(c.message))
            << c.name;
    }
    EXPECT_EXIT(
        {
            CBitFont font;
            for (int i = 0; i < 5; ++i) font.loadBitmap("blend.raw", 180, 90, 33);
        },
        testing::ExitedWithCode(1), HasSubstr("Too many bitmaps"));
}

TEST_F(BitFontTest, PaletteFileReadsByteByByte) {
    // A palette file of 6 bytes: the rest of the palette reads as 255; no file leaves it as it was.
    uitest::writeFont("pal.raw", drawnFont({"MM", "77", "MM"}));
    testhome::writeFile("art/pal.act", {10, 20, 30, 40, 50, 60});
    CBitFont font;
    font.load("pal.raw", 2, 3, 0);
    EXPECT_EQ(font.bitmapPalette[0][0], 10);
    EXPECT_EQ(font.bitmapPalette[0][5], 60);
    EXPECT_EQ(font.bitmapPalette[0][6], 255);
    EXPECT_EQ(font.bitmapPalette[0][767], 255);
    std::remove(testhome::hostFile("art/pal.act").c_str());
    font.loadBitmap("pal.raw", 2, 3, 40);
    EXPECT_EQ(font.bitmapPalette[1][0], 0);
    EXPECT_EQ(font.glyphBitmap[40], 1);
}

TEST_F(BitFontTest, TextWidthAndHeightOfMultiLineStrings) {
    CBitFont font;
    loadBlended(font);
    const int wA = font.glyphWidth['A'], wB = font.glyphWidth['B'], cs = font.charSpacing;
    const int lh = font.lineHeight, ls = font.lineSpacing;
    ASSERT_GT(wA, 0);
    ASSERT_GT(lh, 0);
    struct SCase {
        const char* text;
        int width, height;
    };
    const SCase cases[] = {
        {"", 0, 0},
        {"A", wA, font.getCharBottom('A')},
        {"AB", wA + cs + wB, std::max(font.getCharBottom('A'), font.getCharBottom('B'))},
        {"A\nBB", 2 * wB + cs, lh + (lh + ls)},     // the widest line
        {"A\r\nB", wA + cs, lh + (lh + ls)},        // the '\r' counts its spacing
        {"A\r", wA + cs, font.getCharBottom('A')},
        {"A\n", wA, 2 * lh + ls},
        {"\n\n", 0, lh + 2 * (lh + ls)},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(font.getTextWidth(c.text), c.width) << c.text;
        EXPECT_EQ(font.getTextHeight(c.text), c.height) << c.text;
    }
}

TEST_F(BitFontTest, CarriageReturnLineFeedDrawsTheSecondLineAtTheStart) {
    CScreen screen(80, 40, 8);
    CBitFont font;
    loadBlended(font);
    EXPECT_EQ(font.drawText("A\r\nB", 5, 3, -1, -1), font.glyphWidth['B'] + font.charSpacing);
    const std::vector<uint32_t> drawn = screen.rgb();

    screen.fill(0);
    font.drawText("A", 5, 3, -1, -1);
    font.drawText("B", 5, 3 + font.lineHeight + font.lineSpacing, -1, -1);
    EXPECT_EQ(screen.rgb(), drawn);
}

TEST_F(BitFontTest, ClippingWholeOrPartialAndTheAdvance) {
    CScreen screen(40, 30, 8);
    CBitFont font;
    loadBlended(font);
    const int w = font.glyphWidth['H'], advance = w + font.charSpacing;
    setWindow(10, 0, 39, 29);
    // One pixel outside the window on the left: skipped, the advance still counts.
    EXPECT_EQ(font.drawChar('H', 9, 5, 200, -1), advance);
    EXPECT_EQ(screen.countNot(0), 0);
    font.setPartialClip(1);
    EXPECT_EQ(font.drawChar('H', 9, 5, 200, -1), advance);
    const std::vector<int> box = screen.boundsNot(0);
    EXPECT_EQ(box[0], 10);
    EXPECT_EQ(screen.countNot(0) > 0, true);
    // Wholly outside draws nothing even when cut.
    screen.fill(0);
    EXPECT_EQ(font.drawChar('H', -20, 5, 200, -1), advance);
    EXPECT_EQ(screen.countNot(0), 0);
    EXPECT_EQ(font.drawChar(300, 0, 0, 200, -1), 0);
    EXPECT_EQ(font.drawChar(-1, 0, 0, 200, -1), 0);
    EXPECT_EQ(font.drawChar(' ', 0, 0, 200, -1), 8 + font.charSpacing);
}

TEST_F(BitFontTest, EightBitColourModes) {
    CScreen screen(40, 20, 8);
    CBitFont font;
    loadSolid(font);   // background 255, ink 60 and 180
    auto colours = [&](int colour) {
        screen.fill(7);
        font.drawChar('O', 2, 2, colour, -1);
        std::vector<uint32_t> seen;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x)
                if (screen.pixel(x, y) != 7 &&
                    std::find(seen.begin(), seen.end(), screen.pixel(x, y)) == seen.end())
                    seen.push_back(screen.pixel(x, y));
        std::sort(seen.begin(), seen.end());
        return seen;
    };
    EXPECT_EQ(colours(-1), (std::vector<uint32_t>{60, 180}));   // the bitmap's indices
    EXPECT_EQ(colours(-2), (std::vector<uint32_t>{0}));
    CBitFont::setColorIndex(0x1234C8);
    EXPECT_EQ(colours(-3), (std::vector<uint32_t>{0xC8}));
    EXPECT_EQ(colours(77), (std::vector<uint32_t>{77}));
}

TEST_F(BitFontTest, ShadowIsDrawnFirstAtItsOffset) {
    CScreen screen(40, 20, 8);
    CBitFont font;
    loadSolid(font);
    font.drawChar('I', 5, 2, 40, 90);
    const std::vector<int> ink = {};
    // The shadow's right-most column lies shadowX beyond the glyph's.
    int glyphRight = -1, shadowRight = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            if (screen.pixel(x, y) == 40) glyphRight = std::max(glyphRight, x);
            if (screen.pixel(x, y) == 90) shadowRight = std::max(shadowRight, x);
        }
    EXPECT_EQ(shadowRight, glyphRight + font.shadowX);
}

TEST_F(BitFontTest, GlyphOffsetsMoveGlyphsDown) {
    CBitFont font;
    loadBlended(font);
    font.setCharYOffset(3, 'A', -129);
    EXPECT_EQ(font.getCharYOffset('A'), 3);
    EXPECT_EQ(font.getCharYOffset('B'), 0);
    font.setCharYOffset(2, -50, 1000);
    EXPECT_EQ(font.getCharYOffset(0), 2);
    EXPECT_EQ(font.getCharYOffset(255), 2);
    EXPECT_EQ(font.getCharBottom('A'), font.glyphHeight['A'] + 2);

    CScreen screen(30, 30, 8);
    font.setCharYOffset(0, 0, 255);
    font.drawChar('A', 0, 0, 5, -1);
    const int top = screen.boundsNot(0)[1];
    screen.fill(0);
    font.setCharYOffset(4, 'A', -129);
    font.drawChar('A', 0, 0, 5, -1);
    EXPECT_EQ(screen.boundsNot(0)[1], top + 4);
}

TEST_F(BitFontTest, BlendingMixesByCoverageAndShade) {
    for (int bits : {16, 32}) {
        CScreen screen(30, 20, bits);
        CBitFont font;
        loadBlended(font);
        font.enableBlending();
        font.remapPalette();
        const uint32_t back = screen.pixelOfIndex(100);
        screen.fill(back);
        font.drawChar('H', 2, 2, 200, -1);
        // Full coverage (ink 255) writes the colour (up to the >> 8 of the mix); the soft
        // level 110 mixes; background 0 leaves the pixel.
        bool sawMix = false;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const uint32_t p = screen.pixel(x, y);
                if (p != back && p != screen.pixelOfIndex(200)) sawMix = true;
            }
        EXPECT_TRUE(sawMix) << bits;
        // Shade level 0: nothing at 16 bpp; at 32 bpp the mix keeps 255/256 of the screen.
        screen.fill(back);
        setShadeLevel(0);
        font.drawChar('H', 2, 2, 200, -1);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                const uint32_t p = screen.pixel(x, y);
                if (bits == 16) {
                    EXPECT_EQ(p, back);
                } else if (p != back) {
                    for (int shift = 0; shift < 32; shift += 8)
                        EXPECT_EQ((p >> shift) & 0xFF, (((back >> shift) & 0xFF) * 255) >> 8);
                }
            }
        setShadeLevel(0xFFFF);
    }
}

TEST_F(BitFontTest, ThirtyTwoBitBlendArithmetic) {
    CScreen screen(4, 4, 32);
    uitest::writeFont("dot.raw", drawnFont({"M", "4", "M"}));
    Bytes palette(768, 0);
    palette[4 * 3] = 128;      // coverage 128 in red, 64 in green, 0 in blue
    palette[4 * 3 + 1] = 64;
    testhome::writeFile("art/dot.act", palette);
    CBitFont font;
    font.load("dot.raw", 1, 3, 0);
    font.enableBlending();
    screen.setPixel(0, 0, 0x00102030);
    font.drawChar('!', 0, 0, -1, -1);   // own colour: the palette entry itself
    // Coverage per channel (palette x 255) >> 8: red 127, green 63, blue 0; then
    // (colour x coverage + screen x (255 - coverage)) >> 8.
    const uint32_t red = (128 * 127 + 0x10 * 128) >> 8, green = (64 * 63 + 0x20 * 192) >> 8;
    EXPECT_EQ(screen.pixel(0, 0), red << 16 | green << 8 | ((0x30 * 255) >> 8));
}

// An OS font that draws a marker pixel per line and hands lines starting with '#' back.
class CFakeOSFont : public COSFont {
public:
    std::vector<std::string> lines;
    int drawText(const char* text, int x, int y, int, int) override {
        lines.push_back(text);
        if (text[0] == '#') return -1;
        lastX = x;
        lastY = y;
        return 0;
    }
    int getTextWidth(const char* text) override { return int(std::strlen(text)) * 10; }
    int getTextHeight(const char*) override { return 17; }
    int lastX = 0, lastY = 0;
};

TEST_F(BitFontTest, OsFontDrawsWholeLinesAndMeasures) {
    CScreen screen(80, 60, 32);
    CBitFont font;
    loadBlended(font);
    CFakeOSFont os;
    font.osFont = &os;
    font.useOSFont = 1;
    font.drawText("ab\n#A\ncd", 3, 4, 200, -1);
    EXPECT_EQ(os.lines, (std::vector<std::string>{"ab", "#A", "cd"}));
    EXPECT_EQ(os.lastY, 4 + 2 * (font.lineHeight + font.lineSpacing));
    EXPECT_GT(screen.countNot(0), 0);   // the '#' line fell back to the glyphs
    EXPECT_EQ(font.getTextWidth("abc\nd"), 30);
    EXPECT_EQ(font.getTextHeight("abc"), 17);
    EXPECT_EQ(font.getTextHeight("a\nb"), font.lineHeight * 2 + font.lineSpacing);

    EXPECT_EXIT(
        {
            font.osFont = nullptr;
            font.drawText("x", 0, 0, 1, -1);
        },
        testing::ExitedWithCode(1),
        HasSubstr("CBitFont::drawText - OSFont not set before DrawText called"));
    font.osFont = nullptr;
    font.useOSFont = 0;
}

TEST_F(BitFontTest, WrapTextBreaksAtBlanksOrInsideLongWords) {
    CBitFont font;
    loadBlended(font);
    const int w = font.getTextWidth("two words");
    char lines[4][32];
    struct SCase {
        const char* text;
        int maxWidth;
        std::vector<std::string> expected;
    };
    const SCase cases[] = {
        {"two words", w, {"two words"}},
        {"two words", w - 1, {"two words"}}, // the last character is never measured
        {"one two three", font.getTextWidth("one two"), {"one two", "three"}},
        {"  lead\ntwo  \n\nend", 1000, {"lead", "two", "", "end"}},
        {"abcdefghijklmnopqrstuvwxyzabcdefghij",
         1000,
         {"abcdefghijklmnopqrstuvwxyzabcde", "fghij"}},
    };
    for (const SCase& c : cases) {
        const int n = font.wrapText(c.text, &lines[0][0], 4, 32, c.maxWidth);
        std::vector<std::string> got;
        for (int i = 0; i < n; ++i) got.emplace_back(lines[i]);
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // A word too wide for the width is cut after the character that made it too wide.
    const int wAB = font.getTextWidth("AB");
    const int n = font.wrapText("ABCD", &lines[0][0], 4, 32, wAB - 1);
    ASSERT_GE(n, 2);
    EXPECT_STREQ(lines[0], "AB");
    EXPECT_EQ(font.wrapText(nullptr, &lines[0][0], 4, 32, 100), 0);
    EXPECT_EQ(font.wrapText("a b c d e f", &lines[0][0], 2, 32, 1), 2);   // at most maxLines
}

TEST_F(BitFontTest, DescriptionLoadsAndSetsItsValues) {
    testhome::writeFile("art/blend.txt",
                      "Bitmap\nblend.raw\nSize\n180,90\nRange\n32,255\nBackground\n0\n"
                      "Space\n6\nShadow\n3,2\n");
    testhome::writeFile(
        "art/offset.txt",
        "Bitmap\r\nblend.raw\r\nSize\r\n180,90\r\nRange\r\n40,255\r\nBackground\r\n0\r\n"
        "Space\r\n5\r\nShadow\r\n1,1\r\n");
    testhome::writeFile("art/broken.txt", "Bitmap\nblend.raw\nSize\nbig\n");
    testhome::writeFile("art/outside.txt",
                      "Bitmap\n..\\blend.raw\nSize\n180,90\nRange\n32,255\nBackground\n0\n"
                      "Space\n6\nShadow\n3,2\n");
    CBitFont font;
    font.loadDescription("blend.txt");
    EXPECT_EQ(font.glyphWidth[' '], 6);
    EXPECT_EQ(font.shadowX, 3);
    EXPECT_EQ(font.shadowY, 2);
    const int widthOfBang = font.glyphWidth['!'];
    font.loadDescription("offset.txt");
    EXPECT_EQ(font.glyphWidth[40], widthOfBang);   // the first glyph now has code 40
    EXPECT_EQ(font.glyphWidth[' '], 5);
    font.loadDescription("nothing.txt");           // missing: nothing changes
    EXPECT_EQ(font.glyphWidth[' '], 5);
    EXPECT_EXIT(font.loadDescription("broken.txt"), testing::ExitedWithCode(1),
                HasSubstr("Error reading font description (broken.txt)."));
    EXPECT_EXIT(font.loadDescription("outside.txt"), testing::ExitedWithCode(1),
                HasSubstr("Error reading font description (outside.txt)."));
}

// A description may set a space width of 0..255 and shadow offsets of -16..16; anything else
// stops with the description's text and a reason naming the value.
TEST_F(BitFontTest, DescriptionValuesOutsideTheirBoundsAreFatal) {
    struct SCase {
        const char* space;
        const char* shadow;
        const char* reason; // empty: the description loads
    };
    const SCase cases[] = {
        {"2147483609", "2,1", "line 10: the space width 2147483609 lies outside 0 to 255"},
        {"256", "2,1", "the space width 256"},
        {"-1", "2,1", "the space width -1"},
        {"8", "17,1", "line 12: the shadow offset 17,1 lies outside -16 to 16"},
        {"8", "2,-17", "the shadow offset 2,-17"},
        {"8", "-2147483648,1", "the shadow offset -2147483648,1"},
        {"255", "-16,16", ""},
        {"0", "16,-16", ""},
    };
    for (const SCase& c : cases) {
        testhome::writeFile("art/bounds.txt", std::string("Bitmap\nblend.raw\nSize\n180,90\n") +
                                                  "Range\n32,255\nBackground\n0\nSpace\n" +
                                                  c.space + "\nShadow\n" + c.shadow + "\n");
        CBitFont font;
        if (!*c.reason) {
            font.loadDescription("bounds.txt");
            EXPECT_EQ(font.glyphWidth[' '], std::atoi(c.space)) << c.space;
            continue;
        }
        EXPECT_EXIT(font.loadDescription("bounds.txt"), testing::ExitedWithCode(1),
                    testing::AllOf(HasSubstr("art\\bounds.txt: "), HasSubstr(c.reason),
                                   HasSubstr("Error reading font description (bounds.txt).")))
            << c.space << " " << c.shadow;
    }
}

// Pen positions far out, huge spacings and offsets never wrap around into the frame: nothing
// is drawn outside the clip window (the sanitizer sees any write past the frame) and the
// measures saturate instead of turning negative.
TEST_F(BitFontTest, PositionsAndWidthsDoNotOverflow) {
    for (int bits : {8, 32}) {
        CScreen screen(64, 32, bits);
        CBitFont font;
        loadBlended(font);
        for (int partial : {0, 1}) {
            font.setPartialClip(partial);
            screen.fill(0);
            font.glyphWidth[' '] = 255;
            font.charSpacing = INT_MAX - 100;
            font.drawText("A A A", 2, 2, 6, 5);
            font.drawChar('A', INT_MAX - 1, 2, 6, 5);
            font.drawChar('A', INT_MIN + 1, 2, 6, 5);
            font.drawChar('A', 2, INT_MAX - 1, 6, 5);
            font.glyphYOffset['A'] = INT_MAX;
            font.drawChar('A', 2, 30, 6, 5);
            font.glyphYOffset['A'] = 0;
            font.drawTextRight(INT_MIN + 3, 2, 6, -1, "AA");
            font.drawTextCenteredIn(INT_MAX, INT_MAX, 2, 6, -1, "AA");
            // Only the first glyph at (2, 2) and its shadow can be on the screen.
            const std::vector<int> box = screen.boundsNot(0);
            EXPECT_GE(box[0], 2) << bits << " " << partial;
            EXPECT_LT(box[2], 2 + font.glyphWidth['A'] + 2) << bits << " " << partial;
            font.charSpacing = INT_MAX;
            EXPECT_EQ(font.getTextWidth("AAA"), INT_MAX) << bits;
            EXPECT_EQ(font.drawChar('A', 70, 0, -1, -1), INT_MAX) << bits;
            font.charSpacing = 1;
            font.lineSpacing = INT_MAX;
            EXPECT_EQ(font.getTextHeight("A\nA\nA"), INT_MAX) << bits;
            font.lineSpacing = 2;
        }
    }
}

TEST_F(BitFontTest, TrueColourAndPackedColours) {
    {
        CScreen screen(4, 4, 16);
        EXPECT_EQ(packColorScaled(255, 255, 255), 0xFFFFu);
        EXPECT_EQ(packColorScaled(8, 4, 8), 0x0821u);
        EXPECT_EQ(packColor(1, 2, 3), 0x010203u);
    }
    {
        CScreen screen(4, 4, 32);
        setPixelFormat(0x0000FF, 0x00FF00, 0xFF0000);
        EXPECT_EQ(packColor(1, 2, 3), 0x030201u);
        setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
    }
    gScreen.bitsPerPixel = 24;
    EXPECT_EXIT(CBitFont::setTrueColor(1, 2, 3), testing::ExitedWithCode(1),
                HasSubstr("Invalid bitsPerPixel in CBitFont::setTrueColor"));
    EXPECT_EXIT(
        {
            CBitFont font;
            font.remapPalette();
        },
        testing::ExitedWithCode(1), HasSubstr("CBitFont::remapPalette - Invalid bitsPerPixel"));
    gScreen.bitsPerPixel = 8;
}

TEST_F(BitFontTest, GlyphChartDrawsEveryRowInsideTheWindow) {
    CScreen screen(320, 240, 8);
    CBitFont font;
    loadBlended(font);
    screen.fill(9);
    font.drawGlyphChart(320, 240);
    EXPECT_GT(screen.countNot(0), 500);
    // Guide lines in index 4 and glyphs in index 6 only, on a cleared window.
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            const uint32_t p = screen.pixel(x, y);
            ASSERT_TRUE(p == 0 || p == 1 || p == 4 || p == 6) << x << "," << y << " " << p;
        }
}

// The chart's rows are maxHeight + lineSpacing + height x 12 / 480 apart from y = 10; codes
// 0..126 wrap after a glyph when x + advance + maxWidth + charSpacing + 2 exceeds the width,
// then 127..143 and rows of 16 follow; every row that fits gets its three guide lines (the only
// pixels of column 3); the measurement texts stand beside the rows of 176 and 240. The guide
// lines are checked against the rule, the rest against a golden image.
TEST_F(BitFontTest, GlyphChartRowsWrapAndMeasures) {
    const int width = 320, height = 320;
    CScreen screen(width, height, 8);
    CBitFont font;
    loadBlended(font);
    font.glyphWidth[197] = font.glyphWidth['A']; // a glyph for the middle guide line
    font.glyphHeight[197] = font.glyphHeight['A'] - 2;
    font.glyphPixels[197] = font.glyphPixels['A'];
    font.glyphBitmap[197] = font.glyphBitmap['A'];
    font.drawGlyphChart(width, height);

    const int step = font.maxHeight + font.lineSpacing + height * 12 / 480;
    std::vector<int> tops = {10};
    int x = 10;
    for (int code = 0; code < 126; ++code) {
        const int advance = font.glyphWidth[code] + font.charSpacing;
        if (x + advance + font.maxWidth + font.charSpacing + 2 > width) {
            x = 10;
            tops.push_back(tops.back() + step);
        } else {
            x += advance + 1;
        }
    }
    const size_t textRows = tops.size();
    // 127..143, then 144..159 and so on to 240..255.
    for (int row = 0; row < 8; ++row) tops.push_back(tops.back() + step);
    std::vector<int> expected;
    for (int top : tops) {
        if (top + font.maxHeight >= height) continue;
        for (int y : {top - 1, top + font.getCharBottom(197), top + font.maxHeight})
            expected.push_back(y);
    }
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    std::vector<int> guides;
    for (int y = 0; y < height; ++y)
        if (screen.pixel(3, y) != 0) {
            EXPECT_EQ(screen.pixel(3, y), 4u) << y;
            guides.push_back(y);
        }
    EXPECT_EQ(guides, expected);
    EXPECT_GE(textRows, 3u); // the test font's codes 0..126 wrap at least twice
    golden::expectImage("ui/glyph_chart", width, height, screen.rgb());
}

// Lines of text in every colour mode, a shadow, glyphs cut at the window's right edge, and
// (blended) a lower shade level.
void drawGoldenText(CBitFont& font, const char* label) {
    setShadeLevel(0xFFFF);
    CBitFont::setTrueColor(255, 200, 0);
    CBitFont::setColorIndex(gScreen.bitsPerPixel == 16 ? gScreen.colorTable16[200]
                                                       : gScreen.colorTable32[200]);
    font.drawText(label, 2, 2, -1, -1);
    font.drawText("Own -1", 2, 16, -1, -1);
    font.drawText("True -2", 2, 30, -2, -1);
    font.drawText("Text -3", 2, 44, -3, -1);
    font.drawText("Index 90", 2, 58, 90, 3);
    font.setPartialClip(1);
    setWindow(0, 0, 119, 99);
    font.drawText("Cut at the edge", 70, 72, 250, -1);
    font.setPartialClip(0);
    font.drawText("Whole only", 80, 86, 250, -1);
    setWindow(0, 0, 159, 99);
    setShadeLevel(0x8000);
    font.drawText("Shade", 100, 16, -1, -1);
    font.drawText("A\r\nB", 140, 30, 250, 3);
    setShadeLevel(0xFFFF);
}

TEST_F(BitFontTest, GoldenTextInTheTestFonts) {
    for (int bits : {16, 32}) {
        for (bool blended : {true, false}) {
            CScreen screen(160, 100, bits);
            screen.fill(screen.pixelOfIndex(40));
            CBitFont font;
            if (blended) {
                loadBlended(font);
                font.enableBlending();
            } else {
                loadSolid(font);
            }
            font.remapPalette();
            drawGoldenText(font, blended ? "Blended" : "Unblended");
            const std::string name = std::string(blended ? "font_blended_" : "font_solid_") +
                                     std::to_string(bits);
            golden::expectImage("ui/" + name, 160, 100, screen.rgb());
        }
    }
}

} // namespace
