// sample.h - samples: the sound data that playing sounds read, the 64 sample records, loading
// whole files into the cache under a memory budget, streaming large files and MP3s through a
// two-second buffer of their own, and playback position conversions.
//
// A sample is a ".wav" or ".mp3" file of the sound folder (archives first, then the disk) with
// two optional side files of the same name (sound/samplefile.h). Sample values are unsigned
// bytes centred on 128 (8 bits) or signed little-endian 16-bit integers; stereo frames hold left
// then right. Under hardware mixing a sample's buffer is a device sample instead of memory.
//
// Every function here runs with the sound lock held: taken by the caller (startSfx, the kill of
// a slot, the stream refill) or by the function itself (preloadSample, getSampleInfo's cache
// search, the cache maintenance). Loads run on the main thread, refills on the sound thread.
// Messages ending in "\n" go to the sound error report and fail softly; the others are fatal.
#pragma once

#include <cstdint>
#include <cstdio>

class CMP3Decoder;

// The folder of samples and their side files, in the program folder (archives first).
constexpr const char* SOUND_FOLDER = "sound";
constexpr int SAMPLE_NAME_SIZE = 256; // bytes of a sample name (255 characters)
constexpr int MAX_SAMPLE_REGIONS = 5;
constexpr int MAX_SAMPLES = 64;                      // sample records
constexpr int32_t SAMPLE_MEMORY_BUDGET = 4194304;    // bytes of software buffers, all records
constexpr int32_t SAMPLE_WHOLE_FILE_LIMIT = 2097152; // larger files stream
constexpr double STREAM_BUFFER_SECONDS = 2.0;
constexpr int32_t STREAM_STAGING_BYTES = 15360; // at most this much per device-sample lock

// Loop kinds (SampleInfo::getLoopKind).
constexpr int SAMPLE_PLAYS_ONCE = 0;
constexpr int SAMPLE_LOOPS = 1;       // the whole sample
constexpr int SAMPLE_EXOTIC_LOOP = 2; // other loop points

// The description of a sample that callers can copy out.
struct SampleInfo {
    char name[SAMPLE_NAME_SIZE];              // file name in the sound folder; empty when unused
    int32_t bits;                             // 8 or 16
    int32_t channels;                         // 1 or 2
    int32_t rate;                             // frames per second
    int32_t length;                           // frames; -1 unknown
    float refDist;                            // world units where the gain is 1
    float minDist;                            // the gain stops growing below it
    float maxDist;                            // the gain stops falling beyond it
    uint8_t* data;                            // software buffer (SfxSample)
    int32_t regionCount;                      // playback regions: 1 for every file read from disk
    int32_t regionEnd[MAX_SAMPLE_REGIONS];    // frame where each region ends
    int32_t regionLoopTo[MAX_SAMPLE_REGIONS]; // frame where playback goes on; -1 stops

    // Cleared, with the default distances: 20, 5 and 10,000 feet in world units.
    SampleInfo();
    // Sets the three default distances for the current sound distance factor.
    void setDefaultDistances();

    int32_t getBytesPerFrame() const { return channels * bits / 8; }
    int64_t getByteSize() const { return int64_t(getBytesPerFrame()) * length; }
    double getLengthSeconds() const { return rate > 0 ? double(length) / rate : 0.0; }
    // SAMPLE_PLAYS_ONCE, SAMPLE_LOOPS or SAMPLE_EXOTIC_LOOP.
    int getLoopKind() const;
    bool hasExoticLoop() const { return getLoopKind() == SAMPLE_EXOTIC_LOOP; }

    // A position converted between SFX_POS_FRAMES, SFX_POS_SECONDS and SFX_POS_FRACTION (sound/
    // sfx.h). A fraction with an unknown length (0 or less) and an unknown type are fatal.
    double cvtPlaybackPos(double pos, int32_t from, int32_t to) const;
    // A position kept inside the sample: its fraction's fractional part for a looping sample,
    // the fraction clamped to 0 .. 1 otherwise; a position that is not finite is the start.
    // Needs a known length.
    double wrapPlaybackPos(double pos, int32_t type) const;
};

