// recording.h - the recording device list, its selection, the recording format and recording
// itself: start, read and stop.
//
// The list holds up to 8 waveIn devices, built on the first count (under the sound lock). The
// device records once started; the program reads what it recorded with readRecording, as often
// as it likes (the device keeps about a second). Start, read and stop take the sound lock.
// Selecting while a recording device exists, or changing the format while recording, is fatal.
// Main thread only.
#pragma once

#include <cstdint>

#include "sound/sounddevice.h"

class SoundInputDevice;

constexpr int MAX_RECORDING_DEVICES = 8;

// The number of recording devices, building the list on the first call (it needs no output
// list).
int getRecordingDeviceCount();
// Fatal "getRecordingDeviceInfo - invalid index" outside the list.
void getRecordingDeviceInfo(int index, SoundDeviceInfo* out);
// A negative index: the current selection; one not in the list picks the default (the first
// device of kind 1, else of kind 0, else 0; -1 for an empty list). Fatal
// "selectRecordingDevice - device already open." while a recording device exists.
void selectRecordingDevice(int index);
int getSelectedRecordingDevice();
// Closes the old device, selects again and creates the selected waveIn device: 1 when it
// exists.
int openRecordingDevice();
// Stops recording and closes the device: 0 (the device kept) when it refuses.
int closeRecordingDevice();
int isRecordingDeviceOpen();
int recordingActive();

// The format readRecording delivers (default 8 bits, mono, 11,025 Hz, unsigned); with a device,
// its answer to the format. Fatal "setRecordingFormat - can't do this while recording active!"
// while recording.
int setRecordingFormat(int32_t bits, int32_t channels, int32_t rate, int32_t isSigned);
// Any pointer may be null.
void getRecordingFormat(int32_t* bits, int32_t* channels, int32_t* rate, int32_t* isSigned);
// Sets the format on the device and starts it: 1 when recording (also when it already was), 0
// without a device or when it fails.
int recordingStart();
// Up to `frames` frames of the recording format into dest: the frames delivered (0 when nothing
// new was recorded), -1 when not recording or on failure.
int32_t readRecording(void* dest, int32_t frames);
// 0 when the device refuses to stop (recording goes on).
int recordingStop();

// Test support: the list is built again on the next use; the selection is -1.
void forgetRecordingDevicesForTest();
