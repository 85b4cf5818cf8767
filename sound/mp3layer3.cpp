// mp3layer3.cpp - Layer III of the MPEG audio decoder: side information, the bit reservoir,
// scale factors, Huffman decoding, requantisation, stereo processing and the hybrid filter bank
// (reordering, alias reduction, IMDCT with overlap-add), for MPEG-1 and the lower sampling
// frequencies.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/gtfo.h"
#include "sound/mp3decoder.h"
#include "sound/mp3filters.h"
#include "sound/mp3tables.h"

namespace {

// MPEG-1 scale-factor bit lengths by scalefac_compress.
const uint8_t SLEN[2][16] = {{0, 0, 0, 0, 3, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4},
                             {0, 1, 2, 3, 0, 1, 2, 3, 1, 2, 3, 1, 2, 3, 2, 3}};

// Lower sampling frequencies: scale factors per group by [table][long, short, mixed][group];
// tables 3 to 5 are the right channel's under intensity stereo.
const uint8_t NR_OF_SFB[6][3][4] = {
    {{6, 5, 5, 5}, {9, 9, 9, 9}, {6, 9, 9, 9}},
    {{6, 5, 7, 3}, {9, 9, 12, 6}, {6, 9, 12, 6}},
    {{11, 10, 0, 0}, {18, 18, 0, 0}, {15, 18, 0, 0}},
    {{7, 7, 7, 0}, {12, 12, 12, 0}, {6, 15, 12, 0}},
    {{6, 6, 6, 3}, {12, 9, 9, 6}, {6, 12, 9, 6}},
    {{8, 8, 5, 0}, {15, 12, 9, 0}, {6, 18, 9, 0}},
};

constexpr float INV_SQRT2 = 0.70710678118654752f;
constexpr int32_t MIXED_LONG_LINES = 36; // the long part of a mixed block

// Mixed blocks count as short here as well, so callers that must treat the long part separately
// test mixedBlock after this.
bool isShort(const SMp3Granule& gi) { return gi.windowSwitching && gi.blockType == 2; }

} // namespace

// ---------------------------------------------------------------------------------------------
// Side information and the bit reservoir
// ---------------------------------------------------------------------------------------------

void CMP3Decoder::readSideInfo(const SMp3Header& header, int32_t granules) {
    // The fields are read strictly in bitstream order, and the two branches on windowSwitching
    // both take 22 bits. That makes the size fixed: in MPEG-1 a granule of one channel takes 59
    // bits, so stereo needs 9 + 3 + 8 + 4 * 59 = 256 bits, the 32 bytes that decodeLayer3
    // subtracts. A field added or dropped in one branch alone would shift all that follows.
    const int32_t nch = header.channels;
    const SMp3Bands& bands = MP3_BANDS[header.id][header.sampleRateIndex];
    if (header.id) {
        mMainDataBegin = int32_t(getBits(9));
        // Skips the private bits, whose count depends on the channel count and pads the side
        // information to whole bytes.
        getBits(nch == 1 ? 5 : 3);
        for (int32_t ch = 0; ch < nch; ++ch)
            for (int32_t g = 0; g < 4; ++g) mScfsi[ch][g] = int32_t(getBits(1));
    } else {
        mMainDataBegin = int32_t(getBits(8));
        getBits(nch == 1 ? 1 : 2);
        // The lower sampling frequencies have one granule per frame and so nothing to share;
        // clearing the flags keeps those of an earlier MPEG-1 frame from lingering.
        std::memset(mScfsi, 0, sizeof mScfsi);
    }
    for (int32_t gr = 0; gr < granules; ++gr) {
        for (int32_t ch = 0; ch < nch; ++ch) {
            SMp3Granule& gi = mGranule[gr][ch];
            gi.part23Length = int32_t(getBits(12));
            gi.bigValues = int32_t(getBits(9));
            gi.globalGain = int32_t(getBits(8));
            gi.scalefacCompress = int32_t(getBits(header.id ? 4 : 9));
            gi.windowSwitching = int32_t(getBits(1));
            if (gi.windowSwitching) {
                gi.blockType = int32_t(getBits(2));
                gi.mixedBlock = int32_t(getBits(1));
                gi.tableSelect[0] = int32_t(getBits(5));
                gi.tableSelect[1] = int32_t(getBits(5));
                gi.tableSelect[2] = 0;
                for (int32_t& gain : gi.subblockGain) gain = int32_t(getBits(3));
                if (gi.blockType == 0)
                    GTFO("Side info bad: block_type == 0 in split block.  File: %s", name);
                // The regions are implicit: short blocks split after 36 lines, the other
                // switched blocks after 8 long bands; there is no third region.
                gi.region0Count = gi.blockType == 2 && !gi.mixedBlock ? 8 : 7;
                // The two counts add up to 20 here: 8 and 12 for pure short blocks, 7 and 13 for
                // the others. Decoding itself goes by region1Start and region2Start.
                gi.region1Count = 20 - gi.region0Count;
                gi.region1Start = gi.blockType == 2 ? 36 : bands.longBand[8];
                gi.region2Start = 576;
            } else {
                gi.blockType = 0;
                gi.mixedBlock = 0;
                for (int32_t& table : gi.tableSelect) table = int32_t(getBits(5));
                gi.subblockGain[0] = gi.subblockGain[1] = gi.subblockGain[2] = 0;
                gi.region0Count = int32_t(getBits(4));
                gi.region1Count = int32_t(getBits(3));
                // Both counts are stored one less than the number of bands, hence the 2. Counts of
                // 7 and 5 put region 1 at band 8 and region 2 at band 14. The largest sum, 15 + 7
                // + 2 = 24, must be refused before it indexes longBand.
                const int32_t region2Band = gi.region0Count + gi.region1Count + 2;
                if (region2Band > MP3_LONG_BANDS)
                    badSideInfo("region0_count + region1_count", region2Band - 2);
                gi.region1Start = bands.longBand[gi.region0Count + 1];
                gi.region2Start = bands.longBand[region2Band];
            }
            gi.preflag = header.id ? int32_t(getBits(1)) : 0;
            gi.scalefacScale = int32_t(getBits(1));
            gi.count1Table = int32_t(getBits(1));
            // This bound keeps the pairs within the 576 values of a granule, which readHuffman
            // relies on when it writes them without a check of its own.
            if (gi.bigValues > 288) badSideInfo("big_values", gi.bigValues);
            // Every region that holds values needs a table that exists.
            const int32_t end = gi.bigValues * 2;
            const int32_t r1 = std::min(gi.region1Start, end);
            const int32_t r2 = std::min(gi.region2Start, end);
            const int32_t regionLines[3] = {r1, r2 - r1, end - r2};
            for (int32_t r = 0; r < 3; ++r)
                if (regionLines[r] > 0 && !mTables->huff[gi.tableSelect[r]].exists)
                    badSideInfo("table_select", gi.tableSelect[r]);
        }
    }
}

