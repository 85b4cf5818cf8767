// osfont_test.cpp - the OS font: system faces found for Shift-JIS names (and a Japanese face
// standing in for unknown ones), Shift-JIS text measured and drawn into plain buffers, and
// CWinFont drawing Japanese lines through its key-coloured section onto 16- and 32-bit frames:
// only the text's own pixels reach the frame, cut at the frame's edges, rendered again only
// when the text or its colours change.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/osfont.h"
#include "platform/osfont.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "ui/bitfont.h"

namespace {

// Shift-JIS texts.
const char* const FACE_MS_PGOTHIC = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";
const char* const NIHONGO = "\x93\xfa\x96\x7b\x8c\xea";                         // 日本語
const char* const LINE = "\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x83\x65\x83\x4c\x83\x58\x83\x67 OK";
// 日本語のテキスト OK

constexpr uint32_t BACKDROP = 0x123456;

// A face opened for a test and closed with it.
struct SFace {
    plat::CFontFace* face;
    SFace(const char* name, int height) : face(plat::openFontFace(name, height)) {}
    ~SFace() { plat::closeFontFace(face); }
};

int measuredWidth(plat::CFontFace* face, const char* text) {
    int width = -1, height = -1;
    EXPECT_TRUE(plat::measureFontText(face, text, &width, &height));
    return width;
}

TEST(FontFace, ShiftJisFaceNamesAndUnknownNamesGiveAJapaneseFace) {
    for (const char* name : {FACE_MS_PGOTHIC, "IPAPGothic", "No Such Face At All", ""}) {
        SFace f(name, 14);
        ASSERT_NE(f.face, nullptr) << name;
        EXPECT_STRNE(plat::fontFacePath(f.face), "") << name;
        // Ideographs are a full em wide: the face can show Japanese.
        const int width = measuredWidth(f.face, NIHONGO);
        EXPECT_GE(width, 3 * 12) << name << " " << plat::fontFacePath(f.face);
        EXPECT_LE(width, 3 * 16) << name;
    }
    EXPECT_EQ(plat::openFontFace("IPAGothic", 0), nullptr);
    EXPECT_EQ(plat::openFontFace("IPAGothic", -14), nullptr);
}

TEST(FontFace, MeasuresShiftJisTextAndSkipsBytesThatDoNotDecode) {
    SFace f("IPAGothic", 14);
    ASSERT_NE(f.face, nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(plat::measureFontText(f.face, "", &width, &height));
    EXPECT_EQ(width, 0);
    EXPECT_GE(height, 14);
    EXPECT_LE(height, 24);
    const int a = measuredWidth(f.face, "A");
    EXPECT_GT(a, 0);
    EXPECT_EQ(measuredWidth(f.face, "A\xff"), a);       // not a Shift-JIS byte
    EXPECT_EQ(measuredWidth(f.face, "A\x93"), a);       // a lead byte cut off at the end
    EXPECT_GT(measuredWidth(f.face, "\xb1"), 0);        // half-width katakana, one byte
    EXPECT_FALSE(plat::measureFontText(nullptr, "A", &width, &height));
    EXPECT_FALSE(plat::measureFontText(f.face, nullptr, &width, &height));
}

TEST(FontFace, DrawsTheCellInTheBackgroundAndTheGlyphsInTheTextColour) {
    SFace f("IPAGothic", 14);
    ASSERT_NE(f.face, nullptr);
    int width = 0, height = 0;
    ASSERT_TRUE(plat::measureFontText(f.face, NIHONGO, &width, &height));
    constexpr int W = 80, H = 30, X = 5, Y = 3;
    std::vector<uint32_t> pixels(W * H, BACKDROP);
    const plat::STextTarget target{pixels.data(), W, H, W * 4, 32};
    ASSERT_TRUE(plat::drawFontText(f.face, NIHONGO, X, Y, 0xFFFFFF, 0xFF00FF, target));
    int text = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const uint32_t p = pixels[size_t(y * W + x)];
            const bool inCell = x >= X && x < X + width && y >= Y && y < Y + height;
            if (!inCell) {
                EXPECT_EQ(p, BACKDROP) << x << "," << y;
            } else {
                EXPECT_TRUE(p == 0xFFFFFF || p == 0xFF00FF) << std::hex << p;   // no blending
                text += p == 0xFFFFFF;
            }
        }
    EXPECT_GT(text, 30);

    // 16 bits per pixel is 5-5-5; only 16 and 32 bits are drawn.
    std::vector<uint16_t> small(W * H, 0);
    const plat::STextTarget target16{small.data(), W, H, W * 2, 16};
    ASSERT_TRUE(plat::drawFontText(f.face, NIHONGO, 0, 0, 0xFF0000, 0xFF00FF, target16));
    EXPECT_EQ(small[0] == 0x7C00 || small[0] == 0x7C1F, true) << std::hex << small[0];
    const plat::STextTarget target8{small.data(), W, H, W, 8};
    EXPECT_FALSE(plat::drawFontText(f.face, NIHONGO, 0, 0, 0, 0, target8));
    // Drawing past every edge stays inside the buffer.
    for (int x : {-40, W - 10})
        EXPECT_TRUE(plat::drawFontText(f.face, LINE, x, H - 5, 1, 2, target));
}

// CWinFont onto a frame of 640 x 480 pixels mapped as the screen.
class WinFont : public testing::Test {
protected:
    static constexpr int W = 640, H = 480;

