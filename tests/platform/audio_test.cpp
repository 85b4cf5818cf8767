// audio_test.cpp - the host layer's audio: wave blocks played and recorded in queue order with
// their done flags, a looping buffer heard from its play position, the buffer services' locks,
// controls and deferred 3D settings, the device lists, the null backend's real-time pace and
// the fallback from an SDL2 that has no output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audiotest.h"

namespace {

namespace at = plat::audiotest;
using namespace plat;

// Waits up to two seconds for the condition.
template <class Condition>
bool waitFor(Condition done) {
    // That is 400 sleeps of 5 ms. The condition is asked once more after the loop, so one that
    // comes true during the last sleep still counts.
    for (int i = 0; i < 400 && !done(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return done();
}

// Each test starts on the fake backend with a default setup and automatic playing off. Queued
// blocks then stay queued until the test completes them, resets the stream or turns playing on.
class AudioTest : public testing::Test {
protected:
    void SetUp() override {
        at::useAudioBackend(at::eAudioBackendFake);
        at::configureFakeAudio(at::SFakeAudioConfig{});
        at::setFakeAutoPlay(false);
    }
    void TearDown() override {
        at::setFakeAutoPlay(false);
        // The backend choice is shared by the whole program, so it goes back to automatic.
        at::useAudioBackend(at::eAudioBackendAuto);
    }

    // A block of `bytes` bytes of one value.
    struct SBlock {
        std::vector<uint8_t> memory;
        SAudioBlock header;
        // The header points into this block's own memory, and the stream works on the header while
        // it is queued. A block must therefore stay in place and alive until it is handed back.
        SBlock(size_t bytes, uint8_t value, uintptr_t user) : memory(bytes, value) {
            header.data = memory.data();
            header.bytes = uint32_t(bytes);
            header.user = user;
        }
        // The flags are read atomically, since the block may be finished on another thread than
        // the one that waits for it.
        bool done() const { return header.flags.load() & AUDIO_BLOCK_DONE; }
    };
};

TEST_F(AudioTest, WaveBlocksPlayInQueueOrder) {
    at::setFakeAutoPlay(true);
    SAudioStream* out = nullptr;
    ASSERT_EQ(openWaveOut(&out, AUDIO_DEFAULT_DEVICE, SAudioFormat{8, 1, 8000}), AUDIO_OK);
    SBlock a(100, 1, 0), b(60, 2, 1), c(40, 3, 2);
    for (SBlock* block : {&a, &b, &c}) {
        ASSERT_TRUE(prepareWaveBlock(out, block->header));
        ASSERT_TRUE(queueWaveBlock(out, block->header));
    }
    // A queued block may be neither queued a second time nor unprepared, and its stream may not be
    // closed.
    EXPECT_FALSE(queueWaveBlock(out, a.header)); // already queued
    EXPECT_FALSE(unprepareWaveBlock(out, a.header));
    EXPECT_FALSE(closeWave(out));
    // Blocks finish in queue order, so once the last is done the two before it must be done as
    // well.
    ASSERT_TRUE(waitFor([&] { return c.done(); }));
    EXPECT_TRUE(a.done() && b.done());
    std::vector<uint8_t> expected(100, 1);
    expected.insert(expected.end(), 60, 2);
    expected.insert(expected.end(), 40, 3);
    EXPECT_EQ(at::fakePlayed(), expected);
    // A block played again comes after the others.
    ASSERT_TRUE(queueWaveBlock(out, b.header));
    ASSERT_TRUE(waitFor([&] { return b.done(); }));
    expected.insert(expected.end(), 60, 2);
    EXPECT_EQ(at::fakePlayed(), expected);
    EXPECT_TRUE(unprepareWaveBlock(out, a.header));
    EXPECT_FALSE(queueWaveBlock(out, a.header)); // not prepared
    // Closing needs an empty queue but not unprepared blocks: b and c are still prepared here.
    EXPECT_TRUE(closeWave(out));
}

// Automatic playing stays off, so the queue stands still and the test decides which block ends and
// when.
TEST_F(AudioTest, ResetHandsEveryQueuedBlockBackDone) {
    SAudioStream* out = nullptr;
    ASSERT_EQ(openWaveOut(&out, 0, SAudioFormat{16, 2, 22050}), AUDIO_OK);
    SBlock a(400, 1, 7), b(400, 2, 8);
    for (SBlock* block : {&a, &b}) {
        ASSERT_TRUE(prepareWaveBlock(out, block->header));
        ASSERT_TRUE(queueWaveBlock(out, block->header));
    }
    // The user values 7 and 8 tell the blocks apart in the fake's queue.
    EXPECT_EQ(at::fakeWaveQueue(false), (std::vector<uintptr_t>{7, 8}));
    // The second block is finished ahead of the first, which shows that the done flag belongs to
    // one block and does not follow from its place in the queue.
    EXPECT_TRUE(at::completeFakeWaveBlock(8));
    EXPECT_TRUE(b.done());
    EXPECT_FALSE(a.done());
    EXPECT_TRUE(resetWave(out));
    // The reset marks the block done although it was never played, so done means handed back and
    // not heard.
    EXPECT_TRUE(a.done());
    EXPECT_TRUE(at::fakeWaveQueue(false).empty());
    // Queued again, a block is not done until played.
    ASSERT_TRUE(queueWaveBlock(out, a.header));
    EXPECT_FALSE(a.done());
    EXPECT_TRUE(resetWave(out));
    EXPECT_TRUE(closeWave(out));
    EXPECT_EQ(at::fakeOpenWaveStreams(false), 0);
    // Refused formats and devices.
    EXPECT_EQ(openWaveOut(&out, 0, SAudioFormat{12, 2, 22050}), AUDIO_BAD_FORMAT);
    EXPECT_EQ(openWaveOut(&out, 0, SAudioFormat{16, 9, 22050}), AUDIO_BAD_FORMAT);
    EXPECT_NE(openWaveOut(&out, 1, SAudioFormat{16, 2, 22050}), AUDIO_OK);
    // out still held the pointer of the closed stream, so null shows that a failed open does not
    // leave the old value in place.
    EXPECT_EQ(out, nullptr);
}

// Recording needs queued blocks and a started stream; queueing alone takes in nothing.
TEST_F(AudioTest, CaptureFillsQueuedBlocksInOrderOnceStarted) {
    SAudioStream* in = nullptr;
    ASSERT_EQ(openWaveIn(&in, 0, SAudioFormat{8, 1, 11025}), AUDIO_OK);
    SBlock a(4, 0, 0), b(4, 0, 1);
    for (SBlock* block : {&a, &b}) {
        ASSERT_TRUE(prepareWaveBlock(in, block->header));
        ASSERT_TRUE(queueWaveBlock(in, block->header));
    }
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    EXPECT_EQ(at::deliverFakeCapture(data, sizeof data), 0u); // not started
    ASSERT_TRUE(startWaveIn(in));
    // The result is the number of bytes taken. Of the six, four fill the first block and two go
    // into the second, which is not done until it is full or the stream is reset.
    EXPECT_EQ(at::deliverFakeCapture(data, sizeof data), 6u);
    EXPECT_TRUE(a.done());
    EXPECT_FALSE(b.done());
    EXPECT_EQ(a.memory, (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(b.header.recorded, 2u);
    // Reset hands the partly recorded block back with what it holds and stops recording.
    EXPECT_TRUE(resetWave(in));
    EXPECT_TRUE(b.done());
    EXPECT_EQ(b.header.recorded, 2u);
    ASSERT_TRUE(queueWaveBlock(in, a.header));
    // A block is queued again, so the zero comes from the reset having stopped the recording and
    // not from a lack of room.
    EXPECT_EQ(at::deliverFakeCapture(data, sizeof data), 0u);
    EXPECT_TRUE(resetWave(in));
    EXPECT_TRUE(closeWave(in));
}

TEST_F(AudioTest, APlayingStreamingBufferIsHeardFromItsPlayPosition) {
    at::setFakeAutoPlay(true);
    SAudioDevice* device = nullptr;
    ASSERT_EQ(createAudioDevice(0, &device), AUDIO_OK);
    const SAudioFormat format{16, 1, 8000};
    SAudioBuffer* ring = nullptr;
    // Eight bytes are four frames of 16-bit mono, a ring so small that it goes round many times
    // during the test.
    ASSERT_EQ(createAudioBuffer(device, 0, 8, &format, &ring), AUDIO_OK);
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    // A lock past the end wraps to the start.
    ASSERT_EQ(lockAudioBuffer(ring, 6, 4, &first, &firstBytes, &second, &secondBytes), AUDIO_OK);
    EXPECT_EQ(firstBytes, 2u);
    EXPECT_EQ(secondBytes, 2u);
    ASSERT_EQ(lockAudioBuffer(ring, 0, 8, &first, &firstBytes, &second, &secondBytes), AUDIO_OK);
    // A lock of the whole ring from 0 does not wrap, so there is no second piece.
    EXPECT_EQ(second, nullptr);
    const uint8_t pattern[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::copy(pattern, pattern + 8, static_cast<uint8_t*>(first));
    ASSERT_EQ(unlockAudioBuffer(ring, first, firstBytes, second, secondBytes), AUDIO_OK);
    ASSERT_EQ(setAudioBufferPosition(ring, 4), AUDIO_OK);
    at::clearFakePlayed();
    ASSERT_EQ(playAudioBuffer(ring, true), AUDIO_OK);
    // Forty bytes are five times round the ring, so the wait also proves that the buffer loops.
    ASSERT_TRUE(waitFor([] { return at::fakePlayed().size() >= 40; }));
    // The buffer is stopped before the output is read, so the bytes and the position belong to the
    // same moment.
    ASSERT_EQ(stopAudioBuffer(ring), AUDIO_OK);
    const std::vector<uint8_t> played = at::fakePlayed();
    // Play starts at byte 4, so the first byte heard is pattern[4], which is 5, and the fifth is
    // pattern[0], which is 1.
    for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], pattern[(i + 4) % 8]) << i;
    uint32_t position = 99;
    ASSERT_EQ(getAudioBufferPosition(ring, &position), AUDIO_OK);
    // The position goes on from 4 by the number of bytes heard, modulo 8: after 40 bytes it would
    // be 44 % 8 = 4.
    EXPECT_EQ(position, (4 + played.size()) % 8);
    // Stopped, it is not heard.
    const size_t heard = at::fakePlayed().size();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(at::fakePlayed().size(), heard);
    releaseAudioBuffer(ring);
    releaseAudioDevice(device);
}

// The fake lists its buffers in the order they were made, and the checks below rely on those
// indices: primary, plain, sound, copy.
TEST_F(AudioTest, BufferControlsAndDeferredSettings) {
    SAudioDevice* device = nullptr;
    ASSERT_EQ(createAudioDevice(0, &device), AUDIO_OK);
    SAudioBuffer* primary = nullptr;
    ASSERT_EQ(
        createAudioBuffer(device, AUDIO_BUFFER_PRIMARY | AUDIO_BUFFER_3D, 0, nullptr, &primary),
        AUDIO_OK);
    SAudioListener* listener = nullptr;
    ASSERT_EQ(getAudioListener(primary, &listener), AUDIO_OK);
    const SAudioFormat format{16, 1, 22050};
    SAudioBuffer *plain = nullptr, *sound = nullptr, *copy = nullptr;
    // This buffer asks for no volume, frequency or 3D control, so the calls that need one are
    // refused.
    ASSERT_EQ(createAudioBuffer(device, AUDIO_BUFFER_STATIC, 64, &format, &plain), AUDIO_OK);
    EXPECT_EQ(setAudioBufferVolume(plain, -100), AUDIO_CONTROL_UNAVAILABLE);
    EXPECT_EQ(setAudioBufferFrequency(plain, 100), AUDIO_CONTROL_UNAVAILABLE);
    SAudio3DBuffer* none = nullptr;
    EXPECT_EQ(getAudio3DBuffer(plain, &none), AUDIO_UNSUPPORTED);
    // A frame of 16-bit mono has two bytes, so 63 bytes would end in the middle of one.
    EXPECT_EQ(createAudioBuffer(device, AUDIO_BUFFER_STATIC, 63, &format, &sound),
              AUDIO_INVALID_PARAM); // not a whole number of frames
    const uint32_t all =
        AUDIO_BUFFER_STATIC | AUDIO_BUFFER_3D | AUDIO_BUFFER_VOLUME | AUDIO_BUFFER_FREQUENCY;
    ASSERT_EQ(createAudioBuffer(device, all, 64, &format, &sound), AUDIO_OK);
    // The volume goes down from 0, the full level, so a value above 0 is out of range.
    EXPECT_EQ(setAudioBufferVolume(sound, 1), AUDIO_INVALID_PARAM);
    EXPECT_EQ(setAudioBufferVolume(sound, -603), AUDIO_OK);
    // A duplicate shares the memory, not the play state.
    ASSERT_EQ(duplicateAudioBuffer(device, sound, &copy), AUDIO_OK);
    void *first = nullptr, *second = nullptr;
    uint32_t firstBytes = 0, secondBytes = 0;
    ASSERT_EQ(lockAudioBuffer(sound, 0, 2, &first, &firstBytes, &second, &secondBytes), AUDIO_OK);
    // The byte is written through the original after the copy was made. Finding it in the copy
    // below proves that the memory is shared.
    static_cast<uint8_t*>(first)[1] = 0x5A;
    ASSERT_EQ(unlockAudioBuffer(sound, first, firstBytes, second, secondBytes), AUDIO_OK);
    ASSERT_EQ(playAudioBuffer(copy, false), AUDIO_OK);
    bool playing = false;
    ASSERT_EQ(getAudioBufferStatus(sound, &playing), AUDIO_OK);
    // The copy plays while the original stays silent, so each has its own play state.
    EXPECT_FALSE(playing);
    std::vector<at::SFakeBuffer> buffers = at::fakeBuffers();
    // The refused buffer of 63 bytes must not appear, which leaves four.
    ASSERT_EQ(buffers.size(), 4u);
    const int copyId = buffers[3].id;
    EXPECT_EQ(buffers[3].original, buffers[2].id);
    EXPECT_EQ(at::fakeBufferBytes(copyId)[1], 0x5A);
    // The copy starts with the volume that the original had when it was duplicated.
    EXPECT_EQ(buffers[3].volume, -603);
    EXPECT_TRUE(buffers[3].playing);
    // 3D settings: deferred ones wait for the commit; immediate ones apply at once.
    SAudio3DBuffer* placed = nullptr;
    ASSERT_EQ(getAudio3DBuffer(copy, &placed), AUDIO_OK);
    // The last argument defers the change. The position still reads 0 after this call, while the
    // distance set without deferring shows at once.
    ASSERT_EQ(setAudio3DPosition(placed, 1, 2, 3, true), AUDIO_OK);
    ASSERT_EQ(setAudio3DMaxDistance(placed, 50, false), AUDIO_OK);
    buffers = at::fakeBuffers();
    EXPECT_EQ(buffers[3].position[2], 0.0f);
    EXPECT_EQ(buffers[3].maxDistance, 50.0f);
    ASSERT_EQ(commitAudioSettings(listener), AUDIO_OK);
    buffers = at::fakeBuffers();
    EXPECT_EQ(buffers[3].position[2], 3.0f);
    EXPECT_EQ(at::fakeListener().commits, 1);
    // Property sets come from a 3D buffer when the device has them.
    SAudioPropertySet* properties = nullptr;
    ASSERT_EQ(getAudioPropertySet(placed, &properties), AUDIO_OK);
    const int32_t mode = 1;
    // The last argument is the size of the value in bytes, here the four of an int32_t.
    EXPECT_EQ(setAudioProperty(properties, AUDIO_PROPERTIES_VOICE_MANAGER, 0, &mode, 4), AUDIO_OK);
    EXPECT_EQ(at::audioLog().back(), "properties voice manager 0 1");
    releaseAudioPropertySet(properties);
    // Releasing a buffer with a live 3D buffer keeps it until the 3D buffer goes.
    releaseAudioBuffer(copy);
    // The count stays at 4 after the release, because placed still refers to the copy; it drops to
    // 3 when placed goes.
    EXPECT_EQ(at::fakeBuffers().size(), 4u);
    releaseAudio3DBuffer(placed);
    EXPECT_EQ(at::fakeBuffers().size(), 3u);
    for (SAudioBuffer* b : {sound, plain, primary}) releaseAudioBuffer(b);
    releaseAudioListener(listener);
    releaseAudioDevice(device);
    EXPECT_TRUE(at::fakeBuffers().empty());
    EXPECT_FALSE(at::fakeListener().present);

    // Without property sets the request is refused.
    at::SFakeAudioConfig config;
    config.propertySets = false;
    at::configureFakeAudio(config);
    ASSERT_EQ(createAudioDevice(0, &device), AUDIO_OK);
    ASSERT_EQ(createAudioBuffer(device, all, 64, &format, &sound), AUDIO_OK);
    ASSERT_EQ(getAudio3DBuffer(sound, &placed), AUDIO_OK);
    EXPECT_EQ(getAudioPropertySet(placed, &properties), AUDIO_UNSUPPORTED);
    releaseAudio3DBuffer(placed);
    releaseAudioBuffer(sound);
    releaseAudioDevice(device);
}

// A default output that is known is marked on its own entry. Otherwise an additional entry for it
// stands in front of the real ones.
TEST_F(AudioTest, OutputsListTheDefaultOnItsOwnEntryOrFirst) {
    struct SEntry {
        int device;
        bool isDefault;
        std::string name;
    };
    const auto list = [] {
        std::vector<SEntry> out;
        enumerateAudioOutputs(
            [](int device, bool isDefault, const char* name, void* context) {
                // The callback captures nothing, so the vector reaches it through the context
                // pointer. The name is copied into a string and need not outlive the call.
                static_cast<std::vector<SEntry>*>(context)->push_back({device, isDefault, name});
                return true;
            },
            &out);
        return out;
    };
    at::SFakeAudioConfig config;
    config.outputs = 3;
    config.defaultOutput = 1;
    at::configureFakeAudio(config);
    std::vector<SEntry> entries = list();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[1].isDefault);
    EXPECT_FALSE(entries[0].isDefault || entries[2].isDefault);
    EXPECT_EQ(entries[2].name, "Fake output 2");
    config.defaultOutput = AUDIO_DEFAULT_DEVICE;
    at::configureFakeAudio(config);
    entries = list();
    // With no known default there are three outputs and the additional entry, so device 0 moves to
    // index 1. audioOutputCount() still counts the real three.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].device, AUDIO_DEFAULT_DEVICE);
    EXPECT_TRUE(entries[0].isDefault);
    EXPECT_EQ(entries[1].device, 0);
    EXPECT_EQ(audioOutputCount(), 3);
    char name[AUDIO_NAME_SIZE];
    // With three outputs the valid numbers are 0 to 2. A refused number also empties the caller's
    // text, so no old name is left in it.
    EXPECT_FALSE(audioOutputName(3, name, sizeof name));
    EXPECT_STREQ(name, "");
    config.captureFormats[0] = 0x1234;
    at::configureFakeAudio(config);
    // Just the low twelve bits count as formats, so 0x1234 is cut to 0x234.
    EXPECT_EQ(audioCaptureFormats(0), 0x234u);
    EXPECT_EQ(audioCaptureFormats(1), 0u);
    // 2048 is bit 11, the highest of the twelve, and 1 is the lowest. A rate without a bit of its
    // own, such as 48000, gives 0.
    EXPECT_EQ(audioCaptureFormatBit(16, 2, 44100), 2048u);
    EXPECT_EQ(audioCaptureFormatBit(8, 1, 11025), 1u);
    EXPECT_EQ(audioCaptureFormatBit(8, 1, 48000), 0u);
}

// No sound hardware is needed here: the null backend offers one output and one input and lets real
// time pass for the blocks.
TEST_F(AudioTest, TheNullBackendPlaysAndRecordsSilenceAtTheRealTimePace) {
    at::useAudioBackend(at::eAudioBackendNull);
    ASSERT_EQ(at::audioBackendInUse(), at::eAudioBackendNull);
    char name[AUDIO_NAME_SIZE];
    ASSERT_EQ(audioOutputCount(), 1);
    ASSERT_EQ(audioCaptureCount(), 1);
    ASSERT_TRUE(audioOutputName(0, name, sizeof name));
    EXPECT_STREQ(name, "Null audio output");
    ASSERT_TRUE(audioCaptureName(0, name, sizeof name));
    EXPECT_STREQ(name, "Null audio input");
    SAudioDevice* device = nullptr;
    ASSERT_EQ(createAudioDevice(0, &device), AUDIO_OK);
    SAudioCaps caps;
    ASSERT_EQ(getAudioDeviceCaps(device, &caps), AUDIO_OK);
    EXPECT_FALSE(caps.emulated);
    EXPECT_EQ(caps.hardwareBuffers, 0);
    releaseAudioDevice(device);
    // Two blocks of 100 ms at 8,000 Hz: neither is played at once, both within a second.
    SAudioStream* out = nullptr;
    ASSERT_EQ(openWaveOut(&out, 0, SAudioFormat{8, 1, 8000}), AUDIO_OK);
    SBlock a(800, 1, 0), b(800, 2, 1);
    // The clock starts before the first block is queued, so the measured time covers both blocks
    // in full.
    const auto start = std::chrono::steady_clock::now();
    for (SBlock* block : {&a, &b}) {
        ASSERT_TRUE(prepareWaveBlock(out, block->header));
        ASSERT_TRUE(queueWaveBlock(out, block->header));
    }
    ASSERT_TRUE(waitFor([&] { return b.done(); }));
    // The two blocks last 200 ms together. The limit of 150 leaves room for timing but is well
    // above the 100 ms that one block takes.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_TRUE(a.done());
    SAudioStream* in = nullptr;
    ASSERT_EQ(openWaveIn(&in, 0, SAudioFormat{16, 1, 8000}), AUDIO_OK);
    // 160 bytes are 80 frames of 16-bit mono, 10 ms at 8,000 Hz. The block starts filled with 7,
    // so the zeros found later must have been recorded.
    SBlock c(160, 7, 2);
    ASSERT_TRUE(prepareWaveBlock(in, c.header));
    ASSERT_TRUE(queueWaveBlock(in, c.header));
    ASSERT_TRUE(startWaveIn(in));
    ASSERT_TRUE(waitFor([&] { return c.done(); }));
    EXPECT_EQ(c.memory, std::vector<uint8_t>(160, 0));
    // The reset comes first because a stream with queued blocks refuses to close.
    EXPECT_TRUE(resetWave(in) && closeWave(in));
    EXPECT_TRUE(resetWave(out) && closeWave(out));
}

TEST_F(AudioTest, AnSdlWithoutAnyOutputFallsBackToTheNullBackend) {
    // The variable must be set before the SDL backend is chosen, since SDL reads it when its audio
    // starts. It is removed right after the check so that later tests do not see it.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    at::useAudioBackend(at::eAudioBackendSdl);
    // The SDL backend was asked for, but the one in use must be the null backend, and its device
    // name below confirms it.
    EXPECT_EQ(at::audioBackendInUse(), at::eAudioBackendNull);
    unsetenv("SDL_AUDIODRIVER");
    char name[AUDIO_NAME_SIZE];
    ASSERT_TRUE(audioOutputName(0, name, sizeof name));
    EXPECT_STREQ(name, "Null audio output");
}

} // namespace
