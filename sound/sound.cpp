// sound.cpp - the global sound object's construction, start and stop.
#include "sound/sound.h"

#include "sound/sfx.h"
#include "sound/soundoutput.h"

CSound gSound;

namespace {
void (*sShutdownTestHook)() = nullptr;
}

void setSoundShutdownTestHook(void (*hook)()) { sShutdownTestHook = hook; }

CSound::CSound() {
    setNumberOfSfxChannels(3);
    resetSoundDefaults();
}

void CSound::init() {
    // STAND-IN: the sound names fill the list of sound files here (every "*.wav", then every
    // "*.mp3" of the sound folder) when it is still empty.
    openSoundDevice();
    if (isHwSoundMixingActive()) setSoundOutputMode(16, 2, 44100);
}

void CSound::shutdown() {
    if (sShutdownTestHook) sShutdownTestHook();
    if (mShuttingDown) return;
    mShuttingDown = true;
    soundShutdown();
    mShuttingDown = false;
}

// STAND-IN: the sound names and the ambience replace these.
SfxHandle CSound::playNonSpatial(const void*, const char*) { return 0; }
void CSound::fadeAmbientVol(float, float) {}
