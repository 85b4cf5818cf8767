// wavedevices.h - the waveOut and waveIn devices over the host layer's wave services
// (platform/audio.h).
//
// WavOutDevice mixes in software into a ring of 4 blocks that the host plays in order; the
// sound thread, three times per block, mixes and requeues every block the host has played.
// WavInDevice records into a queue of 20 buffers of 50 ms in the best capture format the device
// offers for the wanted one and converts on reading; it has no thread, its reader polls. One
// object of each; all their state is module-level. Failing wave calls are reported through the
// sound error report and fail the operation.
#pragma once

#include <cstdint>

#include "sound/sounddevice.h"

constexpr int WAVE_OUT_BLOCKS = 4;
constexpr int WAVE_OUT_BLOCK_ROOM = 8; // block entries kept (and freed by close)
constexpr int WAVE_IN_MAX_BUFFERS = 20;

// The output `id` of the host: name "WavOutWrite: <name>", kind wave, index id. False when the
// host has no output of that number.
bool getWavOutDeviceInfo(int id, SoundDeviceInfo* out);
// Closes the waveOut device and makes it the one of output `id`; null when it cannot be closed
// or the host has no such output.
SoundOutputDevice* createWavOutDevice(int id);
// The capture device `id`: name "WavIn: <name>", kind wave, index id.
bool getWavInDeviceInfo(int id, SoundDeviceInfo* out);
SoundInputDevice* createWavInDevice(int id);

// The capture formats in search order: bits, channels, rate. A format's capability bit is
// plat::audioCaptureFormatBit of them (platform/audio.h).
struct SCaptureFormat {
    int32_t bits, channels, rate;
};
extern const SCaptureFormat CAPTURE_FORMATS[12];
// The row of the candidates (capability bits) that fits the wanted format best: the lowest
// score (1 for more bits, 2 for fewer; 1 for a higher rate, 2 for a lower; 2 for more channels,
// 3 for fewer), the first in table order on a tie; -1 when no candidate is left.
int chooseCaptureFormat(uint32_t candidates, int32_t bits, int32_t channels, int32_t rate);
