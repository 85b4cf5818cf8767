// wildcard.h - the toolkit's file-name pattern match ("*" and "?").
#pragma once

// 1 when the whole text matches the pattern, else 0. "*" matches any run of characters
// (also none), "?" exactly one character (never the end of the text), every other character
// itself: exactly when caseSensitive is non-zero, after folding ASCII letters to lower case
// when it is 0. Null pattern or text count as empty. Runs in O(pattern x text) time.
int matchWildcard(const char* pattern, const char* text, int caseSensitive);
