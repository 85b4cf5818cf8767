// backend.cpp - the frame back end: frame and Z clears, row blenders, the flagged store.
#include "raster/backend.h"

#include <algorithm>
#include <cstring>

#include "raster/hwdriver.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "raster/texturecolors.h"

int32_t gStoredZeroFlag = 0;

namespace {

// Rows top .. bottom cut to the screen; false when none remain.
bool cutRows(int32_t& top, int32_t& bottom) {
    top = std::max(top, 0);
    bottom = std::min(bottom, gScreen.height - 1);
    return top <= bottom;
}

bool cutColumns(int32_t& left, int32_t& right) {
    left = std::max(left, 0);
    right = std::min(right, gScreen.width - 1);
    return left <= right;
}

// Mixes the three low bytes of colour and destination with weight f (0..255):
// (c x f + d x (255 - f)) >> 8 per channel; the fourth byte becomes 0.
inline uint32_t mixChannels(uint32_t colour, uint32_t destination, uint32_t f) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (colour >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
        out |= ((c * f + d * (255 - f)) >> 8) << shift;
    }
    return out;
}

// Adds: (c x f + d x 256) per channel, saturated at 65535 as the packed unsigned add does,
// then >> 8; the fourth byte becomes 0.
inline uint32_t addChannels(uint32_t colour, uint32_t destination, uint32_t f) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = (colour >> shift) & 0xFF, d = (destination >> shift) & 0xFF;
        out |= (std::min<uint32_t>(c * f + d * 256, 65535) >> 8) << shift;
    }
    return out;
}

// The blend of one pixel. Returns false when the destination stays as it is.
inline bool blendPixel(uint32_t colour, uint32_t destination, uint32_t a, uint32_t& out) {
    if (gRaster.additiveFlag != 0) {
        out = addChannels(colour, destination, a >> 8);
        return true;
    }
    if (a >= 65000) {
        out = colour;
        return true;
    }
    if (a <= 255) return false;
    out = mixChannels(colour, destination, a >> 8);
    return true;
}

} // namespace

void clearFrameBuffer() {
    if (gRendererActive) {
        rendererClear();
        return;
    }
    // Exactly one row's bytes: rows of a mapped buffer need not be padded to 32 bytes. Rows that
    // follow each other in memory without a gap are cleared by one call (a long clear is faster
    // than many row-sized ones); padding between rows is never touched.
    const size_t rowBytes = size_t(gScreen.width) * size_t(gScreen.bitsPerPixel) / 8;
    int y = 0;
    while (y < gScreen.height) {
        uint8_t* start = gScreen.rowTable[y++];
        if (start == nullptr) continue;
        size_t bytes = rowBytes;
        while (rowBytes != 0 && y < gScreen.height &&
               reinterpret_cast<uintptr_t>(gScreen.rowTable[y]) ==
                   reinterpret_cast<uintptr_t>(start) + bytes) {
            bytes += rowBytes;
            ++y;
        }
        std::memset(start, 0, bytes);
    }
}

void clearZRows() {
    int32_t top = gScreen.clipWindow.top, bottom = gScreen.clipWindow.bottom;
    if (!cutRows(top, bottom)) return;
    for (int32_t y = top; y <= bottom; ++y)
        if (gScreen.zRowTable[y] != nullptr)
            std::memset(gScreen.zRowTable[y], 0, size_t(gScreen.width) * 4);
}

void clearWindow(int32_t colour) {
    if (gRendererActive) {
        rendererClearWindow(colour);
        return;
    }
    const SClipWindow& clip = gScreen.clipWindow;
    int32_t left = clip.left, right = clip.right, top = clip.top, bottom = clip.bottom;
    if (!cutRows(top, bottom) || !cutColumns(left, right)) return;
    const size_t bytes = size_t(gScreen.bitsPerPixel / 8);
    for (int32_t y = top; y <= bottom; ++y)
        if (gScreen.rowTable[y] != nullptr)
            std::memset(gScreen.rowTable[y] + size_t(left) * bytes, 0,
                        size_t(right - left + 1) * bytes);
}

void clearZRect(int32_t left, int32_t right, int32_t top, int32_t bottom) {
    if (gRendererActive) {
        rendererClearZBox(left, right, top, bottom);
        return;
    }
    if (!cutRows(top, bottom) || !cutColumns(left, right)) return;
    for (int32_t y = top; y <= bottom; ++y)
        if (gScreen.zRowTable[y] != nullptr)
            std::memset(gScreen.zRowTable[y] + left, 0, size_t(right - left + 1) * 4);
}

uint32_t expandPixel16(uint32_t pixel) {
    return ((pixel & gMask16Red.value) << gShiftRGB.value) |
           ((pixel & gMask16Green.value) << gShiftGB.value) |
           ((pixel & gMask16Blue.value) << gShiftB.value);
}

uint16_t packPixel16From24(uint32_t colour) {
    return uint16_t(((colour & gMask24Red.value) >> gShiftRGB.value) |
                    ((colour & gMask24Green.value) >> gShiftGB.value) |
                    ((colour & gMask24Blue.value) >> gShiftB.value));
}

void blendSpan32(uint32_t* destination, const uint8_t* indices, const uint8_t* opacities,
                 int32_t alpha, int32_t count) {
    const uint32_t A = uint32_t(alpha >> 8) & 0xFF;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t out;
        if (blendPixel(gTextureColors32[indices[i]], destination[i], opacities[i] * A, out))
            destination[i] = out;
    }
}

void blendSpan16(uint16_t* destination, const uint8_t* indices, const uint8_t* opacities,
                 int32_t alpha, int32_t count) {
    const uint32_t A = uint32_t(alpha >> 8) & 0xFF;
    for (int32_t i = 0; i < count; ++i) {
        uint32_t out;
        if (blendPixel(gTextureColors32[indices[i]], expandPixel16(destination[i]),
                       opacities[i] * A, out))
            destination[i] = packPixel16From24(out);
    }
}

void storeFlagged(int32_t* pointer, int32_t value) {
    *pointer = value;
    if (value == 0) gStoredZeroFlag = 1;
}

void storeValue(int32_t* pointer, int32_t value) { *pointer = value; }
