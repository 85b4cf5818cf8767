// sfx_test.cpp - the sound effect interface: handles and serials, the options stack and the
// setters, starting sounds, the handle operations, channels, mute and the sound lock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "tests/support/soundtest.h"

using testing::HasSubstr;
using namespace soundtest;

namespace {

// Drives the sound effect calls against a software test device and checks the results through
// handles, recomputed options, the console log and, in places, the slot table itself. A handle
// carries a slot number in its low six bits and a serial above them, so a slot can be reused while
// old handles to it stay dead. The table, the options stack, the channel settings and the lock are
// shared by the whole process, so the base fixture resets much of that state first; only then are
// the two sounds written and output started. Calls that end the program run as exit tests in a
// child process and leave this one unchanged.
class SfxTest : public CSoundTest {
protected:
    void SetUp() override {
        CSoundTest::SetUp();
        // 22050 frames at 22050 Hz last exactly one second, so fractions and seconds of this sound
        // are equal: 0.5 of either is frame 11025.
        writeSound("beep.wav", makeWav(16, 1, 22050, rampPcm(16, 1, 22050)));
        writeSound("boop.wav", makeWav(8, 2, 11025, rampPcm(8, 2, 1000)));
        startSoftware();
    }

    // The options a started sound carries (recomputed, as getSfxOptions gives them).
    static SfxOptions optionsOf(SfxHandle handle) {
        // A dead handle fails the expectation and still returns a default record. ASSERT_EQ can't
        // be used here, because it needs a function that returns void.
        SfxOptions o;
        EXPECT_EQ(getSfxOptions(handle, &o), 1);
        return o;
    }
};

// Holds the sound lock on a thread of its own for `seconds`, from construction until released
// or destroyed.
class CLockHolder {
public:
    // Returns only once the other thread has the lock, so the code after the declaration can rely
    // on it being held.
    explicit CLockHolder(double seconds) {
        // The thread starts in the body, not in the initializer list: mThread is declared before
        // the two flags, and a thread started there could touch them before they are initialized.
        mThread = std::thread([this, seconds] {
            lockSound();
            mHeld = true;
            // The time runs from the moment the lock is taken, not from construction, so waiting
            // for the lock doesn't shorten the hold.
            const auto until =
                std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
            while (!mRelease && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            unlockSound();
        });
        while (!mHeld) std::this_thread::yield();
    }
    // The flag must be set before the join, or the join would wait out the full time. The join
    // must finish before the flags are destroyed, since the thread reads them.
    ~CLockHolder() {
        mRelease = true;
        mThread.join();
    }

private:
    std::thread mThread;
    std::atomic<bool> mHeld{false}, mRelease{false};
};

} // namespace

TEST_F(SfxTest, SixtyFifthStartFailsAndAKilledSlotIsReusedWithANewHandle) {
    std::vector<SfxHandle> handles;
    for (int i = 0; i < MAX_SFX; ++i) {
        handles.push_back(startSfx("beep.wav"));
        ASSERT_NE(handles.back(), 0u) << i;
        // The table starts empty, so start number i lands in slot i, and the low six bits of the
        // handle show it.
        EXPECT_EQ(handles.back() & 63, SfxHandle(i)); // the lowest free slot
    }
    EXPECT_EQ(startSfx("beep.wav"), 0u);
    EXPECT_EQ(countPlayingSfx(), MAX_SFX);
    for (SfxHandle h : handles) EXPECT_EQ(isSfxPlaying(h), 1);

    // With the table full, killing slot 17 makes it the only free one, so the next start has to
    // land there and differ from the old handle by its serial alone.
    const SfxHandle old = handles[17];
    ASSERT_EQ(killSfx(old), 1);
    const SfxHandle reused = startSfx("boop.wav");
    ASSERT_NE(reused, 0u);
    EXPECT_EQ(reused & 63, 17u);
    EXPECT_NE(reused, old);
    // The old handle is dead for every operation.
    SfxOptions options;
    SampleInfo info;
    EXPECT_EQ(isSfxPlaying(old), 0);
    EXPECT_EQ(killSfx(old), 0);
    EXPECT_EQ(setSfxPos(old, 1, 2, 3), 0);
    EXPECT_EQ(setSfxVol(old, 0.5f), 0);
    EXPECT_EQ(setSfxFreq(old, 2.0f), 0);
    EXPECT_EQ(setSfxUserData(old, 1, 7), 0);
    EXPECT_EQ(setSfxDebug(old, 1), 0);
    EXPECT_EQ(fadeSfx(old, 0.0f, 1.0f, 1), 0);
    // Failure is -1.0 here, since 0 is also the position of a sound at its first frame.
    EXPECT_EQ(getSfxPlaybackPos(old, SFX_POS_FRAMES), -1.0);
    EXPECT_EQ(getSfxSampleInfo(old, &info), 0);
    EXPECT_EQ(getSfxOptions(old, &options), 0);
    EXPECT_EQ(isSfxPlaying(reused), 1);
    // The calls through the old handle must not have reached the sound now in slot 17: its volume
    // is still 1, not the 0.5 tried above.
    EXPECT_EQ(optionsOf(reused).vol, 1.0f);
}

TEST_F(SfxTest, SerialsRunFromOneTo16777214AndOthersAreRefused) {
    // A start takes the counter's value plus one, so the next sound gets the highest serial and
    // the one after it wraps to 1, skipping 0.
    setSfxSerialCounterForTest(SFX_MAX_SERIAL - 1);
    const SfxHandle last = startSfx("beep.wav");
    EXPECT_EQ(last >> 6, uint32_t(SFX_MAX_SERIAL));
    const SfxHandle wrapped = startSfx("beep.wav");
    EXPECT_EQ(wrapped >> 6, 1u);
    EXPECT_EQ(isSfxPlaying(last), 1);
    EXPECT_EQ(isSfxPlaying(wrapped), 1);
    // Serial 0 never names a slot, not even a free one (whose serial is 0).
    EXPECT_EQ(lookupSfx(5, false), nullptr);
    EXPECT_EQ(lookupSfx(0, false), nullptr);
    // The slot bits are those of a live sound and only the serial is one too high, so the refusal
    // comes from the serial.
    EXPECT_EQ(lookupSfx((uint32_t(SFX_MAX_SERIAL) + 1) << 6 | (last & 63), false), nullptr);
    EXPECT_EQ(lookupSfx(last, false), &gSfxSlots[last & 63]);
}

TEST_F(SfxTest, ArgumentErrorsAreFatalWithTheirTexts) {
    // Lambdas without captures convert to plain function pointers, which lets the fatal calls sit
    // in a table next to their texts.
    struct SCase {
        void (*call)();
        const char* text;
    };
    const SCase cases[] = {
        {[] {
             // The base record takes one place of the stack, so the last of these pushes is the
             // one that finds it full.
             for (int i = 0; i < SFX_OPTIONS_DEPTH; ++i) pushSfxOptions();
         },
         "pushSfxOptions - stack full"},
        {[] { popSfxOptions(); }, "popSfxOptions - stack empty"},
        {[] { setSfxUserData(0, 2, 1); }, "setSfxUserData - invalid user data index: 2"},
        {[] { setNextSfxUserData(-1, 1); }, "setNextSfxUserData - invalid user data index: -1"},
        {[] { setNextSfxChannel(32); }, "setNextSfxChannel - invalid channel index: 32"},
        {[] { setSfxChannelVol(-1, 1.0f); }, "setSfxChannelVol - invalid channel index: -1"},
        {[] { getSfxChannelVol(32); }, "getSfxChannelVol - invalid channel index: 32"},
        {[] { enableSfxChannel(40, 1); }, "enableSfxChannel - invalid channel index: 40"},
        {[] { isSfxChannelEnabled(-2); }, "isSfxChannelEnabled - invalid channel index: -2"},
        {[] { setNumberOfSfxChannels(33); }, "setNumberOfSfxChannels - too many!"},
    };
    // Each call runs in a child process, so the records pushed by the first case don't pile up
    // here. The text is matched as a regular expression against the child's error output.
    for (const SCase& c : cases) EXPECT_EXIT(c.call(), testing::ExitedWithCode(1), c.text);
    // Seven pushes fit: the base record and seven saved ones.
    for (int i = 0; i < SFX_OPTIONS_DEPTH - 1; ++i) pushSfxOptions();
    // Nothing is compared in these loops: one push or pop too many would end the program. The pops
    // bring the stack back to its base record.
    for (int i = 0; i < SFX_OPTIONS_DEPTH - 1; ++i) popSfxOptions();
}

TEST_F(SfxTest, SettersShapeTheNextSoundAndPushPopRestoresThem) {
    float tracked[3] = {4.0f, 5.0f, 6.0f};
    setNextSfxPos(1, 2, 3);
    setNextSfxPosPtr(tracked); // the stored position stays, the pointer is followed
    setNextSfxVel(7, 8, 9);
    setNextSfxVol(0.5f);
    setNextSfxFreq(1.5f);
    setNextSfxDelay(0.25);
    setNextSfxUserData(1, uintptr_t(&tracked));
    setNextSfxChannel(5);
    setNextSfxFlags(6);
    // Traced through the three calls: 6 is 2 and 4, this adds the non-spatial bit, and the clear
    // takes out 4, which leaves 2 and the non-spatial bit.
    addNextSfxFlags(SFX_NON_SPATIAL);
    clearNextSfxFlags(4);
    setNextSfxStartPos(100.0, SFX_POS_FRAMES);
    pushSfxOptions();
    setNextSfxPos(-1, -1, -1); // drops the pointer
    setNextSfxVol(0.1f);
    const SfxHandle inner = startSfx("beep.wav");
    // Restores the whole saved record, including the tracking pointer that setNextSfxPos dropped
    // and the volume of 0.5, so the outer sound starts as if the inner changes had never been
    // made.
    popSfxOptions();
    const SfxHandle outer = startSfx("beep.wav");

    const SfxOptions o = optionsOf(outer);
    EXPECT_EQ(o.posMode, SFX_TRACK_FLOATS);
    EXPECT_EQ(o.posPtr, tracked);
    EXPECT_EQ(o.pos[0], 4.0); // read through the pointer at every computation
    EXPECT_EQ(o.vel[2], 9.0);
    EXPECT_EQ(o.vol, 0.5f);
    EXPECT_EQ(o.freq, 1.5f);
    EXPECT_EQ(o.delay, 0.25);
    EXPECT_EQ(o.userData[1], uintptr_t(&tracked));
    EXPECT_EQ(o.channel, 5);
    EXPECT_EQ(o.flags, 2 | SFX_NON_SPATIAL);
    EXPECT_EQ(o.startPos, 100.0);
    const SfxOptions i = optionsOf(inner);
    EXPECT_EQ(i.posMode, SFX_BY_VALUE);
    EXPECT_EQ(i.posPtr, nullptr);
    EXPECT_EQ(i.pos[0], -1.0);
    EXPECT_EQ(i.vol, 0.1f);

    // Everything back to its defaults but the flags.
    resetNextSfxOptions();
    const SfxOptions r = optionsOf(startSfx("beep.wav"));
    EXPECT_EQ(r.channel, 0);
    EXPECT_EQ(r.posPtr, nullptr);
    EXPECT_EQ(r.vol, 1.0f);
    EXPECT_EQ(r.delay, -1.0);
    EXPECT_EQ(r.userData[1], 0u);
    EXPECT_EQ(r.flags, 2 | SFX_NON_SPATIAL);
}

TEST_F(SfxTest, StartVariantsSetTheirPlacementAndLeaveTheOptionsAsTheyWere) {
    // Set on purpose so that the positional starts below have to clear the flag themselves, and so
    // that the last plain start can show it is still there.
    setNextSfxFlags(SFX_NON_SPATIAL);
    setNextSfxPos(9, 9, 9);
    double tracked[3] = {1.5, 2.5, 3.5};
    float trackedF[3] = {-1.0f, 0.0f, 1.0f};
    const SfxHandle at = startSfxAt("beep.wav", 10, 20, 30);
    const SfxHandle atPtr = startSfxAtPtrDouble("beep.wav", tracked);
    const SfxHandle atPtrF = startSfxAtPtr("beep.wav", trackedF);
    // Cleared so that startSfxNonSpatial has to add the flag itself instead of inheriting it.
    setNextSfxFlags(0);
    const SfxHandle flat = startSfxNonSpatial("beep.wav");
    setNextSfxFlags(SFX_NON_SPATIAL);

    SfxOptions o = optionsOf(at);
    EXPECT_EQ(o.flags & SFX_NON_SPATIAL, 0);
    EXPECT_EQ(o.pos[1], 20.0);
    o = optionsOf(atPtr);
    EXPECT_EQ(o.flags & SFX_NON_SPATIAL, 0);
    EXPECT_EQ(o.posMode, SFX_TRACK_DOUBLES);
    EXPECT_EQ(o.pos[2], 3.5);
    o = optionsOf(atPtrF);
    EXPECT_EQ(o.posMode, SFX_TRACK_FLOATS);
    EXPECT_EQ(o.pos[0], -1.0);
    EXPECT_EQ(optionsOf(flat).flags, SFX_NON_SPATIAL);
    // The current options are untouched: a plain start shows them.
    o = optionsOf(startSfx("beep.wav"));
    EXPECT_EQ(o.flags, SFX_NON_SPATIAL);
    EXPECT_EQ(o.pos[0], 9.0);
    EXPECT_EQ(o.posMode, SFX_BY_VALUE);
}

TEST_F(SfxTest, EmptyNameOrDisabledChannelReturnZeroWithoutTakingTheLock) {
    // Done before the holder exists, because disabling a channel also kills its sounds.
    enableSfxChannel(4, 0);
    {
        // A start that needed the lock would wait here for up to 60 seconds; these return 0 before
        // they get that far.
        CLockHolder holder(60.0);
        EXPECT_EQ(startSfx(""), 0u);
        EXPECT_EQ(startSfx(nullptr), 0u);
        setNextSfxChannel(4);
        EXPECT_EQ(startSfx("beep.wav"), 0u);
        setNextSfxChannel(0);
    }
    enableSfxChannel(4, 1);
    setNextSfxChannel(4);
    // The same name now starts, so the earlier 0 came from the disabled channel and not from the
    // sound.
    EXPECT_NE(startSfx("beep.wav"), 0u);
}

TEST_F(SfxTest, MissingAndTooLongNamesGiveNoSoundAnUndecodableMp3Stops) {
    EXPECT_EQ(startSfx("nothere.wav"), 0u);
    EXPECT_THAT(consoleLog(), HasSubstr("startSfx - can't get sample nothere.wav\n"));
    // An MP3 that holds no frame stops the program.
    writeSound("tune.mp3", std::string(4000, 'x'));
    EXPECT_EXIT(startSfx("tune.mp3"), testing::ExitedWithCode(1),
                "Error preparing to decode tune.mp3");
    // A name of 256 characters is refused with 0 and doesn't end the program.
    EXPECT_EQ(startSfx(std::string(256, 'a').c_str()), 0u);
    // None of the failed starts may leave a slot taken.
    EXPECT_EQ(countPlayingSfx(), 0);
    // A stopped output starts nothing.
    soundStop();
    EXPECT_EQ(startSfx("beep.wav"), 0u);
}

TEST_F(SfxTest, HandleOperationsChangeTheSoundTheyName) {
    // Half of 22050 frames is frame 11025. The start converts the position, so the options read
    // back later give it in frames whatever unit was set.
    setNextSfxStartPos(0.5, SFX_POS_FRACTION);
    const SfxHandle h = startSfxNonSpatial("beep.wav");
    // An assertion, since the slot is indexed with the handle below and a 0 would quietly examine
    // slot 0.
    ASSERT_NE(h, 0u);
    EXPECT_DOUBLE_EQ(getSfxPlaybackPos(h, SFX_POS_FRAMES), 11025.0);
    EXPECT_DOUBLE_EQ(getSfxPlaybackPos(h, SFX_POS_SECONDS), 0.5);
    EXPECT_DOUBLE_EQ(getSfxPlaybackPos(h, SFX_POS_FRACTION), 0.5);
    EXPECT_EQ(optionsOf(h).startPosType, SFX_POS_FRAMES);
    EXPECT_EQ(setSfxVol(h, 0.25f), 1);
    EXPECT_EQ(setSfxFreq(h, 3.0f), 1);
    EXPECT_EQ(setSfxPos(h, 1, 2, 3), 1);
    EXPECT_EQ(setSfxVel(h, 4, 5, 6), 1);
    // All bits set, to check that the value keeps its full width.
    EXPECT_EQ(setSfxUserData(h, 0, uintptr_t(-1)), 1);
    const SfxOptions o = optionsOf(h);
    EXPECT_EQ(o.vol, 0.25f);
    EXPECT_EQ(o.freq, 3.0f);
    EXPECT_EQ(o.pos[2], 3.0);
    EXPECT_EQ(o.vel[0], 4.0);
    EXPECT_EQ(o.userData[0], uintptr_t(-1));
    {
        const SfxSlot& slot = gSfxSlots[h & 63];
        // The gain includes the scale of the sample width: 16-bit samples are divided by 32768.
        // The sound isn't spatialized, so the position set above doesn't change it.
        EXPECT_FLOAT_EQ(slot.chanVol[0], 0.25f / 32768.0f);
        EXPECT_FLOAT_EQ(slot.effFreq, 3.0f);
    }
    SampleInfo info;
    ASSERT_EQ(getSfxSampleInfo(h, &info), 1);
    EXPECT_STREQ(info.name, "beep.wav");
    EXPECT_EQ(info.length, 22050);
    EXPECT_EQ(info.bits, 16);
    // The trace of a sound with debug level 1.
    EXPECT_EQ(setSfxDebug(h, 1), 1);
    // Called only for the computation it causes, which writes the trace; the returned options
    // aren't needed.
    optionsOf(h);
    EXPECT_THAT(consoleLog(), HasSubstr("SFXDBG: sample = beep.wav\n"
                                        "  auto computing delay...\n"
                                        "  delayRemaining =    0.00s\n"
                                        "  freq =  3.00\n"
                                        "  non spatialized\n"
                                        "  vol =  0.25\n"
                                        "  channelVol[0] =  0.25\n"
                                        "  channelVol[1] =  0.25\n"
                                        "  effFreq =  3.00\n"));
    killSfx(h);
    EXPECT_THAT(consoleLog(), HasSubstr("Killing sfx beep.wav\n"));
}

TEST_F(SfxTest, TableOperationsIterateKillByNameAndChannels) {
    const SfxHandle a = startSfx("beep.wav");
    setNextSfxChannel(2);
    const SfxHandle b = startSfx("boop.wav");
    const SfxHandle c = startSfx("BEEP.WAV");
    setNextSfxChannel(0);
    // Handles come in slot order, and 0 ends the walk.
    EXPECT_EQ(firstSfxHandle(), a);
    EXPECT_EQ(nextSfxHandle(a), b);
    EXPECT_EQ(nextSfxHandle(b), c);
    EXPECT_EQ(nextSfxHandle(c), 0u);
    // The channel volume reaches the gains at the next computation.
    setSfxChannelVol(2, 0.5f);
    EXPECT_EQ(getSfxChannelVol(2), 0.5f);
    // Setting the channel volume doesn't touch the slot, so a recomputation is forced before the
    // gains are read.
    optionsOf(b);
    // Channel volume 0.5, divided by 128 for 8-bit samples, times 4: at the listener the distance
    // is raised to the minimum of 5, and 20 / 5 is 4. The result is 0.015625.
    EXPECT_FLOAT_EQ(gSfxSlots[b & 63].chanVol[0], 0.5f / 128.0f * 4.0f); // at the listener
    // Names match without regard to case, so both beep sounds go and only b is left for the
    // channel check below.
    killSfxByName("Beep.wav");
    EXPECT_EQ(isSfxPlaying(a), 0);
    EXPECT_EQ(isSfxPlaying(c), 0);
    EXPECT_EQ(firstSfxHandle(), b);
    // Disabling a channel kills its sounds; enabling only stores the flag.
    enableSfxChannel(2, 0);
    EXPECT_EQ(isSfxChannelEnabled(2), 0);
    EXPECT_EQ(isSfxPlaying(b), 0);
    EXPECT_EQ(countPlayingSfx(), 0);
    enableSfxChannel(2, 1);
    EXPECT_EQ(countPlayingSfx(), 0);
    setNumberOfSfxChannels(7);
    EXPECT_EQ(getNumberOfSfxChannels(), 7);
}

TEST_F(SfxTest, MutingKillsEverySoundAndStopsOutputUntilItStartsAgain) {
    startSfx("beep.wav");
    startSfx("boop.wav");
    setSoundMuted(1);
    EXPECT_EQ(soundMuted(), 1);
    EXPECT_EQ(countPlayingSfx(), 0);
    EXPECT_EQ(soundActive(), 0);
    EXPECT_FALSE(mSoftware.running);
    EXPECT_EQ(soundStart(), 1); // muted: stops instead
    EXPECT_EQ(soundActive(), 0);
    setSoundMuted(0);
    // Unmuting doesn't bring output back; that takes the soundStart below.
    EXPECT_EQ(soundActive(), 0);
    EXPECT_EQ(soundStart(), 1);
    EXPECT_EQ(soundActive(), 1);
}

TEST_F(SfxTest, LockNestsNinetyNineTimesAndChecksItsHolder) {
    // One thread may take the lock again while it holds it, and each lockSound needs its own
    // unlockSound.
    for (int i = 0; i < MAX_SOUND_LOCK_DEPTH; ++i) lockSound();
    EXPECT_EQ(soundLockCount(), MAX_SOUND_LOCK_DEPTH);
    EXPECT_TRUE(isSoundLocked());
    // One lock beyond the limit is fatal. The question mark is escaped because the text is a
    // regular expression.
    EXPECT_EXIT(lockSound(), testing::ExitedWithCode(1), "lockSound - lock imbalance\\?");
    for (int i = 0; i < MAX_SOUND_LOCK_DEPTH; ++i) unlockSound();
    EXPECT_FALSE(isSoundLocked());
    EXPECT_EXIT(unlockSound(), testing::ExitedWithCode(1), "unlockSound - sound was not locked!");
}

TEST_F(SfxTest, KillWithoutTheLockIsFatalAlsoWhileAnotherThreadHoldsIt) {
    const SfxHandle h = startSfx("beep.wav");
    SfxSlot* slot = lookupSfx(h, false);
    ASSERT_NE(slot, nullptr);
    // The slot's own kill expects the caller to hold the lock, unlike killSfx, which takes a
    // handle and can be called without it.
    EXPECT_EXIT(slot->kill(), testing::ExitedWithCode(1), "SfxSlot::kill - must be locked!");
    {
        // The holder lets go after a while, so that the fatal report's sound shutdown ends.
        CLockHolder holder(0.3);
        // isSoundLocked asks about the calling thread, while soundLockCount counts the locks of
        // whichever thread holds them, so the two differ here.
        EXPECT_FALSE(isSoundLocked());
        EXPECT_EQ(soundLockCount(), 1);
        EXPECT_EXIT(slot->kill(), testing::ExitedWithCode(1), "SfxSlot::kill - must be locked!");
        EXPECT_EXIT(slot->compute(0.0), testing::ExitedWithCode(1),
                    "SfxSlot::compute - must be locked!");
    }
    // The fatal calls ran in child processes, so the sound in this one is still alive.
    EXPECT_EQ(isSfxPlaying(h), 1);
}
