// sfx.cpp - the effect slots, the options stack, starting sounds, handles and channels.
#include "sound/sfx.h"

#include "foundation/console.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "sound/sample.h"
#include "sound/sounddevice.h"
#include "sound/sounderror.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"

// Plays sounds from a fixed table of slots and names them to callers by handles that go dead when
// a slot is freed or reused. The next sound's options are gathered in the current record of a
// small stack; startSfx copies that record into a free slot, binds a sample, seeks, publishes a
// serial, computes and, with hardware mixing, hands the slot to the device. Later calls turn a
// handle back into a slot through lookupSfx, which returns with the sound lock held, so each
// caller must unlock on its own way out. SfxSlot::kill undoes a start and needs that lock already
// taken.
constinit SfxSlot gSfxSlots[MAX_SFX];

namespace {

// State per effect channel. The count does not limit which channels may be used: checkChannel
// tests against SFX_CHANNELS, so with a count of 8 channel 31 still works.
struct SChannels {
    float vol[SFX_CHANNELS];
    int32_t enabled[SFX_CHANNELS];
    int32_t count; // channels the settings file reads and writes
    // Being constexpr, the constructor lets constinit build the table at compile time, so channels
    // are enabled at full volume before any run-time initialisation.
    constexpr SChannels() : vol{}, enabled{}, count(SFX_CHANNELS) {
        for (int i = 0; i < SFX_CHANNELS; ++i) {
            vol[i] = 1.0f;
            enabled[i] = 1;
        }
    }
};

constinit SChannels sChannels;
// Records 0 to sOptionsIndex are in use; the one at sOptionsIndex is what the setters change and
// startSfx reads.
constinit SfxOptions sOptions[SFX_OPTIONS_DEPTH];
constinit int sOptionsIndex = 0;
constinit int32_t sSerialCounter = 1;
constinit int32_t sMuted = 0;

SfxOptions& current() { return sOptions[sOptionsIndex]; }

// Takes the caller's name so that the fatal text points at the public function that was misused.
// Call it before indexing sChannels.
void checkChannel(int index, const char* function) {
    if (index < 0 || index >= SFX_CHANNELS) GTFO("%s - invalid channel index: %d", function, index);
}

// The lowest slot with serial 0 wins. startSfx calls it under the sound lock, so no kill is half
// done while it looks.
int findFreeSfxSlot() {
    for (int i = 0; i < MAX_SFX; ++i)
        if (gSfxSlots[i].serial.load() == 0) return i;
    return -1;
}

// Serials run from 2 upwards at first, as the counter starts at 1, and wrap to 1 after
// SFX_MAX_SERIAL: 16,777,214 + 1 is over the limit and becomes 1. Zero is skipped because it marks
// a free slot.
int32_t nextSerial() {
    int32_t serial = sSerialCounter + 1;
    if (serial > SFX_MAX_SERIAL) serial = 1;
    sSerialCounter = serial;
    return serial;
}

// A position or velocity given by value (its pointer dropped), or tracked through a pointer.
void setByValue(double* value, const void*& pointer, int32_t& mode, double x, double y, double z) {
    value[0] = x;
    value[1] = y;
    value[2] = z;
    // Pointer and mode change together, so a sound that was tracking memory stops depending on it
    // from here on.
    pointer = nullptr;
    mode = SFX_BY_VALUE;
}

// Leaves the stored value alone; only the source changes. The caller passes the mode that matches
// the pointer's real type, since the type is lost in the const void*.
void setTracked(const void*& pointer, int32_t& mode, const void* to, int32_t how) {
    pointer = to;
    mode = how;
}

// Live: a serial and a sample. A start binds the sample before it gives the serial and a kill
// takes the serial before the sample, so the serial alone tells, also without the lock (the
// sound thread may kill meanwhile; the sample pointer is not read here).
bool isLive(const SfxSlot& slot) { return slot.serial.load() != 0; }

// Serial 5 in slot 3 gives 5 x 64 + 3 = 323. The largest handle, 16,777,214 x 64 + 63 =
// 1,073,741,759, still fits in 30 bits. A slot whose serial is 0 would yield just its index, which
// lookupSfx rejects.
SfxHandle handleOf(int index) {
    return SfxHandle(gSfxSlots[index].serial.load()) * MAX_SFX + SfxHandle(index);
}

// Runs `change` on the live slot of a handle under the sound lock, recomputes the sound and, for
// a hardware sound, sends `mask` to the device. The device's answer when `useDeviceResult`,
// else 1; 0 for a dead handle.
template <typename Change>
int changeSfx(SfxHandle handle, int32_t mask, bool useDeviceResult, Change change) {
    // On success the lock is now held, and it stays held until the unlock at the end, so `change`
    // must neither lock nor leave early by other means.
    SfxSlot* slot = lookupSfx(handle, true);
    if (!slot) return 0;
    change(*slot);
    slot->compute(0.0);
    int result = 1;
    // Tested after the computation on purpose: if compute killed the sound, hwSfx is 0 by now and
    // the device is not called for it.
    if (slot->isHardwareSound()) {
        const bool answer = soundDevice()->setSfxOpt(*slot, mask);
        if (useDeviceResult) result = answer ? 1 : 0;
    }
    unlockSound();
    return result;
}

// Pushes the options, lets `set` change the next sound's, starts and pops.
template <typename Set>
SfxHandle startWith(const char* name, Set set) {
    // Uses one level of the options stack for the length of the call, so calling this with seven
    // pushes outstanding is fatal. startSfx returns 0 on its soft failures, so the pop below still
    // runs and the caller's options come back.
    pushSfxOptions();
    set();
    const SfxHandle handle = startSfx(name);
    popSfxOptions();
    return handle;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The slot
// ---------------------------------------------------------------------------------------------

int SfxSlot::index() const { return int(this - gSfxSlots); }

// Both tests are needed: hwSfx can still be set after the device has gone, and callers use
// soundDevice() without a null check once this is true.
bool SfxSlot::isHardwareSound() const { return hwSfx != 0 && soundDevice() != nullptr; }

// Also works on a slot that is free or only partly started: without a sample it stops after
// clearing the serial. That lets startSfx use it on its failure paths and killAllSfx call it on
// the whole table.
void SfxSlot::kill() {
    if (!isSoundLocked()) GTFO("SfxSlot::kill - must be locked!");
    if (debug)
        consolePrintf(gConsole, "Killing sfx %s\n", sample ? sample->name : "[NULLsamplePtr]");
    // The device goes first, while the slot still carries the index it knows the sound by. Without
    // a device the index is simply forgotten.
    if (hwSfx) {
        if (SoundOutputDevice* device = soundDevice()) device->killSfx(*this);
        hwSfx = 0;
    }
    debug = 0;
    // The serial goes before the sample, so an unlocked handle check sees the sound as dead before
    // its sample is released.
    serial.store(0);
    if (!sample) return;
    // Kept in a local because the slot's pointer is cleared before the sample itself is dealt
    // with.
    SfxSample* s = sample;
    if (s->refCount < 1) GTFO("SfxSlot::kill - ref count out of balance!");
    --s->refCount;
    sample = nullptr;
    // A stream belongs to one slot and is not shared, so giving up its reference must leave 0 and
    // its streamSlot must name this slot. Anything else means broken bookkeeping and is fatal.
    if (s->streamSlot >= 0) {
        if (s->refCount != 0) GTFO("refCount for streaming Sfx %s > 1", s->name);
        if (s->streamSlot != index()) GTFO("streaming sample sfx index mismatch on %s", s->name);
        s->freeMemory();
    }
    // Runs after the reference is dropped, so the sample just released can count as unused when
    // the cache is trimmed.
    makeSampleRoom(0);
}

// Converts, then wraps, in that order, because the wrap works in frames: 0.5 as SFX_POS_FRACTION
// of a 44,100-frame sample becomes frame 22,050.
void SfxSlot::seek() {
    if (!sample) GTFO("SfxSlot::seek - no sample?!");
    double pos = sample->cvtPlaybackPos(options.startPos, options.startPosType, SFX_POS_FRAMES);
    // The unit must change along with the value. Left at seconds, a later conversion would read
    // the frame number as seconds.
    options.startPosType = SFX_POS_FRAMES;
    pos = sample->wrapPlaybackPos(pos, SFX_POS_FRAMES);
    options.startPos = pos;
    if (sample->streamSlot < 0) {
        bufPos = pos;
    } else {
        // A stream's buffer holds only part of the file, so the read position is where the next
        // load will land in the buffer, not the frame number in the sample.
        sample->seek(pos, 0);
        bufPos = sample->nextLoadDest;
    }
}

// Needs a device and a bound sample; getSfxPlaybackPos makes sure of both through lookupSfx and
// isHardwareSound. A negative position is the device's sign of failure and leaves the playback
// position as it was.
int SfxSlot::refreshHwPlaybackPos() {
    const double pos = soundDevice()->getSfxPlaybackPos(*this);
    if (pos < 0.0) {
        logSoundError("Error polling hw playback pos %s\n", sample->name);
        return 0;
    }
    updatePlaybackPos(pos);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Options of the next sound
// ---------------------------------------------------------------------------------------------

void setNextSfxPos(double x, double y, double z) {
    setByValue(current().pos, current().posPtr, current().posMode, x, y, z);
}

void setNextSfxPosPtr(const float* pos) {
    setTracked(current().posPtr, current().posMode, pos, SFX_TRACK_FLOATS);
}

void setNextSfxPosPtrDouble(const double* pos) {
    setTracked(current().posPtr, current().posMode, pos, SFX_TRACK_DOUBLES);
}

void setNextSfxVel(double x, double y, double z) {
    setByValue(current().vel, current().velPtr, current().velMode, x, y, z);
}

void setNextSfxVelPtr(const float* vel) {
    setTracked(current().velPtr, current().velMode, vel, SFX_TRACK_FLOATS);
}

void setNextSfxVelPtrDouble(const double* vel) {
    setTracked(current().velPtr, current().velMode, vel, SFX_TRACK_DOUBLES);
}

void setNextSfxVol(float vol) { current().vol = vol; }

void setNextSfxFreq(float freq) { current().freq = freq; }

void setNextSfxDelay(double seconds) { current().delay = seconds; }

// The two entries are stored untouched and travel with the options into the slot.
void setNextSfxUserData(int index, uintptr_t value) {
    if (index < 0 || index > 1) GTFO("setNextSfxUserData - invalid user data index: %d", index);
    current().userData[index] = value;
}

// Checked here, so startSfx can index the channel table with the option without a test of its own.
void setNextSfxChannel(int channel) {
    if (channel < 0 || channel >= SFX_CHANNELS)
        GTFO("setNextSfxChannel - invalid channel index: %d", channel);
    current().channel = channel;
}

void setNextSfxFlags(int32_t flags) { current().flags = flags; }

void addNextSfxFlags(int32_t bits) { current().flags |= bits; }

void clearNextSfxFlags(int32_t bits) { current().flags &= ~bits; }

void setNextSfxStartPos(double pos, int32_t type) {
    current().startPos = pos;
    current().startPosType = type;
}

void resetNextSfxOptions() {
    // Saved first because the assignment below overwrites the whole record. Only the current
    // record is reset; those beneath it on the stack keep their values.
    const int32_t flags = current().flags;
    current() = SfxOptions();
    current().flags = flags;
}

void pushSfxOptions() {
    // The index may reach 7, so seven pushes can be open at once.
    if (sOptionsIndex + 1 >= SFX_OPTIONS_DEPTH) GTFO("pushSfxOptions - stack full");
    ++sOptionsIndex;
    sOptions[sOptionsIndex] = sOptions[sOptionsIndex - 1];
}

void popSfxOptions() {
    if (sOptionsIndex - 1 < 0) GTFO("popSfxOptions - stack empty");
    --sOptionsIndex;
}

// ---------------------------------------------------------------------------------------------
// Starting sounds
// ---------------------------------------------------------------------------------------------

SfxHandle startSfx(const char* name) {
    // 1. and 2. Nothing is locked before these checks.
    if (!name || !name[0] || !soundActive()) return 0;
    char fileName[SAMPLE_NAME_SIZE];
    // The name is copied before locking, and an overlong one is refused rather than cut, since a
    // shortened name could match another file.
    if (!copyString(fileName, sizeof fileName, name)) return 0; // longer than a record holds
    const SfxOptions options = current();
    if (!sChannels.enabled[options.channel]) return 0;
    // 3. to 5. A free slot with the options; no playing sound makes room.
    lockSound();
    // From here to the end each return must unlock, and once the slot has been touched it must be
    // killed first.
    const int index = findFreeSfxSlot();
    if (index < 0) {
        unlockSound();
        return 0;
    }
    SfxSlot& slot = gSfxSlots[index];
    slot.options = options;
    // 6. and 7. The sample: cached whole, or a stream of this slot's own.
    SfxSample* sample =
        shouldStreamSample(fileName) ? openSampleStream(index, fileName) : loadSample(fileName);
    // No reference has been counted yet and slot.sample is null, so this kill only tidies the slot
    // and leaves reference counts alone.
    if (!sample) {
        logSoundError("startSfx - can't get sample %s\n", fileName);
        slot.kill();
        unlockSound();
        return 0;
    }
    // 8. Bind it and start at the start position.
    ++sample->refCount;
    slot.sample = sample;
    // Must come before pollStream, so that a stream fills its buffer from the start position and
    // not from the beginning of the file.
    slot.seek();
    slot.debug = 0;
    slot.fadeTime = -1.0f;
    slot.fadeKill = 0.0f;
    slot.fadeTarget = slot.options.vol;
    slot.region = 0;
    // Marks that no mix block has run yet; delays left by the slot's previous sound must not carry
    // over.
    for (int32_t& d : slot.prevDelay) d = -1;
    slot.refDist = sample->refDist;
    slot.minDist = sample->minDist;
    slot.maxDist = sample->maxDist;
    // Published only after the sample and the fields above are set, because checks that run
    // without the lock take a non-zero serial to mean a live sound.
    slot.serial.store(nextSerial());
    // 9. A stream fills its whole buffer.
    if (!sample->pollStream(999.0, 999.0)) {
        slot.kill();
        unlockSound();
        return 0;
    }
    // 10. and 11. Computed, and handed to a device that mixes in hardware.
    slot.compute(0.0);
    SoundOutputDevice* device = soundDevice();
    if (isHwSoundMixingActive() && device) {
        slot.hwSfx = device->allocateSfx(sample->hwSample);
        // If allocation failed, hwSfx is 0 and the kill skips the device; if only the start
        // failed, the kill also gives the allocated sound back.
        if (!slot.hwSfx || !device->startSfx(slot)) {
            slot.kill();
            unlockSound();
            return 0;
        }
    }
    // 12. The handle.
    const SfxHandle handle = handleOf(index);
    unlockSound();
    return handle;
}

SfxHandle startSfxNonSpatial(const char* name) {
    return startWith(name, [] { addNextSfxFlags(SFX_NON_SPATIAL); });
}

SfxHandle startSfxAt(const char* name, double x, double y, double z) {
    return startWith(name, [&] {
        clearNextSfxFlags(SFX_NON_SPATIAL);
        setNextSfxPos(x, y, z);
    });
}

SfxHandle startSfxAtPtr(const char* name, const float* pos) {
    return startWith(name, [&] {
        clearNextSfxFlags(SFX_NON_SPATIAL);
        setNextSfxPosPtr(pos);
    });
}

SfxHandle startSfxAtPtrDouble(const char* name, const double* pos) {
    return startWith(name, [&] {
        clearNextSfxFlags(SFX_NON_SPATIAL);
        setNextSfxPosPtrDouble(pos);
    });
}

SfxSlot* lookupSfx(SfxHandle handle, bool lock) {
    // Handle 323 splits into serial 323 >> 6 = 5 and slot 323 & 63 = 3. The mask works because
    // MAX_SFX is a power of two, and it keeps any handle value inside the table.
    const uint32_t serial = handle >> 6;
    SfxSlot& slot = gSfxSlots[handle & (MAX_SFX - 1)];
    // The lower bound matters: handles 0 to 63 carry serial 0, which would otherwise match a free
    // slot.
    if (serial < 1 || serial > uint32_t(SFX_MAX_SERIAL) || uint32_t(slot.serial.load()) != serial)
        return nullptr;
    if (!lock) return &slot;
    lockSound();
    // Checked again because the sound may have been killed between the first test and getting the
    // lock.
    if (uint32_t(slot.serial.load()) != serial || !slot.sample) {
        unlockSound();
        return nullptr;
    }
    if (slot.hwSfx == 0) return &slot;
    SoundOutputDevice* device = soundDevice();
    if (device && device->isSfxAlive(slot)) return &slot;
    // The device has already lost this sound, so the slot is freed here and the caller sees the
    // same null as for any dead handle.
    slot.kill();
    unlockSound();
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Operations on a playing sound
// ---------------------------------------------------------------------------------------------

int isSfxPlaying(SfxHandle handle) {
    // With software mixing the serial alone answers, so no lock is needed. With hardware mixing
    // the device has to be asked, which only the locking lookup does; that can kill the sound as a
    // side effect.
    if (!isHwSoundMixingActive()) return lookupSfx(handle, false) ? 1 : 0;
    if (!lookupSfx(handle, true)) return 0;
    unlockSound();
    return 1;
}

int killSfx(SfxHandle handle) {
    SfxSlot* slot = lookupSfx(handle, true);
    if (!slot) return 0;
    slot->kill();
    unlockSound();
    return 1;
}

int setSfxPos(SfxHandle handle, double x, double y, double z) {
    return changeSfx(handle, SFX_OPT_POS, true, [&](SfxSlot& s) {
        setByValue(s.options.pos, s.options.posPtr, s.options.posMode, x, y, z);
    });
}

// The device is told, but its answer is ignored: a live handle gives 1. setSfxPosPtrDouble and
// setSfxFreq do the same.
int setSfxPosPtr(SfxHandle handle, const float* pos) {
    return changeSfx(handle, SFX_OPT_POS, false, [&](SfxSlot& s) {
        setTracked(s.options.posPtr, s.options.posMode, pos, SFX_TRACK_FLOATS);
    });
}

int setSfxPosPtrDouble(SfxHandle handle, const double* pos) {
    return changeSfx(handle, SFX_OPT_POS, false, [&](SfxSlot& s) {
        setTracked(s.options.posPtr, s.options.posMode, pos, SFX_TRACK_DOUBLES);
    });
}

int setSfxVel(SfxHandle handle, double x, double y, double z) {
    return changeSfx(handle, SFX_OPT_VEL, true, [&](SfxSlot& s) {
        setByValue(s.options.vel, s.options.velPtr, s.options.velMode, x, y, z);
    });
}

int setSfxVelPtr(SfxHandle handle, const float* vel) {
    return changeSfx(handle, SFX_OPT_VEL, true, [&](SfxSlot& s) {
        setTracked(s.options.velPtr, s.options.velMode, vel, SFX_TRACK_FLOATS);
    });
}

int setSfxVelPtrDouble(SfxHandle handle, const double* vel) {
    return changeSfx(handle, SFX_OPT_VEL, true, [&](SfxSlot& s) {
        setTracked(s.options.velPtr, s.options.velMode, vel, SFX_TRACK_DOUBLES);
    });
}

int setSfxVol(SfxHandle handle, float vol) {
    return changeSfx(handle, SFX_OPT_VOL, true, [&](SfxSlot& s) { s.options.vol = vol; });
}

int setSfxFreq(SfxHandle handle, float freq) {
    return changeSfx(handle, SFX_OPT_FREQ, false, [&](SfxSlot& s) { s.options.freq = freq; });
}

int setSfxUserData(SfxHandle handle, int index, uintptr_t value) {
    if (index < 0 || index > 1) GTFO("setSfxUserData - invalid user data index: %d", index);
    SfxSlot* slot = lookupSfx(handle, true);
    if (!slot) return 0;
    slot->options.userData[index] = value;
    unlockSound();
    return 1;
}

int setSfxDebug(SfxHandle handle, int32_t level) {
    SfxSlot* slot = lookupSfx(handle, true);
    if (!slot) return 0;
    slot->debug = level;
    unlockSound();
    return 1;
}

// Only stores the fade; the volume starts to move at a later computation. A new call replaces the
// target, time and end action of a fade still running.
int fadeSfx(SfxHandle handle, float target, float seconds, int killAtEnd) {
    SfxSlot* slot = lookupSfx(handle, true);
    if (!slot) return 0;
    slot->fadeTarget = target;
    slot->fadeTime = seconds;
    slot->fadeKill = float(killAtEnd);
    unlockSound();
    return 1;
}

double getSfxPlaybackPos(SfxHandle handle, int32_t type) {
    SfxSlot* slot = lookupSfx(handle, true);
    if (!slot) return -1.0;
    // A hardware sound's position is fetched first, because startPos is only as fresh as the last
    // update. Software sounds have it kept current by the mixer.
    if (slot->isHardwareSound() && !slot->refreshHwPlaybackPos()) {
        unlockSound();
        return -1.0;
    }
    const double pos = slot->sample->cvtPlaybackPos(slot->options.startPos, SFX_POS_FRAMES, type);
    unlockSound();
    return pos;
}

// Copies the SampleInfo part by value under the lock, so the result stays usable after the sound
// ends and its sample is freed.
int getSfxSampleInfo(SfxHandle handle, SampleInfo* out) {
    SfxSlot* slot = lookupSfx(handle, true);
    if (!slot) return 0;
    *out = *static_cast<const SampleInfo*>(slot->sample);
    unlockSound();
    return 1;
}

int getSfxOptions(SfxHandle handle, SfxOptions* out) {
    SfxSlot* slot = lookupSfx(handle, true);
    if (!slot) return 0;
    // Brings the options up to date before the copy, so tracked values are followed to the present
    // moment.
    slot->compute(0.0);
    *out = slot->options;
    unlockSound();
    return 1;
}

// ---------------------------------------------------------------------------------------------
// The whole table
// ---------------------------------------------------------------------------------------------

void killAllSfx() {
    lockSound();
    for (SfxSlot& slot : gSfxSlots) slot.kill();
    unlockSound();
}

void killSfxByName(const char* name) {
    lockSound();
    // Tests the sample rather than the serial, because the name is read through that pointer; the
    // lock keeps it valid meanwhile.
    for (SfxSlot& slot : gSfxSlots)
        if (slot.sample && equalFolded(slot.sample->name, name)) slot.kill();
    unlockSound();
}

SfxHandle nextSfxHandle(SfxHandle handle) {
    // Only the slot bits of the handle are used, so a loop may kill the current sound and still go
    // on from its handle. Handle 323 continues at slot 4.
    for (int i = int(handle & (MAX_SFX - 1)) + 1; i < MAX_SFX; ++i)
        if (isLive(gSfxSlots[i])) return handleOf(i);
    return 0;
}

// Slot 0 needs its own test, since nextSfxHandle(0) begins at slot 1.
SfxHandle firstSfxHandle() { return isLive(gSfxSlots[0]) ? handleOf(0) : nextSfxHandle(0); }

// Without the lock the sound thread may end sounds during the count, so the result is a snapshot.
int countPlayingSfx() {
    int count = 0;
    for (const SfxSlot& slot : gSfxSlots)
        if (isLive(slot)) ++count;
    return count;
}

// ---------------------------------------------------------------------------------------------
// Channels and mute
// ---------------------------------------------------------------------------------------------

void setSfxChannelVol(int index, float vol) {
    checkChannel(index, "setSfxChannelVol");
    lockSound();
    sChannels.vol[index] = vol;
    // Only sounds the device mixes need a message; for the others the stored volume is enough.
    if (soundDevice() && isHwSoundMixingActive())
        for (SfxSlot& slot : gSfxSlots)
            if (slot.serial.load() != 0 && slot.hwSfx && slot.options.channel == index)
                soundDevice()->setSfxOpt(slot, SFX_OPT_VOL);
    unlockSound();
}

float getSfxChannelVol(int index) {
    checkChannel(index, "getSfxChannelVol");
    return sChannels.vol[index];
}

void enableSfxChannel(int index, int on) {
    checkChannel(index, "enableSfxChannel");
    // Cleared before the kills, so the channel already refuses new starts while its sounds are
    // being ended. Enabling returns early and revives nothing.
    sChannels.enabled[index] = on ? 1 : 0;
    if (on) return;
    lockSound();
    for (SfxSlot& slot : gSfxSlots)
        if (slot.serial.load() != 0 && slot.options.channel == index) slot.kill();
    unlockSound();
}

int isSfxChannelEnabled(int index) {
    checkChannel(index, "isSfxChannelEnabled");
    return sChannels.enabled[index];
}

void setNumberOfSfxChannels(int count) {
    if (count > SFX_CHANNELS) GTFO("setNumberOfSfxChannels - too many!");
    sChannels.count = count;
}

int getNumberOfSfxChannels() { return sChannels.count; }

int soundMuted() { return sMuted; }

void setSoundMuted(int on) {
    // Set before the stop, so soundMuted already reports 1 while output is being shut down.
    sMuted = on ? 1 : 0;
    if (sMuted) soundStop();
}

// The next start uses the value after this one: with 16,777,214 set here, it gets serial 1.
void setSfxSerialCounterForTest(int32_t value) { sSerialCounter = value; }
