// soundtest.h - shared by the sound tests: two test output devices (one that mixes in software,
// one that "mixes in hardware" with device samples in memory), WAV files written into the
// test's program folder, and a fixture that starts every test from a closed sound system.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/audiotest.h"
#include "sound/sounddevice.h"
#include "tests/support/nulldevice.h"

namespace soundtest {

// A device that mixes in software: every format is accepted with blocks of blockFrames frames.
// Each poll pulls pullFrames frames of interleaved output through the mixer (in pullBits,
// pullChannels and pullRate when those are set, else the device's format) and appends them to
// pcm. With threadPeriod above 0, start and stop also start and stop the sound thread; without,
// tests run the thread's pass themselves. Records what the sound system handed it. Its fields
// change under the sound lock while a thread runs.
class CSoftwareDevice : public CNullSoundDevice {
public:
    int32_t bits = 0, channels = 0, rate = 0; // the last format set
    int starts = 0, stops = 0, closes = 0, formats = 0, polls = 0;
    bool running = false;
    bool refuseStop = false;
    double listenerPos[3] = {}, listenerVel[3] = {}, listenerAxes[9] = {};
    double distanceFactor = 0.0;
    float reverb[3] = {};
    int32_t pullFrames = 0;
    int32_t pullBits = 0, pullChannels = 0, pullRate = 0;
    std::vector<uint8_t> pcm;
    double threadPeriod = 0.0;
    std::thread::id pollThread;            // of the last poll
    std::set<std::thread::id> pollThreads; // of every poll

    bool close() override;
    bool start() override;
    bool stop() override;
    bool setFormat(int32_t bits, int32_t channels, int32_t rate, int32_t& blockFrames) override;
    bool poll() override;
    void setListenerPos(double x, double y, double z) override;
    void setListenerOrient(double, double, double, double, double, double, double, double,
                           double) override;
    void setListenerVel(double x, double y, double z) override;
    void setDistanceFactor(double feetPerUnit) override { distanceFactor = feetPerUnit; }
    void setReverb(float volume, float decay, float damping) override;
};

// One setSfxOpt call a hardware device received: the sound's index and the mask.
struct SOptCall {
    int32_t hwSfx;
    int32_t mask;
};

// A device that mixes in hardware (it has a listener): device samples live in memory, at most
// sampleCapacity of them; device sounds (1 to 30) have a play position and an alive flag that
// the test sets; every setSfxOpt is logged with the sound's index and the mask.
class CHardwareDevice : public CSoftwareDevice {
public:
    struct SDeviceSample {
        bool used = false;
        int32_t bits = 0, channels = 0, rate = 0, frames = 0;
        std::vector<uint8_t> bytes;
        bool locked = false;
    };
    struct SDeviceSfx {
        bool used = false;
        int32_t sample = 0;
        bool started = false;
        bool alive = true;
        double playPos = 0.0; // frames within the sample's buffer; negative: cannot tell
    };
    using SOpt = SOptCall;

    int sampleCapacity = 24;
    bool failSetSfxOpt = false;
    bool refuseSfx = false;
    std::vector<SDeviceSample> samples = std::vector<SDeviceSample>(25); // [handle]
    std::vector<SDeviceSfx> sfx = std::vector<SDeviceSfx>(31);           // [index]
    std::vector<SOpt> optLog;
    int sampleFrees = 0, sfxKills = 0;

    bool hasListener() override { return true; }
    bool poll() override;
    bool setFormat(int32_t bits, int32_t channels, int32_t rate, int32_t& blockFrames) override;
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

