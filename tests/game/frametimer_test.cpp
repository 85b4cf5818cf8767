// frametimer_test.cpp - the game's frame timer: the step from the frame's start in 16.16 seconds,
// clamped to 0 .. 0.25 s, scaled by the time factor, in both frame times, each frame starting
// where the last one ended.
#include <gtest/gtest.h>

#include "foundation/clock.h"
#include "foundation/frametime.h"
#include "game/game.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

uint64_t sTicks = 0;
const SClockSource TICKS = {[] { return sTicks; }, [] { return uint64_t(CLOCK_TICKS_PER_SECOND); },
                            [] { return uint32_t(0); }, [](uint32_t) { return true; },
                            [](uint32_t) {}};

TEST(FrameTimer, StepsAreClampedScaledAndFollowEachOther) {
    setClockSource(&TICKS);
    sTicks = 1000;
    initClock();
    CGame game;
    game.startFrameTimer();
    const struct {
        int64_t advance; // ticks since the last read
        float speed;
        int32_t step; // 16.16 seconds
    } cases[] = {
        {int64_t(CLOCK_TICKS_PER_SECOND / 10), 1.0f, 6553}, // 117964 ticks / 18
        {int64_t(CLOCK_TICKS_PER_SECOND), 1.0f, 0x4000},    // a whole second is cut to 0.25 s
        {18 * 1000, 2.0f, 2000},                            // twice as fast
        {0, 1.0f, 0},
        {int64_t(CLOCK_TICKS_PER_SECOND) * 2 / 5, 0.5f, 0x2000}, // 0.4 s: 0.25 s x the time factor
        {-18 * 1000, 1.0f, 0},                                   // a clock going backwards
        {18 * 1000, 1.0f, 1000},                                 // ... and on from where it went
    };
    for (const auto& c : cases) {
        sTicks = uint64_t(int64_t(sTicks) + c.advance);
        game.timeFactor = c.speed;
        game.updateFrameTime();
        EXPECT_EQ(gFrameTime, c.step) << c.advance;
        EXPECT_FLOAT_EQ(game.getFrameTime(), float(c.step) / 65536.0f) << c.advance;
    }
    setClockSource(nullptr);
}

} // namespace
