// s3dtext.cpp - line reading for S3D scenes and .lc files: any line length, LF or CRLF, numbers
// in the "C" locale separated by commas and blanks.
#include "editors/sets/s3dtext.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/strutil.h"

namespace s3dtext {

bool readLine(std::FILE* file, std::string& line) {
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(file)) != EOF) {
        any = true;
        if (c == '\n') break;
        line += char(c);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return any;
}

bool skipLine(std::FILE* file) {
    std::string line;
    return readLine(file, line);
}

size_t readQuotedName(const std::string& text, char* out, size_t size) {
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string::npos || text[at] != '"') return std::string::npos;
    const size_t close = text.find('"', at + 1);
    if (close == std::string::npos) return std::string::npos;
    copyStringN(out, size, text.c_str() + at + 1, close - at - 1);
    return close + 1;
}

namespace {
// Blanks, then at most one comma, then blanks, before every value but the first; a leading
// comma is taken before the first too.
const char* skipSeparator(const char* p, bool first) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == ',') {
        ++p;
        while (*p == ' ' || *p == '\t') ++p;
    } else if (!first) {
        return nullptr;
    }
    return p;
}

template <typename T, typename Parse>
int scanValues(const char* text, T* values, int count, size_t* used, Parse parse) {
    const char* p = text;
    int n = 0;
    for (; n < count; ++n) {
        const char* at = skipSeparator(p, n == 0);
        if (!at) break;
        char* end = nullptr;
        const T value = parse(at, &end);
        if (end == at) break;
        values[n] = value;
        p = end;
    }
    if (used) *used = size_t(p - text);
    return n;
}
} // namespace

int scanInts(const char* text, int* values, int count, size_t* used) {
    return scanValues(text, values, count, used, [](const char* at, char** end) {
        const long v = std::strtol(at, end, 10);
        return v < -2147483647L ? -2147483647 : v > 2147483647L ? 2147483647 : int(v);
    });
}

int scanFloats(const char* text, float* values, int count, size_t* used) {
    return scanValues(text, values, count, used, [](const char* at, char** end) {
        // Only finite numbers: a scene's NaN or infinity is no position.
        const float v = std::strtof(at, end);
        if (!std::isfinite(v)) *end = const_cast<char*>(at);
        return v;
    });
}

} // namespace s3dtext
