// soundtest.cpp - the sound tests' devices, WAV files and fixture.
#include "tests/support/soundtest.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>

#include "foundation/console.h"
#include "platform/audiotest.h"
#include "sound/dsounddevice.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/mixer.h"
#include "sound/recording.h"
#include "sound/sounddevices.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/support/testhome.h"

// Gives the sound tests output devices they can watch and steer, WAV bytes to load, and a sound
// system put back to known values around each test. The software device collects mixed PCM when
// polled, while the hardware device keeps its samples and sounds in plain vectors. A common
// harness lets the same test run on that in-memory device or on the DirectSound device over fake
// audio. SetUp resets the system, the test then calls startSoftware or startHardware, which adopts
// a device and starts it, and TearDown closes everything before the fixture's devices go away.
GRIM_TEST_PROGRAM_FOLDER();

namespace soundtest {

// ---------------------------------------------------------------------------------------------
// The software device
// ---------------------------------------------------------------------------------------------

bool CSoftwareDevice::close() {
    ++closes;
    return true;
}

// With threadPeriod 0 no sound thread is started and polling is left to others. The count rises
// even when the thread fails to start, but running is set only on success.
bool CSoftwareDevice::start() {
    ++starts;
    if (threadPeriod > 0.0 && !startSoundThread(threadPeriod)) return false;
    running = true;
    return true;
}

bool CSoftwareDevice::stop() {
    ++stops;
    // Checked before the thread is killed, so a refused stop leaves both the thread and running as
    // they were; only the count changes.
    if (refuseStop) return false;
    if (threadPeriod > 0.0 && !killSoundThread()) return false;
    running = false;
    return true;
}

bool CSoftwareDevice::poll() {
    ++polls;
    // The thread's identity is recorded on each poll, so a test can tell whether polls came from
    // the sound thread or from its own.
    pollThread = std::this_thread::get_id();
    pollThreads.insert(pollThread);
    // Without frames to pull, a poll is only counted and nothing is mixed.
    if (pullFrames <= 0) return true;
    // A pull setting of 0 means the value last given to setFormat; any other lets a test mix in a
    // format the device was not set to.
    const int32_t b = pullBits ? pullBits : bits;
    const int32_t c = pullChannels ? pullChannels : channels;
    const int32_t r = pullRate ? pullRate : rate;
    // Bytes in one interleaved frame: 2 channels of 16 bits give 4.
    const size_t stride = size_t(c) * size_t(b / 8);
    const size_t start = pcm.size();
    // Each poll appends after the PCM of earlier ones. The 0xA5 fill shows up wherever the mixer
    // writes nothing. The resize can move the buffer, so the output pointers are taken after it.
    pcm.resize(start + stride * size_t(pullFrames), 0xA5);
    void* outputs[8];
    // Channels are interleaved: with 16 bits, the second starts 2 bytes after the first, and both
    // advance by stride from frame to frame.
    for (int i = 0; i < c && i < 8; ++i)
        outputs[i] = pcm.data() + start + size_t(i) * size_t(b / 8);
    pollSfx(outputs, b, c, r, pullFrames, int32_t(stride));
    return true;
}

bool CSoftwareDevice::setFormat(int32_t b, int32_t c, int32_t r, int32_t& frames) {
    ++formats;
    bits = b;
    channels = c;
    rate = r;
    frames = blockFrames;
    return true;
}

void CSoftwareDevice::setListenerPos(double x, double y, double z) {
    listenerPos[0] = x;
    listenerPos[1] = y;
    listenerPos[2] = z;
}

void CSoftwareDevice::setListenerOrient(double a, double b, double c, double d, double e, double f,
                                        double g, double h, double i) {
    const double axes[9] = {a, b, c, d, e, f, g, h, i};
    std::copy(axes, axes + 9, listenerAxes);
}

void CSoftwareDevice::setListenerVel(double x, double y, double z) {
    listenerVel[0] = x;
    listenerVel[1] = y;
    listenerVel[2] = z;
}

void CSoftwareDevice::setReverb(float volume, float decay, float damping) {
    reverb[0] = volume;
    reverb[1] = decay;
    reverb[2] = damping;
}

// ---------------------------------------------------------------------------------------------
// The hardware device
// ---------------------------------------------------------------------------------------------

bool CHardwareDevice::poll() {
    // Does what the software poll does for the counters, but updates the hardware sounds and
    // produces no PCM.
    ++polls;
    pollThread = std::this_thread::get_id();
    pollThreads.insert(pollThread);
    pollHwSfx();
    return true;
}

bool CHardwareDevice::setFormat(int32_t b, int32_t c, int32_t r, int32_t& frames) {
    // The base call records the format and also writes blockFrames into frames, so the 0 must be
    // stored after it.
    CSoftwareDevice::setFormat(b, c, r, frames);
    frames = 0;
    return true;
}

int CHardwareDevice::usedSamples() const {
    return int(std::count_if(samples.begin(), samples.end(),
                             [](const SDeviceSample& s) { return s.used; }));
}

// Returns 0 when the capacity is reached or no slot is free; the search starts at 1 so that 0 is
// never a handle. The lowest free slot is reused and reset first, so no lock or bytes of its
// former sample remain.
int32_t CHardwareDevice::allocateSample(int32_t b, int32_t c, int32_t r, int32_t frames) {
    if (usedSamples() >= sampleCapacity) return 0;
    for (int32_t h = 1; h < int32_t(samples.size()); ++h) {
        SDeviceSample& s = samples[size_t(h)];
        if (s.used) continue;
        s = SDeviceSample();
        s.used = true;
        s.bits = b;
        s.channels = c;
        s.rate = r;
        s.frames = frames;
        // 100 frames of 16-bit stereo take 400 bytes, and a negative frame count gives none. The
        // 0xEE fill marks bytes that were never uploaded.
        s.bytes.assign(size_t(std::max(frames, 0)) * size_t(c * b / 8), 0xEE);
        return h;
    }
    return 0;
}

void CHardwareDevice::freeSample(int32_t handle) {
    ++sampleFrees;
    // A bad or repeated free fails the test but does not stop it. The bytes stay readable until
    // the slot is allocated again.
    EXPECT_TRUE(handle > 0 && handle < int32_t(samples.size()) && samples[size_t(handle)].used)
        << "free of device sample " << handle;
    if (handle > 0 && handle < int32_t(samples.size())) samples[size_t(handle)].used = false;
}

void* CHardwareDevice::lockSample(int32_t handle, int32_t first, int32_t count) {
    if (handle <= 0 || handle >= int32_t(samples.size())) return nullptr;
    SDeviceSample& s = samples[size_t(handle)];
    // A second lock or a range outside the sample fails the test, yet a pointer is still returned;
    // only a handle out of range gives null.
    EXPECT_FALSE(s.locked) << "device sample " << handle << " locked twice";
    EXPECT_TRUE(first >= 0 && count >= 0 && first + count <= s.frames) << "lock outside";
    s.locked = true;
    return s.bytes.data() + size_t(first) * size_t(s.channels * s.bits / 8);
}

void CHardwareDevice::unlockSample(int32_t handle) {
    if (handle > 0 && handle < int32_t(samples.size())) samples[size_t(handle)].locked = false;
}

// Several sounds may name the same sample. Index 0 is kept for failure, as with samples.
int32_t CHardwareDevice::allocateSfx(int32_t sampleHandle) {
    if (refuseSfx) return 0;
    for (int32_t i = 1; i < int32_t(sfx.size()); ++i) {
        if (sfx[size_t(i)].used) continue;
        sfx[size_t(i)] = SDeviceSfx();
        sfx[size_t(i)].used = true;
        sfx[size_t(i)].sample = sampleHandle;
        return i;
    }
    return 0;
}

bool CHardwareDevice::setSfxOpt(SfxSlot& slot, int32_t mask) {
    // Logged before the answer, so options refused through failSetSfxOpt appear in the log as
    // well.
    optLog.push_back({slot.hwSfx, mask});
    return !failSetSfxOpt;
}

// Needs an index that allocateSfx returned, since it is not checked here.
double CHardwareDevice::getSfxPlaybackPos(SfxSlot& slot) { return sfx[size_t(slot.hwSfx)].playPos; }

bool CHardwareDevice::startSfx(SfxSlot& slot) {
    sfx[size_t(slot.hwSfx)].started = true;
    return true;
}

// The count includes kills of a slot without a device sound, while only a valid index frees one.
void CHardwareDevice::killSfx(SfxSlot& slot) {
    ++sfxKills;
    if (slot.hwSfx > 0 && slot.hwSfx < int32_t(sfx.size())) sfx[size_t(slot.hwSfx)].used = false;
}

// A sound is alive only while it is both allocated and flagged alive, so a kill ends it whatever a
// test set through setAlive.
bool CHardwareDevice::isSfxAlive(SfxSlot& slot) {
    return slot.hwSfx > 0 && slot.hwSfx < int32_t(sfx.size()) && sfx[size_t(slot.hwSfx)].used &&
           sfx[size_t(slot.hwSfx)].alive;
}

// ---------------------------------------------------------------------------------------------
// The hardware harnesses
// ---------------------------------------------------------------------------------------------

namespace {

// Keeps a reference to the fixture's device and changes its fields directly; sampleBytes returns a
// copy that later uploads do not alter.
class CMemoryHarness final : public CHardwareHarness {
public:
    explicit CMemoryHarness(CHardwareDevice& device) : mDevice(device) {}
    SoundOutputDevice& device() override { return mDevice; }
    std::vector<uint8_t> sampleBytes(int32_t handle) override {
        return mDevice.samples[size_t(handle)].bytes;
    }
    bool started(int32_t hwSfx) override { return mDevice.sfx[size_t(hwSfx)].started; }
    void setPlayPos(int32_t hwSfx, double frames) override {
        mDevice.sfx[size_t(hwSfx)].playPos = frames;
    }
    void setAlive(int32_t hwSfx, bool alive) override { mDevice.sfx[size_t(hwSfx)].alive = alive; }
    void failOptions(bool fail) override { mDevice.failSetSfxOpt = fail; }
    void refuseSounds(bool refuse) override { mDevice.refuseSfx = refuse; }
    void limitSamples(int count) override { mDevice.sampleCapacity = count; }
    int usedSamples() override { return mDevice.usedSamples(); }
    int soundKills() override { return mDevice.sfxKills; }
    int polls() override { return mDevice.polls; }
    std::vector<SOptCall>& optLog() override { return mDevice.optLog; }

private:
    CHardwareDevice& mDevice;
};

// The DirectSound device of the fake's one output (30 hardware buffers), wrapped: the sound
// system's calls reach it through this device, which counts and logs them.
class CDirectSoundHarness final : public CHardwareHarness, public SoundOutputDevice {
public:
    bool attach() {
        namespace at = plat::audiotest;
        at::SFakeAudioConfig config;
        config.hardwareBuffers[0] = 30;
        // The new configuration has to be in place before the devices are listed, because it also
        // discards the list made from the old one.
        reconfigureFakeAudio(config);
        enableHwSoundMixing(1);
        // Takes the first DirectSound entry that can be created. If there is none, or it has no
        // listener, attach returns false and startHardware fails the test.
        for (int i = 0; i < getSoundDeviceCount() && !mReal; ++i) {
            SoundDeviceInfo info;
            getSoundDeviceInfo(i, &info);
            if (info.kind == SOUND_DEVICE_DIRECTSOUND) mReal = createDirectSoundDevice(info.index);
        }
        return mReal && mReal->hasListener();
    }

