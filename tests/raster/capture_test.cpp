// capture_test.cpp - PCX captures decoded by a reader of the test's own give back the frame and
// palette; the doubled 640x240 capture; RAW captures at 16 and 32 bpp and their file names;
// the fatal texts.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "raster/capture.h"
#include "raster/palette.h"
#include "tests/raster/screen_testutil.h"

namespace {

using screentest::CMappedScreen;
using testhome::readBytes;

// What decodePcx recovers. A truncated file leaves pixels shorter than width x height, so tests
// check the sizes before indexing.
struct SPcx {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;   // width x height
    std::vector<uint8_t> palette;  // 768
    std::vector<int> rowBytes;     // encoded length of each row
};

// Reads a little-endian 16-bit value; at + 1 must lie inside the file. Bytes 0x3F, 0x01 give
// 0x013F = 319.
int get16(const std::vector<uint8_t>& f, size_t at) { return f[at] | f[at + 1] << 8; }

// Decodes a PCX file of one 8-bit plane: a byte of 192 or more is a run count (low 6 bits)
// followed by the value; runs do not cross rows here.
SPcx decodePcx(const std::vector<uint8_t>& f) {
    SPcx out;
    EXPECT_GE(f.size(), 128u + 769u);
    // ASSERT can't be used in a function that returns a value, so the size is tested again and an
    // empty result returned. Without this the header reads below could run past the end.
    if (f.size() < 128 + 769) return out;
    EXPECT_EQ(f[0], 10);
    EXPECT_EQ(f[1], 5);
    EXPECT_EQ(f[2], 1);
    EXPECT_EQ(f[3], 8);
    EXPECT_EQ(get16(f, 4), 0);
    EXPECT_EQ(get16(f, 6), 0);
    for (size_t i = 12; i <= 64; ++i) EXPECT_EQ(f[i], 0) << "header byte " << i;
    EXPECT_EQ(f[65], 1);
    EXPECT_EQ(get16(f, 68), 1);
    for (size_t i = 74; i < 128; ++i) EXPECT_EQ(f[i], 0) << "header byte " << i;
    // The header stores the last column and row, not the size: 319 stands for a width of 320.
    out.width = get16(f, 8) + 1;
    out.height = get16(f, 10) + 1;
    EXPECT_EQ(get16(f, 66), out.width);
    EXPECT_EQ(get16(f, 70), out.width);
    EXPECT_EQ(get16(f, 72), out.height);
    size_t at = 128;
    // The last 769 bytes are the marker byte and 256 palette entries of 3 bytes; the encoded rows
    // must end just before them.
    const size_t end = f.size() - 769;
    for (int y = 0; y < out.height; ++y) {
        const size_t start = at;
        int x = 0;
        while (x < out.width && at < end) {
            int count = 1;
            uint8_t value = f[at++];
            // A literal of 192 or more would be taken for a count, so it has to be written as a
            // run of one: 193, then the value.
            if (value >= 192) {
                count = value & 63;
                value = at < end ? f[at++] : 0;
            }
            // A run that would pass the row's end is cut at the width, which keeps the following
            // rows aligned in pixels.
            for (int k = 0; k < count && x < out.width; ++k, ++x) out.pixels.push_back(value);
        }
        EXPECT_EQ(x, out.width) << "row " << y;
        out.rowBytes.push_back(int(at - start));
    }
    EXPECT_EQ(at, end) << "encoded rows end at the palette marker";
    EXPECT_EQ(f[end], 12);
    out.palette.assign(f.begin() + long(end) + 1, f.end());
    return out;
}

// Starting from an emptied folder means a file found after a capture was written by that test, and
// that the folder named missing does not exist.
class CaptureTest : public testing::Test {
protected:
    void SetUp() override { testhome::clearProgramFolder(); }
};

TEST_F(CaptureTest, PcxGivesBackTheFrameAndPalette) {
    CMappedScreen screen(320, 200, 8);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x) gScreen.rowTable[y][x] = uint8_t((x * 7 + y * 3) & 255);
    // Three values around the limit of 192 are placed first, so the opening bytes of the encoding
    // can be compared one by one.
    gScreen.rowTable[0][0] = 200;
    gScreen.rowTable[0][1] = 191;
    gScreen.rowTable[0][2] = 192;
    saveScreenPCX("cap.pcx");
    const std::vector<uint8_t> f = readBytes("cap.pcx");
    // Each of the 64000 pixels takes one byte, or two when it is 192 or more, which sets the lower
    // and upper limits.
    EXPECT_GE(f.size(), 128u + 200u * 320u + 769u);
    EXPECT_LE(f.size(), 128u + 200u * 640u + 769u);
    // Literal pixels: 200 -> 193, 200; 191 -> 191; 192 -> 193, 192.
    EXPECT_EQ(std::vector<uint8_t>(f.begin() + 128, f.begin() + 133),
              (std::vector<uint8_t>{193, 200, 191, 193, 192}));
    const SPcx pcx = decodePcx(f);
    ASSERT_EQ(pcx.width, 320);
    ASSERT_EQ(pcx.height, 200);
    for (int y = 0; y < 200; ++y) {
        int high = 0;
        for (int x = 0; x < 320; ++x) {
            ASSERT_EQ(pcx.pixels[size_t(y) * 320 + x], gScreen.rowTable[y][x]) << x << "," << y;
            high += gScreen.rowTable[y][x] >= 192;
        }
        // One extra byte per high pixel and nothing saved elsewhere: equal neighbours must still
        // be written separately.
        EXPECT_EQ(pcx.rowBytes[size_t(y)], 320 + high);  // runs are never merged
    }
    EXPECT_EQ(pcx.palette,
              std::vector<uint8_t>(gScreen.screenPalette, gScreen.screenPalette + 768));
    // No temporary file may remain beside the finished capture.
    EXPECT_FALSE(std::filesystem::exists(testhome::hostFile("cap.pcx.tmp")));
}

