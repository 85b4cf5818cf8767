// bitmaputil.cpp - the cockpit bitmap utilities: raw bitmaps, palettes, row converters,
// blits, span tables, edge lists and antialiased lines.
#include "ui/bitmaputil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "foundation/console.h"
#include "foundation/cpuprobe.h"
#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"
#include "ui/packedbitmap.h"
#include "ui/safesave.h"

namespace {

// When zero, drawWindowLine drops a line whose two ends lie beyond the same clip edge. Nonzero
// skips only that shortcut; putWindowPixel and the blenders still test each pixel.
int gLineNoReject = 0;
// The same switch for drawAAEdge: nonzero turns off its early rejection, not the per-pixel clip
// test.
int gEdgeNoClip = 0;

constexpr const char* ART_FOLDER = "art";

// Address of a pixel through the row table; bitsPerPixel >> 3 gives 1, 2 or 4 bytes per pixel.
// Nothing is checked here, so x and y must already be on the screen.
inline uint8_t* screenPixel(int x, int y) {
    return gScreen.rowTable[y] + ptrdiff_t(x) * (gScreen.bitsPerPixel >> 3);
}

// All four edges of the clip window are inclusive: a pixel on right or bottom is still drawn.
inline bool insideClip(int x, int y) {
    const SClipWindow& clip = gScreen.clipWindow;
    return x >= clip.left && x <= clip.right && y >= clip.top && y <= clip.bottom;
}

// A little-endian 32-bit count of a file, whatever the host's byte order; false at the end.
bool readInt32LE(std::FILE* file, int32_t* value) {
    // Built from single bytes so that host byte order does not matter: bytes 2, 1, 0, 0 give 2 +
    // 256 = 258. On a short read *value keeps what it held.
    uint8_t b[4];
    if (std::fread(b, 1, 4, file) != 4) return false;
    *value =
        int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    return true;
}

// name with its extension replaced by (or given) ext.
void withExtension(char* out, const char* name, const char* ext) {
    copyString(out, MAX_PATH_SIZE, name);
    changeExtension(out, ext);
}

// Blends one channel field of a pixel: colour x (1 - weight) + screen x weight, truncated.
inline uint32_t blendField(uint32_t screen, uint32_t colour, uint32_t mask, float weight) {
    // The weight is the share of the screen, not of the colour: 0 gives the pure colour, 1 leaves
    // the screen as it is. With field values 0 for the colour and 63 for the screen, weight 0.5
    // gives 31.5, cut to 31.
    const float s = float(screen & mask), c = float(colour & mask);
    return uint32_t(c * (1.0f - weight) + s * weight) & mask;
}

// Common end of blendPixelIndex and blendPixelPalette, which hand in a pixel already in the
// screen's format. It does its own clip test, so line walks may pass positions outside the window.
// Depths other than 16 and 32 draw nothing.
void blendPixelWord(int x, int y, float weight, uint32_t colour16or32) {
    if (!insideClip(x, y)) return;
    if (gScreen.bitsPerPixel == 16) {
        uint16_t* p = reinterpret_cast<uint16_t*>(screenPixel(x, y));
        const uint32_t masks[3] = {gMask16Red.value, gMask16Green.value, gMask16Blue.value};
        uint32_t out = 0;
        for (uint32_t mask : masks) {
            // An empty mask has no lowest set bit, and __builtin_ctz(0) is undefined, so such a
            // channel is skipped and stays 0 in the result.
            if (!mask) continue;
            // Work on the field moved down to bit 0 so the float keeps every bit.
            const int shift = __builtin_ctz(mask);
            out |= blendField(*p >> shift, colour16or32 >> shift, mask >> shift, weight) << shift;
        }
        *p = uint16_t(out);
    } else if (gScreen.bitsPerPixel == 32) {
        uint32_t* p = reinterpret_cast<uint32_t*>(screenPixel(x, y));
        uint32_t out = 0;
        // At 32 bpp every channel is a whole byte, so the four bytes are blended alike, whichever
        // of them hold red, green and blue.
        for (int shift = 0; shift < 32; shift += 8)
            out |= blendField(*p >> shift, colour16or32 >> shift, 0xFF, weight) << shift;
        *p = out;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Files and palettes
// ---------------------------------------------------------------------------------------------

uint8_t* readBitmapFile(const char* name, uint8_t* buffer, uint32_t size) {
    // Reads exactly size bytes; a longer file is accepted and its rest ignored, a shorter one is
    // fatal. A given buffer must hold size bytes and is returned itself; with a null buffer the
    // result is a new block that the caller has to release with DEBUG_FREE.
    CFailReasonFile reading(ART_FOLDER, name);
    uint8_t* target = buffer;
    if (!target) {
        // A size of 0 still asks for one byte, so that a null result can only mean that memory ran
        // out.
        target = static_cast<uint8_t*>(DEBUG_MALLOC(size ? size : 1));
        if (!target) GTFO("Unable to allocate %u bytes for bitmap file (%s).", size, name);
    }
    std::FILE* file = openInDir(ART_FOLDER, name, "rb");
    if (!file) {
        recordOpenFailure();
        GTFO("Unable to open bitmap file (%s).", name);
    }
    // The file is closed before the count is checked, so both outcomes share one close.
    const size_t got = size ? std::fread(target, 1, size, file) : 0;
    DEBUG_FCLOSE(file);
    if (got != size) {
        failReason("the file ends after %zu bytes, the bitmap needs %u", got, size);
        GTFO("Unable to read bitmap file (%s).", name);
    }
    return target;
}

void readACTPalette(const char* name, uint8_t* palette) {
    // The palette file is the bitmap's name with its extension exchanged for .ACT, in the same
    // folder. A missing palette is allowed and gives the screen's default one; a palette that is
    // present but shorter than PALETTE_BYTES is fatal.
    char actName[MAX_PATH_SIZE];
    withExtension(actName, name, ".ACT");
    std::FILE* file = openInDir(ART_FOLDER, actName, "rb");
    if (!file) {
        std::memcpy(palette, gScreen.defaultPalette, PALETTE_BYTES);
        return;
    }
    const size_t got = std::fread(palette, 1, PALETTE_BYTES, file);
    DEBUG_FCLOSE(file);
    if (got != size_t(PALETTE_BYTES)) {
        CFailReasonFile reading(ART_FOLDER, actName);
        failReason("the palette ends after %zu bytes, %d are needed", got, PALETTE_BYTES);
        GTFO("Error reading %s.", actName);
    }
}

void buildACTMap(const char* name, uint8_t* map) {
    // Maps every index of the bitmap's own palette to a screen index through quickMap, which is
    // addressed by a 15-bit colour with 5 bits per channel. Red 255, green 128, blue 8 become 31,
    // 16, 1, and the entry is 31 x 1024 + 16 x 32 + 1 = 32257.
    uint8_t palette[PALETTE_BYTES];
    readACTPalette(name, palette);
    for (int i = 0; i < 256; ++i) {
        const int r = palette[i * 3], g = palette[i * 3 + 1], b = palette[i * 3 + 2];
        map[i] = gScreen.quickMap[((r / 8) << 10) | ((g / 8) << 5) | (b >> 3)];
    }
}

void remapBitmapToScreen(const char* name, uint8_t* pixels, uint32_t count, int transparent) {
    // Rewrites the pixels in place. It must run once per load: a second pass would take screen
    // indices for indices of the file's palette.
    uint8_t map[256];
    buildACTMap(name, map);
    // The transparent index maps to itself so that holes keep the value that traceSpans and the
    // callers compare with. A value outside 0..255, such as -1, means no index is kept.
    if (transparent >= 0 && transparent <= 255) map[transparent] = uint8_t(transparent);
    for (uint32_t i = 0; i < count; ++i) pixels[i] = map[pixels[i]];
}

uint8_t* loadBitmapFile(const char* name, int width, int height, SSpanRow* spanTable,
                        uint8_t* buffer, int transparent) {
    // Negative dimensions count as 0 and so give an empty bitmap instead of a huge unsigned size.
    const uint32_t size = uint32_t(std::max(width, 0)) * uint32_t(std::max(height, 0));
    uint8_t* pixels = readBitmapFile(name, buffer, size);
    if (!pixels) return nullptr;
    remapBitmapToScreen(name, pixels, size, transparent);
    // Spans are traced after the remap, because the transparent index is compared with the final
    // pixels. The table needs one entry per row, and asking for one with a transparent index
    // outside 0..255 is fatal in traceSpans.
    if (spanTable) traceSpans(pixels, name, spanTable, width, height, transparent);
    return pixels;
}

void reloadBitmapFile(const char* name, uint8_t* buffer, uint32_t size, int transparent) {
    // A null buffer has to stop here: readBitmapFile would allocate a new block for it, and the
    // returned pointer is not kept.
    if (!buffer) return;
    readBitmapFile(name, buffer, size);
    remapBitmapToScreen(name, buffer, size, transparent);
}

void installCockpitPalette(const uint8_t* palette) {
    buildTextureColorTables(palette);
    gCurrentTexturePalette = palette;
}

// Loads a bitmap turned a quarter clockwise: source column i becomes row i, source row b becomes
// column height - 1 - b. The result is height pixels wide and width rows high. In a 3 x 2 bitmap
// the top-left pixel moves to column 1 of row 0, the new top-right corner.
uint8_t* loadRotatedBitmap(const char* name, uint8_t* buffer, int width, int height, int remap,
                           int transparent) {
    const uint32_t size = uint32_t(std::max(width, 0)) * uint32_t(std::max(height, 0));
    uint8_t* target = buffer;
    if (!target) {
        target = static_cast<uint8_t*>(DEBUG_MALLOC(size ? size : 1));
        if (!target) GTFO("Unable to allocate %u bytes for rotated bitmap file (%s).", size, name);
    }
    // The file goes into a block of its own, because a turn cannot read and write the same buffer
    // pixel by pixel without overwriting sources still needed.
    uint8_t* raw = readBitmapFile(name, nullptr, size);
    for (int b = 0; b < height; ++b)
        for (int i = 0; i < width; ++i)
            target[size_t(i) * size_t(height) + size_t(height - 1 - b)] =
                raw[size_t(b) * size_t(width) + size_t(i)];
    DEBUG_FREE(raw);
    // The remap works on single pixel values, so doing it after the turn gives the same result as
    // before it.
    if (remap) remapBitmapToScreen(name, target, size, transparent);
    return target;
}

// The same clockwise turn as loadRotatedBitmap, for pixels of any byte size and within the
// caller's buffer. Afterwards the rows are height pixels long, so the caller must exchange its
// width and height.
void rotateBitmap(uint8_t* pixels, int width, int height, int bytesPerPixel) {
    if (width <= 0 || height <= 0 || bytesPerPixel <= 0) return;
    const size_t bpp = size_t(bytesPerPixel);
    const size_t size = size_t(width) * size_t(height) * bpp;
    uint8_t* temp = static_cast<uint8_t*>(DEBUG_MALLOC(size));
    if (!temp) GTFO("Unable to allocate %u bytes for temporary rotated bitmap.", unsigned(size));
    // The whole source is copied aside first, since the loop below writes over pixels that it has
    // still to read.
    std::memcpy(temp, pixels, size);
    for (int i = 0; i < height; ++i)
        for (int j = 0; j < width; ++j)
            std::memcpy(pixels + (size_t(j) * size_t(height) + size_t(height - 1 - i)) * bpp,
                        temp + (size_t(i) * size_t(width) + size_t(j)) * bpp, bpp);
    DEBUG_FREE(temp);
}

void mirrorBitmapRows(uint8_t* pixels, int width, int rows, int bytesPerPixel) {
    const size_t bpp = size_t(bytesPerPixel);
    // Holds one pixel during an exchange; pixels of more than 16 bytes leave the bitmap unchanged.
    uint8_t swap[16];
    if (bpp > sizeof swap) return;
    for (int r = 0; r < rows; ++r) {
        uint8_t* row = pixels + size_t(r) * size_t(width) * bpp;
        // Works from both ends towards the middle and stops when the two meet, so the middle pixel
        // of an odd width stays in place.
        for (int a = 0, b = width - 1; a < b; ++a, --b) {
            std::memcpy(swap, row + size_t(a) * bpp, bpp);
            std::memcpy(row + size_t(a) * bpp, row + size_t(b) * bpp, bpp);
            std::memcpy(row + size_t(b) * bpp, swap, bpp);
        }
    }
}

void flipBitmapRows(uint8_t* pixels, int width, int rows, int bytesPerPixel) {
    const size_t rowBytes = size_t(width) * size_t(bytesPerPixel);
    // Exchanges the first row with the last and moves inwards; with an odd number of rows the
    // middle one is not touched. The two ranges never overlap because a < b.
    for (int a = 0, b = rows - 1; a < b; ++a, --b)
        std::swap_ranges(pixels + size_t(a) * rowBytes, pixels + size_t(a + 1) * rowBytes,
                         pixels + size_t(b) * rowBytes);
}

// ---------------------------------------------------------------------------------------------
// Row converters
// ---------------------------------------------------------------------------------------------

void copyRow8(void* dest, const uint8_t* src, int count) {
    // The alignment of the destination and the block moves only make the copy faster; the
    // bytes written are those of a plain copy.
    if (count > 0) std::memcpy(dest, src, size_t(count));
}

// Has the same result as copyRow8; it exists as a separate function so that getRowConverter can
// return it for processors with MMX.
void copyRow8MMX(void* dest, const uint8_t* src, int count) { copyRow8(dest, src, count); }

// Turns palette indices into 16-bit pixels through gTextureColors16; dest needs room for count x 2
// bytes and must be aligned for uint16_t.
void convertRow16(void* dest, const uint8_t* src, int count) {
    uint16_t* out = static_cast<uint16_t*>(dest);
    for (int i = 0; i < count; ++i) out[i] = gTextureColors16[src[i]];
}

// Gives the pixels of convertRow16 but stores them two at a time on 4-byte boundaries. With count
// 5, an aligned start writes two pairs and one single pixel; a start 2 bytes off writes one single
// pixel and two pairs.
void convertRow16Pairs(void* dest, const uint8_t* src, int count) {
    uint8_t* out = static_cast<uint8_t*>(dest);
    int i = 0;
    // One pixel on its own moves an address that is 2 bytes off to a multiple of 4. The count test
    // keeps src[0] from being read for an empty row.
    if (count > 0 && (reinterpret_cast<uintptr_t>(out) & 3) != 0) {
        const uint16_t p = gTextureColors16[src[0]];
        std::memcpy(out, &p, 2);
        out += 2;
        i = 1;
    }
    for (; i + 1 < count; i += 2) {
        // The first pixel sits in the low half, which little-endian storage puts first in memory.
        const uint32_t pair = uint32_t(gTextureColors16[src[i]]) |
                              uint32_t(gTextureColors16[src[i + 1]]) << 16;
        std::memcpy(out, &pair, 4);
        out += 4;
    }
    // What is left when an odd number of pixels remained after the alignment step.
    if (i < count) {
        const uint16_t p = gTextureColors16[src[i]];
        std::memcpy(out, &p, 2);
    }
}

void convertRow32(void* dest, const uint8_t* src, int count) {
    uint32_t* out = static_cast<uint32_t*>(dest);
    for (int i = 0; i < count; ++i) out[i] = gTextureColors32[src[i]];
}

// Picks the converter for the current screen depth. Each blit asks once before its row loop, so
// the depth must not change during a blit. Every depth other than 16 and 32 gets a plain byte
// copy.
RowConverter getRowConverter() {
    switch (gScreen.bitsPerPixel) {
    case 16:
        return convertRow16;
    case 32:
        return convertRow32;
    default:
        return gCpuHasMmx ? copyRow8MMX : copyRow8;
    }
}

// ---------------------------------------------------------------------------------------------
// Blits
// ---------------------------------------------------------------------------------------------

namespace {

// Converts bitmap columns [first, last] of one row to the screen at (screenX of first, row).
inline void blitColumns(RowConverter convert, const uint8_t* row, int first, int last,
                        int screenX, int screenRow) {
    // Both column bounds are inclusive, and an empty range is normal: it is how clipping expresses
    // that nothing of a row or span is visible. Returning here also keeps screenPixel from being
    // asked for a position off the screen.
    if (last < first) return;
    convert(screenPixel(screenX, screenRow), row + first, last - first + 1);
}

// The spans of one bitmap row (whole row of `stride` pixels without a table), bitmap column c
// drawn at screen column c + offset, keeping only bitmap columns lo..hi.
void blitSpans(RowConverter convert, const uint8_t* row, const SSpanRow* spans, int stride,
               int offset, int lo, int hi, int screenRow) {
    if (!spans) {
        // Without a table the bitmap row counts as one span 0..stride - 1, so transparent pixels
        // are drawn too.
        const int first = std::max(0, lo), last = std::min(stride - 1, hi);
        blitColumns(convert, row, first, last, first + offset, screenRow);
        return;
    }
    // The count is limited to the arrays' size, so a damaged table cannot lead the loop beyond
    // them.
    const int n = std::clamp(spans->count, 0, MAX_ROW_SPANS);
    for (int k = 0; k < n; ++k) {
        // lo and hi are bitmap columns, not screen columns; callers subtract their offset from the
        // clip edges first. A span 10..29 with lo 15 and hi 24 draws 10 pixels, starting at screen
        // column 15 + offset.
        const int first = std::max(spans->start[k], lo);
        const int last = std::min(spans->start[k] + spans->length[k] - 1, hi);
        blitColumns(convert, row, first, last, first + offset, screenRow);
    }
}

// Limits far beyond any bitmap column, for callers that want whole spans: max and min against them
// leave a span as it is.
constexpr int NO_LIMIT_LO = -0x40000000;
constexpr int NO_LIMIT_HI = 0x3FFFFFFF;

} // namespace

// Draws every pixel of the rows, with no test against the clip window or the screen, so the whole
// rectangle must lie on the screen.
void drawBitmapRows(const uint8_t* data, int x, int screenRow, int width, int rows) {
    const RowConverter convert = getRowConverter();
    for (int r = 0; r < rows; ++r)
        blitColumns(convert, data + size_t(r) * size_t(width), 0, width - 1, x, screenRow + r);
}

void drawBitmapRowsClipped(const uint8_t* data, int x, int screenRow, int width, int rows) {
    const RowConverter convert = getRowConverter();
    // Clips columns only; the rows must be on the screen already. With x = -5, a left clip edge of
    // 0 and width 20, first is 5 and the row starts at screen column x + first = 0.
    const int first = std::max(0, gScreen.clipWindow.left - x);
    const int last = std::min(width - 1, gScreen.clipWindow.right - x);
    for (int r = 0; r < rows; ++r)
        blitColumns(convert, data + size_t(r) * size_t(width), first, last, x + first,
                    screenRow + r);
}

// Draws whole spans without clipping, so each span must fit on the screen. A null table draws the
// rows in full, holes included.
void drawSpanBitmap(const uint8_t* data, const SSpanRow* spans, int x, int screenRow, int stride,
                    int rows) {
    const RowConverter convert = getRowConverter();
    for (int r = 0; r < rows; ++r)
        blitSpans(convert, data + size_t(r) * size_t(stride), spans ? spans + r : nullptr, stride,
                  x, NO_LIMIT_LO, NO_LIMIT_HI, screenRow + r);
}

void drawSpanBitmapFull(const uint8_t* data, const SSpanRow* spans) {
    // The bitmap must be as large as the screen, since the screen's width serves as its stride and
    // its height as the row count.
    drawSpanBitmap(data, spans, 0, 0, gScreen.width, gScreen.height);
}

// Like drawSpanBitmap, but spans are cut at the left and right clip edges. Rows are not clipped;
// screenRow and rows must keep them on the screen.
void drawSpanBitmapAt(const uint8_t* data, const SSpanRow* spans, int x, int screenRow,
                      int stride, int rows) {
    const RowConverter convert = getRowConverter();
    for (int r = 0; r < rows; ++r)
        blitSpans(convert, data + size_t(r) * size_t(stride), spans ? spans + r : nullptr, stride,
                  x, gScreen.clipWindow.left - x, gScreen.clipWindow.right - x, screenRow + r);
}

void drawSpanBitmapWindow(const uint8_t* data, const SSpanRow* spans, int x, int firstRow,
                          int xShift, int screenRow, int stride, int lastRow) {
    const RowConverter convert = getRowConverter();
    // Bitmap column xShift lands on screen column x. With x = 100 and xShift = 30 the offset is
    // 70, and a left clip edge of 90 becomes bitmap column 20. firstRow is drawn at screenRow,
    // lastRow is excluded, and rows are not clipped.
    const int offset = x - xShift;
    for (int r = firstRow; r < lastRow; ++r)
        blitSpans(convert, data + size_t(r) * size_t(stride), spans ? spans + r : nullptr, stride,
                  offset, gScreen.clipWindow.left - offset, gScreen.clipWindow.right - offset,
                  screenRow + (r - firstRow));
}

void drawSpanBitmapWedge(const uint8_t* data, const SSpanRow* spans, int x, int firstRow,
                         int xShift, int screenRow, int stride, int lastRow) {
    const RowConverter convert = getRowConverter();
    const int offset = x - xShift;
    // The wedge opens downwards around this bitmap column: its first row shows 2 columns, each
    // further row one more on both sides. On a screen 640 wide with xShift 0, row 0 shows columns
    // 320..321 and row 3 shows 317..324.
    const int centre = gScreen.width / 2 + xShift;
    for (int r = firstRow; r < lastRow; ++r) {
        const int k = r - firstRow;
        // The tighter of the wedge's side and the clip edge wins, both as bitmap columns.
        const int lo = std::max(centre - k, gScreen.clipWindow.left - offset);
        const int hi = std::min(centre + 1 + k, gScreen.clipWindow.right - offset);
        blitSpans(convert, data + size_t(r) * size_t(stride), spans ? spans + r : nullptr, stride,
                  offset, lo, hi, screenRow + k);
    }
}

// Draws the part of a screen-sized bitmap that lies in the clip window's rows, each row at its own
// place. The bottom row is included; columns are not clipped.
void drawSpanBitmapScreen(const uint8_t* data, const SSpanRow* spans) {
    const RowConverter convert = getRowConverter();
    for (int r = gScreen.clipWindow.top; r <= gScreen.clipWindow.bottom; ++r)
        blitSpans(convert, data + size_t(r) * size_t(gScreen.width), spans ? spans + r : nullptr,
                  gScreen.width, 0, NO_LIMIT_LO, NO_LIMIT_HI, r);
}

// Copies a rectangle of a screen-wide bitmap to the same place on the screen. Column x1 is drawn,
// row y1 is not, and no clipping takes place.
void drawBitmapRegion(const uint8_t* data, int x0, int y0, int x1, int y1) {
    const RowConverter convert = getRowConverter();
    for (int r = y0; r < y1; ++r)
        blitColumns(convert, data + size_t(r) * size_t(gScreen.width), x0, x1, x0, r);
}

void drawBitmapCentredStrip(const uint8_t* data, int x0, int firstRow, int x1, int lastRow,
                            int shift, int screenRow, int stride) {
    const RowConverter convert = getRowConverter();
    // Screen column x0 shows bitmap column x0 + shift + half the screen width. At width 640, x0 =
    // 10 and shift = -20 read from column 310. x1 is drawn as well, lastRow is not.
    const int source = x0 + shift + gScreen.width / 2;
    for (int r = firstRow; r < lastRow; ++r)
        blitColumns(convert, data + size_t(r) * size_t(stride), source, source + (x1 - x0), x0,
                    screenRow + (r - firstRow));
}

// Places a block of 8-bit rows at (x, y) in a larger buffer in memory. Nothing is clipped, so the
// block must fit inside dest; a width of 0 or less copies nothing.
void copyBitmapRows8(uint8_t* dest, int destStride, const uint8_t* data, int width, int rows,
                     int x, int y) {
    for (int r = 0; r < rows; ++r)
        std::memcpy(dest + size_t(y + r) * size_t(destStride) + size_t(x),
                    data + size_t(r) * size_t(width), size_t(std::max(width, 0)));
}

// Index 0 marks a hole in dest here. Each hole takes the pixel of the screen-wide source at the
// same place, with dest's top-left corner at column x of firstRow; other pixels are kept.
void fillTransparentFrom(uint8_t* dest, int width, int rows, int x, const uint8_t* src,
                         int firstRow) {
    for (int r = 0; r < rows; ++r) {
        uint8_t* out = dest + size_t(r) * size_t(width);
        const uint8_t* in = src + size_t(firstRow + r) * size_t(gScreen.width) + size_t(x);
        for (int c = 0; c < width; ++c)
            if (out[c] == 0) out[c] = in[c];
    }
}

// Cuts a rectangle out of a screen-wide 8-bit buffer and stores its rows one after another, width
// bytes apart.
void copyScreenRect(uint8_t* dest, int x, const uint8_t* src, int firstRow, int width, int rows) {
    for (int r = 0; r < rows; ++r)
        std::memcpy(dest + size_t(r) * size_t(width),
                    src + size_t(firstRow + r) * size_t(gScreen.width) + size_t(x),
                    size_t(std::max(width, 0)));
}

// ---------------------------------------------------------------------------------------------
// Spans and edges
// ---------------------------------------------------------------------------------------------

void traceSpans(const uint8_t* pixels, const char* name, SSpanRow* spanTable, int width,
                int height, int transparent) {
    if (transparent < 0 || transparent > 255)
        GTFO("Invalid transparent color index: %d", transparent);
    for (int r = 0; r < height; ++r) {
        const uint8_t* row = pixels + size_t(r) * size_t(width);
        SSpanRow& spans = spanTable[r];
        spans.count = 0;
        int open = -1;
        for (int c = 0; c < width; ++c) {
            if (row[c] != transparent) {
                if (open < 0) open = c;
            } else if (open >= 0) {
                // Stops one short of the array's size, because a span still open at the row's end
                // is added after this loop without a test of its own.
                if (spans.count >= MAX_ROW_SPANS - 1)
                    GTFO("Too many spans: bitmap %s, spans %d, scanline %d", name, spans.count + 1,
                         r);
                spans.start[spans.count] = open;
                spans.length[spans.count] = c - open;
                ++spans.count;
                open = -1;
            }
        }
        // A run that touches the right border meets no transparent pixel to close it, so it is
        // closed here.
        if (open >= 0) {
            spans.start[spans.count] = open;
            spans.length[spans.count] = width - open;
            ++spans.count;
        }
    }
}

// Packs an edge into four 16-bit fields; the last one holds y1 in its low 15 bits and the side in
// the top bit. y1 = 100 with side 1 is stored as 0x8064, so y1 must lie within 0..32767.
void setEdge(SEdge* edges, int index, int x0, int y0, int x1, int y1, int side) {
    SEdge& e = edges[index];
    e.x0 = int16_t(x0);
    e.y0 = int16_t(y0);
    e.x1 = int16_t(x1);
    e.y1Side = uint16_t((uint32_t(y1) & 0x7FFF) | (side ? 0x8000u : 0u));
}

// Compares the spans of each row with those of the next and adds an edge wherever an outline
// shifts by two or more columns between them; one-column steps get none. New edges are appended to
// the list, which may move, so the caller must go on with the returned pointer. When disabled,
// neither list nor count changes.
SEdge* traceEdges(int enabled, const SSpanRow* spanTable, SEdge* edges, int32_t* edgeCount,
                  int width, int height, int maxGapAbove, int maxGapBelow, int maxRun) {
    if (!enabled) return edges;
    // Without a list the old count is ignored and counting starts at 0.
    int32_t existing = edges ? *edgeCount : 0;
    SEdge scratch[MAX_TRACE_EDGES];
    int n = 0;
    auto add = [&](int x0, int y0, int x1, int y1, int side, int row) {
        setEdge(scratch, n, x0, y0, x1, y1, side);
        // Fatal as soon as the scratch array is full, so the next call never writes beyond its
        // end.
        if (++n >= MAX_TRACE_EDGES) GTFO("Reached max trace edges: edges %d, scanline %d", n, row);
    };
    for (int r = 0; r + 1 < height; ++r) {
        const SSpanRow& row = spanTable[r];
        const SSpanRow& below = spanTable[r + 1];
        const int rowCount = std::clamp(row.count, 0, MAX_ROW_SPANS);
        const int belowCount = std::clamp(below.count, 0, MAX_ROW_SPANS);
        for (int s = 0; s < rowCount; ++s) {
            // o and u are the first and last column of the upper span, f the last column of the
            // span before it; a, b and g below are the same for the lower row.
            const int o = row.start[s];
            const int u = row.start[s] + row.length[s] - 1;
            const bool hasPrevious = s > 0;
            const int f = hasPrevious ? row.start[s - 1] + row.length[s - 1] - 1 : 0;
            // Left end.
            if (o > 0) {
                for (int t = 0; t < belowCount; ++t) {
                    const int a = below.start[t];
                    const int b = below.start[t] + below.length[t] - 1;
                    const bool tHasPrevious = t > 0;
                    const int g = tHasPrevious ? below.start[t - 1] + below.length[t - 1] - 1 : 0;
                    // The lower span overlaps this one's start and reaches at least two columns
                    // further left. An upper span 10..20 over a lower one 6..20 gives the edge
                    // (10, r) to (6, r + 1) with side 0.
                    if (a < o - 1 && b >= o) {
                        // The lower span also reaches below the previous upper span, so it closes
                        // the gap between the two. The edge then runs level across that gap on the
                        // upper row, provided the gap is no wider than maxGapAbove.
                        if (hasPrevious && a < f) {
                            if (o - f - 1 <= maxGapAbove) add(f, r, o, r, 0, r);
                        } else {
                            add(o, r, a, r + 1, 0, r);
                        }
                    } else if (o + 1 < a && a <= u) {
                        // The previous lower span also ends below this one, so a gap opens in the
                        // lower row. The level edge lies on row r + 1 with side 1, limited by
                        // maxGapBelow.
                        if (tHasPrevious && o < g) {
                            if (a - g - 1 <= maxGapBelow) add(g, r + 1, a, r + 1, 1, r);
                        } else if (a - o + 1 <= maxRun) {
                            add(o, r, a, r + 1, 1, r);
                        }
                    }
                }
            }
            // Right end.
            if (u < width - 1) {
                const bool hasNext = s + 1 < rowCount;
                const int nextStart = hasNext ? row.start[s + 1] : 0;
                for (int t = 0; t < belowCount; ++t) {
                    const int h0 = below.start[t];
                    const int h1 = below.start[t] + below.length[t] - 1;
                    const bool tHasNext = t + 1 < belowCount;
                    const int tNextStart = tHasNext ? below.start[t + 1] : 0;
                    // The lower span reaches further right. The test on the next upper span leaves
                    // out lower spans that run on below it, since those close a gap.
                    if (u + 1 < h1 && h0 <= u && (!hasNext || nextStart >= h1)) {
                        add(u, r, h1, r + 1, 0, r);
                    } else if (o <= h1 && h1 < u - 1 && (!tHasNext || tNextStart >= u) &&
                               u - h1 + 1 <= maxRun) {
                        add(u, r, h1, r + 1, 1, r);
                    }
                }
            }
        }
    }
    if (n == 0) {
        *edgeCount = existing;
        return edges;
    }
    // The new edges go behind the existing ones; the list is resized only once, after all rows are
    // traced.
    const size_t bytes = size_t(existing + n) * sizeof(SEdge);
    SEdge* grown = static_cast<SEdge*>(DEBUG_REALLOC(edges, bytes));
    if (!grown) GTFO("Unable to allocate %u bytes for edge list.", unsigned(bytes));
    std::memcpy(grown + existing, scratch, size_t(n) * sizeof(SEdge));
    *edgeCount = existing + n;
    return grown;
}

void rotateEdges(SEdge* edges, int count, int width) {
    // Moves each point (x, y) to (y, width - 1 - x), where width is the bitmap's width before the
    // turn. The side bit is kept.
    for (int i = 0; i < count; ++i) {
        SEdge& e = edges[i];
        int ax = e.y0, ay = width - 1 - e.x0;
        int bx = e.y1(), by = width - 1 - e.x1;
        // An edge must run from its upper to its lower end, as drawAAEdge draws nothing when y0 >
        // y1. With width 100, (10, 5)-(14, 6) turns into (5, 89)-(6, 85) and is stored as (6,
        // 85)-(5, 89).
        if (by < ay) {
            std::swap(ax, bx);
            std::swap(ay, by);
        }
        setEdge(edges, i, ax, ay, bx, by, e.side());
    }
}

// Reads a binary file: the number of lists, then for each list its edge count and records of 8
// bytes, all little-endian. Every list must start with edges either null or allocated by
// DEBUG_MALLOC, because old edges are freed here.
void readEdgeLists(const char* name, SEdgeList* lists, int count) {
    CFailReasonFile reading(ART_FOLDER, name);
    std::FILE* file = openInDir(ART_FOLDER, name, "rb");
    if (!file) {
        recordOpenFailure();
        GTFO("Unable to open edge list file (%s).", name);
    }
    int32_t listCount = 0;
    if (!readInt32LE(file, &listCount)) {
        failReason("the file ends before the 4-byte number of lists");
        GTFO("Unable to read number of edge lists (%s).", name);
    }
    // The caller fixes how many lists there are, and the array has room for just that many, so any
    // other number in the file is fatal.
    if (listCount != count) {
        failReason("the file holds %d edge lists, %d are expected", int(listCount), count);
        GTFO("Invalid number of edge lists in file (%s).", name);
    }
    for (int l = 0; l < count; ++l) {
        SEdgeList& list = lists[l];
        if (list.edges) DEBUG_FREE(list.edges);
        // The list is emptied before its count is read, and count is set only when every edge is
        // in, so it never claims edges that were not read.
        list.edges = nullptr;
        list.count = 0;
        int32_t edgeCount = 0;
        const long countAt = std::ftell(file);
        if (!readInt32LE(file, &edgeCount)) {
            failReason("list %d: the file ends before its number of edges at byte %ld", l,
                       countAt);
            GTFO("Unable to read number of edges (%s).", name);
        }
        // A count the rest of the file cannot hold is damage, not a request for memory.
        if (edgeCount < 0 || long(edgeCount) > streamBytesLeft(file) / long(sizeof(SEdge))) {
            failReason("list %d: %d edges of 8 bytes from byte %ld do not fit the %ld bytes that "
                       "follow",
                       l, int(edgeCount), countAt + 4, streamBytesLeft(file));
            GTFO("Unable to read edge list (%s).", name);
        }
        // An empty list stays null with a count of 0; nothing is allocated.
        if (edgeCount == 0) continue;
        list.edges = static_cast<SEdge*>(DEBUG_MALLOC(size_t(edgeCount) * sizeof(SEdge)));
        if (!list.edges) {
            consolePrintf(gConsole, "\nUnable to allocate memory for edge list.\n");
            GTFO("Unable to allocate memory for edge list.");
        }
        for (int32_t i = 0; i < edgeCount; ++i) {
            uint8_t record[8];
            if (std::fread(record, 1, 8, file) != 8) {
                failReason("list %d: edge %d cannot be read", l, int(i));
                GTFO("Unable to read edge list (%s).", name);
            }
            SEdge& e = list.edges[i];
            // The fields are put together from bytes, so the file reads alike on any host; the
            // conversion to int16_t restores negative coordinates.
            e.x0 = int16_t(record[0] | record[1] << 8);
            e.y0 = int16_t(record[2] | record[3] << 8);
            e.x1 = int16_t(record[4] | record[5] << 8);
            e.y1Side = uint16_t(record[6] | record[7] << 8);
        }
        list.count = edgeCount;
    }
    DEBUG_FCLOSE(file);
}

// For files with a single list; a file that holds another number of them is fatal.
void readEdgeList(const char* name, SEdgeList* list) { readEdgeLists(name, list, 1); }

// Writes decimal text, one edge per line with its side as a separate last number, not the binary
// records that readEdgeLists takes.
void writeEdgeLists(const char* name, const SEdgeList* lists, int count) {
    if (!lists) GTFO("Edge list array is empty!");
    char path[MAX_PATH_SIZE];
    // The name is tested before it is joined to the folder, so a path leading out of the art
    // folder never reaches the save.
    if (!staysInsideFolder(name)) GTFO("Could not create output file (%s).", name);
    joinPath(path, ART_FOLDER, name);
    CSafeSave save(path);
    std::FILE* out = save.open("w");
    if (!out) GTFO("Could not create output file (%s).", name);
    std::fprintf(out, "%d\n", count);
    for (int l = 0; l < count; ++l) {
        std::fprintf(out, "%d\n", lists[l].count);
        for (int i = 0; i < lists[l].count; ++i) {
            const SEdge& e = lists[l].edges[i];
            std::fprintf(out, "%3d %3d %3d %3d %d\n", e.x0, e.y0, e.x1, e.y1Side & 0x7FFF,
                         e.side());
        }
    }
    // The result of commit counts as part of writing: a failure here is as fatal as one on
    // opening.
    if (!save.commit()) GTFO("Could not create output file (%s).", name);
}

// Ends outside the clip window are moved to its border, not cut where the edge crosses it, so such
// an edge is drawn with a different slope, and one that lies wholly outside ends up on the border.
void drawEdgeLines(const SEdge* edges, int count, int x, int y) {
    const CColorScope edgeLines(EDGE_LINE_COLOUR);
    const SClipWindow& clip = gScreen.clipWindow;
    auto cx = [&clip](int v) { return std::clamp(v, clip.left, clip.right); };
    auto cy = [&clip](int v) { return std::clamp(v, clip.top, clip.bottom); };
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        drawLine(cx(e.x0 + x), cy(e.y0 + y), cx(e.x1 + x), cy(e.y1() + y));
    }
}

void markEdgeEnds(uint8_t* buffer, const SEdge* edges, int count, int width, int height) {
    auto inside = [&](int px, int py) { return px >= 0 && px < width && py >= 0 && py < height; };
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        // Both ends are tested before either is written, so an edge that does not fit is fatal
        // without a byte written outside the buffer.
        if (!inside(e.x0, e.y0) || !inside(e.x1, e.y1())) GTFO("Edge out of range: edge %d", i);
        buffer[size_t(e.y0) * size_t(width) + size_t(e.x0)] = EDGE_LINE_COLOUR;
        buffer[size_t(e.y1()) * size_t(width) + size_t(e.x1)] = EDGE_LINE_COLOUR;
    }
}

// Draws each edge in the colours that the bitmap holds at its two ends; (x, y) is the bitmap's
// top-left corner on the screen.
void drawAAEdges(const uint8_t* pixels, const SEdge* edges, int count, int x, int y, int width,
                 int height) {
    auto inside = [&](int px, int py) { return px >= 0 && px < width && py >= 0 && py < height; };
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        const int y1 = e.y1();
        // The end points index the pixels below, so an edge with an end outside the bitmap is
        // passed over.
        if (!inside(e.x0, e.y0) || !inside(e.x1, y1)) continue;
        drawAAEdge(e.x0 + x, e.y0 + y, e.x1 + x, y1 + y,
                   pixels[size_t(e.y0) * size_t(width) + size_t(e.x0)],
                   pixels[size_t(y1) * size_t(width) + size_t(e.x1)], e.side());
    }
}

