// pixelconvert.h - display memory of any supported depth to 0xRRGGBB pixels: 8-bit through the
// palette, 16/24/32-bit through the channel masks (used at present and for screenshots); and the
// packing of 32-bit frames for a 24-bit display.
#pragma once

#include "platform/platform.h"

#include <cstdint>

namespace plat {

// The 8-bit value of one channel of a pixel: (pixel & mask) scaled from the mask's range to
// 0..255. A zero mask gives 0.
uint8_t channelValue(uint32_t pixel, uint32_t mask);

// Converts one row of `width` pixels. `palette` (768 bytes, red, green, blue per entry) is read
// only at 8 bits per pixel; a null palette reads as black. 24-bit pixels are three bytes in
// memory order, the low byte of the 32-bit pixel first.
void convertRowToRgb(const uint8_t* src, int width, const SPixelFormat& format,
                     const uint8_t* palette, uint32_t* dst);

// Packs a row of width 32-bit pixels into 24-bit ones: the first three bytes of each pixel,
// in memory order (the fourth is dropped), four pixels at a time.
void packRow32To24(const uint8_t* src, int width, uint8_t* dst);

} // namespace plat
