// soundsettings.cpp - the sound system's keys of the settings file: none are kept yet.
#include "sound/soundsettings.h"

void loadSoundSettings(CIniFile&) {}

void saveSoundSettings(CIniFile&) {}