    // The harness.
    SoundOutputDevice& device() override { return *this; }
    // The handle must be one that is still allocated: looking up an absent key in the map would
    // add it, and usedSamples would count it.
    std::vector<uint8_t> sampleBytes(int32_t handle) override {
        return plat::audiotest::fakeBufferBytes(mSampleBuffers[handle]);
    }
    bool started(int32_t hwSfx) override { return fake(mSoundBuffers[hwSfx]).playing; }
    void setPlayPos(int32_t hwSfx, double frames) override {
        // A negative position makes the fake's position queries fail instead of moving anything;
        // the next call with 0 or more lifts the failure first.
        if (frames < 0.0) {
            plat::audiotest::failAudioOp(plat::audiotest::eOpGetPosition, plat::AUDIO_GENERIC, -1);
            return;
        }
        plat::audiotest::failAudioOp(plat::audiotest::eOpGetPosition, plat::AUDIO_OK, 0);
        const plat::audiotest::SFakeBuffer b = fake(mSoundBuffers[hwSfx]);
        // The fake counts in bytes: frame 100 of a 16-bit stereo buffer is byte 400. A fraction of
        // a frame is dropped.
        const uint32_t frameBytes = uint32_t(b.format.bits / 8 * b.format.channels);
        plat::audiotest::setFakeBufferPosition(b.id, uint32_t(frames) * frameBytes);
    }
    void setAlive(int32_t hwSfx, bool alive) override {
        plat::audiotest::setFakeBufferPlaying(mSoundBuffers[hwSfx], alive);
    }
    void failOptions(bool fail) override {
        namespace at = plat::audiotest;
        // The failure is set on every operation in this list, so a test need not know which of
        // them a given option mask leads to.
        for (at::EAudioOp op : {at::eOpVolume, at::eOpFrequency, at::eOp3DPosition,
                                at::eOp3DVelocity, at::eOp3DDistance, at::eOp3DMode})
            at::failAudioOp(op, fail ? plat::AUDIO_GENERIC : plat::AUDIO_OK, fail ? -1 : 0);
    }
    // A device sound is a duplicate of its sample's buffer, so failing the duplication is what
    // refuses it.
    void refuseSounds(bool refuse) override {
        plat::audiotest::failAudioOp(plat::audiotest::eOpDuplicate,
                                     refuse ? plat::AUDIO_OUT_OF_MEMORY : plat::AUDIO_OK,
                                     refuse ? -1 : 0);
    }
    void limitSamples(int count) override { mSampleLimit = count; }
    int usedSamples() override { return int(mSampleBuffers.size()); }
    int soundKills() override { return mKills; }
    int polls() override { return mPolls; }
    std::vector<SOptCall>& optLog() override { return mOptLog; }

