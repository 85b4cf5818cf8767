// sound.cpp - the global sound object's construction, start and stop.
#include "sound/sound.h"

#include "sound/sfx.h"
#include "sound/soundoutput.h"

CSound gSound;

namespace {
void (*sShutdownTestHook)() = nullptr;
SfxHandle (*sPlayAtTestHook)(const void*, const char*, const CVector&) = nullptr;
} // namespace

void setSoundShutdownTestHook(void (*hook)()) { sShutdownTestHook = hook; }

void setSoundPlayAtTestHook(SfxHandle (*hook)(const void*, const char*, const CVector&)) {
    sPlayAtTestHook = hook;
}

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

// STAND-IN: the sound names replace this.
SfxHandle CSound::playNonSpatial(const void*, const char*) { return 0; }

// STAND-IN: the sound names and effects replace this (no sound plays, handle 0).
SfxHandle CSound::playAt(const void* userData, const char* sound, const CVector& position) {
    return sPlayAtTestHook ? sPlayAtTestHook(userData, sound, position) : 0;
}

int CSound::isPlaying(SfxHandle handle) { return isSfxPlaying(handle); }

void CSound::kill(SfxHandle handle) { killSfx(handle); }
