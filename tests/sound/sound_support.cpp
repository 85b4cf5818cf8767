// sound_support.cpp - the sound tests' devices, WAV files and fixture.
#include "tests/sound/soundtest.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "foundation/console.h"
#include "platform/audiotest.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/mixer.h"
#include "sound/recording.h"
#include "sound/sounddevices.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/support/testhome.h"

// Provides what the sound tests run on: two devices that play nothing but record what they are
// asked, builders for WAV files, and the fixture that resets the sound system around each test.
// The software device pulls mixed audio into a buffer when polled; the hardware device builds on
// it and instead keeps tables of samples and playing sounds, whose entries the tests can set.
// Flags and capacities on the devices let a test force refusals. The fixture lends its own devices
// to the sound system by address, so they must be closed before it is destroyed.
GRIM_TEST_PROGRAM_FOLDER();

namespace soundtest {

// ---------------------------------------------------------------------------------------------
// The software device
// ---------------------------------------------------------------------------------------------

bool CSoftwareDevice::close() {
    ++closes;
    return true;
}

bool CSoftwareDevice::start() {
    ++starts;
    // With a period of 0 or less no thread is started. If the thread can't start, running stays as
    // it was, though the call is counted.
    if (threadPeriod > 0.0 && !startSoundThread(threadPeriod)) return false;
    running = true;
    return true;
}

bool CSoftwareDevice::stop() {
    ++stops;
    // A refused stop returns before the thread is killed, so polling goes on and running stays
    // true.
    if (refuseStop) return false;
    if (threadPeriod > 0.0 && !killSoundThread()) return false;
    running = false;
    return true;
}

bool CSoftwareDevice::poll() {
    ++polls;
    pollThread = std::this_thread::get_id();
    // The set gathers every thread that has polled, while pollThread keeps only the latest.
    pollThreads.insert(pollThread);
    if (pullFrames <= 0) return true;
    // A pull setting of 0 falls back to the format given to setFormat, so a test can ask the mixer
    // for another format than the one agreed.
    const int32_t b = pullBits ? pullBits : bits;
    const int32_t c = pullChannels ? pullChannels : channels;
    const int32_t r = pullRate ? pullRate : rate;
    const size_t stride = size_t(c) * size_t(b / 8);
    const size_t start = pcm.size();
    // New audio is appended behind what earlier polls pulled. The filler makes bytes that the
    // mixer doesn't write stand out. The resize may move the buffer, so the output pointers are
    // taken after it.
    pcm.resize(start + stride * size_t(pullFrames), 0xA5);
    void* outputs[8];
    // The channels are interleaved: for 16-bit stereo the second pointer starts 2 bytes after the
    // first and both advance by a stride of 4.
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
    ++polls;
    pollThread = std::this_thread::get_id();
    pollThreads.insert(pollThread);
    pollHwSfx();
    return true;
}

bool CHardwareDevice::setFormat(int32_t b, int32_t c, int32_t r, int32_t& frames) {
    CSoftwareDevice::setFormat(b, c, r, frames);
    // Replaces the block size set by the base call with 0, as this device takes no mixed blocks.
    frames = 0;
    return true;
}

int CHardwareDevice::usedSamples() const {
    return int(std::count_if(samples.begin(), samples.end(),
                             [](const SDeviceSample& s) { return s.used; }));
}

int32_t CHardwareDevice::allocateSample(int32_t b, int32_t c, int32_t r, int32_t frames) {
    // The capacity counts samples in use, so a test can make allocation fail while the table still
    // has free entries.
    if (usedSamples() >= sampleCapacity) return 0;
    // Entry 0 is never handed out, because a handle of 0 reports failure.
    for (int32_t h = 1; h < int32_t(samples.size()); ++h) {
        SDeviceSample& s = samples[size_t(h)];
        if (s.used) continue;
        s = SDeviceSample();
        s.used = true;
        s.bits = b;
        s.channels = c;
        s.rate = r;
        s.frames = frames;
        // Filler other than zero shows which bytes were never uploaded. A negative frame count
        // gives an empty buffer.
        s.bytes.assign(size_t(std::max(frames, 0)) * size_t(c * b / 8), 0xEE);
        return h;
    }
    return 0;
}

void CHardwareDevice::freeSample(int32_t handle) {
    ++sampleFrees;
    // Catches a sample freed twice or never allocated. The expectation doesn't stop the call, so
    // the range is tested again before the table is written.
    EXPECT_TRUE(handle > 0 && handle < int32_t(samples.size()) && samples[size_t(handle)].used)
        << "free of device sample " << handle;
    if (handle > 0 && handle < int32_t(samples.size())) samples[size_t(handle)].used = false;
}

void* CHardwareDevice::lockSample(int32_t handle, int32_t first, int32_t count) {
    if (handle <= 0 || handle >= int32_t(samples.size())) return nullptr;
    SDeviceSample& s = samples[size_t(handle)];
    EXPECT_FALSE(s.locked) << "device sample " << handle << " locked twice";
    EXPECT_TRUE(first >= 0 && count >= 0 && first + count <= s.frames) << "lock outside";
    s.locked = true;
    // The offset is in whole frames: frame 100 of a 16-bit stereo sample is at byte 400.
    return s.bytes.data() + size_t(first) * size_t(s.channels * s.bits / 8);
}

void CHardwareDevice::unlockSample(int32_t handle) {
    if (handle > 0 && handle < int32_t(samples.size())) samples[size_t(handle)].locked = false;
}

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
    // Logged before the result is decided, so calls that are made to fail show up too.
    optLog.push_back({slot.hwSfx, mask});
    return !failSetSfxOpt;
}