void CMP3Decoder::appendMainData(int32_t bytes) {
    // The frame's main data goes into the reservoir in runs up to the ring's end.
    while (bytes > 0) {
        // mRingWritten counts all bytes ever appended and doesn't wrap; the mask gives the place
        // in the ring, which requires MP3_RING_BYTES to be a power of two.
        const int32_t at = int32_t(mRingWritten & (MP3_RING_BYTES - 1));
        const int32_t run = std::min(bytes, MP3_RING_BYTES - at);
        getBytes(mRing + at, run);
        mRingWritten += run;
        bytes -= run;
    }
    // The first 8 bytes are repeated behind the ring, so that peekMainBits can load a whole word
    // starting at the last ring byte without wrapping. This must be redone after an append, since
    // the start of the ring may have changed.
    std::memcpy(mRing + MP3_RING_BYTES, mRing, 8);
}

// Returns the bits from absolute bit position pos on, first bit at the top. The load starts at a
// byte, so up to 7 bits are shifted out and at least 57 remain valid; zeros fill the bottom. The
// byte swap assumes a little-endian machine. Nothing here checks pos against the data written; the
// callers do.
uint64_t CMP3Decoder::peekMainBits(int64_t pos) const {
    uint64_t word;
    std::memcpy(&word, mRing + ((pos >> 3) & (MP3_RING_BYTES - 1)), 8);
    return __builtin_bswap64(word) << (pos & 7);
}

uint32_t CMP3Decoder::getMainBits(int32_t count) {
    if (count > 32) GTFO("Cannot read or write more than %d bits at a time.  File: %s", 32, name);
    // A length of 0 is normal, as scale factors may have zero-bit fields, and it must leave here
    // because a shift by 64 below would be undefined.
    if (count <= 0) return 0;
    if (mRingBitPos + count > mRingWritten * 8) GTFO("Buffer overflow!!  File: %s", name);
    const uint32_t value = uint32_t(peekMainBits(mRingBitPos) >> (64 - count));
    mRingBitPos += count;
    return value;
}

