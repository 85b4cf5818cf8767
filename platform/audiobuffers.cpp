// audiobuffers.cpp - the buffer services of the DirectSound device: device objects, the primary
// buffer, streaming and static buffers and their duplicates, 3D controls, the listener and the
// property sets. A playing streaming buffer is the device's output stream; everything else is
// state that only the fake backend shows.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/audio.h"
#include "platform/audiobackend.h"

namespace plat {

using audiotest::EAudioOp;
using detail::audioLog;
using detail::audioOps;

// The pointer is kept raw by buffers, listeners and property sets. Playing a streaming buffer and
// asking for a property set read through the buffer's copy of it, so a device has to outlive its
// buffers.
struct SAudioDevice {
    int device = AUDIO_DEFAULT_DEVICE;
    // Both answers are taken from the backend once, when the device is created, so later queries
    // don't ask the backend again.
    SAudioCaps caps;
    bool propertySets = false;
};

namespace {

// The memory a buffer and its duplicates share. Each unlock adds one to `published` with a
// release store; the host's thread loads it with acquire before it reads the bytes, so that
// what the caller wrote before an unlock is what the host reads after it.
struct SBufferMemory {
    // Sized once when the buffer is created and not resized after that. An open stream and a
    // caller's locked regions hold raw pointers into it, which a reallocation would leave
    // dangling.
    HostVector<uint8_t> bytes;
    // Counts the buffers that use this memory: 1 for the one that made it, plus 1 for each
    // duplicate. It is separate from the reference count in SAudioBuffer, which counts handles to
    // a single buffer.
    int refs = 1;
    std::atomic<uint32_t> published{0};
};

// Kept as one plain block of values so that a commit can apply all the deferred settings with a
// single assignment.
struct S3DValues {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    float minDistance = 1.0f;
    float maxDistance = 1.0e9f;
    int32_t mode = AUDIO_3D_NORMAL;
};

} // namespace

// Ids, flags and settings belong to one buffer, while the bytes sit in SBufferMemory so that
// duplicates can share them. The object is freed through dropReference, never directly by a
// release call.
struct SAudioBuffer {
    int id = 0;
    // The id of the buffer this one was duplicated from, or 0 for a buffer made by
    // createAudioBuffer. Ids start at 1, so 0 can't be mistaken for a buffer.
    int original = 0;
    SAudioDevice* device = nullptr;
    uint32_t flags = 0;
    SAudioFormat format;
    // Null for the primary buffer only; calls that need bytes or a position use hasMemory to
    // refuse it.
    SBufferMemory* memory = nullptr;
    // Atomic because the host's thread moves it through the pointer held in the stream's source
    // while callers read it.
    std::atomic<uint32_t> playPosition{0};
    // Records the last play or stop request (or what setAudioBufferState wrote). Nothing here
    // clears it when a sound played once would have reached its end.
    bool playing = false;
    bool looping = false;
    int32_t volume = 0;
    // Starts as the format's rate. Changing it doesn't touch the format, and an output stream is
    // opened from the format.
    uint32_t frequency = 0;
    S3DValues now;     // in effect
    S3DValues pending; // deferred, applied by the next commit
    // While false, the contents of `pending` are stale and must not be applied; set3D refreshes
    // them from `now` before the first deferred change.
    bool hasPending = false;
    SAudioStream* stream = nullptr; // the output while a streaming buffer plays
    int refs = 1;                   // the buffer and each of its 3D buffers
};

// A handle that owns one reference to its buffer, so it stays usable after the caller has released
// the buffer itself.
struct SAudio3DBuffer {
    SAudioBuffer* buffer = nullptr;
};

// Holds its values directly in the fake's own type, so describeAudioListener can hand them out as
// they are. The device pointer is only compared, to pick the buffers a commit applies to.
struct SAudioListener {
    SAudioDevice* device = nullptr;
    audiotest::SFakeListener values;
};

struct SAudioPropertySet {
    SAudioDevice* device = nullptr;
};

namespace {

// Every live buffer and listener, for commits and the fake's view.
struct SRegistry {
    // Guards both lists and nextId. It is not recursive, so code that runs while it is held must
    // not create, release or look up buffers.
    std::mutex lock;
    HostVector<SAudioBuffer*> buffers;
    HostVector<SAudioListener*> listeners;
    int nextId = 1;
};

// A local static is built on first use, in a thread-safe way, so it is ready even for a call made
// during another file's static initialization.
SRegistry& registry() {
    static SRegistry r;
    return r;
}

// Returns null rather than throwing when memory runs out, which lets callers answer
// AUDIO_OUT_OF_MEMORY. Objects made here must go back through hostDelete, because the memory comes
// from malloc and not from operator new.
template <class T>
T* hostNew() {
    void* memory = std::malloc(sizeof(T));
    return memory ? new (memory) T : nullptr;
}

template <class T>
void hostDelete(T* object) {
    if (!object) return;
    object->~T();
    std::free(object);
}

// Asks the backend whether this operation should fail now. Callers return a nonzero code before
// they change any stored state, so a requested failure leaves the object as it was.
AudioResult failure(EAudioOp op) { return audioOps().failure(op); }

// The primary flag wins over the static one, the same precedence createAudioBuffer uses when it
// picks the operation to report.
const char* kindOf(uint32_t flags) {
    if (flags & AUDIO_BUFFER_PRIMARY) return "primary";
    return (flags & AUDIO_BUFFER_STATIC) ? "static" : "streaming";
}

// For example, 16 bits and 2 channels give 16 / 8 * 2 = 4 bytes. The format must already be valid:
// a zero result would make the size check in createAudioBuffer divide by zero.
uint32_t frameBytesOf(const SAudioFormat& format) {
    return uint32_t(format.bits / 8 * format.channels);
}

// Refuses both a null pointer and the primary buffer in one test.
bool hasMemory(const SAudioBuffer* buffer) { return buffer && buffer->memory; }

// Ends a streaming buffer's output stream.
void endStream(SAudioBuffer& buffer) {
    // Stopping a buffer that has no output, or releasing one that never played, ends here without
    // effect.
    if (!buffer.stream) return;
    // The backend has to let go of the stream before the object is freed, since its thread works
    // on it.
    audioOps().closeStream(*buffer.stream);
    hostDelete(buffer.stream);
    buffer.stream = nullptr;
}

// Shared end of life for releaseAudioBuffer and releaseAudio3DBuffer: whichever gives up the last
// reference destroys the buffer. A buffer with one 3D handle has 2 references, so releasing either
// leaves 1 and the buffer lives on, still playing if it was.
void dropReference(SAudioBuffer* buffer) {
    if (--buffer->refs > 0) return;
    // Must come first: the stream's source points into the buffer's memory and at its play
    // position, both of which are freed below.
    endStream(*buffer);
    {
        SRegistry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        // Takes the buffer off the list while it is still whole, so that a commit or a visit can't
        // reach a freed one.
        r.buffers.erase(std::remove(r.buffers.begin(), r.buffers.end(), buffer), r.buffers.end());
    }
    // A duplicate may still be using the bytes, so they go only with the last buffer that shares
    // them.
    if (buffer->memory && --buffer->memory->refs == 0) hostDelete(buffer->memory);
    hostDelete(buffer);
}

// Gives the buffer its id and makes it visible to commits and to the fake's view. Callers fill in
// the fields first, because other threads can find the buffer as soon as it is listed.
AudioResult registerBuffer(SAudioBuffer* buffer, SAudioBuffer** out) {
    SRegistry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    buffer->id = r.nextId++;
    r.buffers.push_back(buffer);
    *out = buffer;
    return AUDIO_OK;
}

// Applies one 3D setting now or after the next commit, and logs it ("what" and its values).
template <class Set>
AudioResult set3D(SAudio3DBuffer* b, EAudioOp op, bool deferred, const char* what, const float* v,
                  int count, Set set) {
    if (!b || !b->buffer) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(op)) return failed;
    SAudioBuffer& buffer = *b->buffer;
    if (deferred) {
        // The first deferred change starts from the values in effect, because a commit copies the
        // whole block. With position (1, 2, 3) in effect and only a min distance of 5 deferred,
        // the commit then writes the same position back along with the 5. Later deferred changes
        // add to the same block.
        if (!buffer.hasPending) buffer.pending = buffer.now;
        buffer.hasPending = true;
        set(buffer.pending);
    } else {
        set(buffer.now);
        // An immediate change goes into the waiting block too; otherwise the next commit would put
        // the older value back over it.
        if (buffer.hasPending) set(buffer.pending);
    }
    // `v` serves only the log line, and `set` does the storing, so the mode can be logged as a
    // different number from the one kept.
    if (count == 3)
        audioLog("buffer %d 3d %s %g %g %g%s", buffer.id, what, double(v[0]), double(v[1]),
                 double(v[2]), deferred ? " deferred" : "");
    else
        audioLog("buffer %d 3d %s %g%s", buffer.id, what, double(v[0]),
                 deferred ? " deferred" : "");
    return AUDIO_OK;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Devices
// ---------------------------------------------------------------------------------------------

AudioResult createAudioDevice(int device, SAudioDevice** out) {
    if (!out) return AUDIO_INVALID_PARAM;
    *out = nullptr;
    // Comes after *out is cleared, so the caller sees null on this failure as on the later ones.
    if (AudioResult failed = failure(audiotest::eOpCreateDevice)) return failed;
    const detail::SAudioOps& ops = audioOps();
    // Buffer-only outputs are numbered after the ordinary ones. With 2 ordinary outputs and 1
    // buffer-only output, -1 (the default) to 2 are accepted and 3 is refused.
    if (device < AUDIO_DEFAULT_DEVICE || device >= ops.outputCount() + ops.bufferOnlyOutputs())
        return AUDIO_NO_DRIVER;
    SAudioDevice* created = hostNew<SAudioDevice>();
    if (!created) return AUDIO_OUT_OF_MEMORY;
    created->device = device;
    created->caps = ops.caps(device);
    created->propertySets = ops.propertySets(device);
    audioLog("device %d create", device);
    *out = created;
    return AUDIO_OK;
}

AudioResult getAudioDeviceCaps(SAudioDevice* device, SAudioCaps* caps) {
    if (!device || !caps) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpDeviceCaps)) return failed;
    *caps = device->caps;
    return AUDIO_OK;
}

