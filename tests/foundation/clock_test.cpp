// clock_test.cpp - the tick clock over a scripted counter, the millisecond fallback and the
// processor probe.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "foundation/clock.h"
#include "foundation/cpuprobe.h"
#include "foundation/winproc.h"
#include "platform/headless.h"
#include "platform/platform.h"

namespace {

// A scripted host: the tests move the counter and the millisecond time by hand.
struct SFakeHost {
    // Static, because the captureless lambdas of FAKE_SOURCE have no object to reach. The values
    // therefore outlive a test, and SetUp has to set them all again.
    static inline uint64_t counter = 0;
    // Zero stands for a host without a counter and makes initClock fall back to millisecond time.
    static inline uint64_t frequency = 0;
    static inline uint32_t milliseconds = 0;
    static inline bool periodGranted = true;
    static inline int periodsBegun = 0;
    static inline int periodsEnded = 0;
};

// A begun period is counted even when it is refused, so the tests can tell "asked for" from
// "granted". Both period functions insist on 1 ms.
const SClockSource FAKE_SOURCE = {
    [] { return SFakeHost::counter; },
    [] { return SFakeHost::frequency; },
    [] { return SFakeHost::milliseconds; },
    [](uint32_t ms) {
        EXPECT_EQ(ms, 1u);
        ++SFakeHost::periodsBegun;
        return SFakeHost::periodGranted;
    },
    [](uint32_t ms) {
        EXPECT_EQ(ms, 1u);
        ++SFakeHost::periodsEnded;
    },
};

class Clock : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts away from zero so that the clock has to remember its starting count: at 1,000,000
        // per second these 1000 counts would otherwise show as 1179 ticks.
        SFakeHost::counter = 1000;
        SFakeHost::frequency = 0;
        SFakeHost::milliseconds = 0;
        SFakeHost::periodGranted = true;
        SFakeHost::periodsBegun = SFakeHost::periodsEnded = 0;
        setClockSource(&FAKE_SOURCE);
        resetWindowProcState();
    }
    void TearDown() override { setClockSource(nullptr); }
};

TEST_F(Clock, CounterTicksAt1179648PerSecond) {
    SFakeHost::frequency = 1000000;
    initClock();
    EXPECT_EQ(readClock(), 0u);
    SFakeHost::counter += 1000000;   // one second
    EXPECT_EQ(readClock(), CLOCK_TICKS_PER_SECOND);
    SFakeHost::counter += 250000;    // a quarter second more
    EXPECT_EQ(readClock(), CLOCK_TICKS_PER_SECOND + CLOCK_TICKS_PER_SECOND / 4);
    // With a working counter no timer period is requested.
    EXPECT_EQ(SFakeHost::periodsBegun, 0);
}

TEST_F(Clock, EachReadTruncatesOnlyItsOwnInterval) {
    // 3 counts at 1,000,000 per second are 3.538944 ticks: each read keeps 3.
    SFakeHost::frequency = 1000000;
    initClock();
    for (int i = 0; i < 10; ++i) {
        SFakeHost::counter += 3;
        readClock();
    }
    // Ten reads keep 3 ticks each. One read over all 30 counts would have given 35, so the
    // fractions are dropped at each read and not carried over.
    EXPECT_EQ(readClock(), 30u);
}

TEST_F(Clock, TotalWrapsAtThirtyTwoBits) {
    SFakeHost::frequency = 1000;
    initClock();
    SFakeHost::counter += 3641000;   // 3641 s is 4,295,008,768 ticks: past 2^32
    // The expected value is computed in 64 bits and then cut to 32, which leaves 131,072 ticks
    // after the wrap.
    EXPECT_EQ(readClock(), uint32_t(3641ull * CLOCK_TICKS_PER_SECOND));
}

TEST_F(Clock, FallbackIsMillisecondsTimes1180AndWraps) {
    initClock();
    EXPECT_EQ(SFakeHost::periodsBegun, 1);
    SFakeHost::milliseconds = 1000;
    EXPECT_EQ(readClock(), 1180000u);
    SFakeHost::milliseconds = 4000000;   // 4,720,000,000 wraps
    // 4,720,000,000 less 2^32 leaves 425,032,704.
    EXPECT_EQ(readClock(), uint32_t(4000000ull * 1180));
    shutdownClock();
    // The second shutdown must not end the period again; the count below stays at 1.
    shutdownClock();
    EXPECT_EQ(SFakeHost::periodsEnded, 1);
    EXPECT_EQ(gQuitting, 0);
}

// Runs headless, so the warning box is answered by the platform code and can be counted. A refused
// period is no failure by itself: only the answer Cancel sets gQuitting.
TEST_F(Clock, RefusedTimerPeriodWarnsAndCancelQuits) {
    setenv("GRIM_HEADLESS", "1", 1);
    ASSERT_TRUE(plat::isHeadless());
    plat::headless::reset();
    SFakeHost::periodGranted = false;

    initClock();   // OK: the program goes on
    EXPECT_EQ(plat::headless::boxCount(), 1);
    EXPECT_STREQ(plat::headless::lastBoxText(), "Unable to set timer");
    EXPECT_EQ(gQuitting, 0);

    plat::headless::setBoxAnswer(plat::eAnswerCancel);
    initClock();
    EXPECT_EQ(gQuitting, 1);
    shutdownClock();
    EXPECT_EQ(SFakeHost::periodsEnded, 0);   // no period was granted
    plat::headless::reset();
}

// Without initClock the counter is ignored although a frequency is set: 2 ms times 1180 gives
// 2360. Shutting down an unstarted clock must not end a period that was never begun.
TEST_F(Clock, UnstartedClockReadsTheMillisecondTime) {
    SFakeHost::frequency = 1000000;
    SFakeHost::milliseconds = 2;
    EXPECT_EQ(readClock(), 2360u);
    shutdownClock();
    EXPECT_EQ(SFakeHost::periodsEnded, 0);
}

TEST(CpuProbe, ReportsMmxAndFillsTheRecord) {
    probeCpu();
    EXPECT_EQ(gCpuHasMmx, 1);
    SCpuInfo info{};
    EXPECT_EQ(getCpuInfo(&info), 1);
    EXPECT_EQ(info.hasMmx, 1);
    EXPECT_EQ(info.family, gCpuFamily);
    EXPECT_EQ(info.hasCpuid, gCpuHasCpuid);
#if defined(__x86_64__)
    EXPECT_EQ(info.hasCpuid, 1);
    EXPECT_GE(info.family, 4);
#endif
    EXPECT_EQ(getCpuInfo(nullptr), 0);
    // Disabling lasts only until the next probe, which sets the flag again; this also restores the
    // global for later tests.
    disableMmx();
    EXPECT_EQ(gCpuHasMmx, 0);
    probeCpu();
    EXPECT_EQ(gCpuHasMmx, 1);
}

} // namespace
