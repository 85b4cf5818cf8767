// streamcursor.h - a text reader's cursor over a read stream: it takes the characters from the
// stream's buffer in place (no call per character, nothing given back with ungetc) and gives the
// stream its position back when it goes or commits, so that the stream stands exactly after the
// characters taken. Code that reads the stream itself meanwhile must wait for a commit; a cursor
// made after that starts where it stopped. On a host whose streams do not show their buffer
// every character goes through the stream (same results, slower). Unlocked, as getc_unlocked:
// the stream must belong to the calling thread alone.
#pragma once

#include <cstddef>
#include <cstdio>

class CStreamCursor {
public:
    explicit CStreamCursor(std::FILE* stream) : mStream(stream) { open(); }
    ~CStreamCursor() { commit(); }
    CStreamCursor(const CStreamCursor&) = delete;
    CStreamCursor& operator=(const CStreamCursor&) = delete;

    std::FILE* stream() const { return mStream; }
    // The stream's error indicator (ferror, without the stream lock).
    bool failed() const { return ferror_unlocked(mStream) != 0; }

    // The next character (EOF at the end of the stream or after a read error), not taken.
    int peek() { return mAt < mEnd ? static_cast<unsigned char>(*mAt) : refillPeek(); }
    // The next character, taken (EOF at the end).
    int take() { return mAt < mEnd ? static_cast<unsigned char>(*mAt++) : refillTake(); }
    // Blanks and line ends (' ', '\t', '\n', '\v', '\f', '\r') skipped; the character after
    // them, taken (EOF at the end).
    int takeAfterSpace();
    // Blanks and line ends skipped; the character after them, not taken.
    int peekAfterSpace() {
        if (mAt < mEnd && !isSpace(static_cast<unsigned char>(*mAt)))
            return static_cast<unsigned char>(*mAt);
        return skipSpaceAndPeek();
    }
    // Skips to and past the next line end; false when the stream ends first.
    bool skipLine();
    // When the stream's buffer holds the rest of the current line with its line end: that text
    // in place (*text, *length, without the line end), the line and its end taken, true. Else
    // false, nothing taken.
    bool takeLineInPlace(const char** text, size_t* length);

    // The buffered characters from the cursor, for a scan in place (at least one unless the
    // stream has ended): their start and count; advance(n) then takes n of them.
    const char* window(size_t* count) {
        if (mAt == mEnd) refillPeek();
        *count = size_t(mEnd - mAt);
        return mAt;
    }
    void advance(size_t n) { mAt += n; }

    // The stream's position brought up to the cursor; the cursor stays usable.
    void commit();

    static bool isSpace(int c) { return c == ' ' || unsigned(c - '\t') <= unsigned('\r' - '\t'); }

private:
    void open();
    int skipSpaceAndPeek();
    int refillPeek();
    int refillTake();

    std::FILE* mStream;
    const char* mStart = nullptr; // where the stream stands in its buffer
    const char* mAt = nullptr;
    const char* mEnd = nullptr;
};