// Changes no state of the device: the request can fail or be logged, and setAudioBufferFormat
// doesn't check whether it was made.
AudioResult setAudioPriorityLevel(SAudioDevice* device) {
    if (!device) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpPriorityLevel)) return failed;
    audioLog("device %d priority", device->device);
    return AUDIO_OK;
}

// Frees the device object alone. Buffers, listeners and property sets made from it are not
// visited, so they should be released before it.
void releaseAudioDevice(SAudioDevice* device) {
    if (!device) return;
    audioLog("device %d release", device->device);
    hostDelete(device);
}

// ---------------------------------------------------------------------------------------------
// Buffers
// ---------------------------------------------------------------------------------------------

AudioResult createAudioBuffer(SAudioDevice* device, uint32_t flags, uint32_t bytes,
                              const SAudioFormat* format, SAudioBuffer** out) {
    if (!out) return AUDIO_INVALID_PARAM;
    *out = nullptr;
    if (!device) return AUDIO_INVALID_PARAM;
    // The primary buffer has no memory of its own, which is why it takes the opposite argument
    // checks and skips the allocation below.
    const bool primary = (flags & AUDIO_BUFFER_PRIMARY) != 0;
    if (AudioResult failed =
            failure(primary                         ? audiotest::eOpCreatePrimary
                    : (flags & AUDIO_BUFFER_STATIC) ? audiotest::eOpCreateStatic
                                                    : audiotest::eOpCreateStreaming))
        return failed;
    if (!primary) {
        // Has to precede the size check, which divides by the frame size of this format.
        if (!format || !isValidAudioFormat(*format)) return AUDIO_BAD_FORMAT;
        // With 4-byte frames, 4096 bytes pass and 4098 are refused. The limit of 2^30 bytes also
        // means that adding an offset and a length, both within the buffer, can't overflow 32
        // bits.
        if (bytes == 0 || bytes % frameBytesOf(*format) != 0 || bytes > (1u << 30))
            return AUDIO_INVALID_PARAM;
    } else if (bytes != 0 || format) {
        return AUDIO_INVALID_PARAM;
    }
    SAudioBuffer* buffer = hostNew<SAudioBuffer>();
    if (!buffer) return AUDIO_OUT_OF_MEMORY;
    buffer->device = device;
    buffer->flags = flags;
    if (!primary) {
        buffer->format = *format;
        buffer->frequency = uint32_t(format->rate);
        buffer->memory = hostNew<SBufferMemory>();
        if (buffer->memory) {
            // Filling the vector can throw, and the exception must not leave a function that
            // reports by result code. The half-made memory is dropped and the null pointer leads
            // to the common out-of-memory exit.
            try {
                buffer->memory->bytes.assign(bytes, detail::silenceByte(*format));
            } catch (const std::bad_alloc&) {
                hostDelete(buffer->memory);
                buffer->memory = nullptr;
            }
        }
        if (!buffer->memory) {
            // The buffer isn't registered yet, so deleting it directly is enough; dropReference
            // would look for it in the list.
            hostDelete(buffer);
            return AUDIO_OUT_OF_MEMORY;
        }
    }
    registerBuffer(buffer, out);
    if (primary)
        audioLog("buffer %d create primary%s", buffer->id, (flags & AUDIO_BUFFER_3D) ? " 3d" : "");
    else
        audioLog("buffer %d create %s%s%s%s %u bytes %d/%d/%d", buffer->id, kindOf(flags),
                 (flags & AUDIO_BUFFER_3D) ? " 3d" : "",
                 (flags & AUDIO_BUFFER_FREQUENCY) ? " frequency" : "",
                 (flags & AUDIO_BUFFER_VOLUME) ? " volume" : "", bytes, format->bits,
                 format->channels, format->rate);
    return AUDIO_OK;
}

