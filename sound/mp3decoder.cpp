// mp3decoder.cpp - the MPEG audio decoder: the bit-stream reader, frame headers, the stream
// interface (read, seek, countFrames), Layer I and the polyphase synthesis. Layer III is in
// mp3layer3.cpp.
#include "sound/mp3decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/clock.h"
#include "foundation/console.h"
#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "sound/mp3filters.h"
#include "sound/mp3tables.h"
#include "sound/sample.h"
#include "ui/edtools.h"

namespace {

// Bit rates in kbit/s by [ID][layer - 1][index] (index 0, free format, and 15 are not used).
const int16_t BITRATES[2][3][15] = {
    {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
    },
    {
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    },
};

// Sampling frequencies in Hz by [ID][index].
const int32_t RATES[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};

// findHeader also uses this as the mask that keeps its sliding window 12 bits wide.
constexpr int32_t SYNC_WORD = 0xFFF;
// getBits gathers its result in a uint32_t, so a longer read would push the first bits out of the
// top.
constexpr int32_t MAX_BITS_AT_ONCE = 32;
constexpr float SUBBAND_THRESHOLD = 0.00001f; // sub-bands at most this loud are not matrixed
const char* const SELF_TEST_FILE = "selftest.mp3";
const char* const SELF_TEST_OUTPUT = "selftest.raw";

// The header fields that follow the sync word; frameBytes for Layers I and III.
void parseHeader(uint32_t bits, SMp3Header& h) {
    // `bits` holds the 20 header bits after the sync word, right-aligned, so the ID is bit 19 and
    // the emphasis bits 1 and 0.
    h.id = int32_t(bits >> 19) & 1;
    h.layer = 4 - (int32_t(bits >> 17) & 3);
    // The stream's bit is inverted: 0 means that a CRC follows.
    h.protection = ((bits >> 16) & 1) ? 0 : 1;
    h.bitrateIndex = int32_t(bits >> 12) & 15;
    h.sampleRateIndex = int32_t(bits >> 10) & 3;
    h.padding = int32_t(bits >> 9) & 1;
    h.privateBit = int32_t(bits >> 8) & 1;
    h.mode = int32_t(bits >> 6) & 3;
    h.modeExtension = int32_t(bits >> 4) & 3;
    h.copyright = int32_t(bits >> 3) & 1;
    h.original = int32_t(bits >> 2) & 1;
    h.emphasis = int32_t(bits) & 3;
    h.channels = h.mode == 3 ? 1 : 2;
    h.rate = 0;
    h.frameBytes = 0;
    // These values have no entry in RATES or BITRATES, so the return comes before the lookups and
    // leaves rate and frameBytes at 0.
    if (h.sampleRateIndex == 3 || h.bitrateIndex == 0 || h.bitrateIndex == 15 || h.layer == 4)
        return;
    h.rate = RATES[h.id][h.sampleRateIndex];
    const int32_t bitrate = BITRATES[h.id][h.layer - 1][h.bitrateIndex] * 1000;
    if (h.layer == 1)
        h.frameBytes = (12 * bitrate / h.rate + h.padding) * 4;
    else
        h.frameBytes = (h.layer == 3 && h.id == 0 ? 72 : 144) * bitrate / h.rate + h.padding;
}

// Whether a sync word starts a frame of this stream: bit-rate index 0 (free format) and 15,
// sampling-frequency index 3, and a Layer I or III header that differs from the first frame's
// ID, sampling frequency, single-channel mode or layer are none. Layer II and the reserved layer
// count, so that they stop the program.
bool isFrameHeader(const SMp3Header& h, const SMp3Header* first) {
    if (h.bitrateIndex == 0 || h.bitrateIndex == 15 || h.sampleRateIndex == 3) return false;
    if (first && (h.layer == 1 || h.layer == 3)) {
        // The bit rate may change from frame to frame, and so may the stereo mode, but not between
        // one channel and two: read and seek step through samples with the channel count taken
        // from the first frame.
        if (h.id != first->id || h.sampleRateIndex != first->sampleRateIndex ||
            (h.mode == 3) != (first->mode == 3) || h.layer != first->layer)
            return false;
    }
    return true;
}

// A Layer I sample of `bits` bits requantised to -1 .. 1 (before its scale factor).
float requantiseLayer1(uint32_t code, int32_t bits) {
    // The codes are spread evenly around zero. With 2 bits, steps is 4 and half is 2: code 0 gives
    // 4/3 x (-1 + 0.5) = -0.667, code 1 gives 0 and code 2 gives 0.667.
    const double steps = double(1u << bits);
    const double half = double(1u << (bits - 1));
    const double fraction = double(code) / half - 1.0;
    return float(steps / (steps - 1.0) * (fraction + 1.0 / half));
}

} // namespace

