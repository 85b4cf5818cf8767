// pixelconvert.cpp - display memory to 0xRRGGBB: palette lookup and channel-mask scaling.
#include "platform/pixelconvert.h"

#include <cstring>

namespace plat {

uint8_t channelValue(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = __builtin_ctz(mask);
    uint32_t range = mask >> shift;
    uint32_t v = (pixel & mask) >> shift;
    return uint8_t((uint64_t(v) * 255 + range / 2) / range);
}

void convertRowToRgb(const uint8_t* src, int width, const SPixelFormat& f, const uint8_t* palette,
                     uint32_t* dst) {
    switch (f.bitsPerPixel) {
    case 8:
        for (int x = 0; x < width; ++x) {
            const uint8_t* e = palette ? palette + src[x] * 3 : nullptr;
            dst[x] = e ? (uint32_t(e[0]) << 16 | uint32_t(e[1]) << 8 | e[2]) : 0;
        }
        break;
    case 16:
        for (int x = 0; x < width; ++x) {
            uint32_t p = uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8;
            dst[x] = uint32_t(channelValue(p, f.redMask)) << 16 |
                     uint32_t(channelValue(p, f.greenMask)) << 8 | channelValue(p, f.blueMask);
        }
        break;
    case 24:
    case 32: {
        int step = f.bitsPerPixel / 8;
        for (int x = 0; x < width; ++x) {
            const uint8_t* s = src + x * step;
            uint32_t p = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 |
                         (step == 4 ? uint32_t(s[3]) << 24 : 0u);
            dst[x] = uint32_t(channelValue(p, f.redMask)) << 16 |
                     uint32_t(channelValue(p, f.greenMask)) << 8 | channelValue(p, f.blueMask);
        }
        break;
    }
    default:
        std::memset(dst, 0, sizeof(uint32_t) * size_t(width));
        break;
    }
}

} // namespace plat
