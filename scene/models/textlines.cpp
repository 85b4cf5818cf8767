// textlines.cpp - the checked line reader of the scene layer's text files.
#include "scene/models/textlines.h"

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/decimal.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/strutil.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Turns every CR LF of text into LF in place.
template <typename Bytes>
void joinLineEnds(Bytes& text) {
    if (text.size() == 0) return;
    char* const begin = text.data();
    char* const end = begin + text.size();
    char* from = static_cast<char*>(std::memchr(begin, '\r', text.size()));
    if (!from) return;
    char* to = from;
    while (from < end) {
        const char c = *from++;
        if (c == '\r' && from < end && *from == '\n') continue;
        *to++ = c;
    }
    text.resize(size_t(to - begin));
}

std::FILE* sBinaryTextStream = nullptr; // the innermost CBinaryTextStream's stream

// The value of the decimal digits at p, at most maxDigits (9 or 10) of them before last; p moves
// past them. Eight are taken at once where the text (ending at textEnd) has 16 bytes from p.
[[gnu::always_inline]] inline int64_t takeDigits(const char*& p, const char* last,
                                                 const char* textEnd, int maxDigits) {
    const char* const digits = p;
    int64_t value = 0;
    int run;
    uint64_t quick;
    if (textEnd - p >= 16 && decimal_detail::quickDigits(p, last, run, quick)) {
        p += run;
        value = int64_t(quick);
    }
    while (p < last && unsigned(*p - '0') < 10u && p - digits < maxDigits)
        value = value * 10 + (*p++ - '0');
    return value;
}

// An integer at p as number() takes it (a sign, then digits within 32 bits) and no digit after
// it before last: true, with the value, p past it; false when there is none.
bool takeInt32(const char*& p, const char* last, const char* textEnd, int32_t& out) {
    const bool negative = p < last && *p == '-';
    if (p < last && (*p == '-' || *p == '+')) ++p;
    const char* const digits = p;
    int64_t value = takeDigits(p, last, textEnd, 10);
    if (p == digits || (p < last && unsigned(*p - '0') < 10u)) return false;
    value = negative ? -value : value;
    if (value < INT32_MIN || value > INT32_MAX) return false;
    out = int32_t(value);
    return true;
}

// The bits of the bytes equal to c among the 64 bytes at p (bit i: p[i]).
uint64_t byteBits(const char* p, char c) {
    uint64_t bits = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        bits |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))) << (16 * i);
    }
#else
    for (int i = 0; i < 64; ++i) bits |= uint64_t(p[i] == c) << i;
#endif
    return bits;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// A line that starts at p and ends within its first 64 bytes, split at its commas at once: its
// fields are then read side by side instead of each after the end of the one before. p + 64 must
// be readable.
class CSplitLine {
public:
    // lineEnd: the line's '\n' (false when there is none within 64 bytes); stripCr: the CRs
    // before it are left out, as nextLine takes the line.
    bool split(const char* p, bool stripCr) {
        const uint64_t ends = byteBits(p, '\n');
        if (ends == 0) return false;
        newline = p + std::countr_zero(ends);
        lineEnd = newline;
        if (stripCr)
            while (lineEnd > p && lineEnd[-1] == '\r') --lineEnd;
        if (lineEnd == p) return false;
        mCommas = byteBits(p, ',') & ((uint64_t(1) << (lineEnd - p)) - 1);
        mLine = mStart = p;
        return true;
    }
    bool moreCommas() const { return mCommas != 0; }
    // The next field, [a, b) without the blanks around it; true when it is the last one.
    bool nextField(const char*& a, const char*& b) {
        const char* const fieldEnd = mCommas ? mLine + std::countr_zero(mCommas) : lineEnd;
        mCommas &= mCommas - 1;
        a = mStart;
        b = fieldEnd;
        mStart = fieldEnd + 1;
        while (a < b && isBlank(*a)) ++a;
        while (b > a && isBlank(b[-1])) --b;
        return fieldEnd == lineEnd;
    }

    const char* newline = nullptr; // the '\n'
    const char* lineEnd = nullptr; // the end of the line's text

private:
    const char* mLine = nullptr;
    const char* mStart = nullptr;
    uint64_t mCommas = 0;
};