    // The device: forwarded, with what the harness watches.
    bool close() override { return mReal->close(); }
    // Answers without reaching the wrapped device, although stop is passed on to it.
    bool start() override { return true; }
    bool stop() override { return mReal->stop(); }
    bool setFormat(int32_t bits, int32_t channels, int32_t rate, int32_t& frames) override {
        return mReal->setFormat(bits, channels, rate, frames);
    }
    bool poll() override {
        ++mPolls;
        return mReal->poll();
    }
    bool hasListener() override { return mReal->hasListener(); }
    void setListenerPos(double x, double y, double z) override { mReal->setListenerPos(x, y, z); }
    void setListenerOrient(double a, double b, double c, double d, double e, double f, double g,
                           double h, double i) override {
        mReal->setListenerOrient(a, b, c, d, e, f, g, h, i);
    }
    void setListenerVel(double x, double y, double z) override { mReal->setListenerVel(x, y, z); }
    void setDistanceFactor(double feet) override { mReal->setDistanceFactor(feet); }
    void setReverb(float v, float d, float m) override { mReal->setReverb(v, d, m); }
    int32_t allocateSample(int32_t bits, int32_t channels, int32_t rate, int32_t frames) override {
        // The limit is applied here, before the wrapped device is asked, so a refused sample makes
        // no buffer in the fake.
        if (int(mSampleBuffers.size()) >= mSampleLimit) return 0;
        const int32_t handle = mReal->allocateSample(bits, channels, rate, frames);
        // The buffer's id must be looked up at once, while the buffer just made is still the
        // newest. A failed allocation returns 0 and is not entered.
        if (handle) mSampleBuffers[handle] = newest(false);
        return handle;
    }
    void freeSample(int32_t handle) override {
        mReal->freeSample(handle);
        mSampleBuffers.erase(handle);
    }
    void* lockSample(int32_t handle, int32_t first, int32_t count) override {
        return mReal->lockSample(handle, first, count);
    }
    void unlockSample(int32_t handle) override { mReal->unlockSample(handle); }
    int32_t allocateSfx(int32_t sampleHandle) override {
        const int32_t index = mReal->allocateSfx(sampleHandle);
        // Device indices can be reused; the assignment then replaces the id of the earlier sound.
        // killSfx leaves its entry in the map.
        if (index) mSoundBuffers[index] = newest(true);
        return index;
    }
    bool setSfxOpt(SfxSlot& slot, int32_t mask) override {
        // Logged before forwarding, as in the memory device, so both harnesses log failing calls
        // too.
        mOptLog.push_back({slot.hwSfx, mask});
        return mReal->setSfxOpt(slot, mask);
    }
    double getSfxPlaybackPos(SfxSlot& slot) override { return mReal->getSfxPlaybackPos(slot); }
    bool startSfx(SfxSlot& slot) override { return mReal->startSfx(slot); }
    void killSfx(SfxSlot& slot) override {
        ++mKills;
        mReal->killSfx(slot);
    }
    bool isSfxAlive(SfxSlot& slot) override { return mReal->isSfxAlive(slot); }

private:
    // The fake's buffer of that id, and the id of the newest static buffer or duplicate.
    static plat::audiotest::SFakeBuffer fake(int id) {
        for (const plat::audiotest::SFakeBuffer& b : plat::audiotest::fakeBuffers())
            if (b.id == id) return b;
        // An id that the fake no longer lists gives a default buffer rather than an error.
        return {};
    }
    // Takes the highest id as the newest, which relies on ids growing with each buffer made. Given
    // static buffers 2 and 5 and a duplicate 6 of 5, false finds 5 and true finds 6. Buffers
    // without the static flag are passed over, and 0 means none was found.
    static int newest(bool duplicate) {
        int id = 0;
        for (const plat::audiotest::SFakeBuffer& b : plat::audiotest::fakeBuffers())
            if ((b.flags & plat::AUDIO_BUFFER_STATIC) && (b.original != 0) == duplicate)
                id = std::max(id, b.id);
        return id;
    }