CMP3Decoder::CMP3Decoder() : name{}, pendingBuffer{}, mFilters(&mp3Filters()) {
    std::memset(mRing, 0, sizeof mRing);
    std::memset(mSynth, 0, sizeof mSynth);
    std::memset(mOverlap, 0, sizeof mOverlap);
    // synthesise moves the offset back by 64 before using it, so the first block of each channel
    // lands at 0.
    mSynthOffset[0] = mSynthOffset[1] = 64;
}

CMP3Decoder::~CMP3Decoder() { close(); }

// ---------------------------------------------------------------------------------------------
// Opening and closing
// ---------------------------------------------------------------------------------------------

void CMP3Decoder::open(const char* fileName) {
    const int32_t size = getFileSize(SOUND_FOLDER, fileName);
    if (size <= 0) GTFO("Can't open %s", fileName);
    std::FILE* file = openInDir(SOUND_FOLDER, fileName, "rb");
    if (!file) GTFO("Can't open %s", fileName);
    if (!attach(file, size, fileName)) GTFO("Error preparing to decode %s", fileName);
}

// On false the decoder still owns the file and the buffer; close, the destructor or the next
// attach releases them.
bool CMP3Decoder::attach(std::FILE* file, int32_t length, const char* fileName) {
    close();
    if (fileName) copyString(name, sizeof name, fileName);
    mTables = &mp3Tables(name);
    mReader.file = file;
    const long position = file ? std::ftell(file) : -1;
    // Stream positions count from here, not from the start of the file, which is what lets an
    // archive member be read in place. A failed ftell (-1) counts as 0.
    mReader.startOffset = position > 0 ? position : 0;
    mReader.buffer = static_cast<uint8_t*>(DEBUG_MALLOC(MP3_READ_BUFFER_BYTES));
    if (!mReader.buffer) GTFO("Out of memory.  File: %s", name);
    mReader.streamLength = std::max<int32_t>(0, length);
    rewind();
    skipId3Tag();
    SMp3Header header;
    // With no first header to compare against, any valid header is accepted; it becomes mFirst,
    // which decodeFrame holds later frames to.
    if (!findHeader(header, nullptr)) return false;
    checkLayer(header);
    mFirst = header;
    channels = header.channels;
    rate = header.rate;
    // The search above consumed the first header, so the stream goes back to its start for the
    // first read to decode that frame.
    return seek(0);
}

void CMP3Decoder::close() {
    pendingFrames = 0;
    pendingPos = nullptr;
    if (mReader.file) DEBUG_FCLOSE(mReader.file);
    if (mReader.buffer) DEBUG_FREE(mReader.buffer);
    // Back to null pointers and zero counts, so that closing twice, or a decoder that was never
    // attached, does nothing. rate and channels keep their old values.
    mReader = SMp3Reader();
    name[0] = 0;
}

// ---------------------------------------------------------------------------------------------
// The bit-stream reader
// ---------------------------------------------------------------------------------------------

void CMP3Decoder::rewind() {
    // Zero for both endPos and bufferPos marks the buffer as empty, so the next read refills it
    // from the start of the stream.
    SMp3Reader& r = mReader;
    if (r.file) std::fseek(r.file, r.startOffset, SEEK_SET);
    r.bitsRead = 0;
    r.bufferPos = 0;
    r.bitsLeft = 0;
    r.current = 0;
    r.endPos = 0;
    r.endFlag = false;
    r.bytesUnread = r.streamLength;
}

