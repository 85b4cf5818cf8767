// wavout.cpp - the waveOut device: a ring of 4 blocks that the mixer fills and the host plays.
#include <cmath>

#include "foundation/msgtable.h"
#include "platform/audio.h"
#include "sound/mixer.h"
#include "sound/sounddevices.h"
#include "sound/sounderror.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "sound/waveblocks.h"
#include "sound/wavedevices.h"

namespace {

// Plays the software mixer's output by cycling wave blocks through the host, with all state in one
// file-level struct behind a single device object. createWavOutDevice selects the host device,
// setFormat then sizes the blocks and opens the stream, and start fills and queues the blocks
// before it launches the sound thread. After that, poll finds blocks the host has marked done, and
// sendWavOutBuffer mixes into them and queues them again. stop ends the thread before the reset,
// and close builds on stop, so a format change begins from a closed device.
struct SWavOut {
    plat::SAudioStream* handle = nullptr;
    int deviceId = -1;
    int32_t bits = 16, channels = 2, rate = 22050;
    int32_t blockFrames = 0;
    uint8_t* blocks[WAVE_OUT_BLOCK_ROOM] = {};
    plat::SAudioBlock* headers[WAVE_OUT_BLOCK_ROOM] = {};
};

constinit SWavOut sOut;

// The result follows the format in sOut, so 16-bit stereo with 560 frames gives 2 * 560 * 2 = 2240
// bytes.
int32_t blockBytes() { return sOut.bits / 8 * sOut.blockFrames * sOut.channels; }

// No listener, device samples or hardware sounds: the sound system mixes everything.
class WavOutDevice final : public CSoftwareOutputDevice {
public:
    bool close() override;
    bool start() override;
    bool stop() override;
    bool setFormat(int32_t bits, int32_t channels, int32_t rate, int32_t& blockFrames) override;
    bool poll() override;
};

WavOutDevice sDevice;

// Mixes block i and hands it to the host.
bool sendWavOutBuffer(int i) {
    uint8_t* block = sOut.blocks[i];
    plat::SAudioBlock* header = sOut.headers[i];
    if (!block || !header) return false;
    // The header is released before the mixer overwrites its block, then prepared again with the
    // current size.
    if (!plat::unprepareWaveBlock(sOut.handle, *header)) {
        logSoundError("waveOutUnprepareHeader failed!");
        return false;
    }
    pollSfxInterleaved(block, sOut.bits, sOut.channels, sOut.rate, sOut.blockFrames);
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
    // The result is kept rather than returned early, so the blocks and the stream are closed even
    // when stopping fails.
    const bool stopped = stop();
    return closeWaveBlocks(sOut.handle, sOut.blocks, sOut.headers, WAVE_OUT_BLOCK_ROOM,
                           "waveOutClose failed.") &&
           stopped;
}

bool WavOutDevice::start() {
    for (int i = 0; i < WAVE_OUT_BLOCKS; ++i) {
        plat::SAudioBlock* header = sOut.headers[i];
        if (header) {
            // Clears a done mark left by an earlier run.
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
    // The interval is a third of a block's play time: 560 frames at 22050 Hz last about 25 ms,
    // giving about 8.5 ms.
    if (!startSoundThread(double(sOut.blockFrames) / sOut.rate / 3.0)) {
        stop();
        return false;
    }
    return true;
}

bool WavOutDevice::stop() {
    // The thread goes first, so that no block it sends can slip in behind the reset.
    const bool killed = killSoundThread();
    const bool reset =
        resetWaveBlocks(sOut.handle, sOut.headers, WAVE_OUT_BLOCK_ROOM, "waveOutReset failed!");
    return killed && reset;
}

bool WavOutDevice::setFormat(int32_t bits, int32_t channels, int32_t rate, int32_t& blockFrames) {
    if (!close()) return false;
    sOut.bits = bits;
    sOut.channels = channels;
    sOut.rate = rate;
    // A quarter of the latency goes to each block, rounded up to 16 frames: 0.1 s at 22050 Hz
    // gives 551, then 560.
    const int32_t frames = int32_t(std::trunc(double(getMaxSwSoundLatency()) * rate / 4.0));
    sOut.blockFrames = (frames + 15) / 16 * 16;
    if (!allocateWaveBlocks(sOut.blocks, sOut.headers, WAVE_OUT_BLOCKS, size_t(blockBytes()))) {
        close();
        return false;
    }
    if (plat::openWaveOut(&sOut.handle, sOut.deviceId, plat::SAudioFormat{bits, channels, rate}) !=
        plat::AUDIO_OK) {
        logSoundError("waveOutOpen failed");
        close();
        return false;
    }
    // The caller's value is written only on success.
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
        // Blocks not yet done are skipped. Mixing and queueing happen together, so sound stays in
        // sequence whichever index is refilled first.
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
    // Closing comes before the id changes. The returned pointer is to the shared static object, so
    // the caller must not delete it.
    if (!sDevice.close()) return nullptr;
    char name[plat::AUDIO_NAME_SIZE];
    if (!plat::audioOutputName(id, name, sizeof name)) return nullptr;
    sOut.deviceId = id;
    return &sDevice;
}
