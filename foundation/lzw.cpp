// lzw.cpp - the LZW dictionary, encoder and decoder (stream format in lzw.h).
//
// Codes move through a 64-bit bit buffer that holds the stream's bits in stream order from its
// top bit down, so that a code's truncated form is one run of bits there: each stream byte
// enters it bit-reversed and leaves it bit-reversed again. The encoder finds a string's children
// through the dictionary's hash index; the buffer decoder copies each string from the output it
// already wrote where it can and otherwise walks the string's prefix chain, and while more
// strings surely follow in the same call it stores strings in whole words.
#include "foundation/lzw.h"

#include <algorithm>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"

// The coding loops move bits by amounts held in registers and count leading bits on every code;
// the x86-64 baseline does each in several instructions, later processors (x86-64-v3) in one.
// Built with GCC for x86-64, each loop is compiled twice and the program takes the version the
// processor runs (chosen once, when the program loads); elsewhere it is compiled once. A
// ThreadSanitizer build compiles it once too: the chooser runs while the program is loaded,
// before the sanitizer's runtime is ready for the instrumented code GCC gives it.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
#define LZW_LOOP_VERSIONS __attribute__((target_clones("default", "arch=x86-64-v3")))
#else
#define LZW_LOOP_VERSIONS
#endif

namespace {

constexpr int32_t MAX_CAPACITY = 1 << 24;
constexpr int32_t MAX_ROOT_BITS = 8;
// Input bytes the buffer decoder bit-reverses in one run.
constexpr int32_t REVERSED_RUN = 512;
// How many symbols ahead the encoder starts loading the index slot of a root and its successor.
constexpr int32_t PREFETCH_DISTANCE = 8;
// Input bytes that hold fifteen codes of the widest code space (24 bits each) at least. While
// the buffer decoder has this many left after reading a code, fifteen more codes follow it in
// the same call (or the output fills up first), and their strings (1 byte at least each) cover
// the 15 bytes after the code's string: so a string may be stored in whole words of 8 or 16
// bytes, up to 15 bytes past its end, which are overwritten before the call returns.
constexpr int32_t WIDE_STORE_INPUT = 45;
// The most a wide store writes past a string's end.
constexpr int64_t WIDE_STORE_EXCESS = 15;

// The byte with its bit order reversed.
uint8_t reverseBits(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// Each byte of the word with its bit order reversed.
uint64_t reverseBitsOfBytes(uint64_t x) {
    x = (x >> 4 & 0x0F0F0F0F0F0F0F0Full) | (x & 0x0F0F0F0F0F0F0F0Full) << 4;
    x = (x >> 2 & 0x3333333333333333ull) | (x & 0x3333333333333333ull) << 2;
    return (x >> 1 & 0x5555555555555555ull) | (x & 0x5555555555555555ull) << 1;
}

// The 1 bits of x (without a call into the compiler's library on the processors the build
// assumes, which need not count bits in one instruction).
int countOnes(uint32_t x) {
    x = x - (x >> 1 & 0x55555555u);
    x = (x & 0x33333333u) + (x >> 2 & 0x33333333u);
    x = (x + (x >> 4)) & 0x0F0F0F0Fu;
    return int(x * 0x01010101u >> 24);
}

// The truncated form of code c against the bound M = count - 1 of W bits (c <= M; M's top bit
// is W - 1): the bits in stream order, the first in the highest position of `bits`. Above the
// highest position p where c and M differ, a 1 for each 1 of M (c has the same bits there, and
// M's zeros are not written); at p a 0 (M has 1 there, c 0); then c's bits below p. A code
// equal to M is a 1 for each 1 of M. Codes below 2^(W-1) have p = W - 1: their plain W bits.
// Both directions move a code as a run of bits of a length.
struct SCodeBits {
    uint32_t value; // the bits written, or the code read
    int length;
};

[[gnu::always_inline]] inline SCodeBits truncatedCode(uint32_t code, const SLZWCodeSpace& codes) {
    const uint32_t bound = uint32_t(codes.count - 1);
    if (code == bound) return {(1u << codes.boundOnes) - 1, codes.boundOnes};
    const int p = 31 - __builtin_clz(code ^ bound);
    const int ones = countOnes(bound >> (p + 1));
    const uint32_t low = code & ((1u << p) - 1);
    return {((1u << ones) - 1) << (p + 1) | low, ones + 1 + p};
}

// Reads one code from the top of a bit buffer (whose bits below the pending ones are 0) against
// the dictionary's bound: the code and its length in bits, which is more than the pending bits
// when the buffer does not hold the whole code yet.
[[gnu::always_inline]] inline SCodeBits readTruncatedCode(uint64_t word,
                                                          const SLZWCodeSpace& codes) {
    // (All ones reads as 63 leading ones, still more than any bound has.)
    const int leading = __builtin_clzll(~word | 1);
    if (leading >= codes.boundOnes) return {uint32_t(codes.count - 1), codes.boundOnes};
    // The first 0 falls on the (leading + 1)th highest 1 of the bound.
    const int length = codes.codeBits[leading];
    return {uint32_t(word >> (64 - length)) ^ codes.codeFix[leading], length};
}

// Adds one stream byte below the pending bits of a decoder's bit buffer (pending <= 56).
[[gnu::always_inline]] inline void pushByte(uint64_t& word, int& pending, uint8_t byte) {
    word |= uint64_t(reverseBits(byte)) << (56 - pending);
    pending += 8;
}

// Stores the first length (1 to 8) bytes of a word at out, lowest first, and no other byte.
[[gnu::always_inline]] inline void storeShort(uint8_t* out, uint64_t bytes, size_t length) {
    if (length >= 4) {
        const uint32_t low = uint32_t(bytes), high = uint32_t(bytes >> (8 * (length - 4)));
        std::memcpy(out + length - 4, &high, 4);
        std::memcpy(out, &low, 4);
    } else {
        out[0] = uint8_t(bytes);
        out[length / 2] = uint8_t(bytes >> (8 * (length / 2)));
        out[length - 1] = uint8_t(bytes >> (8 * (length - 1)));
    }
}

// Copies exactly length bytes of the output to a later place in it (from + length <= out).
[[gnu::always_inline]] inline void copyEarlier(uint8_t* out, const uint8_t* from, size_t length) {
    if (length > 16) {
        std::memcpy(out, from, length);
    } else if (length >= 8) {
        uint64_t a, b;
        std::memcpy(&a, from, 8);
        std::memcpy(&b, from + length - 8, 8);
        std::memcpy(out, &a, 8);
        std::memcpy(out + length - 8, &b, 8);
    } else if (length >= 4) {
        uint32_t a, b;
        std::memcpy(&a, from, 4);
        std::memcpy(&b, from + length - 4, 4);
        std::memcpy(out, &a, 4);
        std::memcpy(out + length - 4, &b, 4);
    } else {
        out[0] = from[0];
        out[length / 2] = from[length / 2];
        out[length - 1] = from[length - 1];
    }
}

// Copies length bytes of the output to a later place in it (from + length <= out) in blocks of
// 16: up to 15 bytes past the end are written too (with what follows the source).
[[gnu::always_inline]] inline void copyInBlocks(uint8_t* out, const uint8_t* from, size_t length) {
    for (size_t i = 0; i < length; i += 16) {
        uint8_t block[16];
        std::memcpy(block, from + i, 16);
        std::memcpy(out + i, block, 16);
    }
}

// Frees a table of the debug heap (if any) and forgets it.
template <class T>
void release(T*& table) {
    if (table) DEBUG_FREE(table);
    table = nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Dictionary
// ---------------------------------------------------------------------------------------------

CLZWDictionary::~CLZWDictionary() { freeAll(); }

void CLZWDictionary::freeAll() {
    release(strings);
    release(prefixes);
    release(symbols);
    release(lengths);
    release(slots);
    release(slotOfCode);
    release(lastChild);
}

void CLZWDictionary::emptyIndex() {
    for (int32_t code = 1 << rootBits; code < codes.count; ++code) slots[slotOfCode[code]].code = 0;
    std::memset(lastChild, 0, size_t(codes.count) * sizeof(uint32_t));
}

void CLZWDictionary::init(int32_t newCapacity, int32_t newRootBits, EUse newUse) {
    if (newRootBits < 1 || newRootBits > MAX_ROOT_BITS || newCapacity < (1 << newRootBits) ||
        newCapacity > MAX_CAPACITY)
        GTFO("CLZWDictionary::init - invalid capacity %d or root bits %d", newCapacity,
             newRootBits);
    if (!(strings || slots) || newCapacity != capacity || newUse != use) {
        freeAll();
        capacity = newCapacity;
        use = newUse;
        if (use == eDecoding) {
            const size_t n = size_t(capacity);
            strings = static_cast<uint64_t*>(DEBUG_MALLOC(n * sizeof(uint64_t)));
            prefixes = static_cast<int32_t*>(DEBUG_MALLOC(n * sizeof(int32_t)));
            symbols = static_cast<uint8_t*>(DEBUG_MALLOC(n));
            lengths = static_cast<int32_t*>(DEBUG_MALLOC(n * sizeof(int32_t)));
            if (!strings || !prefixes || !symbols || !lengths)
                GTFO("CLZWDictionary::init - out of memory");
        } else {
            // At least twice the capacity, so that the index is never more than half full.
            int bits = 1;
            while ((int64_t(1) << bits) < 2 * int64_t(capacity)) ++bits;
            slotMask = (uint32_t(1) << bits) - 1;
            slotShift = 32 - bits;
            slots = static_cast<SSlot*>(DEBUG_CALLOC(size_t(slotMask) + 1, sizeof(SSlot)));
            slotOfCode = static_cast<uint32_t*>(DEBUG_MALLOC(size_t(capacity) * sizeof(uint32_t)));
            lastChild = static_cast<uint32_t*>(DEBUG_CALLOC(size_t(capacity), sizeof(uint32_t)));
            if (!slots || !slotOfCode || !lastChild) GTFO("CLZWDictionary::init - out of memory");
        }
    } else if (use == eEncoding) {
        emptyIndex(); // under the root bits it was filled with
    }
    codes.count = 0;
    rootBits = newRootBits;
    if (use == eDecoding) {
        for (int32_t i = 0; i < (1 << rootBits); ++i) strings[i] = uint64_t(1) << 56 | uint64_t(i);
    }
    reset();
}

void CLZWDictionary::reset() {
    // The roots never change; the entries above them are overwritten as they are added again.
    if (use == eEncoding) emptyIndex();
    codes.start(rootBits);
}

// ---------------------------------------------------------------------------------------------
// Encoder
// ---------------------------------------------------------------------------------------------

CLZWCompress::CLZWCompress(int32_t capacity, int32_t rootBits)
    : mCapacity(capacity), mRootBits(rootBits), mSymbolMask((1 << rootBits) - 1) {}

CLZWCompress::~CLZWCompress() = default;

void CLZWCompress::reset() {
    mDictionary.init(mCapacity, mRootBits, CLZWDictionary::eEncoding);
    mBitWord = 0;
    mPendingBits = 0;
    mOutputBytes = 0;
    mWriteFailed = false;
    mFirstSymbol = 0;
    mCurrentCode = -1;
    mPreviousCode = -1;
}

void CLZWCompress::flushBits(CByteStream& output) {
    while (mPendingBits >= 8) {
        mOutput[mOutputBytes++] = reverseBits(uint8_t(mBitWord >> (mPendingBits - 8)));
        mPendingBits -= 8;
    }
    flushOutput(output);
}

void CLZWCompress::flushOutput(CByteStream& output) {
    if (mOutputBytes > 0 && output.writeBytes(mOutput, mOutputBytes) != mOutputBytes)
        mWriteFailed = true;
    mOutputBytes = 0;
}

LZW_LOOP_VERSIONS int CLZWCompress::encodeStream(CByteStream& input, int32_t& count,
                                                 CByteStream& output) {
    CLZWDictionary& dictionary = mDictionary;
    uint8_t chunk[4096];
    while (count > 0) {
        const int32_t got = input.readBytes(chunk, std::min<int32_t>(count, sizeof chunk));
        if (got <= 0) break;
        count -= got;
        // The coder's state stays in locals here (its stores to the output would otherwise make
        // the compiler load it again after every byte).
        int32_t current = mCurrentCode, first = mFirstSymbol, previous = mPreviousCode;
        uint64_t bits = mBitWord;
        int pending = mPendingBits;
        uint8_t* out = mOutput + mOutputBytes;
        int32_t i = 0;
        if (current < 0) {
            current = chunk[i++] & mSymbolMask;
            first = current;
        }
        for (; i < got; ++i) {
            if (i + PREFETCH_DISTANCE + 1 < got)
                dictionary.prefetchRootChild(chunk[i + PREFETCH_DISTANCE] & mSymbolMask,
                                             chunk[i + PREFETCH_DISTANCE + 1] & mSymbolMask);
            const int32_t symbol = chunk[i] & mSymbolMask;
            const int32_t code = dictionary.find(symbol, current);
            if (code >= 0) {
                current = code;
                continue;
            }
            const SCodeBits t = truncatedCode(uint32_t(current), dictionary.codes);
            bits = bits << t.length | t.value;
            pending += t.length;
            if (pending >= 32) {
                // The oldest 32 bits, each byte back in the order the stream packs it.
                const uint32_t top = uint32_t(bits >> (pending - 32));
                const uint32_t packed = __builtin_bswap32(uint32_t(reverseBitsOfBytes(top)));
                std::memcpy(out, &packed, 4);
                out += 4;
                pending -= 32;
                if (out - mOutput > OUTPUT_BUFFER - 4) {
                    mOutputBytes = int32_t(out - mOutput);
                    flushOutput(output);
                    out = mOutput;
                }
            }
            if (previous != -1 && dictionary.addIndexed(first, previous))
                previous = -1;
            else
                previous = current;
            current = symbol;
            first = symbol;
        }
        mCurrentCode = current;
        mFirstSymbol = first;
        mPreviousCode = previous;
        mBitWord = bits;
        mPendingBits = pending;
        mOutputBytes = int32_t(out - mOutput);
    }
    // Whole bytes go out as each call ends; fewer than 8 bits wait for the next code.
    flushBits(output);
    return mWriteFailed ? 0 : 1;
}

int CLZWCompress::finish(CByteStream& output) {
    if (mCurrentCode != -1) {
        const SCodeBits t = truncatedCode(uint32_t(mCurrentCode), mDictionary.codes);
        mBitWord = mBitWord << t.length | t.value;
        mPendingBits += t.length;
        mCurrentCode = -1;
    }
    flushBits(output);
    if (mPendingBits > 0) {
        mOutput[mOutputBytes++] = reverseBits(uint8_t(mBitWord << (8 - mPendingBits)));
        mPendingBits = 0;
    }
    mBitWord = 0;
    flushOutput(output);
    return mWriteFailed ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Decoder
// ---------------------------------------------------------------------------------------------

CLZWDecompress::CLZWDecompress(int32_t capacity, int32_t rootBits)
    : mCapacity(capacity), mRootBits(rootBits) {}

CLZWDecompress::~CLZWDecompress() {
    if (mScratch) DEBUG_FREE(mScratch);
}

void CLZWDecompress::reset() {
    mDictionary.init(mCapacity, mRootBits, CLZWDictionary::eDecoding);
    if (!mScratch || mScratchSize != mCapacity) {
        if (mScratch) DEBUG_FREE(mScratch);
        mScratch = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(mCapacity)));
        if (!mScratch) GTFO("CLZWDictionary::init - out of memory");
        mScratchSize = mCapacity;
    }
    mBitWord = 0;
    mPendingBits = 0;
    mPreviousCode = -1;
    mPreviousAt = -1;
}

int32_t CLZWDecompress::walkString(int32_t code, uint8_t* out, int64_t room) const {
    // A long string's prefix chain runs through lower codes (a prefix is always older than its
    // children) down to a short string, whose record holds its symbols.
    const CLZWDictionary& d = mDictionary;
    const int32_t length = d.lengthOf(code);
    int64_t index = length - 1;
    int32_t c = code;
    for (; (d.strings[c] >> 56) == CLZWDictionary::LONG_STRING; c = d.prefixes[c], --index)
        if (index < room) out[index] = d.symbols[c]; // symbols past the room are dropped
    storeShort(out, d.strings[c], size_t(std::min<int64_t>(index + 1, room)));
    return length;
}

void CLZWDecompress::addAfter(int32_t code, int32_t firstSymbol, int64_t at) {
    // The new entry (the previous string and this one's first symbol) lies in the output where
    // the previous string starts.
    if (mPreviousCode != -1 && mDictionary.addString(firstSymbol, mPreviousCode, mPreviousAt))
        mPreviousCode = -1;
    else
        mPreviousCode = code;
    mPreviousAt = at;
}

int CLZWDecompress::decodeStream(CByteStream& input, int32_t& count, CByteStream& output) {
    uint8_t chunk[4096];
    int32_t chunkSize = 0, chunkAt = 0;
    for (;;) {
        while (mPendingBits <= 56) {
            if (chunkAt == chunkSize) {
                if (count <= 0) break;
                chunkSize = input.readBytes(chunk, std::min<int32_t>(count, sizeof chunk));
                chunkAt = 0;
                if (chunkSize <= 0) {
                    chunkSize = 0;
                    break;
                }
                count -= chunkSize;
            }
            pushByte(mBitWord, mPendingBits, chunk[chunkAt++]);
        }
        const SCodeBits read = readTruncatedCode(mBitWord, mDictionary.codes);
        if (read.length > mPendingBits) break; // the input ended inside the code: it waits
        mBitWord <<= read.length;
        mPendingBits -= read.length;
        const int32_t code = int32_t(read.value);
        const int32_t length = walkString(code, mScratch, mScratchSize);
        output.writeBytes(mScratch, length); // bytes beyond a full output are dropped
        mProduced += length;
        addAfter(code, mScratch[0], -1);
    }
    return 1;
}

int64_t CLZWDecompress::storeLongString(int32_t code, uint64_t record, uint8_t* output,
                                        int64_t position, int64_t room, int64_t base) {
    const int64_t length = mDictionary.lengths[code];
    const int64_t at = CLZWDictionary::atOf(record);
    if (at >= base) // the whole string lies in this output already, before its new place
        copyEarlier(output + position, output + (at - base), size_t(std::min(length, room)));
    else
        walkString(code, output + position, room);
    // Later copies of the string come from here, the nearest place (likely in cache).
    mDictionary.strings[code] = CLZWDictionary::longRecord(uint8_t(record), base + position);
    return length;
}

LZW_LOOP_VERSIONS int CLZWDecompress::decodeBuffer(const uint8_t* input, int32_t& size,
                                                   uint8_t* output, int32_t& capacity,
                                                   int finishFlag) {
    const int32_t inputSize = std::max(size, 0);
    const int64_t outputSize = std::max(capacity, 0);
    const int64_t base = mProduced; // absolute position of output[0]
    CLZWDictionary& dictionary = mDictionary;
    uint64_t* const strings = dictionary.strings;
    int32_t inputPosition = 0;
    int64_t outputPosition = 0;
    const int32_t wideInputEnd = inputSize - WIDE_STORE_INPUT;
    // The coder's state stays in locals here (stores to the output would otherwise make the
    // compiler load it again after every string).
    uint64_t word = mBitWord;
    int pending = mPendingBits;
    int32_t previous = mPreviousCode;
    int64_t previousPosition = mPreviousAt - base; // where the previous string starts in output
    SLZWCodeSpace codes = dictionary.codes;
    // Input bytes [reversedStart, reversedEnd) with their bits reversed.
    uint8_t reversed[REVERSED_RUN];
    int32_t reversedStart = 0, reversedEnd = 0;
    uint64_t previousRecord = previous != -1 ? strings[previous] : 0;
    while (outputPosition < outputSize) {
        // Refill with whole bytes, eight at a time while the input lasts, whenever fewer bits
        // are left than the longest code may need.
        if (pending < 24) {
            if (inputSize - inputPosition >= 8) {
                if (inputPosition + 8 > reversedEnd) {
                    // The next run of input bytes, bit-reversed at once (in vector registers
                    // where the compiler has them).
                    reversedStart = inputPosition;
                    reversedEnd = std::min(inputSize, inputPosition + REVERSED_RUN);
                    for (int32_t i = reversedStart; i < reversedEnd; ++i)
                        reversed[i - reversedStart] = reverseBits(input[i]);
                }
                const int take = (64 - pending) >> 3;
                uint64_t bytes;
                std::memcpy(&bytes, reversed + (inputPosition - reversedStart), 8);
                bytes = __builtin_bswap64(bytes); // the first byte on top
                bytes = bytes >> (64 - 8 * take) << (64 - 8 * take);
                word |= bytes >> pending;
                pending += 8 * take;
                inputPosition += take;
            } else {
                while (pending <= 56 && inputPosition < inputSize)
                    pushByte(word, pending, input[inputPosition++]);
            }
        }
        const SCodeBits read = readTruncatedCode(word, codes);
        if (read.length > pending) break;
        word <<= read.length;
        pending -= read.length;
        const int32_t code = int32_t(read.value);
        // Roots have short records too, so every code takes the same path.
        uint8_t* out = output + outputPosition;
        const uint64_t record = strings[code];
        const int64_t room = outputSize - outputPosition;
        int64_t length = int64_t(record >> 56);
        // Wide stores (whole records, blocks of 16) while fifteen more codes surely follow (see
        // WIDE_STORE_INPUT); the length moved is cut to the room left.
        if (length != CLZWDictionary::LONG_STRING) {
            if (room >= 8 && inputPosition <= wideInputEnd) {
                std::memcpy(out, &record, 8);
            } else {
                length = std::min(length, room);
                storeShort(out, record, size_t(length));
            }
        } else if (const int64_t at = CLZWDictionary::atOf(record) - base,
                   whole = dictionary.lengths[code];
                   at >= 0 && room >= whole + WIDE_STORE_EXCESS && inputPosition <= wideInputEnd) {
            // The whole string lies in this output already, before its new place.
            copyInBlocks(out, output + at, size_t(whole));
            strings[code] = CLZWDictionary::longRecord(uint8_t(record), base + outputPosition);
            length = whole;
        } else {
            length =
                std::min(storeLongString(code, record, output, outputPosition, room, base), room);
        }
        // The update one step late: the previous string and this one's first symbol, which lie
        // together in the output from where the previous string starts.
        if (previous != -1 && dictionary.addString(codes, CLZWDictionary::firstOf(record), previous,
                                                   previousRecord, base + previousPosition))
            previous = -1;
        else
            previous = code;
        previousRecord = record;
        previousPosition = outputPosition;
        outputPosition += length;
    }
    // Stopped by a full output: whole bytes read ahead of the codes go back to the input (as
    // reading bit by bit never took them); bits of a partly used byte stay.
    if (outputPosition >= outputSize) {
        const int32_t unread = std::min(pending >> 3, inputPosition);
        inputPosition -= unread;
        pending -= 8 * unread;
        word &= pending ? ~uint64_t(0) << (64 - pending) : 0;
    }
    dictionary.codes = codes;
    mBitWord = word;
    mPendingBits = pending;
    mPreviousCode = previous;
    mPreviousAt = base + previousPosition;
    mProduced += outputPosition;
    size -= inputPosition;
    capacity -= int32_t(outputPosition);
    if (finishFlag) return finishToBuffer(output + outputPosition, capacity);
    return 1;
}