// The counterpart of drawAAEdges for a packed bitmap, whose pixels come from getPixel. A negative
// result counts as no pixel and the edge is skipped, as is every edge when the width is 0.
void drawAAEdgesPacked(const CPackedBitmap& bitmap, const SEdge* edges, int count, int x, int y) {
    if (bitmap.getWidth() == 0) return;
    for (int i = 0; i < count; ++i) {
        const SEdge& e = edges[i];
        const int c0 = bitmap.getPixel(e.x0, e.y0), c1 = bitmap.getPixel(e.x1, e.y1());
        if (c0 < 0 || c1 < 0) continue;
        drawAAEdge(e.x0 + x, e.y0 + y, e.x1 + x, e.y1() + y, c0, c1, e.side());
    }
}

// ---------------------------------------------------------------------------------------------
// Pixels and lines
// ---------------------------------------------------------------------------------------------

void putWindowPixel(int x, int y, int colour) {
    if (!insideClip(x, y)) return;
    // Only the low byte of colour is used, which keeps the table lookups inside their 256 entries.
    const uint8_t index = uint8_t(colour);
    switch (gScreen.bitsPerPixel) {
    case 8:
        *screenPixel(x, y) = index;
        break;
    case 16:
        *reinterpret_cast<uint16_t*>(screenPixel(x, y)) = gTextureColors16[index];
        break;
    case 32:
        *reinterpret_cast<uint32_t*>(screenPixel(x, y)) = gTextureColors32[index];
        break;
    default:
        break;
    }
}

