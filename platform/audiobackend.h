// audiobackend.h - the inside of the host layer's audio: the streams the backends feed, the
// record of operations each audio backend fills, and the pacing thread. Only platform/
// includes this header.
//
// A stream is one output or capture of the host. Its source is either a looping buffer (the
// buffer services' output: read from its play position) or a queue of blocks (the wave
// services); a capture stream records into its queue. The backend moves bytes with
// pullAudioOutput and pushAudioCapture from a thread of its own, holding the stream's lock
// (lockStream) meanwhile; callers that take blocks out of a queue or free a source hold it too.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/audio.h"
#include "platform/audiotest.h"
#include "platform/hostalloc.h"

namespace plat::detail {

// A looping buffer's writer writes behind the play position it has read, and publishes each
// write by a release increment of `published` (its unlock); the reader acquires `published`
// before it copies and stores the play position after, so each side sees the other's bytes.
struct SAudioSource {
    const uint8_t* ring = nullptr; // a looping buffer's memory, or null
    uint32_t ringBytes = 0;
    std::atomic<uint32_t>* playPosition = nullptr;
    const std::atomic<uint32_t>* published = nullptr; // the writer's unlock count
};

} // namespace plat::detail

namespace plat {

struct SAudioStream {
    bool capture = false;
    int device = AUDIO_DEFAULT_DEVICE;
    SAudioFormat format;
    uint32_t frameBytes = 0;
    detail::SAudioSource source;      // an output's looping buffer
    std::mutex queueLock;             // the queue and frontOffset
    HostVector<SAudioBlock*> queue;   // oldest first
    uint32_t frontOffset = 0;         // bytes of the oldest block already moved
    std::atomic<bool> running{false}; // capture: recording
    void* host = nullptr;             // the backend's own state
    // The fake's record of what the stream played (silence filled in by the host left out).
    void (*played)(const uint8_t* bytes, uint32_t count) = nullptr;
};

} // namespace plat

namespace plat::detail {

// Copies `count` bytes of what the stream plays into out: the looping buffer from its play
// position (which moves on), or the queued blocks in order (each done block leaves the queue),
// silence where nothing is queued. Returns the bytes that came from the buffer or the blocks
// (the silence, if any, follows them).
uint32_t pullAudioOutput(SAudioStream& stream, uint8_t* out, uint32_t count);
// Records `count` bytes into the queued blocks in order (each full block is done and leaves the
// queue); dropped while the stream does not record or nothing is queued. Returns bytes taken.
uint32_t pushAudioCapture(SAudioStream& stream, const uint8_t* bytes, uint32_t count);
// One frame of silence's byte: 128 for 8 bits, 0 for 16.
uint8_t silenceByte(const SAudioFormat& format);

// The operations of one audio backend (defaults: a host without audio).
struct SAudioOps {
    // Starts the backend once; false when it cannot run (the layer then takes the null one).
    bool (*start)() = [] { return true; };
    int (*outputCount)() = [] { return 0; };
    // Outputs that only the buffer services reach, numbered after the others (the fake's).
    int (*bufferOnlyOutputs)() = [] { return 0; };
    bool (*outputName)(int device, char* out, int size) = [](int, char*, int) { return false; };
    // The default output's number, or AUDIO_DEFAULT_DEVICE with its name written into `name`
    // when it is none of the numbered ones.
    int (*defaultOutput)(char* name, int size) = [](char*, int) { return 0; };
    int (*captureCount)() = [] { return 0; };
    bool (*captureName)(int device, char* out, int size) = [](int, char*, int) { return false; };
    uint32_t (*captureFormats)(int device) = [](int) { return 0u; };
    SAudioCaps (*caps)(int device) = [](int) { return SAudioCaps{}; };
    bool (*propertySets)(int device) = [](int) { return false; };
    // The code an operation fails with now, 0 to let it run (the fake's requested failures).
    AudioResult (*failure)(audiotest::EAudioOp op) = [](audiotest::EAudioOp) { return AUDIO_OK; };
    // A lock answers two regions where one would do.
    bool (*splitLocks)() = [] { return false; };
    // Opens the host's side of a stream (its format, device, source set); AUDIO_OK or a code.
    // An output plays at once; a capture stream records once running is set.
    AudioResult (*openStream)(SAudioStream& stream) = [](SAudioStream&) { return AUDIO_NO_DRIVER; };
    void (*closeStream)(SAudioStream& stream) = [](SAudioStream&) {};
    // Held while the stream's source or queue is taken apart; the host moves no bytes meanwhile.
    void (*lockStream)(SAudioStream& stream) = [](SAudioStream&) {};
    void (*unlockStream)(SAudioStream& stream) = [](SAudioStream&) {};
    // A capture stream starts or stops recording.
    void (*runCapture)(SAudioStream& stream, bool run) = [](SAudioStream&, bool) {};
    // One line of the call log, or null for a backend without one.
    void (*log)(const char* line) = nullptr;
};

extern const SAudioOps SDL_AUDIO;  // audiosdl.cpp
extern const SAudioOps NULL_AUDIO; // audionull.cpp
extern const SAudioOps FAKE_AUDIO; // audiofake.cpp

// The backend in use, chosen on the first call (audio.cpp). Thread-safe.
const SAudioOps& audioOps();
// Formats a line into the backend's call log (nothing without one).
void audioLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The pacing thread (audionull.cpp): while a stream is paced, its output is pulled (and handed
// to its `played` record) or its capture fed silence at the real-time pace, from one thread of
// the layer that runs while any stream is paced. lockPacing holds off its passes.
void paceAudioStream(SAudioStream& stream);
void unpaceAudioStream(SAudioStream& stream);
void lockPacing();
void unlockPacing();

// The live buffers of the buffer services, for the fake's view (audiobuffers.cpp). The function
// runs under the buffers' lock, once per live buffer in creation order.
void forEachAudioBuffer(void (*visit)(const SAudioBuffer& buffer, void* context), void* context);
audiotest::SFakeBuffer describeAudioBuffer(const SAudioBuffer& buffer);
bool copyAudioBufferBytes(int id, HostVector<uint8_t>& out);
bool setAudioBufferState(int id, const uint32_t* position, const bool* playing);
audiotest::SFakeListener describeAudioListener();

// Forgets what the buffer services know of the backend (on a switch of backends).
void resetAudioBuffers();

} // namespace plat::detail
