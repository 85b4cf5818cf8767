// sound.cpp - the global sound object's start and stop.
#include "sound/sound.h"

CSound gSound;

namespace {
void (*sShutdownTestHook)() = nullptr;
}

void setSoundShutdownTestHook(void (*hook)()) { sShutdownTestHook = hook; }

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
