// soundoutput.cpp - the output device, the output format, starting and stopping output.
#include "sound/soundoutput.h"

#include <algorithm>

#include "foundation/gtfo.h"
#include "sound/mixer.h"
#include "sound/recording.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "sound/sounddevice.h"
#include "sound/sounddevices.h"
#include "sound/soundlock.h"
#include "sound/soundthread.h"

namespace {

// The output side of the sound system, as start and stop leave it.
struct SOutput {
    int32_t bits = 16;
    int32_t channels = 2;
    int32_t rate = 22050;
    SoundOutputDevice* device = nullptr;
    int32_t hwMixingActive = 0;           // the open device has a listener
    int32_t active = 0;                   // the device was started
    float maxSwLatency = 0.5f;            // seconds
    float reverb[3] = {0.0f, 0.0f, 0.0f}; // volume, decay time, damping
    int32_t shutdownDepth = 0;
};

// Constant initialization makes this state usable before any global object's constructor runs,
// whatever the order of the source files.
constinit SOutput sOut;

constexpr float MIN_LATENCY = 0.05f, MAX_LATENCY = 2.0f;

} // namespace

// Without a device this only stores the values and returns 1; soundStart calls it again with them
// once a device is there. The single-value setters below also come through here, so the channel
// limit and the ban while output is active hold for them too.
int setSoundOutputMode(int32_t bits, int32_t channels, int32_t rate) {
    if (sOut.active) GTFO("setSoundOutputMode - can't do this while sound active!");
    // The per-channel state of every sound holds at most 8 channels.
    if (channels < 1 || channels > MAX_OUTPUT_CHANNELS) return 0;
    sOut.bits = bits;
    sOut.channels = channels;
    sOut.rate = rate;
    if (!sOut.device) return 1;
    int32_t blockFrames = 0;
    if (!sOut.device->setFormat(bits, channels, rate, blockFrames)) return 0;
    // A device that leaves blockFrames at 0 gets no mix buffers.
    if (blockFrames > 0) allocMixBuffers(blockFrames, 4);
    return 1;
}

void getSoundOutputMode(int32_t* bits, int32_t* channels, int32_t* rate) {
    if (bits) *bits = sOut.bits;
    if (channels) *channels = sOut.channels;
    if (rate) *rate = sOut.rate;
}

int32_t getSoundOutputBits() { return sOut.bits; }
int32_t getSoundOutputChannels() { return sOut.channels; }
int32_t getSoundOutputRate() { return sOut.rate; }

int setSoundOutputBits(int32_t bits) { return setSoundOutputMode(bits, sOut.channels, sOut.rate); }

int setSoundOutputChannels(int32_t channels) {
    return setSoundOutputMode(sOut.bits, channels, sOut.rate);
}

int setSoundOutputRate(int32_t rate) { return setSoundOutputMode(sOut.bits, sOut.channels, rate); }

int openSoundDevice() {
    if (!closeSoundDevice()) return 0;
    selectSoundDevice(-1);
    // The device is already closed here, so the close inside adoptSoundDevice finds none and goes
    // straight on to store the new one.
    return adoptSoundDevice(createSelectedSoundDevice());
}

int adoptSoundDevice(SoundOutputDevice* device) {
    if (!closeSoundDevice()) return 0;
    if (!device) return 0;
    sOut.device = device;
    sOut.hwMixingActive = device->hasListener() ? 1 : 0;
    return 1;
}

int closeSoundDevice() {
    // Stopping comes first because it kills the sounds, which refer to the samples freed next.
    // Output that cannot be stopped leaves samples and device as they are.
    if (!soundStop()) return 0;
    freeAllSamples();
    if (!sOut.device) return 1;
    if (!sOut.device->close()) return 0;
    sOut.device = nullptr;
    sOut.hwMixingActive = 0;
    return 1;
}

SoundOutputDevice* soundDevice() { return sOut.device; }

int isHwSoundMixingActive() { return sOut.hwMixingActive; }

int soundActive() { return sOut.active; }

int soundStart() {
    if (!sOut.device) return 0;
    if (soundMuted()) return soundStop();
    if (sOut.active) return 1;
    lockSound();
    // Setting the stored format again is not redundant: soundStop freed the mix buffers, and this
    // call allocates them anew. It has to run before active is set, since it is fatal afterwards.
    if (!setSoundOutputMode(sOut.bits, sOut.channels, sOut.rate)) {
        unlockSound();
        return 0;
    }
    clearMixHistory();
    sendListenerToDevice(*sOut.device);
    // Reverb values set while no device was open were only stored, so they reach the device here.
    sOut.device->setReverb(sOut.reverb[0], sOut.reverb[1], sOut.reverb[2]);
    // Without this the first pollHwSfx after a pause would count the time output was stopped as
    // elapsed playing time.
    noteHwSfxClock();
    // The device starts last, with the lock still held: a pass of the sound thread needs that
    // lock, so it cannot work until active is set and the lock released.
    const bool started = sOut.device->start();
    if (started) sOut.active = 1;
    unlockSound();
    return started ? 1 : 0;
}

int soundStop() {
    killAllSfx();
    // No device counts as stopped. On a refusal the function leaves before the mix buffers are
    // freed, because the device may still be mixing into them.
    if (sOut.device && !sOut.device->stop()) return 0;
    sOut.active = 0;
    freeMixBuffers();
    return 1;
}

void soundShutdown() {
    // The depth is above 0 only while a shutdown runs, so a nested call made by one of the steps
    // below ends here instead of repeating them.
    if (sOut.shutdownDepth > 0) return;
    ++sOut.shutdownDepth;
    soundStop();
    closeSoundDevice();
    recordingStop();
    closeRecordingDevice();
    freeAllSamples();
    --sOut.shutdownDepth;
}

void setMaxSwSoundLatency(float seconds) {
    if (sOut.active) GTFO("setMaxSwSoundLatency - can't do this while sound is active");
    // The negated comparison is also true for NaN, which therefore becomes 0.05; a plain "less
    // than" would let it through. A value of 5.0 ends up as 2.0.
    if (!(seconds >= MIN_LATENCY)) seconds = MIN_LATENCY;
    if (seconds > MAX_LATENCY) seconds = MAX_LATENCY;
    sOut.maxSwLatency = seconds;
}

float getMaxSwSoundLatency() { return sOut.maxSwLatency; }

void setReverbParams(float volume, float decaySeconds, float damping) {
    sOut.reverb[0] = volume;
    sOut.reverb[1] = decaySeconds;
    sOut.reverb[2] = damping;
    if (sOut.device) sOut.device->setReverb(volume, decaySeconds, damping);
}

void resetSoundDefaults() {
    for (int i = 0; i < SFX_CHANNELS; ++i) {
        setSfxChannelVol(i, 1.0f);
        enableSfxChannel(i, 1);
    }
    setSoundDistanceFactor(1.0);
    setListenerPos(0.0, 0.0, 0.0);
    setListenerOrient(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0);
    setListenerVel(0.0, 0.0, 0.0);
    selectSoundDevice(-1);
    selectRecordingDevice(-1);
}
