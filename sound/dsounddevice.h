// dsounddevice.h - the DirectSound device: an output device over the host layer's buffer
// services (platform/audio.h). It mixes in software into a looping streaming buffer of 8 blocks
// that the sound thread keeps filled, or, on a device with hardware mixing buffers while hardware
// mixing is enabled, in hardware: every sample a static buffer (device samples 1 to 24), every
// playing sound a duplicate of it with 3D controls (hardware sounds 1 to 30), a 3D listener for
// the ear and the reverb property set for the room.
//
// One device object; all its state is module-level. Every failing host call is reported through
// the sound error report as "DirectSux: Unable to <step>.  (<the code's text>)" and makes the
// operation fail; misuse of device samples and hardware sounds by the sound system is fatal.
// Threads as sound/sounddevice.h says.
#pragma once

#include <cstdint>

#include "sound/sounddevice.h"

constexpr int MAX_DIRECTSOUND_DEVICES = 12; // entries the enumeration records
constexpr int DS_DEVICE_SAMPLES = 24;       // handles 1 to 24
constexpr int DS_HARDWARE_SOUNDS = 30;      // indices 1 to 30
constexpr int DS_STREAM_BLOCKS = 8;
constexpr double DS_HARDWARE_PERIOD = 0.05; // seconds between hardware updates

// Device n of the enumeration (which runs on the first call): name "DirectSound: <name>", kind
// DirectSound, index n, hardware mixing, default and emulated flags. False for n out of range.
bool getDirectSoundDeviceInfo(int n, SoundDeviceInfo* out);
// Closes the device, then opens device n: the device object, the priority level, the primary
// buffer (with 3D control, else without) and, when hardware mixing is enabled and the device
// has hardware buffers, the listener, which makes it mix in hardware. Null on failure.
SoundOutputDevice* createDirectSoundDevice(int n);
// The text of a host result code ("DSERR_ELIFINO: Unknown error status code." for one not in
// the table).
const char* describeDSError(uint32_t code);
// True for 0; otherwise reports "DirectSux: Unable to %s.  (%s)" with the step and the code's
// text and returns false.
bool reportDSError(uint32_t code, const char* step);

// Test support: the next info call enumerates again.
void forgetDirectSoundDevicesForTest();
