// codec.cpp - the byte-copying base codec and the buffer and file forms shared by every codec.
#include "foundation/codec.h"

#include <cstdint>

#include "foundation/debugmem.h"

// Copies bytes from one stream to another until the count or the input runs out, and wraps that
// loop for memory buffers and files. The wrappers build temporary streams and call the virtual
// processStream and finish, so a codec overriding those two is used by them as well. Only
// processFile calls reset itself.
CCodec::~CCodec() = default;

void CCodec::reset() {}

int CCodec::processStream(CByteStream& input, int32_t& count, CByteStream& output) {
    int result = 1;
    while (count > 0) {
        const int c = input.readByte();
        if (c < 0) break;
        --count;
        if (!output.writeByte(uint8_t(c))) result = 0;
    }
    return result;
}

int CCodec::finish(CByteStream&) { return 1; }

int CCodec::processStreamToBuffer(CByteStream& input, int32_t& count, uint8_t* output,
                                  int32_t& capacity, int finishFlag) {
    CMemoryOutStream out(output, capacity);
    int result = processStream(input, count, out);
    if (result && finishFlag) result = finish(out);
    // Runs after a failure too. With capacity 100, 60 bytes from processStream and 4 from finish
    // leave 36.
    capacity -= out.position();
    return result;
}

int CCodec::processBuffer(const uint8_t* input, int32_t& size, CByteStream& output) {
    CMemoryInStream in(input, size);
    return processStream(in, size, output);
}

int CCodec::processBufferToBuffer(const uint8_t* input, int32_t& size, uint8_t* output,
                                  int32_t& capacity, int finishFlag) {
    CMemoryInStream in(input, size);
    // The qualified call bypasses an override of processStreamToBuffer; processStream and finish
    // inside it stay virtual.
    return CCodec::processStreamToBuffer(in, size, output, capacity, finishFlag);
}

int CCodec::processFile(const char* inputPath, const char* outputPath) {
    std::FILE* in = DEBUG_FOPEN(inputPath, "rb");
    if (!in) return 0;
    std::FILE* out = DEBUG_FOPEN(outputPath, "wb");
    if (!out) {
        DEBUG_FCLOSE(in);
        return 0;
    }
    reset();
    CFileStream inStream(in), outStream(out);
    int32_t count = INT32_MAX;
    int result = processStream(inStream, count, outStream);
    if (result) result = finish(outStream);
    // Must precede the closes, which invalidate both handles. The copy loop treats a negative
    // readByte as the end of input, not as a failure.
    if (std::ferror(in) || std::ferror(out)) result = 0;
    DEBUG_FCLOSE(in);
    // Closing flushes buffered output, so a write can still fail here.
    if (DEBUG_FCLOSE(out) != 0) result = 0;
    return result;
}

int CCodec::finishToBuffer(uint8_t* output, int32_t& capacity) {
    CMemoryOutStream out(output, capacity);
    const int result = finish(out);
    capacity -= out.position();
    return result;
}
