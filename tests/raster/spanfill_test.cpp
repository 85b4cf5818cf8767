// spanfill_test.cpp - the span routines on single spans: the full fillers against the packed
// definition (random spans over every mode word), the Part's single-span cases of each mode, the
// plain fillers, the depth, shadow and counting routines, the perspective routine, and the
// choice of routine.
#include "tests/raster/screen_testutil.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/cpuprobe.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"
#include "tests/raster/spanfill_reference.h"
#include "tests/support/rasterstate.h"

namespace {

using screentest::CMappedScreen;

constexpr int WIDTH = 256;
constexpr int HEIGHT = 4;
constexpr int32_t ONE = 65536;

// Makes a texture of the given side current (texels and optional opacity owned by the caller).
void useTexture(const uint8_t* texels, const uint8_t* opacity, int side) {
    int log2 = 0;
    while ((1 << log2) < side) ++log2;
    gCurrentTexels = texels;
    gCurrentOpacity = opacity;
    gCurrentTextureSide = side;
    gTextureUShift = 24 - log2;
    gTextureVShift = 24 - 2 * log2;
    gTextureUMask = uint32_t(side - 1);
    gTextureVMask = uint32_t(side - 1) << log2;
    gTextureLog2Side = log2;
}

// The current texture as the span routines read it, to be put back as it was found.
struct SCurrentTexture {
    const uint8_t* texels = gCurrentTexels;
    const uint8_t* opacity = gCurrentOpacity;
    int32_t side = gCurrentTextureSide;
    int32_t uShift = gTextureUShift, vShift = gTextureVShift, log2Side = gTextureLog2Side;
    uint32_t uMask = gTextureUMask, vMask = gTextureVMask;

    void putBack() const {
        gCurrentTexels = texels;
        gCurrentOpacity = opacity;
        gCurrentTextureSide = side;
        gTextureUShift = uShift;
        gTextureVShift = vShift;
        gTextureLog2Side = log2Side;
        gTextureUMask = uMask;
        gTextureVMask = vMask;
    }
};

SEdge edgeAt(int32_t x, int32_t depth = 0) {
    SEdge e{};
    e.x = x << 16;
    e.depth = depth;
    return e;
}

// The rasteriser state at its start with vertex format 6 and shade 256, a screen of one depth
// with a Z buffer, and a 32 x 32 texture of uniform index 7 (opacity map off) as current texture.
class SpanTest : public testing::Test {
protected:
    void open(int bpp) {
        mScreen.reset();
        rastertest::resetRasterState();
        gRaster.vertexFormat = 6;
        gRaster.shade = 256;
        mScreen = std::make_unique<CMappedScreen>(WIDTH, HEIGHT, bpp);
        mTexels.assign(32 * 32, 7);
        useTexture(mTexels.data(), nullptr, 32);
        for (int i = 0; i < 256; ++i) gTextureColors32[i] = uint32_t(i) * 0x010101u;
        for (int i = 0; i < 256; ++i) gTextureColors16[i] = uint16_t(i * 257);
    }
    // The texture the test found comes back: the fixture's texels die with it.
    void TearDown() override {
        mScreen.reset();
        mFound.putBack();
        rastertest::resetRasterState();
    }
    // Fills every pixel of the frame with value and every Z entry with depth.
    void fillFrame(uint32_t value, int32_t depth) {
        const int bpp = gScreen.bitsPerPixel;
        for (int y = 0; y < HEIGHT; ++y) {
            for (int x = 0; x < WIDTH; ++x) {
                if (bpp == 32)
                    std::memcpy(gScreen.rowTable[y] + 4 * x, &value, 4);
                else if (bpp == 16)
                    std::memcpy(gScreen.rowTable[y] + 2 * x, &value, 2);
                else
                    gScreen.rowTable[y][x] = uint8_t(value);
                gScreen.zRowTable[y][x] = uint32_t(depth);
            }
        }
    }
    uint32_t pixel(int x, int y = 0) const { return mScreen->pixel(x, y); }
    int32_t z(int x, int y = 0) const { return int32_t(gScreen.zRowTable[y][x]); }

