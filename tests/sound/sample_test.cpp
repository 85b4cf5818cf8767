// sample_test.cpp - sample records: whole loads and streams, the cache and its budget, device
// samples under hardware mixing, stream refills and playback positions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sound/sample.h"
#include "sound/sfx.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"
#include "tests/support/soundtest.h"
#include "tests/support/testhome.h"

using testing::HasSubstr;
using namespace soundtest;

namespace {

// A thousand 16-bit mono frames take 2,000 bytes and last about 45 ms at 22,050 Hz, so such a file
// goes round many times inside a 44,100-frame stream buffer.
constexpr int SHORT_FRAMES = 1000;

// Stream tests call bindStream, drive pollStream by hand and finish with unbind. The sound lock
// stays held in between, because pollStream ends the program when it is called without it.
class SampleTest : public CSoundTest {
protected:
    // A stream of `name` bound to slot `index` as startSfx binds one, under the sound lock
    // (released by unbind). The slot is set up whole, whatever an earlier test left in it.
    SfxSample* bindStream(int index, const char* name) {
        // Taken before the record is opened and kept on return, so the caller owns the lock until
        // unbind or its own unlockSound.
        lockSound();
        SfxSample* s = openSampleStream(index, name);
        if (s) {
            SfxSlot& slot = gSfxSlots[index];
            slot.options = SfxOptions();
            slot.hwSfx = 0;
            slot.effFreq = 1.0f;
            slot.region = 0;
            slot.bufPos = 0.0;
            slot.sample = s;
            // Counts the slot as a user of the record. Without it the record would look unused
            // while the slot still points at it.
            ++s->refCount;
            // Any nonzero serial will do: a slot whose stream has ended reads 0 here, which the
            // hardware stream test checks.
            slot.serial.store(77);
        }
        return s;
    }
    // Kills the slot while the lock is still held, then releases it. Killing the slot also drops
    // its stream record, whose name is empty afterwards.
    void unbind(int index) {
        gSfxSlots[index].kill();
        unlockSound();
    }

    // The value expected at a frame of a 16-bit ramp. Frames 0 to 999 give 0 to 6993, all
    // different, so a refill that is off by a single frame shows up. Larger products wrap at
    // 65,536.
    static int16_t ramp16(int frame) { return int16_t(uint16_t(frame * 7)); }
    // Reads 16-bit mono only, at two bytes a frame; memcpy avoids an unaligned access.
    static int16_t frameOf(const uint8_t* buffer, int frame) {
        int16_t v;
        std::memcpy(&v, buffer + 2 * frame, 2);
        return v;
    }
    // The index of the record with exactly this spelling, or -1. A freed record has an empty name,
    // so -1 also tells that a sample has left the cache.
    static int recordOf(const char* name) {
        for (int i = 0; i < MAX_SAMPLES; ++i)
            if (std::strcmp(gSfxSamples[i].name, name) == 0) return i;
        return -1;
    }
};

// The hardware-path tests, on the memory device and through the DirectSound device.
class SampleHardwareTest : public SampleTest, public testing::WithParamInterface<EHardware> {};

// Runs each hardware test once per device. The name generator may return only letters, digits and
// underscores, as GoogleTest requires of test names.
INSTANTIATE_TEST_SUITE_P(Devices, SampleHardwareTest,
                         testing::Values(eMemoryHardware, eDirectSoundHardware),
                         [](const testing::TestParamInfo<EHardware>& info) {
                             return std::string(hardwareName(info.param));
                         });

} // namespace

