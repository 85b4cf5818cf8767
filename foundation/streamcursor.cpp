// streamcursor.cpp - the text reader's cursor: refills through the stream, skips, commits.
#include "foundation/streamcursor.h"

#include <cstring>

#include "foundation/fileio.h"

// Keeps a window onto the stream's own read buffer, from mStart, where the stream stands, through
// mAt, the next character, to mEnd. Taking characters only moves mAt; commit later reports them to
// the stream. When the window runs out, a refill commits, reads one character through the stream
// and calls open again, because that read can change the buffer.
void CStreamCursor::open() {
    size_t count = 0;
    mStart = mAt = peekBufferedBytes(mStream, &count);
    mEnd = mAt + count;
}

void CStreamCursor::commit() {
    if (mAt != mStart) takeBufferedBytes(mStream, size_t(mAt - mStart));
    mStart = mAt;
}

int CStreamCursor::refillTake() {
    commit();
    const int c = getc_unlocked(mStream); // fills the stream's buffer
    open();
    return c;
}

int CStreamCursor::refillPeek() {
    commit();
    const int c = getc_unlocked(mStream);
    if (c != EOF) std::ungetc(c, mStream); // one character back after a read always goes
    open();
    return c;
}

int CStreamCursor::takeAfterSpace() {
    int c;
    while ((c = take()) != EOF && isSpace(c)) {}
    return c;
}

int CStreamCursor::skipSpaceAndPeek() {
    for (;;) {
        while (mAt < mEnd && isSpace(static_cast<unsigned char>(*mAt))) ++mAt;
        if (mAt < mEnd) return static_cast<unsigned char>(*mAt);
        const int c = refillPeek();
        if (c == EOF || !isSpace(c)) return c;
        // refillPeek left the blank untaken, so it must be taken here or the loop would not
        // advance on a host that shows no buffer.
        take();
    }
}

// The returned text lies in the stream's buffer and must be used before the next refill.
bool CStreamCursor::takeLineInPlace(const char** text, size_t* length) {
    if (mAt == mEnd) return false;
    const void* found = std::memchr(mAt, '\n', size_t(mEnd - mAt));
    if (!found) return false;
    *text = mAt;
    *length = size_t(static_cast<const char*>(found) - mAt);
    mAt = static_cast<const char*>(found) + 1;
    return true;
}

bool CStreamCursor::skipLine() {
    for (;;) {
        if (mAt < mEnd) {
            const void* found = std::memchr(mAt, '\n', size_t(mEnd - mAt));
            if (found) {
                mAt = static_cast<const char*>(found) + 1;
                return true;
            }
            mAt = mEnd;
        }
        const int c = refillTake();
        if (c == EOF) return false;
        if (c == '\n') return true;
    }
}
