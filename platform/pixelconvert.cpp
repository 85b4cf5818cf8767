// pixelconvert.cpp - display memory to 0xRRGGBB (palette lookup and channel-mask scaling), and
// 32-bit pixels packed to 24-bit ones.
#include "platform/pixelconvert.h"

#include <bit>
#include <cstring>

namespace plat {

uint8_t channelValue(uint32_t pixel, uint32_t mask) {
    if (mask == 0) return 0;
    // The zero test above has to come first, because __builtin_ctz is undefined for 0.
    int shift = __builtin_ctz(mask);
    uint32_t range = mask >> shift;
    uint32_t v = (pixel & mask) >> shift;
    // Adding half the range rounds to nearest: with a 5-bit mask, 16 gives (4080 + 15) / 31 = 132,
    // and the full 31 gives exactly 255. The product is 64-bit because a wide mask would overflow
    // 32 bits.
    return uint8_t((uint64_t(v) * 255 + range / 2) / range);
}

void convertRowToRgb(const uint8_t* src, int width, const SPixelFormat& f, const uint8_t* palette,
                     uint32_t* dst) {
    switch (f.bitsPerPixel) {
    case 8:
        for (int x = 0; x < width; ++x) {
            // Index 255 reads bytes 765 to 767, so the palette must hold all 768 bytes.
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
            // The fourth byte is read only at 32 bits; at 24 bits it belongs to the next pixel, or
            // lies past the row's end.
            uint32_t p = uint32_t(s[0]) | uint32_t(s[1]) << 8 | uint32_t(s[2]) << 16 |
                         (step == 4 ? uint32_t(s[3]) << 24 : 0u);
            dst[x] = uint32_t(channelValue(p, f.redMask)) << 16 |
                     uint32_t(channelValue(p, f.greenMask)) << 8 | channelValue(p, f.blueMask);
        }
        break;
    }
    default:
        // An unsupported depth gives a black row, so dst is written in every case.
        std::memset(dst, 0, sizeof(uint32_t) * size_t(width));
        break;
    }
}

void packRow32To24(const uint8_t* src, int width, uint8_t* dst) {
    static_assert(std::endian::native == std::endian::little, "pixels are packed in words");
    int x = 0;
    for (; x + 8 <= width; x += 8, src += 32, dst += 24) {
        // Eight pixels in four words (a = p0 | p1 << 32, ...) give three words of three bytes
        // each: p0 p1 p2.0-1 | p2.2 p3 p4 p5.0 | p5.1-2 p6 p7.
        uint64_t a, b, c, d;
        // memcpy lets src and dst have any alignment.
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + 8, 8);
        std::memcpy(&c, src + 16, 8);
        std::memcpy(&d, src + 24, 8);
        // The shift by 8 closes the gap left by p0's dropped byte; b << 48 pushes out all but p2's
        // low two bytes.
        const uint64_t out0 = (a & 0xFFFFFF) | (a >> 8 & 0xFFFFFF000000) | b << 48;
        const uint64_t out1 = (b >> 16 & 0xFF) | (b >> 24 & 0xFFFFFF00) | (c & 0xFFFFFF) << 32 |
                              (c >> 32) << 56;
        const uint64_t out2 = (c >> 40 & 0xFFFF) | (d & 0xFFFFFF) << 16 | (d >> 32 & 0xFFFFFF) << 40;
        std::memcpy(dst, &out0, 8);
        std::memcpy(dst + 8, &out1, 8);
        std::memcpy(dst + 16, &out2, 8);
    }
    // The 0 to 7 pixels left over: a width of 10 packs 8 above and 2 here, so nothing is written
    // past width * 3 bytes.
    for (; x < width; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
}

} // namespace plat