    std::unique_ptr<CMappedScreen> mScreen;
    std::vector<uint8_t> mTexels;
    const SCurrentTexture mFound;
};

// ---------------------------------------------------------------------------------------------
// The full fillers against the packed definition
// ---------------------------------------------------------------------------------------------

// Random spans over every mode word, with and without opacity map and additive flag, vertex
// formats 5 and 6, edges in and beyond the documented ranges: frame and Z buffer must equal the
// packed definition's bit for bit, with the widest vectors and with 16-byte ones (every other
// pair of trials), so the 8- and 4-pixel loops are both checked on a processor that has both.
TEST_F(SpanTest, FullFillersMatchThePackedDefinition) {
    std::mt19937 rng(1234);
    auto any = [&](uint32_t bits) { return int32_t(rng() & bits); };
    for (int bpp : {32, 16, 8}) {
        open(bpp);
        std::vector<uint8_t> texels(64 * 64), opacity(64 * 64);
        for (auto& t : texels) t = uint8_t(rng());
        for (auto& o : opacity) o = uint8_t(rng() % 4 == 0 ? 0 : rng() % 3 == 0 ? 255 : rng());
        for (int i = 0; i < 256; ++i)
            gTextureColors32[i] = i % 17 == 0 ? 0 : (rng() & 0xFFFFFF);
        const SpanRoutine routine = bpp == 32 ? spanFillMMX32 : spanFillMMX16;
        const int fillerBpp = bpp == 32 ? 32 : 16;
        for (int trial = 0; trial < 6000; ++trial) {
            limitSpanVectors((trial >> 1) % 2 == 0 ? 64 : 16);
            const bool withOpacity = rng() % 4 == 0;
            useTexture(texels.data(), withOpacity ? opacity.data() : nullptr, 64);
            gRaster.modeWord = trial % 13 == 0 ? 128 : any(1023);
            gRaster.vertexFormat = rng() % 3 == 0 ? 5 : 6;
            gRaster.additiveFlag = int32_t(rng() % 2);
            gRaster.shadeLevel = any(255);
            gRaster.shade = int32_t(rng() % 5000);
            gScreen.currentColor = int32_t(rng());
            gScreen.fogColor.pixel = rng() & 0xFFFFFF;
            const bool wild = rng() % 8 == 0;   // values beyond the documented ranges
            SEdge e[2];
            for (SEdge& ed : e) {
                ed = SEdge{};
                ed.x = int32_t(rng() % (WIDTH + 1)) << 16 | any(0xFFFF);
                ed.u = int32_t(rng());
                ed.v = int32_t(rng());
                ed.depth = wild ? int32_t(rng()) : int32_t(rng() % 0x7FFFFFFF);
                if (gRaster.vertexFormat == 5 && !wild) ed.depth = int32_t(rng() % 0x1000000) + 1;
                ed.shade = wild                     ? int32_t(rng())
                           : gRaster.modeWord & 512 ? any(0xFFFF)
                                                    : 256 + int32_t(rng() % 4096);
                ed.green = wild ? int32_t(rng()) : any(0xFFFF);
                ed.blue = wild ? int32_t(rng()) : any(0xFFFF);
                ed.alpha = wild ? int32_t(rng()) : any(0xFFFF);
            }
            const int row = int(rng() % HEIGHT);
            for (int y = 0; y < HEIGHT; ++y)
                for (int x = 0; x < WIDTH; ++x) {
                    const uint32_t p = rng();
                    std::memcpy(gScreen.rowTable[y] + x * (bpp / 8), &p, size_t(bpp / 8));
                    gScreen.zRowTable[y][x] = rng() % 3 == 0 ? uint32_t(e[0].depth) : rng();
                }
            std::vector<uint8_t> expectFrame(gScreen.rowTable[row],
                                             gScreen.rowTable[row] + WIDTH * bpp / 8);
            std::vector<int32_t> expectZ(WIDTH);
            std::memcpy(expectZ.data(), gScreen.zRowTable[row], WIDTH * 4);
            spanref::fullFill(fillerBpp, &e[0], &e[1], expectFrame.data(), expectZ.data());
            routine(row, &e[trial & 1], &e[1 - (trial & 1)]);
            ASSERT_EQ(0, std::memcmp(expectFrame.data(), gScreen.rowTable[row], expectFrame.size()))
                << "bpp " << bpp << " mode " << gRaster.modeWord << " trial " << trial;
            ASSERT_EQ(0, std::memcmp(expectZ.data(), gScreen.zRowTable[row], WIDTH * 4))
                << "bpp " << bpp << " mode " << gRaster.modeWord << " trial " << trial;
        }
        limitSpanVectors(64);
    }
}

// Flat-colour spans take the widest store the processor has; every narrower path (down to pixel
// by pixel) must write the same bytes, whatever the span's length and alignment, and nothing
// outside the span: the span's row lies between two others (the frame's rows are contiguous),
// and the whole frame is compared.
TEST_F(SpanTest, FlatSpansAreTheSameAtEveryStoreWidth) {
    std::mt19937 rng(77);
    for (int bpp : {32, 16}) {
        open(bpp);
        const SpanRoutine routine = bpp == 32 ? spanFillMMX32 : spanFillMMX16;
        const size_t rowBytes = size_t(WIDTH * bpp / 8);
        uint8_t* const frame = gScreen.rowTable[0];
        ASSERT_EQ(gScreen.rowTable[HEIGHT - 1], frame + (HEIGHT - 1) * rowBytes);
        for (int limit : {64, 32, 16, 0}) {
            limitSpanVectors(limit);
            for (int trial = 0; trial < 400; ++trial) {
                gRaster.modeWord = 0;
                gScreen.currentColor = int32_t(rng());
                SEdge e[2];
                for (SEdge& ed : e) {
                    ed = SEdge{};
                    ed.x = int32_t(rng() % (WIDTH + 1)) << 16 | int32_t(rng() & 0xFFFF);
                }
                const int row = 1 + int(rng() % (HEIGHT - 2));
                for (size_t i = 0; i < rowBytes * HEIGHT; ++i) frame[i] = uint8_t(rng());
                std::vector<uint8_t> expectFrame(frame, frame + rowBytes * HEIGHT);
                std::vector<int32_t> expectZ(WIDTH);
                std::memcpy(expectZ.data(), gScreen.zRowTable[row], WIDTH * 4);
                spanref::fullFill(bpp, &e[0], &e[1], expectFrame.data() + size_t(row) * rowBytes,
                                  expectZ.data());
                routine(row, &e[0], &e[1]);
                ASSERT_EQ(0, std::memcmp(expectFrame.data(), frame, expectFrame.size()))
                    << "bpp " << bpp << " vector limit " << limit << " trial " << trial;
            }
        }
        limitSpanVectors(64);
    }
}

// A plain colour span keeps its colour from one span to the next; every change of the colour,
// the flat shade or the display's pixel format between two spans must show in the next one.
// The packed definition knows only the 5-6-5 and 0xRRGGBB formats, so the format change is
// checked against its hand-packed pixel: colour 0xAAC08040 at full light is 0xA9, 0xBF, 0x7F,
// 0x3F byte by byte, the byte outside the display's channels cleared.
TEST_F(SpanTest, FlatSpansFollowColourShadeAndFormatChanges) {
    struct SStep {
        const char* what;
        std::function<void()> change;
        uint32_t otherFormatPixel;   // 0: compare with the packed definition
    };
    for (int bpp : {16, 32}) {
        open(bpp);
        const SpanRoutine routine = bpp == 32 ? spanFillMMX32 : spanFillMMX16;
        const SStep steps[] = {
            {"first span", [] {}, 0},
            {"same again", [] {}, 0},
            {"colour", [] { gScreen.currentColor = int32_t(0xAAC08040u); }, 0},
            {"flat shade", [] { gRaster.modeWord = MODE_FLAT; gRaster.shade = 256 + 16 * 100; }, 0},
            {"other shade", [] { gRaster.shade = 256 + 16 * 30; }, 0},
            {"shade back to full", [] { gRaster.modeWord = 0; }, 0},
            {"pixel format",
             [bpp] {
                 if (bpp == 16)
                     setPixelFormat(0x7C00, 0x03E0, 0x001F);   // 5-5-5
                 else
                     setPixelFormat(0xFF000000, 0x00FF00, 0x0000FF);   // red in the top byte
                 buildPixelTables16();
             },
             bpp == 16 ? (0xBFu >> 3) << 10 | (0x7Fu >> 3) << 5 | (0x3Fu >> 3) : 0xA9007F3Fu},
        };
        gScreen.currentColor = 0x00336699;
        const int from = 3, to = WIDTH - 5;
        for (const SStep& step : steps) {
            step.change();
            SEdge l = edgeAt(from), r = edgeAt(to);
            fillFrame(0x5A5A5A5A, 0);
            std::vector<uint8_t> expect(gScreen.rowTable[0], gScreen.rowTable[0] + WIDTH * bpp / 8);
            if (step.otherFormatPixel == 0) {
                std::vector<int32_t> expectZ(WIDTH, 0);
                spanref::fullFill(bpp, &l, &r, expect.data(), expectZ.data());
            } else {
                for (int x = from; x < to; ++x)
                    std::memcpy(expect.data() + x * (bpp / 8), &step.otherFormatPixel,
                                size_t(bpp / 8));
            }
            routine(0, &l, &r);
            ASSERT_EQ(0, std::memcmp(expect.data(), gScreen.rowTable[0], expect.size()))
                << "bpp " << bpp << " after " << step.what;
        }
        screentest::setTestPixelFormat(bpp);
        buildPixelTables16();
    }
}

// ---------------------------------------------------------------------------------------------
// Single spans of the full filler
// ---------------------------------------------------------------------------------------------

struct SFullCase {
    const char* what;
    int32_t mode;
    uint32_t texelColour;     // palette colour of the texel (index 7)
    uint32_t frameBefore;
    int32_t zBefore;
    int32_t depth;            // of both edges
    std::function<void()> setUp;
    uint32_t expectPixel;
    int32_t expectZ;
};

TEST_F(SpanTest, FullFillerSingleSpanCases) {
    static uint8_t opaque[32 * 32], half[32 * 32];
    std::memset(opaque, 255, sizeof opaque);
    std::memset(half, 128, sizeof half);
    const SFullCase cases[] = {
        {"translucent colour 0 leaves the frame", 195, 0, 0x123456, 5, 9, [] {}, 0x123456, 5},
        {"opaque texel of colour 0 is drawn black", 129, 0, 0x123456, 5, 9, [] {}, 0, 9},
        {"full brightness turns 255 into 254", 0, 0, 0, 0, 0,
         [] { gScreen.currentColor = 0xFFFFFF; }, 0xFEFEFE, 0},
        {"small channels are lit down", 0, 0, 0, 0, 0, [] { gScreen.currentColor = 0x010203; },
         0x000102, 0},
        {"equal depth passes the test", 65, 0x808080, 0, 40, 40, [] {}, 0x7F7F7F, 40},
        {"nearer stored depth hides the pixel", 65 | 128, 0x808080, 0x111111, 41, 40, [] {},
         0x111111, 41},
        {"mode 195 darkens against black", 195, 0x808080, 0xFFFFFF, 0, 9,
         [] { gRaster.shadeLevel = 0x80; }, 0x3F3F3F, 9},
        {"blend with the frame", 2 | 1 | 32, 0x808080, 0x404040, 0, 0,
         [] { gRaster.shadeLevel = 0x80; }, 0x5F5F5F, 0},
        {"additive saturates", 2 | 32, 0xFFFFFF, 0xFFFFFF, 0, 0, [] { gRaster.additiveFlag = 1; },
         0xFFFFFF, 0},
        {"additive without frame blend is the scaled source", 2 | 1, 0x808080, 0xFFFFFF, 0, 0,
         [] { gRaster.additiveFlag = 1, gRaster.shadeLevel = 0x80; }, 0x3F3F3F, 0},
        {"opacity 255 under full vertex alpha is unblended", 256 | 128, 0x808080, 0x404040, 0, 3,
         [] { gCurrentOpacity = opaque; }, 0x7F7F7F, 3},
        {"opacity 128 blends with the frame whatever bit 5", 256, 0x808080, 0x404040, 0, 3,
         [] { gCurrentOpacity = half; }, 0x5F5F5F, 0},
        {"full fog gives the fog colour scaled", 8, 0, 0x777777, 0, 0,
         [] { gScreen.currentColor = 0xFFFFFF, gScreen.fogColor.pixel = 0x0000FF; }, 0x0000FE, 0},
        {"RGB light lights white", 512, 0, 0, 0, 0, [] {}, 0xFE7F3F, 0},
        {"flat level from the flat shade", 16, 0, 0, 0, 0,
         [] { gScreen.currentColor = 0xFFFFFF, gRaster.shade = 256 + 16 * 128; }, 0x7F7F7F, 0},
        {"a flat shade below 256 is full level", 16, 0, 0, 0, 0,
         [] { gScreen.currentColor = 0xFFFFFF, gRaster.shade = 3; }, 0xFEFEFE, 0},
        {"depth only writes Z everywhere", 128, 0, 0x123456, 99, 7, [] {}, 0x123456, 7},
    };
    open(32);
    for (const SFullCase& c : cases) {
        SCOPED_TRACE(c.what);
        useTexture(mTexels.data(), nullptr, 32);
        gTextureColors32[7] = c.texelColour;
        gRaster.shadeLevel = 255, gRaster.additiveFlag = 0;
        gScreen.currentColor = 0, gScreen.fogColor.pixel = 0;
        gRaster.modeWord = c.mode;
        c.setUp();
        fillFrame(c.frameBefore, c.zBefore);
        SEdge l = edgeAt(10, c.depth), r = edgeAt(14, c.depth);
        l.alpha = r.alpha = 0xFFFF;              // vertex alpha and fog: full
        l.shade = r.shade = 0xFFFF;              // RGB: red lane 0x7FFF
        l.green = r.green = 0x7FFF;              // green 0x3FFF
        l.blue = r.blue = 0x3FFF;                // blue 0x1FFF
        spanFillMMX32(0, &r, &l);
        EXPECT_EQ(pixel(10), c.expectPixel);
        EXPECT_EQ(pixel(13), c.expectPixel);
        EXPECT_EQ(z(12), c.expectZ);
        EXPECT_EQ(pixel(9), c.frameBefore);
        EXPECT_EQ(pixel(14), c.frameBefore) << "the right column is not drawn";
    }
}

TEST_F(SpanTest, ZeroWidthSpansDrawNothing) {
    open(32);
    gScreen.currentColor = 0xFFFFFF;
    fillFrame(0, 0);
    SEdge l = edgeAt(20), r = edgeAt(20);
    r.x |= 0xFFFF;
    for (SpanRoutine s : {spanFillMMX32, spanFillSimple32, spanDepthWrite, spanFlatColorZ,
                          spanTexturedZTest, spanTrueColorTextured, spanPerspectiveTextured}) {
        s(0, &l, &r);
        s(0, &r, &l);
    }
    EXPECT_EQ(mScreen->countNonZero(), 0);
    for (int x = 0; x < WIDTH; ++x) EXPECT_EQ(z(x), 0);
}

// A lane that steps below zero is clamped to black for the rest of the span.
TEST_F(SpanTest, LightLaneBelowZeroStaysBlack) {
    open(32);
    gRaster.modeWord = MODE_RGB_LIGHT;
    fillFrame(0x999999, 0);
    SEdge l = edgeAt(0), r = edgeAt(8);
    l.shade = 0x2000;                  // red lane 4096
    r.shade = 0x1E000;                 // red lane 0xF000 = -4096
    l.green = r.green = 0xFFFF;
    l.blue = r.blue = 0xFFFF;
    spanFillMMX32(0, &l, &r);
    const int32_t step = int32_t((int64_t(-8192) * int64_t(gReciprocalTable[9])) >> 32);
    int32_t lane = 4096;
    bool clamped = false;
    for (int x = 0; x < 8; ++x) {
        const uint32_t red = (lane < 0 ? 0u : (255u * 16 * uint32_t(lane >> 3)) >> 16);
        EXPECT_EQ(pixel(x) >> 16, red) << x;
        EXPECT_EQ(pixel(x) & 0xFFFF, 0xFEFEu) << x;
        lane += step;
        if (lane <= 0) lane = 0, clamped = true;
    }
    EXPECT_TRUE(clamped);
    EXPECT_EQ(pixel(7) >> 16, 0u);
}

// At 32 bits per pixel the light lanes sit on the display's channel bytes; the fourth byte of
// a lit pixel is 0.
TEST_F(SpanTest, LightLanesFollowTheDisplayChannels) {
    open(32);
    setPixelFormat(0x0000FF, 0x00FF00, 0xFF0000);   // red in the low byte
    fillFrame(0x11111111, 0);
    SEdge l = edgeAt(0), r = edgeAt(4);
    gRaster.modeWord = 0;
    gScreen.currentColor = int32_t(0xAAFF8040u);
    spanFillMMX32(0, &l, &r);
    EXPECT_EQ(pixel(0), 0x00FE7F3Fu);
    l.shade = r.shade = 0xFFFF;             // red lane 0x7FFF: 254
    l.green = r.green = 0x7FFF;             // green 127
    l.blue = r.blue = 0x3FFF;               // blue 63
    gRaster.modeWord = MODE_RGB_LIGHT;
    spanFillMMX32(1, &l, &r);
    EXPECT_EQ(pixel(0, 1), 0x003F7FFEu);
    setPixelFormat(0xFF0000, 0x00FF00, 0x0000FF);
}

// At 16 bits per pixel the frame pixel is widened and the result packed back (5-6-5).
TEST_F(SpanTest, SixteenBitFillerBlendsWidenedPixels) {
    open(16);
    gRaster.modeWord = MODE_TEXTURED | MODE_TRANSLUCENT | MODE_BLEND_FRAME;
    gTextureColors32[7] = 0xFF0000;
    gRaster.shadeLevel = 0x80;
    fillFrame(0x001F, 0);                // blue 31 -> 0x0000F8
    SEdge l = edgeAt(0), r = edgeAt(4);
    spanFillMMX16(0, &l, &r);
    // red (254 * 128) >> 8 = 127, blue (248 * 127) >> 8 = 123
    EXPECT_EQ(pixel(0), uint32_t(spanref::pack565(127u << 16 | 123u)));
}

// At 8 bits per pixel a 3D polygon writes no colour pixel; its depth effects remain.
TEST_F(SpanTest, EightBitFrameGetsNoColour) {
    open(8);
    fillFrame(0x55, 0);
    gScreen.currentColor = 0xFFFFFF;
    SEdge l = edgeAt(2, 1000), r = edgeAt(200, 1000);
    for (SpanRoutine s : {spanFillMMX16, spanFillMMX32, spanFillSimple16, spanFillSimple32,
                          spanFlatColorZ, spanTexturedZTest, spanTrueColorTextured,
                          spanPerspectiveTextured, spanShadowDepth, spanShadowFlat,
                          spanShadowTextured}) {
        gRaster.modeWord = MODE_TEXTURED | MODE_ZTEST | MODE_ZWRITE;
        s(0, &l, &r);
    }
    for (int x = 0; x < WIDTH; ++x) ASSERT_EQ(pixel(x), 0x55u) << x;
    EXPECT_EQ(z(2), 1000);
    EXPECT_EQ(z(199), 1000);
    EXPECT_EQ(z(200), 0);
}

// ---------------------------------------------------------------------------------------------
// Plain fillers
// ---------------------------------------------------------------------------------------------

TEST_F(SpanTest, PlainFillers) {
    static uint8_t opacity[32 * 32];
    struct SCase {
        const char* what;
        int bpp;
        int32_t mode;
        bool withOpacity;
        uint32_t expect;
        int32_t expectZ;
    };
    const SCase cases[] = {
        {"colour word, no depth", 32, 0, false, 0xAB123456, 0},
        {"texel unlit, index 0 drawn", 32, MODE_TEXTURED | MODE_ZWRITE, false, 0, 50},
        {"translucent draws nothing", 32, MODE_TEXTURED | MODE_TRANSLUCENT, false, 0x77, 0},
        {"an opacity map draws nothing", 32, MODE_TEXTURED, true, 0x77, 0},
        {"16-bit colour word: its low 16 bits", 16, MODE_ZTEST, false, 0x3456, 0},
        {"16-bit texel from the 16-bit table", 16, MODE_TEXTURED, false, 0, 0},
        {"depth only", 16, MODE_DEPTH_ONLY, false, 0x77, 50},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.bpp);
        mTexels.assign(32 * 32, 0);
        useTexture(mTexels.data(), c.withOpacity ? opacity : nullptr, 32);
        gTextureColors32[0] = 0;
        gTextureColors16[0] = 0;
        gScreen.currentColor = int32_t(0xAB123456u);
        gRaster.modeWord = c.mode;
        fillFrame(0x77, 0);
        SEdge l = edgeAt(3, 50), r = edgeAt(9, 50);
        (c.bpp == 32 ? spanFillSimple32 : spanFillSimple16)(0, &l, &r);
        EXPECT_EQ(pixel(3), c.expect);
        EXPECT_EQ(pixel(8), c.expect);
        EXPECT_EQ(pixel(9), 0x77u);
        EXPECT_EQ(z(8), c.expectZ);
    }
}

