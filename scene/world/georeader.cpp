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
#include "foundation/readstop.h"
#include "scene/world/triangle.h"

CGeoReader::CGeoReader(std::FILE* file, const char* name, const char* readError,
                       const char* corruptError, size_t window, int64_t bytesLeft)
    : mFile(file), mName(name ? name : ""), mReadError(readError), mCorruptError(corruptError),
      mLeft(!file            ? 0
            : bytesLeft >= 0 ? bytesLeft
                             : int64_t(streamBytesLeft(file))) {
    if (!file) return;
    mStart = bytesLeft >= 0 ? 0 : std::ftell(file);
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
    if (!tryFill(length)) shortRead(length, what, mSize - mAt + mUnread);
}

void CGeoReader::reserve(size_t bytes) {
    const size_t held = mSize - mAt;
    if (bytes > mCapacity) {
        auto* grown = static_cast<uint8_t*>(DEBUG_MALLOC(bytes));
        if (!grown) GTFO("Out of memory reading %s", mName);
        if (held) std::memcpy(grown, mBytes.get() + mAt, held);
        mBytes.reset(grown);
        mCapacity = bytes;
    } else if (held && mAt) {
        std::memmove(mBytes.get(), mBytes.get() + mAt, held);
    }
    mAt = 0;
    mSize = held;
}

void CGeoReader::readAhead(std::initializer_list<SIntsAhead> arrays, size_t tailBytes) {
    if (mWindow == 0) return; // the whole file is in memory already
    if (mAheadNext < mAheadCount || arrays.size() > size_t(MAX_AHEAD))
        GTFO("CGeoReader::readAhead - %zu arrays, %d still ahead", arrays.size(),
             mAheadCount - mAheadNext);
    // Each array takes what memory holds of it first; the rest of it is read.
    SReadPiece pieces[MAX_AHEAD + 1];
    int count = 0;
    size_t requested = 0;
    mAheadCount = mAheadNext = 0;
    for (const SIntsAhead& array : arrays) {
        if (array.count <= 0) continue; // readInts takes nothing for it
        const size_t bytes = size_t(array.count) * 4;
        const size_t held = std::min(mSize - mAt, bytes);
        if (held) std::memcpy(array.out, mBytes.get() + mAt, held);
        mAt += held;
        const size_t want = std::min(bytes - held, mUnread - requested);
        pieces[count++] = {reinterpret_cast<uint8_t*>(array.out) + held, want};
        requested += want;
        mAhead[mAheadCount++] = {array.out, bytes, held};
    }
    // What memory holds beyond the arrays moves to its front; the tail is read after it.
    reserve(std::max(mSize - mAt, tailBytes));
    const size_t tail = std::min(tailBytes - std::min(tailBytes, mSize), mUnread - requested);
    pieces[count++] = {mBytes.get() + mSize, tail};
    requested += tail;
    const size_t got = readStreamPieces(mFile, pieces, count, &mReadFailed);
    mDelivered += got;
    // A stream that delivers less than it said (a read error) delivers nothing more.
    mUnread = got == requested ? mUnread - requested : 0;
    size_t left = got;
    for (int i = 0; i < count; ++i) {
        const size_t took = std::min(pieces[i].bytes, left);
        left -= took;
        if (i < mAheadCount)
            mAhead[i].got += took;
        else
            mAheadTail = mSize + took;
    }
    // Nothing is held until the last array is taken.
    mAt = 0;
    mSize = mAheadCount > 0 ? 0 : mAheadTail;
}

const uint8_t* CGeoReader::peek(size_t length) {
    if (length > mSize - mAt && !tryFill(length)) return nullptr;
    return mBytes.get() + mAt;
}

bool CGeoReader::tryFill(size_t length) {
    if (mAheadNext < mAheadCount) GTFO("CGeoReader - %s read before the arrays read ahead", mName);
    const size_t held = mSize - mAt;
    if (mWindow == 0 || length - held > mUnread) return false;
    // The unread rest of the piece moves to the front, and the next piece follows it. A piece
    // is never larger than the rest of the file, so a small file takes no more than its size.
    // Before a large piece the front lies up to a page in: where the piece lands half a page
    // from its bytes' place in their file page (the system's copy runs fastest so).
    const size_t wanted = std::max(length, std::min(mWindow, held + mUnread));
    const size_t slack = wanted >= PLACED_READ_BYTES && mStart >= 0 ? READ_PAGE_BYTES : 0;
    if (wanted + slack > mCapacity) reserve(wanted + slack);
    size_t front = 0;
    if (slack) {
        const uintptr_t end = reinterpret_cast<uintptr_t>(mBytes.get()) + held;
        front = (readDestinationPageOffset(mStart + int64_t(mDelivered)) - end) % READ_PAGE_BYTES;
    }
    if (held && front != mAt) std::memmove(mBytes.get() + front, mBytes.get() + mAt, held);
    mAt = front;
    mSize = front + held;
    const size_t piece = std::min(mCapacity - slack - held, mUnread);
    const size_t got = std::fread(mBytes.get() + mSize, 1, piece, mFile);
    mSize += got;
    mDelivered += got;
    // A stream that delivers less than it said (a read error) delivers nothing more.
    mUnread = got == piece ? mUnread - got : 0;
    return length <= mSize - mAt;
}

void CGeoReader::readInts(int32_t* out, int64_t count, int64_t piece, const char* what) {
    if (count <= 0) return;
    const size_t bytes = size_t(count) * 4;
    auto* into = reinterpret_cast<uint8_t*>(out);
    size_t got = 0;
    if (mAheadNext < mAheadCount) {
        // Read ahead: its bytes are in place.
        const SAhead& ahead = mAhead[mAheadNext++];
        if (ahead.out != out || ahead.bytes != bytes)
            GTFO("CGeoReader - %s of %s is not the array read ahead", what, mName);
        got = ahead.got;
        if (mAheadNext == mAheadCount) {
            mAheadCount = mAheadNext = 0;
            mSize = mAheadTail;
        }
    } else if (mWindow == 0 || bytes <= mWindow) {
        while (count > 0) {
            const int64_t n = std::min(count, piece);
            const uint8_t* p = take(size_t(n) * 4, what);
            for (int64_t i = 0; i < n; ++i, p += 4) out[i] = geoGetI32(p);
            out += n;
            count -= n;
        }
        return;
    } else {
        // What the current piece holds, then the rest straight from the stream.
        const size_t held = std::min(mSize - mAt, bytes);
        std::memcpy(into, mBytes.get() + mAt, held);
        mAt += held;
        got = held;
        if (bytes > held) {
            const size_t want = std::min(bytes - held, mUnread);
            const size_t direct = std::fread(into + held, 1, want, mFile);
            mDelivered += direct;
            mUnread = direct == want ? mUnread - direct : 0;
            got += direct;
        }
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
    READ_STOP("%s\n%s", mReadError, mName);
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

void CGeoReader::notLeft(int64_t bytes, const char* what) {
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
    READ_STOP("%s\n%s", mCorruptError, mName);
}
