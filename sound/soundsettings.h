// soundsettings.h - the sound system's keys of the settings file (section "Sound").
#pragma once

class CIniFile;

// Read and write the sound device, output format, mute and effect channel settings through an
// accessor bound to the section "Sound". The sound system has no settings to move yet, so both
// leave the variables and the file's Sound section as they are.
void loadSoundSettings(CIniFile& ini);
void saveSoundSettings(CIniFile& ini);
