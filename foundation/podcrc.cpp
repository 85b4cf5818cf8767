// podcrc.cpp - CRC-32/MPEG-2 of the archive format (polynomial 0x04C11DB7, MSB first, initial
// 0xFFFFFFFF, no reflection, no final XOR), byte-wise and sixteen bytes at a time, and the CRC of
// file ranges read through one static 64 KB buffer.
#include <array>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/podfile.h"

namespace {

constexpr uint32_t POLYNOMIAL = 0x04C11DB7u;
constexpr int SLICES = 16;

using TCrcTables = std::array<std::array<uint32_t, 256>, SLICES>;

// Table k gives the CRC contribution of a byte followed by k zero bytes.
constexpr TCrcTables makeTables() {
    TCrcTables t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ POLYNOMIAL : crc << 1;
        t[0][i] = crc;
    }
    for (int k = 1; k < SLICES; ++k)
        for (uint32_t i = 0; i < 256; ++i)
            t[k][i] = (t[k - 1][i] << 8) ^ t[0][t[k - 1][i] >> 24];
    return t;
}

constexpr TCrcTables sTables = makeTables();

constexpr size_t CRC_BUFFER_SIZE = 65536;
unsigned char sCrcBuffer[CRC_BUFFER_SIZE];   // checksums are computed on the main thread only

uint32_t loadBigEndian(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

uint32_t crcAddByte(uint32_t crc, uint8_t byte) {
    return (crc << 8) ^ sTables[0][(crc >> 24) ^ byte];
}

uint32_t crcAddBuffer(const void* buffer, size_t length, uint32_t crc) {
    const unsigned char* p = static_cast<const unsigned char*>(buffer);
    const auto& t = sTables;
    while (length >= 16) {
        uint32_t a = crc ^ loadBigEndian(p);
        uint32_t b = loadBigEndian(p + 4);
        uint32_t c = loadBigEndian(p + 8);
        uint32_t d = loadBigEndian(p + 12);
        crc = t[15][a >> 24] ^ t[14][(a >> 16) & 255] ^ t[13][(a >> 8) & 255] ^ t[12][a & 255] ^
              t[11][b >> 24] ^ t[10][(b >> 16) & 255] ^ t[9][(b >> 8) & 255] ^ t[8][b & 255] ^
              t[7][c >> 24] ^ t[6][(c >> 16) & 255] ^ t[5][(c >> 8) & 255] ^ t[4][c & 255] ^
              t[3][d >> 24] ^ t[2][(d >> 16) & 255] ^ t[1][(d >> 8) & 255] ^ t[0][d & 255];
        p += 16;
        length -= 16;
    }
    while (length--) crc = crcAddByte(crc, *p++);
    return crc;
}

uint32_t crcOfFileRange(std::FILE* stream, int32_t length) {
    uint32_t crc = POD_CRC_INIT;
    while (stream && length > 0) {
        size_t want = size_t(length) < CRC_BUFFER_SIZE ? size_t(length) : CRC_BUFFER_SIZE;
        size_t got = std::fread(sCrcBuffer, 1, want, stream);
        crc = crcAddBuffer(sCrcBuffer, got, crc);
        if (got < want) break;
        length -= int32_t(got);
    }
    return crc;
}

uint32_t crcOfFileFrom(const char* fileName, int32_t offset) {
    uint32_t crc = POD_CRC_INIT;
    std::FILE* stream = DEBUG_FOPEN(fileName, "rb");
    if (!stream) return crc;
    if (std::fseek(stream, offset, SEEK_SET) == 0) {
        size_t got;
        while ((got = std::fread(sCrcBuffer, 1, CRC_BUFFER_SIZE, stream)) > 0)
            crc = crcAddBuffer(sCrcBuffer, got, crc);
    }
    DEBUG_FCLOSE(stream);
    return crc;
}