    SoundOutputDevice* mReal = nullptr;
    std::map<int32_t, int> mSampleBuffers; // device sample handle -> fake buffer id
    std::map<int32_t, int> mSoundBuffers;  // device sound index -> fake buffer id
    // 1048576, in practice no limit until a test sets one.
    int mSampleLimit = 1 << 20;
    int mKills = 0, mPolls = 0;
    std::vector<SOptCall> mOptLog;
};

} // namespace

const char* hardwareName(EHardware kind) {
    return kind == eMemoryHardware ? "Memory" : "DirectSound";
}

// ---------------------------------------------------------------------------------------------
// WAV files
// ---------------------------------------------------------------------------------------------

namespace {

// Lowest byte first, as RIFF files store numbers: 22050 (0x5622) becomes the bytes 22 56 00 00 in
// hexadecimal.
std::string u32(uint32_t v) {
    std::string s(4, 0);
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
    return s;
}

std::string u16(uint32_t v) { return u32(v).substr(0, 2); }

} // namespace

std::string chunk(const std::string& id, const std::string& body) {
    return id.substr(0, 4) + u32(uint32_t(body.size())) + body;
}

// The 16 bytes of a PCM format body (tag 1). 16-bit stereo at 22050 gives a block of 4 bytes and
// 88200 bytes a second.
std::string fmtBody(int bits, int channels, int rate) {
    const int blockAlign = channels * bits / 8;
    return u16(1) + u16(uint32_t(channels)) + u32(uint32_t(rate)) +
           u32(uint32_t(rate * blockAlign)) + u16(uint32_t(blockAlign)) + u16(uint32_t(bits));
}

// beforeFmt and beforeData are inserted as they are, so callers pass whole chunks or deliberately
// odd bytes. The RIFF size leaves out its own 8-byte header: with no samples and nothing inserted
// it is 36, in a file of 44 bytes.
std::string makeWav(int bits, int channels, int rate, const std::string& pcm,
                    const std::string& beforeFmt, const std::string& beforeData) {
    const std::string body = "WAVE" + beforeFmt + chunk("fmt ", fmtBody(bits, channels, rate)) +
                             beforeData + chunk("data", pcm);
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

// Every sample can be computed from its frame and channel, so a test can tell a shifted frame or
// swapped channels.
std::string rampPcm(int bits, int channels, int frames) {
    std::string pcm;
    pcm.reserve(size_t(frames) * size_t(channels) * size_t(bits / 8));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                // Frame 0 of a stereo sound holds 0 and 50, and the values wrap after 255.
                pcm += char((i + c * 50) & 0xFF);
            } else {
                // Frame 1 of channel 1 holds 1007. Passing through uint16_t wraps large values:
                // frame 4682 of channel 0 is 32774, stored as -32762.
                pcm += u16(uint32_t(int16_t(uint16_t(i * 7 + c * 1000))) & 0xFFFF);
            }
        }
    }
    return pcm;
}

