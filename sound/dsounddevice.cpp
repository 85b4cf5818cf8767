// dsounddevice.cpp - the DirectSound device: enumeration, creation, the streaming ring, device
// samples, hardware sounds, the listener and the reverb.
#include "sound/dsounddevice.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "foundation/msgtable.h"
#include "platform/audio.h"
#include "sound/mixer.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sounddevices.h"
#include "sound/sounderror.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"

namespace {

// One entry of the enumeration: the host's output number stands for the device's GUID.
struct SDSEntry {
    int32_t isDefault;
    // The host's number, which can differ from the entry's position in the table because devices
    // that fail the probe are left out.
    int device;
    char name[SOUND_DEVICE_NAME_SIZE];
    int32_t emulated;
    // 1 when the device reports at least one hardware buffer; createDirectSoundDevice asks for a
    // listener only then.
    int32_t hwMixing;
};

// A device sample: its static buffer and the regions of its current lock.
struct SDSSample {
    plat::SAudioBuffer* buffer;
    // This field, not buffer, marks the slot as taken when allocateSample looks for a free one.
    int32_t bytesPerFrame; // 0 when free
    // Non-null while the sample is locked; lockSample and unlockSample use it as the lock flag.
    void* region1;
    void* region2;
    uint32_t bytes1, bytes2;
};

// A hardware sound: a duplicate of its sample's buffer and the duplicate's 3D controls.
struct SDSSound {
    // Non-null marks the index as taken, even when the 3D controls could not be obtained.
    plat::SAudioBuffer* buffer;
    plat::SAudio3DBuffer* buffer3d;
};

// The state behind the one device object. The device table and its count outlast close(); the
// objects from dsound to stream belong to the device now open.
struct SDirectSound {
    SDSEntry devices[MAX_DIRECTSOUND_DEVICES] = {};
    int count = -1; // before the first enumeration
    plat::SAudioDevice* dsound = nullptr;
    plat::SAudioBuffer* primary = nullptr;
    // Also the mode switch: when set, sounds are mixed by the hardware and the ring is not used;
    // when null, the ring carries the software mix.
    plat::SAudioListener* listener = nullptr;
    plat::SAudioPropertySet* properties = nullptr;
    // The ring, made by setFormat for software mixing only.
    plat::SAudioBuffer* stream = nullptr;
    int32_t bits = 16, channels = 2, rate = 22050; // the primary buffer's format
    int32_t blockFrames = 0, blockBytes = 0;
    // The next block to fill, 0 to DS_STREAM_BLOCKS - 1.
    int writeBlock = 0;
    // Entry 0 is left unused here and in sounds, so that 0 can be returned for "none".
    SDSSample samples[DS_DEVICE_SAMPLES + 1] = {}; // [handle]
    SDSSound sounds[DS_HARDWARE_SOUNDS + 1] = {};  // [index]
};

constinit SDirectSound sDS;

struct SDSErrorText {
    uint32_t code;
    const char* text;
};

// Searched from the top by describeDSError; the order of the entries does not matter to it.
const SDSErrorText DS_ERRORS[] = {
    {0x80004001, "DSERR_UNSUPPORTED: The function called is not supported at this time."},
    {0x80004005, "DSERR_GENERIC: An undetermined error occurred inside the DirectSound subsystem."},
    {0x80040110, "DSERR_NOAGGREGATION: The object does not support aggregation."},
    {0x8007000E, "DSERR_OUTOFMEMORY: The DirectSound subsystem could not allocate sufficient "
                 "memory to complete the caller's request."},
    {0x80070057, "DSERR_INVALIDPARAM: An invalid parameter was passed to the returning function."},
    {0x8878000A, "DSERR_ALLOCATED: The request failed because resources, such as a priority "
                 "level, were already in use by another caller."},
    {0x8878001E, "DSERR_CONTROLUNAVAIL: The control (volume, pan, and so forth) requested by the "
                 "caller is not available."},
    {0x88780032, "DSERR_INVALIDCALL: This function is not valid for the current state of this "
                 "object."},
    {0x88780046, "DSERR_PRIOLEVELNEEDED: The caller does not have the priority level required for "
                 "the function to succeed."},
    {0x88780064, "DSERR_BADFORMAT: The specified wave format is not supported."},
    {0x88780078, "DSERR_NODRIVER: No sound driver is available for use."},
    {0x88780082, "DSERR_ALREADYINITIALIZED: The object is already initialized."},
    {0x88780096, "DSERR_BUFFERLOST: The buffer memory has been lost and must be restored."},
    {0x887800A0, "DSERR_OTHERAPPHASPRIO: This value is obsolete and is not used."},
    {0x887800AA, "DSERR_UNINITIALIZED: The IDirectSound::Initialize method has not been called or "
                 "has not been called successfully before other methods were called."},
};

// The voice manager's property 0 (its mode) set to 1, and the reverb's property 0: the
// environment (always 0), then volume, decay time and damping.
constexpr uint32_t VOICE_MANAGER_MODE = 1;
// Handed over as raw bytes with its size, so the order and the types of the fields are part of the
// interface.
struct SReverbProperties {
    int32_t environment;
    float volume, decay, damping;
};

constexpr double FEET_TO_METRES = 0.3048;
constexpr int32_t SILENT_ATTENUATION = -10000; // hundredths of a decibel

// The range test comes first, since it guards the array access. A slot must have both a buffer and
// a frame size, which also keeps unused slots out.
bool isValidSample(int32_t handle) {
    return handle >= 1 && handle <= DS_DEVICE_SAMPLES && sDS.samples[handle].buffer &&
           sDS.samples[handle].bytesPerFrame >= 1;
}

// Stricter than the test for a free index: a sound whose buffer lacks 3D controls holds its index
// but is not valid here.
bool isValidSound(int32_t index) {
    return index >= 1 && index <= DS_HARDWARE_SOUNDS && sDS.sounds[index].buffer &&
           sDS.sounds[index].buffer3d;
}

template <class T>
void release(T*& object, void (*releaser)(T*)) {
    // Clearing the caller's pointer makes a second release harmless, so the error paths can call
    // close() on a half-built device.
    if (object) releaser(object);
    object = nullptr;
}

void releaseSound(SDSSound& sound) {
    // The 3D controls were obtained from the buffer, so they go before it. Clearing buffer is what
    // frees the index.
    release(sound.buffer3d, plat::releaseAudio3DBuffer);
    release(sound.buffer, plat::releaseAudioBuffer);
}

// Probes one output by creating a device for it and asking for its capabilities. An output that
// fails either step returns true without using an entry, so the search goes on; false is returned
// once the table is full.
bool dsEnumCallback(int device, bool isDefault, const char* name, void*) {
    if (sDS.count >= MAX_DIRECTSOUND_DEVICES) return false;
    plat::SAudioDevice* dsound = nullptr;
    if (!reportDSError(plat::createAudioDevice(device, &dsound), "create DirectSound object") ||
        !dsound)
        return true;
    plat::SAudioCaps caps;
    const bool gotCaps =
        reportDSError(plat::getAudioDeviceCaps(dsound, &caps), "Querry DirectSound capabilities");
    // Released before the result is looked at, so a failed query does not leak the probe device.
    plat::releaseAudioDevice(dsound);
    if (!gotCaps) return true;
    SDSEntry& entry = sDS.devices[sDS.count++];
    entry.isDefault = isDefault ? 1 : 0;
    entry.device = device;
    entry.emulated = caps.emulated ? 1 : 0;
    entry.hwMixing = caps.hardwareBuffers > 0 ? 1 : 0;
    copyDeviceName(entry.name, name);
    return true;
}

// The 3D controls of a hardware sound, after checking its index (a fault of the sound system).
SDSSound& soundOf(const SfxSlot& slot, const char* function) {
    // Stops before the array is indexed, so callers can use the returned reference without a test
    // of their own.
    if (!isValidSound(slot.hwSfx)) GTFO("%s - invalid handle: %d", function, slot.hwSfx);
    return sDS.sounds[slot.hwSfx];
}

// The attenuation of a volume factor in hundredths of a decibel.
int32_t attenuationOf(float v) {
    // Handled apart because the logarithm of 0 is minus infinity.
    if (v <= 0.0f) return SILENT_ATTENUATION;
    if (v >= 1.0f) return 0;
    // A factor of 0.5 gives 2000 x -0.30103 = -602.06, floored to -603; 0.1 gives -2000. Factors
    // below 0.00001 would fall under the silent limit and are clamped to it.
    const double hundredths = std::floor(2000.0 * std::log10(double(v)));
    return int32_t(std::clamp(hundredths, double(SILENT_ATTENUATION), 0.0));
}

class DirectSoundDevice final : public SoundOutputDevice {
public:
    bool close() override;
    bool start() override;
    bool stop() override;
    bool setFormat(int32_t bits, int32_t channels, int32_t rate, int32_t& blockFrames) override;
    bool poll() override;
    // True means hardware mixing: start, setFormat and poll branch on the same pointer.
    bool hasListener() override { return sDS.listener != nullptr; }
    void setListenerPos(double x, double y, double z) override;
    void setListenerOrient(double rightX, double rightY, double rightZ, double upX, double upY,
                           double upZ, double frontX, double frontY, double frontZ) override;
    void setListenerVel(double x, double y, double z) override;
    void setDistanceFactor(double feetPerUnit) override;
    void setReverb(float volume, float decaySeconds, float damping) override;
    int32_t allocateSample(int32_t bits, int32_t channels, int32_t rate, int32_t frames) override;
    void freeSample(int32_t handle) override;
    void* lockSample(int32_t handle, int32_t first, int32_t count) override;
    void unlockSample(int32_t handle) override;
    int32_t allocateSfx(int32_t sampleHandle) override;
    bool setSfxOpt(SfxSlot& slot, int32_t mask) override;
    double getSfxPlaybackPos(SfxSlot& slot) override;
    bool startSfx(SfxSlot& slot) override;
    void killSfx(SfxSlot& slot) override;
    bool isSfxAlive(SfxSlot& slot) override;

private:
    // Static because it works on sDS alone; start uses it to fill the whole ring and poll to keep
    // it filled.
    static bool fillStreamBlock();
};

// The single instance, whose address createDirectSoundDevice returns. It is not allocated, so a
// caller must not delete it.
DirectSoundDevice sDevice;

// Mixes the next block of the ring into the streaming buffer.
bool DirectSoundDevice::fillStreamBlock() {
    void* region1 = nullptr;
    void* region2 = nullptr;
    uint32_t bytes1 = 0, bytes2 = 0;
    if (!reportDSError(plat::lockAudioBuffer(sDS.stream, uint32_t(sDS.writeBlock * sDS.blockBytes),
                                             uint32_t(sDS.blockBytes), &region1, &bytes1, &region2,
                                             &bytes2),
                       "Lock secondary buffer"))
        return false;
    // A block always lies inside the ring; a lock that answers otherwise is given back unfilled.
    if (region2 || bytes1 != uint32_t(sDS.blockBytes)) {
        plat::unlockAudioBuffer(sDS.stream, region1, bytes1, region2, bytes2);
        return false;
    }
    // Mixes straight into the locked memory, which the test above has shown to be one piece of
    // exactly blockBytes.
    pollSfxInterleaved(region1, sDS.bits, sDS.channels, sDS.rate, sDS.blockFrames);
    // Moves on before the unlock is judged, so a failed unlock is reported but the same block is
    // not mixed again.
    sDS.writeBlock = (sDS.writeBlock + 1) % DS_STREAM_BLOCKS;
    return reportDSError(plat::unlockAudioBuffer(sDS.stream, region1, bytes1, region2, bytes2),
                         "Unlock secondary buffer");
}

bool DirectSoundDevice::close() {
    // Sounds, ring and thread are stopped before the objects under them go. The releases below run
    // even if this fails, and the result tells the caller that something would not stop.
    const bool stopped = stop();
    for (SDSSample& sample : sDS.samples) {
        release(sample.buffer, plat::releaseAudioBuffer);
        sample = SDSSample{};
    }
    release(sDS.listener, plat::releaseAudioListener);
    release(sDS.stream, plat::releaseAudioBuffer);
    release(sDS.properties, plat::releaseAudioPropertySet);
    release(sDS.primary, plat::releaseAudioBuffer);
    // The device goes last, after the buffers, listener and property set obtained through it.
    release(sDS.dsound, plat::releaseAudioDevice);
    return stopped;
}

// Gets the thread running in either mode. Software mixing also needs the ring from a successful
// setFormat and returns false without it.
bool DirectSoundDevice::start() {
    double period = DS_HARDWARE_PERIOD;
    if (!sDS.listener) {
        if (!sDS.stream || sDS.blockFrames < 1 || sDS.rate < 1) return false;
        // Half a block's playing time, so the thread comes round about twice per block: 288 frames
        // at 22050 Hz last 13.1 ms and give a period of about 6.5 ms.
        period = double(sDS.blockFrames) / sDS.rate * 0.5;
        sDS.writeBlock = 0;
        // Fills the whole ring before it plays, so playback starts on mixed sound. After
        // DS_STREAM_BLOCKS blocks writeBlock is back at 0, matching the position set below.
        for (int i = 0; i < DS_STREAM_BLOCKS; ++i) {
            if (!fillStreamBlock()) {
                stop();
                return false;
            }
        }
    }
    if (!startSoundThread(period)) {
        // Undoes what has been started so far; each failure in this method leaves through stop().
        stop();
        return false;
    }
    if (!sDS.listener) {
        // poll compares writeBlock with the playing block, so both have to begin at block 0. The
        // buffer is then played looping, as a ring.
        if (!reportDSError(plat::setAudioBufferPosition(sDS.stream, 0),
                           "Position secondary buffer to 0") ||
            !reportDSError(plat::playAudioBuffer(sDS.stream, true), "Play the secondary buffer")) {
            stop();
            return false;
        }
    }
    return true;
}

// Tries each step even after a failure and returns whether all of them worked. In these conditions
// the call stands left of "&& ok", because the other order would skip it once ok is false.
bool DirectSoundDevice::stop() {
    bool ok = true;
    if (sDS.stream)
        ok = reportDSError(plat::stopAudioBuffer(sDS.stream), "Stop secondary sound buffer") && ok;
    if (sDS.primary)
        ok = reportDSError(plat::stopAudioBuffer(sDS.primary), "Stop primary sound buffer") && ok;
    for (SDSSound& sound : sDS.sounds) {
        if (!sound.buffer) continue;
        if (!reportDSError(plat::stopAudioBuffer(sound.buffer),
                           "Stop hardware sfx secondary buffer")) {
            // Its index stays taken, and the next stop() tries again.
            ok = false; // a sound that does not stop keeps its buffers
            continue;
        }
        releaseSound(sound);
    }
    // The thread is ended whatever ok says, since its call is evaluated first.
    return killSoundThread() && ok;
}

// Sets the primary buffer's format, renews the property set and, for software mixing, builds a new
// ring. blockFrames receives the frames per block, or 0 with hardware mixing; it is not written
// when the result is false.
bool DirectSoundDevice::setFormat(int32_t bits, int32_t channels, int32_t rate,
                                  int32_t& blockFrames) {
    // The set belongs to the previous format call; clearing it also lets setReverb see null if no
    // new one is obtained.
    release(sDS.properties, plat::releaseAudioPropertySet);
    if (!sDS.primary) {
        release(sDS.stream, plat::releaseAudioBuffer);
        return false;
    }
    // 1. The primary buffer's format, as the device reads it back.
    plat::SAudioFormat format{bits, channels, rate};
    if (!reportDSError(plat::setAudioBufferFormat(sDS.primary, format),
                       "Set Primary buffer format") ||
        !reportDSError(plat::getAudioBufferFormat(sDS.primary, &format),
                       "Get Primary buffer format")) {
        release(sDS.stream, plat::releaseAudioBuffer);
        return false;
    }
    // The values read back replace the requested ones, so block sizes and mixing follow the format
    // the device really uses.
    sDS.bits = format.bits;
    sDS.rate = format.rate;
    sDS.channels = format.channels;
    // 2. The property sets, reached through a temporary 3D buffer; the voice manager's mode.
    plat::SAudioBuffer* temp = nullptr;
    const plat::SAudioFormat tempFormat{16, 1, 22050};
    if (reportDSError(plat::createAudioBuffer(sDS.dsound,
                                              plat::AUDIO_BUFFER_STATIC | plat::AUDIO_BUFFER_3D,
                                              1024, &tempFormat, &temp),
                      "Create temp secondary buffer for property set creation")) {
        plat::SAudio3DBuffer* temp3d = nullptr;
        // A missing property set is not an error: properties stays null and setReverb does
        // nothing.
        if (plat::getAudio3DBuffer(temp, &temp3d) == plat::AUDIO_OK)
            plat::getAudioPropertySet(temp3d, &sDS.properties);
        // The temporary buffer served only to reach the property set; both of its objects are
        // released whether or not that worked.
        release(temp3d, plat::releaseAudio3DBuffer);
        release(temp, plat::releaseAudioBuffer);
        if (sDS.properties)
            plat::setAudioProperty(sDS.properties, plat::AUDIO_PROPERTIES_VOICE_MANAGER, 0,
                                   &VOICE_MANAGER_MODE, sizeof VOICE_MANAGER_MODE);
    }
    // 3. Hardware mixing needs no ring.
    if (sDS.listener) {
        blockFrames = 0;
        return true;
    }
    // 4. The ring: 8 blocks of an eighth of the latency, each a multiple of 16 frames.
    int32_t frames = int32_t(std::trunc(double(getMaxSwSoundLatency()) * sDS.rate / 8.0));
    // Rounds up to a multiple of 16. A latency of 0.1 s at 22050 Hz gives 275 frames after
    // truncation, and (275 + 15) / 16 * 16 makes that 288.
    frames = (frames + 15) / 16 * 16;
    sDS.blockFrames = frames;
    // For 288 frames of 16-bit stereo this is 2 x 288 x 2 = 1152 bytes. It is the unit for lock
    // offsets and for turning the play position into a block.
    sDS.blockBytes = sDS.bits / 8 * frames * sDS.channels;
    // The old ring is dropped before the new one is created, because its size and format no longer
    // match.
    release(sDS.stream, plat::releaseAudioBuffer);
    if (!reportDSError(plat::createAudioBuffer(sDS.dsound, 0,
                                               uint32_t(DS_STREAM_BLOCKS * sDS.blockBytes), &format,
                                               &sDS.stream),
                       "Create the secondary buffer")) {
        release(sDS.stream, plat::releaseAudioBuffer);
        return false;
    }
    blockFrames = frames;
    return true;
}

// With a listener it passes the work to pollHwSfx; otherwise it refills the ring up to the block
// now playing.
bool DirectSoundDevice::poll() {
    if (sDS.listener) {
        pollHwSfx();
        return true;
    }
    if (!sDS.stream || sDS.blockBytes < 1) return false;
    uint32_t position = 0;
    if (!reportDSError(plat::getAudioBufferPosition(sDS.stream, &position),
                       "Get position of secondary buffer"))
        return false;
    // With 1152-byte blocks, position 3000 lies in block 2. The minimum keeps a position at or
    // past the ring's end in the last block, since writeBlock would never equal a larger number
    // and the loop below would not end.
    const int playing =
        int(std::min<uint32_t>(position / uint32_t(sDS.blockBytes), DS_STREAM_BLOCKS - 1));
    // Refills the blocks already played and stops short of the one being heard. With writeBlock 0
    // and block 2 playing, blocks 0 and 1 are filled; when the two are equal there is nothing to
    // do.
    while (sDS.writeBlock != playing)
        if (!fillStreamBlock()) return false;
    return true;
}

// Like the other listener setters, does nothing under software mixing, where there is no listener.
void DirectSoundDevice::setListenerPos(double x, double y, double z) {
    if (sDS.listener) plat::setListenerPosition(sDS.listener, float(x), float(y), float(z));
}

// The right axis is ignored because the platform call takes only front and up, in that order, the
// reverse of the parameters here.
void DirectSoundDevice::setListenerOrient(double, double, double, double upX, double upY,
                                          double upZ, double frontX, double frontY, double frontZ) {
    if (sDS.listener)
        plat::setListenerOrientation(sDS.listener, float(frontX), float(frontY), float(frontZ),
                                     float(upX), float(upY), float(upZ));
}

void DirectSoundDevice::setListenerVel(double x, double y, double z) {
    if (sDS.listener) plat::setListenerVelocity(sDS.listener, float(x), float(y), float(z));
}

// The platform takes metres per unit: with 2 feet to the unit the factor is 0.6096.
void DirectSoundDevice::setDistanceFactor(double feetPerUnit) {
    if (sDS.listener)
        plat::setListenerDistanceFactor(sDS.listener, float(feetPerUnit * FEET_TO_METRES));
}

// Has an effect only when setFormat obtained a property set. A later setFormat replaces that set,
// so the reverb has to be sent again after it.
void DirectSoundDevice::setReverb(float volume, float decaySeconds, float damping) {
    if (!sDS.properties) return;
    const SReverbProperties reverb{0, volume, decaySeconds, damping};
    plat::setAudioProperty(sDS.properties, plat::AUDIO_PROPERTIES_REVERB, 0, &reverb,
                           sizeof reverb);
}

// Takes the first free slot and returns its number from 1 up, or 0 when there is no device, no
// free slot or no buffer.
int32_t DirectSoundDevice::allocateSample(int32_t bits, int32_t channels, int32_t rate,
                                          int32_t frames) {
    if (!sDS.dsound) return 0;
    int32_t handle = 1;
    while (handle <= DS_DEVICE_SAMPLES && sDS.samples[handle].bytesPerFrame != 0) ++handle;
    if (handle > DS_DEVICE_SAMPLES) return 0;
    SDSSample& sample = sDS.samples[handle];
    const plat::SAudioFormat format{bits, channels, rate};
    // Formed in 64 bits before the range check: 22050 frames of 16-bit stereo are 88200 bytes. A
    // size of zero or less, or above INT32_MAX, becomes an invalid-parameter result and takes the
    // same failure path as a refused buffer.
    const int64_t bytes = int64_t(frames) * (bits / 8) * channels;
    const uint32_t flags = plat::AUDIO_BUFFER_STATIC | plat::AUDIO_BUFFER_3D |
                           plat::AUDIO_BUFFER_FREQUENCY | plat::AUDIO_BUFFER_VOLUME;
    const plat::AudioResult created =
        bytes > 0 && bytes <= INT32_MAX
            ? plat::createAudioBuffer(sDS.dsound, flags, uint32_t(bytes), &format, &sample.buffer)
            : plat::AUDIO_INVALID_PARAM;
    if (!reportDSError(created, "Create secondary buffer")) {
        logSoundError("DirectSoundDevice::allocateSample - access failed\n");
        release(sample.buffer, plat::releaseAudioBuffer);
        sample = SDSSample{};
        return 0;
    }
    // Set only after the buffer exists, as this is what claims the slot.
    sample.bytesPerFrame = bits / 8 * channels;
    sample.region1 = sample.region2 = nullptr;
    sample.bytes1 = sample.bytes2 = 0;
    return handle;
}

void DirectSoundDevice::freeSample(int32_t handle) {
    // Freeing a handle twice ends here too, since the first call clears the slot.
    if (!isValidSample(handle)) GTFO("DirectSoundDevice::freeSample - Invalid handle: %d", handle);
    SDSSample& sample = sDS.samples[handle];
    release(sample.buffer, plat::releaseAudioBuffer);
    sample = SDSSample{};
}

// Takes a range in frames and returns its memory, or null for a bad handle, a negative range or a
// failed lock. With 4 bytes per frame, first 100 becomes byte offset 400.
void* DirectSoundDevice::lockSample(int32_t handle, int32_t first, int32_t count) {
    if (!isValidSample(handle)) return nullptr;
    SDSSample& sample = sDS.samples[handle];
    // One slot keeps one set of regions, so a second lock would overwrite what the first needs for
    // its unlock.
    if (sample.region1) GTFO("DirectSoundDevice::lockSample - already locked!");
    const plat::AudioResult locked =
        first >= 0 && count >= 0
            ? plat::lockAudioBuffer(sample.buffer, uint32_t(first * sample.bytesPerFrame),
                                    uint32_t(count * sample.bytesPerFrame), &sample.region1,
                                    &sample.bytes1, &sample.region2, &sample.bytes2)
            : plat::AUDIO_INVALID_PARAM;
    if (!reportDSError(locked, "Lock hw sample buffer")) {
        // Cleared so that a failed lock does not count as held.
        sample.region1 = sample.region2 = nullptr;
        sample.bytes1 = sample.bytes2 = 0;
        return nullptr;
    }
    // The second region is not handed out; it is kept for unlockSample, which must give back both.
    return sample.region1;
}

void DirectSoundDevice::unlockSample(int32_t handle) {
    if (!isValidSample(handle))
        GTFO("DirectSoundDevice::unlockSample - Can't unlock invalid handle: %d", handle);
    SDSSample& sample = sDS.samples[handle];
    // Unlocking a valid sample that is not locked is allowed and does nothing, unlike an invalid
    // handle.
    if (!sample.region1) return;
    reportDSError(plat::unlockAudioBuffer(sample.buffer, sample.region1, sample.bytes1,
                                          sample.region2, sample.bytes2),
                  "Unlock hw sample buffer");
    // Cleared even when the unlock was reported as failed, so the sample can be locked again.
    sample.region1 = sample.region2 = nullptr;
    sample.bytes1 = sample.bytes2 = 0;
}

// Makes a playable duplicate of a device sample and returns its index for the slot's hwSfx, or 0
// when no index is free or a step fails. Settings and playback follow in startSfx.
int32_t DirectSoundDevice::allocateSfx(int32_t sampleHandle) {
    if (!isValidSample(sampleHandle))
        GTFO("DirectSoundDevice::allocateSfx - Invalid sample handle: %d", sampleHandle);
    if (!sDS.dsound) GTFO("DirectSoundDevice::allocateSfx - dSound not allocated?");
    int32_t index = 1;
    while (index <= DS_HARDWARE_SOUNDS && sDS.sounds[index].buffer) ++index;
    if (index > DS_HARDWARE_SOUNDS) {
        consolePrintf(gConsole, "DirectSoundDevice::allocateSfx - no free buffers\n");
        return 0;
    }
    SDSSound& sound = sDS.sounds[index];
    // The 3D controls are requested only if the duplicate was made, as the && skips the second
    // call after a failure.
    if (reportDSError(
            plat::duplicateAudioBuffer(sDS.dsound, sDS.samples[sampleHandle].buffer, &sound.buffer),
            "Duplicate sound buffer") &&
        reportDSError(plat::getAudio3DBuffer(sound.buffer, &sound.buffer3d),
                      "get DirectSound3DBuffer interface from sfx secondary buffer"))
        return index;
    // Reached with a buffer when only the 3D step failed. If that buffer does not stop it is kept
    // and holds its index until a later stop() succeeds.
    if (sound.buffer &&
        !reportDSError(plat::stopAudioBuffer(sound.buffer), "Stop hardware sfx secondary buffer"))
        return 0;
    releaseSound(sound);
    return 0;
}

// Sends the options named in mask to the sound's buffers. A failed setting does not end the call:
// the others are still tried, and the result is false if one of them failed.
bool DirectSoundDevice::setSfxOpt(SfxSlot& slot, int32_t mask) {
    SDSSound& sound = soundOf(slot, "DirectSoundDevice::setSfxOpt");
    const bool spatial = !(slot.options.flags & SFX_NON_SPATIAL);
    bool ok = true;
    bool changed3d = false;
    // 1. The channel volume widens or narrows a placed sound's audible range instead of
    // scaling its level.
    float minDistance = slot.refDist, maxDistance = slot.maxDist, channelVol = 1.0f;
    // Volume and distance are worked out together because the channel volume acts on one or the
    // other. With distances 10 and 100 and a channel volume of 0.5, a placed sound gets 5 and 50
    // and keeps its own level.
    if (mask & (SFX_OPT_VOL | SFX_OPT_DIST)) {
        channelVol = getSfxChannelVol(slot.options.channel);
        // A channel volume of 0 is left out of the scaling: the distances stay as they are and the
        // level becomes silent instead. Above 0, a changed channel volume reaches a placed sound
        // only through SFX_OPT_DIST.
        if (spatial && channelVol > 0.0f) {
            minDistance *= channelVol;
            maxDistance *= channelVol;
            channelVol = 1.0f;
        }
    }
    const double* p = slot.options.pos;
    const double* v = slot.options.vel;
    if (mask & SFX_OPT_POS) {
        ok = reportDSError(plat::setAudio3DPosition(sound.buffer3d, float(p[0]), float(p[1]),
                                                    float(p[2]), true),
                           "Set hardware sfx 3d buffer position") &&
             ok;
        // The 3D calls are made with their last argument true and take effect with the commit at
        // the end, so position, velocity, mode and distances change together.
        changed3d = true;
    }
    if (mask & SFX_OPT_VEL) {
        ok = reportDSError(plat::setAudio3DVelocity(sound.buffer3d, float(v[0]), float(v[1]),
                                                    float(v[2]), true),
                           "Set hardware sfx 3d buffer velocity") &&
             ok;
        changed3d = true;
    }
    if (mask & SFX_OPT_VOL)
        ok = reportDSError(plat::setAudioBufferVolume(sound.buffer,
                                                      attenuationOf(slot.options.vol * channelVol)),
                           "Set hardware sfx secondary buffer volume") &&
             ok;
    if (mask & SFX_OPT_FREQ) {
        // A slot without a sample counts as rate 0 and so gives 0 Hz.
        const double rate = slot.sample ? double(slot.sample->rate) : 0.0;
        // Clamped before the cast, because converting a double outside the range of uint32_t is
        // undefined. A rate of 22050 with freq 1.5 gives 33075.
        const double hz = std::clamp(std::trunc(rate * slot.options.freq), 0.0, 4294967295.0);
        ok = reportDSError(plat::setAudioBufferFrequency(sound.buffer, uint32_t(hz)),
                           "Set hardware sfx secondary buffer frequency") &&
             ok;
    }
    if (mask & SFX_OPT_MODE) {
        ok = reportDSError(plat::setAudio3DMode(
                               sound.buffer3d,
                               spatial ? plat::AUDIO_3D_NORMAL : plat::AUDIO_3D_DISABLED, true),
                           "Set hardware sfx 3d buffer mode") &&
             ok;
        changed3d = true;
    }
    if (mask & SFX_OPT_DIST) {
        ok = reportDSError(plat::setAudio3DMinDistance(sound.buffer3d, minDistance, true),
                           "Set hardware sfx 3d buffer minimum distance") &&
             ok;
        ok = reportDSError(plat::setAudio3DMaxDistance(sound.buffer3d, maxDistance, true),
                           "Set hardware sfx 3d buffer maximum distance") &&
             ok;
        changed3d = true;
    }
    // One commit covers all the 3D changes above; volume and frequency go straight to the buffer
    // and need none.
    if (changed3d) {
        if (!sDS.listener) GTFO("DirectSoundDevice::setSfxOpt - no 3d listener allocated?!");
        ok = reportDSError(plat::commitAudioSettings(sDS.listener),
                           "Commit hardware sfx 3d buffer settings") &&
             ok;
    }
    if (!ok) logSoundError("DirectSoundDevice::setSfxOpt - failed\n");
    return ok;
}

// Returns the play cursor in whole frames, or -1 when it cannot be read or the frame size is
// unknown. An invalid index is fatal here, while isSfxAlive merely answers false.
double DirectSoundDevice::getSfxPlaybackPos(SfxSlot& slot) {
    if (!isValidSound(slot.hwSfx)) GTFO("DirectSoundDevice::getSfxPlaybackPos - invalid handle");
    uint32_t position = 0;
    if (!reportDSError(plat::getAudioBufferPosition(sDS.sounds[slot.hwSfx].buffer, &position),
                       "Get playback cursor of hardware sfx secondary buffer"))
        return -1.0;
    // Tested for 0 before the division below.
    const uint32_t bytesPerFrame = slot.sample ? uint32_t(slot.sample->getBytesPerFrame()) : 0;
    return bytesPerFrame ? double(position / bytesPerFrame) : -1.0;
}

bool DirectSoundDevice::startSfx(SfxSlot& slot) {
    SDSSound& sound = soundOf(slot, "DirectSoundDevice::startSfx");
    SoundOutputDevice& self = *this;
    // All settings go to the buffer before it plays, so the sound does not begin with those of a
    // fresh duplicate.
    if (!self.setSfxOpt(slot, SFX_OPT_ALL)) return false;
    const SfxSample* sample = slot.sample;
    if (!sample) GTFO("DirectSoundDevice::startSfx - no sample??");
    // The buffer can only play once or loop as a whole, so more than one region, or a jump to a
    // frame other than 0, is refused. Past this test a loop target of 0 or more can only be 0.
    if (sample->regionCount > 1 || sample->regionLoopTo[0] > 0)
        GTFO("DirectSoundDevice::startSfx - exotic jump sequences not allowed for hardware "
             "mixed sounds");
    // A stream's buffer holds less than its sample (or an unknown length): the refill keeps
    // rewriting it while it loops.
    const bool looping = (sample->regionCount == 1 && sample->regionLoopTo[0] >= 0) ||
                         sample->length < 0 || sample->allocLength < sample->length;
    // A sample of 100000 frames with 20000 allocated loops even without a loop region; a fully
    // loaded one whose region has a negative loop target plays once.
    return reportDSError(plat::playAudioBuffer(sound.buffer, looping),
                         "Play hardware sfx secondary buffer");
}

void DirectSoundDevice::killSfx(SfxSlot& slot) {
    // Logged and ignored, not fatal, so a sound that stop() has already released can still be
    // killed.
    if (!isValidSound(slot.hwSfx)) {
        logSoundError("DirectSoundDevice::killSfx - handle wasn't valid, call ignored");
        return;
    }
    SDSSound& sound = sDS.sounds[slot.hwSfx];
    // If the buffer does not stop it is not released and the index stays taken, the same rule as
    // in stop().
    if (!reportDSError(plat::stopAudioBuffer(sound.buffer), "Stop hardware sfx secondary buffer"))
        return;
    releaseSound(sound);
}

// An invalid index and a failed status query both count as not playing, so false does not prove
// that the buffers are released.
bool DirectSoundDevice::isSfxAlive(SfxSlot& slot) {
    if (!isValidSound(slot.hwSfx)) return false;
    bool playing = false;
    if (!reportDSError(plat::getAudioBufferStatus(sDS.sounds[slot.hwSfx].buffer, &playing),
                       "Get active sfx secondary buffer status"))
        return false;
    return playing;
}

} // namespace

