// bytestream.cpp - the runs of bytes of every byte stream, and the C-library file stream.
#include "foundation/bytestream.h"

#include <cstring>

// Moves runs of bytes for each kind of stream and returns how many really went through. The base
// versions call the virtual single-byte methods until one refuses, memory streams copy the run at
// once, and the file stream hands it to the C library. A size of zero or less moves nothing.
int32_t CByteStream::readBytes(uint8_t* buffer, int32_t size) {
    int32_t n = 0;
    for (; n < size; ++n) {
        const int c = readByte();
        if (c < 0) break;
        buffer[n] = uint8_t(c);
    }
    return n;
}

int32_t CByteStream::writeBytes(const uint8_t* data, int32_t size) {
    int32_t n = 0;
    while (n < size && writeByte(data[n])) ++n;
    return n;
}

int32_t CMemoryInStream::readBytes(uint8_t* buffer, int32_t size) {
    // Takes the smaller of the request and what is left: at position 7 of 10, asking for 5 gives
    // 3.
    const int32_t n = size < mSize - mPosition ? (size > 0 ? size : 0) : mSize - mPosition;
    if (n > 0) std::memcpy(buffer, mData + mPosition, size_t(n));
    mPosition += n;
    return n;
}

int32_t CMemoryOutStream::writeBytes(const uint8_t* data, int32_t size) {
    const int32_t n = size < mCapacity - mPosition ? (size > 0 ? size : 0) : mCapacity - mPosition;
    if (n > 0) std::memcpy(mData + mPosition, data, size_t(n));
    mPosition += n;
    return n;
}

int CFileStream::readByte() {
    const int c = std::getc(mFile);
    // The C standard only promises that EOF is negative, so it is mapped to the -1 callers expect.
    return c == EOF ? -1 : c;
}

bool CFileStream::writeByte(uint8_t value) { return std::putc(value, mFile) != EOF; }

int32_t CFileStream::readBytes(uint8_t* buffer, int32_t size) {
    return size > 0 ? int32_t(std::fread(buffer, 1, size_t(size), mFile)) : 0;
}

int32_t CFileStream::writeBytes(const uint8_t* data, int32_t size) {
    return size > 0 ? int32_t(std::fwrite(data, 1, size_t(size), mFile)) : 0;
}
