// sounddevice.h - the device interfaces: the output device (the one way the sound system reaches
// a device), the recording device, and the description of a device in the device lists.
//
// A device either mixes in software (the device owns a ring of output blocks and asks the mixer
// to fill them from its poll) or in hardware (every sample is a device sample, every playing
// sound a device sound, and a listener stands for the ear; hasListener answers true). The sound
// system calls the 21 operations below in this slot order; each device class has one static
// object that nobody deletes.
//
// poll runs on the sound thread with the sound lock held; the per-sound operations (allocateSfx,
// setSfxOpt, startSfx, killSfx, isSfxAlive, getSfxPlaybackPos) are called with the sound lock
// held; everything else comes from the main thread.
#pragma once

#include <cstdint>

struct SfxSlot;

// Mask bits of setSfxOpt. The sound system sends the single bits 2, 4, 8 and 16; a device's own
// start of a sound passes SFX_OPT_ALL.
constexpr int32_t SFX_OPT_POS = 2;    // position
constexpr int32_t SFX_OPT_VEL = 4;    // velocity
constexpr int32_t SFX_OPT_VOL = 8;    // volume
constexpr int32_t SFX_OPT_FREQ = 16;  // frequency
constexpr int32_t SFX_OPT_MODE = 64;  // spatial or not
constexpr int32_t SFX_OPT_DIST = 128; // attenuation distances
constexpr int32_t SFX_OPT_ALL = -1;

class SoundOutputDevice {
public:
    virtual bool close() = 0;
    // Starts output (and the sound thread); stop ends both.
    virtual bool start() = 0;
    virtual bool stop() = 0;
    // Sets the output format; blockFrames receives the frames of one output block, 0 when the
    // device mixes in hardware.
    virtual bool setFormat(int32_t bits, int32_t channels, int32_t rate, int32_t& blockFrames) = 0;
    // Refills free output blocks (software mixing) or updates the hardware sounds.
    virtual bool poll() = 0;
    // True when the device mixes in hardware.
    virtual bool hasListener() = 0;
    // The listener, in world units; orientation is three axes (right, up, front).
    virtual void setListenerPos(double x, double y, double z) = 0;
    virtual void setListenerOrient(double rightX, double rightY, double rightZ, double upX,
                                   double upY, double upZ, double frontX, double frontY,
                                   double frontZ) = 0;
    virtual void setListenerVel(double x, double y, double z) = 0;
    virtual void setDistanceFactor(double feetPerUnit) = 0;
    virtual void setReverb(float volume, float decaySeconds, float damping) = 0;
    // Device samples: a handle (0 on failure), freed with freeSample; lockSample gives the
    // frames first .. first + count - 1 for writing, null on failure.
    virtual int32_t allocateSample(int32_t bits, int32_t channels, int32_t rate,
                                   int32_t frames) = 0;
    virtual void freeSample(int32_t handle) = 0;
    virtual void* lockSample(int32_t handle, int32_t first, int32_t count) = 0;
    virtual void unlockSample(int32_t handle) = 0;
    // Device sounds: an index for a device sample (0 on failure), kept in the slot's hwSfx.
    virtual int32_t allocateSfx(int32_t sampleHandle) = 0;
    virtual bool setSfxOpt(SfxSlot& slot, int32_t mask) = 0;
    // The play position in the sample's buffer in frames, -1.0 on failure.
    virtual double getSfxPlaybackPos(SfxSlot& slot) = 0;
    virtual bool startSfx(SfxSlot& slot) = 0;
    virtual void killSfx(SfxSlot& slot) = 0;
    virtual bool isSfxAlive(SfxSlot& slot) = 0;

protected:
    ~SoundOutputDevice() = default;
};

// The hardware half of a device that only mixes in software: no listener, no device samples and
// no device sounds (every such call does nothing and answers 0, null or -1.0).
class CSoftwareOutputDevice : public SoundOutputDevice {
public:
    bool hasListener() override { return false; }
    void setListenerPos(double, double, double) override {}
    void setListenerOrient(double, double, double, double, double, double, double, double,
                           double) override {}
    void setListenerVel(double, double, double) override {}
    void setDistanceFactor(double) override {}
    void setReverb(float, float, float) override {}
    int32_t allocateSample(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    void freeSample(int32_t) override {}
    void* lockSample(int32_t, int32_t, int32_t) override { return nullptr; }
    void unlockSample(int32_t) override {}
    int32_t allocateSfx(int32_t) override { return 0; }
    bool setSfxOpt(SfxSlot&, int32_t) override { return false; }
    double getSfxPlaybackPos(SfxSlot&) override { return -1.0; }
    bool startSfx(SfxSlot&) override { return false; }
    void killSfx(SfxSlot&) override {}
    bool isSfxAlive(SfxSlot&) override { return false; }

protected:
    ~CSoftwareOutputDevice() = default;
};

// The recording interface: a device records in the capture format it chose for the wanted one
// and converts what it recorded on reading. No thread: the caller reads (under the sound lock).
class SoundInputDevice {
public:
    virtual bool close() = 0;
    virtual bool start() = 0;
    virtual bool stop() = 0;
    // The wanted output format and whether its samples are signed (stored as 0 or 1); the
    // device records in the best capture format it offers.
    virtual bool setMode(int32_t bits, int32_t channels, int32_t rate, int32_t isSigned) = 0;
    // Up to `frames` frames of the wanted format into dest: the frames delivered, -1 on failure.
    virtual int32_t poll(void* dest, int32_t frames) = 0;

protected:
    ~SoundInputDevice() = default;
};

constexpr int SOUND_DEVICE_NAME_SIZE = 256;
constexpr int32_t SOUND_DEVICE_WAVE = 0; // a waveOut or waveIn device
constexpr int32_t SOUND_DEVICE_DIRECTSOUND = 1;

// One device of the device lists.
struct SoundDeviceInfo {
    char name[SOUND_DEVICE_NAME_SIZE]; // "DirectSound: ...", "WavOutWrite: ..." or "WavIn: ..."
    int32_t kind;                      // SOUND_DEVICE_WAVE or SOUND_DEVICE_DIRECTSOUND
    int32_t index;                     // the device's number within its kind
    int32_t hwMixing;                  // DirectSound: the device mixes in hardware
    int32_t reserved;                  // 0
    int32_t isDefault;                 // DirectSound: the host's default output
    int32_t emulated;                  // DirectSound: the host emulates the device
};