// Blends with a colour of the texture tables, as drawAAEdge needs for bitmap pixels. At 8 bpp
// there is nothing to blend and the pixel is left alone.
void blendPixelIndex(int x, int y, float weight, int colour) {
    const uint8_t index = uint8_t(colour);
    if (gScreen.bitsPerPixel == 16) blendPixelWord(x, y, weight, gTextureColors16[index]);
    else if (gScreen.bitsPerPixel == 32) blendPixelWord(x, y, weight, gTextureColors32[index]);
}

// Differs from blendPixelIndex only in its tables: the colour is looked up in the screen's own
// palette.
void blendPixelPalette(int x, int y, float weight, int colour) {
    const uint8_t index = uint8_t(colour);
    if (gScreen.bitsPerPixel == 16) blendPixelWord(x, y, weight, gScreen.colorTable16[index]);
    else if (gScreen.bitsPerPixel == 32) blendPixelWord(x, y, weight, gScreen.colorTable32[index]);
}

namespace {

// Both end points beyond the same edge of the clip window.
bool sameSideOutside(int x0, int y0, int x1, int y1) {
    // A quick test that does not catch every invisible line: one that passes a corner outside the
    // window, its ends beyond different edges, returns false and is left to the per-pixel tests.
    const SClipWindow& clip = gScreen.clipWindow;
    return (x0 < clip.left && x1 < clip.left) || (x0 > clip.right && x1 > clip.right) ||
           (y0 < clip.top && y1 < clip.top) || (y0 > clip.bottom && y1 > clip.bottom);
}

// The Wu walk from (x0, y0) to (x1, y1), y0 <= y1, neither horizontal nor vertical: calls
// step(x, y, f, xMajor, sx) for each step strictly between the end points, f being the top
// byte of the 16-bit accumulator after the step.
template <typename Step>
void wuWalk(int x0, int y0, int x1, int y1, Step step) {
    // Walks one pixel at a time along the longer axis and keeps the position on the other axis as
    // a 16-bit fraction. For dx = 4, dy = 1 the increment is 16384, so the three steps give f =
    // 64, 128 and 192 while y stays at y0.
    const int dx = x1 - x0, dy = y1 - y0;
    const int adx = std::abs(dx), sx = dx < 0 ? -1 : 1;
    uint32_t acc = 0;
    if (adx > dy) {
        // The product is formed in 64 bits, because dy << 16 overflows an int from 32768 on.
        const uint32_t inc = uint32_t((int64_t(dy) << 16) / adx);
        int y = y0;
        for (int i = 1, x = x0 + sx; i < adx; ++i, x += sx) {
            acc += inc;
            // Passing 0xFFFF means that a whole pixel has been crossed on the short axis; the
            // fraction is kept and the position moves on.
            if (acc > 0xFFFF) {
                acc &= 0xFFFF;
                ++y;
            }
            step(x, y, int(acc >> 8), true, sx);
        }
    } else {
        // Diagonals come here too: the increment is then 65536, so every step carries and f is
        // always 0.
        const uint32_t inc = uint32_t((int64_t(adx) << 16) / dy);
        int x = x0;
        for (int i = 1, y = y0 + 1; i < dy; ++i, ++y) {
            acc += inc;
            if (acc > 0xFFFF) {
                acc &= 0xFFFF;
                x += sx;
            }
            step(x, y, int(acc >> 8), false, sx);
        }
    }
}

} // namespace

