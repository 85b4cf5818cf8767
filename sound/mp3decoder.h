// mp3decoder.h - the MPEG audio decoder: 16-bit PCM, interleaved by channel, from an MPEG audio
// stream (a file of the sound folder, or any span of an open file), a piece at a time.
//
// Supported: Layer III and Layer I of MPEG-1 (32,000, 44,100 and 48,000 Hz) and of the lower
// sampling frequencies (16,000, 22,050 and 24,000 Hz), in every channel mode; a CRC is read and
// not checked. Layer II stops the program; free format and the 8,000 to 12,000 Hz extension are
// not provided for (their headers are passed over like any other false sync word). An ID3v2 tag
// at the stream's start is skipped.
//
// One object per stream, used by one thread at a time (the main thread, or the sound thread under
// the sound lock). A damaged stream stops the program through the fatal report with a message
// naming this decoder's file; the end of the stream is no error.
#pragma once

#include <cstdint>
#include <cstdio>

struct SMp3Tables;
struct SMp3Filters;

constexpr int32_t MP3_MAX_FRAME_SAMPLES = 1152; // frames of one MPEG frame at most
constexpr int32_t MP3_READ_BUFFER_BYTES = 4096;
constexpr int32_t MP3_RING_BYTES = 4096;          // the Layer III bit reservoir
constexpr int32_t MP3_SEEK_PARSE_DISTANCE = 2304; // seeks parse frames while this far away

// The header of one frame, as read after its sync word.
struct SMp3Header {
    int32_t id;              // 1 MPEG-1, 0 the lower sampling frequencies
    int32_t layer;           // 4 minus the 2-bit field: 1 to 3, or 4 for the reserved value
    int32_t protection;      // 1: a 16-bit CRC follows the header
    int32_t bitrateIndex;    // 1 to 14 (0 free format and 15 are no header here)
    int32_t sampleRateIndex; // 0 to 2
    int32_t padding;
    int32_t privateBit;
    int32_t mode; // 0 stereo, 1 joint stereo, 2 dual channel, 3 single channel
    int32_t modeExtension;
    int32_t copyright;
    int32_t original;
    int32_t emphasis;
    int32_t channels;   // 1 for single channel, else 2
    int32_t rate;       // Hz
    int32_t frameBytes; // the whole frame, header included
};

// The bit-stream reader over `streamLength` bytes of a file from `startOffset`. Bits past the end
// of the stream read as 0 and set endFlag.
struct SMp3Reader {
    std::FILE* file = nullptr; // owned: closed by CMP3Decoder::close
    uint8_t* buffer = nullptr; // MP3_READ_BUFFER_BYTES, owned
    int64_t bitsRead = 0;      // bits consumed since the stream's start
    int32_t bufferPos = 0;     // the next byte of the buffer
    int32_t bitsLeft = 0;      // bits not yet consumed of the current byte
    int32_t current = 0;       // the current byte
    int32_t endPos = 0;        // bytes held in the buffer
    bool endFlag = false;      // a read went past the end of the stream
    long startOffset = 0;      // file position of the stream's first byte (after an ID3v2 tag)
    int32_t streamLength = 0;  // bytes of the stream
    int32_t bytesUnread = 0;   // stream bytes not yet read into the buffer
};

// One Layer III granule's side information for one channel, with its derived region starts.
struct SMp3Granule {
    int32_t part23Length, bigValues, globalGain, scalefacCompress;
    int32_t windowSwitching, blockType, mixedBlock;
    int32_t tableSelect[3], subblockGain[3];
    int32_t region0Count, region1Count;
    int32_t preflag, scalefacScale, count1Table;
    int32_t region1Start, region2Start; // frequency lines
};

class CMP3Decoder {
public:
    CMP3Decoder();
    ~CMP3Decoder();
    CMP3Decoder(const CMP3Decoder&) = delete;
    CMP3Decoder& operator=(const CMP3Decoder&) = delete;

    // Opens the file of the sound folder (archives first) and attaches it. A missing or empty
    // file stops with "Can't open %s", one that cannot be prepared with "Error preparing to
    // decode %s".
    void open(const char* fileName);
    // Attaches `length` bytes of `file` from its current position (an archive member is read in
    // place); the decoder owns the file from now on and closes it. `fileName` names the stream in
    // messages (may be null). Reads the first header: rate and channels. False when the stream
    // holds no frame header; a Layer II stream stops the program.
    bool attach(std::FILE* file, int32_t length, const char* fileName = nullptr);
    // Closes the file, frees the read buffer, forgets what was pending and the name.
    void close();
    // Decodes up to `frames` frames into dest (frames x channels samples); fewer only at the end
    // of the stream.
    int32_t read(void* dest, int32_t frames);
    // Positions the stream at a frame: parses from the start, then decodes the last frames before
    // it. True when the stream reaches that far.
    bool seek(int32_t frame);
    // Every frame of the stream, from the start (the stream is left at its end).
    int32_t countFrames();
    // Decodes the next MPEG frame into dest (null: parse only, nothing synthesised). Frames
    // produced (1,152, 576 or 384), 0 at the end of the stream.
    int32_t decodeFrame(int16_t* dest);

