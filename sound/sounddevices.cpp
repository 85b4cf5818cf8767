// sounddevices.cpp - the output device list, its selection and the automatic choice.
#include "sound/sounddevices.h"

#include <cstdio>
#include <cstring>

#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "sound/dsounddevice.h"
#include "sound/recording.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "sound/wavedevices.h"

namespace {

// The module's one shared state. A count of 0 is a finished, empty list and is not built again;
// only a negative count makes the next query enumerate.
struct SDeviceList {
    SoundDeviceInfo devices[MAX_SOUND_DEVICES] = {};
    int count = -1; // -1 until the list is built
    int selected = -1;
    int32_t hwMixingEnabled = 1;
};

constinit SDeviceList sList;

} // namespace

int getSoundDeviceCount() {
    if (sList.count >= 0) return sList.count;
    lockSound();
    unlockSound();
    const int waveOut =
        appendSoundDevices(sList.devices, 0, MAX_SOUND_DEVICES, getWavOutDeviceInfo);
    // Continues where the waveOut records end: with 3 of them the first DirectSound record lands
    // at index 3. If waveOut already fills all 8 places, no DirectSound device is asked for.
    sList.count =
        appendSoundDevices(sList.devices, waveOut, MAX_SOUND_DEVICES, getDirectSoundDeviceInfo);
    return sList.count;
}

void getSoundDeviceInfo(int index, SoundDeviceInfo* out) {
    if (index < 0 || index >= getSoundDeviceCount()) GTFO("getSoundDeviceInfo - invalid index");
    *out = sList.devices[index];
}

int pickDefaultSoundDevice(const SoundDeviceInfo* devices, int count) {
    if (count < 1) return -1;
    const auto first = [&](auto test) {
        for (int i = 0; i < count; ++i)
            if (test(devices[i])) return i;
        return -1;
    };
    // Ordered by preference; each test scans the whole list before the next one is tried, so list
    // order only breaks ties within a test. For a waveOut device, an emulated default DirectSound
    // device and a plain DirectSound device, the first two tests find nothing and the third picks
    // index 2.
    bool (*const steps[])(const SoundDeviceInfo&) = {
        [](const SoundDeviceInfo& d) { return d.hwMixing != 0; },
        [](const SoundDeviceInfo& d) {
            return d.kind == SOUND_DEVICE_DIRECTSOUND && d.isDefault && !d.emulated;
        },
        [](const SoundDeviceInfo& d) { return d.kind == SOUND_DEVICE_DIRECTSOUND && !d.emulated; },
        [](const SoundDeviceInfo& d) { return d.kind == SOUND_DEVICE_WAVE; },
    };
    for (const auto step : steps)
        if (const int found = first(step); found >= 0) return found;
    // Reached, for example, when the list holds only emulated DirectSound devices that do not mix
    // in hardware.
    return 0;
}

void selectSoundDevice(int index) {
    if (soundDevice()) GTFO("selectSoundDevice - device already open.");
    // Counting comes first because it fills the records that the automatic choice reads.
    const int count = getSoundDeviceCount();
    // With nothing selected yet the index stays -1 and falls through to the automatic choice.
    if (index < 0) index = sList.selected;
    sList.selected =
        index >= 0 && index < count ? index : pickDefaultSoundDevice(sList.devices, count);
}

int getSelectedSoundDevice() { return sList.selected; }

SoundOutputDevice* createSelectedSoundDevice() {
    if (sList.selected < 0 || sList.selected >= getSoundDeviceCount()) return nullptr;
    const SoundDeviceInfo& info = sList.devices[sList.selected];
    // The factories take the device's number within its kind, not its position in the list.
    return info.kind == SOUND_DEVICE_DIRECTSOUND ? createDirectSoundDevice(info.index)
                                                 : createWavOutDevice(info.index);
}

void enableHwSoundMixing(int on) {
    if (soundDevice()) GTFO("enableHwSoundMixing - Can't do this while the device is open.");
    sList.hwMixingEnabled = on;
}

int isHwSoundMixingEnabled() { return sList.hwMixingEnabled; }

void composeDeviceName(char* out, const char* pattern, const char* name) {
    const char* slot = std::strstr(pattern, "%s");
    if (!slot) {
        std::snprintf(out, SOUND_DEVICE_NAME_SIZE, "%s%s", pattern, name);
        return;
    }
    // The pattern is printed as data, never used as a format, so other percent signs in it stay
    // plain text. "WavIn: %s!" with "Mic" prints 7 characters, the name, then "!".
    std::snprintf(out, SOUND_DEVICE_NAME_SIZE, "%.*s%s%s", int(slot - pattern), pattern, name,
                  slot + 2);
}

int appendSoundDevices(SoundDeviceInfo* list, int count, int max,
                       bool (*info)(int n, SoundDeviceInfo* out)) {
    // The room test runs before the callback, so no record is written past the list. A refused
    // record is not counted.
    for (int n = 0; count < max && info(n, &list[count]); ++n) ++count;
    return count;
}

void describeWaveDevice(SoundDeviceInfo* out, const char* pattern, const char* name, int id) {
    composeDeviceName(out->name, pattern, name);
    out->kind = SOUND_DEVICE_WAVE;
    out->index = id;
    out->hwMixing = 0;
    out->reserved = 0;
    out->isDefault = 0;
    out->emulated = 0;
}

void copyDeviceName(char* out, const char* name) { copyString(out, SOUND_DEVICE_NAME_SIZE, name); }

// The hardware mixing switch keeps its value.
void forgetSoundDevicesForTest() {
    sList.count = -1;
    sList.selected = -1;
    forgetDirectSoundDevicesForTest();
    forgetRecordingDevicesForTest();
}