// Decodes one frame into interleaved samples at dest and returns the samples per channel, 1152 or
// 576. With dest null the side information is still read and checked and the reservoir still
// advances, so that later frames find the bytes they refer back to, but no scale factors, values
// or filter state are touched.
int32_t CMP3Decoder::decodeLayer3(const SMp3Header& header, int16_t* dest) {
    const int32_t granules = header.id ? 2 : 1;
    const int32_t nch = header.channels;
    readSideInfo(header, granules);
    const int32_t sideBytes = header.id ? (nch == 1 ? 17 : 32) : (nch == 1 ? 9 : 17);
    // What remains of the frame after the 4 header bytes, the 2 CRC bytes if present and the side
    // information. A 417-byte MPEG-1 stereo frame without a CRC leaves 417 - 4 - 32 = 381 bytes.
    const int32_t mainBytes =
        std::max(0, header.frameBytes - 4 - (header.protection ? 2 : 0) - sideBytes);
    // The granules start main_data_begin bytes before this frame's main data, in bytes that
    // earlier granules left over.
    const int64_t frameMainStart = mRingWritten;
    // mMainDataEnd is the first byte the previous granules left unused, so the difference is how
    // far back this frame may reach. After a decoder start or a gap the bytes may be lacking.
    if (mMainDataBegin > frameMainStart - mMainDataEnd)
        GTFO("Not enough main data to decode frame %d.", mFrameIndex);
    // The bytes reached back for and the new ones must fit in the ring together, or the append
    // would overwrite data this frame still needs. The test therefore comes first.
    if (mMainDataBegin + mainBytes > MP3_RING_BYTES) GTFO("Buffer overflow!!  File: %s", name);
    appendMainData(mainBytes);
    int64_t totalBits = 0;
    for (int32_t gr = 0; gr < granules; ++gr)
        for (int32_t ch = 0; ch < nch; ++ch) totalBits += mGranule[gr][ch].part23Length;
    // The lengths of all granules together must lie within the bytes available to the frame, which
    // keeps position from passing the data written.
    if (totalBits > (int64_t(mMainDataBegin) + mainBytes) * 8)
        badSideInfo("part2_3_length", int32_t(totalBits));

    // An absolute bit position, like mRingBitPos. It moves on by part23Length alone, so a channel
    // whose Huffman data stops short or runs over doesn't displace the next one.
    int64_t position = (frameMainStart - mMainDataBegin) * 8;
    // A second granule may reuse long factors that a short first granule did not send; clearing
    // them makes those 0 instead of values from an earlier frame.
    if (dest) std::memset(mSfLong, 0, sizeof mSfLong);
    for (int32_t gr = 0; gr < granules; ++gr) {
        for (int32_t ch = 0; ch < nch; ++ch) {
            const int64_t end = position + mGranule[gr][ch].part23Length;
            if (dest) {
                mRingBitPos = position;
                if (header.id)
                    readScaleFactorsMpeg1(gr, ch);
                else
                    readScaleFactorsLsf(header, ch);
                // The scale factors have moved mRingBitPos to the first Huffman bit, and
                // part23Length covers both parts, so end applies to the values too.
                readHuffman(header, mGranule[gr][ch], ch, end);
                requantise(header, mGranule[gr][ch], ch);
            }
            position = end;
        }
        if (!dest) continue;
        // Stereo processing mixes the two spectra, so it must wait until both channels are
        // requantised and must come before either goes through the filter bank.
        if (nch == 2) stereo(header, mGranule[gr][1]);
        for (int32_t ch = 0; ch < nch; ++ch) {
            // The filter bank yields 18 time slots of 32 sub-bands, and each slot gives 32 samples
            // at a stride of nch. For stereo, granule 1, slot 2 of the right channel starts at
            // (576 + 64) * 2 + 1 = 1281.
            hybrid(header, mGranule[gr][ch], ch);
            for (int32_t slot = 0; slot < 18; ++slot)
                synthesise(ch, mHybrid[ch][slot], dest + (gr * 576 + slot * 32) * nch + ch, nch);
        }
    }
    mRingBitPos = position;
    // Rounded up to a whole byte, since the next frame counts back in bytes: a position of 1001
    // bits gives 126. Any padding bytes after this point stay available to the next frame.
    mMainDataEnd = (position + 7) / 8;
    return 576 * granules;
}

// ---------------------------------------------------------------------------------------------
// Scale factors
// ---------------------------------------------------------------------------------------------

