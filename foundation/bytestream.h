// bytestream.h - byte streams for the codecs over memory buffers or C-library files: a byte at a
// time, or a run of bytes at a time where the codec moves many.
#pragma once

#include <cstdint>
#include <cstdio>

class CByteStream {
public:
    virtual ~CByteStream() = default;
    // The next byte (0..255), or -1 at the end of the input (or on a write-only stream).
    virtual int readByte() = 0;
    // Appends one byte; false when the stream refuses it (full buffer, write error, read-only).
    virtual bool writeByte(uint8_t value) = 0;
    // Reads up to size bytes into buffer; returns how many (fewer only at the end of the input).
    // The same bytes readByte would give one by one; streams override it to move them at once.
    virtual int32_t readBytes(uint8_t* buffer, int32_t size);
    // Appends size bytes; returns how many the stream took (fewer when it refused the rest, as
    // writeByte would have).
    virtual int32_t writeBytes(const uint8_t* data, int32_t size);
};

// Reads a memory buffer that the caller owns and keeps alive.
class CMemoryInStream : public CByteStream {
public:
    CMemoryInStream(const uint8_t* data, int32_t size) : mData(data), mSize(size < 0 ? 0 : size) {}
    int readByte() override { return mPosition < mSize ? mData[mPosition++] : -1; }
    bool writeByte(uint8_t) override { return false; }
    int32_t readBytes(uint8_t* buffer, int32_t size) override;
    int32_t writeBytes(const uint8_t*, int32_t) override { return 0; }
    int32_t position() const { return mPosition; }

private:
    const uint8_t* mData;
    int32_t mSize;
    int32_t mPosition = 0;
};

// Writes into a memory buffer of a fixed capacity; bytes beyond it are refused and dropped.
class CMemoryOutStream : public CByteStream {
public:
    CMemoryOutStream(uint8_t* data, int32_t capacity)
        : mData(data), mCapacity(capacity < 0 ? 0 : capacity) {}
    int readByte() override { return -1; }
    bool writeByte(uint8_t value) override
    {
        if (mPosition >= mCapacity)
            return false;
        mData[mPosition++] = value;
        return true;
    }
    int32_t readBytes(uint8_t*, int32_t) override { return 0; }
    int32_t writeBytes(const uint8_t* data, int32_t size) override;
    int32_t position() const { return mPosition; }   // bytes written

private:
    uint8_t* mData;
    int32_t mCapacity;
    int32_t mPosition = 0;
};

// Reads or writes an open C-library file that the caller owns (and closes).
class CFileStream : public CByteStream {
public:
    explicit CFileStream(std::FILE* file) : mFile(file) {}
    int readByte() override;
    bool writeByte(uint8_t value) override;
    int32_t readBytes(uint8_t* buffer, int32_t size) override;
    int32_t writeBytes(const uint8_t* data, int32_t size) override;

private:
    std::FILE* mFile;
};
