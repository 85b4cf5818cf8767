// podcrc.h - the archive format's checksum, CRC-32/MPEG-2: polynomial 0x04C11DB7, most
// significant bit first, initial value 0xFFFFFFFF, no reflection, no final XOR.
//
// Part of the base library (the archive writer and the sample generator use it without the
// engine): it calls nothing but the C and C++ libraries and the CRC library. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// A check starts from POD_CRC_INIT.
constexpr uint32_t POD_CRC_INIT = 0xFFFFFFFFu;

uint32_t crcAddByte(uint32_t crc, uint8_t byte);
uint32_t crcAddBuffer(const void* buffer, size_t length, uint32_t crc);
// CRC (from POD_CRC_INIT) of the next length bytes of the stream; stops early at end of file.
uint32_t crcOfFileRange(std::FILE* stream, int32_t length);
// The CRC of A followed by B, from the CRC of A (crcA, from POD_CRC_INIT) and the CRC of B alone
// (crcB, also from POD_CRC_INIT) and B's length in bytes, without reading B again: what
// crcAddBuffer(B, lengthB, crcA) gives.
uint32_t crcConcat(uint32_t crcA, uint32_t crcB, uint64_t lengthB);
