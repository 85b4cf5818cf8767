// actorutil.cpp - the angle wrapper, the in-place checksum forms and the blank trimmer.
#include "actors/actorutil.h"

#include <cmath>
#include <cstring>

#include "actors/vector.h"
#include "foundation/podcrc.h"

float wrapAngle(float angle) {
    constexpr double PI_VALUE = 3.1415926535;
    constexpr double TWO_PI = 6.283185307;
    // The bounds are compared at the angle's own precision, so that the single-precision -pi
    // and pi (3.14159274, a little above the double constant) stay as they are.
    constexpr float PI_BOUND = float(PI_VALUE);
    const double a = angle;
    if (angle < -PI_BOUND) {
        const double n = std::floor((a + PI_VALUE) * (-1.0 / TWO_PI));
        return float(a + (n + 1.0) * TWO_PI);
    }
    if (angle > PI_BOUND) {
        const double n = std::floor((a - PI_VALUE) * (1.0 / TWO_PI));
        return float(a - (n + 1.0) * TWO_PI);
    }
    return angle;
}

void crcAddBytes(uint32_t& crc, const void* data, size_t count) {
    crc = crcAddBuffer(data, count, crc);
}

void crcAddInt(uint32_t& crc, int32_t value) {
    const uint32_t u = uint32_t(value);
    const uint8_t bytes[4] = {uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24)};
    crcAddBytes(crc, bytes, sizeof bytes);
}

namespace {
void addFloat(uint32_t& crc, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    crcAddInt(crc, int32_t(bits));
}
} // namespace

void crcAddVector(uint32_t& crc, const CVector& v) {
    addFloat(crc, v.x);
    addFloat(crc, v.y);
    addFloat(crc, v.z);
}

void crcAddString(uint32_t& crc, const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        crc = crcAddByte(crc, uint8_t(*p));
    }
}

void trimLeadingBlanks(char* text) {
    size_t skip = 0;
    while (text[skip] == ' ' || text[skip] == '\t' || text[skip] == '\n' || text[skip] == '\r') {
        ++skip;
    }
    if (skip > 0) {
        std::memmove(text, text + skip, std::strlen(text + skip) + 1);
    }
}
