// georeader.cpp - reading a binary scene file with every count checked before use.
#include "scene/world/georeader.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "scene/world/triangle.h"

CGeoReader::CGeoReader(std::FILE* file, const char* name, const char* readError,
                       const char* corruptError, size_t window)
    : mFile(file), mName(name ? name : ""), mReadError(readError), mCorruptError(corruptError),
      mLeft(file ? int64_t(streamBytesLeft(file)) : 0) {
    if (!file) return;
    mStart = std::ftell(file);
    if (window > 0) {
        // Pieces are read as the reads reach them.
        mWindow = window;
        mUnread = size_t(mLeft);
        return;
    }
    // One read of what the stream says it holds; a stream that delivers less (a read error)
    // leaves the later reads short, as reading it piece by piece would have.
    if (mLeft > 0) {
        mBytes.reset(static_cast<uint8_t*>(DEBUG_MALLOC(size_t(mLeft))));
        if (!mBytes) GTFO("Out of memory reading %s", mName);
        mSize = std::fread(mBytes.get(), 1, size_t(mLeft), file);
        mDelivered = mSize;
        mCapacity = size_t(mLeft);
    }
}

void CGeoReader::SRelease::operator()(uint8_t* bytes) const { DEBUG_FREE(bytes); }

CGeoReader::~CGeoReader() {
    // The stream goes on where the reads through the reader stopped.
    if (mFile && mStart >= 0 && mDelivered != size_t(mPosition))
        std::fseek(mFile, mStart + long(mPosition), SEEK_SET);
}

void CGeoReader::fill(size_t length, const char* what) {
    const size_t held = mSize - mAt;
    if (mWindow == 0 || length - held > mUnread) shortRead(length, what, held + mUnread);
    // The unread rest of the piece moves to the front, and the next piece follows it. A piece
    // is never larger than the rest of the file, so a small file takes no more than its size.
    const size_t wanted = std::max(length, std::min(mWindow, held + mUnread));
    if (wanted > mCapacity) {
        auto* grown = static_cast<uint8_t*>(DEBUG_MALLOC(wanted));
        if (!grown) GTFO("Out of memory reading %s", mName);
        if (held) std::memcpy(grown, mBytes.get() + mAt, held);
        mBytes.reset(grown);
        mCapacity = wanted;
    } else if (held) {
        std::memmove(mBytes.get(), mBytes.get() + mAt, held);
    }
    mAt = 0;
    mSize = held;
    const size_t piece = std::min(mCapacity - held, mUnread);
    const size_t got = std::fread(mBytes.get() + held, 1, piece, mFile);
    mSize += got;
    mDelivered += got;
    // A stream that delivers less than it said (a read error) delivers nothing more.
    mUnread = got == piece ? mUnread - got : 0;
    if (length > mSize) shortRead(length, what, mSize + mUnread);
}

void CGeoReader::readInts(int32_t* out, int64_t count, int64_t piece, const char* what) {
    if (count <= 0) return;
    const size_t bytes = size_t(count) * 4;
    if (mWindow == 0 || bytes <= mWindow) {
        while (count > 0) {
            const int64_t n = std::min(count, piece);
            const uint8_t* p = take(size_t(n) * 4, what);
            for (int64_t i = 0; i < n; ++i, p += 4) out[i] = geoGetI32(p);
            out += n;
            count -= n;
        }
        return;
    }
    // What the current piece holds, then the rest straight from the stream.
    auto* into = reinterpret_cast<uint8_t*>(out);
    const size_t held = std::min(mSize - mAt, bytes);
    std::memcpy(into, mBytes.get() + mAt, held);
    mAt += held;
    size_t got = held;
    if (bytes > held) {
        const size_t want = std::min(bytes - held, mUnread);
        const size_t direct = std::fread(into + held, 1, want, mFile);
        mDelivered += direct;
        mUnread = direct == want ? mUnread - direct : 0;
        got += direct;
    }
    if (got < bytes) {
        // Read piece by piece, the first piece that is not whole would have stopped the read.
        const size_t pieceBytes = size_t(piece) * 4, start = got / pieceBytes * pieceBytes;
        advance(start);
        shortRead(std::min(pieceBytes, bytes - start), what, got - start + mUnread);
    }
    advance(bytes);
    if constexpr (std::endian::native != std::endian::little)
        for (int64_t i = 0; i < count; ++i) out[i] = geoGetI32(into + 4 * i);
}

void CGeoReader::shortRead(size_t length, const char* what, size_t available) {
    failReason("%s: %zu bytes at byte %lld, only %zu could be read", what, length,
               (long long)mPosition, available);
    GTFO("%s\n%s", mReadError, mName);
}

void CGeoReader::read(void* out, size_t length, const char* what) {
    if (length) std::memcpy(out, take(length, what), length);
}

int32_t CGeoReader::readInt(const char* what) { return geoGetI32(take(4, what)); }

float CGeoReader::readFloat(const char* what) { return geoGetFloat(take(4, what)); }

CVector CGeoReader::readVector(const char* what) {
    CVector v;
    geoGetVector(take(12, what), v);
    return v;
}

void CGeoReader::require(int64_t bytes, const char* what) {
    if (bytes >= 0 && bytes <= mLeft) return;
    corrupt("%s needs %lld bytes at byte %lld, the file has %lld left", what, (long long)bytes,
            (long long)mPosition, (long long)mLeft);
}

void CGeoReader::corrupt(const char* format, ...) {
    char reason[FAIL_REASON_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    failReason("%s", reason);
    GTFO("%s\n%s", mCorruptError, mName);
}