// The limit itself, 2,097,152 bytes, still loads whole, and one byte more streams. Two starts of a
// whole sample share one record with two references, while two starts of a stream get a record
// each, since each has its own read position.
TEST_F(SampleTest, FilesUpToTheLimitLoadOnceLargerOnesStreamPerStart) {
    writeWavOfSize("whole.wav", 2097152);
    writeWavOfSize("large.wav", 2097153);
    startSoftware();
    EXPECT_EQ(shouldStreamSample("whole.wav"), 0);
    EXPECT_EQ(shouldStreamSample("large.wav"), 1);
    EXPECT_EQ(shouldStreamSample("any.MP3"), 1);
    // The low six bits of a handle are the slot index, hence the masks with 63 below.
    const SfxHandle a = startSfx("whole.wav"), b = startSfx("whole.wav");
    SfxSample* whole = gSfxSlots[a & 63].sample;
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(gSfxSlots[b & 63].sample, whole);
    EXPECT_EQ(whole->refCount, 2);
    EXPECT_EQ(whole->streamSlot, -1);
    EXPECT_EQ(whole->allocLength, whole->length);
    // The file less its 44-byte header, at 4 bytes a frame: 524,277 frames.
    EXPECT_EQ(whole->length, (2097152 - 44) / 4);

    const SfxHandle c = startSfx("large.wav"), d = startSfx("large.wav");
    SfxSample* first = gSfxSlots[c & 63].sample;
    SfxSample* second = gSfxSlots[d & 63].sample;
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->streamSlot, int(c & 63));
    EXPECT_EQ(first->refCount, 1);
    EXPECT_EQ(first->allocLength, 44100);
    // The start fills the whole buffer but one frame, with the file's first frames.
    EXPECT_EQ(first->nextLoadDest, 44099);
    // nextLoadPos counts frames in the file and nextLoadDest frames in the buffer. They agree here
    // because neither has wrapped yet.
    EXPECT_EQ(first->nextLoadPos, 44099);
    const std::string file = testhome::readFile("sound/large.wav");
    EXPECT_EQ(std::memcmp(first->data, file.data() + 44, 44099 * 4), 0);
    killSfx(c);
    EXPECT_EQ(first->name[0], 0); // a stream goes with its sound
    EXPECT_EQ(first->allocLength, 0);
    // The second sound still uses the record, so it keeps its name and only the count falls.
    killSfx(a);
    EXPECT_EQ(whole->refCount, 1);
    EXPECT_STREQ(whole->name, "whole.wav");
}

TEST_F(SampleTest, LoopingStreamShorterThanItsBufferRefillsFromFrameZero) {
    writeSound("short.wav", makeWav(16, 1, 22050, rampPcm(16, 1, SHORT_FRAMES)));
    writeSound("short.klp", "x");
    startSoftware();
    SfxSample* s = bindStream(3, "short.wav");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getLoopKind(), SAMPLE_LOOPS);
    // Asking for 999 seconds ahead is far more than the buffer holds, so the poll fills it as far
    // as it can go: 44,099 frames.
    ASSERT_EQ(s->pollStream(999.0, 999.0), 1);
    for (int k = 0; k < 44099; ++k) ASSERT_EQ(frameOf(s->data, k), ramp16(k % SHORT_FRAMES)) << k;
    // Played 30,000 frames on: the refill continues the loop and wraps the buffer.
    gSfxSlots[3].bufPos = 30000.0;
    ASSERT_EQ(s->pollStream(1.7, 1.9), 1);
    // 14,099 frames, about 0.64 s, are still ahead, which is below the 1.7 s mark. The poll tops
    // them up to 1.9 s, or 41,895 frames, so it loads 27,796. The first goes into buffer frame
    // 44,099 and the rest wrap to the front, leaving the next destination at 27,795.
    const int loaded = int(22050 * 1.9) - (44099 - 30000);
    EXPECT_EQ(s->nextLoadDest, loaded - 1);
    EXPECT_EQ(frameOf(s->data, 44099), ramp16(44099 % SHORT_FRAMES));
    for (int k = 0; k < loaded - 1; ++k)
        ASSERT_EQ(frameOf(s->data, k), ramp16((44100 + k) % SHORT_FRAMES)) << k;
    // Enough ahead: nothing more is read.
    ASSERT_EQ(s->pollStream(1.7, 1.9), 1);
    // With 1.9 s ahead the 1.7 s mark is not reached, so the destination stays put.
    EXPECT_EQ(s->nextLoadDest, loaded - 1);
    unbind(3);
    EXPECT_EQ(s->name[0], 0);
}

TEST_F(SampleTest, OneShotStreamStopsReadingAtItsEnd) {
    writeSound("short.wav", makeWav(16, 1, 22050, rampPcm(16, 1, SHORT_FRAMES)));
    startSoftware();
    SfxSample* s = bindStream(0, "short.wav");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->pollStream(999.0, 999.0), 1);
    // There is no ".klp" marker, so the same oversized request stops after the file's 1,000 frames
    // instead of going round.
    EXPECT_EQ(s->nextLoadPos, SHORT_FRAMES);
    EXPECT_EQ(s->nextLoadDest, SHORT_FRAMES);
    unbind(0);
}

