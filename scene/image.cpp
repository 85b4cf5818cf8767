// image.cpp - 8-bit pictures with their palettes.
#include "scene/image.h"

#include <cstdio>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/palette.h"
#include "raster/screen.h"

CMorvexImage::CMorvexImage()
    : remap{}, colours{}, pixels(nullptr), width(0), height(0), palette{} {}

CMorvexImage::~CMorvexImage() {
    if (pixels) DEBUG_FREE(pixels);
}

// The caller sets width and height first. The old pixels are gone before the new block is
// requested, and a size of zero or less ends in the same fatal report as a failed allocation.
void CMorvexImage::allocMemory() {
    if (pixels) DEBUG_FREE(pixels);
    pixels = nullptr;
    if (width > 0 && height > 0)
        pixels = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(width) * size_t(height)));
    if (!pixels) GTFO("CMorvexImage::allocMemory - Out of memory!");
}

void CMorvexImage::load(const char* name, int w, int h) {
    CFailReasonFile scope("art", name ? name : "");
    std::FILE* file = name && isPlainName(name) ? openInDir("art", name, "rb") : nullptr;
    if (!file) {
        recordOpenFailure();
        GTFO("CMorvexImage::load - Unable to load image!");
    }
    width = w;
    height = h;
    allocMemory();
    const size_t bytes = size_t(width) * size_t(height);
    const size_t got = std::fread(pixels, 1, bytes, file);
    DEBUG_FCLOSE(file);
    if (got != bytes) {
        failReason("%zu of %zu pixel bytes", got, bytes);
        GTFO("CMorvexImage::load - Unable to load image!");
    }
    char paletteName[MAX_PATH_SIZE];
    // The palette name keeps everything before the last dot, so "wall.old.RAW" leads to
    // "wall.old.ACT".
    const char* dot = std::strrchr(name, '.');
    if (!dot) GTFO("CMorvexImage::load - Unable to find extention!");
    std::snprintf(paletteName, sizeof paletteName, "%.*s.ACT", int(dot - name), name);
    std::FILE* act = openInDir("art", paletteName, "rb");
    // A missing palette counts as 0 bytes and so shares the report of a short one.
    const size_t paletteBytes = act ? std::fread(palette, 1, sizeof palette, act) : 0;
    if (act) DEBUG_FCLOSE(act);
    if (paletteBytes != sizeof palette) GTFO("CMorvexImage::load - Unable to load palette!");
    for (int i = 0; i < 256; ++i) {
        const int r = palette[i * 3], g = palette[i * 3 + 1], b = palette[i * 3 + 2];
        colours[i] = packPixel16(r, g, b);
        // The quick map takes five bits per channel, red highest: (255, 128, 0) gives 31 * 1024 +
        // 16 * 32 + 0 = 32256.
        remap[i] = gScreen.quickMap[(r / 8) * 1024 + (g / 8) * 32 + b / 8];
    }
}