// ---------------------------------------------------------------------------------------------
// Depth, colour-with-depth, textured and true-colour routines
// ---------------------------------------------------------------------------------------------

TEST_F(SpanTest, DepthAndFlatColourRoutines) {
    open(32);
    gScreen.currentColor = int32_t(0xCC00FF00u);
    // spanDepthTestWrite: equal passes, smaller fails.
    fillFrame(0, 100);
    gScreen.zRowTable[0][5] = 101;
    SEdge l = edgeAt(4, 100), r = edgeAt(8, 100);
    spanDepthTestWrite(0, &l, &r);
    EXPECT_EQ(z(4), 100);
    EXPECT_EQ(z(5), 101);
    // spanDepthWrite: depth >> 8 taken unsigned, no test.
    l.depth = r.depth = int32_t(0x80000000u);
    spanDepthWrite(0, &l, &r);
    EXPECT_EQ(z(5), 0x800000);
    EXPECT_EQ(mScreen->countNonZero(), 0);
    // spanFlatColorZ: depth >> 8 >= stored: store it and write the colour word.
    fillFrame(0, 10);
    gScreen.zRowTable[0][6] = 11;
    l.depth = r.depth = 10 << 8;
    spanFlatColorZ(0, &l, &r);
    EXPECT_EQ(pixel(4), 0xCC00FF00u);
    EXPECT_EQ(z(4), 10);
    EXPECT_EQ(pixel(6), 0u);
    EXPECT_EQ(z(6), 11);
}

