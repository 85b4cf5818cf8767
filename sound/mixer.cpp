// mixer.cpp - the mix history, the block cycle, mixing one sound and the output conversions.
#include "sound/mixer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"

namespace {

// The mix buffers and where the device's reading stands.
struct SMixState {
    int32_t blockLen = 0;
    int32_t blocks = 0;
    int32_t channels = 0;      // channels the buffers were made for
    float* history = nullptr;  // per channel, blocks x blockLen floats
    float* scratch = nullptr;  // per channel, blockLen floats
    float* spectrum = nullptr; // per channel, 2 x blockLen floats (the diagnostics' analysis)
    int32_t pending = 0;       // frames of block 0 not sent yet
    int32_t readPos = 0;       // first frame of block 0 not sent yet
    uint32_t mixCount = 0;     // blocks mixed since the program started
};

constinit SMixState sMix;

constexpr int32_t MAX_BLOCK_FRAMES = 1 << 22;
// Chunks in a row that mix no frame before the rest of a block is given up for a sound (a
// looping sample shorter than one step never gets past its loop point).
constexpr int MAX_EMPTY_CHUNKS = 4;
constexpr double TWO_POW_32 = 4294967296.0;

// To nearest, ties to even, for |v| below 2^22: the sum with 1.5 x 2^23 keeps no fraction bits
// and the default rounding mode rounds it to even; taking the constant away again is exact. The
// same as the library's nearbyint without a call per sample (sound/ is built without fast-math,
// which would fold the two steps away).
float roundToEven(float v) {
    constexpr float MAGIC = 12582912.0f;
    const float sum = v + MAGIC;
    return sum - MAGIC;
}

float* channelHistory(int channel) {
    return sMix.history + size_t(channel) * size_t(sMix.blocks) * size_t(sMix.blockLen);
}

float* channelScratch(int channel) {
    return sMix.scratch + size_t(channel) * size_t(sMix.blockLen);
}

int16_t read16(const uint8_t* p) {
    int16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// A position split into a 32-bit frame index and a 32-bit binary fraction, truncated.
void splitFixed(double value, uint32_t& whole, uint32_t& fraction) {
    const double w = std::floor(value);
    whole = uint32_t(w);
    fraction = uint32_t(std::min((value - w) * TWO_POW_32, TWO_POW_32 - 1.0));
}

// The general path: every sample width and channel layout, frame index trunc(p), no
// interpolation. Returns the position after n frames.
double mixGeneral(const SfxSample& s, float* const* out, int channels, const float* vol, double p,
                  double step, int32_t n) {
    const int32_t bytesPerFrame = s.getBytesPerFrame();
    const int32_t last = s.allocLength - 1;
    const bool stereo = s.channels == 2;
    for (int32_t j = 0; j < n; ++j) {
        const uint8_t* frame = s.data + int64_t(std::min(int32_t(p), last)) * bytesPerFrame;
        float left, right;
        if (s.bits == 8) {
            left = float(int(frame[0]) - 128);
            right = stereo ? float(int(frame[1]) - 128) : left;
        } else {
            left = float(read16(frame));
            right = stereo ? float(read16(frame + 2)) : left;
        }
        for (int c = 0; c < channels; ++c) out[c][j] += ((c & 1) ? right : left) * vol[c];
        p += step;
    }
    return p;
}

} // namespace

// The fast paths for 16-bit samples into exactly two output channels: a 32-bit frame index and a
// 32-bit fraction step through the sample (both truncated, so the index never passes the one the
// exact position gives). Return the position after n frames.
template <bool STEREO>
double mix16ToStereo(const SfxSample& s, float* out0, float* out1, float vol0, float vol1, double p,
                     double step, int32_t n) {
    uint32_t i, frac, stepWhole, stepFrac;
    splitFixed(p, i, frac);
    splitFixed(step, stepWhole, stepFrac);
    for (int32_t j = 0; j < n; ++j) {
        const uint8_t* frame = s.data + size_t(i) * (STEREO ? 4 : 2);
        const float left = float(read16(frame));
        out0[j] += left * vol0;
        out1[j] += (STEREO ? float(read16(frame + 2)) : left) * vol1;
        const uint64_t sum = uint64_t(frac) + stepFrac;
        frac = uint32_t(sum);
        i += stepWhole + uint32_t(sum >> 32);
    }
    return p + n * step;
}

double mixMono16ToStereo(const SfxSample& s, float* out0, float* out1, float vol0, float vol1,
                         double p, double step, int32_t n) {
    return mix16ToStereo<false>(s, out0, out1, vol0, vol1, p, step, n);
}

double mixStereo16ToStereo(const SfxSample& s, float* out0, float* out1, float vol0, float vol1,
                           double p, double step, int32_t n) {
    return mix16ToStereo<true>(s, out0, out1, vol0, vol1, p, step, n);
}

// ---------------------------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------------------------

void allocMixBuffers(int32_t deviceBlockFrames, int32_t blocks) {
    int32_t blockLen = 1;
    while (blockLen < deviceBlockFrames && blockLen < MAX_BLOCK_FRAMES) blockLen <<= 1;
    if (blockLen < deviceBlockFrames) GTFO("allocMixBuffers - out of memory");
    freeMixBuffers();
    sMix.blockLen = blockLen;
    sMix.blocks = std::max(blocks, 2);
    sMix.channels = std::clamp(int(getSoundOutputChannels()), 1, MAX_OUTPUT_CHANNELS);
    const size_t perChannel = size_t(blockLen) * size_t(sMix.channels);
    sMix.history =
        static_cast<float*>(DEBUG_CALLOC(perChannel * size_t(sMix.blocks), sizeof(float)));
    sMix.scratch = static_cast<float*>(DEBUG_CALLOC(perChannel, sizeof(float)));
    sMix.spectrum = static_cast<float*>(DEBUG_CALLOC(perChannel * 2, sizeof(float)));
    if (!sMix.history || !sMix.scratch || !sMix.spectrum) GTFO("allocMixBuffers - out of memory");
    sMix.pending = 0;
    sMix.readPos = 0;
}

void freeMixBuffers() {
    for (float** buffer : {&sMix.history, &sMix.scratch, &sMix.spectrum}) {
        if (*buffer) DEBUG_FREE(*buffer);
        *buffer = nullptr;
    }
    sMix.blockLen = 0;
    sMix.blocks = 0;
    sMix.channels = 0;
    sMix.pending = 0;
    sMix.readPos = 0;
}

void clearMixHistory() {
    if (sMix.history)
        std::memset(sMix.history, 0,
                    sizeof(float) * size_t(sMix.channels) * size_t(sMix.blocks) *
                        size_t(sMix.blockLen));
    sMix.pending = 0;
    sMix.readPos = 0;
}

uint32_t getMixCount() { return sMix.mixCount; }

bool getMixChannelBuffers(int channel, SMixChannelBuffers* out) {
    if (!sMix.history || !sMix.spectrum || sMix.blockLen < 1 || channel < 0 ||
        channel >= sMix.channels)
        return false;
    out->block = channelHistory(channel);
    out->real = sMix.spectrum + size_t(channel) * 2 * size_t(sMix.blockLen);
    out->imag = out->real + sMix.blockLen;
    out->blockLen = sMix.blockLen;
    return true;
}

// ---------------------------------------------------------------------------------------------
// The block cycle
// ---------------------------------------------------------------------------------------------

void pollSfx(void* const* outputs, int32_t bits, int32_t channels, int32_t rate, int32_t frames,
             int32_t stride) {
    if (!isSoundLocked()) GTFO("pollSfx - must be locked!");
    if (!sMix.history || channels < 1 || channels > sMix.channels || rate <= 0) return;
    if (bits != getSoundOutputBits() || channels != getSoundOutputChannels() ||
        rate != getSoundOutputRate())
        return;
    updateEarPositions();
    uint8_t* out[MAX_OUTPUT_CHANNELS];
    for (int c = 0; c < channels; ++c) out[c] = static_cast<uint8_t*>(outputs[c]);
    while (frames > 0) {
        if (sMix.pending < 1) nextMixingBuffer();
        const int32_t n = std::min(frames, sMix.pending);
        for (int c = 0; c < channels; ++c) {
            convertMixBufToOutput(channelHistory(c) + sMix.readPos, out[c], bits, n, stride);
            out[c] += int64_t(n) * stride;
        }
        sMix.pending -= n;
        sMix.readPos += n;
        frames -= n;
    }
}

void pollSfxInterleaved(void* block, int32_t bits, int32_t channels, int32_t rate, int32_t frames) {
    void* outputs[MAX_OUTPUT_CHANNELS];
    const int32_t sampleBytes = bits / 8;
    for (int c = 0; c < channels && c < MAX_OUTPUT_CHANNELS; ++c)
        outputs[c] = static_cast<uint8_t*>(block) + c * sampleBytes;
    pollSfx(outputs, bits, channels, rate, frames, sampleBytes * channels);
}

void nextMixingBuffer() {
    if (!isSoundLocked()) GTFO("nextMixingBuffer - must be locked!");
    if (sMix.pending != 0) GTFO("nextMixingBuffer - shouldn't have any data pending!");
    const int32_t len = sMix.blockLen;
    const int channels = std::min(int(getSoundOutputChannels()), int(sMix.channels));
    const size_t tail = size_t(sMix.blocks - 1) * size_t(len);
    SMixTarget target = {};
    for (int c = 0; c < channels; ++c) {
        float* history = channelHistory(c);
        std::memmove(history, history + len, sizeof(float) * tail);
        std::memset(history + tail, 0, sizeof(float) * size_t(len));
        target.out[c] = history;
    }
    target.frames = len;
    target.channels = channels;
    target.rate = getSoundOutputRate();
    target.maxDelay = int32_t(tail);
    const double step = double(len) / target.rate;
    for (SfxSlot& slot : gSfxSlots) slot.compute(step);
    for (SfxSlot& slot : gSfxSlots) slot.mix(target);
    sMix.pending = len;
    sMix.readPos = 0;
    ++sMix.mixCount;
}

// ---------------------------------------------------------------------------------------------
// One sound
// ---------------------------------------------------------------------------------------------

void SfxSlot::mix(SMixTarget target) {
    if (!isSoundLocked()) GTFO("SfxSlot::mix - must be locked!");
    if (serial.load() == 0) return;
    const int32_t frames = target.frames;
    const int channels = std::clamp(int(target.channels), 1, MAX_OUTPUT_CHANNELS);
    // 2. Silence: no channel louder than 1/128 of full scale.
    bool silent = false;
    if (sample) {
        const float quiet = std::ldexp(1.0f, -(sample->bits + 6));
        silent = true;
        for (int c = 0; c < channels; ++c)
            if (chanVol[c] > quiet) silent = false;
    }
    // 3. Each channel starts at the delay of the previous block; a change of more than one frame
    //    is mixed into the scratch and stretched into place at the end. Delays stay within the
    //    history behind the block.
    float* out[MAX_OUTPUT_CHANNELS];
    float* putAside[MAX_OUTPUT_CHANNELS] = {};
    int32_t wanted[MAX_OUTPUT_CHANNELS];
    for (int c = 0; c < channels; ++c) {
        wanted[c] = std::clamp(delay[c], 0, target.maxDelay);
        if (silent || prevDelay[c] < 0) prevDelay[c] = wanted[c];
        prevDelay[c] = std::min(prevDelay[c], target.maxDelay);
        float* moved = target.out[c] + prevDelay[c];
        if (std::abs(prevDelay[c] - wanted[c]) <= 1) {
            out[c] = moved;
        } else {
            putAside[c] = moved;
            out[c] = channelScratch(c);
            std::memset(out[c], 0, sizeof(float) * size_t(frames));
        }
    }
    // 4. Chunks up to the region's end or the buffer's end.
    int32_t remaining = frames;
    int emptyChunks = 0;
    for (;;) {
        if (serial.load() == 0 || !sample || options.startPos < 0.0) {
            kill();
            break;
        }
        if (remaining <= 0) break;
        const SfxSample& s = *sample;
        const double step = double(s.rate) / target.rate * effFreq;
        if (!(step > 0.0)) break;
        if (region < 0 || region >= std::min(s.regionCount, MAX_SAMPLE_REGIONS)) region = 0;
        double n = remaining;
        bool regionEnds = false;
        if (s.length > 0) {
            const double k = std::floor((s.regionEnd[region] - options.startPos) / step);
            if (n > k) {
                n = std::max(k, 0.0);
                regionEnds = true;
            }
        }
        const double alloc = s.allocLength;
        double p = bufPos;
        double m = std::floor((alloc - p) / step);
        if (m < 1.0) {
            p = std::max(p - alloc, 0.0);
            m = std::floor((alloc - p) / step);
        }
        bool wraps = false;
        if (m < n) {
            n = std::max(m, 0.0);
            regionEnds = false;
            wraps = true;
        } else if (m == n) {
            wraps = true;
        }
        const int32_t count = int32_t(n);
        // 5. The frames.
        if (silent || !s.data) {
            p += count * step;
        } else if (s.bits == 16 && channels == 2 && step < TWO_POW_32 / 2) {
            p = (s.channels == 2 ? mixStereo16ToStereo : mixMono16ToStereo)(
                s, out[0], out[1], chanVol[0], chanVol[1], p, step, count);
        } else {
            p = mixGeneral(s, out, channels, chanVol, p, step, count);
        }
        // 6. and 7. The new read and playback positions; at the region's end its loop target.
        if (wraps) p = 0.0;
        if (p >= alloc) p -= alloc;
        updatePlaybackPos(p);
        if (regionEnds) {
            options.startPos = s.regionLoopTo[region];
            if (++region >= s.regionCount) region = 0;
        }
        // 8. On to the next chunk.
        remaining -= count;
        for (int c = 0; c < channels; ++c) out[c] += count;
        emptyChunks = count > 0 ? 0 : emptyChunks + 1;
        if (emptyChunks >= MAX_EMPTY_CHUNKS) break;
    }
    // 5. Delay changes: the block's frames stretched or squeezed by nearest frame over
    //    frames + change output frames, so that the next block goes on at the new delay.
    for (int c = 0; c < channels; ++c) {
        if (!putAside[c]) continue;
        const int64_t length = int64_t(frames) + wanted[c] - prevDelay[c];
        const float* scratch = channelScratch(c);
        for (int64_t j = 0; j < length; ++j) putAside[c][j] += scratch[(j * frames) / length];
        prevDelay[c] = wanted[c];
    }
}

void SfxSlot::updatePlaybackPos(double b) {
    if (!sample) GTFO("SfxSlot::updatePlaybackPos - no samplePtr");
    const int32_t allocLength = sample->allocLength;
    if (!(b >= 0.0 && b <= allocLength))
        GTFO("SfxSlot::updatePlaybackPos - invalid buffer position");
    double d = b - bufPos;
    if (d < 0.0) d += allocLength;
    if (!(d >= 0.0 && d <= allocLength + 0.001))
        GTFO("SfxSlot::updatePlaybackPos - stepped too much: %f-%f=%f, sample=%d (%s)", b, bufPos,
             d, allocLength, sample->name);
    double& pos = options.startPos;
    if (pos == bufPos && b >= pos)
        pos = b; // a whole sample in memory keeps both equal
    else
        pos += d;
    if (pos < 0.0) pos = 0.0;
    const int32_t length = sample->length;
    if (length >= 0 && pos >= length) {
        if (sample->getLoopKind() == SAMPLE_PLAYS_ONCE)
            pos = length;
        else
            pos = length > 0 ? pos - std::floor(pos / length) * length : 0.0;
    }
    bufPos = b;
}

// ---------------------------------------------------------------------------------------------
// Output conversions
// ---------------------------------------------------------------------------------------------

void convertMixBufToOutput(const float* in, void* out, int32_t bits, int32_t count,
                           int32_t stride) {
    uint8_t* o = static_cast<uint8_t*>(out);
    if (bits == 16) {
        for (int32_t i = 0; i < count; ++i, o += stride) {
            const float v = in[i];
            int16_t sample = 0;
            if (v <= -1.0f)
                sample = -32767;
            else if (v >= 1.0f)
                sample = 32767;
            else if (v == v)
                sample = int16_t(roundToEven(v * 32766.0f));
            std::memcpy(o, &sample, sizeof sample);
        }
    } else if (bits == 8) {
        for (int32_t i = 0; i < count; ++i, o += stride) {
            const float v = in[i];
            if (v <= -1.0f)
                *o = 0;
            else if (v >= 1.0f)
                *o = 255;
            else if (v == v)
                *o = uint8_t(roundToEven(v * 127.0f + 128.0f));
            else
                *o = 128;
        }
    } else {
        GTFO("convertMixBufToOutput - invalid bits: %d", bits);
    }
}

void generateSilence(void* buffer, int32_t bits, int32_t count) {
    if (bits == 8)
        std::memset(buffer, 128, size_t(count));
    else if (bits == 16)
        std::memset(buffer, 0, size_t(count) * 2);
    else
        GTFO("generateSilence - invalid bit depth!");
}
