// clock.cpp - the tick clock over the host's high-resolution counter or its millisecond time.
#include "foundation/clock.h"

#include <mutex>

#include "foundation/winproc.h"
#include "platform/platform.h"

namespace {

const SClockSource HOST_SOURCE = {plat::counter, plat::counterFrequency, plat::milliseconds,
                                  plat::beginTimerPeriod, plat::endTimerPeriod};

enum EClockState { eClockUnstarted, eClockCounter, eClockFallback };

const SClockSource* sSource = &HOST_SOURCE;
EClockState sState = eClockUnstarted;
double sFrequency = 0.0;          // counter ticks per second
uint64_t sPreviousCounter = 0;
uint32_t sTotal = 0;              // running tick total, wraps
bool sTimerPeriodBegun = false;
// Guards the running total: each reading moves it on, and two threads read the clock.
std::mutex sClockMutex;

uint32_t fallbackTicks() {
    // 1180 per millisecond (not 1179.648): the product wraps at 32 bits.
    return sSource->milliseconds() * 1180u;
}

} // namespace

void initClock() {
    uint64_t frequency = sSource->frequency();
    if (frequency != 0) {
        std::lock_guard<std::mutex> guard(sClockMutex);
        sFrequency = double(frequency);
        sPreviousCounter = sSource->counter();
        sState = eClockCounter;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(sClockMutex);
        sState = eClockFallback;
    }
    sTimerPeriodBegun = sSource->beginTimerPeriod(1);
    if (!sTimerPeriodBegun) {
        int answer = plat::messageBox("Unable to set timer", "Grimholt Editor",
                                      plat::eBoxOkCancel | plat::eBoxWarning);
        if (answer == plat::eAnswerCancel) gQuitting = 1;
    }
}

uint32_t readClock() {
    std::lock_guard<std::mutex> guard(sClockMutex);
    if (sState != eClockCounter) return fallbackTicks();
    uint64_t now = sSource->counter();
    double seconds = double(now - sPreviousCounter) / sFrequency;
    // Truncated toward zero; a gap longer than the 64-bit range cannot happen, and the 32-bit
    // total wraps by design.
    uint64_t ticks = uint64_t(seconds * 65536.0 * 18.0);
    sTotal += uint32_t(ticks);
    sPreviousCounter = now;
    return sTotal;
}

void shutdownClock() {
    if (!sTimerPeriodBegun) return;
    sSource->endTimerPeriod(1);
    sTimerPeriodBegun = false;
}

void setClockSource(const SClockSource* source) {
    std::lock_guard<std::mutex> guard(sClockMutex);
    sSource = source ? source : &HOST_SOURCE;
    sState = eClockUnstarted;
    sFrequency = 0.0;
    sPreviousCounter = 0;
    sTotal = 0;
    sTimerPeriodBegun = false;
}
