// strutil.h - the program's string helpers: ASCII case folding, bounded copies and the "*"/"?"
// wildcard match. Every module that folds case, copies a text into a fixed buffer or matches a
// file-name pattern goes through these.
//
// Folding touches the ASCII letters only: A-Z and a-z are one letter each; every other byte,
// 128 to 255 included, stands for itself whatever the host's locale. Bytes compare as unsigned
// values. Texts are NUL-terminated and never null unless a function says otherwise.
#pragma once

#include <cstddef>

// ---------------------------------------------------------------------------------------------
// Case folding
// ---------------------------------------------------------------------------------------------

// The byte with A-Z turned to a-z.
constexpr unsigned char foldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}
// The byte with a-z turned to A-Z.
constexpr unsigned char upperAscii(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// Compares byte by byte with A-Z folded to a-z; the first difference decides: the result is the
// folded byte of a minus that of b (so "_" sorts between the digits and the letters, and a text
// sorts before its own continuations); 0 when the texts are equal under folding.
int compareFolded(const char* a, const char* b);
// compareFolded(a, b) == 0.
bool equalFolded(const char* a, const char* b);
// True when text begins with prefix, A-Z folded to a-z.
bool hasPrefixFolded(const char* text, const char* prefix);
// Turns the text's a-z to A-Z in place.
void upperAsciiInPlace(char* text);

// ---------------------------------------------------------------------------------------------
// Bounded copies
// ---------------------------------------------------------------------------------------------

// Copies text (null counts as "") into out, a buffer of size bytes: at most size - 1 bytes,
// always NUL-terminated. True when the whole text fit; false, with nothing written, when size
// is 0.
bool copyString(char* out, size_t size, const char* text);
// The same for a text of at most length bytes that ends earlier at a NUL: a fixed-width field
// of a file, or a part of a longer text. text may be null only when length is 0.
bool copyStringN(char* out, size_t size, const char* text, size_t length);
// Appends printf-style text to the NUL-terminated text that out (a buffer of size bytes) holds,
// cut to fit and always NUL-terminated. True when the whole text fit; false when it was cut or
// when size is 0 (nothing written).
bool appendFormat(char* out, size_t size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// ---------------------------------------------------------------------------------------------
// Wildcards
// ---------------------------------------------------------------------------------------------

// True when the whole text matches the pattern: "*" matches any run of bytes (none included),
// "?" exactly one byte (never the end of the text), every other byte itself: exactly when
// caseSensitive is set, after folding A-Z to a-z when it is not. Null pattern or text count as
// "". O(pattern x text) time, no recursion.
bool wildcardMatch(const char* pattern, const char* text, bool caseSensitive);
