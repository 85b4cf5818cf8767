// sample.cpp - the sample records: loading, the cache and its budget, streams and positions.
#include "sound/sample.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "sound/mp3decoder.h"
#include "sound/samplefile.h"
#include "sound/sfx.h"
#include "sound/sound3d.h"
#include "sound/sounddevice.h"
#include "sound/sounderror.h"
#include "sound/soundlock.h"
#include "sound/soundoutput.h"

// The fixed pool of records. A refCount of 0 means reusable, not empty: such a record may still
// hold a cached sample until it is evicted. An empty name marks a freed record, and a streamSlot
// of 0 or more marks a stream.
SfxSample gSfxSamples[MAX_SAMPLES];

namespace {

// findFreeSample advances this index, and the eviction searches start just after it, so the record
// claimed last is the last one they consider.
int sRotation = 0; // the rotating index of the record search
int32_t sBudget = SAMPLE_MEMORY_BUDGET;
int32_t sThreshold = SAMPLE_WHOLE_FILE_LIMIT; // stored, never consulted
// The decoders of loadSample and getSampleInfo, kept until exit.
CMP3Decoder sLoadDecoder;
// Separate from sLoadDecoder because getSampleInfo decodes after releasing the sound lock and must
// not disturb a load.
CMP3Decoder sInfoDecoder;

enum ESampleKind { eKindWav, eKindMp3, eKindOther };

// The file's kind by its extension, ignoring case; ext receives the extension without its ".".
ESampleKind sampleKind(const char* name, char* ext) {
    char extension[MAX_PATH_SIZE];
    splitPath(name, nullptr, nullptr, nullptr, extension);
    copyString(ext, MAX_PATH_SIZE, extension[0] == '.' ? extension + 1 : extension);
    if (equalFolded(ext, "wav")) return eKindWav;
    if (equalFolded(ext, "mp3")) return eKindMp3;
    return eKindOther;
}

// The format an MP3 decoder read from its first frame: 16 bits, its channels and rate, and a
// length that only the definition can give.
void takeMp3Format(SampleInfo& info, const CMP3Decoder& decoder) {
    info.bits = 16;
    info.channels = decoder.channels;
    info.rate = decoder.rate;
    info.length = -1;
}

// The product is taken in 64 bits because the frame count times the frame size can exceed 32 bits.
int64_t bufferBytes(const SfxSample& s) { return int64_t(s.getBytesPerFrame()) * s.allocLength; }

// The next unused record after the rotating index, which stays at the record found (or where
// the search stopped); null when every record is in use.
SfxSample* findFreeSample() {
    for (int n = 0; n < MAX_SAMPLES; ++n) {
        sRotation = (sRotation + 1) % MAX_SAMPLES;
        // A cached but unreferenced sample qualifies as well, so the caller must replace or free
        // what the record still holds. After a full lap without success the index is back where it
        // began.
        if (gSfxSamples[sRotation].refCount == 0) return &gSfxSamples[sRotation];
    }
    return nullptr;
}

// The first record after the rotating index (which does not move) that passes the test.
template <typename Test>
SfxSample* findAfterRotation(Test test) {
    // Counting from 1 to MAX_SAMPLES visits the record at the rotating index last.
    for (int n = 1; n <= MAX_SAMPLES; ++n) {
        SfxSample& s = gSfxSamples[(sRotation + n) % MAX_SAMPLES];
        if (test(s)) return &s;
    }
    return nullptr;
}

void closeFile(SfxSample& s) {
    if (s.file) DEBUG_FCLOSE(s.file);
    s.file = nullptr;
}

// Fills the whole buffer of a freshly allocated cached sample from its file or decoder.
bool fillCachedSample(SfxSample& s, ESampleKind kind) {
    if (kind == eKindWav && std::fseek(s.file, s.dataOffset, SEEK_SET) != 0) {
        logSoundError("Error reading file data for %s\n", s.name);
        return false;
    }
    // The lock covers the whole buffer, which works because loadSample sets allocLength equal to
    // length.
    void* data = s.lock(0, s.length);
    if (!data) {
        logSoundError("Failed to lock sample %s\n", s.name);
        return false;
    }
    bool ok;
    if (kind == eKindWav) {
        const size_t frames =
            std::fread(data, size_t(s.getBytesPerFrame()), size_t(s.length), s.file);
        // A cached WAV must deliver its full length; a short read fails the load, whereas
        // pollStream takes one as the end of the sample.
        ok = frames == size_t(s.length) && !std::ferror(s.file);
        if (!ok) logSoundError("Error reading file data for %s\n", s.name);
    } else {
        // The decoder must yield exactly the length the definition gave, so a definition longer
        // than the audio makes the load fail.
        ok = sLoadDecoder.read(data, s.length) == s.length;
        if (!ok) logSoundError("Error decoding file data from %s\n", s.name);
    }
    s.unlock();
    return ok;
}

// The end of a stream: its slot killed and the record freed.
int endStream(SfxSample& s) {
    // The kill must come first: freeMemory is fatal while refCount is not 0, and it also resets
    // the streamSlot used here. The 0 returned is pollStream's answer that the stream is gone.
    gSfxSlots[s.streamSlot].kill();
    s.freeMemory();
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// SampleInfo
// ---------------------------------------------------------------------------------------------

SampleInfo::SampleInfo()
    : name{}, bits(0), channels(0), rate(0), length(0), refDist(0.0f), minDist(0.0f), maxDist(0.0f),
      data(nullptr), regionCount(0), regionEnd{}, regionLoopTo{} {
    setDefaultDistances();
}

// Distances given in feet are turned into world units with the scale in force at the call. At 2
// units per foot, refDist is 40, minDist 10 and maxDist 20,000.
void SampleInfo::setDefaultDistances() {
    const double unitsPerFoot = getSoundUnitsPerFoot();
    refDist = float(20.0 * unitsPerFoot);
    minDist = float(5.0 * unitsPerFoot);
    maxDist = float(10000.0 * unitsPerFoot);
}

// Only a single region ending exactly at length counts as simple. With a length of 1,000 and a
// region end of 1,000, a loop target of -1 plays once, 0 loops and 200 is exotic. Code that
// changes length must therefore move regionEnd[0] with it, as pollStream does.
int SampleInfo::getLoopKind() const {
    if (regionCount <= 1 && regionEnd[0] == length) {
        if (regionLoopTo[0] < 0) return SAMPLE_PLAYS_ONCE;
        if (regionLoopTo[0] == 0) return SAMPLE_LOOPS;
    }
    return SAMPLE_EXOTIC_LOOP;
}

// Converts in two steps, into frames and then into the wanted unit. At a rate of 22,050 and a
// length of 44,100, 1 second becomes 22,050 frames and then the fraction 0.5. Equal units return
// at once, so they need no known length.
double SampleInfo::cvtPlaybackPos(double pos, int32_t from, int32_t to) const {
    if (from == to) return pos;
    double frames;
    switch (from) {
    case SFX_POS_FRAMES:
        frames = pos;
        break;
    case SFX_POS_SECONDS:
        frames = pos * rate;
        break;
    case SFX_POS_FRACTION:
        // The test catches both the unknown length of -1 and an empty sample, which would make the
        // division in the other direction a division by zero.
        if (length <= 0)
            GTFO("SampleInfo::cvtPlaybackPos - can't use relative sample position when length of "
                 "%s is not known.",
                 name);
        frames = pos * length;
        break;
    default:
        GTFO("SampleInfo::cvtPlaybackPos - Invalid input sample pos type");
    }
    switch (to) {
    case SFX_POS_FRAMES:
        return frames;
    case SFX_POS_SECONDS:
        return frames / rate;
    case SFX_POS_FRACTION:
        if (length <= 0)
            GTFO("SampleInfo::cvtPlaybackPos - can't use relative sample position when length of "
                 "%s is not known.",
                 name);
        return frames / length;
    default:
        GTFO("SampleInfo::cvtPlaybackPos - Invalid output sample pos type");
    }
}

// Works on the fraction of the sample, so unless length is above 0 cvtPlaybackPos stops the
// program, even for a position in frames.
double SampleInfo::wrapPlaybackPos(double pos, int32_t type) const {
    double fraction = cvtPlaybackPos(pos, type, SFX_POS_FRACTION);
    // A position that is not a number (a caller's 0/0) or infinite has no place in the sample:
    // it counts as the start, as does a looping position that rounds onto the end.
    if (!std::isfinite(fraction)) fraction = 0.0;
    if (getLoopKind() != SAMPLE_PLAYS_ONCE) {
        // Subtracting the floor wraps both ways: 1.25 becomes 0.25 and -0.25 becomes 0.75. Exotic
        // loops wrap over the whole length too, not over their regions.
        fraction -= std::floor(fraction);
        if (fraction >= 1.0) fraction = 0.0;
    } else {
        // A sample that plays once stops at its edges: 1.25 becomes 1.0, so the end itself is a
        // possible result.
        fraction = std::clamp(fraction, 0.0, 1.0);
    }
    return cvtPlaybackPos(fraction, SFX_POS_FRACTION, type);
}

// ---------------------------------------------------------------------------------------------
// SfxSample
// ---------------------------------------------------------------------------------------------

void* SfxSample::lock(int32_t start, int32_t count) {
    // lockCount doubles as the locked flag, so a record has one locked region at a time, and a
    // lock of 0 frames does not count as locked.
    if (lockCount != 0) GTFO("SfxSample::lock - already locked!");
    // The sum is taken in 64 bits so that a large start plus count cannot overflow past the check.
    if (start < 0 || count < 0 || int64_t(start) + count > allocLength)
        GTFO("SfxSample::lock - invalid region");
    void* region = nullptr;
    if (hwSample) {
        if (SoundOutputDevice* device = soundDevice())
            region = device->lockSample(hwSample, start, count);
    } else {
        if (!data) GTFO("SfxSample::lock - nothing allocated!");
        region = data + int64_t(start) * getBytesPerFrame();
    }
    // The region is recorded only on success. After a null result the sample counts as unlocked,
    // and no unlock is needed.
    if (region) {
        lockStart = start;
        lockCount = count;
    }
    return region;
}

// May be called with nothing locked: freeMemory does so, and so does pollStream after a hardware
// read that gave no frames.
void SfxSample::unlock() {
    if (hwSample)
        if (SoundOutputDevice* device = soundDevice()) device->unlockSample(hwSample);
    lockStart = 0;
    lockCount = 0;
}

// Returns a record to the empty state, and may be called on one that is already empty, as
// freeAllSamples does. The format and length fields keep their old values; it is the cleared name
// that hides the record from the searches by name.
void SfxSample::freeMemory() {
    if (refCount != 0) GTFO("SfxSample::freeMemory - freeing sample in use!");
    unlock();
    if (data) DEBUG_FREE(data);
    data = nullptr;
    if (hwSample)
        if (SoundOutputDevice* device = soundDevice()) device->freeSample(hwSample);
    hwSample = 0;
    delete decoder;
    decoder = nullptr;
    closeFile(*this);
    allocLength = 0;
    streamSlot = -1;
    name[0] = 0;
}

// Sets where the next load reads in the file and where it writes in the buffer, and moves the
// decoder or file to match. The three must stay in step, since pollStream then reads on without
// seeking.
void SfxSample::seek(double fileFrame, int32_t bufferFrame) {
    if (streamSlot < 0) GTFO("SfxSample::seek - '%s' isn't streamed!", name);
    // For a sample that plays once the result can equal length, which pollStream treats as the
    // end.
    nextLoadPos = std::max(0, int32_t(std::trunc(wrapPlaybackPos(fileFrame, SFX_POS_FRAMES))));
    if (bufferFrame < 0 || bufferFrame >= allocLength) GTFO("SfxSample::seek - invalid destPtr");
    nextLoadDest = bufferFrame;
    if (decoder) {
        if (!decoder->seek(nextLoadPos)) GTFO("Error seeking %s to %d", name, nextLoadPos);
    } else if (file) {
        // The byte position counts from the start of the sample data: with dataOffset 44 and 4
        // bytes per frame, frame 1,000 is at byte 4,044.
        std::fseek(file, long(dataOffset + int64_t(nextLoadPos) * getBytesPerFrame()), SEEK_SET);
    } else {
        GTFO("SfxSample::seek - no MP3 and no wavFile for sample '%s'", name);
    }
}

// Tops up the ring buffer of a stream. The buffer is left alone while at least minSeconds lie
// ahead of the read position, and otherwise filled towards targetSeconds. A result of 0 means the
// slot was killed and the record freed, so the caller must not go on using it.
int SfxSample::pollStream(double minSeconds, double targetSeconds) {
    if (!isSoundLocked()) GTFO("SfxSample::pollStream - must be locked!");
    // 1. Only a stream, bound to its live slot.
    if (streamSlot < 0) return 1;
    SfxSlot& slot = gSfxSlots[streamSlot];
    if (slot.serial.load() == 0 || slot.sample != this)
        GTFO("SfxSample::pollStream - my sfx isn't active with me!");
    // 2. A device, one region.
    if (!soundDevice()) {
        logSoundError("SfxSample::pollStream - no sound device?\n");
        return endStream(*this);
    }
    // The refill below knows a single way to loop, from the end back to frame 0, so several
    // regions cannot be streamed.
    if (regionCount != 1)
        GTFO("SfxSample::pollStream - cannot stream sample with exotic loop points: %s", name);
    // 3. A hardware sound plays on by itself; one that played once to its end is over.
    if (slot.isHardwareSound()) {
        if (!slot.refreshHwPlaybackPos()) {
            logSoundError("SfxSample::pollStream - error querrying hw playback position\n");
            return endStream(*this);
        }
        // While the length is still unknown (-1) this test cannot end the sound.
        if (getLoopKind() == SAMPLE_PLAYS_ONCE && length >= 0 && length <= slot.options.startPos)
            return endStream(*this);
    }
    // 4. Enough buffered ahead of the read position?
    int64_t ahead = int64_t(std::trunc(nextLoadDest - slot.bufPos));
    // The buffer is a ring, so the write position may be behind the read position. With
    // allocLength 1,000, nextLoadDest 100 and bufPos 900, -800 becomes 200 frames ahead. Equal
    // positions mean an empty buffer, not a full one.
    if (ahead < 0) ahead += allocLength;
    // At a rate of 22,050 and minSeconds 0.5, 11,025 frames are enough. If minSeconds asks for
    // more than the buffer holds, the threshold is allocLength.
    if (double(ahead) >= std::min(double(allocLength), std::trunc(rate * minSeconds))) return 1;
    // 5. and 6. Load up to the target, never the whole buffer.
    const int32_t bytesPerFrame = getBytesPerFrame();
    // Hardware data passes through the staging array, which limits one round to the whole frames
    // that fit; memory samples are filled in place and need no such limit.
    const int64_t batch = hwSample ? STREAM_STAGING_BYTES / bytesPerFrame : INT64_MAX;
    // The cap of allocLength - 1 keeps one frame unfilled, because a completely full ring would
    // look empty. With allocLength 1,000, 200 frames ahead and a large target, 799 are loaded.
    int64_t toLoad =
        int64_t(std::min(double(allocLength - 1), std::trunc(rate * targetSeconds))) - ahead;
    uint8_t staging[STREAM_STAGING_BYTES];
    while (toLoad >= 1) {
        if (nextLoadDest < 0 || nextLoadDest >= allocLength)
            GTFO("nextLoadSampleDest = %d, allocLength = %d", nextLoadDest, allocLength);
        // One round stays within a contiguous stretch. With allocLength 1,000, nextLoadDest 900
        // and 300 frames to load, the first round takes up to 100 and a later one goes on from
        // buffer frame 0.
        int64_t n = std::min({int64_t(allocLength - nextLoadDest), toLoad, batch});
        bool silence = false;
        if (length >= 0) {
            if (nextLoadPos >= length) {
                // At the end of the data a loop goes back to file frame 0 while the buffer
                // position stays. A hardware sample that plays once gets silence instead, because
                // the device plays on and would repeat old ring contents. A memory sample that
                // plays once loads nothing more.
                if (getLoopKind() != SAMPLE_PLAYS_ONCE && length != allocLength)
                    seek(0.0, nextLoadDest);
                else if (hwSample)
                    silence = true;
                else
                    return 1;
            }
            // Stops at the known end, so that whatever follows the sample data in a WAV file is
            // not read as sound.
            if (!silence) n = std::min(n, int64_t(length) - nextLoadPos);
        }
        if (n < 1) return 1;
        const int32_t frames = int32_t(n);
        uint8_t* target;
        if (hwSample) {
            target = staging;
        } else {
            // Memory samples are read straight into the locked buffer; the hardware path locks its
            // region later, once the number of frames read is known.
            target = static_cast<uint8_t*>(lock(nextLoadDest, frames));
            if (!target) {
                logSoundError("Error locking %s while streaming\n", name);
                return endStream(*this);
            }
        }
        int32_t got;
        if (silence) {
            // 8-bit samples are unsigned with their midpoint at 128, while 16-bit samples are
            // signed around 0.
            std::memset(target, bits == 8 ? 128 : 0, size_t(frames) * size_t(bytesPerFrame));
            got = frames;
        } else if (decoder) {
            // A negative result counts as 0 frames and so is handled as the end of the data below.
            got = std::max(0, decoder->read(target, frames));
            if (got > frames) GTFO("MP3 decoded more than batch: r = %d, batch = %d", got, frames);
        } else if (file) {
            got = int32_t(std::fread(target, size_t(bytesPerFrame), size_t(frames), file));
            if (std::ferror(file)) {
                // In the hardware path nothing is locked yet at this point.
                if (!hwSample) unlock();
                logSoundError("Error reading %s while streaming\n", name);
                return endStream(*this);
            }
        } else {
            GTFO("Can't stream unless we have mp3 decoder or open wav file!");
        }
        if (hwSample && got > 0) {
            void* region = lock(nextLoadDest, got);
            if (!region) {
                logSoundError("Error locking %s while streaming\n", name);
                return endStream(*this);
            }
            std::memcpy(region, staging, size_t(got) * size_t(bytesPerFrame));
        }
        unlock();
        // A short read finds the end: the length and the end of the only region are there.
        if (got < frames) {
            // Reading 150 of 400 frames at position 5,000 fixes the length at 5,150. The region
            // end moves with it, or getLoopKind would call the sample exotic. The next round then
            // finds nextLoadPos at the end and loops, writes silence or stops.
            length = nextLoadPos + got;
            regionEnd[0] = length;
        }
        nextLoadPos += got;
        nextLoadDest += got;
        // A round cannot pass the buffer's end, so reaching it exactly is the one case to wrap.
        if (nextLoadDest >= allocLength) nextLoadDest = 0;
        toLoad -= got;
    }
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Loading and the cache
// ---------------------------------------------------------------------------------------------

int shouldStreamSample(const char* name) {
    char ext[MAX_PATH_SIZE];
    // MP3 files are streamed whatever their size. The constant limit decides here, not the
    // threshold stored by setSampleMemoryLimits.
    return getFileSize(SOUND_FOLDER, name) > SAMPLE_WHOLE_FILE_LIMIT ||
                   sampleKind(name, ext) == eKindMp3
               ? 1
               : 0;
}

// Returns a cached sample, reading it whole when it is not there yet. The record comes back with a
// refCount of 0 if new, so a later load may evict it until the caller takes a reference.
SfxSample* loadSample(const char* name) {
    // 1. The cache; a stream serves its one slot and is never shared.
    for (SfxSample& s : gSfxSamples)
        if (s.name[0] && s.streamSlot < 0 && equalFolded(s.name, name)) return &s;
    // 2. An unused record, emptied.
    SfxSample* s = findFreeSample();
    if (!s) return nullptr;
    // The record may still hold an unreferenced cached sample, which is dropped here.
    s->freeMemory();
    // 3. The file.
    char ext[MAX_PATH_SIZE];
    const ESampleKind kind = sampleKind(name, ext);
    // A file of no size is an ordinary failure and returns null; one that has a size but cannot be
    // opened is fatal below.
    bool ok = getFileSize(SOUND_FOLDER, name) > 0 && copyString(s->name, sizeof s->name, name);
    if (ok && kind == eKindWav) {
        s->file = openInDir(SOUND_FOLDER, name, "rb");
        if (!s->file) GTFO("Can't open %s", name);
        s->dataOffset = int32_t(std::ftell(s->file));
        ok = readWavHeader(s->file, s->dataOffset, *s) != 0;
        if (!ok) s->file = nullptr; // closed by the reader
    } else if (ok && kind == eKindMp3) {
        sLoadDecoder.open(name); // a file that cannot be decoded stops the program
        takeMp3Format(*s, sLoadDecoder);
    } else if (ok) {
        GTFO("Unknown sample file format extension: %s", ext);
    }
    if (ok) {
        // Read after the file's own format, since it may supply the length that takeMp3Format left
        // at -1.
        readSfxDefinition(*s);
        if (kind == eKindMp3 && s->length < 0) GTFO("Don't know length of sample %s", name);
        s->refCount = 0;
        s->hwSample = 0;
        s->streamSlot = -1;
        // The buffer holds the complete sample, so both load positions stand at its end.
        s->allocLength = s->nextLoadPos = s->nextLoadDest = s->length;
        ok = allocateSampleMemory(s) && fillCachedSample(*s, kind);
    }
    // 4. Whatever happens, the file and the decoder are closed; a failed record is freed.
    sLoadDecoder.close();
    closeFile(*s);
    if (ok) return s;
    s->freeMemory();
    return nullptr;
}

// Takes no reference: the sample is merely in the cache and can be evicted again before it is
// played.
int preloadSample(const char* name) {
    lockSound();
    const bool loaded = loadSample(name) != nullptr;
    unlockSound();
    return loaded ? 1 : 0;
}

// Opens a private record for one slot without looking in the cache. The slot must be live and
// point at this sample before pollStream runs, which is fatal otherwise.
SfxSample* openSampleStream(int slotIndex, const char* name) {
    SfxSample* s = findFreeSample();
    if (!s) return nullptr;
    char ext[MAX_PATH_SIZE];
    const ESampleKind kind = sampleKind(name, ext);
    bool ok = false;
    if (kind == eKindWav) {
        s->file = openInDir(SOUND_FOLDER, name, "rb");
        ok = s->file && copyString(s->name, sizeof s->name, name);
        if (ok) {
            s->dataOffset = int32_t(std::ftell(s->file));
            ok = readWavHeader(s->file, s->dataOffset, *s) != 0;
            if (!ok) s->file = nullptr; // closed by the reader
        }
    } else if (kind == eKindMp3) {
        if (getFileSize(SOUND_FOLDER, name) > 0) {
            // A stream needs its own decoder because decoding continues from poll to poll. The
            // record owns it, and freeMemory deletes it.
            s->decoder = new (std::nothrow) CMP3Decoder;
            if (!s->decoder) GTFO("Out of memory.");
            s->decoder->open(name); // a file that cannot be decoded stops the program
            ok = copyString(s->name, sizeof s->name, name);
            if (ok) takeMp3Format(*s, *s->decoder);
        }
    } else {
        GTFO("Unknown sample file format extension: %s", ext);
    }
    if (ok) {
        readSfxDefinition(*s);
        // A reused record's device sample is released by allocateSampleMemory, not forgotten.
        s->refCount = 0;
        s->allocLength = int32_t(std::trunc(s->rate * STREAM_BUFFER_SECONDS));
        s->nextLoadPos = 0;
        s->nextLoadDest = 0;
        // Must be set before the seek below, which is fatal without a slot. It also keeps
        // loadSample from handing this record out as a cached sample.
        s->streamSlot = slotIndex;
        // A rate that gives an empty buffer has nothing to stream through.
        ok = s->allocLength >= 1 && allocateSampleMemory(s);
    }
    if (!ok) {
        s->freeMemory();
        return nullptr;
    }
    // The seek wraps the position through the length, so by now the header or the definition must
    // have given a length above 0. The buffer is still unfilled; pollStream does the loading.
    s->seek(0.0, 0);
    return s;
}

// Replaces the record's buffer, sized from bits, channels, rate and allocLength, which must be set
// beforehand. The old buffers go first, so the record neither counts against the budget nor
// qualifies as a victim while room is made.
int allocateSampleMemory(SfxSample* s) {
    SoundOutputDevice* device = soundDevice();
    if (s->hwSample && device) device->freeSample(s->hwSample);
    s->hwSample = 0;
    if (s->data) DEBUG_FREE(s->data);
    s->data = nullptr;
    if (isHwSoundMixingActive() && device) {
        s->hwSample = allocateHwSample(s->bits, s->channels, s->rate, s->allocLength);
        // A failed hardware allocation is final; there is no fallback to a memory buffer.
        return s->hwSample != 0 ? 1 : 0;
    }
    const int64_t bytes = bufferBytes(*s);
    // The result is not checked: the budget drives eviction, but the allocation goes ahead even
    // when samples in use leave too little room.
    makeSampleRoom(bytes);
    // At least one byte, so that an empty sample still has a buffer to lock.
    s->data = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(std::max<int64_t>(bytes, 1))));
    return s->data ? 1 : 0;
}

// Asks the device, and after a refusal evicts one unreferenced hardware sample and asks again.
// Each round removes a candidate, so the loop ends with a handle or with nothing left to evict.
int32_t allocateHwSample(int32_t bits, int32_t channels, int32_t rate, int32_t frames) {
    SoundOutputDevice* device = soundDevice();
    while (device) {
        const int32_t handle = device->allocateSample(bits, channels, rate, frames);
        if (handle) return handle;
        SfxSample* victim =
            findAfterRotation([](const SfxSample& s) { return s.refCount == 0 && s.hwSample; });
        if (!victim) break;
        victim->freeMemory();
    }
    logSoundError("allocateHwSample - failed\n");
    return 0;
}

// Counts memory buffers only, not hardware samples. With a budget of 1,000, 900 in use and 300
// wanted, evicting a 250-byte sample leaves 650, and 950 then fits.
int makeSampleRoom(int64_t bytes) {
    int64_t inUse = 0;
    for (const SfxSample& s : gSfxSamples)
        if (s.data) inUse += bufferBytes(s);
    while (inUse + bytes > sBudget) {
        SfxSample* victim = findAfterRotation(
            [](const SfxSample& s) { return s.refCount == 0 && s.data && s.allocLength >= 1; });
        // Samples evicted before the search ran dry stay evicted.
        if (!victim) return 0;
        inUse -= bufferBytes(*victim);
        victim->freeMemory();
    }
    return 1;
}

int getSampleInfo(SampleInfo* info) {
    lockSound();
    for (const SfxSample& s : gSfxSamples) {
        // Live streams match too, once their length is known. Freed records have an empty name, so
        // their leftover length does no harm.
        if (s.length > 0 && equalFolded(s.name, info->name)) {
            *info = s;
            unlockSound();
            return 1;
        }
    }
    // The file is examined without the lock, so reading it does not hold up the sound code.
    unlockSound();
    if (getFileSize(SOUND_FOLDER, info->name) <= 0) return 0;
    char ext[MAX_PATH_SIZE];
    switch (sampleKind(info->name, ext)) {
    case eKindWav: {
        std::FILE* file = openInDir(SOUND_FOLDER, info->name, "rb");
        if (!file) return 0;
        int32_t offset = int32_t(std::ftell(file));
        if (!readWavHeader(file, offset, *info)) return 0; // the reader closed the file
        DEBUG_FCLOSE(file);
        break;
    }
    case eKindMp3:
        sInfoDecoder.open(info->name); // a file that cannot be decoded stops the program
        takeMp3Format(*info, sInfoDecoder);
        sInfoDecoder.close();
        break;
    case eKindOther:
        GTFO("Unknown sample file format extension: %s", ext);
    }
    readSfxDefinition(*info);
    if (info->length <= 0) GTFO("getSampleInfo - can't determine length for %s", info->name);
    return 1;
}

void freeSampleByName(const char* name, int killFirst) {
    lockSound();
    // Killing comes first so that the records can lose their references; any still in use are
    // skipped by the loop instead of tripping freeMemory's fatal check.
    if (killFirst) killSfxByName(name);
    for (SfxSample& s : gSfxSamples)
        if (s.refCount == 0 && s.name[0] && equalFolded(s.name, name)) s.freeMemory();
    unlockSound();
}

void freeAllSamples() {
    lockSound();
    // Must come before the loop, as freeMemory is fatal on a sample still in use.
    killAllSfx();
    for (SfxSample& s : gSfxSamples) s.freeMemory();
    unlockSound();
}

void getSampleCacheStats(int32_t* usedCount, int32_t* usedBytes, int32_t* unusedCount,
                         int32_t* unusedBytes, int32_t* emptyCount, int32_t* budgetLeft) {
    int64_t counts[2] = {0, 0}, bytes[2] = {0, 0}; // [unused, in use]
    lockSound();
    for (const SfxSample& s : gSfxSamples) {
        // Records without a buffer length count as empty. Hardware samples are included here,
        // although makeSampleRoom leaves them out.
        if (s.allocLength <= 0) continue;
        const int used = s.refCount != 0 ? 1 : 0;
        ++counts[used];
        bytes[used] += bufferBytes(s);
    }
    unlockSound();
    const auto clampTo32 = [](int64_t v) { return int32_t(std::min<int64_t>(v, INT32_MAX)); };
    if (usedCount) *usedCount = int32_t(counts[1]);
    if (usedBytes) *usedBytes = clampTo32(bytes[1]);
    if (unusedCount) *unusedCount = int32_t(counts[0]);
    if (unusedBytes) *unusedBytes = clampTo32(bytes[0]);
    if (emptyCount) *emptyCount = MAX_SAMPLES - int32_t(counts[0] + counts[1]);
    // Usage may exceed the budget, in which case 0 is reported rather than a negative number.
    if (budgetLeft) *budgetLeft = clampTo32(std::max<int64_t>(0, sBudget - bytes[0] - bytes[1]));
}

void setSampleMemoryLimits(int32_t threshold, int32_t budget) {
    sThreshold = threshold;
    sBudget = budget;
    lockSound();
    // Asking for 0 more bytes evicts unreferenced samples until the present usage fits the new
    // budget, or until none are left to evict.
    makeSampleRoom(0);
    unlockSound();
}

// The next search starts one past the index: after 4, findFreeSample looks at record 5 first.
void setSampleRotationForTest(int index) { sRotation = index; }
