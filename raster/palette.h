// palette.h - the pixel-format descriptor of the display and the tables that turn a palette
// index into a pixel of the current screen depth.
//
// The screen device fills the descriptor from the display's red, green and blue masks and then
// calls buildPixelTables16; the colour tables themselves live with the screen (raster/screen.h).
// Palette files (.act) are exactly 768 bytes: 256 x (red, green, blue), no header.
#pragma once

#include <cstdint>

constexpr int PALETTE_BYTES = 768;

// Per channel: shift = position of the mask's lowest set bit; divisor = 255 / (mask >> shift);
// drop = log2(divisor), the bits lost from an 8-bit component (32 when the divisor is 0).
extern int32_t gRedShift, gRedDivisor, gRedDrop;
extern int32_t gGreenShift, gGreenDivisor, gGreenDrop;
extern int32_t gBlueShift, gBlueDivisor, gBlueDrop;

// Masks of the packed pixel routines (each value in its own 8-byte slot, as those routines load
// them): the channel bits within a 16-bit pixel, the surviving bits of each channel within a
// 0xRRGGBB word, and the shift counts red+green+blue drop, green+blue drop, blue drop.
struct alignas(8) SMaskSlot {
    uint32_t value;
};
extern SMaskSlot gMask16Red, gMask16Green, gMask16Blue;
extern SMaskSlot gMask24Red, gMask24Green, gMask24Blue;
extern SMaskSlot gShiftRGB, gShiftGB, gShiftB;

// Modules that keep values derived from the descriptor and the masks above register a listener;
// every setPixelFormat and buildPixelTables16 calls each one after its change. At most
// MAX_PIXEL_FORMAT_LISTENERS; one more is a programming error (std::logic_error).
using PixelFormatListener = void (*)();
constexpr int MAX_PIXEL_FORMAT_LISTENERS = 4;
void addPixelFormatListener(PixelFormatListener listener);

struct SChannelFormat {
    int32_t shift, divisor, drop;
};
// Derives shift, divisor and drop count of one channel mask (mask 0 gives 0, 0, 32).
SChannelFormat channelFormat(uint32_t mask);
// Stores the three channels of the display into the descriptor above.
void setPixelFormat(uint32_t redMask, uint32_t greenMask, uint32_t blueMask);

// Rebuilds gScreen.colorTable16 (and the masks) at 16 bpp or gScreen.colorTable32 at 32 bpp from
// gScreen.screenPalette; at 8 bpp nothing changes.
void buildPixelTables16();

// The text pixel: the pixel the fonts write text in (colour argument -3), of the screen's format
// (a palette index at 8 bpp). The bitmap fonts set and read it (CBitFont::setColorIndex and
// getColorIndex); the OS font takes it apart into its channels. 0 at start.
extern uint32_t gTextPixel;

// Packs a colour into a pixel of the current display format.
uint32_t packPixel32(int r, int g, int b);
uint16_t packPixel16(int r, int g, int b);
