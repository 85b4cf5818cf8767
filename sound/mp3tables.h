// mp3tables.h - the MPEG audio decoder's tables: the constant tables of the MPEG audio standard
// (Huffman codes, scale-factor bands, the synthesis window) and the tables built from them once,
// on first use, and shared by every decoder.
// Only sound/ includes this header.
#pragma once

#include <cstdint>

constexpr int MP3_HUFF_TABLES = 34;        // 0 to 31 big values, 32 and 33 count1 (A and B)
constexpr int MP3_HUFF_MAX_ENTRIES = 1024; // entries of one decoding tree (two per node)
constexpr int MP3_POW43_SIZE = 8207;       // |value| up to 15 + 2^13 - 1
constexpr int MP3_LONG_BANDS = 22;         // long-block scale-factor bands (the last has no factor)
constexpr int MP3_SHORT_BANDS = 13;        // short-block bands per window

// A decoding-tree entry: an internal node's index, a leaf (MP3_HUFF_LEAF | value) or empty.
constexpr int32_t MP3_HUFF_EMPTY = -1;
constexpr int32_t MP3_HUFF_LEAF = 0x10000;

// The first-level lookup of a decoding tree: MP3_HUFF_LOOKUP_BITS bits of the stream (the first
// the highest) index an entry that is a leaf (value in bits 0-7, code length in bits 8-15), an
// illegal code (MP3_HUFF_ILLEGAL, the depth where the tree had no entry in bits 8-15), or a
// longer code (MP3_HUFF_DEEPER, the tree node reached after the lookup's bits in bits 0-15).
constexpr int MP3_HUFF_LOOKUP_BITS = 8;
constexpr uint32_t MP3_HUFF_DEEPER = 0x80000000u;
constexpr uint32_t MP3_HUFF_ILLEGAL = 0x40000000u;

// One Huffman table as a decoder uses it. tree (and lookup) is null for the tables that do not
// exist (4 and 14) and for table 0, whose values are all 0 and take no bits.
struct SMp3HuffTable {
    const int32_t* tree;    // node n's children at 2n (bit 0) and 2n + 1 (bit 1); root node 0
    const uint32_t* lookup; // 2^MP3_HUFF_LOOKUP_BITS entries
    int32_t linbits;        // bits added to a value of 15
    bool exists;
};

// Scale-factor band boundaries in frequency lines: long[0..22] (576 at the end) and
// short[0..13] (192 at the end) per window.
struct SMp3Bands {
    int16_t longBand[MP3_LONG_BANDS + 1];
    int16_t shortBand[MP3_SHORT_BANDS + 1];
};

// Everything the decoder computes from the constant tables, built once.
struct SMp3Tables {
    SMp3HuffTable huff[MP3_HUFF_TABLES];
    float pow43[MP3_POW43_SIZE]; // n^(4/3)
    // The synthesis matrix N[k][i] = cos((16 + i)(2k + 1) pi / 64), rounded to 9 decimals, by
    // its 32 independent columns: [k][c] is N[k][c] for c < 16 and N[k][32 + c] from 16. The
    // others follow exactly (rounding keeps the symmetry): N[k][32 - i] = -N[k][i] for i up to
    // 32 (N[k][16] = 0), and N[k][96 - i] = N[k][i] for i from 33.
    alignas(16) float synthesis[32][32];
    alignas(16) float window[512];        // the synthesis window D[i] times 32,768
    alignas(16) float imdctLong[18][36];  // [k][i]: cos(pi / 72 (2i + 1 + 18)(2k + 1))
    alignas(16) float imdctShort[6][12];  // [k][i]: cos(pi / 24 (2i + 1 + 6)(2k + 1))
    alignas(16) float blockWindow[4][36]; // by block type: 0 normal, 1 start, 2 short (12), 3 stop
    float aliasCs[8], aliasCa[8];         // the alias-reduction butterflies
    float layer1Scale[63];                // Layer I scale factors: 2^(1 - i/3)
    float intensityLeft[7], intensityRight[7]; // MPEG-1 intensity ratios by position 0 to 6
};

// The standard's scale-factor bands by [ID][sampling-frequency index] (ID 1 MPEG-1: 44,100,
// 48,000, 32,000 Hz; ID 0 the lower frequencies: 22,050, 24,000, 16,000 Hz).
extern const SMp3Bands MP3_BANDS[2][3];
// The long-block pre-emphasis of Layer III scale factors.
extern const uint8_t MP3_PRETAB[MP3_LONG_BANDS];

// The shared tables, built on the first call from whichever thread comes first. The built-in
// Huffman data is checked while it is built; a fault stops the program with a message naming
// `fileName`, the file of the decoder that asked.
const SMp3Tables& mp3Tables(const char* fileName);
