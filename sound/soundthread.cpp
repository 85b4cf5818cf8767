// soundthread.cpp - the sound thread's side of the sound system.
#include "sound/soundthread.h"

#include <atomic>
#include <cstdint>

#include "foundation/clock.h"

namespace {
std::atomic<uint32_t> sLastHwClock{0}; // clock ticks of the previous hardware update
}

void noteHwSfxClock() { sLastHwClock.store(readClock()); }
