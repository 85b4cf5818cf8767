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
//
// Both coders keep up to 64 bits between calls, so a stream may be fed in pieces of any size
// (a code cut at a piece boundary is completed by the next piece), and both read and write their
// streams in runs of bytes.
#pragma once

#include <cstdint>

#include "foundation/codec.h"

// The growing code space: how many codes are defined, and the bound count - 1 that codes are
// written against (its bit count is the code width W). For reading, each 1 bit of the bound
// (the highest first) keeps what a code whose first 0 falls on it comes to, so that codes are
// read without counting bits: such a code is i ones, a 0 and the p bits of the code below the
// bit (at position p, the (i + 1)th 1 of the bound).
struct SLZWCodeSpace {
    int32_t count = 0;     // codes defined = the next free code
    int32_t boundOnes = 0; // 1 bits of the bound
    uint8_t codeBits[32];  // the code's bits read, i + 1 + p
    uint32_t codeFix[32];  // the code = those bits as a number ^ this

    // Starts with the 2^R roots (W = R: every code is R plain bits).
    void start(int32_t rootBits) {
        count = 1 << rootBits;
        boundOnes = rootBits;
        for (int i = 0; i < rootBits; ++i) {
            codeBits[i] = uint8_t(rootBits);
            codeFix[i] = 0;
        }
    }
    // Defines the next code (count < capacity). The bound grows by one: its trailing ones (the
    // last of the list) turn to zeros and the 0 above them to 1 (a new top bit when the bound
    // was all ones, which widens W by one). The bits above that 1 stay, and so do the entries
    // of the 1s there.
    void grow() {
        const int trailing = __builtin_ctz(~uint32_t(count - 1));
        boundOnes -= trailing;
        const int i = boundOnes++;
        // The code read: the bound's bits above the new 1 (i ones among them, read as ones
        // next to each other), a 0 there, and its own bits below.
        const uint32_t above = uint32_t(count) >> (trailing + 1) << (trailing + 1);
        codeBits[i] = uint8_t(i + 1 + trailing);
        codeFix[i] = above ^ ((1u << i) - 1) << (trailing + 1);
        ++count;
    }
    // The same for writing, which needs the bound and its 1 count only (the entries for
    // reading are left as they were).
    void growBound() {
        boundOnes += 1 - __builtin_ctz(~uint32_t(count - 1));
        ++count;
    }
};

// The dictionary both coders share: 2^R roots, codes added up to a fixed capacity and then the
// reset, and the code width. Each code stands for the string of its prefix code followed by its
// symbol. For encoding the dictionary keeps a hash index from (prefix, symbol) to the code; for
// decoding, each code's prefix, symbol and string record (below).
class CLZWDictionary {
public:
    enum EUse { eEncoding, eDecoding };

    // A decoding string record: a string of up to SHORT_STRING symbols is held in it, the first
    // in the lowest byte, with its length in the top byte. A longer one has LONG_STRING in the
    // top byte, its first symbol also in the lowest byte, and in the six bytes between them 1 +
    // an absolute output position where the whole string lies (0: none known); its length,
    // prefix and last symbol are in `lengths`, `prefixes` and `symbols`.
    static constexpr int SHORT_STRING = 7;
    static constexpr int LONG_STRING = 0xFF;
    static constexpr uint64_t AT_MASK = ((uint64_t(1) << 48) - 1) << 8;
    // The first symbol of the string of a record.
    static uint8_t firstOf(uint64_t record) { return uint8_t(record); }
    // A long string's record: its first symbol and where it lies (-1: nowhere known).
    static uint64_t longRecord(uint8_t first, int64_t at) {
        return uint64_t(LONG_STRING) << 56 | (uint64_t(at + 1) << 8 & AT_MASK) | first;
    }
    // Where a long string's record says it lies, or -1.
    static int64_t atOf(uint64_t record) { return int64_t((record & AT_MASK) >> 8) - 1; }

    CLZWDictionary() = default;
    ~CLZWDictionary();
    CLZWDictionary(const CLZWDictionary&) = delete;
    CLZWDictionary& operator=(const CLZWDictionary&) = delete;

