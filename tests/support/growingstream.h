// growingstream.h - a write-only byte stream that keeps everything written to it in memory (the
// unbounded output of the coders' stream forms), for the codec tests and benchmarks.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/bytestream.h"

class CGrowingStream : public CByteStream {
public:
    int readByte() override { return -1; }
    bool writeByte(uint8_t value) override
    {
        bytes.push_back(value);
        return true;
    }
    int32_t writeBytes(const uint8_t* data, int32_t size) override
    {
        if (size > 0) bytes.insert(bytes.end(), data, data + size);
        return size > 0 ? size : 0;
    }
    std::vector<uint8_t> bytes;
};