void CMP3Decoder::readScaleFactorsMpeg1(int32_t granule, int32_t ch) {
    const SMp3Granule& gi = mGranule[granule][ch];
    const int32_t slen1 = SLEN[0][gi.scalefacCompress];
    const int32_t slen2 = SLEN[1][gi.scalefacCompress];
    int32_t* sfLong = mSfLong[ch];
    int32_t(*sfShort)[3] = mSfShort[ch];
    if (isShort(gi)) {
        int32_t firstShort = 0;
        if (gi.mixedBlock) {
            // The long part of a mixed block has 8 long bands, which cover the same lines as the
            // short bands 0 to 2; hence short factors start at band 3.
            for (int32_t sfb = 0; sfb < 8; ++sfb) sfLong[sfb] = int32_t(getMainBits(slen1));
            firstShort = 3;
        }
        for (int32_t sfb = firstShort; sfb < 12; ++sfb)
            for (int32_t w = 0; w < 3; ++w)
                sfShort[sfb][w] = int32_t(getMainBits(sfb < 6 ? slen1 : slen2));
        sfShort[12][0] = sfShort[12][1] = sfShort[12][2] = 0;
        return;
    }
    // Long blocks: the second granule may reuse the first's factors, group by group.
    static const int32_t GROUP_START[5] = {0, 6, 11, 16, 21};
    for (int32_t g = 0; g < 4; ++g) {
        // Skipping the group leaves in sfLong what granule 0 stored there, which is the reuse
        // itself; no bits are spent on it.
        if (granule == 1 && mScfsi[ch][g]) continue;
        for (int32_t sfb = GROUP_START[g]; sfb < GROUP_START[g + 1]; ++sfb)
            sfLong[sfb] = int32_t(getMainBits(g < 2 ? slen1 : slen2));
    }
    // The top band has no transmitted factor, so its entry is set to 0 and requantise can treat it
    // like the others.
    sfLong[21] = 0;
}

// scalefac_compress packs up to four bit lengths as mixed-radix digits, and its range selects the
// group sizes. For example 399 is 24 * 16 + 15, giving lengths 4, 4, 3 and 3 with table 0. The
// factors are then read in one run and distributed by block type.
void CMP3Decoder::readScaleFactorsLsf(const SMp3Header& header, int32_t ch) {
    SMp3Granule& gi = mGranule[0][ch];
    const int32_t sfc = gi.scalefacCompress;
    int32_t slen[4] = {0, 0, 0, 0};
    int32_t table;
    gi.preflag = 0;
    if (ch == 1 && header.mode == 1 && (header.modeExtension & 1)) {
        // The right channel under intensity stereo.
        mIntensityScale = sfc & 1;
        // The low bit went to the intensity scale, leaving 0 to 255. For sfc 301 the scale is 1
        // and isc is 150, so the lengths are 150 / 36 = 4, (150 % 36) / 6 = 1 and 150 % 6 = 0.
        const int32_t isc = sfc >> 1;
        if (isc < 180) {
            slen[0] = isc / 36;
            slen[1] = (isc % 36) / 6;
            slen[2] = isc % 6;
            table = 3;
        } else if (isc < 244) {
            const int32_t s = isc - 180;
            slen[0] = (s & 63) >> 4;
            slen[1] = (s & 15) >> 2;
            slen[2] = s & 3;
            table = 4;
        } else {
            const int32_t s = isc - 244;
            slen[0] = s / 3;
            slen[1] = s % 3;
            table = 5;
        }
    } else if (sfc < 400) {
        slen[0] = (sfc >> 4) / 5;
        slen[1] = (sfc >> 4) % 5;
        slen[2] = (sfc & 15) >> 2;
        slen[3] = sfc & 3;
        table = 0;
    } else if (sfc < 500) {
        const int32_t s = sfc - 400;
        slen[0] = (s >> 2) / 5;
        slen[1] = (s >> 2) % 5;
        slen[2] = s & 3;
        table = 1;
    } else {
        const int32_t s = sfc - 500;
        slen[0] = s / 3;
        slen[1] = s % 3;
        table = 2;
        // No preflag bit is transmitted at these sampling frequencies; this range of
        // scalefac_compress implies it, and requantise then adds the MP3_PRETAB values.
        gi.preflag = 1;
    }
    const int32_t blockIndex = isShort(gi) ? (gi.mixedBlock ? 2 : 1) : 0;
    // The factors in transmission order, each with its group's largest value.
    int32_t values[45], largest[45];
    // In every table the group sizes add up to 21 for long, 36 for short and 33 for mixed blocks,
    // which is exactly what the loops below consume and fits the arrays.
    int32_t count = 0;
    for (int32_t g = 0; g < 4; ++g) {
        for (int32_t i = 0; i < NR_OF_SFB[table][blockIndex][g]; ++i) {
            values[count] = int32_t(getMainBits(slen[g]));
            // For the right channel under intensity stereo the factors are positions, and the
            // largest value a field can hold marks an illegal one: with 3 bits that is 7. stereo
            // compares against these maxima.
            largest[count] = (1 << slen[g]) - 1;
            ++count;
        }
    }
    int32_t* sfLong = mSfLong[ch];
    int32_t(*sfShort)[3] = mSfShort[ch];
    int32_t k = 0;
    if (blockIndex == 0) {
        for (int32_t sfb = 0; sfb < 21; ++sfb, ++k) {
            sfLong[sfb] = values[k];
            if (ch == 1) mIsMaxLong[sfb] = largest[k];
        }
        sfLong[21] = 0;
        if (ch == 1) mIsMaxLong[21] = mIsMaxLong[20];
        return;
    }
    int32_t firstShort = 0;
    if (blockIndex == 2) {
        for (int32_t sfb = 0; sfb < 6; ++sfb, ++k) {
            sfLong[sfb] = values[k];
            if (ch == 1) mIsMaxLong[sfb] = largest[k];
        }
        firstShort = 3;
    }
    for (int32_t sfb = firstShort; sfb < 12; ++sfb) {
        for (int32_t w = 0; w < 3; ++w, ++k) sfShort[sfb][w] = values[k];
        // The three windows of a band lie in the same group, as the short group sizes are
        // multiples of 3, so the maximum of the last one stands for all.
        if (ch == 1) mIsMaxShort[sfb] = largest[k - 1];
    }
    sfShort[12][0] = sfShort[12][1] = sfShort[12][2] = 0;
    if (ch == 1) mIsMaxShort[12] = mIsMaxShort[11];
}