// Never returns null: an unlisted code gets the text at the end, so the result can go straight
// into a message.
const char* describeDSError(uint32_t code) {
    for (const SDSErrorText& e : DS_ERRORS)
        if (e.code == code) return e.text;
    return "DSERR_ELIFINO: Unknown error status code.";
}

// Turns a result code into a bool and logs failures, which lets callers chain steps with && and
// ||. The step text completes "Unable to ...".
bool reportDSError(uint32_t code, const char* step) {
    if (code == 0) return true;
    logSoundError("DirectSux: Unable to %s.  (%s)", step, describeDSError(code));
    return false;
}

// The first call probes the outputs and later ones read the table. It returns false for an n
// outside the table or a null out, but the probing has been done by then.
bool getDirectSoundDeviceInfo(int n, SoundDeviceInfo* out) {
    if (sDS.count < 0) {
        // Set to 0 before the enumeration because the callback stores at index count and then
        // raises it.
        sDS.count = 0;
        plat::enumerateAudioOutputs(dsEnumCallback, nullptr);
    }
    if (n < 0 || n >= sDS.count || !out) return false;
    const SDSEntry& entry = sDS.devices[n];
    composeDeviceName(out->name, translate("DirectSound: %s"), entry.name);
    out->kind = SOUND_DEVICE_DIRECTSOUND;
    out->index = n;
    out->hwMixing = entry.hwMixing;
    out->reserved = 0;
    out->isDefault = entry.isDefault;
    out->emulated = entry.emulated;
    return true;
}