TEST_F(SpanTest, TexturedZTestDrawsOneMorePixelAndNoDepth) {
    open(32);
    gTextureColors32[0] = 0;
    mTexels.assign(32 * 32, 0);
    mTexels[1] = 9;                       // texel (1, 0)
    gTextureColors32[9] = 0x00ABCDEF;
    fillFrame(0x111111, 50);
    SEdge l = edgeAt(10, 50), r = edgeAt(14, 50);
    l.u = 4 * ONE;                        // u runs through the middle of texels 0, 1, 2, ...
    r.u = 4 * ONE + 5 * 8 * ONE;
    spanTexturedZTest(0, &l, &r);
    EXPECT_EQ(pixel(10), 0u) << "index 0 is drawn";
    EXPECT_EQ(pixel(11), 0x00ABCDEFu);
    EXPECT_EQ(pixel(14), 0u) << "n + 1 pixels";
    EXPECT_EQ(pixel(15), 0x111111u);
    EXPECT_EQ(z(12), 50);
    fillFrame(0x111111, 51);
    spanTexturedZTest(0, &l, &r);
    EXPECT_EQ(mScreen->pixel(12, 0), 0x111111u) << "a nearer stored depth hides";
}

TEST_F(SpanTest, TrueColourTexelsStayInsideTheTexture) {
    open(32);
    mTexels.resize(32 * 32);
    for (size_t i = 0; i < mTexels.size(); ++i) mTexels[i] = uint8_t(i);
    fillFrame(0x111111, 0);
    SEdge l = edgeAt(0), r = edgeAt(2);
    l.v = r.v = 0;
    l.u = 4 * ONE;
    r.u = 4 * ONE + 3 * 8 * ONE;          // texel offsets 0 and 1
    spanTrueColorTextured(0, &l, &r);
    EXPECT_EQ(pixel(0), 0x03020100u);
    EXPECT_EQ(pixel(1), 0x07060504u);
    // Offsets beyond the first quarter would read past the texture: not drawn.
    l.v = r.v = 31 * 8 * ONE;
    spanTrueColorTextured(1, &l, &r);
    EXPECT_EQ(pixel(0, 1), 0x111111u);
}