// The copy gets its own id, position 0 and a stopped state. It takes over the volume, frequency
// and 3D values in effect, but not deferred ones, so a commit has nothing to apply to it until it
// gets a deferred setting of its own.
AudioResult duplicateAudioBuffer(SAudioDevice* device, SAudioBuffer* original, SAudioBuffer** out) {
    if (!out) return AUDIO_INVALID_PARAM;
    *out = nullptr;
    if (!device || !hasMemory(original)) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpDuplicate)) return failed;
    SAudioBuffer* copy = hostNew<SAudioBuffer>();
    if (!copy) return AUDIO_OUT_OF_MEMORY;
    copy->device = device;
    copy->original = original->id;
    copy->flags = original->flags;
    copy->format = original->format;
    copy->memory = original->memory;
    // Keeps the bytes alive when the original is released first. What is written through either
    // buffer is heard from both.
    ++copy->memory->refs;
    copy->volume = original->volume;
    copy->frequency = original->frequency;
    copy->now = original->now;
    registerBuffer(copy, out);
    audioLog("buffer %d duplicate of %d", copy->id, original->id);
    return AUDIO_OK;
}

// Ends the caller's own reference. The buffer goes on existing while 3D handles to it remain, so
// its stream is closed here only if this was the last reference.
void releaseAudioBuffer(SAudioBuffer* buffer) {
    if (!buffer) return;
    audioLog("buffer %d release", buffer->id);
    dropReference(buffer);
}

