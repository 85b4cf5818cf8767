// podcrc.cpp - CRC-32/MPEG-2 of the archive format (polynomial 0x04C11DB7, MSB first, initial
// 0xFFFFFFFF, no reflection, no final XOR): byte-wise through a table, buffers through ISA-L's
// crc32_ieee (the same polynomial, MSB first, carry-less multiply where the processor has it),
// and the CRC of file ranges read in blocks of up to 1 MB.
#include <array>
#include <cstring>
#include <isa-l/crc.h>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/podfile.h"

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

// File ranges are read in blocks of this size, so that the per-call cost of the read and of
// the CRC call stays small against the bytes.
constexpr size_t CRC_BLOCK_SIZE = size_t(1) << 20;

// A block buffer of its own for each file CRC (so that two threads may verify at once), no
// larger than the bytes it will hold.
class CCrcBlock {
public:
    explicit CCrcBlock(int64_t wanted)
        : mSize(wanted <= 0                        ? 1
                : wanted < int64_t(CRC_BLOCK_SIZE) ? size_t(wanted)
                                                   : CRC_BLOCK_SIZE),
          mBytes(static_cast<unsigned char*>(DEBUG_MALLOC(mSize))) {
        if (!mBytes) GTFO("Out of memory!");
    }
    ~CCrcBlock() { DEBUG_FREE(mBytes); }
    CCrcBlock(const CCrcBlock&) = delete;
    CCrcBlock& operator=(const CCrcBlock&) = delete;
    unsigned char* bytes() const { return mBytes; }
    size_t size() const { return mSize; }

private:
    size_t mSize;
    unsigned char* mBytes;
};

// The CRC of the stream's next bytes up to length (or its end) from POD_CRC_INIT.
uint32_t crcOfStream(std::FILE* stream, int64_t length) {
    uint32_t crc = POD_CRC_INIT;
    CCrcBlock block(length);
    while (length > 0) {
        const size_t want = length < int64_t(block.size()) ? size_t(length) : block.size();
        const size_t got = std::fread(block.bytes(), 1, want, stream);
        crc = crcAddBuffer(block.bytes(), got, crc);
        if (got < want) break;
        length -= int64_t(got);
    }
    return crc;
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

uint32_t crcOfFileFrom(const char* fileName, int32_t offset) {
    uint32_t crc = POD_CRC_INIT;
    std::FILE* stream = DEBUG_FOPEN(fileName, "rb");
    if (!stream) return crc;
    // The block need not be larger than the bytes from offset to the end.
    int64_t length = INT64_MAX;
    if (std::fseek(stream, 0, SEEK_END) == 0) {
        const long end = std::ftell(stream);
        if (end >= 0) length = int64_t(end) - offset;
    }
    if (length > 0 && std::fseek(stream, offset, SEEK_SET) == 0) crc = crcOfStream(stream, length);
    DEBUG_FCLOSE(stream);
    return crc;
}
