// wavout.cpp - the waveOut device: a ring of 4 blocks that the mixer fills and the host plays.
#include <cmath>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/msgtable.h"
#include "platform/audio.h"
#include "sound/mixer.h"
#include "sound/sounddevices.h"
#include "sound/sounderror.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "sound/wavedevices.h"

namespace {

struct SWavOut {
    plat::SAudioStream* handle = nullptr;
    int deviceId = -1;
    int32_t bits = 16, channels = 2, rate = 22050;
    int32_t blockFrames = 0;
    uint8_t* blocks[WAVE_OUT_BLOCK_ROOM] = {};
    plat::SAudioBlock* headers[WAVE_OUT_BLOCK_ROOM] = {};
};

constinit SWavOut sOut;

int32_t blockBytes() { return sOut.bits / 8 * sOut.blockFrames * sOut.channels; }

class WavOutDevice final : public SoundOutputDevice {
public:
    bool close() override;
    bool start() override;
    bool stop() override;
    bool setFormat(int32_t bits, int32_t channels, int32_t rate, int32_t& blockFrames) override;
    bool poll() override;
    // No listener, device samples or hardware sounds: the sound system mixes everything.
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
};

WavOutDevice sDevice;

// Mixes block i and hands it to the host.
bool sendWavOutBuffer(int i) {
    uint8_t* block = sOut.blocks[i];
    plat::SAudioBlock* header = sOut.headers[i];
    if (!block || !header) return false;
    if (!plat::unprepareWaveBlock(sOut.handle, *header)) {
        logSoundError("waveOutUnprepareHeader failed!");
        return false;
    }
    void* outputs[MAX_OUTPUT_CHANNELS];
    const int32_t sampleBytes = sOut.bits / 8;
    for (int c = 0; c < sOut.channels && c < MAX_OUTPUT_CHANNELS; ++c)
        outputs[c] = block + c * sampleBytes;
    pollSfx(outputs, sOut.bits, sOut.channels, sOut.rate, sOut.blockFrames,
            sampleBytes * sOut.channels);
    header->bytes = uint32_t(blockBytes());
    if (!plat::prepareWaveBlock(sOut.handle, *header)) {
        logSoundError("waveOutPrepareHeader failed!");
        return false;
    }
    if (!plat::queueWaveBlock(sOut.handle, *header)) {
        logSoundError("waveOutWrite failed!");
        return false;
    }
    return true;
}

bool WavOutDevice::close() {
    bool ok = stop();
    // The host lets go of the blocks before their memory goes; memory the host might still
    // read (its stream would not close) is kept.
    bool closed = true;
    if (sOut.handle) {
        closed = plat::closeWave(sOut.handle);
        if (!closed) {
            logSoundError("waveOutClose failed.");
            ok = false;
        }
        sOut.handle = nullptr;
    }
    for (int i = 0; i < WAVE_OUT_BLOCK_ROOM; ++i) {
        if (closed) {
            if (sOut.blocks[i]) DEBUG_FREE(sOut.blocks[i]);
            if (sOut.headers[i]) {
                sOut.headers[i]->~SAudioBlock();
                DEBUG_FREE(sOut.headers[i]);
            }
        }
        sOut.blocks[i] = nullptr;
        sOut.headers[i] = nullptr;
    }
    return ok;
}

bool WavOutDevice::start() {
    for (int i = 0; i < WAVE_OUT_BLOCKS; ++i) {
        plat::SAudioBlock* header = sOut.headers[i];
        if (header) {
            header->flags = 0;
            header->data = sOut.blocks[i];
            header->user = uintptr_t(i);
            header->bytes = uint32_t(blockBytes());
        }
        if (!sendWavOutBuffer(i)) {
            stop();
            return false;
        }
    }
    if (!startSoundThread(double(sOut.blockFrames) / sOut.rate / 3.0)) {
        stop();
        return false;
    }
    return true;
}

bool WavOutDevice::stop() {
    bool reset = true;
    if (sOut.handle && !plat::resetWave(sOut.handle)) {
        logSoundError("waveOutReset failed!");
        reset = false;
    }
    for (plat::SAudioBlock* header : sOut.headers)
        if (header && sOut.handle) plat::unprepareWaveBlock(sOut.handle, *header);
    return killSoundThread() && reset;
}

bool WavOutDevice::setFormat(int32_t bits, int32_t channels, int32_t rate, int32_t& blockFrames) {
    if (!close()) return false;
    sOut.bits = bits;
    sOut.channels = channels;
    sOut.rate = rate;
    const int32_t frames = int32_t(std::trunc(double(getMaxSwSoundLatency()) * rate / 4.0));
    sOut.blockFrames = (frames + 15) / 16 * 16;
    const int32_t bytes = blockBytes();
    for (int i = 0; i < WAVE_OUT_BLOCKS; ++i) {
        sOut.blocks[i] = bytes > 0 ? static_cast<uint8_t*>(DEBUG_MALLOC(size_t(bytes))) : nullptr;
        void* header = DEBUG_MALLOC(sizeof(plat::SAudioBlock));
        sOut.headers[i] = header ? new (header) plat::SAudioBlock : nullptr;
        if (!sOut.blocks[i] || !sOut.headers[i]) {
            close();
            return false;
        }
    }
    if (plat::openWaveOut(&sOut.handle, sOut.deviceId, plat::SAudioFormat{bits, channels, rate}) !=
        plat::AUDIO_OK) {
        logSoundError("waveOutOpen failed");
        close();
        return false;
    }
    blockFrames = sOut.blockFrames;
    return true;
}

bool WavOutDevice::poll() {
    for (int i = 0; i < WAVE_OUT_BLOCKS; ++i) {
        plat::SAudioBlock* header = sOut.headers[i];
        if (!sOut.blocks[i] || !header) {
            logSoundError("WavOutDevice::poll - NULL pointer??");
            return false;
        }
        if (!(header->flags.load() & plat::AUDIO_BLOCK_DONE)) continue;
        if (!sendWavOutBuffer(i)) {
            logSoundError("WavOutDevice::poll - sendWavOutBuffer failed");
            return false;
        }
    }
    return true;
}

} // namespace

bool getWavOutDeviceInfo(int id, SoundDeviceInfo* out) {
    char name[plat::AUDIO_NAME_SIZE];
    if (!out || !plat::audioOutputName(id, name, sizeof name)) return false;
    describeWaveDevice(out, translate("WavOutWrite: "), name, id);
    return true;
}

SoundOutputDevice* createWavOutDevice(int id) {
    if (!sDevice.close()) return nullptr;
    char name[plat::AUDIO_NAME_SIZE];
    if (!plat::audioOutputName(id, name, sizeof name)) return nullptr;
    sOut.deviceId = id;
    return &sDevice;
}
