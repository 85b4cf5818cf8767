// sound.cpp - the global sound object's start and stop.
#include "sound/sound.h"

CSound gSound;

namespace {
void (*sShutdownTestHook)() = nullptr;
}

void setSoundShutdownTestHook(void (*hook)()) { sShutdownTestHook = hook; }

// STAND-IN: the sound effect system, the mixer thread and the output devices replace init and
// shutdown; until then they only mark the system running or stopped.
void CSound::init() {
    mRunning = true;
}

void CSound::shutdown() {
    if (sShutdownTestHook) sShutdownTestHook();
    if (mShuttingDown) return;
    mShuttingDown = true;
    mRunning = false;
    mShuttingDown = false;
}
