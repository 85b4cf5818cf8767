// podcrc.cpp - CRC-32/MPEG-2 of the archive format (polynomial 0x04C11DB7, MSB first, initial
// 0xFFFFFFFF, no reflection, no final XOR): byte-wise through a table, buffers through ISA-L's
// crc32_ieee (the same polynomial, MSB first, carry-less multiply where the processor has it),
// stream ranges read in blocks of up to 1 MB, and the CRC of two parts joined from their CRCs.
#include "foundation/podcrc.h"

#include <array>
#include <cstdlib>
#include <isa-l/crc.h>

namespace {

constexpr uint32_t POLYNOMIAL = 0x04C11DB7u;

using TCrcTable = std::array<uint32_t, 256>;

// The CRC contribution of each byte value.
constexpr TCrcTable makeTable() {
    TCrcTable t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ POLYNOMIAL : crc << 1;
        t[i] = crc;
    }
    return t;
}

constexpr TCrcTable sTable = makeTable();

// Stream ranges are read in blocks of this size, so that the per-call cost of the read and of
// the CRC call stays small against the bytes.
constexpr size_t CRC_BLOCK_SIZE = size_t(1) << 20;
// Where a block of that size cannot be had, a small one on the stack serves.
constexpr size_t CRC_FALLBACK_SIZE = 4096;

// The CRC of the stream's next bytes up to length (or its end) from POD_CRC_INIT, through a
// block of its own (so that two threads may check at once) no larger than the bytes it holds.
uint32_t crcOfStream(std::FILE* stream, int64_t length) {
    unsigned char fallback[CRC_FALLBACK_SIZE];
    size_t size = length <= 0                        ? 1
                  : length < int64_t(CRC_BLOCK_SIZE) ? size_t(length)
                                                     : CRC_BLOCK_SIZE;
    unsigned char* heap =
        size > sizeof fallback ? static_cast<unsigned char*>(std::malloc(size)) : nullptr;
    unsigned char* block = heap ? heap : fallback;
    if (!heap && size > sizeof fallback) size = sizeof fallback;
    uint32_t crc = POD_CRC_INIT;
    while (length > 0) {
        const size_t want = length < int64_t(size) ? size_t(length) : size;
        const size_t got = std::fread(block, 1, want, stream);
        crc = crcAddBuffer(block, got, crc);
        if (got < want) break;
        length -= int64_t(got);
    }
    std::free(heap);
    return crc;
}

// a x b modulo the polynomial, both as polynomials over GF(2) of degree below 32 (bit 31 the
// highest power).
uint32_t multiplyModulo(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (int bit = 31; bit >= 0; --bit) {
        product = (product & 0x80000000u) ? (product << 1) ^ POLYNOMIAL : product << 1;
        if (a & (1u << bit)) product ^= b;
    }
    return product;
}

// x^(8 x bytes) modulo the polynomial: what a register is multiplied by when that many zero
// bytes pass through it.
uint32_t zeroBytesFactor(uint64_t bytes) {
    uint32_t result = 1;      // x^0
    uint32_t power = 1u << 8; // x^8, one byte
    while (bytes) {
        if (bytes & 1) result = multiplyModulo(result, power);
        power = multiplyModulo(power, power);
        bytes >>= 1;
    }
    return result;
}

} // namespace

uint32_t crcAddByte(uint32_t crc, uint8_t byte) { return (crc << 8) ^ sTable[(crc >> 24) ^ byte]; }

uint32_t crcAddBuffer(const void* buffer, size_t length, uint32_t crc) {
    // crc32_ieee inverts the CRC on the way in and out; the archive CRC inverts neither.
    if (length == 0) return crc;
    return ~crc32_ieee(~crc, static_cast<const unsigned char*>(buffer), length);
}

uint32_t crcOfFileRange(std::FILE* stream, int32_t length) {
    if (!stream) return POD_CRC_INIT;
    return crcOfStream(stream, length);
}

uint32_t crcConcat(uint32_t crcA, uint32_t crcB, uint64_t lengthB) {
    // The register is linear in its start value and the bytes: starting B from crcA instead of
    // POD_CRC_INIT adds (crcA ^ POD_CRC_INIT) carried through lengthB zero bytes.
    return crcB ^ multiplyModulo(crcA ^ POD_CRC_INIT, zeroBytesFactor(lengthB));
}
