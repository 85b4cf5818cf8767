// recording.cpp - the recording device list, its selection, the format, and recording.
#include "sound/recording.h"

#include "foundation/gtfo.h"
#include "sound/sounddevices.h"
#include "sound/soundlock.h"
#include "sound/wavedevices.h"

namespace {

// A count of -1 means the list is not built yet, while 0 is a built but empty list. The format
// lives here rather than in the device, so it can be set before a device exists and outlasts a
// close.
struct SRecording {
    SoundDeviceInfo devices[MAX_RECORDING_DEVICES] = {};
    int count = -1;
    int selected = -1;
    int32_t bits = 8, channels = 1, rate = 11025, isSigned = 0;
    SoundInputDevice* device = nullptr;
    int32_t active = 0;
};

constinit SRecording sRec;

// Reads sRec.count directly, so the list must be built first. With a count of -1 or 0 both loops
// are skipped and the result is -1.
int pickDefaultRecordingDevice() {
    for (int32_t kind : {SOUND_DEVICE_DIRECTSOUND, SOUND_DEVICE_WAVE})
        for (int i = 0; i < sRec.count; ++i)
            if (sRec.devices[i].kind == kind) return i;
    return sRec.count > 0 ? 0 : -1;
}

} // namespace

int getRecordingDeviceCount() {
    if (sRec.count >= 0) return sRec.count;
    lockSound();
    unlockSound();
    sRec.count = appendSoundDevices(sRec.devices, 0, MAX_RECORDING_DEVICES, getWavInDeviceInfo);
    return sRec.count;
}

void getRecordingDeviceInfo(int index, SoundDeviceInfo* out) {
    if (index < 0 || index >= getRecordingDeviceCount())
        GTFO("getRecordingDeviceInfo - invalid index");
    *out = sRec.devices[index];
}

void selectRecordingDevice(int index) {
    if (sRec.device) GTFO("selectRecordingDevice - device already open.");
    const int count = getRecordingDeviceCount();
    // A negative index with nothing selected stays -1, fails the range check below and so ends at
    // the default.
    if (index < 0) index = sRec.selected;
    sRec.selected = index >= 0 && index < count ? index : pickDefaultRecordingDevice();
}

int getSelectedRecordingDevice() { return sRec.selected; }

int openRecordingDevice() {
    // Closing comes first because selectRecordingDevice is fatal while a device exists.
    if (!closeRecordingDevice()) return 0;
    selectRecordingDevice(-1);
    // The selection may be a DirectSound entry, which the default even prefers; recording opens
    // wave devices only, so that case returns 0.
    if (sRec.selected < 0 || sRec.devices[sRec.selected].kind != SOUND_DEVICE_WAVE) return 0;
    sRec.device = createWavInDevice(sRec.devices[sRec.selected].index);
    return sRec.device ? 1 : 0;
}

int closeRecordingDevice() {
    if (!recordingStop()) return 0;
    if (!sRec.device) return 1;
    // On refusal the pointer is kept, so the device still counts as open and the close can be
    // tried again.
    if (!sRec.device->close()) return 0;
    sRec.device = nullptr;
    return 1;
}

int isRecordingDeviceOpen() { return sRec.device ? 1 : 0; }

int recordingActive() { return sRec.active; }

int setRecordingFormat(int32_t bits, int32_t channels, int32_t rate, int32_t isSigned) {
    if (sRec.active) GTFO("setRecordingFormat - can't do this while recording active!");
    // The format is stored before the device is asked and stays stored if the device refuses it;
    // recordingStart then offers it again.
    sRec.bits = bits;
    sRec.channels = channels;
    sRec.rate = rate;
    sRec.isSigned = isSigned ? 1 : 0;
    if (!sRec.device) return 1;
    return sRec.device->setMode(bits, channels, rate, sRec.isSigned) ? 1 : 0;
}

void getRecordingFormat(int32_t* bits, int32_t* channels, int32_t* rate, int32_t* isSigned) {
    if (bits) *bits = sRec.bits;
    if (channels) *channels = sRec.channels;
    if (rate) *rate = sRec.rate;
    if (isSigned) *isSigned = sRec.isSigned;
}

int recordingStart() {
    if (!sRec.device) return 0;
    if (sRec.active) return 1;
    lockSound();
    // The mode is set again here because the device may have been opened after the format was
    // chosen. A refused mode skips start().
    const bool started = sRec.device->setMode(sRec.bits, sRec.channels, sRec.rate, sRec.isSigned) &&
                         sRec.device->start();
    if (started) sRec.active = 1;
    unlockSound();
    return started ? 1 : 0;
}

int32_t readRecording(void* dest, int32_t frames) {
    if (!sRec.active || !sRec.device) return -1;
    lockSound();
    const int32_t delivered = sRec.device->poll(dest, frames);
    unlockSound();
    return delivered;
}

int recordingStop() {
    lockSound();
    // On refusal active stays set, so readRecording goes on working and closeRecordingDevice fails
    // too.
    if (sRec.device && !sRec.device->stop()) {
        unlockSound();
        return 0;
    }
    sRec.active = 0;
    unlockSound();
    return 1;
}

void forgetRecordingDevicesForTest() {
    sRec.count = -1;
    sRec.selected = -1;
}