void drawWindowLine(int x0, int y0, int x1, int y1, int colour) {
    // Puts the upper end first, since all the loops below count y upwards.
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    if (gLineNoReject == 0 && sameSideOutside(x0, y0, x1, y1)) return;
    // The end points are drawn solid here and after the walk; the loops between them cover only
    // the pixels in between.
    putWindowPixel(x0, y0, colour);
    // A line from a pixel to itself is that one pixel (the walks below would never meet the end).
    if (x0 == x1 && y0 == y1) return;
    const int dx = x1 - x0, dy = y1 - y0, sx = dx < 0 ? -1 : 1;
    if (dy == 0) {
        for (int x = x0 + sx; x != x1; x += sx) putWindowPixel(x, y0, colour);
    } else if (dx == 0) {
        for (int y = y0 + 1; y < y1; ++y) putWindowPixel(x0, y, colour);
    } else if (std::abs(dx) == dy) {
        for (int i = 1; i < dy; ++i) putWindowPixel(x0 + i * sx, y0 + i, colour);
    } else {
        wuWalk(x0, y0, x1, y1, [colour](int x, int y, int f, bool xMajor, int stepX) {
            // The two pixels of a step share the colour. The weight is the screen's share, so f =
            // 64 keeps 65/256 of the screen at (x, y) and 191/256 at its neighbour: the line is
            // about three quarters on the first pixel and one quarter on the second.
            blendPixelPalette(x, y, float(f + 1) / 256.0f, colour);
            if (xMajor) blendPixelPalette(x, y + 1, float(255 - f) / 256.0f, colour);
            else blendPixelPalette(x + stepX, y, float(255 - f) / 256.0f, colour);
        });
    }
    putWindowPixel(x1, y1, colour);
}

