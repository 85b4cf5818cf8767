// soundsettings.h - the sound system's keys of the settings file (section "Sound").
//
// Read, in this order: "DeviceName" (the output device is closed; the first device of the list
// whose name equals it, ignoring case, is selected, else the selection stays),
// "RecordingDeviceName" (likewise for the recording device), "HwMixingEnabled", "MaxSwLatency"
// (clamped to 0.05 .. 2.0), "Bits", "Channels", "Hz", "Mute", then for each effect channel n
// the settings file keeps "SfxChannel<n>Enabled" and "SfxChannel<n>Vol". A missing key keeps the
// current value. Written: "DeviceName" (empty when nothing is selected), "Bits", "Channels",
// "Hz", "HwMixingEnabled", "MaxSwLatency", "Mute" and the channel keys; "RecordingDeviceName" is
// never written. Main thread.
#pragma once

class CIniFile;

// The accessor arrives bound to the section "Sound".
void loadSoundSettings(CIniFile& ini);
void saveSoundSettings(CIniFile& ini);