// ---------------------------------------------------------------------------------------------
// Shadow depth map (the frame as 16-bit entries)
// ---------------------------------------------------------------------------------------------

TEST_F(SpanTest, ShadowRoutines) {
    open(16);
    auto entry = [](int x) { return reinterpret_cast<uint16_t*>(gScreen.rowTable[0])[x]; };
    // spanShadowDepth: strictly smaller depth >> 8 is stored.
    fillFrame(300, 0);
    reinterpret_cast<uint16_t*>(gScreen.rowTable[0])[5] = 200;
    SEdge l = edgeAt(4, 300 << 8), r = edgeAt(7, 300 << 8);
    spanShadowDepth(0, &l, &r);
    EXPECT_EQ(entry(4), 300) << "equal is not stored";
    l.depth = r.depth = 250 << 8;
    spanShadowDepth(0, &l, &r);
    EXPECT_EQ(entry(4), 250);
    EXPECT_EQ(entry(5), 200);
    EXPECT_EQ(entry(7), 300);
    // spanShadowFlat: every non-zero entry is overwritten, limited to 0xFFFF.
    reinterpret_cast<uint16_t*>(gScreen.rowTable[0])[5] = 0;
    l.depth = r.depth = 0x2000000;
    spanShadowFlat(0, &l, &r);
    EXPECT_EQ(entry(4), 0xFFFF);
    EXPECT_EQ(entry(5), 0);
    // spanShadowTextured: opaque texels (opacity map, else the texels) with smaller depth;
    // n + 1 entries; the depth itself is stored.
    fillFrame(1000, 0);
    mTexels.assign(32 * 32, 0);
    mTexels[0] = 1;
    useTexture(mTexels.data(), nullptr, 32);
    l = edgeAt(10, 999);
    r = edgeAt(12, 999);
    l.u = 4 * ONE;
    r.u = 4 * ONE + 3 * 8 * ONE;
    spanShadowTextured(0, &l, &r);
    EXPECT_EQ(entry(10), 999);
    EXPECT_EQ(entry(11), 1000) << "texel 0 is transparent";
    EXPECT_EQ(entry(13), 1000);
    static uint8_t opacity[32 * 32];
    std::memset(opacity, 1, sizeof opacity);
    useTexture(mTexels.data(), opacity, 32);
    spanShadowTextured(0, &l, &r);
    EXPECT_EQ(entry(11), 999);
    EXPECT_EQ(entry(12), 999) << "n + 1 entries";
    EXPECT_EQ(entry(13), 1000);
}

