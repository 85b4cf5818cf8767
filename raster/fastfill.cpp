// fastfill.cpp - byte fill, block copy and string copy.
//
// The string copy goes byte by byte up to the destination's 8-byte boundary, then 8 bytes per
// store, and stores its last 1..8 bytes through a switch table with 8-, 16-, 32- and 64-bit
// moves. The moves go through memcpy of fixed sizes, which compiles to single loads and stores
// of that width and copies every bit pattern exactly.
#include "raster/fastfill.h"

#include <cstdint>
#include <cstring>

namespace {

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

} // namespace

// Fill and copy go through the C library's memset and memcpy: they align the destination, move
// the middle with the widest stores the processor has and store the ends exactly, so they write
// precisely the bytes of the 8-byte scheme (count bytes, nothing around them) and are faster
// than it on every size measured (bench/fill_bench.cpp). A count of 0 touches nothing, not even
// the pointers.
void fastFill(void* destination, int value, size_t count) {
    if (count == 0)
        return;
    std::memset(destination, static_cast<uint32_t>(value) & 0xFF, count);
}

void fastCopy(void* destination, const void* source, size_t count) {
    if (count == 0)
        return;
    std::memcpy(destination, source, count);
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
