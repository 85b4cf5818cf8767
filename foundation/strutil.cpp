// strutil.cpp - ASCII case folding, bounded copies and the wildcard match.
#include "foundation/strutil.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

int compareFolded(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const unsigned char fx = foldAscii(*x), fy = foldAscii(*y);
        if (fx != fy) return int(fx) - int(fy);
        if (!fx) return 0;
    }
}

bool equalFolded(const char* a, const char* b) { return compareFolded(a, b) == 0; }

bool hasPrefixFolded(const char* text, const char* prefix) {
    for (; *prefix != '\0'; ++text, ++prefix)
        if (*text == '\0' || foldAscii((unsigned char)*text) != foldAscii((unsigned char)*prefix))
            return false;
    return true;
}

void upperAsciiInPlace(char* text) {
    for (char* p = text; *p; ++p) *p = char(upperAscii((unsigned char)*p));
}

bool copyString(char* out, size_t size, const char* text) {
    return copyStringN(out, size, text ? text : "", text ? std::strlen(text) : 0);
}

bool copyStringN(char* out, size_t size, const char* text, size_t length) {
    length = (length && text) ? strnlen(text, length) : 0;
    if (size == 0) return false; // not even the NUL fits
    const size_t n = length < size - 1 ? length : size - 1;
    if (n) std::memcpy(out, text, n);
    out[n] = 0;
    return n == length;
}

bool appendFormat(char* out, size_t size, const char* format, ...) {
    if (size == 0) return false;
    const size_t used = strnlen(out, size - 1);
    out[used] = 0;
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(out + used, size - used, format, args);
    va_end(args);
    return n >= 0 && size_t(n) < size - used;
}

bool wildcardMatch(const char* pattern, const char* text, bool caseSensitive) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern ? pattern : "");
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text ? text : "");
    const auto same = [caseSensitive](unsigned char a, unsigned char b) {
        return caseSensitive ? a == b : foldAscii(a) == foldAscii(b);
    };

    // A "*" tries the rest of the pattern at every later position of the text. Only the most
    // recent "*" needs retrying: any match an earlier "*" could still find, the later one finds
    // too by absorbing more text, so the answer equals that of the full backtracking search.
    const unsigned char* starPattern = nullptr; // just after the last "*" seen
    const unsigned char* starText = nullptr;    // where that "*" resumes in the text
    while (*t) {
        if (*p == '*') {
            while (*p == '*') ++p;
            starPattern = p;
            starText = t;
        } else if (*p == '?' || (*p && same(*p, *t))) {
            ++p;
            ++t;
        } else if (starPattern) {
            p = starPattern;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (*p == '*') ++p;
    return *p == 0;
}