AudioResult setAudioBufferFormat(SAudioBuffer* buffer, const SAudioFormat& format) {
    // Buffers other than the primary have a fixed format, since their memory size was checked
    // against its frame size when they were made.
    if (!buffer || !(buffer->flags & AUDIO_BUFFER_PRIMARY)) return AUDIO_INVALID_CALL;
    if (AudioResult failed = failure(audiotest::eOpSetFormat)) return failed;
    if (!isValidAudioFormat(format)) return AUDIO_BAD_FORMAT;
    buffer->format = format;
    audioLog("buffer %d format %d/%d/%d", buffer->id, format.bits, format.channels, format.rate);
    return AUDIO_OK;
}

// Answers for any kind of buffer. A primary buffer whose format was never set reports the
// SAudioFormat defaults: 16 bits, 2 channels, 22050 Hz.
AudioResult getAudioBufferFormat(SAudioBuffer* buffer, SAudioFormat* format) {
    if (!buffer || !format) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpGetFormat)) return failed;
    *format = buffer->format;
    return AUDIO_OK;
}

// Hands out pointers straight into the buffer's memory and blocks nobody: the host may go on
// reading meanwhile. The caller keeps clear of the play position and calls unlockAudioBuffer to
// publish what it wrote.
AudioResult lockAudioBuffer(SAudioBuffer* buffer, uint32_t offset, uint32_t bytes, void** first,
                            uint32_t* firstBytes, void** second, uint32_t* secondBytes) {
    if (!hasMemory(buffer) || !first || !firstBytes) return AUDIO_INVALID_PARAM;
    *first = nullptr;
    *firstBytes = 0;
    if (second) *second = nullptr;
    if (secondBytes) *secondBytes = 0;
    if (AudioResult failed = failure(audiotest::eOpLock)) return failed;
    HostVector<uint8_t>& memory = buffer->memory->bytes;
    const uint32_t size = uint32_t(memory.size());
    // A request may cover the whole buffer but not more, so the wrapped part ends at or before the
    // offset and the two regions can't overlap.
    if (offset >= size || bytes == 0 || bytes > size) return AUDIO_INVALID_PARAM;
    // In a 1000-byte buffer, locking 300 bytes at offset 900 gives a first region of 100 bytes and
    // leaves 200 to continue at the start.
    uint32_t head = std::min(bytes, size - offset);
    const uint32_t frame = frameBytesOf(buffer->format);
    // Moves the last frame of an unwrapped region into a second one. With 4-byte frames, 400 bytes
    // at offset 0 become 396 and 4, the second starting at offset 396. A region of a single frame
    // stays whole, so the first is never empty.
    if (audioOps().splitLocks() && head == bytes && head > frame) head -= frame;
    // The second region's pointers are optional only when one region covers the request. This is
    // checked before anything is written, so a refused lock still reports null and 0.
    if (head < bytes && (!second || !secondBytes)) return AUDIO_INVALID_PARAM;
    *first = memory.data() + offset;
    *firstBytes = head;
    if (head < bytes) {
        // The rest continues at the buffer's start (or, split on request, right behind).
        *second = head == size - offset ? memory.data() : memory.data() + offset + head;
        *secondBytes = bytes - head;
    }
    audioLog("buffer %d lock %u %u", buffer->id, offset, bytes);
    return AUDIO_OK;
}

