// codec.h - CCodec, a byte transformation run over streams, memory buffers or whole files
// through one set of virtual operations. The base class copies bytes unchanged.
//
// Counts and capacities are in/out: a count of input bytes is decremented per byte read (it
// limits the input), an output capacity is reduced by the bytes written. A result of 1 means
// success, 0 failure (the output refused a byte where that loses data, or a file did not open).
#pragma once

#include <cstdint>

#include "foundation/bytestream.h"

class CCodec {
public:
    virtual ~CCodec();
    // Prepares the codec for a new stream (must be called before the first use).
    virtual void reset();
    // Transforms input to output until the count reaches 0 or the input ends.
    virtual int processStream(CByteStream& input, int32_t& count, CByteStream& output);
    // Writes whatever the codec still holds back.
    virtual int finish(CByteStream& output);
    // processStream into a buffer, then finish into it when that succeeded and finishFlag is set.
    virtual int processStreamToBuffer(CByteStream& input, int32_t& count, uint8_t* output,
                                      int32_t& capacity, int finishFlag);
    virtual int processBuffer(const uint8_t* input, int32_t& size, CByteStream& output);
    virtual int processBufferToBuffer(const uint8_t* input, int32_t& size, uint8_t* output,
                                      int32_t& capacity, int finishFlag);
    // Whole files (program paths): the input is read in binary, the output written in binary
    // (truncated). 1 only when both opened and everything was written and closed.
    virtual int processFile(const char* inputPath, const char* outputPath);
    virtual int finishToBuffer(uint8_t* output, int32_t& capacity);
};
