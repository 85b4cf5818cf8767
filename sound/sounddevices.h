// sounddevices.h - the output device list and its selection: up to 8 devices, the waveOut
// devices first, then the DirectSound ones; the automatic choice; whether a DirectSound device
// may mix in hardware.
//
// The list is built on the first count (under the sound lock) and kept for the run. The
// selection survives closing the device; selecting while a device is open, or switching
// hardware mixing then, is fatal. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sound/sounddevice.h"

class SoundOutputDevice;

constexpr int MAX_SOUND_DEVICES = 8;

// The number of output devices, building the list on the first call.
int getSoundDeviceCount();
// A copy of record `index`; fatal "getSoundDeviceInfo - invalid index" outside the list.
void getSoundDeviceInfo(int index, SoundDeviceInfo* out);
// Selects device `index` (a negative index: the current selection); an index that is not in
// the list makes pickDefaultSoundDevice choose. Fatal "selectSoundDevice - device already open."
// while a device is open.
void selectSoundDevice(int index);
// The selected device, -1 for none.
int getSelectedSoundDevice();
// The automatic choice over a list: the first device that mixes in hardware, else the first
// DirectSound device that is the default and not emulated, else the first DirectSound device
// that is not emulated, else the first waveOut device, else device 0 (-1 for an empty list).
int pickDefaultSoundDevice(const SoundDeviceInfo* devices, int count);
// Creates the selected record's device (the waveOut or the DirectSound device of its index);
// null for none.
SoundOutputDevice* createSelectedSoundDevice();

// Whether a DirectSound device with hardware buffers mixes in hardware (default on). Fatal
// "enableHwSoundMixing - Can't do this while the device is open." while a device is open.
void enableHwSoundMixing(int on);
int isHwSoundMixingEnabled();

// A device's display name: `pattern` (a prefix from the message table, which may hold one "%s"
// where the name goes; without one the name follows it) with the host's name, cut to
// SOUND_DEVICE_NAME_SIZE - 1 characters.
void composeDeviceName(char* out, const char* pattern, const char* name);
// Appends the records info(0), info(1), ... to the `count` records of a list of at most `max`,
// up to the first info that answers false; returns the new count.
int appendSoundDevices(SoundDeviceInfo* list, int count, int max,
                       bool (*info)(int n, SoundDeviceInfo* out));
// A waveOut or waveIn device's record: its composed name, kind wave and index `id`.
void describeWaveDevice(SoundDeviceInfo* out, const char* pattern, const char* name, int id);
// The host's name of a device, cut to SOUND_DEVICE_NAME_SIZE - 1 characters.
void copyDeviceName(char* out, const char* name);

// Test support: the output and recording lists are built again on their next use (both
// selections -1, the DirectSound enumeration forgotten). No device may be open.
void forgetSoundDevicesForTest();