AudioResult unlockAudioBuffer(SAudioBuffer* buffer, void* first, uint32_t firstBytes, void* second,
                              uint32_t secondBytes) {
    if (!hasMemory(buffer)) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpUnlock)) return failed;
    const uint8_t* begin = buffer->memory->bytes.data();
    const uint8_t* end = begin + buffer->memory->bytes.size();
    // An empty region passes whatever its pointer is, which lets the caller hand back the null, 0
    // pair from a lock without a second region. A region may end exactly at the buffer's end.
    const auto inside = [&](const void* p, uint32_t n) {
        const uint8_t* q = static_cast<const uint8_t*>(p);
        return n == 0 || (q >= begin && q + n <= end);
    };
    if (!inside(first, firstBytes) || !inside(second, secondBytes)) return AUDIO_INVALID_PARAM;
    // Comes after the caller's writes and the checks, so a refused unlock publishes nothing. The
    // counter sits in the shared memory, so an unlock through a duplicate reaches the original's
    // stream too.
    buffer->memory->published.fetch_add(1, std::memory_order_release);
    audioLog("buffer %d unlock", buffer->id);
    return AUDIO_OK;
}

// Starting a streaming buffer opens a host stream on its memory; for primary and static buffers
// only the flags change. Playing a buffer that already has a stream updates `looping` and leaves
// the stream alone.
AudioResult playAudioBuffer(SAudioBuffer* buffer, bool looping) {
    if (!buffer) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpPlay)) return failed;
    audioLog("buffer %d play %s", buffer->id, looping ? "looping" : "once");
    if (!(buffer->flags & (AUDIO_BUFFER_PRIMARY | AUDIO_BUFFER_STATIC)) && !buffer->stream) {
        // A streaming buffer is the device's output: the host plays it from its play position.
        SAudioStream* stream = hostNew<SAudioStream>();
        if (!stream) return AUDIO_OUT_OF_MEMORY;
        stream->device = buffer->device->device;
        stream->format = buffer->format;
        stream->frameBytes = frameBytesOf(buffer->format);
        // The source points into this buffer rather than copying it, so the stream must be closed
        // before the buffer or its memory goes; endStream sees to that.
        stream->source.ring = buffer->memory->bytes.data();
        stream->source.ringBytes = uint32_t(buffer->memory->bytes.size());
        stream->source.playPosition = &buffer->playPosition;
        stream->source.published = &buffer->memory->published;
        // A failed open leaves the buffer without a stream and its playing state unchanged, so a
        // later play tries again.
        if (const AudioResult opened = audioOps().openStream(*stream)) {
            hostDelete(stream);
            return opened;
        }
        buffer->stream = stream;
    }
    buffer->playing = true;
    buffer->looping = looping;
    return AUDIO_OK;
}

AudioResult stopAudioBuffer(SAudioBuffer* buffer) {
    if (!buffer) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpStop)) return failed;
    audioLog("buffer %d stop", buffer->id);
    // Closes the output but leaves the play position alone, so the next play goes on from there
    // unless setAudioBufferPosition moves it.
    endStream(*buffer);
    buffer->playing = false;
    return AUDIO_OK;
}

AudioResult setAudioBufferPosition(SAudioBuffer* buffer, uint32_t offset) {
    if (!hasMemory(buffer)) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpSetPosition)) return failed;
    if (offset >= buffer->memory->bytes.size()) return AUDIO_INVALID_PARAM;
    // The host's thread advances the position while it copies and holds this lock as it does so.
    // Without it, a copy in progress could store its own position over the new one.
    if (buffer->stream) audioOps().lockStream(*buffer->stream);
    buffer->playPosition = offset;
    if (buffer->stream) audioOps().unlockStream(*buffer->stream);
    audioLog("buffer %d position %u", buffer->id, offset);
    return AUDIO_OK;
}

AudioResult getAudioBufferPosition(SAudioBuffer* buffer, uint32_t* offset) {
    if (!hasMemory(buffer) || !offset) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpGetPosition)) return failed;
    *offset = buffer->playPosition.load();
    return AUDIO_OK;
}

AudioResult getAudioBufferStatus(SAudioBuffer* buffer, bool* playing) {
    if (!buffer || !playing) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpStatus)) return failed;
    *playing = buffer->playing;
    return AUDIO_OK;
}