// Opens entry n of the table on the shared device object and returns it, or null. With software
// mixing setFormat must follow before start, since the ring is made there.
SoundOutputDevice* createDirectSoundDevice(int n) {
    // There is one shared state, so the open device is closed first. If something did not stop, no
    // new device is created.
    if (!sDevice.close()) return nullptr;
    SoundDeviceInfo info;
    if (!getDirectSoundDeviceInfo(n, &info)) return nullptr;
    const SDSEntry& entry = sDS.devices[n];
    if (!reportDSError(plat::createAudioDevice(entry.device, &sDS.dsound),
                       "create DirectSound object") ||
        !reportDSError(plat::setAudioPriorityLevel(sDS.dsound), "Set cooperative level")) {
        // Releases whatever the failed steps left behind, so the next attempt starts from null
        // pointers.
        sDevice.close();
        return nullptr;
    }
    const uint32_t primary = plat::AUDIO_BUFFER_PRIMARY;
    // Asks for a primary buffer with 3D control first and then for a plain one; it gives up only
    // when both are refused.
    if (!reportDSError(plat::createAudioBuffer(sDS.dsound, primary | plat::AUDIO_BUFFER_3D, 0,
                                               nullptr, &sDS.primary),
                       "Create the primary buffer") &&
        !reportDSError(plat::createAudioBuffer(sDS.dsound, primary, 0, nullptr, &sDS.primary),
                       "Create the primary buffer")) {
        sDevice.close();
        return nullptr;
    }
    // The result is not tested: if no listener is obtained the pointer stays null and the device
    // runs with software mixing.
    if (isHwSoundMixingEnabled() && entry.hwMixing)
        plat::getAudioListener(sDS.primary, &sDS.listener);
    return &sDevice;
}

// Makes the next getDirectSoundDeviceInfo probe again and refill the table from entry 0; an open
// device is not touched.
void forgetDirectSoundDevicesForTest() { sDS.count = -1; }