TEST_F(SampleTest, BudgetFreesUnusedSamplesAfterTheRotatingIndex) {
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"})
        writeSound(name, makeWav(16, 1, 22050, rampPcm(16, 1, SHORT_FRAMES)));
    startSoftware();
    // Room for exactly three of the 2,000-byte samples.
    setSampleMemoryLimits(0, 3 * 2 * SHORT_FRAMES);
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) ASSERT_EQ(preloadSample(name), 1);
    // The index moves on before a record is taken, so the first load lands in record 1 and not 0.
    EXPECT_EQ(recordOf("a.wav"), 1);
    EXPECT_EQ(recordOf("c.wav"), 3);
    ASSERT_EQ(preloadSample("d.wav"), 1);
    // The search for a victim goes on from record 4, passes the empty records, wraps past the end
    // of the table and meets record 1 first.
    EXPECT_EQ(recordOf("a.wav"), -1); // the first unused buffer after record 4
    EXPECT_EQ(recordOf("b.wav"), 2);
    EXPECT_EQ(recordOf("d.wav"), 4);
    int32_t usedCount, usedBytes, unusedCount, unusedBytes, emptyCount, left;
    getSampleCacheStats(&usedCount, &usedBytes, &unusedCount, &unusedBytes, &emptyCount, &left);
    EXPECT_EQ(unusedCount, 3);
    EXPECT_EQ(unusedBytes, 6000);
    // The table has 64 records, three of them filled.
    EXPECT_EQ(emptyCount, 61);
    EXPECT_EQ(left, 0);
    // Every buffer in use: the next load goes beyond the budget.
    for (const char* name : {"b.wav", "c.wav", "d.wav"}) ASSERT_NE(startSfx(name), 0u);
    ASSERT_EQ(preloadSample("e.wav"), 1);
    getSampleCacheStats(&usedCount, &usedBytes, &unusedCount, &unusedBytes, &emptyCount, &left);
    EXPECT_EQ(usedCount, 3);
    EXPECT_EQ(usedBytes, 6000);
    EXPECT_EQ(unusedBytes, 2000);
    // The cache now holds 8,000 bytes against a budget of 6,000, and the remainder is reported as
    // 0, not as a negative number.
    EXPECT_EQ(left, 0);
    // Killing trims the cache to the budget again.
    killAllSfx();
    getSampleCacheStats(&usedCount, &usedBytes, &unusedCount, &unusedBytes, nullptr, nullptr);
    EXPECT_EQ(usedCount, 0);
    // One of the four samples had to go to bring 8,000 bytes back to 6,000.
    EXPECT_EQ(unusedBytes, 6000);
    freeSampleByName("E.WAV", 0);
    EXPECT_EQ(recordOf("e.wav"), -1);
    freeAllSamples();
    getSampleCacheStats(nullptr, nullptr, &unusedCount, nullptr, &emptyCount, &left);
    EXPECT_EQ(unusedCount, 0);
    EXPECT_EQ(emptyCount, 64);
    EXPECT_EQ(left, 6000);
}

// The device takes two samples. Loading a third frees the unused a.wav and tries again; once both
// are playing there is no victim, and the load fails with a console line and a zero result instead
// of ending the program.
TEST_P(SampleHardwareTest, RefusedDeviceSampleFreesAnUnusedOneAndRetries) {
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"})
        writeSound(name, makeWav(16, 1, 22050, rampPcm(16, 1, SHORT_FRAMES)));
    startHardware(GetParam());
    hw().limitSamples(2);
    ASSERT_EQ(preloadSample("a.wav"), 1);
    ASSERT_EQ(preloadSample("b.wav"), 1);
    ASSERT_EQ(preloadSample("c.wav"), 1);
    EXPECT_EQ(recordOf("a.wav"), -1);
    EXPECT_EQ(hw().usedSamples(), 2);
    const SfxSample& c = gSfxSamples[recordOf("c.wav")];
    ASSERT_NE(c.hwSample, 0);
    // Under hardware mixing the bytes live in the device sample, and the record keeps no copy in
    // memory.
    EXPECT_EQ(c.data, nullptr);
    const std::string file = testhome::readFile("sound/c.wav");
    EXPECT_EQ(std::memcmp(hw().sampleBytes(c.hwSample).data(), file.data() + 44, 2 * SHORT_FRAMES),
              0);
    // Both device samples in use: nothing is left to free.
    ASSERT_NE(startSfx("b.wav"), 0u);
    ASSERT_NE(startSfx("c.wav"), 0u);
    EXPECT_EQ(preloadSample("d.wav"), 0);
    EXPECT_THAT(consoleLog(), HasSubstr("allocateHwSample - failed\n"));
    EXPECT_EQ(startSfx("d.wav"), 0u);
    EXPECT_THAT(consoleLog(), HasSubstr("startSfx - can't get sample d.wav\n"));
}

