// lzw_reference.h - the LZW coder as first written (a child list per string searched one by one,
// codes moved one bit at a time), kept as the reference that the codec's streams are compared
// with: the same stream format, written the slow and obvious way.
#pragma once

#include <cstdint>
#include <vector>

namespace lzwreference {

using Bytes = std::vector<uint8_t>;

// The dictionary with first-child / next-sibling lists.
class CDictionary {
public:
    // The capacity must be at least 1 << rootBits, because reset() writes that many root entries
    // without checking the size.
    CDictionary(int32_t capacity, int32_t rootBits)
        : mCapacity(capacity), mRootBits(rootBits), mEntries(size_t(capacity)) {
        reset();
    }
    // Only the roots are rewritten. Older entries stay in the array but nothing links to them,
    // since each root's child list is emptied, and add() overwrites every field before linking one
    // again.
    void reset() {
        count = 1 << mRootBits;
        for (int32_t i = 0; i < count; ++i) mEntries[size_t(i)] = {i, -1, -1, -1};
        width = mRootBits;
    }
    int32_t find(int32_t symbol, int32_t prefix) const {
        if (prefix < 0) return symbol;
        for (int32_t c = mEntries[size_t(prefix)].firstChild; c >= 0;
             c = mEntries[size_t(c)].nextSibling)
            if (mEntries[size_t(c)].symbol == symbol) return c;
        return -1;
    }
    // True when the dictionary was full and has been reset instead.
    bool add(int32_t symbol, int32_t prefix) {
        if (count >= mCapacity) {
            reset();
            return true;
        }
        // The width is the bit length of count - 1, the highest code. With count 256 the new code
        // is 256, the first to need 9 bits, so the width grows exactly when count is a power of
        // two.
        if ((count & (count - 1)) == 0) ++width;
        // New children go to the head of the list, so find() returns the newest of two equal
        // strings. Duplicates do occur: AAAAB adds AA as 256 and again as 257. The search order
        // therefore affects the stream.
        mEntries[size_t(count)] = {symbol, prefix, -1, mEntries[size_t(prefix)].firstChild};
        mEntries[size_t(prefix)].firstChild = count++;
        return false;
    }
    int32_t symbol(int32_t code) const { return mEntries[size_t(code)].symbol; }
    int32_t prefix(int32_t code) const { return mEntries[size_t(code)].prefix; }

    int32_t count = 0;
    int32_t width = 0;

private:
    struct SEntry {
        int32_t symbol, prefix, firstChild, nextSibling;
    };
    int32_t mCapacity;
    int32_t mRootBits;
    std::vector<SEntry> mEntries;
};

// The whole input encoded and finished.
inline Bytes encode(const Bytes& input, int32_t capacity, int32_t rootBits) {
    CDictionary dictionary(capacity, rootBits);
    Bytes out;
    uint32_t word = 0;
    int pending = 0;
    auto writeBit = [&](int bit) {
        word |= uint32_t(bit) << pending;
        if (++pending == 8) {
            out.push_back(uint8_t(word));
            word = 0;
            pending = 0;
        }
    };
    auto writeCode = [&](int32_t code) {
        const int32_t bound = dictionary.count - 1;
        int32_t position = dictionary.width - 1;
        for (; position >= 0; --position) {
            // While the bits so far equal those of the bound, a 0 in the bound forces a 0 in the
            // code, so nothing is written. With bound 5 (101), code 4 (100) becomes just 1, 0.
            if (((bound >> position) & 1) == 0) continue;
            const int bit = (code >> position) & 1;
            writeBit(bit);
            if (bit == 0) {
                // The code is now below the bound, so the remaining bits are free and all get
                // written. The break skips the loop's own decrement, hence this one.
                --position;
                break;
            }
        }
        for (; position >= 0; --position) writeBit((code >> position) & 1);
    };
    const int32_t mask = (1 << rootBits) - 1;
    int32_t current = -1, previous = -1, first = 0;
    for (uint8_t byte : input) {
        const int32_t symbol = byte & mask;
        if (current < 0) first = symbol;
        const int32_t code = dictionary.find(symbol, current);
        if (code >= 0) {
            current = code;
            continue;
        }
        writeCode(current);
        // The entry added is the previous string plus the first symbol of the one just written,
        // which the decoder can form at the same point. After a reset the old code numbers are
        // void, so no prefix is carried over.
        if (previous != -1 && dictionary.add(first, previous)) previous = -1;
        else previous = current;
        current = symbol;
        first = symbol;
    }
    if (current != -1) writeCode(current);
    if (pending > 0) out.push_back(uint8_t(word));
    return out;
}

// The whole stream decoded (with the symbol 0 that zero padding may form below 8 root bits).
inline Bytes decode(const Bytes& packed, int32_t capacity, int32_t rootBits) {
    CDictionary dictionary(capacity, rootBits);
    Bytes out;
    size_t at = 0;
    uint32_t word = 0;
    int pending = 0;
    auto readBit = [&]() -> int {
        if (pending == 0) {
            if (at >= packed.size()) return -1;
            word = packed[at++];
            pending = 8;
        }
        const int bit = int(word & 1);
        word >>= 1;
        --pending;
        return bit;
    };
    auto readCode = [&]() -> int32_t {
        const int32_t bound = dictionary.count - 1;
        int32_t code = 0;
        int32_t position = dictionary.width - 1;
        for (; position >= 0; --position) {
            if (((bound >> position) & 1) == 0) continue;
            const int bit = readBit();
            // A stream that ends inside a code drops that partial code and ends the decoding.
            if (bit < 0) return -1;
            if (bit == 0) {
                --position;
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
    };
    int32_t previous = -1;
    for (int32_t code = readCode(); code >= 0; code = readCode()) {
        Bytes string;
        // Symbols come out last to first. A prefix is lower than the code it belongs to, so the
        // walk ends at a root.
        for (int32_t c = code; c >= 0; c = dictionary.prefix(c))
            string.push_back(uint8_t(dictionary.symbol(c)));
        out.insert(out.end(), string.rbegin(), string.rend());
        // Because the string was collected backwards, back() is its first symbol. This must mirror
        // the encoder's add after each code, or the two dictionaries and their code widths
        // diverge.
        if (previous != -1 && dictionary.add(string.back(), previous)) previous = -1;
        else previous = code;
    }
    return out;
}

} // namespace lzwreference
