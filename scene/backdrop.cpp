// backdrop.cpp - a camera's backdrop: its palette, fog file and 640 x 480 picture, scaled into
// the camera's frame buffer, and the 256 x 256 copy that serves a hardware driver as texture.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "scene/camera.h"
#include "scene/composite.h"
#include "scene/fog.h"

namespace {

constexpr int BACKDROP_WIDTH = 640;
constexpr int BACKDROP_HEIGHT = 480;
constexpr int BACKDROP_TEXTURE_SIDE = 256;
// The driver's handle of the backdrop texture: the one after the texture cache's slots, so that
// no cached texture shares it.
constexpr int32_t BACKDROP_TEXTURE = TEXTURE_CACHE_SLOTS;

struct SBackdrop {
    uint8_t palette[768];
    uint32_t colorTable[256];
    uint8_t source[BACKDROP_WIDTH * BACKDROP_HEIGHT];
    uint8_t texture[BACKDROP_TEXTURE_SIDE * BACKDROP_TEXTURE_SIDE];
};
SBackdrop sBackdrop;

// Reads exactly bytes bytes of folder\name, trying the backdrop folder first, then art. False
// when neither holds the file or it is short.
bool readBackdropFile(const char* name, uint8_t* out, size_t bytes) {
    std::FILE* file = openInDir("backdrop", name, "rb");
    if (!file) file = openInDir("art", name, "rb");
    if (!file) return false;
    const size_t got = std::fread(out, 1, bytes, file);
    DEBUG_FCLOSE(file);
    return got == bytes;
}

// name with its extension (from the last '.') replaced, in out (MAX_PATH_SIZE bytes); false when
// the name has none.
bool withExtension(const char* name, const char* extension, char* out) {
    const char* dot = std::strrchr(name, '.');
    if (!dot) return false;
    std::snprintf(out, MAX_PATH_SIZE, "%.*s%s", int(dot - name), name, extension);
    return true;
}

uint32_t channel(uint32_t colour, int shift) { return (colour >> shift) & 255; }

// The four-point weighted resample of one output pixel (8.8 source coordinates): each channel
// is the weighted sum divided by the sum of the weights.
uint32_t resampled(int32_t m, int32_t l, int32_t width, int32_t height) {
    const int32_t x0 = m * 163840 / width, y0 = l * 122880 / height;
    const int32_t x1 = x0 + 163200 / width, y1 = y0 + 122400 / height;
    const uint8_t* s = sBackdrop.source;
    const uint32_t a = sBackdrop.colorTable[s[(y0 >> 8) * BACKDROP_WIDTH + (x0 >> 8)]];
    const uint32_t b = sBackdrop.colorTable[s[(y0 >> 8) * BACKDROP_WIDTH + (x1 >> 8)]];
    const uint32_t c = sBackdrop.colorTable[s[(y1 >> 8) * BACKDROP_WIDTH + (x0 >> 8)]];
    const uint32_t d = sBackdrop.colorTable[s[(y1 >> 8) * BACKDROP_WIDTH + (x1 >> 8)]];
    const uint32_t f = 255 - (x0 & 255), g = 255 - (y0 & 255), k = x1 & 255, t = y1 & 255;
    const uint32_t wa = f + g, wb = g + k, wc = f + t, wd = k + t;
    const uint32_t total = std::max<uint32_t>(wa + wb + wc + wd, 1);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t v = (channel(a, shift) * wa + channel(b, shift) * wb +
                            channel(c, shift) * wc + channel(d, shift) * wd) /
                           total;
        out |= std::min<uint32_t>(v, 255) << shift;
    }
    return out;
}

