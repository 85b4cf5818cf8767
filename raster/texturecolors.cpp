// texturecolors.cpp - the current texture's colour tables.
#include "raster/texturecolors.h"

#include "raster/palette.h"
#include "raster/screen.h"

// Turns a 768-byte palette into pixel words for the current screen depth; tables built before a
// change of depth keep their old pixel form until they are built again.
uint32_t gTextureColors32[TEXTURE_COLOR_COUNT];
uint16_t gTextureColors16[TEXTURE_COLOR_COUNT];

uint32_t textureColorWord(int red, int green, int blue) {
    if (gScreen.bitsPerPixel == 32) return packPixel32(red, green, blue);
    return uint32_t(red) << 16 | uint32_t(green) << 8 | uint32_t(blue);
}

void buildTextureColorTables(const uint8_t* palette) {
    for (int i = 0; i < TEXTURE_COLOR_COUNT; ++i) {
        const uint8_t* rgb = palette + 3 * i;
        // At 32 bpp the 16-bit table keeps its earlier contents.
        if (gScreen.bitsPerPixel != 32) gTextureColors16[i] = packPixel16(rgb[0], rgb[1], rgb[2]);
        gTextureColors32[i] = textureColorWord(rgb[0], rgb[1], rgb[2]);
    }
}