    char name[256];   // the file name, for messages
    int32_t rate = 0; // Hz, of the first frame
    int32_t channels = 0;
    int32_t pendingFrames = 0;     // decoded frames not yet handed out
    int16_t* pendingPos = nullptr; // the next of them in pendingBuffer
    int16_t pendingBuffer[MP3_MAX_FRAME_SAMPLES * 2];

private:
    // The bit reservoir: bytes with absolute indexes, the last MP3_RING_BYTES kept, and a copy
    // of its first 8 bytes after its end, so that 8 bytes read from any place are contiguous.
    uint8_t mRing[MP3_RING_BYTES + 8];
    int64_t mRingWritten = 0; // bytes written since the stream's start
    int64_t mRingBitPos = 0;  // read position in bits (absolute)
    SMp3Reader mReader;
    int64_t mMainDataEnd = 0; // where the last frame's granules ended, in bytes (rounded up)
    alignas(16) float mSynth[2][1024]; // the polyphase synthesis history
    int32_t mSynthOffset[2];
    float mOverlap[2][32][18]; // the IMDCT overlap

    const SMp3Tables* mTables = nullptr; // the shared tables, built on first use
    const SMp3Filters* mFilters;         // the filter kernels (portable or SSE2)
    SMp3Header mFirst{};                 // the first frame's header
    int32_t mFrameIndex = 0;             // of the next frame, from 0

    // Working state of one frame.
    SMp3Granule mGranule[2][2]; // [granule][channel]
    int32_t mScfsi[2][4];
    int32_t mMainDataBegin = 0;
    int32_t mSfLong[2][23];     // [channel][band]
    int32_t mSfShort[2][13][3]; // [channel][band][window]
    int32_t mIsMaxLong[23];     // the illegal intensity position per band (right channel)
    int32_t mIsMaxShort[13];
    int32_t mIntensityScale = 0; // lower frequencies: the right channel's scalefac_compress & 1
    int32_t mValues[2][576];     // Huffman-decoded values
    int32_t mNonZero[2];         // lines up to the last non-zero one
    float mXr[2][576];           // requantised spectrum
    float mHybrid[2][18][32];    // [channel][time slot][sub-band]

    // Reader.
    void rewind();
    uint32_t getBits(int32_t count);
    // count whole bytes of the stream into dest (the reader is at a byte boundary); bytes past
    // the end of the stream read as 0 and set endFlag.
    void getBytes(uint8_t* dest, int32_t count);
    void byteAlign();
    void seekByte(int64_t position);
    bool fillBuffer();
    void skipId3Tag();
    // Frames.
    bool findHeader(SMp3Header& header, const SMp3Header* first);
    void checkLayer(const SMp3Header& header);
    int32_t decodeLayer1(const SMp3Header& header, int16_t* dest);
    int32_t decodeLayer3(const SMp3Header& header, int16_t* dest);
    void readSideInfo(const SMp3Header& header, int32_t granules);
    void appendMainData(int32_t bytes);
    uint32_t getMainBits(int32_t count);
    // The reservoir's bits from bit position pos, the first the highest: 57 bits at least.
    uint64_t peekMainBits(int64_t pos) const;
    void readScaleFactorsMpeg1(int32_t granule, int32_t ch);
    void readScaleFactorsLsf(const SMp3Header& header, int32_t ch);
    void readHuffman(const SMp3Header& header, const SMp3Granule& gi, int32_t ch, int64_t end);
    void requantise(const SMp3Header& header, const SMp3Granule& gi, int32_t ch);
    void stereo(const SMp3Header& header, const SMp3Granule& gi);
    void hybrid(const SMp3Header& header, const SMp3Granule& gi, int32_t ch);
    void synthesise(int32_t ch, const float* subbands, int16_t* out, int32_t stride);
    [[noreturn]] void badSideInfo(const char* field, int32_t value);
};

// A developer test that nothing calls: asks "Write file?", decodes the sound folder's
// "selftest.mp3" through two decoders (writing the raw PCM of one to "selftest.raw" in the sound
// folder when asked), shows the running total and ends with the fatal report of the speed.
void mp3SelfTest();