TEST_P(SampleHardwareTest, HardwareStreamsFillTheirDeviceSampleInStagedPieces) {
    writeWavOfSize("large.wav", 2097153);
    writeSound("short.wav", makeWav(16, 1, 22050, rampPcm(16, 1, SHORT_FRAMES)));
    startHardware(GetParam());
    const SfxHandle h = startSfx("large.wav");
    ASSERT_NE(h, 0u);
    const SfxSample* s = gSfxSlots[h & 63].sample;
    ASSERT_NE(s->hwSample, 0);
    const std::string file = testhome::readFile("sound/large.wav");
    EXPECT_EQ(std::memcmp(hw().sampleBytes(s->hwSample).data(), file.data() + 44, 44099 * 4), 0);
    EXPECT_TRUE(hw().started(gSfxSlots[h & 63].hwSfx));
    // A one-shot stream's device sample gets silence after the end.
    SfxSample* shortStream = bindStream(5, "short.wav");
    ASSERT_NE(shortStream, nullptr);
    // bindStream leaves the slot without a device sound, so one is attached by hand before the
    // first poll; the stream's play position comes from it.
    gSfxSlots[5].hwSfx = hw().device().allocateSfx(shortStream->hwSample);
    ASSERT_EQ(shortStream->pollStream(999.0, 999.0), 1);
    const std::vector<uint8_t> bytes = hw().sampleBytes(shortStream->hwSample);
    EXPECT_EQ(frameOf(bytes.data(), SHORT_FRAMES - 1), ramp16(SHORT_FRAMES - 1));
    for (int k = SHORT_FRAMES; k < 44099; ++k) ASSERT_EQ(frameOf(bytes.data(), k), 0) << k;
    // The device's play position past the end of a one-shot ends the stream.
    hw().setPlayPos(gSfxSlots[5].hwSfx, 44099.0);
    EXPECT_EQ(shortStream->pollStream(1.7, 1.9), 0);
    EXPECT_EQ(gSfxSlots[5].serial.load(), 0);
    EXPECT_EQ(shortStream->name[0], 0);
    // The failed poll has already killed the slot, so only the lock is left to release; unbind
    // would kill it again.
    unlockSound();
}

TEST_P(SampleHardwareTest, HardwareSoundsGetTheirChangesAndDieWithTheDevice) {
    writeSound("a.wav", makeWav(16, 1, 22050, rampPcm(16, 1, SHORT_FRAMES)));
    writeSound("a.klp", "1");
    startHardware(GetParam());
    setNextSfxChannel(6);
    const SfxHandle h = startSfx("a.wav");
    ASSERT_NE(h, 0u);
    const int32_t hwSfx = gSfxSlots[h & 63].hwSfx;
    ASSERT_NE(hwSfx, 0);
    // Drops what the start itself sent, so that only the changes below are counted.
    hw().optLog().clear();
    EXPECT_EQ(setSfxPos(h, 1, 2, 3), 1);
    EXPECT_EQ(setSfxVel(h, 1, 2, 3), 1);
    EXPECT_EQ(setSfxVol(h, 0.5f), 1);
    EXPECT_EQ(setSfxFreq(h, 2.0f), 1);
    setSfxChannelVol(6, 0.5f);
    setSfxChannelVol(7, 0.5f);
    // A fade step moves the volume on the device.
    lockSound();
    fadeSfx(h, 0.0f, 1.0f, 0);
    gSfxSlots[h & 63].compute(0.25);
    unlockSound();
    // Position, velocity, volume, frequency, the volume of channel 6 and the fade step make six.
    // The change to channel 7 sends nothing, because the sound plays on channel 6.
    ASSERT_EQ(hw().optLog().size(), 6u);
    const int32_t masks[] = {SFX_OPT_POS,  SFX_OPT_VEL, SFX_OPT_VOL,
                             SFX_OPT_FREQ, SFX_OPT_VOL, SFX_OPT_VOL};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(hw().optLog()[i].hwSfx, hwSfx);
        EXPECT_EQ(hw().optLog()[i].mask, masks[i]) << i;
    }
    hw().failOptions(true);
    EXPECT_EQ(setSfxVol(h, 0.4f), 0);
    EXPECT_EQ(setSfxFreq(h, 1.0f), 1); // its answer is not used
    hw().failOptions(false);
    // The play position comes from the device.
    hw().setPlayPos(hwSfx, 250.0);
    // Frame 250 of 1,000.
    EXPECT_DOUBLE_EQ(getSfxPlaybackPos(h, SFX_POS_FRACTION), 0.25);
    hw().setPlayPos(hwSfx, -1.0);
    // A negative position from the device is handed on as -1 and logged, not converted.
    EXPECT_EQ(getSfxPlaybackPos(h, SFX_POS_FRAMES), -1.0);
    EXPECT_THAT(consoleLog(), HasSubstr("Error polling hw playback pos a.wav\n"));
    // A sound the device lost dies at its next look-up.
    hw().setAlive(hwSfx, false);
    // The look-up itself kills the sound, and the count after it does not kill it a second time.
    EXPECT_EQ(isSfxPlaying(h), 0);
    EXPECT_EQ(countPlayingSfx(), 0);
    EXPECT_EQ(hw().soundKills(), 1);
    // A refused device sound fails the start.
    hw().refuseSounds(true);
    EXPECT_EQ(startSfx("a.wav"), 0u);
    EXPECT_EQ(countPlayingSfx(), 0);
}

