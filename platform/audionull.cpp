// audionull.cpp - the null audio backend (one output and one capture device that consume and
// deliver silence at the real-time pace) and the pacing thread it shares with the fake's auto
// play.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "platform/audiobackend.h"

namespace plat::detail {
namespace {

constexpr int PACE_SLICE_MS = 5;
constexpr uint32_t SCRATCH_BYTES = 16384;

using Clock = std::chrono::steady_clock;

struct SPaced {
    SAudioStream* stream;
    Clock::time_point since; // the first pass that served the stream
    uint64_t frames;         // moved since `since`
    bool started = false;    // a pass has served it
};

// The paced streams and the thread that serves them while there are any.
struct SPacing {
    std::mutex control; // starting and stopping the thread
    std::mutex lock;    // the list; held by each pass and by lockPacing
    HostVector<SPaced> streams;
    std::thread thread; // joinable while it serves
    std::atomic<bool> stop{false};
};

// Never destroyed: a process may end while a stream is still paced.
SPacing& pacing() {
    static SPacing* p = new (std::malloc(sizeof(SPacing))) SPacing;
    return *p;
}

// Moves what each stream is due since it was paced (called with the lock held).
void pacePass(HostVector<uint8_t>& scratch) {
    SPacing& p = pacing();
    const Clock::time_point now = Clock::now();
    for (SPaced& paced : p.streams) {
        SAudioStream& s = *paced.stream;
        // The stream's clock starts with the first pass that serves it, as a device starts to
        // play when its thread runs: a thread that starts late does not catch up at once.
        if (!paced.started) {
            paced.since = now;
            paced.started = true;
            continue;
        }
        const double seconds = std::chrono::duration<double>(now - paced.since).count();
        const uint64_t due = uint64_t(seconds * s.format.rate);
        if (due <= paced.frames) continue;
        uint64_t bytes = (due - paced.frames) * s.frameBytes;
        paced.frames = due;
        if (s.capture) std::fill(scratch.begin(), scratch.end(), silenceByte(s.format));
        while (bytes > 0) {
            const uint32_t n =
                uint32_t(std::min<uint64_t>(bytes, SCRATCH_BYTES / s.frameBytes * s.frameBytes));
            if (s.capture) {
                pushAudioCapture(s, scratch.data(), n);
            } else {
                const uint32_t taken = pullAudioOutput(s, scratch.data(), n);
                if (s.played && taken > 0) s.played(scratch.data(), taken);
            }
            bytes -= n;
        }
    }
}

void paceBody() {
    markProgramThread();
    SPacing& p = pacing();
    HostVector<uint8_t> scratch(SCRATCH_BYTES);
    while (!p.stop.load()) {
        {
            std::lock_guard<std::mutex> g(p.lock);
            pacePass(scratch);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(PACE_SLICE_MS));
    }
}

int nullOutputCount() { return 1; }
int nullCaptureCount() { return 1; }

bool nullOutputName(int device, char* out, int size) {
    if (device != 0) return false;
    std::snprintf(out, size_t(size), "%s", "Null audio output");
    return true;
}

bool nullCaptureName(int device, char* out, int size) {
    if (device != 0) return false;
    std::snprintf(out, size_t(size), "%s", "Null audio input");
    return true;
}

uint32_t nullCaptureFormats(int) { return 0xFFF; }

AudioResult nullOpenStream(SAudioStream& stream) {
    paceAudioStream(stream);
    return AUDIO_OK;
}

void nullLockStream(SAudioStream&) { lockPacing(); }
void nullUnlockStream(SAudioStream&) { unlockPacing(); }

} // namespace

void paceAudioStream(SAudioStream& stream) {
    SPacing& p = pacing();
    std::lock_guard<std::mutex> control(p.control);
    {
        std::lock_guard<std::mutex> g(p.lock);
        p.streams.push_back(SPaced{&stream, Clock::now(), 0, false});
    }
    if (p.thread.joinable()) return;
    p.stop = false;
    p.thread = std::thread(paceBody);
}

void unpaceAudioStream(SAudioStream& stream) {
    SPacing& p = pacing();
    std::lock_guard<std::mutex> control(p.control);
    bool empty;
    {
        std::lock_guard<std::mutex> g(p.lock);
        p.streams.erase(std::remove_if(p.streams.begin(), p.streams.end(),
                                       [&](const SPaced& s) { return s.stream == &stream; }),
                        p.streams.end());
        empty = p.streams.empty();
    }
    if (!empty || !p.thread.joinable()) return;
    p.stop = true;
    p.thread.join();
}

void lockPacing() { pacing().lock.lock(); }
void unlockPacing() { pacing().lock.unlock(); }

constinit const SAudioOps NULL_AUDIO{
    .outputCount = nullOutputCount,
    .outputName = nullOutputName,
    .defaultOutput = [](char*, int) { return 0; },
    .captureCount = nullCaptureCount,
    .captureName = nullCaptureName,
    .captureFormats = nullCaptureFormats,
    .openStream = nullOpenStream,
    .closeStream = unpaceAudioStream,
    .lockStream = nullLockStream,
    .unlockStream = nullUnlockStream,
};

} // namespace plat::detail
