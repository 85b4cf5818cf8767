// georeader.cpp - reading a binary scene file with every count checked before use.
#include "scene/world/georeader.h"

#include <cstdarg>
#include <cstring>

#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "scene/world/triangle.h"

CGeoReader::CGeoReader(std::FILE* file, const char* name, const char* readError,
                       const char* corruptError)
    : mFile(file), mName(name ? name : ""), mReadError(readError), mCorruptError(corruptError),
      mLeft(file ? int64_t(streamBytesLeft(file)) : 0) {}

void CGeoReader::read(void* out, size_t length, const char* what) {
    const size_t got = length && mFile ? std::fread(out, 1, length, mFile) : 0;
    if (got != length) {
        failReason("%s: %zu bytes at byte %lld, only %zu could be read", what, length,
                   (long long)mPosition, got);
        GTFO("%s\n%s", mReadError, mName);
    }
    mPosition += int64_t(length);
    mLeft = mLeft > int64_t(length) ? mLeft - int64_t(length) : 0;
}

int32_t CGeoReader::readInt(const char* what) {
    uint8_t b[4];
    read(b, 4, what);
    return geoGetI32(b);
}

float CGeoReader::readFloat(const char* what) {
    uint8_t b[4];
    read(b, 4, what);
    return geoGetFloat(b);
}

CVector CGeoReader::readVector(const char* what) {
    uint8_t b[12];
    read(b, 12, what);
    CVector v;
    geoGetVector(b, v);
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