// The picture into the camera's frame buffer at the camera's size.
void fillFrame(uint32_t* frame, int32_t width, int32_t height) {
    const uint8_t* s = sBackdrop.source;
    const uint32_t* table = sBackdrop.colorTable;
    for (int32_t l = 0; l < height; ++l) {
        uint32_t* row = frame + size_t(l) * size_t(width);
        for (int32_t m = 0; m < width; ++m) {
            if (height == 240) {
                const uint8_t* p = s + size_t(2 * l) * BACKDROP_WIDTH + size_t(2 * m);
                row[m] = ((table[p[0]] >> 2) & 0x3F3F3F) + ((table[p[1]] >> 2) & 0x3F3F3F) +
                         ((table[p[BACKDROP_WIDTH]] >> 2) & 0x3F3F3F) +
                         ((table[p[BACKDROP_WIDTH + 1]] >> 2) & 0x3F3F3F);
            } else if (height == 480) {
                row[m] = table[s[size_t(l) * BACKDROP_WIDTH + size_t(m)]];
            } else if (height < 480) {
                row[m] = resampled(m, l, width, height);
            } else {
                row[m] = table[s[size_t(l * BACKDROP_HEIGHT / height) * BACKDROP_WIDTH +
                                 size_t(m * BACKDROP_WIDTH / width)]];
            }
        }
    }
}

// Every fog frame from 320 x 240 to 256 x 192 by nearest sampling, in place.
void rescaleFogFrames() {
    for (auto& frame : gFogImages.frames)
        for (int r = 0; r < 192; ++r)
            for (int c = 0; c < 256; ++c)
                frame[r * LIGHT_BUFFER_WIDTH + c] =
                    frame[(r * 240 / 192) * LIGHT_BUFFER_WIDTH + c * 320 / 256];
}

} // namespace

int CMorvexCamera::loadImage(const char* backdropName) {
    char paletteName[MAX_PATH_SIZE], fogName[MAX_PATH_SIZE];
    if (!backdropName || !withExtension(backdropName, ".ACT", paletteName))
        GTFO("CMorvexCamera::loadImage - no extention");
    if (!isPlainName(backdropName)) return 0;
    // 1. The palette.
    if (!readBackdropFile(paletteName, sBackdrop.palette, sizeof sBackdrop.palette)) return 0;
    // 2. The fog file.
    if (!withExtension(backdropName, ".fog", fogName)) GTFO("CMorvexCamera::loadImage - no ext");
    const bool fogLoaded = loadFogFile(fogName) == 1;
    // 3. The picture and its colours.
    for (int i = 0; i < 256; ++i) {
        const uint32_t r = sBackdrop.palette[i * 3], g = sBackdrop.palette[i * 3 + 1],
                       b = sBackdrop.palette[i * 3 + 2];
        sBackdrop.colorTable[i] =
            gScreen.bitsPerPixel == 32 ? packPixel32(int(r), int(g), int(b)) : r << 16 | g << 8 | b;
    }
    if (!readBackdropFile(backdropName, sBackdrop.source, sizeof sBackdrop.source)) return 0;
    // 4. The frame buffer by camera height.
    if (frameBuffer) fillFrame(frameBuffer, width, height);
    // 5. The texture copy, uploaded while a driver is active.
    for (int r = 0; r < BACKDROP_TEXTURE_SIDE; ++r)
        for (int c = 0; c < BACKDROP_TEXTURE_SIDE; ++c)
            sBackdrop.texture[r * BACKDROP_TEXTURE_SIDE + c] =
                sBackdrop.source[(r * BACKDROP_HEIGHT / BACKDROP_TEXTURE_SIDE) * BACKDROP_WIDTH +
                                 c * BACKDROP_WIDTH / BACKDROP_TEXTURE_SIDE];
    uploadUncachedTexture(BACKDROP_TEXTURE, BACKDROP_TEXTURE_SIDE, sBackdrop.texture,
                          sBackdrop.palette);
    // 6. The smoothed light, and the fog at 384 lines: frames of 320 x 240 are squeezed to the
    // view's 256 x 192 once. A file that records its size is squeezed only when it holds
    // 320 x 240 frames (one written at 256 x 192 is used as it is); one that does not (written
    // before sizes were recorded) is taken to hold 320 x 240.
    std::memset(gSmoothedLight, 0, sizeof gSmoothedLight);
    if (fogLoaded && gScreen.height == 384 && lightWidth == FOG_SMALL_WIDTH &&
        lightHeight == FOG_SMALL_HEIGHT &&
        (gFogImages.width == FOG_SIZE_UNKNOWN ||
         (gFogImages.width == LIGHT_BUFFER_WIDTH && gFogImages.height == LIGHT_BUFFER_HEIGHT))) {
        rescaleFogFrames();
        gFogImages.width = FOG_SMALL_WIDTH;
        gFogImages.height = FOG_SMALL_HEIGHT;
    }
    return 1;
}