AudioResult setAudioBufferVolume(SAudioBuffer* buffer, int32_t hundredthsOfDecibel) {
    if (!buffer) return AUDIO_INVALID_PARAM;
    // The control has to be asked for when the buffer is made. This test comes before the failure
    // hook, so a missing control is reported even when a failure has been requested.
    if (!(buffer->flags & AUDIO_BUFFER_VOLUME)) return AUDIO_CONTROL_UNAVAILABLE;
    if (AudioResult failed = failure(audiotest::eOpVolume)) return failed;
    // Both ends are accepted; -600, for example, means 6 decibels quieter. The value is only
    // stored here and isn't passed to an open stream.
    if (hundredthsOfDecibel < -10000 || hundredthsOfDecibel > 0) return AUDIO_INVALID_PARAM;
    buffer->volume = hundredthsOfDecibel;
    audioLog("buffer %d volume %d", buffer->id, hundredthsOfDecibel);
    return AUDIO_OK;
}

AudioResult setAudioBufferFrequency(SAudioBuffer* buffer, uint32_t hz) {
    if (!buffer) return AUDIO_INVALID_PARAM;
    if (!(buffer->flags & AUDIO_BUFFER_FREQUENCY)) return AUDIO_CONTROL_UNAVAILABLE;
    if (AudioResult failed = failure(audiotest::eOpFrequency)) return failed;
    buffer->frequency = hz;
    audioLog("buffer %d frequency %u", buffer->id, hz);
    return AUDIO_OK;
}

// ---------------------------------------------------------------------------------------------
// 3D buffers
// ---------------------------------------------------------------------------------------------

AudioResult getAudio3DBuffer(SAudioBuffer* buffer, SAudio3DBuffer** out) {
    if (!out) return AUDIO_INVALID_PARAM;
    *out = nullptr;
    if (!buffer) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpGet3DBuffer)) return failed;
    // The primary buffer's 3D flag gives it a listener instead, through getAudioListener.
    if (!(buffer->flags & AUDIO_BUFFER_3D) || (buffer->flags & AUDIO_BUFFER_PRIMARY))
        return AUDIO_UNSUPPORTED;
    SAudio3DBuffer* b = hostNew<SAudio3DBuffer>();
    if (!b) return AUDIO_OUT_OF_MEMORY;
    b->buffer = buffer;
    // Paired with the dropReference in releaseAudio3DBuffer; the two must stay in balance or the
    // buffer leaks or is freed too early.
    ++buffer->refs;
    *out = b;
    return AUDIO_OK;
}

void releaseAudio3DBuffer(SAudio3DBuffer* buffer) {
    if (!buffer) return;
    // This can destroy the buffer, closing its stream, when the caller has already released it and
    // no other 3D handle is left.
    dropReference(buffer->buffer);
    hostDelete(buffer);
}

AudioResult setAudio3DPosition(SAudio3DBuffer* b, float x, float y, float z, bool deferred) {
    const float v[3] = {x, y, z};
    return set3D(b, audiotest::eOp3DPosition, deferred, "position", v, 3,
                 [&](S3DValues& s) { std::copy(v, v + 3, s.position); });
}

AudioResult setAudio3DVelocity(SAudio3DBuffer* b, float x, float y, float z, bool deferred) {
    const float v[3] = {x, y, z};
    return set3D(b, audiotest::eOp3DVelocity, deferred, "velocity", v, 3,
                 [&](S3DValues& s) { std::copy(v, v + 3, s.velocity); });
}

AudioResult setAudio3DMinDistance(SAudio3DBuffer* b, float distance, bool deferred) {
    return set3D(b, audiotest::eOp3DDistance, deferred, "min distance", &distance, 1,
                 [&](S3DValues& s) { s.minDistance = distance; });
}

AudioResult setAudio3DMaxDistance(SAudio3DBuffer* b, float distance, bool deferred) {
    return set3D(b, audiotest::eOp3DDistance, deferred, "max distance", &distance, 1,
                 [&](S3DValues& s) { s.maxDistance = distance; });
}

AudioResult setAudio3DMode(SAudio3DBuffer* b, int32_t mode, bool deferred) {
    // Only for the log: every mode but AUDIO_3D_DISABLED shows as 1, while the mode itself is
    // stored unchanged.
    const float shown = mode == AUDIO_3D_DISABLED ? 0.0f : 1.0f; // 1 placed, 0 disabled
    return set3D(b, audiotest::eOp3DMode, deferred, "mode", &shown, 1,
                 [&](S3DValues& s) { s.mode = mode; });
}

// ---------------------------------------------------------------------------------------------
// The listener and the property sets
// ---------------------------------------------------------------------------------------------

