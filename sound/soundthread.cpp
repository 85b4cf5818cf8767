// soundthread.cpp - the sound thread, its pass, the stream refill and the hardware sounds'
// update.
#include "sound/soundthread.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "foundation/clock.h"
#include "foundation/gtfo.h"
#include "foundation/sysservices.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "sound/sounddevice.h"
#include "sound/sounderror.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"

namespace {

// The thread's state: its period, the flag it sets while it runs and the flag that asks it to
// stop, and the clock reading of the previous hardware update.
struct SSoundThread {
    std::atomic<double> period{MIN_SOUND_THREAD_PERIOD};
    std::atomic<bool> running{false};
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> lastHwClock{0};
};

constinit SSoundThread sThread;
// Set on the sound thread only: a thread cannot wait for itself to stop.
thread_local bool sOnSoundThread = false;

constexpr int STOP_WAITS = 100; // sleeps of STOP_WAIT seconds
constexpr double STOP_WAIT = 0.01;
constexpr double MAX_HW_STEP = 0.25; // seconds one hardware update may advance
constexpr int THREAD_PRIORITY_HIGHEST = 3;

void soundThreadBody(void*) {
    sOnSoundThread = true;
    sThread.running.store(true);
    while (!sThread.stop.load()) {
        soundThreadPoll();
        if (!sThread.stop.load()) sleepSeconds(sThread.period.load());
    }
    sThread.running.store(false);
}

} // namespace

int startSoundThread(double period) {
    if (!killSoundThread()) return 0;
    sThread.period.store(std::max(period, MIN_SOUND_THREAD_PERIOD));
    sThread.running.store(false);
    sThread.stop.store(false);
    ThreadHandle thread = createThread(soundThreadBody, nullptr);
    if (!thread) return 0;
    // A refusal is logged once by the platform layer; the thread runs on at the priority it has.
    setThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
    for (int i = 0; i < STOP_WAITS && !sThread.running.load(); ++i) sleepSeconds(STOP_WAIT);
    return sThread.running.load() ? 1 : 0;
}

int killSoundThread() {
    sThread.stop.store(true);
    if (sOnSoundThread) return 1;
    for (int i = 0; i < STOP_WAITS && sThread.running.load(); ++i) sleepSeconds(STOP_WAIT);
    if (!sThread.running.load()) return 1;
    logSoundError("killSoundThread - failed!\n");
    return 0;
}

double getSoundThreadPeriod() { return sThread.period.load(); }

void soundThreadPoll() {
    SoundOutputDevice* device = soundDevice();
    if (!device) return;
    if (!lockSoundTimeout(3.0 * sThread.period.load())) return;
    // The device may have closed while the pass waited.
    if ((device = soundDevice())) {
        device->poll();
        refreshStreams(0);
    }
    unlockSound();
}

void refreshStreams(int flag) {
    const double minSeconds = flag ? STREAM_BUFFER_SECONDS - 0.2 : STREAM_BUFFER_SECONDS - 0.3;
    const double targetSeconds = flag ? STREAM_BUFFER_SECONDS : STREAM_BUFFER_SECONDS - 0.1;
    lockSound();
    for (SfxSample& sample : gSfxSamples) sample.pollStream(minSeconds, targetSeconds);
    unlockSound();
}

void noteHwSfxClock() { sThread.lastHwClock.store(readClock()); }

void pollHwSfx() {
    if (!isSoundLocked()) GTFO("pollHwSfx - must be locked!");
    updateEarPositions();
    const uint32_t now = readClock();
    const uint32_t elapsed = now - sThread.lastHwClock.exchange(now);
    double step = 0.0;
    if (isHwSoundMixingActive())
        step = std::clamp(double(elapsed) / CLOCK_TICKS_PER_SECOND, 0.0, MAX_HW_STEP);
    for (SfxSlot& slot : gSfxSlots)
        if (slot.compute(step)) slot.pollHwHandle();
}

void SfxSlot::pollHwHandle() {
    if (!hwSfx) return;
    SoundOutputDevice* device = soundDevice();
    if (!device) {
        kill();
        return;
    }
    if (!sample) GTFO("SfxSlot::pollHwHandle - no sample?");
    if (device->isSfxAlive(*this)) {
        int32_t mask = 0;
        if (!(options.flags & SFX_NON_SPATIAL)) {
            if (options.posMode != SFX_BY_VALUE) mask |= SFX_OPT_POS;
            if (options.velMode != SFX_BY_VALUE) mask |= SFX_OPT_VEL;
        }
        if (mask && !device->setSfxOpt(*this, mask)) {
            logSoundError("Error setting hw sfx %d options (sample %s), killing.\n", hwSfx,
                          sample->name);
            kill();
        }
        return;
    }
    if (sample->getLoopKind() != SAMPLE_PLAYS_ONCE)
        logSoundError("Killing looped sfx %s, which died??\n", sample->name);
    kill();
}