// ---------------------------------------------------------------------------------------------
// Counting
// ---------------------------------------------------------------------------------------------

TEST_F(SpanTest, CountingRoutines) {
    open(32);
    fillFrame(0, 100);
    SEdge l = edgeAt(0, 100 << 8), r = edgeAt(10, 100 << 8);
    // spanVisibleSample: even rows, offsets 0, 2, .., 8; equal depth counts.
    gRaster.visibilityThreshold = 100;
    spanVisibleSample(0, &l, &r);
    EXPECT_EQ(gRaster.visibleCount, 5);
    EXPECT_EQ(gRaster.spanAbortFlag, 0);
    spanVisibleSample(1, &l, &r);
    EXPECT_EQ(gRaster.visibleCount, 5) << "odd rows are skipped";
    // A threshold of 1 stops at the first visible sample.
    gRaster.visibleCount = 0;
    gRaster.visibilityThreshold = 1;
    gScreen.zRowTable[0][0] = 101;
    spanVisibleSample(0, &l, &r);
    EXPECT_EQ(gRaster.visibleCount, 1);
    EXPECT_EQ(gRaster.spanAbortFlag, 1);
    // spanCountVisible: every pixel, unsigned comparison, no early stop.
    gRaster.spanAbortFlag = 0;
    gRaster.visibleCount = 0;
    gScreen.zRowTable[0][3] = 0x80000000u;           // huge unsigned: hidden
    spanCountVisible(0, &l, &r);
    EXPECT_EQ(gRaster.visibleCount, 8);
    EXPECT_EQ(gRaster.spanAbortFlag, 0);
    // spanShadowVisibleSample on the 16-bit map: strictly smaller counts.
    open(16);
    fillFrame(100, 0);
    reinterpret_cast<uint16_t*>(gScreen.rowTable[2])[4] = 101;
    gRaster.visibilityThreshold = 100;
    spanShadowVisibleSample(2, &l, &r);
    EXPECT_EQ(gRaster.visibleCount, 1);
}