AudioResult getAudioListener(SAudioBuffer* primary, SAudioListener** out) {
    if (!out) return AUDIO_INVALID_PARAM;
    *out = nullptr;
    if (!primary) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpGetListener)) return failed;
    // The reverse of getAudio3DBuffer: only a primary buffer that was made with the 3D flag has a
    // listener.
    if (!(primary->flags & AUDIO_BUFFER_PRIMARY) || !(primary->flags & AUDIO_BUFFER_3D))
        return AUDIO_UNSUPPORTED;
    SAudioListener* listener = hostNew<SAudioListener>();
    if (!listener) return AUDIO_OUT_OF_MEMORY;
    listener->device = primary->device;
    listener->values.present = true;
    // A new listener faces along +z with +y as up, so it has a usable orientation before the first
    // setListenerOrientation.
    listener->values.front[2] = 1.0f;
    listener->values.top[1] = 1.0f;
    {
        SRegistry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        r.listeners.push_back(listener);
    }
    audioLog("listener create");
    *out = listener;
    return AUDIO_OK;
}

void releaseAudioListener(SAudioListener* listener) {
    if (!listener) return;
    {
        SRegistry& r = registry();
        std::lock_guard<std::mutex> g(r.lock);
        // Removed before it is freed, so that describeAudioListener can't copy from a dead
        // listener.
        r.listeners.erase(std::remove(r.listeners.begin(), r.listeners.end(), listener),
                          r.listeners.end());
    }
    audioLog("listener release");
    hostDelete(listener);
}

namespace {

// Stores at once, with no deferred form, unlike set3D. `to` may be null when the listener is,
// which is why the listener is tested before anything is written.
AudioResult setListener3(SAudioListener* listener, const char* what, float* to, float x, float y,
                         float z) {
    if (!listener) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpListener)) return failed;
    to[0] = x;
    to[1] = y;
    to[2] = z;
    audioLog("listener %s %g %g %g", what, double(x), double(y), double(z));
    return AUDIO_OK;
}

} // namespace

AudioResult setListenerPosition(SAudioListener* listener, float x, float y, float z) {
    return setListener3(listener, "position", listener ? listener->values.position : nullptr, x, y,
                        z);
}

AudioResult setListenerVelocity(SAudioListener* listener, float x, float y, float z) {
    return setListener3(listener, "velocity", listener ? listener->values.velocity : nullptr, x, y,
                        z);
}

AudioResult setListenerOrientation(SAudioListener* listener, float frontX, float frontY,
                                   float frontZ, float topX, float topY, float topZ) {
    // The front vector goes first, and its failure leaves both vectors untouched. The failure hook
    // is asked again for the top one, so that call can still fail with the new front already
    // stored.
    if (AudioResult r = setListener3(listener, "front", listener ? listener->values.front : nullptr,
                                     frontX, frontY, frontZ))
        return r;
    // The listener is known to be non-null here, because the first call would have returned an
    // error otherwise.
    return setListener3(listener, "top", listener->values.top, topX, topY, topZ);
}

AudioResult setListenerDistanceFactor(SAudioListener* listener, float metresPerUnit) {
    if (!listener) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpListener)) return failed;
    listener->values.distanceFactor = metresPerUnit;
    audioLog("listener distance factor %g", double(metresPerUnit));
    return AUDIO_OK;
}

AudioResult commitAudioSettings(SAudioListener* listener) {
    if (!listener) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpCommit)) return failed;
    SRegistry& r = registry();
    // Held over the whole pass, so no buffer can be registered or taken off the list while it is
    // being walked.
    std::lock_guard<std::mutex> g(r.lock);
    for (SAudioBuffer* buffer : r.buffers) {
        // Buffers of other devices keep their deferred settings, as do those with nothing waiting.
        if (buffer->device != listener->device || !buffer->hasPending) continue;
        buffer->now = buffer->pending;
        buffer->hasPending = false;
    }
    // Counts accepted commits on this listener, including those that found nothing to apply.
    ++listener->values.commits;
    audioLog("listener commit");
    return AUDIO_OK;
}

AudioResult getAudioPropertySet(SAudio3DBuffer* buffer, SAudioPropertySet** out) {
    if (!out) return AUDIO_INVALID_PARAM;
    *out = nullptr;
    if (!buffer || !buffer->buffer) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpGetPropertySet)) return failed;
    // Uses the answer stored when the device was created, so the buffer's device must still exist
    // at this point.
    if (!buffer->buffer->device->propertySets) return AUDIO_UNSUPPORTED;
    SAudioPropertySet* properties = hostNew<SAudioPropertySet>();
    if (!properties) return AUDIO_OUT_OF_MEMORY;
    // Only the device is kept, with no reference to the 3D buffer, so that handle may be released
    // before the property set.
    properties->device = buffer->buffer->device;
    audioLog("properties create");
    *out = properties;
    return AUDIO_OK;
}

void releaseAudioPropertySet(SAudioPropertySet* properties) {
    if (!properties) return;
    audioLog("properties release");
    hostDelete(properties);
}

