// audiotest.h - test controls of the host layer's audio: choosing the audio backend, and the
// fake backend, whose devices, capabilities and failures a test chooses and whose hardware
// buffers, listener, property sets and wave queues it reads and drives.
//
// The fake plays nothing by itself: a test sets play positions and done flags and delivers the
// captured data; with auto play on, its outputs are consumed (and their bytes recorded) and its
// capture devices fed silence at the real-time pace, as the null backend does. Every call of the
// buffer services is logged as one line. Tests only; the program never chooses the fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace plat::audiotest {

enum EAudioBackend {
    eAudioBackendAuto, // as the program chooses: null when headless, else SDL2
    eAudioBackendSdl,  // SDL2 (SDL_AUDIODRIVER picks its driver), null when it lists no output
    eAudioBackendNull,
    eAudioBackendFake,
};

// Switches the backend for the rest of the run, starting it at once (the fake starts with its
// default configuration and no failures). Nothing may be open.
void useAudioBackend(EAudioBackend backend);
// The backend that answers (after a fallback: null).
EAudioBackend audioBackendInUse();

// ---------------------------------------------------------------------------------------------
// The fake backend
// ---------------------------------------------------------------------------------------------

constexpr int FAKE_MAX_DEVICES = 16;

// Outputs are named "Fake output <n>", capture devices "Fake capture <n>".
struct SFakeAudioConfig {
    int outputs = 1;
    // Outputs after those that only the buffer services list (a host with more DirectSound
    // devices than wave devices).
    int bufferOnlyOutputs = 0;
    int defaultOutput = 0; // its number, or AUDIO_DEFAULT_DEVICE: an entry of its own, first
    int hardwareBuffers[FAKE_MAX_DEVICES] = {};
    bool emulated[FAKE_MAX_DEVICES] = {};
    bool propertySets = true;
    int captures = 1;
    uint32_t captureFormats[FAKE_MAX_DEVICES] = {0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF,
                                                 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF, 0xFFF,
                                                 0xFFF, 0xFFF, 0xFFF, 0xFFF};
};
// Replaces the configuration (affects devices created from now on) and clears the log, the
// failures and the played record.
void configureFakeAudio(const SFakeAudioConfig& config);

// Operations that a test can make fail.
enum EAudioOp {
    eOpCreateDevice,
    eOpDeviceCaps,
    eOpPriorityLevel,
    eOpCreatePrimary,
    eOpCreateStreaming,
    eOpCreateStatic,
    eOpDuplicate,
    eOpSetFormat,
    eOpGetFormat,
    eOpLock,
    eOpUnlock,
    eOpPlay,
    eOpStop,
    eOpSetPosition,
    eOpGetPosition,
    eOpStatus,
    eOpVolume,
    eOpFrequency,
    eOpGet3DBuffer,
    eOp3DPosition,
    eOp3DVelocity,
    eOp3DDistance,
    eOp3DMode,
    eOpGetListener,
    eOpListener,
    eOpCommit,
    eOpGetPropertySet,
    eOpSetProperty,
    eOpWaveOutOpen,
    eOpWaveInOpen,
    eOpWavePrepare,
    eOpWaveUnprepare,
    eOpWaveQueue,
    eOpWaveStart,
    eOpWaveReset,
    eOpWaveClose,
    eAudioOpCount
};
// The next `times` calls of op fail with code (times < 0: every call until cleared).
void failAudioOp(EAudioOp op, AudioResult code, int times = 1);
void clearAudioFailures();
// While set, a lock of a streaming or static buffer answers a first region one frame short and
// the rest as a second region.
void splitAudioLocks(bool split);

// The log: one line per buffer service call, in order.
std::vector<std::string> audioLog();
void clearAudioLog();

// A live buffer as the fake sees it: the 3D values are those in effect (deferred ones after
// their commit).
struct SFakeBuffer {
    int id = 0;       // in creation order, from 1; duplicates get ids of their own
    int original = 0; // a duplicate's original, else 0
    uint32_t flags = 0;
    uint32_t bytes = 0;
    SAudioFormat format;
    bool playing = false, looping = false;
    uint32_t playPosition = 0;
    int32_t volume = 0;
    uint32_t frequency = 0;
    float position[3] = {}, velocity[3] = {};
    float minDistance = 0.0f, maxDistance = 0.0f;
    int32_t mode = AUDIO_3D_NORMAL;
};
std::vector<SFakeBuffer> fakeBuffers();
// The buffer's memory (empty for a primary buffer or an unknown id).
std::vector<uint8_t> fakeBufferBytes(int id);
// A buffer's play position in bytes, and whether it plays (a stopped sound's state).
bool setFakeBufferPosition(int id, uint32_t offset);
bool setFakeBufferPlaying(int id, bool playing);

struct SFakeListener {
    bool present = false;
    float position[3] = {}, velocity[3] = {}, front[3] = {}, top[3] = {};
    float distanceFactor = 1.0f;
    int commits = 0;
};
SFakeListener fakeListener();

// Wave streams: the user values of the blocks queued on the open outputs (or capture devices),
// in queue order, and the number of open ones.
std::vector<uintptr_t> fakeWaveQueue(bool capture);
int fakeOpenWaveStreams(bool capture);
// Marks the queued output block with that user value played (done, out of the queue).
bool completeFakeWaveBlock(uintptr_t user);
// Records bytes into the open, started capture devices' queued blocks, as the host would;
// returns the bytes taken.
size_t deliverFakeCapture(const void* bytes, size_t count);

// Auto play, and what the outputs played since the record was cleared: the bytes of their
// blocks and looping buffers (the silence the host plays while nothing is queued is left out).
void setFakeAutoPlay(bool on);
std::vector<uint8_t> fakePlayed();
void clearFakePlayed();

} // namespace plat::audiotest
