// palette_test.cpp - channel formats from display masks, the colour tables at each depth, the
// packed-routine masks, and the fog colour word.
#include "tests/raster/screen_testutil.h"

#include <cstring>
#include <stdexcept>

#include "raster/palette.h"
#include "raster/screen.h"

namespace {

TEST(ChannelFormat, ShiftDivisorAndDropFromTheMask) {
    struct SCase {
        uint32_t mask;
        int32_t shift, divisor, drop;
    };
    // The divisor is 255 over the channel's largest value, cut to a whole number: 255 / 31 = 8 for
    // five bits, 255 / 7 = 36 for three. Ten bits give 255 / 1023 = 0, and an empty mask gives 0
    // as well; both go with a drop of 32.
    const SCase cases[] = {
        {0xF800, 11, 8, 3}, {0x07E0, 5, 4, 2},    {0x001F, 0, 8, 3}, {0x7C00, 10, 8, 3},
        {0x03E0, 5, 8, 3},  {0xFF0000, 16, 1, 0}, {0xFF00, 8, 1, 0}, {0xFF, 0, 1, 0},
        {0x0E0, 5, 36, 5},  {0x3FF, 0, 0, 32},    {0, 0, 0, 32},
    };
    for (const SCase& c : cases) {
        const SChannelFormat f = channelFormat(c.mask);
        EXPECT_EQ(f.shift, c.shift) << std::hex << c.mask;
        EXPECT_EQ(f.divisor, c.divisor) << std::hex << c.mask;
        EXPECT_EQ(f.drop, c.drop) << std::hex << c.mask;
    }
}

// Works on the global gScreen. Only bitsPerPixel is put back afterwards; the channel format stays
// as the last test left it, so a test whose result depends on it must call setPixelFormat first.
class PixelTables : public testing::Test {
protected:
    void SetUp() override {
        // Clearing first makes entry 0 and all entries not set below black.
        std::memset(gScreen.screenPalette, 0, sizeof gScreen.screenPalette);
        setEntry(1, 255, 255, 255);
        setEntry(2, 8, 4, 8);
        setEntry(3, 0x12, 0x34, 0x56);
        mSavedBits = gScreen.bitsPerPixel;
    }
    void TearDown() override { gScreen.bitsPerPixel = mSavedBits; }
    static void setEntry(int i, uint8_t r, uint8_t g, uint8_t b) {
        gScreen.screenPalette[i * 3] = r;
        gScreen.screenPalette[i * 3 + 1] = g;
        gScreen.screenPalette[i * 3 + 2] = b;
    }
    int mSavedBits = 8;
};

TEST_F(PixelTables, Table16From565Masks) {
    gScreen.bitsPerPixel = 16;
    setPixelFormat(0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(gRedShift, 11);
    EXPECT_EQ(gGreenDivisor, 4);
    EXPECT_EQ(gBlueDrop, 3);
    buildPixelTables16();
    EXPECT_EQ(gScreen.colorTable16[1], 0xFFFF);
    // Entry 2 is (8, 4, 8), the smallest colour that gives 1 in each channel: 8 / 8 << 11 is
    // 0x0800, 4 / 4 << 5 is 0x0020 and 8 / 8 is 0x0001.
    EXPECT_EQ(gScreen.colorTable16[2], 0x0821);
    EXPECT_EQ(gScreen.colorTable16[0], 0x0000);
    EXPECT_EQ(gMask16Red.value, 0xF800u);
    EXPECT_EQ(gMask16Green.value, 0x07E0u);
    EXPECT_EQ(gMask16Blue.value, 0x001Fu);
    // The 24-bit masks keep the bits of a 0xRRGGBB colour that survive the drop: the top 5 of red
    // and blue, the top 6 of green.
    EXPECT_EQ(gMask24Red.value, 0xF80000u);
    EXPECT_EQ(gMask24Green.value, 0x00FC00u);
    EXPECT_EQ(gMask24Blue.value, 0x0000F8u);
    // Each shift moves a masked channel down to its 16-bit place: red from bit 19 to 11 (8), green
    // from 10 to 5 (5), blue from 3 to 0 (3).
    EXPECT_EQ(gShiftRGB.value, 8u);
    EXPECT_EQ(gShiftGB.value, 5u);
    EXPECT_EQ(gShiftB.value, 3u);
}

TEST_F(PixelTables, Table32FromChannelShifts) {
    gScreen.bitsPerPixel = 32;
    setPixelFormat(0xFF0000, 0xFF00, 0xFF);
    // Despite its name, the function fills colorTable32 when the depth is 32.
    buildPixelTables16();
    EXPECT_EQ(gScreen.colorTable32[1], 0xFFFFFFu);
    EXPECT_EQ(gScreen.colorTable32[3], 0x123456u);
    setPixelFormat(0xFF, 0xFF00, 0xFF0000); // a display with blue on top
    // The table holds packed pixels, so it is built again after the format changes; red 0x12 now
    // lands in the lowest byte.
    buildPixelTables16();
    EXPECT_EQ(gScreen.colorTable32[3], 0x563412u);
}

TEST_F(PixelTables, EightBitsLeaveTheTablesAlone) {
    // Both tables are filled once at their own depth, so the copies taken below hold real values
    // to compare with.
    gScreen.bitsPerPixel = 16;
    setPixelFormat(0xF800, 0x07E0, 0x001F);
    buildPixelTables16();
    gScreen.bitsPerPixel = 32;
    setPixelFormat(0xFF0000, 0xFF00, 0xFF);
    buildPixelTables16();
    uint16_t table16[256];
    uint32_t table32[256];
    std::memcpy(table16, gScreen.colorTable16, sizeof table16);
    std::memcpy(table32, gScreen.colorTable32, sizeof table32);
    gScreen.bitsPerPixel = 8;
    // Entry 1 was white; without this change a rebuild would write the same values and go
    // unnoticed.
    setEntry(1, 1, 2, 3);
    buildPixelTables16();
    EXPECT_EQ(std::memcmp(table16, gScreen.colorTable16, sizeof table16), 0);
    EXPECT_EQ(std::memcmp(table32, gScreen.colorTable32, sizeof table32), 0);
}

int gFormatChanges = 0;
void countFormatChange() { ++gFormatChanges; }
void ignoreFormatChange() {}

// Values packed for one format (such as the span fillers' fill patterns) must hear of every
// change of the descriptor or the masks.
TEST_F(PixelTables, ListenersHearEveryChangeOfTheFormat) {
    // The static runs the registration once per process, so repeating the test does not use up
    // another slot or count each change twice.
    static const bool added = (addPixelFormatListener(countFormatChange), true);
    ASSERT_TRUE(added);
    gScreen.bitsPerPixel = 16;
    // The counter is never reset, so the test compares with its value at this point.
    const int before = gFormatChanges;
    // Three masks are set in one call, and the listener is told once.
    setPixelFormat(0x7C00, 0x03E0, 0x001F);
    EXPECT_EQ(gFormatChanges, before + 1);
    buildPixelTables16(); // the 16-bit masks change
    EXPECT_EQ(gFormatChanges, before + 2);
    gScreen.bitsPerPixel = 8;
    buildPixelTables16(); // nothing changes at 8 bits
    EXPECT_EQ(gFormatChanges, before + 2);
}

// Filling the table is for good: it runs in a forked child, so the tests after it can still add
// their listeners.
TEST(PixelFormatListeners, OneMoreThanTheTableHoldsIsRefused) {
    const testhome::SChildRun run = testhome::runForked([] {
        int added = 0;
        try {
            // The loop tries one call more than the table's size, so a refusal must come even if
            // the table started empty. When it throws, added is the number of calls that
            // succeeded.
            for (; added <= MAX_PIXEL_FORMAT_LISTENERS; ++added)
                addPixelFormatListener(ignoreFormatChange);
        } catch (const std::logic_error&) {
            return added < MAX_PIXEL_FORMAT_LISTENERS ? 0 : 2; // the span fillers hold one already
        }
        // Reached only if no call was refused; the child's return values 0, 1 and 2 arrive as its
        // exit code and tell the outcomes apart.
        return 1;
    });
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

TEST_F(PixelTables, FogWordIsPackedForTheDepth) {
    gScreen.bitsPerPixel = 16;
    setFogColor(0x12, 0x34, 0x56);
    // At 16 bits the word is 0xRRGGBB whatever the display masks are, so no format is set before
    // it.
    EXPECT_EQ(gScreen.fogColor.pixel, 0x123456u);
    EXPECT_EQ(gScreen.fogColor.green, 0x34);
    gScreen.bitsPerPixel = 32;
    setPixelFormat(0xFF, 0xFF00, 0xFF0000);
    setFogColor(0x12, 0x34, 0x56);
    // At 32 bits the word follows the display's channel shifts: red at 0, green at 8, blue at 16.
    EXPECT_EQ(gScreen.fogColor.pixel, 0x563412u);
}

} // namespace