void writeSound(const std::string& name, const std::string& bytes) {
    testhome::writeFile("sound/" + name, bytes);
}

void writeWavOfSize(const std::string& name, size_t totalBytes) {
    // The header is measured from an empty file (44 bytes), so totalBytes must be at least that or
    // the subtraction below wraps. A total of 1000 leaves 956 bytes of PCM; whole frames need a
    // remainder divisible by 4.
    const size_t header = makeWav(16, 2, 22050, "").size();
    std::string pcm(totalBytes - header, 0);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = char(i * 13);
    writeSound(name, makeWav(16, 2, 22050, pcm));
}

// ---------------------------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------------------------

void useFakeAudio(int outputs, int captures) {
    // The fake backend is selected before it is configured, and the device list is dropped last,
    // so the next listing sees both changes.
    plat::audiotest::useAudioBackend(plat::audiotest::eAudioBackendFake);
    plat::audiotest::SFakeAudioConfig config;
    config.outputs = outputs;
    config.captures = captures;
    reconfigureFakeAudio(config);
}

void reconfigureFakeAudio(const plat::audiotest::SFakeAudioConfig& config) {
    plat::audiotest::configureFakeAudio(config);
    forgetSoundDevicesForTest();
}

// Can be called again within a test. A failed assertion only returns from this function, leaving
// the later settings as they were.
void resetSoundSystem() {
    std::error_code ignored;
    std::filesystem::create_directories(testhome::hostFile("sound"), ignored);
    setSoundMuted(0);
    // Open devices are closed while the backend that made them is still selected; useFakeAudio
    // changes it afterwards.
    ASSERT_EQ(closeSoundDevice(), 1);
    ASSERT_EQ(closeRecordingDevice(), 1);
    useFakeAudio();
    setSoundOutputMode(16, 2, 22050);
    setMaxSwSoundLatency(0.5f);
    setReverbParams(0.0f, 0.0f, 0.0f);
    resetSoundDefaults();
    setSampleMemoryLimits(SAMPLE_WHOLE_FILE_LIMIT, SAMPLE_MEMORY_BUDGET);
    setSampleRotationForTest(0);
    // A fixed starting serial gives each test the same sequence of sound handles.
    setSfxSerialCounterForTest(1);
    resetNextSfxOptions();
    setNextSfxFlags(0);
    // The old log is removed before logging is turned on, so consoleLog returns only what was
    // written since this reset.
    std::remove(testhome::hostFile("console.txt").c_str());
    logConsoleFlag = 1;
}

