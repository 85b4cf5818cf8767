// clock.h - the program clock: a 32-bit tick total at 1,179,648 ticks per second.
//
// One second is 18 x 65536 ticks, so a tick difference divided by 18 is a time in 16.16
// seconds, the unit of every frame time in the program. The total wraps at 32 bits; callers
// only ever take differences. readClock is safe from any thread (the sound thread reads it
// too); the other functions belong to the main thread.
#pragma once

#include <cstdint>

constexpr uint32_t CLOCK_TICKS_PER_SECOND = 1179648;   // 18 * 65536

// Starts the clock on the host's high-resolution counter. Without one, the clock falls back to
// the millisecond time and asks for a 1 ms timer period; when that is refused the warning box
// "Unable to set timer" is shown, and Cancel sets the quitting flag.
void initClock();

// The running tick total. Each call converts only the counter time since the previous call
// (the truncated fractions are lost). In the fallback (and before initClock) the value is the
// millisecond time x 1180, wrapping at 32 bits.
uint32_t readClock();

// Ends the 1 ms timer period that the fallback asked for; safe to call at any time, also twice.
void shutdownClock();

// Test support: the host time sources the clock reads. Null members are not allowed.
struct SClockSource {
    uint64_t (*counter)();
    uint64_t (*frequency)();          // counter ticks per second, 0 when there is no counter
    uint32_t (*milliseconds)();
    bool (*beginTimerPeriod)(uint32_t ms);
    void (*endTimerPeriod)(uint32_t ms);
};
// Replaces the host sources (null restores them) and returns the clock to its unstarted state.
void setClockSource(const SClockSource* source);
