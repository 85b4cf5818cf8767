// lzw.h - the program's LZW codec (camera fog files: capacity 65536, 6-bit symbols; saved games:
// capacity 32768, 8-bit symbols).
//
// Stream format (bit-exact with existing files):
// - Input bytes are masked to R root bits. The dictionary starts with the 2^R roots and grows to
//   a fixed capacity; an addition that finds it full resets it instead (no entry is added).
// - Entries are added one step late: writing string S(k) adds S(k-1) followed by the first
//   symbol of S(k), so every code the encoder writes is already known to the decoder. There
//   are no clear or end codes; the stream simply ends.
// - A code c is written against the bound M = count - 1 in W bits (W = bits of the highest
//   code), from bit W-1 down: while c follows M, positions where M has 0 are skipped and where
//   M has 1 the bit of c is written; after the first 0 written there, every lower bit follows.
// - Bits are packed lowest first: the first bit is bit 0 of the first byte; the last byte is
//   padded with 0 bits.
//
// The zero padding of the last byte can form one extra code while W is below 8 (so with 6-bit
// roots a decoder may produce one extra symbol 0 at the end). A caller that needs an exact size
// decodes into a buffer of that size and checks the count written.
#pragma once

#include <cstdint>

#include "foundation/codec.h"

struct SLZWEntry {
    int32_t symbol;
    int32_t prefix;        // -1 for a root
    int32_t firstChild;    // -1 when none
    int32_t nextSibling;   // -1 when none
};

class CLZWDictionary {
public:
    CLZWDictionary() = default;
    ~CLZWDictionary();
    CLZWDictionary(const CLZWDictionary&) = delete;
    CLZWDictionary& operator=(const CLZWDictionary&) = delete;

    // (Re)allocates the entries when the capacity changes, stores the root bits and resets.
    // Capacity must lie in 2^R .. 2^24 and R in 1..8 (fatal otherwise).
    void init(int32_t capacity, int32_t rootBits);
    // count = 2^R, the roots only, W = R.
    void reset();
    // The code of the string prefix + symbol (the symbol itself for prefix -1), or -1.
    int32_t find(int32_t symbol, int32_t prefix) const
    {
        if (prefix < 0)
            return symbol;
        for (int32_t code = entries[prefix].firstChild; code >= 0;
             code = entries[code].nextSibling) {
            if (entries[code].symbol == symbol)
                return code;
        }
        return -1;
    }
    // Adds prefix + symbol; returns 1 when the dictionary was full and has been reset instead.
    int add(int32_t symbol, int32_t prefix);

    int32_t capacity = 0;
    int32_t rootBits = 0;
    int32_t width = 0;     // W: bits of the highest code
    int32_t count = 0;     // number of entries = next free code
    SLZWEntry* entries = nullptr;
};

class CLZWCompress : public CCodec {
public:
    CLZWCompress(int32_t capacity, int32_t rootBits);
    ~CLZWCompress() override;

    void reset() override;
    // Returns 1 when the input (or the count) is exhausted, 0 when the output refused a byte.
    int processStream(CByteStream& input, int32_t& count, CByteStream& output) override
    {
        return encodeStream(input, count, output);
    }
    // Writes the current code and the last partial byte.
    int finish(CByteStream& output) override;

    int encodeStream(CByteStream& input, int32_t& count, CByteStream& output);

private:
    void writeBit(int bit, CByteStream& output);
    void writeCode(int32_t code, CByteStream& output);

    CLZWDictionary mDictionary;
    int32_t mPendingBits = 0;
    uint32_t mBitWord = 0;
    bool mWriteFailed = false;
    int32_t mCapacity;
    int32_t mRootBits;
    int32_t mSymbolMask;
    int32_t mFirstSymbol = 0;
    int32_t mCurrentCode = -1;
    int32_t mPreviousCode = -1;
};

class CLZWDecompress : public CCodec {
public:
    CLZWDecompress(int32_t capacity, int32_t rootBits);
    ~CLZWDecompress() override;

    void reset() override;
    // Decodes until the count or the input runs out; returns 1. Output bytes the stream
    // refuses are dropped.
    int processStream(CByteStream& input, int32_t& count, CByteStream& output) override
    {
        return decodeStream(input, count, output);
    }
    int finish(CByteStream& output) override;
    int processBufferToBuffer(const uint8_t* input, int32_t& size, uint8_t* output,
                              int32_t& capacity, int finishFlag) override
    {
        return decodeBuffer(input, size, output, capacity, finishFlag);
    }

    int decodeStream(CByteStream& input, int32_t& count, CByteStream& output);
    // Decodes a memory buffer into a memory buffer. Decoding stops when the output is full:
    // capacity is reduced by the bytes written (never more than it held) and size by the input
    // bytes consumed; symbols beyond the capacity are dropped. Returns 1.
    int decodeBuffer(const uint8_t* input, int32_t& size, uint8_t* output, int32_t& capacity,
                     int finishFlag);

private:
    int32_t readCode(CByteStream& input, int32_t& count);
    // Writes the string of a code (walking its prefix chain, no recursion); returns its first
    // symbol.
    int32_t writeString(int32_t code, CByteStream& output);
    void addAfter(int32_t code, int32_t firstSymbol);

    CLZWDictionary mDictionary;
    int32_t mPendingBits = 0;
    uint32_t mBitWord = 0;
    int32_t mCapacity;
    int32_t mRootBits;
    int32_t mPreviousCode = -1;
    int32_t mPendingCode = -1;
    uint8_t* mScratch = nullptr;   // capacity bytes: one string, stored back to front
    int32_t mScratchSize = 0;
};