    void SetUp() override { mapScreen(32); }
    void TearDown() override { unmapFrameBuffer(); }

    void mapScreen(int bits) {
        if (mMapped) unmapFrameBuffer();
        mFrame.assign(size_t(W) * H * (bits / 8) / 4 + 1, 0);
        mapFrameBuffer(mFrame.data(), W, H, bits, 0);
        mMapped = true;
        if (bits == 32) {
            setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
            for (int i = 0; i < W * H; ++i) mFrame[size_t(i)] = BACKDROP;
        } else {
            setPixelFormat(0xF800, 0x07E0, 0x001F);
        }
        gScreen.screenPalette[5 * 3 + 0] = 255;   // index 5: yellow
        gScreen.screenPalette[5 * 3 + 1] = 255;
        gScreen.screenPalette[5 * 3 + 2] = 0;
        gScreen.screenPalette[9 * 3 + 0] = 0;      // index 9: dark blue
        gScreen.screenPalette[9 * 3 + 1] = 0;
        gScreen.screenPalette[9 * 3 + 2] = 128;
    }

    uint32_t at(int x, int y) const { return mFrame[size_t(y * W + x)]; }

    // Pixels of the 32-bit frame that differ from the backdrop, and their bounding box.
    struct SPainted {
        int count = 0, left = W, top = H, right = -1, bottom = -1;
    };
    SPainted painted(uint32_t colour) const {
        SPainted p;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint32_t c = at(x, y);
                if (c == BACKDROP) continue;
                EXPECT_NE(c, CWinFont::KEY_COLOUR_32) << x << "," << y;
                if (c != colour) continue;
                ++p.count;
                p.left = std::min(p.left, x);
                p.right = std::max(p.right, x);
                p.top = std::min(p.top, y);
                p.bottom = std::max(p.bottom, y);
            }
        return p;
    }

    std::vector<uint32_t> mFrame;
    bool mMapped = false;
};

TEST_F(WinFont, DrawsAJapaneseLineThroughTheKeyColourOntoAThirtyTwoBitFrame) {
    CWinFont font(FACE_MS_PGOTHIC, 14, 2, 2);
    const int width = font.getTextWidth(LINE);
    const int height = font.getTextHeight(LINE);
    EXPECT_GT(width, 7 * 12);
    EXPECT_GE(height, 14 + 4);
    EXPECT_EQ(font.drawText(LINE, 100, 50, 5, -1), 0);
    EXPECT_EQ(font.sectionDepth(), 32);
    EXPECT_EQ(font.sectionWidth(), W);
    EXPECT_EQ(font.sectionHeight(), 100);
    // Only the glyphs' pixels reach the frame, in the palette colour, inside the line's box
    // (moved down by the space above); every other pixel keeps the backdrop.
    const SPainted p = painted(0xFFFF00);
    EXPECT_GT(p.count, 100);
    EXPECT_GE(p.left, 100);
    EXPECT_LT(p.right, 100 + width);
    EXPECT_GE(p.top, 52);
    EXPECT_LT(p.bottom, 50 + height);
    int others = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) others += at(x, y) != BACKDROP && at(x, y) != 0xFFFF00;
    EXPECT_EQ(others, 0);
    EXPECT_EQ(font.charQuery('A'), 0);
}

TEST_F(WinFont, SameTextAndColoursOnlyCopyAgain) {
    CWinFont font("IPAPGothic", 14, 0, 0);
    font.drawText(NIHONGO, 10, 10, 5, -1);
    EXPECT_EQ(font.renderCount(), 1);
    font.drawText(NIHONGO, 300, 200, 5, -1);
    EXPECT_EQ(font.renderCount(), 1);
    const SPainted p = painted(0xFFFF00);
    EXPECT_GE(p.left, 10);
    EXPECT_GE(p.bottom, 200);   // the second copy landed
    font.drawText(NIHONGO, 10, 10, 5, 9);   // another shadow renders again
    EXPECT_EQ(font.renderCount(), 2);
    font.drawText(NIHONGO, 10, 10, 6, 9);   // another colour
    EXPECT_EQ(font.renderCount(), 3);
    font.drawText(LINE, 10, 10, 6, 9);      // another text
    EXPECT_EQ(font.renderCount(), 4);
}

