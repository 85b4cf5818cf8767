// keyboardclear.cpp - clearKeyboard: drops queued characters, held buttons and held keys.
#include "raster/keyboardclear.h"

#include <cstring>

#include "foundation/clock.h"
#include "foundation/input.h"
#include "foundation/winproc.h"
#include "platform/platform.h"

namespace {

void emptyAndClear() {
    flushKeyQueue();
    clearMouseButtons();
    std::memset(gKeyDown, 0, sizeof gKeyDown);
}

} // namespace

void clearKeyboard() {
    emptyAndClear();
    const uint32_t start = readClock() >> 16;
    while ((readClock() >> 16) == start) {
        flushKeyQueue();
        plat::sleepMilliseconds(0);   // give the rest of the time slice away while waiting
    }
    emptyAndClear();
}
