// soundoutput.h - the output device and its format: opening, closing, starting and stopping
// output, the maximum software latency and the reverb parameters.
//
// States: no device -> a device open (format settable, output inactive) -> output active (the
// device runs the sound thread) -> back by soundStop and closeSoundDevice. Mute forces the
// inactive state. Main thread only; soundStart takes the sound lock. Misuse while output is
// active is fatal with a message naming the function; device failures return 0 and keep the
// previous state.
#pragma once

#include <cstdint>

class SoundOutputDevice;

constexpr int MAX_OUTPUT_CHANNELS = 8; // the mixer and the 3D computation handle up to 8

// Stores bits (8 or 16), channels and rate in Hz and, with a device, sets its format and sizes
// the mix buffers to its block. Fatal "setSoundOutputMode - can't do this while sound active!"
// while output is active; 0 (nothing stored) for a channel count outside 1 to 8 or when the
// device refuses the format.
int setSoundOutputMode(int32_t bits, int32_t channels, int32_t rate);
// Any pointer may be null.
void getSoundOutputMode(int32_t* bits, int32_t* channels, int32_t* rate);
int32_t getSoundOutputBits();
int32_t getSoundOutputChannels();
int32_t getSoundOutputRate();
// setSoundOutputMode with the other two values as they are.
int setSoundOutputBits(int32_t bits);
int setSoundOutputChannels(int32_t channels);
int setSoundOutputRate(int32_t rate);

// Closes any open device, selects again (the automatic choice when nothing valid is selected),
// then creates the selected device and adopts it; 0 when there is none or it cannot be created.
int openSoundDevice();
// The last step of openSoundDevice: any open device is closed first (0 when that fails), then
// `device` becomes the open device (0 for null); hardware mixing is active when it has a
// listener. Tests install their devices through this.
int adoptSoundDevice(SoundOutputDevice* device);
// Stops output, frees every sample record and closes the device (0, the device kept, when the
// device refuses).
int closeSoundDevice();
// The open device or null.
SoundOutputDevice* soundDevice();
int isHwSoundMixingActive();
int soundActive();

// Starts output with the stored format, listener and reverb: 1 when active (also when it
// already was), 0 without a device or when the device fails. While muted it stops instead.
int soundStart();
// Kills every sound, stops the device (0, output still active, when it refuses) and frees the
// mix buffers.
int soundStop();
// Stops output, closes the output and recording devices and frees every sample; a call while
// one runs returns at once.
void soundShutdown();

// Seconds of output a software-mixing device keeps ahead, clamped to 0.05 .. 2.0 (default 0.5).
// Fatal "setMaxSwSoundLatency - can't do this while sound is active" while output is active.
void setMaxSwSoundLatency(float seconds);
float getMaxSwSoundLatency();
// Room reverb: volume, decay time in seconds, damping; passed on to the device.
void setReverbParams(float volume, float decaySeconds, float damping);
// Every channel enabled at volume 1.0, distance factor 1.0, listener at the origin with the
// standard axes and no velocity; the output and recording devices selected again (the
// automatic choices when nothing valid is selected), which builds the device lists. The global
// sound object's construction calls it. No device may be open.
void resetSoundDefaults();
