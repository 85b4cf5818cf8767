// sampleconvert.cpp - PCM conversion between widths, channel counts, rates and sign conventions.
#include "sound/sampleconvert.h"

#include <cstring>

namespace {

// Values are converted around silence: an unsigned value is centred (128 or 32,768 taken off)
// as it is read and moved back as it is written, so that sums and widening work on signed values
// and two channels on either side of silence average to silence.
int32_t readValue(const uint8_t* p, int32_t bits, bool isSigned) {
    if (bits == 8) return isSigned ? int32_t(int8_t(*p)) : int32_t(*p) - 128;
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return isSigned ? int32_t(int16_t(v)) : int32_t(v) - 32768;
}

void writeValue(uint8_t* p, int32_t bits, bool isSigned, int32_t value) {
    if (bits == 8) {
        *p = uint8_t(isSigned ? value : value + 128);
        return;
    }
    const uint16_t v = uint16_t(isSigned ? value : value + 32768);
    std::memcpy(p, &v, sizeof v);
}

// One target value of a frame, signed: channel c from the source frame, in the target width.
int32_t convertValue(const uint8_t* frame, int32_t sourceBits, int32_t sourceChannels,
                     bool sourceSigned, int32_t targetBits, int32_t targetChannels, int c) {
    const int32_t bytes = sourceBits / 8;
    if (sourceChannels == 2 && targetChannels == 1) {
        const int32_t sum = readValue(frame, sourceBits, sourceSigned) +
                            readValue(frame + bytes, sourceBits, sourceSigned);
        if (sourceBits == targetBits) return sum >> 1;
        return sourceBits == 8 ? sum * 128 : sum >> 9;
    }
    const int32_t value = readValue(frame + (c % sourceChannels) * bytes, sourceBits, sourceSigned);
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
        if ((sourceSigned != 0) == (targetSigned != 0)) return;
        if (targetBits == 8)
            toggleSampleSign8(out, frames * targetChannels);
        else
            toggleSampleSign16(out, frames * targetChannels);
        return;
    }
    for (int32_t i = 0; i < frames; ++i) {
        const int64_t from = int64_t(i) * sourceRate / targetRate;
        const uint8_t* frame = in + from * inFrame;
        uint8_t* to = out + int64_t(i) * outFrame;
        for (int c = 0; c < targetChannels; ++c)
            writeValue(to + c * (targetBits / 8), targetBits, targetSigned != 0,
                       convertValue(frame, sourceBits, sourceChannels, sourceSigned != 0,
                                    targetBits, targetChannels, c));
    }
}

void toggleSampleSign8(void* values, int32_t count) {
    uint8_t* p = static_cast<uint8_t*>(values);
    for (int32_t i = 0; i < count; ++i) p[i] = uint8_t(p[i] - 128);
}

void toggleSampleSign16(void* values, int32_t count) {
    uint8_t* p = static_cast<uint8_t*>(values);
    for (int32_t i = 0; i < count; ++i) p[2 * i + 1] = uint8_t(p[2 * i + 1] - 128);
}
