// audiofake.cpp - the fake audio backend for tests: devices and capabilities as configured,
// failures on request, a log of every buffer service call, and wave queues, play positions and
// captured data driven by the test (platform/audiotest.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "platform/audiobackend.h"

namespace plat {
namespace detail {
namespace {

// An armed failure for one operation. The default, with times at 0, means the operation succeeds
// whatever the code holds.
struct SFailure {
    AudioResult code = AUDIO_OK;
    int times = 0; // < 0: every call
};

// The lock guards the other fields and is not recursive, so a function that holds it must not call
// another one here that takes it. The stream pointers are not owned: fakeOpenStream adds them and
// fakeCloseStream takes them out.
struct SFake {
    std::mutex lock;
    audiotest::SFakeAudioConfig config;
    SFailure failures[audiotest::eAudioOpCount];
    bool split = false;
    HostVector<HostString> log;
    HostVector<SAudioStream*> streams; // open wave streams and playing streaming buffers
    bool autoPlay = false;
    HostVector<uint8_t> played;
};

SFake& fake() {
    // Built once and never destroyed, so a stream still being paced while the process exits finds
    // a live lock and live lists.
    static SFake* f = new (std::malloc(sizeof(SFake))) SFake;
    return *f;
}

int fakeOutputCount() {
    std::lock_guard<std::mutex> g(fake().lock);
    return std::clamp(fake().config.outputs, 0, audiotest::FAKE_MAX_DEVICES);
}

int fakeCaptureCount() {
    std::lock_guard<std::mutex> g(fake().lock);
    return std::clamp(fake().config.captures, 0, audiotest::FAKE_MAX_DEVICES);
}

int fakeBufferOnlyOutputs() {
    std::lock_guard<std::mutex> g(fake().lock);
    const audiotest::SFakeAudioConfig& c = fake().config;
    // Buffer-only outputs get only the room the ordinary outputs leave. If the maximum were 8, a
    // configuration of 6 outputs and 5 buffer-only ones would give 2.
    return std::clamp(c.bufferOnlyOutputs, 0,
                      audiotest::FAKE_MAX_DEVICES -
                          std::clamp(c.outputs, 0, audiotest::FAKE_MAX_DEVICES));
}

bool fakeOutputName(int device, char* out, int size) {
    // Buffer-only outputs are numbered after the ordinary ones: with 2 outputs and 1 buffer-only,
    // device 2 has a name and device 3 has none. Both counts take the lock themselves, so it must
    // not be held here.
    if (device < 0 || device >= fakeOutputCount() + fakeBufferOnlyOutputs()) return false;
    std::snprintf(out, size_t(size), "Fake output %d", device);
    return true;
}

bool fakeCaptureName(int device, char* out, int size) {
    if (device < 0 || device >= fakeCaptureCount()) return false;
    std::snprintf(out, size_t(size), "Fake capture %d", device);
    return true;
}

int fakeDefaultOutput(char* name, int size) {
    std::lock_guard<std::mutex> g(fake().lock);
    const int d = fake().config.defaultOutput;
    // A configured index is returned as it stands, without a check against the output count, and
    // the name buffer is left untouched. Only a negative index writes a name.
    if (d >= 0) return d;
    std::snprintf(name, size_t(size), "Fake default output");
    return AUDIO_DEFAULT_DEVICE;
}

uint32_t fakeCaptureFormats(int device) {
    std::lock_guard<std::mutex> g(fake().lock);
    return device >= 0 && device < audiotest::FAKE_MAX_DEVICES
               ? fake().config.captureFormats[device]
               : 0;
}

SAudioCaps fakeCaps(int device) {
    std::lock_guard<std::mutex> g(fake().lock);
    // The default entry of its own stands for output 0.
    const int d = std::max(device, 0);
    if (d >= audiotest::FAKE_MAX_DEVICES) return SAudioCaps{};
    return SAudioCaps{fake().config.emulated[d], fake().config.hardwareBuffers[d]};
}

bool fakePropertySets(int) {
    std::lock_guard<std::mutex> g(fake().lock);
    return fake().config.propertySets;
}

// Armed with times at 2, an operation fails twice and succeeds from the third call on.
AudioResult fakeFailure(audiotest::EAudioOp op) {
    std::lock_guard<std::mutex> g(fake().lock);
    SFailure& f = fake().failures[op];
    if (f.times == 0) return AUDIO_OK;
    // A negative count is never decremented, so that failure lasts until it is replaced or
    // cleared.
    if (f.times > 0) --f.times;
    return f.code;
}

bool fakeSplitLocks() {
    std::lock_guard<std::mutex> g(fake().lock);
    return fake().split;
}

// Runs on the pacing thread, inside a pass that holds the pacing lock. The order is therefore
// pacing lock first, then the fake's lock, and code holding the fake's lock must not take the
// pacing lock.
void recordPlayed(const uint8_t* bytes, uint32_t count) {
    std::lock_guard<std::mutex> g(fake().lock);
    fake().played.insert(fake().played.end(), bytes, bytes + count);
}

AudioResult fakeOpenStream(SAudioStream& stream) {
    bool autoPlay;
    {
        // The scope ends before paceAudioStream is called, because that takes the pacing lock and
        // a pass holding it may be waiting for this one in recordPlayed.
        std::lock_guard<std::mutex> g(fake().lock);
        fake().streams.push_back(&stream);
        autoPlay = fake().autoPlay;
    }
    if (autoPlay) {
        // Set before the stream is paced, since a pass may serve it at once. Captures are paced
        // too, but a pass feeds them silence and calls played only for outputs.
        stream.played = recordPlayed;
        paceAudioStream(stream);
    }
    return AUDIO_OK;
}

void fakeCloseStream(SAudioStream& stream) {
    // Comes before the lock is taken: it waits for a running pass and may join the thread, and
    // that pass may need the fake's lock. Once it returns, no pass touches the stream. A stream
    // that was never paced is simply not found.
    unpaceAudioStream(stream);
    std::lock_guard<std::mutex> g(fake().lock);
    HostVector<SAudioStream*>& s = fake().streams;
    s.erase(std::remove(s.begin(), s.end(), &stream), s.end());
}

void fakeLog(const char* line) {
    std::lock_guard<std::mutex> g(fake().lock);
    fake().log.emplace_back(line);
}

// The open wave streams of one kind (streaming buffers, which have a ring, are not wave streams).
HostVector<SAudioStream*> waveStreams(bool capture) {
    // Returns a snapshot, so callers can take queue and pacing locks without holding the fake's
    // lock. The pointers are usable only while the streams stay open.
    std::lock_guard<std::mutex> g(fake().lock);
    HostVector<SAudioStream*> out;
    for (SAudioStream* s : fake().streams)
        if (s->capture == capture && !s->source.ring) out.push_back(s);
    return out;
}

} // namespace

// The stream lock entries ignore their argument: one pacing lock stands for all streams, so
// locking a second stream while the first is locked would deadlock.
constinit const SAudioOps FAKE_AUDIO{
    .outputCount = fakeOutputCount,
    .bufferOnlyOutputs = fakeBufferOnlyOutputs,
    .outputName = fakeOutputName,
    .defaultOutput = fakeDefaultOutput,
    .captureCount = fakeCaptureCount,
    .captureName = fakeCaptureName,
    .captureFormats = fakeCaptureFormats,
    .caps = fakeCaps,
    .propertySets = fakePropertySets,
    .failure = fakeFailure,
    .splitLocks = fakeSplitLocks,
    .openStream = fakeOpenStream,
    .closeStream = fakeCloseStream,
    .lockStream = [](SAudioStream&) { lockPacing(); },
    .unlockStream = [](SAudioStream&) { unlockPacing(); },
    .log = fakeLog,
};

} // namespace detail

namespace audiotest {

using detail::fake;

// Starts a test afresh, except that open streams stay listed and the auto play setting is kept.
void configureFakeAudio(const SFakeAudioConfig& config) {
    std::lock_guard<std::mutex> g(fake().lock);
    fake().config = config;
    for (detail::SFailure& f : fake().failures) f = detail::SFailure{};
    fake().split = false;
    fake().log.clear();
    fake().played.clear();
}

void failAudioOp(EAudioOp op, AudioResult code, int times) {
    if (op < 0 || op >= eAudioOpCount) return;
    std::lock_guard<std::mutex> g(fake().lock);
    // Replaces whatever was armed for the operation, and a count of 0 disarms it.
    fake().failures[op] = detail::SFailure{code, times};
}

void clearAudioFailures() {
    std::lock_guard<std::mutex> g(fake().lock);
    for (detail::SFailure& f : fake().failures) f = detail::SFailure{};
}

void splitAudioLocks(bool split) {
    std::lock_guard<std::mutex> g(fake().lock);
    fake().split = split;
}

std::vector<std::string> audioLog() {
    std::lock_guard<std::mutex> g(fake().lock);
    std::vector<std::string> out;
    for (const HostString& line : fake().log) out.emplace_back(line.c_str());
    return out;
}

void clearAudioLog() {
    std::lock_guard<std::mutex> g(fake().lock);
    fake().log.clear();
}

std::vector<SFakeBuffer> fakeBuffers() {
    std::vector<SFakeBuffer> out;
    // The callback captures nothing so that it can pass as a plain function pointer; the result
    // vector travels through the context argument.
    detail::forEachAudioBuffer(
        [](const SAudioBuffer& b, void* context) {
            static_cast<std::vector<SFakeBuffer>*>(context)->push_back(
                detail::describeAudioBuffer(b));
        },
        &out);
    return out;
}

std::vector<uint8_t> fakeBufferBytes(int id) {
    HostVector<uint8_t> bytes;
    detail::copyAudioBufferBytes(id, bytes);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool setFakeBufferPosition(int id, uint32_t offset) {
    return detail::setAudioBufferState(id, &offset, nullptr);
}

bool setFakeBufferPlaying(int id, bool playing) {
    return detail::setAudioBufferState(id, nullptr, &playing);
}

SFakeListener fakeListener() { return detail::describeAudioListener(); }

std::vector<uintptr_t> fakeWaveQueue(bool capture) {
    std::vector<uintptr_t> out;
    // Blocks are listed in queue order, stream after stream in the order they were opened, with
    // nothing to mark where one stream ends.
    for (SAudioStream* s : detail::waveStreams(capture)) {
        std::lock_guard<std::mutex> g(s->queueLock);
        for (const SAudioBlock* block : s->queue) out.push_back(block->user);
    }
    return out;
}

int fakeOpenWaveStreams(bool capture) { return int(detail::waveStreams(capture).size()); }

bool completeFakeWaveBlock(uintptr_t user) {
    for (SAudioStream* s : detail::waveStreams(false)) {
        // Keeps a pacing pass from running while the queue is changed. It is taken before the
        // queue lock and must be released by hand on both ways out of the loop body.
        detail::lockPacing();
        std::lock_guard<std::mutex> g(s->queueLock);
        for (size_t i = 0; i < s->queue.size(); ++i) {
            SAudioBlock* block = s->queue[i];
            if (block->user != user) continue;
            // The offset belongs to the front block. Removing the front makes the next block start
            // at 0, while removing a later one must leave the front's progress alone.
            if (i == 0) s->frontOffset = 0;
            s->queue.erase(s->queue.begin() + long(i));
            // The block leaves the queue before it is marked done, and a single store swaps the
            // two flags, so no reader sees it both queued and done. Its other flags are kept.
            block->flags = (block->flags.load() & ~AUDIO_BLOCK_QUEUED) | AUDIO_BLOCK_DONE;
            detail::unlockPacing();
            return true;
        }
        detail::unlockPacing();
    }
    return false;
}

size_t deliverFakeCapture(const void* bytes, size_t count) {
    size_t taken = 0;
    // The same bytes go to all open captures, and the result is the largest amount one of them
    // took, not the sum: 100 and 60 give 100. The cap of 1073741824 bytes keeps the cast to 32
    // bits from wrapping; 4294967296 would otherwise become 0.
    for (SAudioStream* s : detail::waveStreams(true))
        taken = std::max<size_t>(
            taken, detail::pushAudioCapture(*s, static_cast<const uint8_t*>(bytes),
                                            uint32_t(std::min<size_t>(count, 1u << 30))));
    return taken;
}

// Read only when a stream opens, so streams already open keep the way they were started.
void setFakeAutoPlay(bool on) {
    std::lock_guard<std::mutex> g(fake().lock);
    fake().autoPlay = on;
}

std::vector<uint8_t> fakePlayed() {
    std::lock_guard<std::mutex> g(fake().lock);
    return std::vector<uint8_t>(fake().played.begin(), fake().played.end());
}

void clearFakePlayed() {
    std::lock_guard<std::mutex> g(fake().lock);
    fake().played.clear();
}

} // namespace audiotest
} // namespace plat
