// alphabitmap.cpp - alpha bitmaps: the three-file picture format and blending onto the screen.
#include "raster/alphabitmap.h"

#include <algorithm>
#include <cstdio>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "raster/backend.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "raster/texturecolors.h"

namespace {

// Loads a palette picture from its separate files and blends it onto the screen row by row. load
// fills three buffers, and the drawing methods do nothing until it has run. Each draw cuts the
// picture to the screen, copies its colours into the shared table that the blenders read, and
// passes every visible row to blendRow, which picks the blender for the screen depth.
constexpr const char* ART_FOLDER = "art";

void* allocOrDie(size_t bytes) {
    // An empty picture still asks for one byte, since a zero-size request may return null without
    // memory being short.
    void* p = DEBUG_MALLOC(bytes == 0 ? 1 : bytes);
    if (p == nullptr) GTFO("CAlphaBitmap::load - Out of memory");
    return p;
}

// Opens art\<name><extension>; the file name is written to fileName (MAX_PATH_SIZE bytes).
std::FILE* openPart(const char* name, const char* extension, char* fileName) {
    std::snprintf(fileName, MAX_PATH_SIZE, "%s%s", name, extension);
    return openInDir(ART_FOLDER, fileName, "rb");
}

// Records why art\<fileName> did not open.
void refuseUnopened(const char* fileName) {
    CFailReasonFile reading(ART_FOLDER, fileName);
    recordOpenFailure();
}

// Reads exactly bytes bytes and closes the file; a short file is fatal.
void readAll(std::FILE* file, void* buffer, size_t bytes, const char* fileName) {
    const size_t got = std::fread(buffer, 1, bytes, file);
    DEBUG_FCLOSE(file);
    // Only a short file fails; bytes beyond the expected size are left unread.
    if (got != bytes) {
        CFailReasonFile reading(ART_FOLDER, fileName);
        failReason("the file ends after %zu bytes, %zu are needed", got, bytes);
        GTFO("CAlphaBitmap::load - %s is too short", fileName);
    }
}

// One picture row span blended into screen row y at column x.
void blendRow(int32_t y, int32_t x, const uint8_t* indices, const uint8_t* opacities,
              int32_t alpha, int32_t count) {
    // Every depth other than 32 is taken as 16, so callers must rule out the rest first and cut
    // the span to the screen. The cast comes before adding x, which counts pixels, not bytes.
    if (gScreen.bitsPerPixel == 32) {
        blendSpan32(reinterpret_cast<uint32_t*>(gScreen.rowTable[y]) + x, indices, opacities, alpha,
                    count);
    } else {
        blendSpan16(reinterpret_cast<uint16_t*>(gScreen.rowTable[y]) + x, indices, opacities, alpha,
                    count);
    }
}

} // namespace

CAlphaBitmap::~CAlphaBitmap() { free(); }

void CAlphaBitmap::free() {
    // Pointers are nulled so that load and the destructor can both call this, and so that the
    // drawing methods see that no picture is held.
    if (pixels != nullptr) {
        DEBUG_FREE(pixels);
        pixels = nullptr;
    }
    if (opacity != nullptr) {
        DEBUG_FREE(opacity);
        opacity = nullptr;
    }
    if (colours != nullptr) {
        DEBUG_FREE(colours);
        colours = nullptr;
    }
}

void CAlphaBitmap::load(const char* name, int32_t w, int32_t h) {
    free();
    width = std::max(w, 0);
    height = std::max(h, 0);
    const size_t area = size_t(width) * size_t(height);
    pixels = static_cast<uint8_t*>(allocOrDie(area));
    opacity = static_cast<uint8_t*>(allocOrDie(area));
    colours = static_cast<uint32_t*>(allocOrDie(TEXTURE_COLOR_COUNT * sizeof(uint32_t)));

    char fileName[MAX_PATH_SIZE];
    std::FILE* file = openPart(name, ".raw", fileName);
    if (file == nullptr) {
        refuseUnopened(fileName);
        GTFO("CAlphaBitmap::load - Can't open %s", fileName);
    }
    readAll(file, pixels, area, fileName);

    file = openPart(name, ".act", fileName);
    if (file == nullptr) {
        refuseUnopened(fileName);
        GTFO("CAlphaBitmap::load - Can't open %s", fileName);
    }
    uint8_t palette[PALETTE_BYTES];
    readAll(file, palette, sizeof palette, fileName);
    for (int i = 0; i < TEXTURE_COLOR_COUNT; ++i)
        colours[i] = textureColorWord(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);

    // Must follow the palette step, because the fallback looks at the converted colours. It yields
    // 0 or 255; at alpha 0xFFFF a 255 gives 255 x 255 = 65025, above the blender's limit of 65000,
    // so outside additive mode the colour is copied unmixed.
    file = openPart(name, ".opa", fileName);
    if (file != nullptr) {
        readAll(file, opacity, area, fileName);
    } else {
        // Black is transparent.
        for (size_t i = 0; i < area; ++i) opacity[i] = colours[pixels[i]] != 0 ? 255 : 0;
    }
}

