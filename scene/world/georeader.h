// georeader.h - reading a binary scene file (world geometry, keyframed models) with every count
// checked before use. Only scene/ includes this header.
//
// The reader takes the rest of the file into memory with one read at construction (one copy of
// the file beside what is loaded from it) and decodes from there; or, given a window, it reads
// the file in pieces of about that size as the reads reach them, so the bytes are decoded while
// they are still in the processor's cache and only a window's worth is held. When it ends, the
// stream stands just after the bytes that were read through it. The reader knows how many bytes
// the file has left. A read that cannot be satisfied stops with
// the reader's read-error text (for world geometry "CMorvexRaytrace::loadBinary - error reading
// file"), a file that contradicts itself or its length with its corrupt-file text
// ("CMorvexRaytrace::loadBinary - corrupt file"); both name the file on the report's second
// line, and the reason (what was read, at which byte) goes on the line before the report
// (foundation/failreason.h). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>

#include "foundation/vecmath.h"

class CGeoReader {
public:
    // name: the file as the reports name it ("data\level.geo"); may be empty. The two texts
    // are the fatal reports of a short read and of a corrupt file; all three must outlive the
    // reader.
    // window: 0 for the whole file at once, else the bytes of a piece (a piece grows to hold the
    // longest single take). bytesLeft: -1, or the size of the file whose start the stream stands
    // at, as the caller knows it (openInDir's size): the stream is then not asked.
    CGeoReader(std::FILE* file, const char* name,
               const char* readError = "CMorvexRaytrace::loadBinary - error reading file",
               const char* corruptError = "CMorvexRaytrace::loadBinary - corrupt file",
               size_t window = 0, int64_t bytesLeft = -1);
    ~CGeoReader();
    CGeoReader(const CGeoReader&) = delete;
    CGeoReader& operator=(const CGeoReader&) = delete;

    int64_t bytesLeft() const { return mLeft; }
    // A read of the stream failed (its error flag, or a read of its descriptor).
    bool failed() const { return mReadFailed || (mFile && std::ferror(mFile)); }
    int64_t position() const { return mPosition; }
    // Exactly length bytes, or the read-error stop.
    void read(void* out, size_t length, const char* what);
    // The next length bytes in place, or the read-error stop. They stay valid while the reader
    // lives, or with a window until the next read through the reader.
    const uint8_t* take(size_t length, const char* what) {
        if (length > mSize - mAt) fill(length, what);
        const uint8_t* at = mBytes.get() + mAt;
        mAt += length;
        advance(length);
        return at;
    }
    // The length bytes that start offset bytes past the next one, in place, without reading
    // them; null when they are not all in memory (with a window: in the current piece).
    const uint8_t* ahead(size_t offset, size_t length) const {
        const size_t left = mSize - mAt;
        return offset <= left && length <= left - offset ? mBytes.get() + mAt + offset : nullptr;
    }
    int32_t readInt(const char* what);
    // count int32 values (little-endian in the file) into out, taken as reads of pieces of at
    // most piece values would take them: a short read names the first piece that is not whole.
    // With a window the bytes past the current piece go from the stream straight into out and
    // are decoded there.
    void readInts(int32_t* out, int64_t count, int64_t piece, const char* what);
    float readFloat(const char* what);
    CVector readVector(const char* what);
    // The next length bytes in place without taking them, read first when they are not in
    // memory yet; null when the stream cannot deliver them (no stop).
    const uint8_t* peek(size_t length);
    // An array of count int32 values for readAhead.
    struct SIntsAhead {
        int32_t* out;
        int64_t count;
    };
    // Reads the bytes of the next arrays, which follow one another in the file, straight into
    // them with one read of the stream, and up to tailBytes of what follows into memory; then
    // readInts of the same arrays in the same order decodes each in place and stops on a short
    // one as reading it alone would have. Until the last of them is read, nothing else may be
    // read through the reader. With a window only (the whole file is in memory otherwise), at
    // most MAX_AHEAD arrays; one read of the stream's descriptor when the stream is unbuffered
    // (readStreamPieces), else one read through the stream for each.
    static constexpr int MAX_AHEAD = 4;
    void readAhead(std::initializer_list<SIntsAhead> arrays, size_t tailBytes);
    // The corrupt-file stop unless bytes more bytes are left. Inline: a level's load asks it
    // for every cube.
    void require(int64_t bytes, const char* what) {
        if (bytes < 0 || bytes > mLeft) notLeft(bytes, what);
    }
    [[noreturn]] void corrupt(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    // Makes the next length bytes available (the next piece of a window), or the read-error stop.
    void fill(size_t length, const char* what);
    // fill without the stop: false when the stream cannot deliver them.
    bool tryFill(size_t length);
    // Room for at least bytes in memory, the held bytes moved to its start.
    void reserve(size_t bytes);
    // require's corrupt-file stop.
    [[noreturn]] void notLeft(int64_t bytes, const char* what);
    // available: the bytes that could be read from the current position on.
    [[noreturn]] void shortRead(size_t length, const char* what, size_t available);
    void advance(size_t length) {
        mPosition += int64_t(length);
        mLeft = mLeft > int64_t(length) ? mLeft - int64_t(length) : 0;
    }

    std::FILE* mFile;
    long mStart = -1; // the stream's position at construction; -1 when it has none
    struct SRelease {
        void operator()(uint8_t* bytes) const;
    };
    std::unique_ptr<uint8_t, SRelease> mBytes; // through the debug allocator
    size_t mSize = 0;                          // bytes in memory
    size_t mAt = 0;                            // of them, bytes read through the reader
    size_t mWindow = 0;                        // 0: the whole file is in memory
    size_t mCapacity = 0;                      // bytes mBytes has room for
    size_t mUnread = 0;                        // bytes the stream may still deliver
    size_t mDelivered = 0;                     // bytes the stream delivered
    const char* mName;
    const char* mReadError;
    const char* mCorruptError;
    int64_t mLeft;
    int64_t mPosition = 0;
    // Arrays read ahead: each one's place, bytes and the bytes delivered into it; the next to
    // be taken; the bytes read after them, held back until the last one is taken.
    struct SAhead {
        int32_t* out;
        size_t bytes, got;
    };
    SAhead mAhead[MAX_AHEAD];
    int mAheadCount = 0, mAheadNext = 0;
    size_t mAheadTail = 0;
    bool mReadFailed = false; // a read of the descriptor failed
};