// ---------------------------------------------------------------------------------------------
// Huffman decoding
// ---------------------------------------------------------------------------------------------

void CMP3Decoder::readHuffman(const SMp3Header&, const SMp3Granule& gi, int32_t ch, int64_t end) {
    const SMp3Tables& t = *mTables;
    int64_t pos = mRingBitPos;
    const int64_t limit = mRingWritten * 8;
    // Bits are taken from a word of at least 57 that holds a whole pair (a code of up to 19 bits,
    // two of up to 13 linbits and two signs) or quadruple. Bits past the reservoir's end are
    // whatever the ring holds there: a value that needed them stops with "Buffer overflow!!",
    // as reading them one by one would, before it is used.
    const auto overflow = [&] { GTFO("Buffer overflow!!  File: %s", name); };
    // Decodes one code at the top of word: its value; length set to its bits.
    const auto decode = [&](const SMp3HuffTable& table, uint64_t word, int32_t& length) {
        // The first MP3_HUFF_LOOKUP_BITS bits index a table that resolves short codes at once.
        // Such an entry holds the value in its low 8 bits and the code length above; the flags
        // mark a longer code or an illegal one.
        const uint32_t entry = table.lookup[word >> (64 - MP3_HUFF_LOOKUP_BITS)];
        if (!(entry & (MP3_HUFF_DEEPER | MP3_HUFF_ILLEGAL))) {
            length = int32_t(entry >> 8);
            return int32_t(entry & 0xFF);
        }
        int32_t depth = int32_t(entry >> 8) & 0xFF;
        if (!(entry & MP3_HUFF_DEEPER)) {
            // An illegal code may be due to bits beyond the data, so running out is reported in
            // preference.
            if (pos + depth > limit) overflow();
            GTFO("Illegal Huffman code in data.  File: %s", name);
        }
        // For a longer code the entry gives the tree node reached after the lookup bits. From
        // there one bit at a time picks a child, until a leaf carries the value or a negative
        // child marks an illegal code.
        int32_t node = int32_t(entry & 0xFFFF);
        for (depth = MP3_HUFF_LOOKUP_BITS;;) {
            const int32_t child = table.tree[2 * node + int32_t((word << depth) >> 63)];
            ++depth;
            if (child >= MP3_HUFF_LEAF) {
                length = depth;
                return child & 0xFF;
            }
            if (child < 0) {
                if (pos + depth > limit) overflow();
                GTFO("Illegal Huffman code in data.  File: %s", name);
            }
            node = child;
        }
    };

    int32_t* values = mValues[ch];
    const int32_t bigEnd = gi.bigValues * 2;
    const int32_t regionEnd[3] = {std::min(gi.region1Start, bigEnd),
                                  std::min(gi.region2Start, bigEnd), bigEnd};
    int32_t i = 0;
    for (int32_t r = 0; r < 3; ++r) {
        const SMp3HuffTable& table = t.huff[gi.tableSelect[r]];
        // A table without a tree has no codes: its region is all zeros and takes no bits.
        if (!table.tree) {
            for (; i < regionEnd[r]; ++i) values[i] = 0;
            continue;
        }
        const int32_t linbits = table.linbits;
        for (; i < regionEnd[r]; i += 2) {
            uint64_t word = peekMainBits(pos);
            int32_t used = 0;
            const int32_t pair = decode(table, word, used);
            word <<= used;
            int32_t x = pair >> 4, y = pair & 15;
            // The value 15 is an escape when the table has linbits: they are added to it, so 15
            // followed by linbits 0101 gives 20. The order in the stream is code, x linbits, x
            // sign, y linbits, y sign, and a zero has no sign bit. The test on linbits also avoids
            // a shift by 64.
            if (x == 15 && linbits) {
                x += int32_t(word >> (64 - linbits));
                word <<= linbits;
                used += linbits;
            }
            if (x) {
                if (word >> 63) x = -x;
                word <<= 1;
                ++used;
            }
            if (y == 15 && linbits) {
                y += int32_t(word >> (64 - linbits));
                word <<= linbits;
                used += linbits;
            }
            if (y) {
                if (word >> 63) y = -y;
                ++used;
            }
            pos += used;
            if (pos > limit) overflow();
            values[i] = x;
            values[i + 1] = y;
        }
    }
    // Quadruples up to the end of the granule's bits; one that runs past it is dropped.
    const SMp3HuffTable& quadTable = t.huff[32 + gi.count1Table];
    // The quadruples have no count of their own; the bit length ends them. Their values are 0 or 1
    // with a sign, first value in the highest bit: q = 10 gives 1, 0, 1, 0 before signs.
    while (i + 4 <= 576 && pos < end) {
        uint64_t word = peekMainBits(pos);
        int32_t used = 0;
        const int32_t q = decode(quadTable, word, used);
        word <<= used;
        int32_t v[4] = {(q >> 3) & 1, (q >> 2) & 1, (q >> 1) & 1, q & 1};
        for (int32_t& value : v)
            if (value) {
                if (word >> 63) value = -value;
                word <<= 1;
                ++used;
            }
        pos += used;
        if (pos > limit) overflow();
        if (pos > end) break;
        for (int32_t k = 0; k < 4; ++k) values[i + k] = v[k];
        i += 4;
    }
    // This is an upper bound, as the lines below it may be zero too. requantise, stereo and hybrid
    // use it to skip the silent top.
    mNonZero[ch] = i;
    for (; i < 576; ++i) values[i] = 0;
    mRingBitPos = pos;
}

