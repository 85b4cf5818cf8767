// lzw.cpp - the LZW dictionary, encoder and decoder (stream format in lzw.h).
#include "foundation/lzw.h"

#include <algorithm>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"

namespace {

constexpr int32_t MAX_CAPACITY = 1 << 24;
constexpr int32_t MAX_ROOT_BITS = 8;

// Reads one code against the bound M = count - 1 in W bits (the mirror of the encoder's
// truncated form); readBit returns 0, 1 or -1 when the input has run out. The result never
// exceeds M, so every code read is a valid entry. -1 when the input ran out.
template <typename ReadBit>
int32_t readTruncatedCode(const CLZWDictionary& dictionary, ReadBit&& readBit) {
    const int32_t bound = dictionary.count - 1;
    int32_t code = 0;
    int32_t position = dictionary.width - 1;
    for (; position >= 0; --position) {
        if (((bound >> position) & 1) == 0) continue; // the bit is 0 and not stored
        const int bit = readBit();
        if (bit < 0) return -1;
        if (bit == 0) {
            --position; // now below the bound: every lower bit is stored
            break;
        }
        code |= 1 << position;
    }
    for (; position >= 0; --position) {
        const int bit = readBit();
        if (bit < 0) return -1;
        code |= bit << position;
    }
    return code;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Dictionary
// ---------------------------------------------------------------------------------------------

CLZWDictionary::~CLZWDictionary() {
    if (entries) DEBUG_FREE(entries);
}

void CLZWDictionary::init(int32_t newCapacity, int32_t newRootBits) {
    if (newRootBits < 1 || newRootBits > MAX_ROOT_BITS || newCapacity < (1 << newRootBits) ||
        newCapacity > MAX_CAPACITY)
        GTFO("CLZWDictionary::init - invalid capacity %d or root bits %d", newCapacity,
             newRootBits);
    if (!entries || newCapacity != capacity) {
        if (entries) DEBUG_FREE(entries);
        entries = static_cast<SLZWEntry*>(DEBUG_MALLOC(size_t(newCapacity) * sizeof(SLZWEntry)));
        if (!entries) GTFO("CLZWDictionary::init - out of memory");
        capacity = newCapacity;
    }
    rootBits = newRootBits;
    reset();
}

void CLZWDictionary::reset() {
    count = 1 << rootBits;
    for (int32_t i = 0; i < count; ++i) entries[i] = SLZWEntry{i, -1, -1, -1};
    width = rootBits;
}

int CLZWDictionary::add(int32_t symbol, int32_t prefix) {
    if (count >= capacity) {
        reset();
        return 1;
    }
    if ((count & (count - 1)) == 0) ++width;
    entries[count] = SLZWEntry{symbol, prefix, -1, entries[prefix].firstChild};
    entries[prefix].firstChild = count;
    ++count;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Encoder
// ---------------------------------------------------------------------------------------------

CLZWCompress::CLZWCompress(int32_t capacity, int32_t rootBits)
    : mCapacity(capacity), mRootBits(rootBits), mSymbolMask((1 << rootBits) - 1) {}

CLZWCompress::~CLZWCompress() = default;

void CLZWCompress::reset() {
    mDictionary.init(mCapacity, mRootBits);
    mPendingBits = 0;
    mBitWord = 0;
    mWriteFailed = false;
    mFirstSymbol = 0;
    mCurrentCode = -1;
    mPreviousCode = -1;
}

void CLZWCompress::writeBit(int bit, CByteStream& output) {
    mBitWord |= uint32_t(bit) << mPendingBits;
    if (++mPendingBits == 8) {
        if (!output.writeByte(uint8_t(mBitWord))) mWriteFailed = true;
        mBitWord = 0;
        mPendingBits = 0;
    }
}

void CLZWCompress::writeCode(int32_t code, CByteStream& output) {
    const int32_t bound = mDictionary.count - 1;
    int32_t position = mDictionary.width - 1;
    for (; position >= 0; --position) {
        if (((bound >> position) & 1) == 0) continue; // the code's bit is 0 as well: not written
        const int bit = (code >> position) & 1;
        writeBit(bit, output);
        if (bit == 0) {
            --position; // the code is below the bound: every lower bit follows
            break;
        }
    }
    for (; position >= 0; --position) writeBit((code >> position) & 1, output);
}

int CLZWCompress::encodeStream(CByteStream& input, int32_t& count, CByteStream& output) {
    while (count > 0) {
        const int byte = input.readByte();
        if (byte < 0) break;
        --count;
        const int32_t symbol = byte & mSymbolMask;
        if (mCurrentCode < 0) mFirstSymbol = symbol;
        const int32_t code = mDictionary.find(symbol, mCurrentCode);
        if (code >= 0) {
            mCurrentCode = code;
            continue;
        }
        writeCode(mCurrentCode, output);
        if (mPreviousCode != -1 && mDictionary.add(mFirstSymbol, mPreviousCode))
            mPreviousCode = -1;
        else
            mPreviousCode = mCurrentCode;
        mCurrentCode = symbol;
        mFirstSymbol = symbol;
    }
    return mWriteFailed ? 0 : 1;
}

int CLZWCompress::finish(CByteStream& output) {
    if (mCurrentCode != -1) {
        writeCode(mCurrentCode, output);
        mCurrentCode = -1;
    }
    if (mPendingBits > 0) {
        if (!output.writeByte(uint8_t(mBitWord))) mWriteFailed = true;
        mBitWord = 0;
        mPendingBits = 0;
    }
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
    mDictionary.init(mCapacity, mRootBits);
    if (!mScratch || mScratchSize != mCapacity) {
        if (mScratch) DEBUG_FREE(mScratch);
        mScratch = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(mCapacity)));
        if (!mScratch) GTFO("CLZWDictionary::init - out of memory");
        mScratchSize = mCapacity;
    }
    mPendingBits = 0;
    mBitWord = 0;
    mPreviousCode = -1;
    mPendingCode = -1;
}

int32_t CLZWDecompress::readCode(CByteStream& input, int32_t& count) {
    return readTruncatedCode(mDictionary, [&]() -> int {
        if (mPendingBits == 0) {
            if (count <= 0) return -1;
            const int byte = input.readByte();
            if (byte < 0) return -1;
            --count;
            mBitWord = uint32_t(byte);
            mPendingBits = 8;
        }
        const int bit = int(mBitWord & 1);
        mBitWord >>= 1;
        --mPendingBits;
        return bit;
    });
}

int32_t CLZWDecompress::writeString(int32_t code, CByteStream& output) {
    // Prefixes always have lower codes than their children, so a chain holds at most
    // capacity entries and ends at a root.
    int32_t length = 0;
    for (int32_t c = code; c >= 0; c = mDictionary.entries[c].prefix)
        mScratch[length++] = uint8_t(mDictionary.entries[c].symbol);
    for (int32_t i = length - 1; i >= 0; --i)
        output.writeByte(mScratch[i]); // bytes beyond a full output are dropped
    return mScratch[length - 1];
}

void CLZWDecompress::addAfter(int32_t code, int32_t firstSymbol) {
    if (mPreviousCode != -1 && mDictionary.add(firstSymbol, mPreviousCode))
        mPreviousCode = -1;
    else
        mPreviousCode = code;
}

int CLZWDecompress::decodeStream(CByteStream& input, int32_t& count, CByteStream& output) {
    if (mPendingCode < 0) mPendingCode = readCode(input, count);
    while (mPendingCode >= 0) {
        const int32_t first = writeString(mPendingCode, output);
        addAfter(mPendingCode, first);
        mPendingCode = readCode(input, count);
    }
    return 1;
}

int CLZWDecompress::finish(CByteStream& output) {
    if (mPendingCode >= 0) {
        writeString(mPendingCode, output);
        mPendingCode = -1;
    }
    return 1;
}

int CLZWDecompress::decodeBuffer(const uint8_t* input, int32_t& size, uint8_t* output,
                                 int32_t& capacity, int finishFlag) {
    const int32_t inputSize = std::max(size, 0);
    const int64_t outputSize = std::max(capacity, 0);
    int32_t inputPosition = 0;
    int64_t outputPosition = 0;
    auto readBit = [&]() -> int {
        if (mPendingBits == 0) {
            if (inputPosition >= inputSize) return -1;
            mBitWord = input[inputPosition++];
            mPendingBits = 8;
        }
        const int bit = int(mBitWord & 1);
        mBitWord >>= 1;
        --mPendingBits;
        return bit;
    };
    const SLZWEntry* entries = mDictionary.entries;
    while (outputPosition < outputSize) {
        if (mPendingCode < 0) {
            mPendingCode = readTruncatedCode(mDictionary, readBit);
            if (mPendingCode < 0) break;
        }
        // First walk: the string's length and first symbol.
        int32_t length = 0;
        int32_t first = 0;
        for (int32_t c = mPendingCode; c >= 0; c = entries[c].prefix) {
            ++length;
            first = entries[c].symbol;
        }
        // Second walk: store from the last symbol to the first, within the capacity.
        int64_t index = outputPosition + length - 1;
        for (int32_t c = mPendingCode; c >= 0; c = entries[c].prefix, --index) {
            if (index < outputSize) output[index] = uint8_t(entries[c].symbol);
        }
        outputPosition = std::min(outputPosition + length, outputSize);
        addAfter(mPendingCode, first);
        mPendingCode = -1;
    }
    size -= inputPosition;
    capacity -= int32_t(outputPosition);
    if (finishFlag) return finishToBuffer(output + outputPosition, capacity);
    return 1;
}
