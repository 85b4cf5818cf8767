// soundthread_test.cpp - the sound thread (its period, start, stop, skipped passes, refused
// priorities, a fatal report inside a pass), a run with the thread mixing while the main thread
// plays, and the hardware sounds' update.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "foundation/clock.h"
#include "foundation/sysservices.h"
#include "platform/platform.h"
#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "sound/soundthread.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"

using testing::HasSubstr;
using namespace soundtest;

namespace {

// Runs the sound thread and the hardware sounds' update against test devices. Some tests let the
// thread poll by itself and wait for the device's poll count to move. Others call pollHwSfx or
// soundThreadPoll directly, so that each pass falls at a known moment. The poll count is shared
// with the thread and is read under the sound lock, which also holds passes off while a test looks
// at it.
class SoundThreadTest : public CSoundTest {
protected:
    // The thread is killed here too because a test may start one without a device. The priority
    // refusal and the clock source are global settings that would otherwise carry over into the
    // next test.
    void TearDown() override {
        CSoundTest::TearDown();
        killSoundThread();
        plat::setPriorityRefusalForTest(false);
        setClockSource(nullptr);
    }
    // The device's poll count, read under the lock.
    int polls() {
        lockSound();
        const int n = mSoftware.polls;
        unlockSound();
        return n;
    }
    // Waits up to two seconds for the device's poll count to pass `count`.
    bool waitForPolls(int count) {
        // 200 tries, 10 ms apart. The lock is free between tries, so passes can run; a caller that
        // held it would stop the very polls it waits for.
        for (int i = 0; i < 200; ++i) {
            // Strictly greater: waitForPolls(1) needs a second poll.
            if (polls() > count) return true;
            sleepSeconds(0.01);
        }
        return false;
    }
    void startThreaded(double period) {
        // Set before the start, so the device already has its period when output begins.
        mSoftware.threadPeriod = period;
        startSoftware();
    }
};

// A clock the test moves: a counter of microseconds.
std::atomic<uint64_t> sMicroseconds{0};
// The second function gives the counter's frequency, 1,000,000 per second, so adding 250000 to
// sMicroseconds moves the clock by a quarter second.
const SClockSource FAKE_CLOCK = {
    [] { return sMicroseconds.load(); }, []() -> uint64_t { return 1000000; },
    []() -> uint32_t { return 0; }, [](uint32_t) { return true; }, [](uint32_t) {}};

// The hardware-path tests, on the memory device and through the DirectSound device.
class SoundThreadHardwareTest : public SoundThreadTest,
                                public testing::WithParamInterface<EHardware> {};

INSTANTIATE_TEST_SUITE_P(Devices, SoundThreadHardwareTest,
                         testing::Values(eMemoryHardware, eDirectSoundHardware),
                         [](const testing::TestParamInfo<EHardware>& info) {
                             // The device's name becomes the test's suffix; gtest needs it to be
                             // unique and free of punctuation.
                             return std::string(hardwareName(info.param));
                         });

} // namespace