// Softens the outline between two end points, which it does not draw itself. Unlike drawWindowLine
// it does not sort the ends: an edge with y0 > y1 is dropped, an order that setEdge's callers have
// to keep.
void drawAAEdge(int x0, int y0, int x1, int y1, int colour0, int colour1, int side) {
    if (y0 > y1) return;
    if (gEdgeNoClip == 0 && sameSideOutside(x0, y0, x1, y1)) return;
    const int dx = x1 - x0, dy = y1 - y0;
    // Level and upright edges need no blending; the pixels between the ends are filled with
    // colour0.
    if (dy == 0) {
        for (int x = std::min(x0, x1) + 1; x < std::max(x0, x1); ++x)
            putWindowPixel(x, y0, colour0);
        return;
    }
    if (dx == 0) {
        for (int y = y0 + 1; y < y1; ++y) putWindowPixel(x0, y, colour0);
        return;
    }
    // Blends only one of the two pixels that a step touches, the one on the edge's chosen side.
    wuWalk(x0, y0, x1, y1, [=](int x, int y, int f, bool xMajor, int stepX) {
        const float near = float(f + 1) / 256.0f, far = float(255 - f) / 256.0f;
        if (xMajor) {
            // For flat edges side 0 takes the upper pixel with colour0, side 1 the lower one with
            // colour1.
            if (side) blendPixelIndex(x, y + 1, far, colour1);
            else blendPixelIndex(x, y, near, colour0);
        } else {
            // For steep edges side 0 always ends on the left pixel of the pair and side 1 on the
            // right one. Which of them is x depends on the direction: moving right, x is the left
            // pixel and x + 1 the right; moving left, x is the right pixel.
            const bool grows = stepX > 0;
            if ((!side && grows) || (side && !grows)) blendPixelIndex(x, y, near, colour0);
            else blendPixelIndex(x + stepX, y, far, colour1);
        }
    });
}