// The index isn't checked, so the slot must hold a sound of this device.
double CHardwareDevice::getSfxPlaybackPos(SfxSlot& slot) { return sfx[size_t(slot.hwSfx)].playPos; }

bool CHardwareDevice::startSfx(SfxSlot& slot) {
    sfx[size_t(slot.hwSfx)].started = true;
    return true;
}

void CHardwareDevice::killSfx(SfxSlot& slot) {
    ++sfxKills;
    if (slot.hwSfx > 0 && slot.hwSfx < int32_t(sfx.size())) sfx[size_t(slot.hwSfx)].used = false;
}

bool CHardwareDevice::isSfxAlive(SfxSlot& slot) {
    // Both marks must hold: used ends with killSfx, while a test can clear alive to act out a
    // sound that ended on the device.
    return slot.hwSfx > 0 && slot.hwSfx < int32_t(sfx.size()) && sfx[size_t(slot.hwSfx)].used &&
           sfx[size_t(slot.hwSfx)].alive;
}

// ---------------------------------------------------------------------------------------------
// WAV files
// ---------------------------------------------------------------------------------------------

namespace {

std::string u32(uint32_t v) {
    std::string s(4, 0);
    // Lowest byte first, as WAV files store numbers: 0x1234 becomes 34 12 00 00.
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(v >> (8 * i));
    return s;
}

std::string u16(uint32_t v) { return u32(v).substr(0, 2); }

} // namespace

std::string chunk(const std::string& id, const std::string& body) {
    return id.substr(0, 4) + u32(uint32_t(body.size())) + body;
}

std::string fmtBody(int bits, int channels, int rate) {
    // The bytes of one frame: 16-bit stereo gives 4, which at 22050 Hz makes 88200 bytes a second.
    // The leading 1 in the body marks plain PCM.
    const int blockAlign = channels * bits / 8;
    return u16(1) + u16(uint32_t(channels)) + u32(uint32_t(rate)) +
           u32(uint32_t(rate * blockAlign)) + u16(uint32_t(blockAlign)) + u16(uint32_t(bits));
}

std::string makeWav(int bits, int channels, int rate, const std::string& pcm,
                    const std::string& beforeFmt, const std::string& beforeData) {
    const std::string body = "WAVE" + beforeFmt + chunk("fmt ", fmtBody(bits, channels, rate)) +
                             beforeData + chunk("data", pcm);
    // The size counts everything after itself, from WAVE on. Without extra chunks that is 36 bytes
    // plus the audio, so the whole file is 44 bytes longer than its audio.
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

std::string rampPcm(int bits, int channels, int frames) {
    std::string pcm;
    pcm.reserve(size_t(frames) * size_t(channels) * size_t(bits / 8));
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            if (bits == 8) {
                pcm += char((i + c * 50) & 0xFF);
            } else {
                // Frame 10 of the second channel is 10 * 7 + 1000 = 1070. The cast wraps large
                // values: frame 9363 of the first channel gives 65541, stored as 5.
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
    const size_t header = makeWav(16, 2, 22050, "").size();
    // The total must be at least the header's 44 bytes, since the subtraction is unsigned and
    // would wrap to a huge size.
    std::string pcm(totalBytes - header, 0);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = char(i * 13);
    writeSound(name, makeWav(16, 2, 22050, pcm));
}

// ---------------------------------------------------------------------------------------------
// The fixture
// ---------------------------------------------------------------------------------------------

void useFakeAudio(int outputs, int captures) {
    plat::audiotest::useAudioBackend(plat::audiotest::eAudioBackendFake);
    plat::audiotest::SFakeAudioConfig config;
    config.outputs = outputs;
    config.captures = captures;
    plat::audiotest::configureFakeAudio(config);
    forgetSoundDevicesForTest();
}

void CSoundTest::SetUp() {
    testhome::startWithEmptyProgramFolder();
    std::error_code ignored;
    std::filesystem::create_directories(testhome::hostFile("sound"), ignored);
    // Comes early because soundStart returns 1 even when muted, without starting anything, so a
    // mute left by another test would go unnoticed there.
    setSoundMuted(0);
    // Devices left open are closed before the audio backend is switched underneath them.
    ASSERT_EQ(closeSoundDevice(), 1);
    ASSERT_EQ(closeRecordingDevice(), 1);
    useFakeAudio();
    setSoundOutputMode(16, 2, 22050);
    setMaxSwSoundLatency(0.5f);
    setReverbParams(0.0f, 0.0f, 0.0f);
    resetSoundDefaults();
    setSampleMemoryLimits(SAMPLE_WHOLE_FILE_LIMIT, SAMPLE_MEMORY_BUDGET);
    setSampleRotationForTest(0);
    setSfxSerialCounterForTest(1);
    resetNextSfxOptions();
    // Needed besides the reset above, which leaves the flags as they are.
    setNextSfxFlags(0);
    // Removed before logging is turned on, so consoleLog holds only what the current test wrote.
    std::remove(testhome::hostFile("console.txt").c_str());
    logConsoleFlag = 1;
}

void CSoundTest::TearDown() {
    // The adopted device is a member of the fixture, so the sound system has to let go of it
    // before the fixture is destroyed.
    closeSoundDevice();
    closeRecordingDevice();
    logConsoleFlag = 0;
}

void CSoundTest::startSoftware() {
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(adoptSoundDevice(&mSoftware), 1);
    ASSERT_EQ(soundStart(), 1);
}

void CSoundTest::startHardware() {
    ASSERT_EQ(adoptSoundDevice(&mHardware), 1);
    ASSERT_EQ(soundStart(), 1);
}

std::string CSoundTest::consoleLog() { return testhome::readFile("console.txt"); }

} // namespace soundtest
