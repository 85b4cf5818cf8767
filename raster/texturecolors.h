// texturecolors.h - the current texture's colour tables: its 256 palette entries as pixels of
// the current screen, read by the span fillers and the row blenders.
//
// Contract:
// - gTextureColors32[i]: at 32 bits per pixel the display's own pixel of entry i (the
//   screen's channel shifts); at other depths 0xRRGGBB (red << 16 | green << 8 | blue).
// - gTextureColors16[i]: at 16 bits per pixel the 16-bit pixel of entry i, built with the
//   channel divisors and shifts exactly as the screen's colour table 16; not built at 32 bpp.
// The texture cache fills both from a texture's palette when the texture becomes current
// (buildTextureColorTables); an alpha bitmap copies its own, already converted, 32-bit values
// into gTextureColors32 before it draws. Main thread only.
#pragma once

#include <cstdint>

constexpr int TEXTURE_COLOR_COUNT = 256;

extern uint32_t gTextureColors32[TEXTURE_COLOR_COUNT];
extern uint16_t gTextureColors16[TEXTURE_COLOR_COUNT];

// Fills the tables from a 768-byte palette (256 x red, green, blue) for the current screen
// depth: at 32 bpp only the 32-bit table (display pixels); otherwise the 16-bit table (16-bit
// pixels) and the 32-bit table (0xRRGGBB).
void buildTextureColorTables(const uint8_t* palette);

// One palette entry as a colour word of the current depth: the display's pixel at 32 bpp,
// 0xRRGGBB at every other depth (the form of gTextureColors32 and of alpha bitmap colours).
uint32_t textureColorWord(int red, int green, int blue);