// Checks the call and writes its values into the log; it stores nothing. The id is logged without
// being checked.
AudioResult setAudioProperty(SAudioPropertySet* properties, int32_t set, uint32_t id,
                             const void* data, uint32_t bytes) {
    if (!properties || !data) return AUDIO_INVALID_PARAM;
    if (AudioResult failed = failure(audiotest::eOpSetProperty)) return failed;
    if (set != AUDIO_PROPERTIES_VOICE_MANAGER && set != AUDIO_PROPERTIES_REVERB)
        return AUDIO_UNSUPPORTED;
    // The values as 32-bit words: the voice manager's mode, the reverb's environment (an
    // integer) and its three floats.
    char line[256];
    int used = std::snprintf(line, sizeof line, "properties %s %u",
                             set == AUDIO_PROPERTIES_REVERB ? "reverb" : "voice manager", id);
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Takes whole 4-byte words and ignores 1 to 3 bytes left over. snprintf returns the length it
    // wanted, so a line that doesn't fit makes `used` reach 256 or more and ends the loop with the
    // text cut but still terminated.
    for (uint32_t i = 0; i + 4 <= bytes && used > 0 && used < int(sizeof line); i += 4) {
        // Reverb id 0 with the words 5, 1.0f, 0.5f and 0.25f gives "properties reverb 0 5 1 0.5
        // 0.25".
        if (set == AUDIO_PROPERTIES_REVERB && i > 0) {
            float f;
            // Copied out because the caller's data needn't be aligned for a float, and reading it
            // through a cast pointer would be undefined.
            std::memcpy(&f, p + i, 4);
            used += std::snprintf(line + used, sizeof line - size_t(used), " %g", double(f));
        } else {
            int32_t v;
            std::memcpy(&v, p + i, 4);
            used += std::snprintf(line + used, sizeof line - size_t(used), " %d", v);
        }
    }
    audioLog("%s", line);
    return AUDIO_OK;
}

// ---------------------------------------------------------------------------------------------
// The fake's view
// ---------------------------------------------------------------------------------------------

namespace detail {

// The visitor must not call back into functions that take the registry's lock, such as
// copyAudioBufferBytes or a release, because the lock is already held by this thread.
void forEachAudioBuffer(void (*visit)(const SAudioBuffer&, void*), void* context) {
    SRegistry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    for (const SAudioBuffer* buffer : r.buffers) visit(*buffer, context);
}

// Takes no lock itself, so it can be called from a forEachAudioBuffer visitor. It reports the 3D
// values in effect; deferred ones appear only after a commit.
audiotest::SFakeBuffer describeAudioBuffer(const SAudioBuffer& b) {
    audiotest::SFakeBuffer d;
    d.id = b.id;
    d.original = b.original;
    d.flags = b.flags;
    d.bytes = b.memory ? uint32_t(b.memory->bytes.size()) : 0;
    d.format = b.format;
    d.playing = b.playing;
    d.looping = b.looping;
    d.playPosition = b.playPosition.load();
    d.volume = b.volume;
    d.frequency = b.frequency;
    std::copy(b.now.position, b.now.position + 3, d.position);
    std::copy(b.now.velocity, b.now.velocity + 3, d.velocity);
    d.minDistance = b.now.minDistance;
    d.maxDistance = b.now.maxDistance;
    d.mode = b.now.mode;
    return d;
}

// True means that the id was found. For the primary buffer, which has no bytes, `out` is left as
// the caller passed it.
bool copyAudioBufferBytes(int id, HostVector<uint8_t>& out) {
    SRegistry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    for (const SAudioBuffer* buffer : r.buffers) {
        if (buffer->id != id) continue;
        if (buffer->memory) out = buffer->memory->bytes;
        return true;
    }
    return false;
}

// A null pointer leaves that part of the state alone. Changing `playing` here sets only the flag;
// it neither opens nor closes a stream.
bool setAudioBufferState(int id, const uint32_t* position, const bool* playing) {
    SRegistry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    for (SAudioBuffer* buffer : r.buffers) {
        if (buffer->id != id) continue;
        if (position) {
            // Refused before either value is written, so a bad position leaves the playing flag as
            // it was too.
            if (!buffer->memory || *position >= buffer->memory->bytes.size()) return false;
            buffer->playPosition = *position;
        }
        if (playing) buffer->playing = *playing;
        return true;
    }
    return false;
}

audiotest::SFakeListener describeAudioListener() {
    SRegistry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    // With several listeners alive, the most recently created one answers; with none, the result
    // is a default SFakeListener.
    return r.listeners.empty() ? audiotest::SFakeListener{} : r.listeners.back()->values;
}

void resetAudioBuffers() {
    SRegistry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    // Only the numbering starts again. The lists stay, since their entries belong to callers and
    // leave when they are released. Ids remain unique only if no buffer is alive at this point.
    r.nextId = 1;
}

} // namespace detail
} // namespace plat