// A sample record: the description, then how the buffer is held and, for a stream, filled.
struct SfxSample : SampleInfo {
    int32_t refCount = 0;           // slots playing it; 0 = unused
    int32_t hwSample = 0;           // device sample under hardware mixing, else 0
    int32_t streamSlot = -1;        // the one slot a stream serves; -1 for a cached sample
    int32_t allocLength = 0;        // frames in the buffer: the length, or two seconds
    int32_t nextLoadPos = 0;        // next file frame to read (streams)
    int32_t nextLoadDest = 0;       // next buffer frame to fill (streams)
    CMP3Decoder* decoder = nullptr; // an MP3 stream's decoder, owned
    int32_t dataOffset = 0;         // file offset of the first WAV frame
    std::FILE* file = nullptr;      // a WAV stream's open file, owned
    int32_t lockStart = 0;
    int32_t lockCount = 0; // 0 = not locked

    // The frames start .. start + count - 1 of the buffer for writing, or null when the device
    // refuses. A second lock ("SfxSample::lock - already locked!"), a region outside the buffer
    // ("SfxSample::lock - invalid region") and a software sample without a buffer
    // ("SfxSample::lock - nothing allocated!") are fatal.
    void* lock(int32_t start, int32_t count);
    void unlock();
    // Streams only: the next file frame to read (wrapped into the sample) and the next buffer
    // frame to fill.
    void seek(double fileFrame, int32_t bufferFrame);
    // Refills a stream so that at least `minSeconds` are buffered ahead of the play position,
    // up to `targetSeconds` (never the whole buffer). 1 while the stream goes on; 0 when it
    // ended or failed, its slot killed and the record freed. A cached sample answers 1.
    int pollStream(double minSeconds, double targetSeconds);
    // Releases buffer, device sample, decoder and file; the record becomes unused and nameless.
    // Fatal for a sample in use.
    void freeMemory();
};

extern SfxSample gSfxSamples[MAX_SAMPLES];

// The sample's description: the caller fills in the name. A cached record is copied; otherwise
// the file's header and side files are read. 1, or 0 when the file is missing or unreadable.
int getSampleInfo(SampleInfo* info);
// The cached whole sample of that name, loaded when absent; null on failure.
SfxSample* loadSample(const char* name);
// loadSample under the sound lock: 1 or 0.
int preloadSample(const char* name);
// A stream of the file for slot `slotIndex`, its buffer filled from frame 0 on the first
// refill; null on failure.
SfxSample* openSampleStream(int slotIndex, const char* name);
// 1 when the file is larger than 2,097,152 bytes or an MP3.
int shouldStreamSample(const char* name);
// Gives the sample a buffer of allocLength frames: a device sample under hardware mixing, else
// memory (after making room in the budget, whose answer is not consulted). 1 or 0.
int allocateSampleMemory(SfxSample* sample);
// A device sample, freeing unused device samples while the device refuses; 0 (reported
// "allocateHwSample - failed\n") when none is left to free.
int32_t allocateHwSample(int32_t bits, int32_t channels, int32_t rate, int32_t frames);
// Frees unused cached samples, from the record after the rotating index on, until `bytes` more
// fit the budget: 1 when they fit, 0 when nothing more can be freed.
int makeSampleRoom(int64_t bytes);

// Frees the unused records of that name (killing its sounds first when killFirst is set).
void freeSampleByName(const char* name, int killFirst);
// Kills every sound and frees every record.
void freeAllSamples();
// Over the records with a buffer: count and bytes of those in use, of those unused, the
// records without a buffer, and the budget left (at least 0). Any pointer may be null.
void getSampleCacheStats(int32_t* usedCount, int32_t* usedBytes, int32_t* unusedCount,
                         int32_t* unusedBytes, int32_t* emptyCount, int32_t* budgetLeft);
// Stores both limits and trims the cache; only the budget has an effect.
void setSampleMemoryLimits(int32_t threshold, int32_t budget);

// Test support: the rotating index of the record search (0 to 63).
void setSampleRotationForTest(int index);