// peekReals' line when it starts at p and ends within 64 bytes (CSplitLine). Every field must
// be one value between blanks: a decimal integer as number() takes it, or a real in the short
// plain form of quickDecimalFloat ('+' before it allowed as real() takes it). False for any other
// line (the reader value by value then decides); where it is true, the values are those of the
// reader value by value, and lineEnd and next are where the line ends (before its CRs) and where
// the next one starts. textEnd - p must be at least 88.
bool readFieldsAtOnce(const char* p, const char* textEnd, int32_t* ints, int intCount,
                      float* reals, int realCount, const char*& lineEnd, const char*& next) {
    CSplitLine line;
    if (!line.split(p, true)) return false;
    lineEnd = line.lineEnd;
    next = line.newline + 1;
    const int count = intCount + realCount;
    for (int i = 0; i < count; ++i) {
        if (line.moreCommas() != (i < count - 1)) return false; // a comma between two values
        const char *a, *b;
        line.nextField(a, b);
        if (i < intCount) {
            if (!takeInt32(a, b, textEnd, ints[i]) || a != b) return false;
            continue;
        }
        if (a < b && *a == '+' && a + 1 < b && a[1] != '-') ++a;
        const char* end = nullptr;
        if (!quickDecimalFloat(a, b, reals[i - intCount], end) || end != b) return false;
    }
    return true;
}

// peekInts' line when it starts at p and ends within 64 bytes (CSplitLine, its CRs kept as
// peekInts keeps them): every field one integer between blanks ('-' and 1 to 9 digits), at most
// max of them; the count, with the line's '\n' and the start of the next line, or 0 for any other
// line (the reader value by value then decides). Where it gives a count, the values are those of
// the reader value by value. textEnd - p must be at least 88.
int readIntFieldsAtOnce(const char* p, const char* textEnd, int32_t* out, int max,
                        const char*& lineEnd, const char*& next) {
    CSplitLine line;
    if (!line.split(p, false)) return 0;
    lineEnd = line.newline;
    next = line.newline + 1;
    for (int count = 0; count < max;) {
        const char *a, *b;
        const bool last = line.nextField(a, b);
        const bool negative = a < b && *a == '-';
        if (negative) ++a;
        const char* const digits = a;
        const int32_t value = int32_t(takeDigits(a, b, textEnd, 9));
        if (a == digits || a != b) return 0;
        out[count++] = negative ? -value : value;
        if (last) return count;
    }
    return 0;
}

} // namespace

CBinaryTextStream::CBinaryTextStream(std::FILE* file) : mOuter(sBinaryTextStream) {
    sBinaryTextStream = file;
}

CBinaryTextStream::~CBinaryTextStream() { sBinaryTextStream = mOuter; }

bool CBinaryTextStream::marks(std::FILE* file) { return file && file == sBinaryTextStream; }

CSceneText::CSceneText(std::FILE* file, const char* path, StopFn stop, bool joinCrLf)
    : mPath(path), mStop(stop) {
    // One read of what the stream says it holds, then whatever else it delivers.
    const long expected = streamBytesLeft(file);
    if (!mText.resize(expected > 0 ? size_t(expected) : 0)) fail("the file could not be read");
    mText.resize(std::fread(mText.data(), 1, mText.size(), file));
    char chunk[4096];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        const size_t at = mText.size();
        if (!mText.resize(at + got)) fail("the file could not be read");
        std::memcpy(mText.data() + at, chunk, got);
    }
    if (std::ferror(file)) fail("the file could not be read");
    if (CBinaryTextStream::marks(file)) joinLineEnds(mText);
    if (joinCrLf) joinLineEnds(mText);
}

CSceneText::CBytes::~CBytes() {
    if (mData) DEBUG_FREE(mData);
}

bool CSceneText::CBytes::resize(size_t size) {
    if (size <= mSize) {
        mSize = size;
        return true;
    }
    char* grown = static_cast<char*>(DEBUG_REALLOC(mData, size));
    if (!grown) return false;
    mData = grown;
    mSize = size;
    return true;
}