TEST_F(SoundThreadTest, PeriodHasAFloorAndKillingNoThreadSucceedsAtOnce) {
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(killSoundThread(), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    // One millisecond is below the floor, so the period read back is the minimum.
    ASSERT_EQ(startSoundThread(0.001), 1);
    EXPECT_EQ(getSoundThreadPeriod(), MIN_SOUND_THREAD_PERIOD);
    EXPECT_EQ(killSoundThread(), 1);
    EXPECT_EQ(killSoundThread(), 1);
    EXPECT_EQ(consoleLog(), "");
}

TEST_F(SoundThreadTest, APassWaitingForTheLockIsSkippedSilently) {
    startThreaded(0.01);
    ASSERT_TRUE(waitForPolls(1));
    lockSound();
    // The field is read directly here because the test already holds the lock.
    const int held = mSoftware.polls;
    sleepSeconds(0.1); // ten periods
    EXPECT_EQ(mSoftware.polls, held);
    unlockSound();
    // The count moves again after the unlock, so the thread skipped its passes and did not end.
    EXPECT_TRUE(waitForPolls(held));
    EXPECT_EQ(consoleLog(), "");
}

TEST_F(SoundThreadTest, ASecondStartStopsTheFirstThread) {
    startThreaded(0.005);
    ASSERT_TRUE(waitForPolls(1));
    ASSERT_EQ(startSoundThread(0.005), 1);
    lockSound();
    // Cleared in the same locked section that reads the count, so no pass falls between the two
    // and a poll made before the restart leaves no entry.
    mSoftware.pollThreads.clear();
    const int now = mSoftware.polls;
    unlockSound();
    ASSERT_TRUE(waitForPolls(now + 5));
    lockSound();
    EXPECT_EQ(mSoftware.pollThreads.size(), 1u); // only the new thread polls
    unlockSound();
}

TEST_F(SoundThreadTest, ARefusedPriorityLeavesTheThreadRunning) {
    // Must precede the start, when the thread's priority is requested.
    plat::setPriorityRefusalForTest(true);
    startThreaded(0.005);
    EXPECT_TRUE(waitForPolls(3));
    EXPECT_EQ(soundActive(), 1);
}

TEST_F(SoundThreadTest, MainThreadPlaysWhileTheThreadMixes) {
    writeSound("short.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 3000)));
    writeSound("loop.wav", makeWav(8, 2, 11025, rampPcm(8, 2, 500)));
    writeSound("loop.klp", "1");
    writeWavOfSize("long.wav", 2100000);
    mSoftware.pullFrames = 512;
    startThreaded(0.004);
    // The fixed seed repeats the sequence of choices, though not how the calls interleave with the
    // passes.
    std::mt19937 rng(7);
    float tracked[3] = {0, 0, 0};
    // The last file is never written, so some starts return 0 and the calls below also run with a
    // null handle.
    const char* const names[] = {"short.wav", "loop.wav", "long.wav", "missing.wav"};
    // Two seconds, and longer (at most 30) while a slow build (ThreadSanitizer) has not yet
    // started and mixed enough.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    const auto latest = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int started = 0;
    for (auto now = std::chrono::steady_clock::now();
         now < end || ((started <= 50 || polls() <= 50) && now < latest);
         now = std::chrono::steady_clock::now()) {
        setNextSfxChannel(int(rng() % 4));
        setNextSfxFreq(0.5f + float(rng() % 30) / 10.0f);
        const char* name = names[rng() % 4];
        const SfxHandle h =
            rng() % 2 ? startSfxAtPtr(name, tracked) : startSfxAt(name, float(rng() % 200), 0, 0);
        // Counts only real handles; a missing sound adds nothing.
        started += h != 0;
        tracked[0] = float(int(rng() % 400) - 200);
        setSfxVol(h, float(rng() % 100) / 50.0f);
        // This and the next call reach sounds started in earlier rounds, which the thread may be
        // mixing already.
        setSfxFreq(firstSfxHandle(), 1.3f);
        setSfxPos(nextSfxHandle(firstSfxHandle()), 5, 5, 5);
        if (rng() % 3 == 0) fadeSfx(h, 0.0f, 0.05f, 1);
        if (rng() % 4 == 0) killSfx(firstSfxHandle());
        if (rng() % 10 == 0) enableSfxChannel(3, int(rng() % 2));
        if (rng() % 10 == 0) setSfxChannelVol(2, float(rng() % 10) / 10.0f);
        if (rng() % 10 == 0) setListenerPos(float(rng() % 50), 0, 0);
        if (rng() % 20 == 0) freeSampleByName("short.wav", int(rng() % 2));
        if (rng() % 20 == 0) preloadSample("loop.wav");
        // A handle's low six bits select its slot, so there are at most 64. Clearing above 40
        // leaves room for new sounds to start.
        if (countPlayingSfx() > 40) killAllSfx();
        sleepSeconds(0.001);
    }
    EXPECT_GT(started, 50);
    EXPECT_GT(polls(), 50);
    // Output stops while the tracked position is still in scope, since sounds started by pointer
    // refer to it.
    EXPECT_EQ(soundStop(), 1);
    EXPECT_FALSE(mSoftware.running);
}

TEST_F(SoundThreadTest, AFatalReportInsideAPassEndsTheProgram) {
    writeSound("v.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 4000)));
    // The statement runs in a child process, which does not inherit running threads, so the device
    // and its thread are started inside it.
    EXPECT_EXIT(
        {
            mSoftware.threadPeriod = 0.005;
            mSoftware.pullFrames = 256;
            adoptSoundDevice(&mSoftware);
            soundStart();
            // A broken invariant: the buffer shrinks under the read position.
            lockSound();
            const SfxHandle h = startSfx("v.wav");
            gSfxSlots[h & 63].sample->allocLength = 10;
            gSfxSlots[h & 63].bufPos = gSfxSlots[h & 63].options.startPos = 50.0;
            unlockSound();
            sleepSeconds(10.0);
        },
        testing::ExitedWithCode(1), "SfxSlot::updatePlaybackPos - stepped too much");
    // The child wrote this file before it exited; the parent reads it afterwards.
    EXPECT_THAT(testhome::readFile("gtfo.txt"),
                HasSubstr("Msg: SfxSlot::updatePlaybackPos - stepped too much"));
}

TEST_P(SoundThreadHardwareTest, HardwareUpdatesAdvanceFadesByTheClockAtMostAQuarterSecond) {
    writeSound("v.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 4000)));
    // Installed before initClock, so the clock starts from the test's counter.
    setClockSource(&FAKE_CLOCK);
    initClock();
    // Without hardware mixing no time passes for the sounds.
    startSoftware();
    SfxHandle h = startSfx("v.wav");
    fadeSfx(h, 0.0f, 1.0f, 0);
    sMicroseconds += 1000000;
    // pollHwSfx ends the program when the caller does not hold the lock.
    lockSound();
    pollHwSfx();
    EXPECT_EQ(gSfxSlots[h & 63].options.vol, 1.0f);
    unlockSound();
    closeSoundDevice();
    startHardware(GetParam());
    h = startSfx("v.wav");
    fadeSfx(h, 0.0f, 1.0f, 0);
    sMicroseconds += 1000000; // a one-second pause
    lockSound();
    pollHwSfx();
    // The fade loses 1.0 of volume per second. The one-second pause counts as 0.25 s, giving 0.75;
    // the next 0.1 s gives 0.65, and the 0.25 s after that 0.4.
    EXPECT_FLOAT_EQ(gSfxSlots[h & 63].options.vol, 0.75f);
    sMicroseconds += 100000;
    pollHwSfx();
    EXPECT_NEAR(gSfxSlots[h & 63].options.vol, 0.65f, 1e-6);
    unlockSound();
    // The device's poll runs the update on the thread's pass.
    sMicroseconds += 250000;
    soundThreadPoll();
    EXPECT_NEAR(gSfxSlots[h & 63].options.vol, 0.4f, 1e-6);
    // Only the pass through soundThreadPoll reached the device's poll; the direct pollHwSfx calls
    // do not count.
    EXPECT_EQ(hw().polls(), 1);
}

TEST_P(SoundThreadHardwareTest, HardwareSoundsGetTrackedValuesOrDie) {
    writeSound("once.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 4000)));
    writeSound("loop.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 4000)));
    writeSound("loop.klp", "1");
    startHardware(GetParam());
    float pos[3] = {1, 2, 3}, vel[3] = {0, 0, 1};
    const SfxHandle byPos = startSfxAtPtr("once.wav", pos);
    // The velocity pointer stays set for the next three sounds, until the pop.
    pushSfxOptions();
    setNextSfxVelPtr(vel);
    const SfxHandle byVel = startSfxAt("loop.wav", 0, 0, 0);
    const SfxHandle both = startSfxAtPtr("once.wav", pos);
    setNextSfxFlags(SFX_NON_SPATIAL); // tracked, but not placed: nothing to send
    setNextSfxPosPtr(pos);
    const SfxHandle flatTracked = startSfx("loop.wav");
    popSfxOptions();
    ASSERT_TRUE(byPos && byVel && both && flatTracked);
    // The device's own number for a sound, found through its slot.
    const auto hwOf = [](SfxHandle h) { return gSfxSlots[h & 63].hwSfx; };
    // Drops the calls made while starting, leaving only those of the next pass.
    hw().optLog().clear();
    lockSound();
    pollHwSfx();
    unlockSound();
    const std::vector<SOptCall>& log = hw().optLog();
    // Four sounds but three calls: flatTracked sends nothing. A sound that tracks both values gets
    // one call with both mask bits.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].hwSfx, hwOf(byPos));
    EXPECT_EQ(log[0].mask, SFX_OPT_POS);
    EXPECT_EQ(log[1].hwSfx, hwOf(byVel));
    EXPECT_EQ(log[1].mask, SFX_OPT_VEL);
    EXPECT_EQ(log[2].hwSfx, hwOf(both));
    EXPECT_EQ(log[2].mask, SFX_OPT_POS | SFX_OPT_VEL);
    // A refused update kills the sound.
    hw().failOptions(true);
    // Read before the pass that kills the sound, as the message below names this number.
    const int32_t failing = hwOf(byPos);
    lockSound();
    pollHwSfx();
    unlockSound();
    hw().failOptions(false);
    EXPECT_THAT(consoleLog(), HasSubstr("Error setting hw sfx " + std::to_string(failing) +
                                        " options (sample once.wav), killing.\n"));
    EXPECT_EQ(isSfxPlaying(byPos), 0);
    EXPECT_EQ(isSfxPlaying(both), 0);
    // Sounds the device lost die at the next pass; a looping one is reported.
    hw().setAlive(hwOf(byVel), false);
    // The refusal did not touch this sound, which had no options to send, so it is still there to
    // be lost and reported as looped.
    hw().setAlive(hwOf(flatTracked), false);
    lockSound();
    pollHwSfx();
    unlockSound();
    EXPECT_EQ(countPlayingSfx(), 0);
    EXPECT_THAT(consoleLog(), HasSubstr("Killing looped sfx loop.wav, which died??\n"));
    EXPECT_EXIT(pollHwSfx(), testing::ExitedWithCode(1), "pollHwSfx - must be locked!");
}