TEST_F(SampleTest, PlaybackPositionsConvertAndWrap) {
    // Half a second of sound: 500 frames at 1,000 Hz in one region, where a loop target of -1
    // means that it does not loop.
    SampleInfo info;
    info.rate = 1000;
    info.length = 500;
    info.regionCount = 1;
    info.regionEnd[0] = 500;
    info.regionLoopTo[0] = -1;
    struct SCase {
        double pos;
        int32_t from, to;
        double expected;
    };
    // The fraction 0.5 is frame 250, hence 0.25 s. The last case lies far past the end and comes
    // back unchanged: conversion does not clamp, wrapping does.
    const SCase cases[] = {
        {250, SFX_POS_FRAMES, SFX_POS_SECONDS, 0.25},
        {250, SFX_POS_FRAMES, SFX_POS_FRACTION, 0.5},
        {0.5, SFX_POS_SECONDS, SFX_POS_FRAMES, 500},
        {0.5, SFX_POS_FRACTION, SFX_POS_SECONDS, 0.25},
        {3.0, SFX_POS_SECONDS, SFX_POS_SECONDS, 3.0},
    };
    for (const SCase& c : cases)
        EXPECT_DOUBLE_EQ(info.cvtPlaybackPos(c.pos, c.from, c.to), c.expected) << c.pos;
    // Without a loop, positions are held between 0 and the length.
    EXPECT_DOUBLE_EQ(info.wrapPlaybackPos(750, SFX_POS_FRAMES), 500);
    EXPECT_DOUBLE_EQ(info.wrapPlaybackPos(-100, SFX_POS_FRAMES), 0);
    // With a loop to frame 0, whole lengths are added or taken away: 750 - 500 = 250, -100 + 500 =
    // 400, and 1.25 s is frame 1,250, which less two rounds is 250, or 0.25 s.
    info.regionLoopTo[0] = 0;
    EXPECT_DOUBLE_EQ(info.wrapPlaybackPos(750, SFX_POS_FRAMES), 250);
    EXPECT_DOUBLE_EQ(info.wrapPlaybackPos(-100, SFX_POS_FRAMES), 400);
    EXPECT_DOUBLE_EQ(info.wrapPlaybackPos(1.25, SFX_POS_SECONDS), 0.25);

    std::strcpy(info.name, "tune.mp3");
    // EXPECT_EXIT runs its statement in a child process, so the fatal exit leaves this test
    // running and its record unchanged.
    EXPECT_EXIT(info.cvtPlaybackPos(1, 3, SFX_POS_FRAMES), testing::ExitedWithCode(1),
                "SampleInfo::cvtPlaybackPos - Invalid input sample pos type");
    EXPECT_EXIT(info.cvtPlaybackPos(1, SFX_POS_FRAMES, 9), testing::ExitedWithCode(1),
                "SampleInfo::cvtPlaybackPos - Invalid output sample pos type");
    info.length = -1;
    EXPECT_EXIT(info.wrapPlaybackPos(1, SFX_POS_FRAMES), testing::ExitedWithCode(1),
                "can't use relative sample position when length of tune.mp3 is not known.");
}