bool CSceneText::nextLine(const char* what) {
    if (mAt >= mText.size()) return false;
    mWhat = what;
    const char* begin = mText.data() + mAt;
    const char* textEnd = mText.data() + mText.size();
    const char* end = static_cast<const char*>(std::memchr(begin, '\n', size_t(textEnd - begin)));
    mAt = end ? size_t(end - mText.data()) + 1 : mText.size();
    if (!end) end = textEnd;
    while (end > begin && end[-1] == '\r') --end; // a line end the host left
    mLine = mCursor = begin;
    mLineEnd = end;
    ++mLineNumber;
    return true;
}

void CSceneText::skipLine() {
    if (!nextLine()) fail("the file ends before line %lld", mLineNumber + 1);
}

void CSceneText::valueLine(const char* what) {
    if (!nextLine(what)) fail("the file ends before line %lld (%s)", mLineNumber + 1, what);
}

int32_t CSceneText::number() {
    skipBlanks();
    const char* p = mCursor;
    const bool negative = p < mLineEnd && *p == '-';
    if (p < mLineEnd && (*p == '-' || *p == '+')) ++p;
    if (p == mLineEnd || *p < '0' || *p > '9') fail("%s: a number expected", mWhat);
    int64_t value = 0;
    for (; p < mLineEnd && *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > int64_t(INT32_MAX) + 1) fail("%s: a number beyond 32 bits", mWhat);
    }
    if (negative) value = -value;
    if (value > INT32_MAX) fail("%s: a number beyond 32 bits", mWhat);
    mCursor = p;
    return int32_t(value);
}

double CSceneText::real() {
    skipBlanks();
    const char* p = mCursor;
    if (p < mLineEnd && *p == '+' && p + 1 < mLineEnd && p[1] != '-') ++p;
    double value = 0.0;
    const std::from_chars_result r =
        fromCharsDecimal(p, mLineEnd, value, mText.data() + mText.size());
    if (r.ec == std::errc::result_out_of_range) fail("%s: a number out of range", mWhat);
    if (r.ec != std::errc() || r.ptr == p) fail("%s: a number expected", mWhat);
    mCursor = r.ptr;
    return value;
}

float CSceneText::finiteFloat() {
    const double value = real();
    if (!(std::fabs(value) <= double(FLT_MAX))) fail("%s: %g is not a finite float", mWhat, value);
    return float(value);
}

void CSceneText::comma() {
    skipBlanks();
    if (mCursor == mLineEnd || *mCursor != ',') fail("%s: a comma expected", mWhat);
    ++mCursor;
}

bool CSceneText::numberFollows() {
    skipBlanks();
    const char* p = mCursor;
    if (p < mLineEnd && (*p == '-' || *p == '+')) ++p;
    return p < mLineEnd && *p >= '0' && *p <= '9';
}

void CSceneText::quotedText(char* out, size_t size, int32_t index, const char* kind) {
    skipBlanks();
    if (mCursor == mLineEnd || *mCursor != '"')
        fail("%s %d: a quoted %s expected", mWhat, index, kind);
    const char* begin = mCursor + 1;
    const char* end = static_cast<const char*>(std::memchr(begin, '"', size_t(mLineEnd - begin)));
    if (!end) fail("%s %d: the %s has no closing quote", mWhat, index, kind);
    const size_t length = size_t(end - begin);
    if (length == 0) fail("%s %d: an empty %s", mWhat, index, kind);
    if (length >= size)
        fail("%s %d: a %s of %zu characters, at most %zu fit", mWhat, index, kind, length,
             size - 1);
    if (std::memchr(begin, '\0', length)) fail("%s %d: a zero byte", mWhat, index);
    copyStringN(out, size, begin, length);
    mCursor = end + 1;
}

void CSceneText::endOfLine() {
    if (!lineIsBlank()) fail("%s: unexpected text after the values", mWhat);
}

bool CSceneText::lineIsBlank() {
    skipBlanks();
    return mCursor == mLineEnd;
}

std::string CSceneText::word() {
    skipBlanks();
    const char* begin = mCursor;
    while (mCursor < mLineEnd && *mCursor != ' ' && *mCursor != '\t') ++mCursor;
    return std::string(begin, size_t(mCursor - begin));
}

int32_t CSceneText::lineValue(const char* what) {
    valueLine(what);
    const int32_t value = number();
    endOfLine();
    return value;
}

