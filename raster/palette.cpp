// palette.cpp - the display's pixel-format descriptor and the colour tables built from it.
#include "raster/palette.h"

#include <array>
#include <stdexcept>

#include "raster/screen.h"

// Breaks the display's channel masks into shift, divisor and drop, then packs the 256 palette
// colours into pixels with them. The descriptor is global state, so setPixelFormat has to run
// before buildPixelTables16, which reads it both for the colour tables and for the masks. The
// values here describe a 0xRRGGBB pixel with 8 bits per channel until a display format is stored.
int32_t gRedShift = 16, gRedDivisor = 1, gRedDrop = 0;
int32_t gGreenShift = 8, gGreenDivisor = 1, gGreenDrop = 0;
int32_t gBlueShift = 0, gBlueDivisor = 1, gBlueDrop = 0;

// Zero until the first 16 bpp build; setPixelFormat alone leaves them describing the previous
// format.
SMaskSlot gMask16Red, gMask16Green, gMask16Blue;
SMaskSlot gMask24Red, gMask24Green, gMask24Blue;
SMaskSlot gShiftRGB, gShiftGB, gShiftB;
uint32_t gTextPixel = 0;

namespace {

// Constant-initialised, so listeners may register from any static initialiser.
constinit std::array<PixelFormatListener, MAX_PIXEL_FORMAT_LISTENERS> gFormatListeners{};
constinit int gFormatListenerCount = 0;

// Listeners run in the order they were registered. When called from setPixelFormat they see the
// new descriptor but still the old masks.
void pixelFormatChanged() {
    for (int i = 0; i < gFormatListenerCount; ++i)
        gFormatListeners[size_t(i)]();
}

// Shifts that may reach 32 (a drop count of an unusable channel) give 0 instead of wrapping.
uint32_t shiftLeft(uint32_t value, int32_t count) { return count >= 32 ? 0 : value << count; }
uint32_t shiftRight(uint32_t value, int32_t count) { return count >= 32 ? 0 : value >> count; }

// A component divided by a channel divisor; a divisor of 0 (a channel wider than 8 bits or a
// missing mask) contributes nothing.
uint32_t scaled(int component, int32_t divisor) {
    return divisor > 0 ? uint32_t(component) / uint32_t(divisor) : 0;
}

} // namespace

// Mask 0xF800 gives shift 11, then 0xF800 >> 11 = 31, divisor 255 / 31 = 8 and drop 3. Mask 0x07E0
// gives shift 5, divisor 4 and drop 2.
SChannelFormat channelFormat(uint32_t mask) {
    SChannelFormat f{0, 0, 32};
    if (mask == 0)
        return f;
    // Terminates only because mask 0 has already returned.
    while (((mask >> f.shift) & 1) == 0)
        ++f.shift;
    // A 10-bit channel gives 255 / 1023 = 0; drop then stays 32, which the shift helpers turn into
    // 0.
    f.divisor = int32_t(255u / (mask >> f.shift));
    if (f.divisor > 0) {
        f.drop = 0;
        for (int32_t d = f.divisor; d > 1; d >>= 1)
            ++f.drop;
    }
    return f;
}

void setPixelFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
    const SChannelFormat r = channelFormat(redMask);
    const SChannelFormat g = channelFormat(greenMask);
    const SChannelFormat b = channelFormat(blueMask);
    gRedShift = r.shift, gRedDivisor = r.divisor, gRedDrop = r.drop;
    gGreenShift = g.shift, gGreenDivisor = g.divisor, gGreenDrop = g.drop;
    gBlueShift = b.shift, gBlueDivisor = b.divisor, gBlueDrop = b.drop;
    pixelFormatChanged();
}

// Duplicates are not filtered: a function registered twice is called twice per change.
void addPixelFormatListener(PixelFormatListener listener) {
    if (gFormatListenerCount == MAX_PIXEL_FORMAT_LISTENERS)
        throw std::logic_error("addPixelFormatListener: too many listeners");
    gFormatListeners[size_t(gFormatListenerCount++)] = listener;
}

// Components must be 0..255; they are not masked, so a larger one would spill into a neighbouring
// channel.
uint32_t packPixel32(int r, int g, int b) {
    return shiftLeft(uint32_t(r), gRedShift) | shiftLeft(uint32_t(g), gGreenShift) |
           shiftLeft(uint32_t(b), gBlueShift);
}

// With 5-6-5 masks, (255, 128, 0) becomes 31 << 11 | 32 << 5 | 0 = 0xFC00.
uint16_t packPixel16(int r, int g, int b) {
    return uint16_t(shiftLeft(scaled(r, gRedDivisor), gRedShift) |
                    shiftLeft(scaled(g, gGreenDivisor), gGreenShift) |
                    shiftLeft(scaled(b, gBlueDivisor), gBlueShift));
}

void buildPixelTables16() {
    if (gScreen.bitsPerPixel == 16) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* rgb = gScreen.screenPalette + i * 3;
            gScreen.colorTable16[i] = packPixel16(rgb[0], rgb[1], rgb[2]);
        }
        // For 5-6-5 the red values are 31 << 11 = 0xF800 within the pixel and, further down, (31
        // << 3) << 16 = 0xF80000 within the 24-bit word.
        gMask16Red.value = shiftLeft(shiftRight(255, gRedDrop), gRedShift);
        gMask16Green.value = shiftLeft(shiftRight(255, gGreenDrop), gGreenShift);
        gMask16Blue.value = shiftLeft(shiftRight(255, gBlueDrop), gBlueShift);
        gMask24Red.value = shiftLeft(shiftLeft(shiftRight(255, gRedDrop), gRedDrop), 16);
        gMask24Green.value = shiftLeft(shiftLeft(shiftRight(255, gGreenDrop), gGreenDrop), 8);
        gMask24Blue.value = shiftLeft(shiftRight(255, gBlueDrop), gBlueDrop);
        // For 5-6-5 the drops 3, 2 and 3 give the counts 8, 5 and 3.
        gShiftRGB.value = uint32_t(gRedDrop + gGreenDrop + gBlueDrop);
        gShiftGB.value = uint32_t(gGreenDrop + gBlueDrop);
        gShiftB.value = uint32_t(gBlueDrop);
        pixelFormatChanged();
    } else if (gScreen.bitsPerPixel == 32) {
        for (int i = 0; i < 256; ++i) {
            const uint8_t* rgb = gScreen.screenPalette + i * 3;
            gScreen.colorTable32[i] = packPixel32(rgb[0], rgb[1], rgb[2]);
        }
    }
}
