// backend.h - the frame back end: clearing the frame and Z buffers, and blending rows of 8-bit
// pixels with per-pixel opacity into the frame. (Transforming and projecting single points into
// vertex-pool records is projectpoint.h.)
//
// Everything works on the screen of raster/screen.h through its row tables and never writes
// outside the rows and columns it names: a clear covers exactly the screen's rows (also of a
// buffer mapped with mapFrameBuffer), the Z clears exactly the entries asked for. While the
// hardware driver owns the display the clears go to the driver. Main thread only.
#pragma once

#include <cstdint>

// Fills rows 0 .. gScreen.height - 1 of the frame buffer with zero bytes (width x bits / 8 per
// row), or clears through the hardware driver while it owns the display.
void clearFrameBuffer();

// Zeroes the Z entries of the clip window's rows (top to bottom inclusive), whole width.
void clearZRows();

// Fills the clip window (inclusive on all sides) with zero pixels at 8, 16 or 32 bits per
// pixel. colour is used only by the hardware driver's clear.
void clearWindow(int32_t colour);

// Zeroes the Z entries left .. right of the rows top .. bottom (all inclusive), cut to the
// screen.
void clearZRect(int32_t left, int32_t right, int32_t top, int32_t bottom);

// Row blending. indices: count 8-bit colour indices; opacities: count bytes (0 transparent ..
// 255 opaque); alpha: the global factor 0 .. 0xFFFF. Colours come from the current texture's
// 32-bit colour table (texturecolors.h); gRaster.additiveFlag (rastersettings.h) selects adding
// instead of mixing. With A = alpha >> 8 and a = opacity x A per pixel:
// - mixing: a >= 65000 writes the colour unblended, a <= 255 leaves the pixel, otherwise with
//   f = a >> 8 each channel becomes (colour x f + destination x (255 - f)) >> 8;
// - adding: f = a >> 8, each channel (colour x f + destination x 256) >> 8, saturated at 255.
// Blended pixels keep only their three colour channels (the fourth byte becomes 0).
void blendSpan32(uint32_t* destination, const uint8_t* indices, const uint8_t* opacities,
                 int32_t alpha, int32_t count);
// The same into a 16-bit row: each frame pixel is expanded to 0xRRGGBB, blended with the
// 0xRRGGBB colour and packed back (expandPixel16, packPixel16From24).
void blendSpan16(uint16_t* destination, const uint8_t* indices, const uint8_t* opacities,
                 int32_t alpha, int32_t count);

// The 16-bit pixel format tables of the screen (palette.h masks and shift counts): a 16-bit
// pixel widened to 0xRRGGBB, and 0xRRGGBB cut down to a 16-bit pixel. With 5-6-5 channels:
// ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p & 0x001F) << 3), and
// ((c & 0xF80000) >> 8) | ((c & 0x00FC00) >> 5) | ((c & 0x0000F8) >> 3).
uint32_t expandPixel16(uint32_t pixel);
uint16_t packPixel16From24(uint32_t colour);

// Set to 1 by storeFlagged whenever it stores a zero (never cleared here).
extern int32_t gStoredZeroFlag;
// *pointer = value; a value of 0 also sets gStoredZeroFlag.
void storeFlagged(int32_t* pointer, int32_t value);
// *pointer = value.
void storeValue(int32_t* pointer, int32_t value);
