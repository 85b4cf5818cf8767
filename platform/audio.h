// audio.h - the host layer's audio: output and capture devices, the wave services (blocks played
// or recorded in queue order) and the buffer services the DirectSound device is built on
// (a primary buffer, looping streaming buffers, static buffers with 3D, frequency and volume
// control and their duplicates, a 3D listener and two property sets).
//
// Three backends stand behind this interface, chosen once per run (platform/audiotest.h lets a
// test choose): SDL2 (when the program has a window: each stream is opened in exactly the format
// asked and SDL converts), null (headless, or when SDL lists no output: one output, the default,
// and one capture device that consume and deliver silence at the real-time pace) and a fake for
// tests. Nothing here mixes: a buffer or block that is heard holds what its caller wrote.
// Only the fake has hardware buffers, a listener that places sounds and property sets; on the
// others the 3D settings are kept but change nothing that is heard.
//
// Threads: the functions may be called from any thread, one call on an object at a time. The
// host plays and records from a thread of its own, which only copies between the caller's
// memory and the host and never waits for the caller: a block's done flag and a looping
// buffer's play position change under the caller's feet (both are atomic).
#pragma once

#include <atomic>
#include <cstdint>

namespace plat {

// ---------------------------------------------------------------------------------------------
// Results: 0 for success, otherwise the DirectSound device's result codes
// ---------------------------------------------------------------------------------------------

using AudioResult = uint32_t;
constexpr AudioResult AUDIO_OK = 0;
constexpr AudioResult AUDIO_UNSUPPORTED = 0x80004001; // no such function or interface
constexpr AudioResult AUDIO_GENERIC = 0x80004005;
constexpr AudioResult AUDIO_NO_AGGREGATION = 0x80040110;
constexpr AudioResult AUDIO_OUT_OF_MEMORY = 0x8007000E;
constexpr AudioResult AUDIO_INVALID_PARAM = 0x80070057;
constexpr AudioResult AUDIO_ALLOCATED = 0x8878000A; // the device is in use
constexpr AudioResult AUDIO_CONTROL_UNAVAILABLE = 0x8878001E;
constexpr AudioResult AUDIO_INVALID_CALL = 0x88780032;
constexpr AudioResult AUDIO_PRIORITY_NEEDED = 0x88780046;
constexpr AudioResult AUDIO_BAD_FORMAT = 0x88780064;
constexpr AudioResult AUDIO_NO_DRIVER = 0x88780078;
constexpr AudioResult AUDIO_ALREADY_INITIALIZED = 0x88780082;
constexpr AudioResult AUDIO_BUFFER_LOST = 0x88780096;
constexpr AudioResult AUDIO_OTHER_APP_HAS_PRIORITY = 0x887800A0;
constexpr AudioResult AUDIO_UNINITIALIZED = 0x887800AA;

// ---------------------------------------------------------------------------------------------
// Devices
// ---------------------------------------------------------------------------------------------

// PCM: 8-bit values are unsigned bytes centred on 128, 16-bit values signed little-endian;
// frames hold one value per channel, interleaved.
struct SAudioFormat {
    int32_t bits = 16;    // 8 or 16
    int32_t channels = 2; // 1 to 8
    int32_t rate = 22050; // frames per second, 1 to 384,000
};
bool isValidAudioFormat(const SAudioFormat& format);

constexpr int AUDIO_DEFAULT_DEVICE = -1; // the host's default output (wave services only)
constexpr int AUDIO_NAME_SIZE = 256;

// Output devices are numbered 0 .. count - 1 in the host's order; so are capture devices.
// Names are the host's (cut to size - 1 bytes); false for a number out of range.
int audioOutputCount();
bool audioOutputName(int device, char* out, int size);
int audioCaptureCount();
bool audioCaptureName(int device, char* out, int size);

// Calls back for every output in the host's order with its number, whether it is the host's
// default and its name; the default is marked on its own entry, or, when the host cannot tell
// which numbered output it is, comes first as an entry of its own with AUDIO_DEFAULT_DEVICE.
// Stops when the callback returns false.
void enumerateAudioOutputs(bool (*callback)(int device, bool isDefault, const char* name,
                                            void* context),
                           void* context);

// The capture formats a capture device offers, as the wave-format bits: bit
// (4 x r + 2 x w + s) for rate r (0: 11,025, 1: 22,050, 2: 44,100 Hz), width w (0: 8, 1: 16
// bits) and s (0 mono, 1 stereo). 0 for a number out of range.
uint32_t audioCaptureFormats(int device);
constexpr uint32_t audioCaptureFormatBit(int bits, int channels, int rate) {
    const int r = rate == 11025 ? 0 : rate == 22050 ? 1 : rate == 44100 ? 2 : -1;
    if (r < 0 || (bits != 8 && bits != 16) || channels < 1 || channels > 2) return 0;
    return 1u << (4 * r + 2 * (bits == 16 ? 1 : 0) + (channels - 1));
}

// ---------------------------------------------------------------------------------------------
// Wave services: a stream of blocks played (or recorded) in the order they were queued
// ---------------------------------------------------------------------------------------------

// Flags of a block, set by the layer.
constexpr uint32_t AUDIO_BLOCK_DONE = 1; // played, or recorded full; cleared by a queue
constexpr uint32_t AUDIO_BLOCK_PREPARED = 2;
constexpr uint32_t AUDIO_BLOCK_QUEUED = 4; // waiting to be played or recorded

// A block in the caller's memory. The caller sets data, bytes and user before it prepares the
// block, and keeps the memory until the block is unprepared.
struct SAudioBlock {
    uint8_t* data = nullptr;
    uint32_t bytes = 0;    // bytes to play, or room to record into
    uint32_t recorded = 0; // capture: bytes recorded into the block
    uintptr_t user = 0;    // the caller's, never read
    std::atomic<uint32_t> flags{0};
};

struct SAudioStream;

// Opens an output (AUDIO_DEFAULT_DEVICE: the default) in the format: it plays silence until
// blocks are queued. AUDIO_OK with *out set, else an error code with *out null.
AudioResult openWaveOut(SAudioStream** out, int device, const SAudioFormat& format);
// Opens a capture device in the format; it records into queued blocks once started.
AudioResult openWaveIn(SAudioStream** out, int device, const SAudioFormat& format);
// A block must be prepared before it is queued and unprepared before its memory changes
// hands; preparing or unpreparing a queued block fails (preparing a prepared one does nothing).
bool prepareWaveBlock(SAudioStream* stream, SAudioBlock& block);
bool unprepareWaveBlock(SAudioStream* stream, SAudioBlock& block);
// Queues a prepared block (clearing its done flag): an output plays it after every block
// queued before it; a capture device records into the blocks in the order they were queued,
// each until it is full (done). False for a block that is not prepared or already queued.
bool queueWaveBlock(SAudioStream* stream, SAudioBlock& block);
// Capture: recording into the queued blocks starts.
bool startWaveIn(SAudioStream* stream);
// Stops: every queued block comes back done (an output drops what it has not played; a capture
// device keeps what it recorded and stops recording until started again).
bool resetWave(SAudioStream* stream);
// Closes the stream; false (still open) while blocks are queued.
bool closeWave(SAudioStream* stream);

// ---------------------------------------------------------------------------------------------
// Buffer services of the DirectSound device
// ---------------------------------------------------------------------------------------------

struct SAudioDevice;      // one output device
struct SAudioBuffer;      // its primary buffer, a streaming buffer, a static buffer or a duplicate
struct SAudio3DBuffer;    // the 3D controls of a buffer made with AUDIO_BUFFER_3D
struct SAudioListener;    // the 3D listener of a primary buffer made with AUDIO_BUFFER_3D
struct SAudioPropertySet; // the property sets, reached through a 3D buffer

struct SAudioCaps {
    bool emulated = false;       // no driver of its own: the host emulates it
    int32_t hardwareBuffers = 0; // static buffers the device mixes in hardware
};

// Buffer flags.
constexpr uint32_t AUDIO_BUFFER_PRIMARY = 1; // the device's output itself (no memory)
constexpr uint32_t AUDIO_BUFFER_3D = 2;
constexpr uint32_t AUDIO_BUFFER_FREQUENCY = 4;
constexpr uint32_t AUDIO_BUFFER_VOLUME = 8;
constexpr uint32_t AUDIO_BUFFER_STATIC = 16; // a sound of its own, not the output stream

// 3D modes.
constexpr int32_t AUDIO_3D_NORMAL = 0;
constexpr int32_t AUDIO_3D_DISABLED = 2;

// The two property sets: the voice manager and the room reverb.
constexpr int32_t AUDIO_PROPERTIES_VOICE_MANAGER = 0;
constexpr int32_t AUDIO_PROPERTIES_REVERB = 1;

// The device object of an output of enumerateAudioOutputs (AUDIO_DEFAULT_DEVICE: the default).
AudioResult createAudioDevice(int device, SAudioDevice** out);
AudioResult getAudioDeviceCaps(SAudioDevice* device, SAudioCaps* caps);
// The device may change the output format (the primary buffer's).
AudioResult setAudioPriorityLevel(SAudioDevice* device);
void releaseAudioDevice(SAudioDevice* device);

// A buffer of the device. The primary buffer takes no bytes and no format; every other buffer
// holds `bytes` bytes (a whole number of frames, at least one) in `format`, silent when made.
// A buffer without AUDIO_BUFFER_STATIC that plays is the device's output: it is heard from its
// play position on, looping.
AudioResult createAudioBuffer(SAudioDevice* device, uint32_t flags, uint32_t bytes,
                              const SAudioFormat* format, SAudioBuffer** out);
// A buffer sharing the original's memory with a play position, state and settings of its own.
AudioResult duplicateAudioBuffer(SAudioDevice* device, SAudioBuffer* original, SAudioBuffer** out);
void releaseAudioBuffer(SAudioBuffer* buffer);
// The primary buffer's format: set, and read back (what the device uses).
AudioResult setAudioBufferFormat(SAudioBuffer* buffer, const SAudioFormat& format);
AudioResult getAudioBufferFormat(SAudioBuffer* buffer, SAudioFormat* format);
// Locks `bytes` bytes from `offset` for writing: the first region runs to the end of the
// buffer at most, the second (null, 0 bytes when there is none) continues at its start.
AudioResult lockAudioBuffer(SAudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** first,
                            uint32_t* firstBytes, void** second, uint32_t* secondBytes);
AudioResult unlockAudioBuffer(SAudioBuffer* buffer, void* first, uint32_t firstBytes, void* second,
                              uint32_t secondBytes);
AudioResult playAudioBuffer(SAudioBuffer* buffer, bool looping);
AudioResult stopAudioBuffer(SAudioBuffer* buffer);
// The play position in bytes from the buffer's start.
AudioResult setAudioBufferPosition(SAudioBuffer* buffer, uint32_t offset);
AudioResult getAudioBufferPosition(SAudioBuffer* buffer, uint32_t* offset);
AudioResult getAudioBufferStatus(SAudioBuffer* buffer, bool* playing);
// Attenuation in hundredths of a decibel (-10,000 .. 0); frequency in Hz.
AudioResult setAudioBufferVolume(SAudioBuffer* buffer, int32_t hundredthsOfDecibel);
AudioResult setAudioBufferFrequency(SAudioBuffer* buffer, uint32_t hz);

// 3D controls; a deferred setting waits for commitAudioSettings.
AudioResult getAudio3DBuffer(SAudioBuffer* buffer, SAudio3DBuffer** out);
void releaseAudio3DBuffer(SAudio3DBuffer* buffer);
AudioResult setAudio3DPosition(SAudio3DBuffer* buffer, float x, float y, float z, bool deferred);
AudioResult setAudio3DVelocity(SAudio3DBuffer* buffer, float x, float y, float z, bool deferred);
AudioResult setAudio3DMinDistance(SAudio3DBuffer* buffer, float distance, bool deferred);
AudioResult setAudio3DMaxDistance(SAudio3DBuffer* buffer, float distance, bool deferred);
AudioResult setAudio3DMode(SAudio3DBuffer* buffer, int32_t mode, bool deferred);

// The listener: positions in metres (scaled by the distance factor, metres per unit).
AudioResult getAudioListener(SAudioBuffer* primary, SAudioListener** out);
void releaseAudioListener(SAudioListener* listener);
AudioResult setListenerPosition(SAudioListener* listener, float x, float y, float z);
AudioResult setListenerVelocity(SAudioListener* listener, float x, float y, float z);
AudioResult setListenerOrientation(SAudioListener* listener, float frontX, float frontY,
                                   float frontZ, float topX, float topY, float topZ);
AudioResult setListenerDistanceFactor(SAudioListener* listener, float metresPerUnit);
// Applies every deferred setting of the device's 3D buffers.
AudioResult commitAudioSettings(SAudioListener* listener);

// The property sets of a device that has them (AUDIO_UNSUPPORTED otherwise).
AudioResult getAudioPropertySet(SAudio3DBuffer* buffer, SAudioPropertySet** out);
void releaseAudioPropertySet(SAudioPropertySet* properties);
AudioResult setAudioProperty(SAudioPropertySet* properties, int32_t set, uint32_t id,
                             const void* data, uint32_t bytes);

} // namespace plat
