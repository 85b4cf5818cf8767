// soundsettings.cpp - the sound system's keys of the settings file: none are kept yet.
#include "sound/soundsettings.h"

// STAND-IN: the sound system's settings keys (device, volumes, 3D) replace these two.

void loadSoundSettings(CIniFile&) {}

void saveSoundSettings(CIniFile&) {}