void closeSoundSystem() {
    closeSoundDevice();
    closeRecordingDevice();
    logConsoleFlag = 0;
    // The program's own backend and device lists again: a later test of the program that opens
    // the sound system without this fixture meets the automatic choice, not the fake.
    plat::audiotest::useAudioBackend(plat::audiotest::eAudioBackendAuto);
    forgetSoundDevicesForTest();
}

void CSoundTest::SetUp() {
    // Saved before anything is reset, so TearDown can restore the channel count that the program
    // had before the test.
    mSfxChannels = getNumberOfSfxChannels();
    testhome::startWithEmptyProgramFolder();
    resetSoundSystem();
}

void CSoundTest::TearDown() {
    // The adopted device may be a member of this fixture, so it has to be closed here, before the
    // fixture is destroyed.
    closeSoundSystem();
    setNumberOfSfxChannels(mSfxChannels);
}

void CSoundTest::startSoftware() {
    // The device is only lent: mSoftware stays a member of the fixture. It must be adopted before
    // soundStart, which starts the device then in use.
    ASSERT_EQ(adoptSoundDevice(&mSoftware), 1);
    ASSERT_EQ(soundStart(), 1);
}

void CSoundTest::startHardware(EHardware kind) {
    if (kind == eMemoryHardware) {
        mHarness = std::make_unique<CMemoryHarness>(mHardware);
    } else {
        // Kept under its own type until attach has succeeded. If that fails, the harness is freed
        // on return and no device has been adopted.
        auto harness = std::make_unique<CDirectSoundHarness>();
        ASSERT_TRUE(harness->attach());
        mHarness = std::move(harness);
    }
    ASSERT_EQ(adoptSoundDevice(&mHarness->device()), 1);
    ASSERT_EQ(soundStart(), 1);
}

std::string CSoundTest::consoleLog() { return testhome::readFile("console.txt"); }

// Lists one name for each handle, so a sample playing twice appears twice; a handle whose sample
// information cannot be read is left out.
std::vector<std::string> playingSounds() {
    std::vector<std::string> out;
    for (SfxHandle h = firstSfxHandle(); h != 0; h = nextSfxHandle(h)) {
        SampleInfo info;
        if (getSfxSampleInfo(h, &info)) out.push_back(info.name);
    }
    return out;
}

} // namespace soundtest
