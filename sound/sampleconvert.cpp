// sampleconvert.cpp - PCM conversion between widths, channel counts, rates and sign conventions.
#include "sound/sampleconvert.h"

#include <cstring>

namespace {

int32_t readValue(const uint8_t* p, int32_t bits) {
    if (bits == 8) return int8_t(*p);
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void writeValue(uint8_t* p, int32_t bits, int32_t value) {
    if (bits == 8) {
        *p = uint8_t(value);
        return;
    }
    const int16_t v = int16_t(uint16_t(value));
    std::memcpy(p, &v, sizeof v);
}

// One target value of a frame: channel c from the source frame, in the target width.
int32_t convertValue(const uint8_t* frame, int32_t sourceBits, int32_t sourceChannels,
                     int32_t targetBits, int32_t targetChannels, int c) {
    const int32_t bytes = sourceBits / 8;
    if (sourceChannels == 2 && targetChannels == 1) {
        const int32_t sum = readValue(frame, sourceBits) + readValue(frame + bytes, sourceBits);
        if (sourceBits == targetBits) return sum >> 1;
        return sourceBits == 8 ? sum * 128 : sum >> 9;
    }
    const int32_t value = readValue(frame + (c % sourceChannels) * bytes, sourceBits);
    if (sourceBits == targetBits) return value;
    return sourceBits == 8 ? value * 256 : value >> 8;
}

} // namespace

void convertSampleFormat(int32_t sourceBits, int32_t sourceChannels, int32_t sourceRate,
                         int32_t sourceSigned, const void* source, int32_t targetBits,
                         int32_t targetChannels, int32_t targetRate, int32_t targetSigned,
                         void* target, int32_t frames) {
    if (frames < 1) return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint8_t* out = static_cast<uint8_t*>(target);
    const int32_t inFrame = sourceBits / 8 * sourceChannels;
    const int32_t outFrame = targetBits / 8 * targetChannels;
    if (sourceBits == targetBits && sourceChannels == targetChannels && sourceRate == targetRate) {
        if (in != out) std::memmove(out, in, size_t(frames) * size_t(outFrame));
    } else {
        for (int32_t i = 0; i < frames; ++i) {
            const int64_t from = int64_t(i) * sourceRate / targetRate;
            const uint8_t* frame = in + from * inFrame;
            uint8_t* to = out + int64_t(i) * outFrame;
            for (int c = 0; c < targetChannels; ++c)
                writeValue(
                    to + c * (targetBits / 8), targetBits,
                    convertValue(frame, sourceBits, sourceChannels, targetBits, targetChannels, c));
        }
    }
    if ((sourceSigned != 0) == (targetSigned != 0)) return;
    if (targetBits == 8)
        toggleSampleSign8(out, frames * targetChannels);
    else
        toggleSampleSign16(out, frames * targetChannels);
}

void toggleSampleSign8(void* values, int32_t count) {
    uint8_t* p = static_cast<uint8_t*>(values);
    for (int32_t i = 0; i < count; ++i) p[i] = uint8_t(p[i] - 128);
}

void toggleSampleSign16(void* values, int32_t count) {
    uint8_t* p = static_cast<uint8_t*>(values);
    for (int32_t i = 0; i < count; ++i) p[2 * i + 1] = uint8_t(p[2 * i + 1] - 128);
}