    // (Re)allocates the tables when the capacity or the use changes, stores the root bits and
    // resets. Capacity must lie in 2^R .. 2^24 and R in 1..8 (fatal otherwise); out of memory
    // stops with "CLZWDictionary::init - out of memory".
    void init(int32_t capacity, int32_t rootBits, EUse use);
    // count = 2^R, the roots only, W = R.
    void reset();
    // The code of the string prefix + symbol (the symbol itself for prefix -1), or -1; of
    // equal strings added more than once, the newest. Encoding only. Each code remembers the
    // last child found or added under it, which answers most lookups of a string's
    // continuation without a search of the index.
    int32_t find(int32_t symbol, int32_t prefix) {
        if (prefix < 0) return symbol;
        const uint32_t remembered = lastChild[prefix];
        if ((remembered & 0xFF) == uint32_t(symbol) && remembered != 0)
            return int32_t(remembered >> 8);
        const uint32_t key = uint32_t(prefix) << 8 | uint32_t(symbol);
        for (uint32_t s = slotOf(key);; s = (s + 1) & slotMask) {
            const SSlot& slot = slots[s];
            if (slot.code == 0) return -1;
            if (slot.key == key) {
                lastChild[prefix] = uint32_t(slot.code) << 8 | uint32_t(symbol);
                return slot.code;
            }
        }
    }
    // Encoding: starts loading the index slot where root + symbol would be found, for a lookup
    // a few symbols later (every string starts with a root, so these keys are known from the
    // input alone, long before the lookup).
    void prefetchRootChild(int32_t root, int32_t symbol) const {
        __builtin_prefetch(&slots[slotOf(uint32_t(root) << 8 | uint32_t(symbol))]);
    }
    // Adding prefix + symbol: returns 1 when the dictionary was full and has been reset instead.
    // Encoding: the new code goes into the hash index.
    int addIndexed(int32_t symbol, int32_t prefix) {
        if (codes.count >= capacity) {
            reset();
            return 1;
        }
        codes.growBound();
        // The one-step-late update can add a string the dictionary holds already; the newest
        // code of a string is the one found, so it takes the older one's slot.
        const uint32_t key = uint32_t(prefix) << 8 | uint32_t(symbol);
        uint32_t s = slotOf(key);
        while (slots[s].code != 0 && slots[s].key != key) s = (s + 1) & slotMask;
        slots[s] = SSlot{key, codes.count - 1};
        slotOfCode[codes.count - 1] = s;
        lastChild[prefix] = uint32_t(codes.count - 1) << 8 | uint32_t(symbol);
        return 0;
    }
    // Decoding: the new code gets its string record; `at` is an absolute output position where
    // the new string lies, or -1. `space` is the code space that grows (or starts again): the
    // dictionary's own, or a copy of it that the caller keeps in a register and stores back.
    int addString(int32_t symbol, int32_t prefix, int64_t at) {
        return addString(codes, symbol, prefix, at);
    }
    int addString(SLZWCodeSpace& space, int32_t symbol, int32_t prefix, int64_t at) {
        return addString(space, symbol, prefix, strings[prefix], at);
    }
    // The same with the prefix's string record as the caller loaded it (its output position
    // may have moved since; only its length, symbols and first symbol are used).
    int addString(SLZWCodeSpace& space, int32_t symbol, int32_t prefix, uint64_t record,
                  int64_t at) {
        if (space.count >= capacity) {
            space.start(rootBits); // the whole reset of a decoding dictionary
            return 1;
        }
        space.grow();
        const int32_t code = space.count - 1;
        const int prefixLength = int(record >> 56);
        if (prefixLength < SHORT_STRING) {
            strings[code] = (record + (uint64_t(1) << 56)) | uint64_t(symbol) << (8 * prefixLength);
        } else {
            prefixes[code] = prefix;
            symbols[code] = uint8_t(symbol);
            lengths[code] = 1 + (prefixLength == SHORT_STRING ? SHORT_STRING : lengths[prefix]);
            strings[code] = longRecord(firstOf(record), at);
        }
        return 0;
    }
    // Decoding: the length of a code's string.
    int32_t lengthOf(int32_t code) const {
        const int length = int(strings[code] >> 56);
        return length == LONG_STRING ? lengths[code] : length;
    }