bool CMP3Decoder::fillBuffer() {
    SMp3Reader& r = mReader;
    const int32_t want = std::min(MP3_READ_BUFFER_BYTES, r.bytesUnread);
    if (want <= 0 || !r.file || !r.buffer) return false;
    // streamLength - bytesUnread is the stream position just past what has been loaded, which is
    // where this fill begins. seekByte depends on the same relation.
    const int32_t bufferStart = r.streamLength - r.bytesUnread;
    const int32_t got = int32_t(std::fread(r.buffer, 1, size_t(want), r.file));
    if (got < want) {
        // The file ends before the stream said it would: the stream ends there.
        r.streamLength = bufferStart + got;
        r.bytesUnread = 0;
    } else {
        r.bytesUnread -= want;
    }
    r.endPos = got;
    r.bufferPos = 0;
    return got > 0;
}

uint32_t CMP3Decoder::getBits(int32_t count) {
    if (count > MAX_BITS_AT_ONCE)
        GTFO("Cannot read or write more than %d bits at a time.  File: %s", MAX_BITS_AT_ONCE, name);
    SMp3Reader& r = mReader;
    uint32_t value = 0;
    // Counted even past the end of the stream, so bitsRead can exceed the stream's length until a
    // seek.
    r.bitsRead += count;
    while (count > 0) {
        if (r.bitsLeft == 0) {
            if (r.bufferPos >= r.endPos && !fillBuffer()) {
                r.endFlag = true; // past the end: zero bits
                r.current = 0;
            } else {
                r.current = r.buffer[r.bufferPos++];
            }
            r.bitsLeft = 8;
        }
        const int32_t take = std::min(count, r.bitsLeft);
        // Bits come highest first, at most 8 per pass. With 5 bits left and 3 wanted, the byte is
        // shifted right by 2 and masked with 7; a 12-bit read from a byte boundary takes a whole
        // byte, then the upper half of the next.
        value =
            (value << take) | ((uint32_t(r.current) >> (r.bitsLeft - take)) & ((1u << take) - 1));
        r.bitsLeft -= take;
        count -= take;
    }
    return value;
}

void CMP3Decoder::getBytes(uint8_t* dest, int32_t count) {
    SMp3Reader& r = mReader;
    // Inside a byte the buffer can't be copied directly, so each output byte is put together from
    // two neighbours.
    if (r.bitsLeft != 0) {
        for (int32_t i = 0; i < count; ++i) dest[i] = uint8_t(getBits(8));
        return;
    }
    r.bitsRead += int64_t(count) * 8;
    while (count > 0) {
        if (r.bufferPos >= r.endPos && !fillBuffer()) {
            r.endFlag = true; // past the end: zero bytes
            std::memset(dest, 0, size_t(count));
            return;
        }
        const int32_t take = std::min(count, r.endPos - r.bufferPos);
        std::memcpy(dest, r.buffer + r.bufferPos, size_t(take));
        r.bufferPos += take;
        dest += take;
        count -= take;
    }
}

void CMP3Decoder::byteAlign() {
    // The skipped bits count as consumed, which makes bitsRead a multiple of 8 and bitsRead / 8 an
    // exact byte position.
    mReader.bitsRead += mReader.bitsLeft;
    mReader.bitsLeft = 0;
}

void CMP3Decoder::seekByte(int64_t position) {
    SMp3Reader& r = mReader;
    // A last frame whose header promises more bytes than remain lands at the end of the stream,
    // and the next read then sets endFlag. This function doesn't clear that flag; rewind does.
    position = std::clamp<int64_t>(position, 0, r.streamLength);
    // The stream position of buffer[0]. After the first fill of a 10,000-byte stream, bytesUnread
    // is 5,904 and endPos 4,096, giving 0.
    const int64_t bufferStart = int64_t(r.streamLength) - r.bytesUnread - r.endPos;
    // The position just past the buffer counts as inside: bufferPos then equals endPos and the
    // next read refills, with the file already at the right place.
    if (position >= bufferStart && position <= bufferStart + r.endPos) {
        r.bufferPos = int32_t(position - bufferStart);
    } else {
        if (r.file) std::fseek(r.file, r.startOffset + long(position), SEEK_SET);
        r.bytesUnread = int32_t(r.streamLength - position);
        r.endPos = 0;
        r.bufferPos = 0;
    }
    r.bitsLeft = 0;
    r.bitsRead = position * 8;
}