TEST_F(SampleTest, SampleInfoComesFromTheCacheOrTheFiles) {
    writeSound("beep.wav", makeWav(8, 2, 11025, rampPcm(8, 2, 300)));
    writeSound("beep.sfx", "refDist = 10\n");
    SampleInfo info;
    std::strcpy(info.name, "beep.wav");
    ASSERT_EQ(getSampleInfo(&info), 1);
    EXPECT_EQ(info.bits, 8);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.rate, 11025);
    EXPECT_EQ(info.length, 300);
    EXPECT_EQ(info.refDist, 10.0f);
    // The definition sets only refDist; minDist comes out as a quarter of it.
    EXPECT_EQ(info.minDist, 2.5f);
    EXPECT_EQ(info.maxDist, 10000.0f);
    EXPECT_NEAR(info.getLengthSeconds(), 300.0 / 11025, 1e-12);
    EXPECT_EQ(info.getByteSize(), 600);
    // Cached: the record is copied, whatever the files say now.
    startSoftware();
    ASSERT_EQ(preloadSample("beep.wav"), 1);
    writeSound("beep.sfx", "refDist = 30\n");
    SampleInfo cached;
    std::strcpy(cached.name, "BEEP.wav");
    ASSERT_EQ(getSampleInfo(&cached), 1);
    // Still the value from before the file was rewritten, and found under a different letter case.
    EXPECT_EQ(cached.refDist, 10.0f);
    // Only the pointer is copied, so the bytes still belong to the cache record.
    EXPECT_EQ(cached.data, gSfxSamples[recordOf("beep.wav")].data);

    SampleInfo missing;
    std::strcpy(missing.name, "gone.wav");
    // A missing file or a bad WAV header is an ordinary failure that returns 0. An undecodable
    // MP3, a WAV without frames and an unknown extension, tested below, end the program.
    EXPECT_EQ(getSampleInfo(&missing), 0);
    writeSound("bad.wav", "RIFX");
    std::strcpy(missing.name, "bad.wav");
    EXPECT_EQ(getSampleInfo(&missing), 0);
    // An MP3 without a single frame cannot be prepared for decoding.
    writeSound("tune.mp3", "ID3 not really");
    std::strcpy(missing.name, "tune.mp3");
    EXPECT_EXIT(getSampleInfo(&missing), testing::ExitedWithCode(1),
                "Error preparing to decode tune.mp3");
    writeSound("empty.wav", makeWav(16, 1, 22050, ""));
    std::strcpy(missing.name, "empty.wav");
    EXPECT_EXIT(getSampleInfo(&missing), testing::ExitedWithCode(1),
                "getSampleInfo - can't determine length for empty.wav");
    writeSound("odd.ogg", "OggS");
    std::strcpy(missing.name, "odd.ogg");
    EXPECT_EXIT(getSampleInfo(&missing), testing::ExitedWithCode(1),
                "Unknown sample file format extension: ogg");
}

TEST_F(SampleTest, LockMisuseIsFatal) {
    writeSound("a.wav", makeWav(16, 1, 22050, rampPcm(16, 1, SHORT_FRAMES)));
    startSoftware();
    lockSound();
    SfxSample* s = loadSample("a.wav");
    ASSERT_NE(s, nullptr);
    // An empty region right at the end is valid and gives the address just past the last frame.
    EXPECT_EQ(s->lock(SHORT_FRAMES, 0), s->data + 2 * SHORT_FRAMES);
    s->unlock();
    // 990 + 11 is one frame more than the sample has.
    EXPECT_EXIT(s->lock(990, 11), testing::ExitedWithCode(1), "SfxSample::lock - invalid region");
    EXPECT_EXIT(s->lock(-1, 1), testing::ExitedWithCode(1), "SfxSample::lock - invalid region");
    EXPECT_EXIT(
        {
            s->lock(0, 1);
            s->lock(0, 1);
        },
        testing::ExitedWithCode(1), "SfxSample::lock - already locked!");
    EXPECT_EXIT(s->seek(0, 0), testing::ExitedWithCode(1),
                "SfxSample::seek - 'a.wav' isn't streamed!");
    // The playing sound holds a reference, which is what makes freeMemory refuse.
    ASSERT_NE(startSfx("a.wav"), 0u);
    EXPECT_EXIT(s->freeMemory(), testing::ExitedWithCode(1),
                "SfxSample::freeMemory - freeing sample in use!");
    // Released before the last check, which needs the lock not to be held. This sample is not a
    // stream either, yet the message is about the lock, so that is tested first.
    unlockSound();
    EXPECT_EXIT(s->pollStream(1, 1), testing::ExitedWithCode(1),
                "SfxSample::pollStream - must be locked!");
}