// ---------------------------------------------------------------------------------------------
// Perspective routine
// ---------------------------------------------------------------------------------------------

TEST_F(SpanTest, PerspectiveMatchesItsDefinition) {
    open(32);
    std::mt19937 rng(99);
    std::vector<uint8_t> texels(256 * 256);
    for (auto& t : texels) t = uint8_t(rng());
    useTexture(texels.data(), nullptr, 256);
    for (int i = 0; i < 256; ++i) gTextureColors32[i] = rng() & 0xFFFFFF;
    for (int trial = 0; trial < 3000; ++trial) {
        SEdge e[2];
        for (SEdge& ed : e) {
            ed = SEdge{};
            const int32_t z = 300 + int32_t(rng() % 2000000);
            const int32_t w = 0x7FFFFFFF / (z >> 4);
            ed.x = int32_t(rng() % (WIDTH + 1)) << 16;
            ed.depth = w;
            ed.u = int32_t((int64_t(w) * (int32_t(rng() % (1024 << 16)) >> 8)) >> 16);
            ed.v = int32_t((int64_t(w) * (int32_t(rng() % (1024 << 16)) >> 8)) >> 16);
        }
        for (int x = 0; x < WIDTH; ++x) {
            reinterpret_cast<uint32_t*>(gScreen.rowTable[1])[x] = rng();
            gScreen.zRowTable[1][x] = rng() % 2 ? 0 : rng() % 0x8000000;
        }
        std::vector<uint32_t> frame(reinterpret_cast<uint32_t*>(gScreen.rowTable[1]),
                                    reinterpret_cast<uint32_t*>(gScreen.rowTable[1]) + WIDTH);
        std::vector<int32_t> depth(reinterpret_cast<int32_t*>(gScreen.zRowTable[1]),
                                   reinterpret_cast<int32_t*>(gScreen.zRowTable[1]) + WIDTH);
        spanref::perspective(&e[0], &e[1], frame.data(), depth.data());
        spanPerspectiveTextured(1, &e[1], &e[0]);
        ASSERT_EQ(0, std::memcmp(frame.data(), gScreen.rowTable[1], WIDTH * 4)) << trial;
        ASSERT_EQ(0, std::memcmp(depth.data(), gScreen.zRowTable[1], WIDTH * 4)) << trial;
    }
}