void CMP3Decoder::skipId3Tag() {
    // "ID3", two version bytes, flags, a four-byte syncsafe size; a footer when flag bit 4 says.
    uint8_t tag[10];
    for (uint8_t& b : tag) b = uint8_t(getBits(8));
    const bool isTag = !mReader.endFlag && tag[0] == 'I' && tag[1] == 'D' && tag[2] == '3' &&
                       tag[3] != 0xFF && tag[4] != 0xFF && tag[6] < 0x80 && tag[7] < 0x80 &&
                       tag[8] < 0x80 && tag[9] < 0x80;
    if (isTag) {
        // Each size byte carries 7 bits: 0, 0, 2, 1 means 2 x 128 + 1 = 257. The size leaves out
        // the 10-byte header and the footer, so 267 bytes are skipped, or 277 with a footer.
        const int64_t size = (int64_t(tag[6]) << 21) | (int64_t(tag[7]) << 14) |
                             (int64_t(tag[8]) << 7) | int64_t(tag[9]);
        const int64_t skip = 10 + size + ((tag[5] & 0x10) ? 10 : 0);
        // A tag claiming to be longer than the stream is left in place, and the header search runs
        // through it instead.
        if (skip <= mReader.streamLength) {
            mReader.startOffset += long(skip);
            mReader.streamLength -= int32_t(skip);
        }
    }
    // Needed without a tag too: it returns the ten probed bytes and clears the endFlag that a
    // shorter stream has set.
    rewind();
}

// ---------------------------------------------------------------------------------------------
// Frames
// ---------------------------------------------------------------------------------------------

bool CMP3Decoder::findHeader(SMp3Header& header, const SMp3Header* first) {
    byteAlign();
    for (;;) {
        int64_t position = mReader.bitsRead / 8;
        uint32_t window = getBits(12);
        while (window != SYNC_WORD && !mReader.endFlag) {
            // The window starts on a byte boundary but ends mid-byte, so 8 more bits move it on by
            // exactly one byte and position follows it.
            window = ((window << 8) | getBits(8)) & SYNC_WORD;
            ++position;
        }
        if (mReader.endFlag) return false;
        // 12 + 20 bits make the 4 header bytes, so the reader is on a byte boundary again when a
        // header is accepted.
        parseHeader(getBits(20), header);
        if (mReader.endFlag) return false;
        if (isFrameHeader(header, first)) return true;
        // Not a frame: the search goes on from the next byte.
        seekByte(position + 1);
    }
}

// Runs before a header's frameBytes is used: for the reserved layer it is 0, and decodeFrame would
// otherwise treat the frame as Layer III.
void CMP3Decoder::checkLayer(const SMp3Header& header) {
    if (header.layer == 2) GTFO("MPEG Layer 2 - pick_table - can't load tables!  File: %s", name);
    if (header.layer == 4)
        GTFO("js_bound bad layer/modext (%d/%d)  File: %s", header.layer, header.modeExtension,
             name);
}

int32_t CMP3Decoder::decodeFrame(int16_t* dest) {
    // Once a read has passed the end, the decoder keeps returning 0 until rewind clears the flag,
    // normally through seek.
    if (mReader.endFlag) return 0;
    SMp3Header header;
    if (!findHeader(header, &mFirst)) return 0;
    checkLayer(header);
    // findHeader stops just after the 4 header bytes, and frameBytes counts from the first of
    // them.
    const int64_t frameStart = mReader.bitsRead / 8 - 4;
    if (header.protection) getBits(16); // the CRC, not checked
    const int32_t produced =
        header.layer == 1 ? decodeLayer1(header, dest) : decodeLayer3(header, dest);
    // The next frame starts where this one's length says, whatever was read.
    seekByte(frameStart + header.frameBytes);
    // Raised after decoding, so badSideInfo reports the index of the frame being decoded.
    ++mFrameIndex;
    return produced;
}

void CMP3Decoder::badSideInfo(const char* field, int32_t value) {
    GTFO("Side info bad: %s %d in frame %d.  File: %s", field, value, mFrameIndex, name);
}

// ---------------------------------------------------------------------------------------------
// The stream interface
// ---------------------------------------------------------------------------------------------

