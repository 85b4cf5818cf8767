// wildcard.cpp - the toolkit's file-name pattern match ("*" and "?").
#include "ui/wildcard.h"

namespace {

inline unsigned char foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

inline bool sameChar(unsigned char a, unsigned char b, int caseSensitive) {
    return caseSensitive ? a == b : foldAscii(a) == foldAscii(b);
}

} // namespace

int matchWildcard(const char* pattern, const char* text, int caseSensitive) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pattern ? pattern : "");
    const unsigned char* t = reinterpret_cast<const unsigned char*>(text ? text : "");

    // A "*" tries the rest of the pattern at every later position of the text. Only the most
    // recent "*" needs retrying: any match an earlier "*" could still find, the later one finds
    // too by absorbing more text, so the answer equals that of the full backtracking search.
    const unsigned char* starPattern = nullptr;   // just after the last "*" seen
    const unsigned char* starText = nullptr;      // where that "*" resumes in the text
    while (*t) {
        if (*p == '*') {
            while (*p == '*') ++p;
            starPattern = p;
            starText = t;
        } else if (*p == '?' || (*p && sameChar(*p, *t, caseSensitive))) {
            ++p;
            ++t;
        } else if (starPattern) {
            p = starPattern;
            t = ++starText;
        } else {
            return 0;
        }
    }
    while (*p == '*') ++p;
    return *p == 0 ? 1 : 0;
}