// ---------------------------------------------------------------------------------------------
// Requantisation
// ---------------------------------------------------------------------------------------------

void CMP3Decoder::requantise(const SMp3Header& header, const SMp3Granule& gi, int32_t ch) {
    const SMp3Bands& bands = MP3_BANDS[header.id][header.sampleRateIndex];
    const float* pow43 = mTables->pow43;
    const int32_t* values = mValues[ch];
    float* xr = mXr[ch];
    const int32_t nonZero = mNonZero[ch];
    const double multiplier = gi.scalefacScale ? 1.0 : 0.5;
    // All gains are exponents of 2: four steps of globalGain double the amplitude, and 210 means a
    // gain of 1. With globalGain 214, a factor of 2 and multiplier 0.5 the exponent is 1 - 1 = 0.
    const double base = 0.25 * (gi.globalGain - 210);
    std::fill(xr, xr + 576, 0.0f);
    const auto scaleLines = [&](int32_t from, int32_t count, double exponent) {
        // Lines from nonZero on keep the 0 filled in above, and a band wholly beyond it costs no
        // exponential.
        const int32_t to = std::min(from + count, nonZero);
        if (from >= to) return;
        const float gain = float(std::exp2(exponent));
        for (int32_t i = from; i < to; ++i) {
            const int32_t q = values[i];
            // The table is indexed by magnitude and the sign is put back afterwards. With 13
            // linbits the magnitude can reach 15 + 8191 = 8206.
            xr[i] = q >= 0 ? pow43[q] * gain : -(pow43[-q] * gain);
        }
    };
    if (isShort(gi)) {
        int32_t firstShort = 0;
        if (gi.mixedBlock) {
            for (int32_t sfb = 0; bands.longBand[sfb] < MIXED_LONG_LINES; ++sfb) {
                const int32_t sf = mSfLong[ch][sfb] + gi.preflag * MP3_PRETAB[sfb];
                scaleLines(bands.longBand[sfb], bands.longBand[sfb + 1] - bands.longBand[sfb],
                           base - multiplier * sf);
            }
            firstShort = 3;
        }
        for (int32_t sfb = firstShort; sfb < MP3_SHORT_BANDS; ++sfb) {
            const int32_t width = bands.shortBand[sfb + 1] - bands.shortBand[sfb];
            // At this stage a short band holds its windows one after another; hybrid interleaves
            // them later. Each subblockGain step lowers its window by a factor of 4.
            for (int32_t w = 0; w < 3; ++w)
                scaleLines(3 * bands.shortBand[sfb] + w * width, width,
                           base - 2.0 * gi.subblockGain[w] - multiplier * mSfShort[ch][sfb][w]);
        }
        return;
    }
    for (int32_t sfb = 0; sfb < MP3_LONG_BANDS; ++sfb) {
        const int32_t sf = mSfLong[ch][sfb] + gi.preflag * MP3_PRETAB[sfb];
        scaleLines(bands.longBand[sfb], bands.longBand[sfb + 1] - bands.longBand[sfb],
                   base - multiplier * sf);
    }
}

// ---------------------------------------------------------------------------------------------
// Stereo processing
// ---------------------------------------------------------------------------------------------