int CSceneText::peekInts(int32_t* out, int max) {
    const char* p = mText.data() + mAt;
    const char* const end = mText.data() + mText.size();
    if (p >= end) return -1;
    if (max > 1 && end - p >= 88) // (a line of one value is read as quickly value by value)
        if (const int count = readIntFieldsAtOnce(p, end, out, max, mPeekEnd, mPeekNext))
            return count;
    auto blanks = [&p, end] {
        while (p < end && (*p == ' ' || *p == '\t')) ++p;
    };
    int count = 0;
    for (;;) {
        if (count == max) return -1;
        blanks();
        const bool negative = p < end && *p == '-';
        if (negative) ++p;
        const char* const digits = p;
        const int32_t value = int32_t(takeDigits(p, end, end, 9));
        if (p == digits || (p < end && unsigned(*p - '0') < 10u)) return -1;
        out[count++] = negative ? -value : value;
        blanks();
        if (p == end || *p == '\n') break;
        if (*p != ',') return -1;
        ++p;
    }
    mPeekEnd = p;
    mPeekNext = p < end ? p + 1 : end;
    return count;
}

bool CSceneText::peekReals(int32_t* ints, int intCount, float* reals, int realCount) {
    const char* const textEnd = mText.data() + mText.size();
    const char* p = mText.data() + mAt;
    if (p >= textEnd) return false;
    if (textEnd - p >= 88 &&
        readFieldsAtOnce(p, textEnd, ints, intCount, reals, realCount, mPeekEnd, mPeekNext))
        return true;
    const char* next = static_cast<const char*>(std::memchr(p, '\n', size_t(textEnd - p)));
    const char* lineEnd = next ? next : textEnd;
    next = next ? next + 1 : textEnd;
    while (lineEnd > p && lineEnd[-1] == '\r') --lineEnd; // as nextLine takes the line
    const auto blanks = [&p, lineEnd] {
        while (p < lineEnd && (*p == ' ' || *p == '\t')) ++p;
    };
    for (int i = 0; i < intCount + realCount; ++i) {
        if (i > 0) {
            blanks();
            if (p == lineEnd || *p != ',') return false;
            ++p;
        }
        blanks();
        if (i < intCount) {
            if (!takeInt32(p, lineEnd, textEnd, ints[i])) return false;
            continue;
        }
        // real() and finiteFloat()
        if (p < lineEnd && *p == '+' && p + 1 < lineEnd && p[1] != '-') ++p;
        const char* quickEnd = nullptr;
        if (textEnd - p >= 24 && quickDecimalFloat(p, lineEnd, reals[i - intCount], quickEnd)) {
            p = quickEnd; // the short plain forms: what finiteFloat() gives, without a division
            continue;
        }
        double value = 0.0;
        const std::from_chars_result r = fromCharsDecimal(p, lineEnd, value, textEnd);
        if (r.ec != std::errc() || r.ptr == p || !(std::fabs(value) <= double(FLT_MAX)))
            return false;
        reals[i - intCount] = float(value);
        p = r.ptr;
    }
    blanks();
    if (p != lineEnd) return false;
    mPeekEnd = lineEnd;
    mPeekNext = next;
    return true;
}

void CSceneText::takeLine(const char* what) {
    mWhat = what;
    mLine = mText.data() + mAt;
    mLineEnd = mCursor = mPeekEnd;
    mAt = size_t(mPeekNext - mText.data());
    ++mLineNumber;
}

void CSceneText::lineText(char* out, size_t size, const char* what, int32_t index,
                          const char* kind) {
    const size_t length = size_t(mLineEnd - mLine);
    if (length >= size)
        fail("%s %d: a %s of %zu characters, at most %zu fit", what, index, kind, length, size - 1);
    if (std::memchr(mLine, '\0', length)) fail("%s %d: a zero byte", what, index);
    copyStringN(out, size, mLine, length);
}

void CSceneText::fail(const char* format, ...) {
    char reason[FAIL_REASON_SIZE];
    va_list args;
    va_start(args, format);
    std::vsnprintf(reason, sizeof reason, format, args);
    va_end(args);
    failReason("line %lld: %s", mLineNumber, reason);
    mStop(mPath);
    std::abort(); // the stop never returns
}

void CSceneText::skipBlanks() {
    while (mCursor < mLineEnd && (*mCursor == ' ' || *mCursor == '\t')) ++mCursor;
}