int32_t CMP3Decoder::read(void* dest, int32_t wanted) {
    int16_t* out = static_cast<int16_t*>(dest);
    int32_t delivered = 0;
    for (;;) {
        // Each pass hands out leftovers first, then decodes straight into dest while a frame of
        // the largest size still fits, then decodes one frame into pendingBuffer for the rest.
        // Asked for 2,000 frames of a 1,152-frame stream: 1,152 go directly, 848 are copied from
        // the next frame and 304 stay pending for the next call.
        const int32_t n = std::min(pendingFrames, std::max(0, wanted));
        if (n > 0) {
            std::memcpy(out, pendingPos, size_t(n) * size_t(channels) * 2);
            pendingPos += n * channels;
            pendingFrames -= n;
            out += n * channels;
            wanted -= n;
            delivered += n;
        }
        while (wanted >= MP3_MAX_FRAME_SAMPLES) {
            const int32_t got = decodeFrame(out);
            if (got < 1) return delivered;
            out += got * channels;
            wanted -= got;
            delivered += got;
        }
        if (wanted <= 0) return delivered;
        const int32_t got = decodeFrame(pendingBuffer);
        if (got < 1) return delivered;
        pendingFrames = got;
        pendingPos = pendingBuffer;
    }
}

bool CMP3Decoder::seek(int32_t target) {
    pendingFrames = 0;
    pendingPos = nullptr;
    rewind();
    // The bit reservoir, synthesis history and overlap belong to the old position; kept, they
    // would leak into the first frames after the seek.
    mRingWritten = 0;
    mRingBitPos = 0;
    mMainDataEnd = 0;
    mFrameIndex = 0;
    mSynthOffset[0] = mSynthOffset[1] = 64;
    std::memset(mSynth, 0, sizeof mSynth);
    std::memset(mOverlap, 0, sizeof mOverlap);
    // Far from the target, frames are only parsed.
    while (target >= MP3_SEEK_PARSE_DISTANCE) {
        const int32_t got = decodeFrame(nullptr);
        if (got <= 0) return false;
        target -= got;
    }
    // The last frames before it are decoded, which rebuilds the synthesis history.
    while (target > 0) {
        const int32_t got = decodeFrame(pendingBuffer);
        if (got <= 0) return false;
        if (target < got) {
            pendingFrames = got - target;
            pendingPos = pendingBuffer + target * channels;
            return true;
        }
        // A target exactly on a frame boundary brings this to 0, leaving nothing pending and the
        // reader at the next frame.
        target -= got;
    }
    return true;
}

int32_t CMP3Decoder::countFrames() {
    // The current position is lost, so a caller must seek before reading again.
    seek(0);
    int32_t total = 0;
    for (int32_t got; (got = decodeFrame(nullptr)) > 0;) total += got;
    return total;
}

// ---------------------------------------------------------------------------------------------
// Layer I
// ---------------------------------------------------------------------------------------------

