// keyboardclear_test.cpp - clearKeyboard drops queued characters, held buttons and held keys,
// waiting for the clock's next whole tick in between.
#include <gtest/gtest.h>

#include <cstdint>

#include "foundation/clock.h"
#include "foundation/input.h"
#include "foundation/winproc.h"
#include "raster/keyboardclear.h"

namespace {

uint32_t sMilliseconds = 0;
int sReads = 0;

const SClockSource STEPPING_SOURCE = {
    [] { return uint64_t(0); },
    [] { return uint64_t(0); },
    [] {
        ++sReads;
        return sMilliseconds += 10;   // the millisecond time moves on with every read
    },
    [](uint32_t) { return true; },
    [](uint32_t) {},
};

TEST(ClearKeyboard, EmptiesQueueButtonsAndKeysAfterTheNextTick) {
    setClockSource(&STEPPING_SOURCE);
    resetWindowProcState();
    pushKey('a');
    pushKey('b');
    gMouseButtons = 5;
    gKeyDown[28] = 1;
    gKeyDown[KEY_MOUSE_LEFT] = 1;
    gKeyDown[599] = 1;

    clearKeyboard();

    EXPECT_EQ(keyWaiting(), 0);
    EXPECT_EQ(gMouseButtons, 0);
    for (int code = 0; code < KEY_CODE_COUNT; ++code) ASSERT_EQ(gKeyDown[code], 0) << code;
    // A whole tick is 65536 / 1180 = 55.5 ms: at 10 ms per read it takes several reads.
    EXPECT_GE(sReads, 6);
    setClockSource(nullptr);
}

} // namespace