int getLineNoReject() { return gLineNoReject; }
void setLineNoReject(int mode) { gLineNoReject = mode; }
int getEdgeNoClip() { return gEdgeNoClip; }
void setEdgeNoClip(int flag) { gEdgeNoClip = flag; }

// For every scroll position k, finds how many rows from the top are needed to include the lowest
// pixel of the given colour in columns k to k + window - 1. A result of 0 means the colour does
// not occur there.
void buildScrollHeightTable(const uint8_t* pixels, int stride, int height, int window,
                            int32_t* heights, int count, int colour) {
    // One entry is needed for each position where the window fits: a stride of 10 and a window of
    // 4 need 10 - 4 + 1 = 7.
    if (count < stride - window + 1) GTFO("Invalid height array size.");
    int32_t* columns = static_cast<int32_t*>(DEBUG_MALLOC(size_t(std::max(stride, 1)) * 4));
    if (!columns) GTFO("No room for scroll bitmap height table.");
    for (int c = 0; c < stride; ++c) {
        columns[c] = 0;
        // Searches upwards from the bottom, so the first hit is the lowest; r + 1 turns its row
        // into a height.
        for (int r = height - 1; r >= 0; --r) {
            if (pixels[size_t(r) * size_t(stride) + size_t(c)] == colour) {
                columns[c] = r + 1;
                break;
            }
        }
    }
    for (int k = 0; k < count; ++k) {
        int32_t best = 0;
        // Entries beyond the last full position use only the columns that remain. Column heights
        // 3, 0, 7, 2 with window 2 give 3, 7, 7 and, for a fourth entry, 2.
        for (int c = k; c < k + window && c < stride; ++c) best = std::max(best, columns[c]);
        heights[k] = best;
    }
    DEBUG_FREE(columns);
}