void CMP3Decoder::stereo(const SMp3Header& header, const SMp3Granule& gi) {
    const int32_t nonZero = std::max(mNonZero[0], mNonZero[1]);
    // Either channel may receive energy from the other below, so both take the larger bound;
    // otherwise hybrid could skip sub-bands that have just been filled.
    mNonZero[0] = mNonZero[1] = nonZero;
    if (header.mode != 1) return;
    const bool midSide = (header.modeExtension & 2) != 0;
    const bool intensity = (header.modeExtension & 1) != 0;
    float* left = mXr[0];
    float* right = mXr[1];
    const auto midSideLines = [&](int32_t from, int32_t count) {
        if (!midSide) return;
        for (int32_t i = from; i < from + count; ++i) {
            const float m = left[i], s = right[i];
            // The factor keeps the total energy: m = s = 1 becomes about 1.414 on the left and 0
            // on the right.
            left[i] = (m + s) * INV_SQRT2;
            right[i] = (m - s) * INV_SQRT2;
        }
    };
    if (!intensity) {
        midSideLines(0, nonZero);
        return;
    }
    const SMp3Tables& t = *mTables;
    const SMp3Bands& bands = MP3_BANDS[header.id][header.sampleRateIndex];
    const int32_t* rightValues = mValues[1];
    // One band: intensity at the right channel's position, or middle/side (or nothing) where
    // the position is illegal or the band lies below the intensity bound.
    const auto band = [&](int32_t from, int32_t count, bool inIntensity, int32_t position,
                          int32_t largest) {
        const bool legal = header.id ? position < 7 : position != largest;
        if (!inIntensity || !legal) {
            midSideLines(from, count);
            return;
        }
        float kl, kr;
        if (header.id) {
            kl = t.intensityLeft[position];
            kr = t.intensityRight[position];
        } else {
            // Lower frequencies: powers of 2^-1/4 (or 2^-1/2) on one side.
            const double step = mIntensityScale ? 0.5 : 0.25;
            // Odd positions weaken the left side and even ones the right. With step 0.25, position
            // 3 gives kl = 2^-0.5, about 0.707, position 4 gives the same for kr, and position 0
            // leaves both at 1.
            kl = kr = 1.0f;
            if (position & 1)
                kl = float(std::exp2(-step * ((position + 1) / 2)));
            else if (position)
                kr = float(std::exp2(-step * (position / 2)));
        }
        for (int32_t i = from; i < from + count; ++i) {
            // The left spectrum carries the shared signal, and must be saved before it is
            // overwritten as the right line is made from it too.
            const float x = left[i];
            left[i] = x * kl;
            right[i] = x * kr;
        }
    };
    const auto lastNonZeroLine = [&](int32_t from, int32_t to) {
        for (int32_t i = to - 1; i >= from; --i)
            if (rightValues[i]) return i;
        return -1;
    };

    if (!isShort(gi)) {
        const int32_t last = lastNonZeroLine(0, 576);
        for (int32_t sfb = 0; sfb < MP3_LONG_BANDS; ++sfb) {
            const int32_t from = bands.longBand[sfb];
            // The last band has no position of its own and borrows the one of band 20; the short
            // bands below do the same with band 11.
            const int32_t p = std::min(sfb, 20);
            band(from, bands.longBand[sfb + 1] - from, from > last, mSfLong[1][p], mIsMaxLong[p]);
        }
        return;
    }
    // Short blocks: each window has its own bound.
    const int32_t firstShort = gi.mixedBlock ? 3 : 0;
    // One below the first short band means that the window is silent, so all its bands lie above
    // the bound.
    int32_t lastBand[3] = {firstShort - 1, firstShort - 1, firstShort - 1};
    for (int32_t sfb = firstShort; sfb < MP3_SHORT_BANDS; ++sfb) {
        const int32_t width = bands.shortBand[sfb + 1] - bands.shortBand[sfb];
        for (int32_t w = 0; w < 3; ++w) {
            const int32_t from = 3 * bands.shortBand[sfb] + w * width;
            if (lastNonZeroLine(from, from + width) >= 0) lastBand[w] = sfb;
        }
    }
    if (gi.mixedBlock) {
        // The long part takes part only when every window's short part is silent.
        const bool silent = lastBand[0] < 3 && lastBand[1] < 3 && lastBand[2] < 3;
        const int32_t last = lastNonZeroLine(0, MIXED_LONG_LINES);
        for (int32_t sfb = 0; bands.longBand[sfb] < MIXED_LONG_LINES; ++sfb) {
            const int32_t from = bands.longBand[sfb];
            band(from, bands.longBand[sfb + 1] - from, silent && from > last, mSfLong[1][sfb],
                 mIsMaxLong[sfb]);
        }
    }
    for (int32_t sfb = firstShort; sfb < MP3_SHORT_BANDS; ++sfb) {
        const int32_t width = bands.shortBand[sfb + 1] - bands.shortBand[sfb];
        const int32_t p = std::min(sfb, 11);
        for (int32_t w = 0; w < 3; ++w)
            band(3 * bands.shortBand[sfb] + w * width, width, sfb > lastBand[w], mSfShort[1][p][w],
                 mIsMaxShort[p]);
    }
}