TEST_F(WinFont, ShadowShowsOnlyWhereTheOpaqueCellLeavesIt) {
    // The line at (0, 0) is written with an opaque key-coloured cell over the shadow drawn at
    // (1, 1): of the shadow only its bottom row, below the cell, survives in the copied rows.
    CWinFont font("IPAGothic", 14, 0, 2);
    const int width = font.getTextWidth(NIHONGO);
    const int cell = font.getTextHeight(NIHONGO) - 2;
    font.drawText(NIHONGO, 20, 20, 5, 9);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (at(x, y) == 0x000080) {
                EXPECT_EQ(y, 20 + cell) << x;
                EXPECT_LT(x, 20 + width);
            }
}

TEST_F(WinFont, NoPixelsOfAnEarlierLineComeBack) {
    CWinFont font("IPAGothic", 14, 0, 4);
    font.drawText(LINE, 20, 20, 5, 9);
    for (uint32_t& p : mFrame) p = BACKDROP;
    font.drawText("-", 20, 20, 5, -1);   // a short line without a shadow
    EXPECT_EQ(painted(0x000080).count, 0);
    const SPainted p = painted(0xFFFF00);
    EXPECT_GT(p.count, 0);
    EXPECT_LT(p.right, 20 + font.getTextWidth("-"));
}

TEST_F(WinFont, LinesAreCutAtTheFrameEdges) {
    CWinFont font("IPAGothic", 18, 0, 0);
    const int width = font.getTextWidth(LINE);
    ASSERT_GT(width, 40);
    font.drawText(LINE, W - 40, H - 8, 5, -1);     // right and bottom edges
    SPainted p = painted(0xFFFF00);
    EXPECT_GT(p.count, 0);
    EXPECT_GE(p.left, W - 40);
    EXPECT_GE(p.top, H - 8);
    for (uint32_t& px : mFrame) px = BACKDROP;
    font.drawText(LINE, -width + 40, -5, 5, -1);   // left and top edges
    p = painted(0xFFFF00);
    EXPECT_GT(p.count, 0);
    EXPECT_LT(p.right, 40);
    font.drawText(LINE, -width - 10, 10, 5, -1);   // wholly off the left: nothing
    font.drawText(LINE, 10, H + 10, 5, -1);        // wholly below: nothing
}

TEST_F(WinFont, NegativeColourTakesTheBitmapFontsTextPixel) {
    CWinFont font("IPAGothic", 14, 0, 0);
    const uint32_t saved = CBitFont::getColorIndex();
    CBitFont::setColorIndex(packPixel32(0, 255, 0));
    font.drawText(NIHONGO, 10, 10, -3, -1);
    CBitFont::setColorIndex(saved);
    EXPECT_GT(painted(0x00FF00).count, 30);
}

TEST_F(WinFont, SixteenBitFramesGetTheTextInTheirPixelFormat) {
    CWinFont font("IPAGothic", 14, 0, 0);
    font.drawText(NIHONGO, 10, 10, 5, -1);
    EXPECT_EQ(font.renderCount(), 1);
    mapScreen(16);
    // A new depth needs a new section; the line is rendered again into it.
    font.drawText(NIHONGO, 10, 10, 5, -1);
    EXPECT_EQ(font.sectionDepth(), 16);
    EXPECT_EQ(font.renderCount(), 2);
    const auto* pixels = reinterpret_cast<const uint16_t*>(mFrame.data());
    int yellow = 0, other = 0;
    for (int i = 0; i < W * H; ++i) {
        if (pixels[i] == 0) continue;
        // Yellow 5-5-5 (31, 31, 0) widened to 248 and packed into 5-6-5.
        if (pixels[i] == uint16_t((248 >> 3) << 11 | (248 >> 2) << 5)) ++yellow;
        else ++other;
    }
    EXPECT_GT(yellow, 30);
    EXPECT_EQ(other, 0);
}

TEST_F(WinFont, WithoutAFaceNothingIsMeasured) {
    // A height of 0 opens no face: widths are 0 and heights the spaces alone.
    CWinFont font("IPAGothic", 0, 3, 4);
    EXPECT_EQ(font.getTextWidth(NIHONGO), 0);
    EXPECT_EQ(font.getTextHeight(NIHONGO), 7);
    EXPECT_EQ(font.drawText(NIHONGO, 10, 10, 5, -1), 0);
    EXPECT_EQ(painted(0xFFFF00).count, 0);
    font.releaseSection();
    EXPECT_EQ(font.sectionWidth(), 0);
    EXPECT_EQ(font.sectionDepth(), 0);
}

} // namespace