int32_t CMP3Decoder::decodeLayer1(const SMp3Header& header, int16_t* dest) {
    const int32_t nch = header.channels;
    // Joint stereo: sub-bands from the bound on share one allocation and one sample.
    const int32_t bound = header.mode == 1 ? 4 + 4 * header.modeExtension : 32;
    int32_t allocation[2][32] = {};
    int32_t scale[2][32] = {};
    for (int32_t sb = 0; sb < 32; ++sb) {
        for (int32_t ch = 0; ch < nch; ++ch) {
            // Channel 0 comes first within each sub-band, so its allocation is ready to be copied
            // to the second channel.
            if (sb < bound || ch == 0)
                allocation[ch][sb] = int32_t(getBits(4));
            else
                allocation[ch][sb] = allocation[0][sb];
            if (allocation[ch][sb] == 15) badSideInfo("Layer I allocation", 15);
        }
    }
    for (int32_t sb = 0; sb < 32; ++sb)
        for (int32_t ch = 0; ch < nch; ++ch)
            if (allocation[ch][sb]) {
                // Read for each channel even above the bound: joint stereo shares the samples
                // there, but not their loudness.
                scale[ch][sb] = int32_t(getBits(6));
                if (scale[ch][sb] == 63) badSideInfo("Layer I scale factor", 63);
            }
    const float* factors = mTables->layer1Scale;
    float samples[2][32];
    for (int32_t block = 0; block < 12; ++block) {
        for (int32_t sb = 0; sb < 32; ++sb) {
            float shared = 0.0f;
            for (int32_t ch = 0; ch < nch; ++ch) {
                // An allocation of n means samples of n + 1 bits, 2 to 14 + 1 = 15. An allocation
                // of 0 gives 1 here, meaning the sub-band is silent and has no bits in the stream.
                const int32_t bits = allocation[ch][sb] + 1;
                if (bits == 1) {
                    samples[ch][sb] = 0.0f;
                    continue;
                }
                // Above the bound the second channel reads nothing and takes channel 0's value,
                // still in `shared`, with its own scale factor.
                if (sb < bound || ch == 0) shared = requantiseLayer1(getBits(bits), bits);
                samples[ch][sb] = shared * factors[scale[ch][sb]];
            }
        }
        // The bits are read even when only parsing. Each of the 12 blocks gives 32 frames per
        // channel, 384 in all, and channel ch writes every nch-th sample from ch.
        if (dest)
            for (int32_t ch = 0; ch < nch; ++ch)
                synthesise(ch, samples[ch], dest + block * 32 * nch + ch, nch);
    }
    return 384;
}

// ---------------------------------------------------------------------------------------------
// Polyphase synthesis
// ---------------------------------------------------------------------------------------------

void CMP3Decoder::synthesise(int32_t ch, const float* subbands, int16_t* out, int32_t stride) {
    // The history is a ring of 1,024 floats used backwards in steps of 64: 0, then 960, 896 and so
    // on, the mask wrapping -64 to 960. Each channel has its own offset and must be called once
    // per 32 output frames, in time order.
    const int32_t offset = (mSynthOffset[ch] - 64) & 1023;
    mSynthOffset[ch] = offset;
    mFilters->synthesise(*mTables, subbands, SUBBAND_THRESHOLD, mSynth[ch], offset, out, stride);
}

// ---------------------------------------------------------------------------------------------
// The developer test
// ---------------------------------------------------------------------------------------------

void mp3SelfTest() {
    const int write = gEdTools->askYesNo("Write file?");
    CMP3Decoder* first = new (std::nothrow) CMP3Decoder;
    CMP3Decoder* second = new (std::nothrow) CMP3Decoder;
    if (!first || !second) GTFO("Out of memory.");
    first->open(SELF_TEST_FILE);
    second->open(SELF_TEST_FILE);
    std::FILE* out = write ? openInDir(SOUND_FOLDER, SELF_TEST_OUTPUT, "wb") : nullptr;
    static int16_t buffer[MP3_MAX_FRAME_SAMPLES * 2];
    const uint32_t start = readClock();
    int64_t bytes = 0;
    for (;;) {
        // Both decoders share one buffer, so the first one's samples are written out before the
        // second overwrites them. Taking turns also exercises two streams open at once.
        const int32_t a = first->read(buffer, MP3_MAX_FRAME_SAMPLES);
        if (out && a > 0) std::fwrite(buffer, size_t(first->channels) * 2, size_t(a), out);
        const int32_t b = second->read(buffer, MP3_MAX_FRAME_SAMPLES);
        bytes += int64_t(a) * first->channels * 2 + int64_t(b) * second->channels * 2;
        consolePrintf(gConsole, "%.1fk", double(bytes) / 1024.0);
        // read comes up short only at the end of a stream, so the loop runs until both have ended.
        if (a < MP3_MAX_FRAME_SAMPLES && b < MP3_MAX_FRAME_SAMPLES) break;
    }
    if (out) DEBUG_FCLOSE(out);
    delete first;
    delete second;
    // At least 1, so that a run of under a second doesn't divide by zero below.
    const int32_t seconds =
        std::max<int32_t>(1, int32_t((readClock() - start) / CLOCK_TICKS_PER_SECOND));
    GTFO("%d bytes / %d seconds = %.1f kbytes/sec", int32_t(std::min<int64_t>(bytes, INT32_MAX)),
         seconds, double(bytes) / 1024.0 / seconds);
}
