// keyboardclear.cpp - clearKeyboard: drops queued characters, held buttons and held keys;
// readMenuChoice.
#include "raster/keyboardclear.h"

#include <cstring>

#include "foundation/clock.h"
#include "foundation/input.h"
#include "foundation/winproc.h"
#include "platform/platform.h"

namespace {

constexpr int ESCAPE_CHARACTER = 27;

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

int readMenuChoice() {
    clearKeyboard();
    const int key = getKeyUpper();
    return key == ESCAPE_CHARACTER ? 0 : key;
}
