// sound.cpp - the global sound object's construction, start and stop.
#include "sound/sound.h"

#include "sound/sfx.h"
#include "sound/soundoutput.h"

CSound gSound;

namespace {
void (*sShutdownTestHook)() = nullptr;
} // namespace

void setSoundShutdownTestHook(void (*hook)()) { sShutdownTestHook = hook; }

CSound::CSound() {
    setNumberOfSfxChannels(3);
    resetSoundDefaults();
}

void CSound::init() {
    fillSoundList();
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