    int usedSamples() const;
};

// What the hardware-path tests drive and watch of a device that mixes in hardware: the memory
// device above, or the DirectSound device on the fake audio backend (its hardware buffers set
// and read through the fake; output starts no thread, as with the memory device).
class CHardwareHarness {
public:
    virtual ~CHardwareHarness() = default;
    virtual SoundOutputDevice& device() = 0;
    // The bytes of device sample `handle`.
    virtual std::vector<uint8_t> sampleBytes(int32_t handle) = 0;
    // Whether device sound `hwSfx` was started.
    virtual bool started(int32_t hwSfx) = 0;
    // The play position of a device sound in frames; negative: the device cannot tell.
    virtual void setPlayPos(int32_t hwSfx, double frames) = 0;
    // A device sound that is not alive has stopped by itself.
    virtual void setAlive(int32_t hwSfx, bool alive) = 0;
    // While set, every option the sound system sends fails.
    virtual void failOptions(bool fail) = 0;
    // While set, no device sound can be made.
    virtual void refuseSounds(bool refuse) = 0;
    // At most `count` device samples at once.
    virtual void limitSamples(int count) = 0;
    virtual int usedSamples() = 0;
    // Device sounds killed, device polls, and every setSfxOpt the sound system sent.
    virtual int soundKills() = 0;
    virtual int polls() = 0;
    virtual std::vector<SOptCall>& optLog() = 0;
};

enum EHardware { eMemoryHardware, eDirectSoundHardware };
// "Memory" or "DirectSound", for the names of parameterised tests.
const char* hardwareName(EHardware kind);

// ---------------------------------------------------------------------------------------------
// WAV files
// ---------------------------------------------------------------------------------------------

// A RIFF chunk: id, 32-bit little-endian size, body (no padding).
std::string chunk(const std::string& id, const std::string& body);
// 16 bytes of a PCM "fmt" body with the byte rate of the width.
std::string fmtBody(int bits, int channels, int rate);
// A WAV file: RIFF, WAVE, the chunks `beforeFmt`, "fmt", `beforeData`, "data" with pcm.
std::string makeWav(int bits, int channels, int rate, const std::string& pcm,
                    const std::string& beforeFmt = "", const std::string& beforeData = "");
// frames x channels sample values of a ramp that never repeats within 32,768 frames
// (16 bits: value (i x 7 + c x 1000) wrapped to int16; 8 bits: (i + c x 50) mod 256).
std::string rampPcm(int bits, int channels, int frames);
// Writes a file into the program folder's sound folder.
void writeSound(const std::string& name, const std::string& bytes);
// A WAV of the given size in bytes in total (header included), 16-bit stereo 22,050 Hz.
void writeWavOfSize(const std::string& name, size_t totalBytes);

// ---------------------------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------------------------

// The fake audio backend with `outputs` outputs and `captures` capture devices (the first
// output the default) in place of the host's, and the device lists built again from it. No
// device may be open.
void useFakeAudio(int outputs = 1, int captures = 1);
// The fake backend, already in use, set up anew with `config` (its log and failures cleared) and
// the device lists built again from it.
void reconfigureFakeAudio(const plat::audiotest::SFakeAudioConfig& config);

// What each test of the fixture below starts from, for a fixture of another kind (the program
// folder is left as it is): the sound folder, no device, output stopped, not muted, the default
// output format, listener and channels, the default sample limits, the options of the next sound
// at their defaults, the fake audio backend with one output and one capture device and the
// console logging to console.txt.
void resetSoundSystem();
// Closes the devices, stops logging the console and gives the program's own audio backend and
// device lists back (the automatic choice: the null backend when headless).
void closeSoundSystem();

// Each test starts with an empty program folder (with its sound folder), no device, output
// stopped, not muted, the default output format, listener and channels, the default sample
// limits, the options of the next sound at their defaults, the fake audio backend with one
// output and one capture device and the console logging to console.txt. TearDown closes the
// devices, gives the program's own audio backend back (closeSoundSystem) and the number of
// effect channels the test began with.
class CSoundTest : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Installs the software (or hardware) test device and starts output.
    void startSoftware();
    void startHardware(EHardware kind = eMemoryHardware);
    // The hardware device of the last startHardware.
    CHardwareHarness& hw() { return *mHarness; }
    // What the console printed since the test began.
    static std::string consoleLog();

    CSoftwareDevice mSoftware;
    CHardwareDevice mHardware;
    int mSfxChannels = 0; // when the test began
    std::unique_ptr<CHardwareHarness> mHarness;
};

// The sample names of the sound effects playing now, in slot order.
std::vector<std::string> playingSounds();

} // namespace soundtest
