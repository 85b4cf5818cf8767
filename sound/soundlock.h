// soundlock.h - the sound lock: one recursive mutex with a nesting count that guards the effect
// slots, the sample records, the mix state and the output device between the main thread and
// the sound thread.
//
// The lock records the thread that holds it, so that "must be locked" tests ask whether the
// calling thread holds it (a count alone would let a main-thread call pass while the sound
// thread holds the lock). Functions that need the lock test isSoundLocked and stop fatally
// otherwise; they never take it themselves. Thread-safe.
#pragma once

#include <cstdint>

constexpr int32_t MAX_SOUND_LOCK_DEPTH = 99; // nested holds allowed on one thread

// Creates the mutex on first use (fatal "lockSound - unable to create mutex object" when the
// host refuses), waits for it without a time limit and adds one to the count; a count above 99
// is fatal ("lockSound - lock imbalance?"), except while a fatal report runs, whose sound
// shutdown must still get through.
void lockSound();
// Fatal "unlockSound - sound was not locked!" unless the calling thread holds the lock; subtracts
// one from the count and releases the mutex once.
void unlockSound();
// As lockSound, but waits at most `seconds` for the mutex: true when the lock was taken (the
// sound thread's pass, which skips itself otherwise).
bool lockSoundTimeout(double seconds);
// True when the calling thread holds the lock.
bool isSoundLocked();
// The number of nested holds of the thread that holds the lock (0 when free).
int32_t soundLockCount();
