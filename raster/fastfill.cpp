// fastfill.cpp - byte fill, block copy and string copy in aligned 8-byte units.
//
// The 0..8 head and tail bytes are stored through switch tables with 8-, 16-, 32- and 64-bit
// moves; the middle goes 8 bytes per store once the destination is 8-byte aligned. The moves
// go through memcpy of fixed sizes, which compiles to single loads and stores of that width and
// copies every bit pattern exactly.
#include "raster/fastfill.h"

#include <cstdint>
#include <cstring>

namespace {

inline void store8(uint8_t* d, uint64_t v) { std::memcpy(d, &v, 8); }
inline void store4(uint8_t* d, uint64_t v) {
    const uint32_t w = static_cast<uint32_t>(v);
    std::memcpy(d, &w, 4);
}
inline void store2(uint8_t* d, uint64_t v) {
    const uint16_t w = static_cast<uint16_t>(v);
    std::memcpy(d, &w, 2);
}
inline void store1(uint8_t* d, uint64_t v) { *d = static_cast<uint8_t>(v); }

// Stores exactly n (0..8) bytes of the pattern.
inline void storePattern(uint8_t* d, uint64_t p, size_t n) {
    switch (n) {
    case 0: break;
    case 1: store1(d, p); break;
    case 2: store2(d, p); break;
    case 3: store2(d, p); store1(d + 2, p); break;
    case 4: store4(d, p); break;
    case 5: store4(d, p); store1(d + 4, p); break;
    case 6: store4(d, p); store2(d + 4, p); break;
    case 7: store4(d, p); store2(d + 4, p); store1(d + 6, p); break;
    default: store8(d, p); break;
    }
}

template <size_t N> inline void move(uint8_t* d, const uint8_t* s) { std::memcpy(d, s, N); }

// Copies exactly n (0..8) bytes.
inline void copySmall(uint8_t* d, const uint8_t* s, size_t n) {
    switch (n) {
    case 0: break;
    case 1: move<1>(d, s); break;
    case 2: move<2>(d, s); break;
    case 3: move<2>(d, s); move<1>(d + 2, s + 2); break;
    case 4: move<4>(d, s); break;
    case 5: move<4>(d, s); move<1>(d + 4, s + 4); break;
    case 6: move<4>(d, s); move<2>(d + 4, s + 4); break;
    case 7: move<4>(d, s); move<2>(d + 4, s + 4); move<1>(d + 6, s + 6); break;
    default: move<8>(d, s); break;
    }
}

// Bytes needed to bring p up to an 8-byte boundary (0..7).
inline size_t headBytes(const void* p) {
    return static_cast<size_t>(-reinterpret_cast<uintptr_t>(p)) & 7;
}

} // namespace

void fastFill(void* destination, int value, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint64_t pattern = 0x0101010101010101ull * (static_cast<uint32_t>(value) & 0xFF);
    if (count <= 8) {
        storePattern(d, pattern, count);
        return;
    }
    const size_t k = headBytes(d);
    storePattern(d, pattern, k);
    d += k;
    count -= k;
    while (count > 8) {
        store8(d, pattern);
        d += 8;
        count -= 8;
    }
    storePattern(d, pattern, count);
}

void fastCopy(void* destination, const void* source, size_t count) {
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    if (count <= 8) {
        copySmall(d, s, count);
        return;
    }
    const size_t k = headBytes(d);
    copySmall(d, s, k);
    d += k;
    s += k;
    count -= k;
    while (count > 8) {
        move<8>(d, s);
        d += 8;
        s += 8;
        count -= 8;
    }
    copySmall(d, s, count);
}

void fastStrCopy(char* destination, const char* source) {
    uint8_t* d = reinterpret_cast<uint8_t*>(destination);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(source);
    // Byte by byte up to the destination's 8-byte boundary.
    while ((reinterpret_cast<uintptr_t>(d) & 7) != 0) {
        const uint8_t c = *s++;
        *d++ = c;
        if (c == 0) return;
    }
    // Then 8 bytes at a time. The source is examined one byte at a time, so that no byte past
    // the terminator is read; a block without a zero is stored with one 8-byte move, the last
    // block up to and including its zero with the exact tail.
    for (;;) {
        size_t n = 0;
        while (n < 8 && s[n] != 0) ++n;
        if (n == 8) {
            move<8>(d, s);
            d += 8;
            s += 8;
            continue;
        }
        copySmall(d, s, n + 1);
        return;
    }
}
