// soundsettings.cpp - the sound system's keys of the settings file.
#include "sound/soundsettings.h"

#include <cstdio>

#include "foundation/inifile.h"
#include "foundation/strutil.h"
#include "sound/recording.h"
#include "sound/sfx.h"
#include "sound/sounddevices.h"
#include "sound/soundoutput.h"

namespace {

// The index of the device named `name` (ignoring case) among `count` devices described by
// `info`, or -1.
int findDevice(const char* name, int count, void (*info)(int, SoundDeviceInfo*)) {
    // The search stops at the first match, so of two devices with the same name the one with the
    // lower index is chosen.
    for (int i = 0; i < count; ++i) {
        SoundDeviceInfo device;
        info(i, &device);
        if (equalFolded(device.name, name)) return i;
    }
    return -1;
}

void channelKey(char* key, size_t size, int channel, const char* what) {
    // Channel 3 with "Enabled" gives "SfxChannel3Enabled". The longest possible key takes 10 + 11
    // + 7 characters and the terminator, 29 bytes, which fits the 32-byte buffers of both callers.
    std::snprintf(key, size, "SfxChannel%d%s", channel, what);
}

} // namespace

void loadSoundSettings(CIniFile& ini) {
    char name[SOUND_DEVICE_NAME_SIZE] = "";
    ini.getString("DeviceName", name, sizeof name);
    // Closing also stops output, which the rest of the load depends on: setMaxSwSoundLatency and
    // setSoundOutputMode are fatal while output is active.
    closeSoundDevice();
    if (const int found = findDevice(name, getSoundDeviceCount(), getSoundDeviceInfo); found >= 0)
        selectSoundDevice(found);

    // The buffer is reused, so it is emptied to keep the output device's name out of the search
    // among the recording devices.
    name[0] = 0;
    ini.getString("RecordingDeviceName", name, sizeof name);
    closeRecordingDevice();
    if (const int found = findDevice(name, getRecordingDeviceCount(), getRecordingDeviceInfo);
        found >= 0)
        selectRecordingDevice(found);

    // Each setting below follows this pattern: the variable starts with the current value, the
    // settings file may replace it, and the setter applies it with its own checks. A
    // "MaxSwLatency" of 5 thus arrives as 2.0.
    int hwMixing = isHwSoundMixingEnabled();
    iniGetUnsigned(ini, "HwMixingEnabled", hwMixing);
    enableHwSoundMixing(hwMixing);

    float latency = getMaxSwSoundLatency();
    iniGetFloat(ini, "MaxSwLatency", latency);
    setMaxSwSoundLatency(latency);

    int bits = getSoundOutputBits(), channels = getSoundOutputChannels();
    int rate = getSoundOutputRate();
    iniGetUnsigned(ini, "Bits", bits);
    iniGetUnsigned(ini, "Channels", channels);
    iniGetUnsigned(ini, "Hz", rate);
    // The three values go in as one call and stand or fall together: a "Channels" of 12 is
    // refused, and then the new bits and rate are not stored either.
    setSoundOutputMode(bits, channels, rate);

    int muted = soundMuted();
    iniGetUnsigned(ini, "Mute", muted);
    setSoundMuted(muted);

    char key[32];
    for (int n = 0; n < getNumberOfSfxChannels(); ++n) {
        int enabled = isSfxChannelEnabled(n);
        channelKey(key, sizeof key, n, "Enabled");
        iniGetUnsigned(ini, key, enabled);
        enableSfxChannel(n, enabled);
        float vol = getSfxChannelVol(n);
        channelKey(key, sizeof key, n, "Vol");
        iniGetFloat(ini, key, vol);
        setSfxChannelVol(n, vol);
    }
}

void saveSoundSettings(CIniFile& ini) {
    // The empty braces clear the record, so that an empty name is written when the selected index
    // is negative and nothing fills it in.
    SoundDeviceInfo device{};
    if (getSelectedSoundDevice() >= 0) getSoundDeviceInfo(getSelectedSoundDevice(), &device);
    ini.setString("DeviceName", device.name);
    iniSetInt(ini, "Bits", getSoundOutputBits());
    iniSetInt(ini, "Channels", getSoundOutputChannels());
    iniSetInt(ini, "Hz", getSoundOutputRate());
    iniSetInt(ini, "HwMixingEnabled", isHwSoundMixingEnabled());
    iniSetFloat(ini, "MaxSwLatency", getMaxSwSoundLatency());
    iniSetInt(ini, "Mute", soundMuted());
    char key[32];
    for (int n = 0; n < getNumberOfSfxChannels(); ++n) {
        channelKey(key, sizeof key, n, "Enabled");
        iniSetInt(ini, key, isSfxChannelEnabled(n));
        channelKey(key, sizeof key, n, "Vol");
        iniSetFloat(ini, key, getSfxChannelVol(n));
    }
}
