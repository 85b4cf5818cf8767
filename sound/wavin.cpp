// wavin.cpp - the waveIn device: the capture format chosen for the wanted one, a queue of 20
// buffers the host records into, and reads that convert what was recorded.
#include <algorithm>

#include "foundation/msgtable.h"
#include "platform/audio.h"
#include "sound/sampleconvert.h"
#include "sound/sounddevices.h"
#include "sound/sounderror.h"
#include "sound/waveblocks.h"
#include "sound/wavedevices.h"

// The order matters, because chooseCaptureFormat keeps the earlier of two equal rows. Its loop
// bound is written out as 12 and has to change together with the table.
const SCaptureFormat CAPTURE_FORMATS[12] = {
    {8, 1, 11025}, {16, 1, 11025}, {8, 2, 11025}, {16, 2, 11025}, // 11,025 Hz
    {8, 1, 22050}, {16, 1, 22050}, {8, 2, 22050}, {16, 2, 22050}, // 22,050 Hz
    {8, 1, 44100}, {16, 1, 44100}, {8, 2, 44100}, {16, 2, 44100}, // 44,100 Hz
};

namespace {

uint32_t capabilityBit(const SCaptureFormat& format) {
    return plat::audioCaptureFormatBit(format.bits, format.channels, format.rate);
}

} // namespace

