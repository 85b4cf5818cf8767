// audio.cpp - the choice of audio backend, the device lists, the streams' byte moving and the
// wave services.
#include "platform/audio.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/audiobackend.h"
#include "platform/backend.h"

namespace plat {
namespace detail {
namespace {

// Picks one audio backend for the process and moves sample bytes between its streams and the
// caller's blocks. A wave block is prepared, queued, then filled or played by pushAudioCapture or
// pullAudioOutput, which mark it done and drop it from the queue; reset returns whatever is left,
// and only then can a stream be closed. Streams with a ring bypass the queue and loop over the
// ring. queueLock guards each queue, while sAudioChoice guards the choice of backend, which is
// made on first use.
std::atomic<const SAudioOps*> sAudio{nullptr};
std::mutex sAudioChoice;
std::atomic<int> sAudioInUse{audiotest::eAudioBackendAuto};

// Starts the wanted backend; SDL2 falls back to null when it cannot start or lists no output.
// Called under sAudioChoice.
const SAudioOps& startBackend(audiotest::EAudioBackend wanted) {
    using namespace audiotest;
    // Only the automatic choice looks at headlessRequested; an explicit request for SDL is tried
    // even then.
    if (wanted == eAudioBackendAuto)
        wanted = headlessRequested() ? eAudioBackendNull : eAudioBackendSdl;
    const SAudioOps* ops = &NULL_AUDIO;
    EAudioBackend inUse = eAudioBackendNull;
    if (wanted == eAudioBackendFake) {
        ops = &FAKE_AUDIO;
        inUse = eAudioBackendFake;
    } else if (wanted == eAudioBackendSdl && SDL_AUDIO.start()) {
        char name[AUDIO_NAME_SIZE] = "";
        // A count of zero still passes if the backend names a default output, by number or by
        // text.
        if (SDL_AUDIO.outputCount() > 0 ||
            SDL_AUDIO.defaultOutput(name, sizeof name) != AUDIO_DEFAULT_DEVICE || name[0]) {
            ops = &SDL_AUDIO;
            inUse = eAudioBackendSdl;
        }
    }
    // SDL was already started in the test above, so only the null or fake backend is started here.
    if (ops != &SDL_AUDIO) ops->start();
    // Published after start has returned, because audioOps reads this pointer without the lock.
    sAudio = ops;
    sAudioInUse = inUse;
    return *ops;
}

} // namespace

const SAudioOps& audioOps() {
    if (const SAudioOps* ops = sAudio.load()) return *ops;
    std::lock_guard<std::mutex> g(sAudioChoice);
    // Checked again under the lock: another thread may have started a backend between the first
    // look and taking the mutex.
    if (const SAudioOps* ops = sAudio.load()) return *ops;
    return startBackend(audiotest::eAudioBackendAuto);
}

void audioLog(const char* format, ...) {
    const SAudioOps& ops = audioOps();
    // A backend may leave log null, which saves the formatting. Longer text is cut to 511
    // characters.
    if (!ops.log) return;
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    ops.log(line);
}

// Eight-bit samples are unsigned with their middle at 128; sixteen-bit samples are signed and rest
// at 0.
uint8_t silenceByte(const SAudioFormat& format) { return format.bits == 8 ? 128 : 0; }

// Fills all of out in either mode. A ring always yields the full count, while a queue returns only
// the bytes taken from blocks, so a result below count means the tail is silence. One thread at a
// time may pull from a stream, as frontOffset is used outside queueLock.
uint32_t pullAudioOutput(SAudioStream& stream, uint8_t* out, uint32_t count) {
    const uint32_t wanted = count;
    if (const uint8_t* ring = stream.source.ring) {
        const uint32_t size = stream.source.ringBytes;
        // The value is dropped; the acquire load is there for ordering, so ring bytes written
        // before a matching release store are visible to the copy.
        if (stream.source.published) stream.source.published->load(std::memory_order_acquire);
        uint32_t position = stream.source.playPosition->load() % size;
        while (count > 0) {
            // Copies up to the ring's end, then wraps. With size 1000, position 900 and count 300
            // it copies 100, then 200 from the start, and stores position 200. ringBytes must not
            // be 0.
            const uint32_t n = std::min(count, size - position);
            std::memcpy(out, ring + position, n);
            out += n;
            count -= n;
            position = (position + n) % size;
        }
        stream.source.playPosition->store(position);
        return wanted;
    }
    while (count > 0) {
        SAudioBlock* front = nullptr;
        {
            // The lock covers only the look at the queue, so new blocks can be appended during the
            // copy. The front block must stay queued and alive until it is finished below.
            std::lock_guard<std::mutex> g(stream.queueLock);
            if (!stream.queue.empty()) front = stream.queue.front();
        }
        if (!front) {
            std::memset(out, silenceByte(stream.format), count);
            return wanted - count;
        }
        const uint32_t n = std::min(count, front->bytes - stream.frontOffset);
        std::memcpy(out, front->data + stream.frontOffset, n);
        out += n;
        count -= n;
        stream.frontOffset += n;
        if (stream.frontOffset >= front->bytes) {
            std::lock_guard<std::mutex> g(stream.queueLock);
            stream.queue.erase(stream.queue.begin());
            stream.frontOffset = 0;
            // The flags change last, after the block has left the queue, since done tells its
            // owner that it may be reused.
            front->flags = (front->flags.load() & ~AUDIO_BLOCK_QUEUED) | AUDIO_BLOCK_DONE;
        }
    }
    return wanted;
}

// Spreads captured bytes over the queued blocks and returns how many found room; the rest is not
// kept. With blocks of 100 and 200 bytes, 250 bytes finish the first and leave the second at the
// front with recorded at 150, to be continued by the next call.
uint32_t pushAudioCapture(SAudioStream& stream, const uint8_t* bytes, uint32_t count) {
    uint32_t taken = 0;
    // Tested for every block, so a reset that clears running ends the loop early.
    while (count > 0 && stream.running.load()) {
        std::lock_guard<std::mutex> g(stream.queueLock);
        if (stream.queue.empty()) break;
        SAudioBlock* front = stream.queue.front();
        const uint32_t n = std::min(count, front->bytes - front->recorded);
        std::memcpy(front->data + front->recorded, bytes, n);
        front->recorded += n;
        bytes += n;
        count -= n;
        taken += n;
        if (front->recorded >= front->bytes) {
            stream.queue.erase(stream.queue.begin());
            front->flags = (front->flags.load() & ~AUDIO_BLOCK_QUEUED) | AUDIO_BLOCK_DONE;
        }
    }
    return taken;
}

} // namespace detail

namespace audiotest {

void useAudioBackend(EAudioBackend backend) {
    std::lock_guard<std::mutex> g(detail::sAudioChoice);
    // Buffers are reset before the switch, while the previous backend is still the one in use.
    detail::resetAudioBuffers();
    detail::startBackend(backend);
}

EAudioBackend audioBackendInUse() {
    // Forces the choice first, so the answer is a real backend rather than the initial automatic
    // setting.
    detail::audioOps();
    return EAudioBackend(detail::sAudioInUse.load());
}

} // namespace audiotest

using detail::audioLog;
using detail::audioOps;

// These limits keep frameBytes in openWave between 1 (8 bits, mono) and 16 (16 bits, eight
// channels).
bool isValidAudioFormat(const SAudioFormat& format) {
    return (format.bits == 8 || format.bits == 16) && format.channels >= 1 &&
           format.channels <= 8 && format.rate >= 1 && format.rate <= 384000;
}

// ---------------------------------------------------------------------------------------------
// Devices
// ---------------------------------------------------------------------------------------------

int audioOutputCount() { return audioOps().outputCount(); }

// The buffer is emptied before the range check, so a bad device number leaves an empty string.
// Buffer-only outputs, which enumerateAudioOutputs also lists, lie beyond this range.
bool audioOutputName(int device, char* out, int size) {
    if (!out || size < 1) return false;
    out[0] = 0;
    return device >= 0 && device < audioOutputCount() && audioOps().outputName(device, out, size);
}

int audioCaptureCount() { return audioOps().captureCount(); }

bool audioCaptureName(int device, char* out, int size) {
    if (!out || size < 1) return false;
    out[0] = 0;
    return device >= 0 && device < audioCaptureCount() && audioOps().captureName(device, out, size);
}

uint32_t audioCaptureFormats(int device) {
    if (device < 0 || device >= audioCaptureCount()) return 0;
    return audioOps().captureFormats(device) & 0xFFF;
}

// Reports a default that has a name but no number of its own first, then the numbered devices,
// with buffer-only outputs at the end. The callback stops the listing by returning false; devices
// whose name cannot be read are skipped.
void enumerateAudioOutputs(bool (*callback)(int, bool, const char*, void*), void* context) {
    const detail::SAudioOps& ops = audioOps();
    char name[AUDIO_NAME_SIZE] = "";
    const int count = ops.outputCount() + ops.bufferOnlyOutputs();
    const int defaultOutput = ops.defaultOutput(name, sizeof name);
    if (defaultOutput == AUDIO_DEFAULT_DEVICE && name[0] &&
        !callback(AUDIO_DEFAULT_DEVICE, true, name, context))
        return;
    for (int device = 0; device < count; ++device) {
        name[0] = 0;
        if (!ops.outputName(device, name, sizeof name)) continue;
        if (!callback(device, device == defaultOutput, name, context)) return;
    }
}

// ---------------------------------------------------------------------------------------------
// Wave services
// ---------------------------------------------------------------------------------------------

namespace {

using audiotest::EAudioOp;

// Shared by both directions. After the null check *out is cleared, so it holds a stream only on
// AUDIO_OK. Capture needs an explicit device number, whereas output also accepts
// AUDIO_DEFAULT_DEVICE.
AudioResult openWave(SAudioStream** out, int device, const SAudioFormat& format, bool capture) {
    if (!out) return AUDIO_INVALID_PARAM;
    *out = nullptr;
    const detail::SAudioOps& ops = audioOps();
    if (AudioResult failed =
            ops.failure(capture ? audiotest::eOpWaveInOpen : audiotest::eOpWaveOutOpen))
        return failed;
    const int count = capture ? ops.captureCount() : ops.outputCount();
    if (device < AUDIO_DEFAULT_DEVICE || device >= count) return AUDIO_INVALID_PARAM;
    if (device == AUDIO_DEFAULT_DEVICE && capture) return AUDIO_INVALID_PARAM;
    if (!isValidAudioFormat(format)) return AUDIO_BAD_FORMAT;
    void* memory = std::malloc(sizeof(SAudioStream));
    if (!memory) return AUDIO_OUT_OF_MEMORY;
    // Built in malloc memory so that running out gives an error code; hence both the failure path
    // here and closeWave call the destructor by hand and then free.
    SAudioStream* stream = new (memory) SAudioStream;
    stream->capture = capture;
    stream->device = device;
    stream->format = format;
    stream->frameBytes = uint32_t(format.bits / 8 * format.channels);
    const AudioResult opened = ops.openStream(*stream);
    audioLog("wave %s open %d %d/%d/%d%s", capture ? "in" : "out", device, format.bits,
             format.channels, format.rate, opened ? " failed" : "");
    if (opened != AUDIO_OK) {
        stream->~SAudioStream();
        std::free(stream);
        return opened;
    }
    *out = stream;
    return AUDIO_OK;
}

bool failed(EAudioOp op) { return audioOps().failure(op) != AUDIO_OK; }

} // namespace

AudioResult openWaveOut(SAudioStream** out, int device, const SAudioFormat& format) {
    return openWave(out, device, format, false);
}

AudioResult openWaveIn(SAudioStream** out, int device, const SAudioFormat& format) {
    return openWave(out, device, format, true);
}

// Must come before queueWaveBlock, which refuses blocks without the prepared flag. A block that is
// queued, has no data or is empty is turned down.
bool prepareWaveBlock(SAudioStream* stream, SAudioBlock& block) {
    if (!stream || failed(audiotest::eOpWavePrepare)) return false;
    const uint32_t flags = block.flags.load();
    if ((flags & AUDIO_BLOCK_QUEUED) || !block.data || block.bytes == 0) return false;
    block.flags = flags | AUDIO_BLOCK_PREPARED;
    return true;
}

bool unprepareWaveBlock(SAudioStream* stream, SAudioBlock& block) {
    if (!stream || failed(audiotest::eOpWaveUnprepare)) return false;
    const uint32_t flags = block.flags.load();
    if (flags & AUDIO_BLOCK_QUEUED) return false;
    block.flags = flags & ~AUDIO_BLOCK_PREPARED;
    return true;
}

// The queue keeps a pointer, so block and its data must outlive their stay in it. A finished block
// is still prepared and can be queued again directly.
bool queueWaveBlock(SAudioStream* stream, SAudioBlock& block) {
    if (!stream || failed(audiotest::eOpWaveQueue)) return false;
    std::lock_guard<std::mutex> g(stream->queueLock);
    // Read under queueLock, so two threads cannot both find the block free and add it twice to
    // this stream.
    const uint32_t flags = block.flags.load();
    if (!(flags & AUDIO_BLOCK_PREPARED) || (flags & AUDIO_BLOCK_QUEUED)) return false;
    block.recorded = 0;
    block.flags = (flags & ~AUDIO_BLOCK_DONE) | AUDIO_BLOCK_QUEUED;
    stream->queue.push_back(&block);
    audioLog("wave %s queue %lu %u", stream->capture ? "in" : "out", (unsigned long)block.user,
             block.bytes);
    return true;
}

bool startWaveIn(SAudioStream* stream) {
    if (!stream || !stream->capture || failed(audiotest::eOpWaveStart)) return false;
    // Set before the backend begins to deliver, because pushAudioCapture takes nothing while
    // running is false.
    stream->running = true;
    audioOps().runCapture(*stream, true);
    return true;
}

// Hands every queued block back as done, even one partly played or filled; for capture, recorded
// still tells how many bytes are valid.
bool resetWave(SAudioStream* stream) {
    if (!stream || failed(audiotest::eOpWaveReset)) return false;
    const detail::SAudioOps& ops = audioOps();
    if (stream->capture) {
        stream->running = false;
        ops.runCapture(*stream, false);
    }
    // pullAudioOutput changes frontOffset outside queueLock, so the stream lock is taken as well,
    // and always as the outer one.
    ops.lockStream(*stream);
    {
        std::lock_guard<std::mutex> g(stream->queueLock);
        for (SAudioBlock* block : stream->queue)
            block->flags = (block->flags.load() & ~AUDIO_BLOCK_QUEUED) | AUDIO_BLOCK_DONE;
        stream->queue.clear();
        stream->frontOffset = 0;
    }
    ops.unlockStream(*stream);
    audioLog("wave %s reset", stream->capture ? "in" : "out");
    return true;
}

bool closeWave(SAudioStream* stream) {
    if (!stream || failed(audiotest::eOpWaveClose)) return false;
    {
        std::lock_guard<std::mutex> g(stream->queueLock);
        // Blocks still queued make the close fail and leave the stream open, so callers reset
        // first or wait for the queue to drain.
        if (!stream->queue.empty()) return false;
    }
    // The backend lets go of the stream before its memory is destroyed; after a true result the
    // pointer is dead.
    audioOps().closeStream(*stream);
    audioLog("wave %s close", stream->capture ? "in" : "out");
    stream->~SAudioStream();
    std::free(stream);
    return true;
}

} // namespace plat
