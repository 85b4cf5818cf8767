// hosttime.cpp - the high-resolution counter, milliseconds and sleeping.
#include "platform/platform.h"

#include <cerrno>
#include <sched.h>
#include <time.h>

namespace plat {
namespace {

uint64_t monotonicNs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return uint64_t(t.tv_sec) * 1000000000ull + uint64_t(t.tv_nsec);
}

} // namespace

uint64_t counter() { return monotonicNs(); }

uint64_t counterFrequency() { return 1000000000ull; }

// The monotonic clock counts from the host's boot, as the system time in milliseconds of the
// program's design does: two starts of the program read different values.
uint32_t milliseconds() { return uint32_t(monotonicNs() / 1000000ull); }

void sleepMilliseconds(uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

// The host's timers already have millisecond resolution.
bool beginTimerPeriod(uint32_t) { return true; }
void endTimerPeriod(uint32_t) {}

} // namespace plat