TEST_F(CaptureTest, MappedHalfHeightScreenCapturesEveryRowTwice) {
    CMappedScreen screen(640, 240, 8);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 640; ++x) gScreen.rowTable[y][x] = uint8_t((x + 5 * y) & 255);
    saveScreenPCX("half.pcx");
    const SPcx pcx = decodePcx(readBytes("half.pcx"));
    ASSERT_EQ(pcx.width, 640);
    ASSERT_EQ(pcx.height, 480);
    // Picture row y comes from screen row y / 2, so rows 478 and 479 both repeat screen row 239.
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(pcx.pixels[size_t(y) * 640 + x], gScreen.rowTable[y / 2][x]) << x << "," << y;
}

// The three channels use different gradients, so swapped channels or axes would show. The largest
// values, 230, 180 and 255, all fit in a byte.
TEST_F(CaptureTest, ThirtyTwoBitScreenWritesRawTriplesUnderTheRawName) {
    CMappedScreen screen(24, 10, 32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x)
            reinterpret_cast<uint32_t*>(gScreen.rowTable[y])[x] =
                packPixel32(x * 10, y * 20, 255 - x);
    saveScreenPCX("x.pcx");
    EXPECT_FALSE(std::filesystem::exists(testhome::hostFile("x.pcx")));
    const std::vector<uint8_t> raw = readBytes("x.RAW");
    ASSERT_EQ(raw.size(), 24u * 10u * 3u);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 24; ++x) {
            // Triples follow each other in red, green, blue order with no row padding: pixel (2,
            // 1) starts at (24 + 2) * 3 = 78.
            const size_t at = (size_t(y) * 24 + x) * 3;
            ASSERT_EQ(raw[at], x * 10);
            ASSERT_EQ(raw[at + 1], y * 20);
            ASSERT_EQ(raw[at + 2], 255 - x);
        }
}

// Each channel is scaled by its step, 8 for red and blue and 4 for green, so full white gives 248,
// 252, 248 and not 255. For 0x1234 the triple is 16, 68, 160.
TEST_F(CaptureTest, SixteenBitScreenWritesChannelsInFormatSteps) {
    CMappedScreen screen(4, 2, 16);
    const uint16_t pixels[8] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x0841, 0x8410, 0x1234};
    for (int i = 0; i < 8; ++i)
        reinterpret_cast<uint16_t*>(gScreen.rowTable[i / 4])[i % 4] = pixels[i];
    saveScreenPCX("shots.pcx");
    const std::vector<uint8_t> raw = readBytes("shots.RAW");
    ASSERT_EQ(raw.size(), 24u);
    for (int i = 0; i < 8; ++i) {
        const uint32_t p = pixels[i];
        EXPECT_EQ(raw[size_t(i) * 3], uint8_t((p >> 11) * 8)) << i;
        // After the shift the red bits still sit above green; multiplying by 4 moves them past bit
        // 7, where the mask drops them.
        EXPECT_EQ(raw[size_t(i) * 3 + 1], uint8_t(((p >> 5) * 4) & 255)) << i;
        EXPECT_EQ(raw[size_t(i) * 3 + 2], uint8_t((p * 8) & 255)) << i;
    }
    EXPECT_EQ(raw[0], 248);
    EXPECT_EQ(raw[1], 252);
    EXPECT_EQ(raw[2], 248);
}

// The old 5-byte file must be gone completely, leaving 8 * 2 * 3 = 48 bytes.
TEST_F(CaptureTest, ACaptureReplacesAnOlderFile) {
    CMappedScreen screen(8, 2, 32);
    testhome::writeFile("again.RAW", std::vector<uint8_t>(5, 9));
    saveScreenRaw32("again.pcx");
    EXPECT_EQ(readBytes("again.RAW").size(), 48u);
}

using CaptureDeathTest = CaptureTest;

// Each EXPECT_EXIT exits in a child process, so one screen can serve two failures. The blocks
// destroy one screen before the next depth is set up.
TEST_F(CaptureDeathTest, FailuresStopWithTheirTexts) {
    {
        CMappedScreen screen(8, 2, 32);
        EXPECT_EXIT(saveScreenPCX("noext"), testing::ExitedWithCode(1),
                    "saveScreenRaw32 - No ext found");
        EXPECT_EXIT(saveScreenPCX("missing\\x.pcx"), testing::ExitedWithCode(1),
                    "saveScreenRaw32 - Unable to open output");
    }
    {
        CMappedScreen screen(8, 2, 16);
        // The dot belongs to the folder part, so it must not be taken for the start of an
        // extension.
        EXPECT_EXIT(saveScreenRaw16("dir.d\\noext"), testing::ExitedWithCode(1),
                    "saveScreenRaw16 - No ext found");
        EXPECT_EXIT(saveScreenRaw16("missing\\x.pcx"), testing::ExitedWithCode(1),
                    "saveScreenRaw16 - Unable to open output");
    }
    {
        CMappedScreen screen(8, 2, 8);
        EXPECT_EXIT(saveScreenPCX("missing\\x.pcx"), testing::ExitedWithCode(1),
                    "Cannot write .PCX");
    }
}

} // namespace