    int32_t capacity = 0;
    int32_t rootBits = 0;
    SLZWCodeSpace codes;
    // Decoding, capacity entries each: the codes' string records, and the prefix codes, last
    // symbols and lengths of long strings.
    uint64_t* strings = nullptr;
    int32_t* prefixes = nullptr;
    uint8_t* symbols = nullptr;
    int32_t* lengths = nullptr;

private:
    // A slot of the hash index: the key prefix << 8 | symbol and its code (0: empty; roots are
    // never in the index, so no entry has code 0).
    struct SSlot {
        uint32_t key;
        int32_t code;
    };
    uint32_t slotOf(uint32_t key) const { return (key * 0x9E3779B1u) >> slotShift; }
    void freeAll();
    // Encoding: empties the index of the codes above the roots.
    void emptyIndex();

    EUse use = eEncoding;
    SSlot* slots = nullptr; // slotMask + 1 slots, at most half of them used
    uint32_t slotMask = 0;
    int slotShift = 32;
    uint32_t* slotOfCode = nullptr; // the slot of each code, to empty the index at a reset
    // For each code, its last child found or added: child << 8 | symbol (0: none; no root is a
    // child, so no child is code 0).
    uint32_t* lastChild = nullptr;
};

class CLZWCompress : public CCodec {
public:
    CLZWCompress(int32_t capacity, int32_t rootBits);
    ~CLZWCompress() override;

    void reset() override;
    // Returns 1 when the input (or the count) is exhausted, 0 when the output refused a byte.
    int processStream(CByteStream& input, int32_t& count, CByteStream& output) override {
        return encodeStream(input, count, output);
    }
    // Writes the current code and the last partial byte.
    int finish(CByteStream& output) override;

    int encodeStream(CByteStream& input, int32_t& count, CByteStream& output);

private:
    // Moves the whole bytes of the bit buffer to the output buffer, and the output buffer to
    // the stream.
    void flushBits(CByteStream& output);
    void flushOutput(CByteStream& output);

    static constexpr int OUTPUT_BUFFER = 4096;

    CLZWDictionary mDictionary;
    uint64_t mBitWord = 0; // pending bits, the oldest highest (written lowest bit first)
    int32_t mPendingBits = 0;
    uint8_t mOutput[OUTPUT_BUFFER + 8];
    int32_t mOutputBytes = 0;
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
    // refuses are dropped. Every whole code is written as it is read, so finish (the base's)
    // has nothing left to write.
    int processStream(CByteStream& input, int32_t& count, CByteStream& output) override {
        return decodeStream(input, count, output);
    }
    int processBufferToBuffer(const uint8_t* input, int32_t& size, uint8_t* output,
                              int32_t& capacity, int finishFlag) override {
        return decodeBuffer(input, size, output, capacity, finishFlag);
    }

    int decodeStream(CByteStream& input, int32_t& count, CByteStream& output);
    // Decodes a memory buffer into a memory buffer. Decoding stops when the output is full:
    // capacity is reduced by the bytes written (never more than it held) and size by the input
    // bytes consumed; symbols beyond the capacity are dropped. The output's bytes past those
    // written keep what they held. Returns 1.
    int decodeBuffer(const uint8_t* input, int32_t& size, uint8_t* output, int32_t& capacity,
                     int finishFlag);

private:
    // Stores the string of a code at out (room >= 1 bytes there; symbols past room are
    // dropped) walking its prefix chain, no recursion; returns the string's length.
    int32_t walkString(int32_t code, uint8_t* out, int64_t room) const;
    // The buffer decoder's long strings (record: the code's, LONG_STRING): stores the string at
    // output[position] (room bytes there at least 1; symbols past it are dropped), copied from
    // where the output already holds it (base: the absolute position of output[0]) or walked,
    // and records the new place. Returns the string's length.
    int64_t storeLongString(int32_t code, uint64_t record, uint8_t* output, int64_t position,
                            int64_t room, int64_t base);
    // The dictionary update after the string of code (first symbol firstSymbol) was output at
    // absolute output position `at` (-1: not kept in an output buffer).
    void addAfter(int32_t code, int32_t firstSymbol, int64_t at);

    CLZWDictionary mDictionary;
    uint64_t mBitWord = 0; // pending bits, the oldest highest
    int32_t mPendingBits = 0;
    int32_t mCapacity;
    int32_t mRootBits;
    int32_t mPreviousCode = -1;
    int64_t mPreviousAt = -1;    // where the previous code's string starts, or -1
    int64_t mProduced = 0;       // bytes decoded so far (absolute output positions)
    uint8_t* mScratch = nullptr; // capacity bytes: one string, for the stream forms
    int32_t mScratchSize = 0;
};