// Only the direction of a difference counts, not its size, and an exact match scores 0. With every
// row a candidate and 16 bits, 1 channel, 32,000 Hz wanted, the 16-bit mono row at 44,100 Hz
// scores 1 and wins over the one at 22,050 Hz, which scores 2.
int chooseCaptureFormat(uint32_t candidates, int32_t bits, int32_t channels, int32_t rate) {
    const auto difference = [](int32_t have, int32_t want, int more, int fewer) {
        return have > want ? more : have < want ? fewer : 0;
    };
    int best = -1, bestScore = 0;
    for (int i = 0; i < 12; ++i) {
        const SCaptureFormat& row = CAPTURE_FORMATS[i];
        if (!(candidates & capabilityBit(row))) continue;
        const int score = difference(row.bits, bits, 1, 2) + difference(row.rate, rate, 1, 2) +
                          difference(row.channels, channels, 2, 3);
        // The strict comparison keeps the earlier row on a tie. The test of best lets the first
        // candidate in, as bestScore means nothing until then.
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    return best;
}

namespace {

// Two formats live side by side here: the capture format, which sizes the buffers and counts
// bufferFrames and readPos, and the wanted format, in which poll delivers.
struct SWavIn {
    plat::SAudioStream* handle = nullptr;
    int deviceId = -1;
    int32_t captureBits = 8, captureChannels = 1, captureRate = 11025;
    int32_t bits = 8, channels = 1, rate = 11025, isSigned = 0; // the wanted output
    int32_t bufferFrames = 0, bufferCount = 0;
    uint8_t* buffers[WAVE_IN_MAX_BUFFERS] = {};
    plat::SAudioBlock* headers[WAVE_IN_MAX_BUFFERS] = {};
    int current = 0;
    int32_t readPos = 0; // capture frames of the current buffer already read
};

constinit SWavIn sIn;

int32_t captureFrameBytes() { return sIn.captureBits / 8 * sIn.captureChannels; }
// At 16 bits, 2 channels and 44,100 Hz a frame has 4 bytes and a buffer 2205 frames, which makes
// 8820 bytes.
int32_t bufferBytes() { return captureFrameBytes() * sIn.bufferFrames; }

// setMode closes the stream, picks a capture format, allocates the buffers and opens the stream;
// start queues all buffers, and poll then reads them in a ring, requeuing as it goes. The object
// holds no data of its own, so every method works on sIn.
class WavInDevice final : public SoundInputDevice {
public:
    bool close() override;
    bool start() override;
    bool stop() override;
    bool setMode(int32_t bits, int32_t channels, int32_t rate, int32_t isSigned) override;
    int32_t poll(void* dest, int32_t frames) override;
};

WavInDevice sDevice;

// Hands buffer i to the host to record into.
bool queueWavInBuffer(int i) {
    // Used by start for the first round and by poll for each buffer it moves on to. The header's
    // data pointer must have been set by start; the length is written before the block is prepared
    // and queued.
    plat::SAudioBlock* header = sIn.headers[i];
    if (!sIn.buffers[i] || !header) return false;
    header->bytes = uint32_t(bufferBytes());
    if (!plat::prepareWaveBlock(sIn.handle, *header)) {
        logSoundError("waveInPrepareHeader failed!");
        return false;
    }
    if (!plat::queueWaveBlock(sIn.handle, *header)) {
        logSoundError("waveInAddBuffer failed!");
        return false;
    }
    return true;
}

// Buffers and headers for the capture format; false when memory runs out.
bool allocateBuffers() {
    // A twentieth of the rate is 50 ms. At 44,100 Hz that gives 2205 frames, and 88200 / 2205 = 40
    // buffers are cut to 20, so the queue holds about one second.
    sIn.bufferFrames = sIn.captureRate / 20;
    sIn.bufferCount = sIn.bufferFrames > 0
                          ? std::min(2 * sIn.captureRate / sIn.bufferFrames, WAVE_IN_MAX_BUFFERS)
                          : 0;
    return sIn.bufferCount >= 1 &&
           allocateWaveBlocks(sIn.buffers, sIn.headers, sIn.bufferCount, size_t(bufferBytes()));
}

bool WavInDevice::close() {
    // The stream is reset and its headers unprepared before it is closed and the memory freed. A
    // failed stop does not prevent the close, but it still makes the result false.
    const bool stopped = stop();
    const bool closed = closeWaveBlocks(sIn.handle, sIn.buffers, sIn.headers, WAVE_IN_MAX_BUFFERS,
                                        "waveInClose failed.");
    // With a count of 0 a later start queues nothing until setMode has allocated again.
    sIn.bufferCount = 0;
    return closed && stopped;
}

bool WavInDevice::start() {
    for (int i = 0; i < sIn.bufferCount; ++i) {
        plat::SAudioBlock* header = sIn.headers[i];
        if (header) {
            // Clears the done mark of an earlier run; otherwise poll would take old contents for a
            // new recording.
            header->flags = 0;
            header->data = sIn.buffers[i];
            header->user = uintptr_t(i);
        }
        if (!queueWavInBuffer(i)) {
            // Some buffers may already be queued, and stop takes them back from the host and
            // unprepares them.
            stop();
            return false;
        }
    }
    // The first read moves on to buffer 0.
    sIn.current = std::max(sIn.bufferCount - 1, 0);
    // Marks the last buffer as fully read, so poll gets nothing from it, wraps from index 19 to 0
    // and waits for the host to fill that one.
    sIn.readPos = sIn.bufferFrames;
    if (!plat::startWaveIn(sIn.handle)) {
        logSoundError("waveInStart failed!");
        stop();
        return false;
    }
    return true;
}

bool WavInDevice::stop() {
    return resetWaveBlocks(sIn.handle, sIn.headers, WAVE_IN_MAX_BUFFERS, "waveInReset failed!");
}

bool WavInDevice::setMode(int32_t bits, int32_t channels, int32_t rate, int32_t isSigned) {
    // The old buffers are sized for the old capture format, so they have to go before a new one is
    // chosen.
    if (!close()) return false;
    char name[plat::AUDIO_NAME_SIZE];
    if (!plat::audioCaptureName(sIn.deviceId, name, sizeof name)) return false;
    sIn.bits = bits;
    sIn.channels = channels;
    sIn.rate = rate;
    sIn.isSigned = isSigned ? 1 : 0;
    uint32_t candidates = plat::audioCaptureFormats(sIn.deviceId);
    // Each round that fails removes its format from the candidates, so the next best one is tried
    // and the loop ends at the latest when none is left.
    for (;;) {
        const int row = chooseCaptureFormat(candidates, bits, channels, rate);
        if (row < 0) {
            logSoundError("WavInDevice::setMode - Can't set any recording modes!");
            return false;
        }
        const SCaptureFormat& format = CAPTURE_FORMATS[row];
        sIn.captureBits = format.bits;
        sIn.captureChannels = format.channels;
        sIn.captureRate = format.rate;
        if (allocateBuffers() &&
            plat::openWaveIn(&sIn.handle, sIn.deviceId,
                             plat::SAudioFormat{format.bits, format.channels, format.rate}) ==
                plat::AUDIO_OK)
            return true;
        // Frees this round's buffers, since the next format may need another size. If the close
        // fails, the search is given up.
        if (!close()) return false;
        candidates &= ~capabilityBit(format);
    }
}

// Returns the number of output frames written to dest, which may be fewer than wanted or 0, or -1
// on failure. It does not wait for the host; the caller polls again for the rest. dest needs room
// for all wanted frames in the wanted format.
int32_t WavInDevice::poll(void* dest, int32_t wanted) {
    // Both rates are used as divisors below.
    if (sIn.rate < 1 || sIn.captureRate < 1) return -1;
    uint8_t* out = static_cast<uint8_t*>(dest);
    const int32_t outFrameBytes = sIn.bits / 8 * sIn.channels;
    int32_t delivered = 0;
    for (;;) {
        const uint8_t* buffer = sIn.buffers[sIn.current];
        if (!buffer) return -1;
        // 2. What the current buffer still holds, in output frames.
        const int64_t available =
            int64_t(sIn.bufferFrames - sIn.readPos) * sIn.rate / sIn.captureRate;
        const int32_t n = int32_t(std::min<int64_t>(available, wanted));
        if (n > 0) {
            // Wave data is unsigned at 8 bits and signed at 16, so the source's sign argument
            // follows from the capture bits.
            convertSampleFormat(sIn.captureBits, sIn.captureChannels, sIn.captureRate,
                                sIn.captureBits == 16 ? 1 : 0,
                                buffer + int64_t(sIn.readPos) * captureFrameBytes(), sIn.bits,
                                sIn.channels, sIn.rate, sIn.isSigned, out, n);
            // Converts output frames back to capture frames: 1000 frames at 22,050 Hz use up 500
            // captured at 11,025 Hz. The product is 64-bit because frames times rate can exceed 32
            // bits.
            sIn.readPos += int32_t(int64_t(n) * sIn.captureRate / sIn.rate);
            out += int64_t(n) * outFrameBytes;
            wanted -= n;
            delivered += n;
        }
        // 3. and 4. Done, or on to the next buffer once the host has recorded it: it goes back
        // into the queue at once (after every other buffer) and is read meanwhile.
        if (wanted <= 0) return delivered;
        const int next = sIn.current + 1 < sIn.bufferCount ? sIn.current + 1 : 0;
        plat::SAudioBlock* header = sIn.headers[next];
        if (!header) return -1;
        // The host has not filled the next buffer yet, so the call ends with what it has. current
        // and readPos stay, and the next call resumes at this point.
        if (!(header->flags.load() & plat::AUDIO_BLOCK_DONE)) return delivered;
        if (!queueWavInBuffer(next)) {
            logSoundError("WavInDevice::poll - queueWavInBuffer failed");
            return -1;
        }
        // Only after the requeue succeeded does the reader move on. While it keeps up, the 19
        // other buffers of 50 ms give it about 950 ms before the host records over this one.
        sIn.current = next;
        sIn.readPos = 0;
    }
}

} // namespace

bool getWavInDeviceInfo(int id, SoundDeviceInfo* out) {
    char name[plat::AUDIO_NAME_SIZE];
    if (!out || !plat::audioCaptureName(id, name, sizeof name)) return false;
    describeWaveDevice(out, translate("WavIn: "), name, id);
    return true;
}

SoundInputDevice* createWavInDevice(int id) {
    // There is a single device object with shared state, so any earlier use has to end before the
    // id changes. When the host does not know the new id, the old one stays stored.
    if (!sDevice.close()) return nullptr;
    char name[plat::AUDIO_NAME_SIZE];
    if (!plat::audioCaptureName(id, name, sizeof name)) return nullptr;
    sIn.deviceId = id;
    return &sDevice;
}