// ---------------------------------------------------------------------------------------------
// Choice and call of the routine
// ---------------------------------------------------------------------------------------------

TEST_F(SpanTest, RoutineChoiceFollowsDepthAndProcessor) {
    const int32_t savedMmx = gCpuHasMmx;
    struct SCase {
        int bpp;
        int32_t mmx;
        SpanRoutine expect;
    };
    const SCase cases[] = {{32, 1, spanFillMMX32}, {16, 1, spanFillMMX16}, {8, 1, spanFillMMX16},
                           {32, 0, spanFillSimple32}, {16, 0, spanFillSimple16}};
    for (const SCase& c : cases) {
        open(c.bpp);
        gCpuHasMmx = c.mmx;
        chooseFillSpanRoutine();
        EXPECT_EQ(gRaster.spanRoutine, c.expect) << c.bpp << " " << c.mmx;
        EXPECT_EQ(fullFillerForScreen(), c.bpp == 32 ? spanFillMMX32 : spanFillMMX16);
    }
    gCpuHasMmx = savedMmx;

    open(32);
    gRaster.spanRoutine = spanFlatColorZ;
    gScreen.currentColor = 0x445566;
    fillFrame(0, 0);
    SEdge l = edgeAt(1, 1 << 8), r = edgeAt(3, 1 << 8);
    callSpanFunc(2, &l, &r);
    callSpanFuncWithArgs(3, &r, &l);
    EXPECT_EQ(pixel(1, 2), 0x445566u);
    EXPECT_EQ(pixel(2, 3), 0x445566u);
    chooseFillSpanRoutine();
}

TEST(LaneTable, HoldsTheIndexInThreeLanes) {
    EXPECT_EQ(gLaneTable[0], 0u);
    EXPECT_EQ(gLaneTable[1], 0x0000000100010001ull);
    EXPECT_EQ(gLaneTable[255], 0x000000FF00FF00FFull);
}

} // namespace