// The table is shared and another picture may have filled it, so each draw installs its own
// colours again.
void CAlphaBitmap::installPalette() {
    if (colours != nullptr)
        std::copy(colours, colours + TEXTURE_COLOR_COUNT, gTextureColors32);
}

void CAlphaBitmap::draw(int32_t x, int32_t y, int32_t alpha) {
    // The blenders write 16- or 32-bit pixels: an 8-bit screen gets nothing.
    if (pixels == nullptr || (gScreen.bitsPerPixel != 16 && gScreen.bitsPerPixel != 32)) return;
    if (int64_t{x} + width < 0 || int64_t{y} + height < 0) return;
    if (x >= gScreen.width || y >= gScreen.height) return;
    installPalette();
    // With a width of 64 on a 640 screen, x = -10 gives skip 10, column 0, count 54; x = 600 gives
    // skip 0, column 600, count 40. The test above ensures that x is at least -width, so -x cannot
    // overflow.
    const int32_t skip = x < 0 ? -x : 0;
    const int32_t column = std::max(x, 0);
    const int32_t count = std::min(width - skip, gScreen.width - column);
    if (count <= 0) return;
    for (int32_t row = 0; row < height; ++row) {
        const int64_t screenRow = int64_t{y} + row;
        if (screenRow < 0) continue;
        if (screenRow >= gScreen.height) break;
        const size_t offset = size_t(row) * size_t(width) + size_t(skip);
        blendRow(int32_t(screenRow), column, pixels + offset, opacity + offset, alpha, count);
    }
}

void CAlphaBitmap::drawClipped(int32_t x, int32_t y, int32_t left, int32_t top, int32_t right,
                               int32_t bottom, int32_t alpha) {
    if (pixels == nullptr || (gScreen.bitsPerPixel != 16 && gScreen.bitsPerPixel != 32)) return;
    if (bottom < top) return;
    installPalette();
    // Picture rectangle cut to the picture, moving the screen corner with it.
    int64_t sx = x, sy = y;
    int64_t l = left, t = top, r = right, b = bottom;
    // With x = 100 and left = -4, the picture starts at column 0 and the screen corner moves to
    // 104, so the visible pixels stay in place.
    if (l < 0) sx -= l, l = 0;
    if (t < 0) sy -= t, t = 0;
    r = std::min<int64_t>(r, width - 1);
    b = std::min<int64_t>(b, height - 1);
    // Then the screen rectangle cut to the screen.
    if (sx < 0) l -= sx, sx = 0;
    if (sy < 0) t -= sy, sy = 0;
    // The last column is limited by the room left on the screen: at sx = 630 on a 640 screen, r is
    // at most l + 9, which makes ten columns.
    r = std::min<int64_t>(r, l + (gScreen.width - 1 - sx));
    b = std::min<int64_t>(b, t + (gScreen.height - 1 - sy));
    if (l > r || t > b) return;
    const int32_t count = int32_t(r - l + 1);
    for (int64_t row = t; row <= b; ++row) {
        const size_t offset = size_t(row) * size_t(width) + size_t(l);
        blendRow(int32_t(sy + row - t), int32_t(sx), pixels + offset, opacity + offset, alpha,
                 count);
    }
}

void CAlphaBitmap::shrink(int32_t fx, int32_t fy) {
    if (fx < 1 || fy < 1 || pixels == nullptr) return;
    // Remainders are dropped: 7 x 5 by factors of 2 becomes 3 x 2. The buffers keep their old
    // size.
    const int32_t newWidth = width / fx, newHeight = height / fy;
    // Each kept pixel moves to an index no greater than its old one, so in place is safe.
    for (int32_t i = 0; i < newHeight; ++i)
        for (int32_t j = 0; j < newWidth; ++j) {
            // At width 8 with both factors 2, row 1, column 1 of the result comes from index 18
            // and goes to index 5. This needs the old width, so the members change only after the
            // loop.
            const size_t from = size_t(i) * size_t(fy) * size_t(width) + size_t(j) * size_t(fx);
            const size_t to = size_t(i) * size_t(newWidth) + size_t(j);
            pixels[to] = pixels[from];
            opacity[to] = opacity[from];
        }
    width = newWidth;
    height = newHeight;
}
