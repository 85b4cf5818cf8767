// soundlock.cpp - the sound lock over the recursive mutex of the system services.
#include "sound/soundlock.h"

#include <atomic>

#include "foundation/gtfo.h"
#include "foundation/sysservices.h"

namespace {

std::atomic<int32_t> sCount{0};
// The holder: the address of its thread's marker, null while the lock is free. Only the holder
// writes the count and clears the owner.
std::atomic<const void*> sOwner{nullptr};
thread_local const char sThreadMarker = 0;

MutexHandle soundMutex() {
    static const MutexHandle mutex = createMutex();
    if (!mutex) GTFO("lockSound - unable to create mutex object");
    return mutex;
}

void take() {
    sOwner.store(&sThreadMarker);
    const int32_t count = sCount.fetch_add(1) + 1;
    if (count > MAX_SOUND_LOCK_DEPTH && gGtfoActive.load() == 0)
        GTFO("lockSound - lock imbalance?");
}

} // namespace

void lockSound() {
    // The wait fails only for a null handle, which soundMutex never returns.
    waitMutex(soundMutex());
    take();
}

bool lockSoundTimeout(double seconds) {
    if (!waitMutexTimeout(soundMutex(), seconds)) return false;
    take();
    return true;
}

void unlockSound() {
    if (!isSoundLocked()) GTFO("unlockSound - sound was not locked!");
    if (sCount.fetch_sub(1) == 1) sOwner.store(nullptr);
    releaseMutex(soundMutex());
}

bool isSoundLocked() { return sOwner.load() == &sThreadMarker && sCount.load() > 0; }

int32_t soundLockCount() { return sOwner.load() ? sCount.load() : 0; }