// ---------------------------------------------------------------------------------------------
// The hybrid filter bank
// ---------------------------------------------------------------------------------------------

void CMP3Decoder::hybrid(const SMp3Header& header, const SMp3Granule& gi, int32_t ch) {
    const SMp3Tables& t = *mTables;
    const SMp3Bands& bands = MP3_BANDS[header.id][header.sampleRateIndex];
    float* xr = mXr[ch];
    int32_t nonZero = mNonZero[ch];
    const bool shortBlocks = isShort(gi);
    if (shortBlocks) {
        // Reorder each band's three windows into sub-band order: line j of window w goes to
        // 3j + w within the band.
        const int32_t firstShort = gi.mixedBlock ? 3 : 0;
        float reordered[576];
        for (int32_t sfb = firstShort; sfb < MP3_SHORT_BANDS; ++sfb) {
            const int32_t width = bands.shortBand[sfb + 1] - bands.shortBand[sfb];
            const int32_t start = 3 * bands.shortBand[sfb];
            for (int32_t w = 0; w < 3; ++w)
                for (int32_t j = 0; j < width; ++j)
                    reordered[start + 3 * j + w] = xr[start + w * width + j];
            // Interleaving spreads a partly filled band over its whole extent, so the bound moves
            // to the band's end. With start 12 and width 4, a bound of 13 becomes 24. That equals
            // the next band's start, so later passes leave it alone.
            if (nonZero > start && nonZero < start + 3 * width) nonZero = start + 3 * width;
        }
        // In a mixed block the lines below this were not written to reordered and must not be
        // copied back.
        const int32_t from = 3 * bands.shortBand[firstShort];
        std::memcpy(xr + from, reordered + from, sizeof(float) * size_t(576 - from));
    }
    // Rounds up to whole sub-bands: 37 lines need (37 + 17) / 18 = 3.
    int32_t subbands = std::min(32, (nonZero + 17) / 18);
    if (!shortBlocks || gi.mixedBlock) {
        // Alias reduction between neighbouring long sub-bands (only the first pair in a mixed
        // block).
        const int32_t butterflies = shortBlocks ? 1 : std::min(subbands, 31);
        for (int32_t sb = 0; sb < butterflies; ++sb) {
            float* lower = xr + 18 * sb + 17;
            float* upper = xr + 18 * (sb + 1);
            for (int32_t i = 0; i < 8; ++i) {
                // Both lines are read first because each result needs the two old values. The
                // pairs mirror each other around the boundary, 17 with 18, then 16 with 19, and so
                // on for 8 pairs.
                const float a = lower[-i], b = upper[i];
                lower[-i] = a * t.aliasCs[i] - b * t.aliasCa[i];
                upper[i] = b * t.aliasCs[i] + a * t.aliasCa[i];
            }
        }
        // The last butterfly carries energy into the sub-band above it, which must now be
        // transformed as well: 3 filled sub-bands become 4.
        subbands = std::max(subbands, std::min(32, butterflies + 1));
    }
    for (int32_t sb = 0; sb < 32; ++sb) {
        float* overlap = mOverlap[ch][sb];
        float out[18];
        if (sb >= subbands) {
            // Zero lines would transform to zeros, so the output is just the tail saved by the
            // previous granule, and the tail for the next one is silence.
            for (int32_t i = 0; i < 18; ++i) {
                out[i] = overlap[i];
                overlap[i] = 0.0f;
            }
        } else {
            const float* x = xr + 18 * sb;
            float z[36];
            // The long part of a mixed block, sub-bands 0 and 1, takes window 0 while the rest
            // uses the short transform.
            const int32_t type = shortBlocks ? (gi.mixedBlock && sb < 2 ? 0 : 2)
                                             : (gi.windowSwitching ? gi.blockType : 0);
            if (type == 2)
                mFilters->imdctShort(t, x, z);
            else
                mFilters->imdctLong(t, x, t.blockWindow[type], z);
            // The first half completes the previous granule's tail and the second half is kept as
            // the next tail. Granules of a channel must therefore pass through here once and in
            // order.
            for (int32_t i = 0; i < 18; ++i) {
                out[i] = z[i] + overlap[i];
                overlap[i] = z[18 + i];
            }
        }
        // Odd time samples of odd sub-bands are inverted.
        for (int32_t slot = 0; slot < 18; ++slot)
            mHybrid[ch][slot][sb] = (sb & slot & 1) ? -out[slot] : out[slot];
    }
}
