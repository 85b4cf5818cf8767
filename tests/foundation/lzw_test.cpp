// lzw_test.cpp - the LZW codec: golden bit strings, dictionary reset, round trips, the same
// streams as the reference coder, stream and buffer decoding, input in pieces, bounded output
// and damaged input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "foundation/bytestream.h"
#include "foundation/lzw.h"
#include "tests/foundation/lzw_reference.h"
#include "tests/support/growingstream.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

using Bytes = std::vector<uint8_t>;

Bytes encode(const Bytes& input, int32_t capacity, int32_t rootBits) {
    CLZWCompress coder(capacity, rootBits);
    coder.reset();
    CGrowingStream out;
    int32_t size = int32_t(input.size());
    EXPECT_EQ(coder.processBuffer(input.data(), size, out), 1);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(coder.finish(out), 1);
    return out.bytes;
}

Bytes decodeStream(const Bytes& packed, int32_t capacity, int32_t rootBits) {
    CLZWDecompress coder(capacity, rootBits);
    coder.reset();
    CMemoryInStream in(packed.data(), int32_t(packed.size()));
    CGrowingStream out;
    int32_t count = INT32_MAX;
    EXPECT_EQ(coder.processStream(in, count, out), 1);
    EXPECT_EQ(coder.finish(out), 1);
    return out.bytes;
}

// Decodes into a buffer of exactly `capacity` bytes (heap-allocated to that size, so the
// sanitizer catches any write past it) and returns what was written.
Bytes decodeBuffer(const Bytes& packed, int32_t capacity, int32_t rootBits, int32_t room,
                   int32_t* consumed = nullptr) {
    CLZWDecompress coder(capacity, rootBits);
    coder.reset();
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(room > 0 ? room : 1)]);
    int32_t size = int32_t(packed.size());
    int32_t left = room;
    EXPECT_EQ(coder.processBufferToBuffer(packed.data(), size, buffer.get(), left, 1), 1);
    EXPECT_GE(left, 0);
    EXPECT_LE(left, room);
    if (consumed) *consumed = int32_t(packed.size()) - size;
    return Bytes(buffer.get(), buffer.get() + (room - left));
}

Bytes randomBytes(size_t size, uint32_t seed, int mask = 0xFF) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (uint8_t& b : bytes) b = uint8_t(generator() & uint32_t(mask));
    return bytes;
}

// Long runs and repeated phrases: a dictionary that fills and resets many times.
Bytes repetitiveBytes(size_t size, int mask = 0xFF) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(((i / 7) % 13 + (i % 5 == 0 ? 3 : 0) + (i / 4096) % 3) & mask);
    return bytes;
}

Bytes masked(Bytes bytes, int mask) {
    for (uint8_t& b : bytes) b = uint8_t(b & mask);
    return bytes;
}

// Checks a decoding: exactly the input, or (6-bit roots) the input and one 0 symbol that the
// zero padding of the last byte formed.
void expectDecodes(const Bytes& decoded, const Bytes& expected, bool paddingCodeAllowed) {
    ASSERT_GE(decoded.size(), expected.size());
    ASSERT_LE(decoded.size(), expected.size() + (paddingCodeAllowed ? 1 : 0));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), decoded.begin()));
    if (decoded.size() > expected.size()) {
        EXPECT_EQ(decoded.back(), 0);
    }
}

// Feeds a stream in pieces of the sizes listed (repeated until the stream ends): take(bytes,
// size) reduces size by the bytes it took, and feeding stops at a piece it took none of.
template <class FTake>
void feedPieces(const Bytes& packed, const std::vector<size_t>& pieces, FTake take) {
    size_t offset = 0;
    for (size_t piece = 0; offset < packed.size(); ++piece) {
        const size_t length = std::min(pieces[piece % pieces.size()], packed.size() - offset);
        int32_t size = int32_t(length);
        take(packed.data() + offset, size);
        offset += length - size_t(size);
        if (size_t(size) == length) break;
    }
}

} // namespace

TEST(LzwTest, EmptyInputGivesEmptyOutput) {
    EXPECT_TRUE(encode({}, 32768, 8).empty());
    EXPECT_TRUE(encode({}, 65536, 6).empty());
    EXPECT_TRUE(decodeStream({}, 32768, 8).empty());
    EXPECT_TRUE(decodeBuffer({}, 32768, 8, 16).empty());
}

// Hand-derived streams. Codes are written from their top bit down and packed lowest bit first,
// so each byte reads back to front.
TEST(LzwTest, GoldenStreamsWithEightBitRoots) {
    struct SCase {
        const char* name;
        Bytes input;
        Bytes packed;
    };
    const SCase cases[] = {
        // 65 and 66 in 8 bits (M = 255); then count 257, M = 256: code 256 ("AB") is the
        // single bit 1; finish writes 256 against M = 257 as the bits 1, 0.
        // Bits: 01000001 01000010 1 10 -> 0x82 0x42 0x03.
        {"ABABAB", {'A', 'B', 'A', 'B', 'A', 'B'}, {0x82, 0x42, 0x03}},
        // 65, 66 in 8 bits; then 65 against M = 256 takes 9 bits (0 then 01000001); finish
        // writes 67 against M = 257 in 9 bits (0 then 01000011).
        {"ABAC", {'A', 'B', 'A', 'C'}, {0x82, 0x42, 0x04, 0x09, 0x03}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encode(c.input, 32768, 8), c.packed);
        EXPECT_EQ(decodeStream(c.packed, 32768, 8), c.input);
        EXPECT_EQ(decodeBuffer(c.packed, 32768, 8, 64), c.input);
    }
}

// Root bits 2, capacity 2^2 + 3 = 7. Input symbols 0 1 2 3 0 1 2 3 0 give the codes
//   0 (M 3: 00), 1 (M 3: 01), 2 (M 4: 010), 3 (M 5: 011), 4 = "01" (M 6: 100);
// the add after code 4 finds the dictionary full and resets it, so the next code 2 is written
// with 2 bits (10) and adds nothing; then 3 (M 3: 11) and, from finish, 0 (M 4: 000).
// Bits 00 01 010 011 100 10 11 000 -> 0x28 0xA7 0x01.
TEST(LzwTest, GoldenStreamThroughADictionaryReset) {
    const Bytes input = {0, 1, 2, 3, 0, 1, 2, 3, 0};
    const Bytes packed = {0x28, 0xA7, 0x01};
    EXPECT_EQ(encode(input, 7, 2), packed);
    // The four zero bits of padding form one more code 0 (code width 3): a stream decoder
    // delivers it, a buffer of the exact size drops it.
    Bytes withPadding = input;
    withPadding.push_back(0);
    EXPECT_EQ(decodeStream(packed, 7, 2), withPadding);
    EXPECT_EQ(decodeBuffer(packed, 7, 2, int32_t(input.size())), input);
    EXPECT_EQ(decodeBuffer(packed, 7, 2, 64), withPadding);
}

TEST(LzwTest, InputBytesAreMaskedToTheRootBits) {
    const Bytes input = {0x41, 0xC1, 0xFF, 0x3F, 0x80};
    EXPECT_EQ(encode(input, 65536, 6), encode(masked(input, 0x3F), 65536, 6));
    expectDecodes(decodeStream(encode(input, 65536, 6), 65536, 6), masked(input, 0x3F), true);
}

TEST(LzwTest, MegabyteRoundTrips) {
    constexpr size_t SIZE = 1 << 20;
    struct SCase {
        const char* name;
        int32_t capacity;
        int32_t rootBits;
        Bytes input;
        Bytes expected;
        bool compresses;
    };
    const Bytes random8 = randomBytes(SIZE, 1);
    const Bytes repetitive8 = repetitiveBytes(SIZE);
    const SCase cases[] = {
        {"random 8-bit, saved games", 32768, 8, random8, random8, false},
        {"repetitive 8-bit, saved games", 32768, 8, repetitive8, repetitive8, true},
        {"random 6-bit, fog", 65536, 6, randomBytes(SIZE, 2, 0x3F), randomBytes(SIZE, 2, 0x3F),
         false},
        {"repetitive 6-bit, fog", 65536, 6, repetitiveBytes(SIZE, 0x3F),
         repetitiveBytes(SIZE, 0x3F), true},
        {"random 8-bit, fog", 65536, 6, random8, masked(random8, 0x3F), false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes packed = encode(c.input, c.capacity, c.rootBits);
        if (c.compresses) {
            EXPECT_LT(packed.size(), SIZE / 4);
        }
        const Bytes streamed = decodeStream(packed, c.capacity, c.rootBits);
        expectDecodes(streamed, c.expected, c.rootBits < 8);
        // Buffer decoding gives the same bytes as stream decoding, and exactly the data into
        // a buffer of its size.
        EXPECT_EQ(decodeBuffer(packed, c.capacity, c.rootBits, int32_t(SIZE + 16)), streamed);
        EXPECT_EQ(decodeBuffer(packed, c.capacity, c.rootBits, int32_t(SIZE)), c.expected);
    }
}

TEST(LzwTest, InputInPiecesEncodesAsAWhole) {
    const Bytes input = repetitiveBytes(100000);
    CLZWCompress coder(32768, 8);
    coder.reset();
    CGrowingStream out;
    for (size_t offset = 0; offset < input.size(); offset += 777) {
        int32_t size = int32_t(std::min<size_t>(777, input.size() - offset));
        ASSERT_EQ(coder.processBuffer(input.data() + offset, size, out), 1);
    }
    ASSERT_EQ(coder.finish(out), 1);
    EXPECT_EQ(out.bytes, encode(input, 32768, 8));
}

// Inputs of the kinds the codec meets, masked to the root bits: noise, text, one repeated
// symbol, short and long periods, and the smooth ramps of fog shades.
Bytes sampleInput(int kind, size_t size, uint32_t seed, int rootBits) {
    static const char* const words[] = {"the ",  "hero ",   "opens ", "a ",    "door ",
                                        "fire ", "monster ", "falls ", "into ", "\n"};
    std::mt19937 generator(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        switch (kind) {
        case 0: bytes.push_back(uint8_t(generator())); break;
        case 1:
            for (const char* w = words[generator() % 10]; *w; ++w) bytes.push_back(uint8_t(*w));
            break;
        case 2: bytes.push_back(0x2A); break;
        case 3: bytes.push_back(uint8_t(bytes.size() % 37 * 7)); break;
        default: bytes.push_back(uint8_t((bytes.size() / 23 + generator() % 3) & 0x3F)); break;
        }
    }
    bytes.resize(size);
    return masked(bytes, (1 << rootBits) - 1);
}

// The coder as first written is the reference: every input kind, at the root widths the
// program uses (6 for fog, 8 for saved games) and every other width, with capacities from a
// dictionary that is always full to the program's own, encodes to the reference's bytes and
// decodes (stream and buffer forms) to what the reference decodes.
TEST(LzwTest, StreamsMatchTheReferenceCoder) {
    struct SSetup {
        int32_t rootBits;
        int32_t capacity;
        size_t largest;
    };
    std::vector<SSetup> setups = {{8, 32768, 120000}, {6, 65536, 120000}, {8, 4096, 30000},
                                  {6, 4096, 30000},   {8, 256, 3000},      {8, 259, 10000},
                                  {6, 64, 3000},      {6, 1000, 10000}};
    for (int32_t bits = 1; bits <= 8; ++bits)
        setups.push_back({bits, (1 << bits) + 3, 2000});
    setups.push_back({1, 2, 1000});
    int cases = 0;
    for (const SSetup& setup : setups) {
        for (int kind = 0; kind < 5; ++kind) {
            for (size_t size : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(17),
                                size_t(1000), setup.largest}) {
                SCOPED_TRACE(testing::Message() << "root bits " << setup.rootBits << ", capacity "
                                                << setup.capacity << ", kind " << kind
                                                << ", size " << size);
                const Bytes input = sampleInput(kind, size, uint32_t(size + kind), setup.rootBits);
                const Bytes packed = encode(input, setup.capacity, setup.rootBits);
                ASSERT_EQ(packed, lzwreference::encode(input, setup.capacity, setup.rootBits));
                const Bytes expected =
                    lzwreference::decode(packed, setup.capacity, setup.rootBits);
                ASSERT_EQ(decodeStream(packed, setup.capacity, setup.rootBits), expected);
                ASSERT_EQ(decodeBuffer(packed, setup.capacity, setup.rootBits,
                                       int32_t(expected.size())),
                          expected);
                ++cases;
            }
        }
    }
    EXPECT_EQ(cases, int(setups.size()) * 5 * 7);
}

// A stream fed to one decoder in pieces of any size decodes to the bytes of the whole, in the
// stream and the buffer forms: a code cut at a piece boundary waits for the next piece. The
// first case: 65 bytes of text whose 46-byte stream, cut at byte 43, once decoded to 70 bytes.
TEST(LzwTest, StreamFedInPiecesDecodesAsAWhole) {
    const std::string text = "falls fire into hero a falls a the a a a falls falls a opens door";
    const Bytes textBytes(text.begin(), text.end());
    const Bytes textPacked = {0x66, 0x86, 0x6c, 0xd8, 0x70, 0x46, 0xc0, 0x8c, 0x25, 0x27, 0xa6, 0x08,
                              0x58, 0xb2, 0xe3, 0xc2, 0x1e, 0x01, 0x0b, 0xa6, 0x9c, 0x3a, 0x86, 0x69,
                              0x18, 0x23, 0x38, 0x5c, 0x86, 0x73, 0x3e, 0x88, 0x92, 0x7e, 0xbd, 0xc2,
                              0x9e, 0x03, 0x53, 0x76, 0x11, 0x26, 0xec, 0xd9, 0x73, 0x02};
    ASSERT_EQ(encode(textBytes, 32768, 8), textPacked);
    struct SCase {
        const char* name;
        int32_t capacity, rootBits;
        Bytes packed;
        std::vector<size_t> pieces;   // piece sizes, repeated until the stream ends
    };
    const SCase cases[] = {
        {"text cut at byte 43", 32768, 8, textPacked, {43}},
        {"text, bytes one by one", 32768, 8, textPacked, {1}},
        {"saved game", 32768, 8, encode(sampleInput(1, 60000, 3, 8), 32768, 8), {2, 3, 5}},
        {"saved game, large pieces", 32768, 8, encode(repetitiveBytes(200000), 32768, 8),
         {4095, 4097, 9}},
        {"noise", 32768, 8, encode(sampleInput(0, 40000, 4, 8), 32768, 8), {7, 64, 1}},
        {"fog", 65536, 6, encode(sampleInput(4, 100000, 5, 6), 65536, 6), {8, 1, 43, 1000}},
        {"resets", 7, 2, encode(sampleInput(3, 5000, 6, 2), 7, 2), {1, 2, 3}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes whole = decodeStream(c.packed, c.capacity, c.rootBits);
        ASSERT_EQ(whole, lzwreference::decode(c.packed, c.capacity, c.rootBits));

        CLZWDecompress streamed(c.capacity, c.rootBits);
        streamed.reset();
        CGrowingStream out;
        Bytes buffer(whole.size() + 64);
        CLZWDecompress buffered(c.capacity, c.rootBits);
        buffered.reset();
        int32_t written = 0;
        feedPieces(c.packed, c.pieces, [&](const uint8_t* bytes, int32_t& size) {
            const int32_t length = size;
            ASSERT_EQ(streamed.processBuffer(bytes, size, out), 1);
            EXPECT_EQ(size, 0);
            size = length;
            int32_t room = int32_t(buffer.size()) - written;
            ASSERT_EQ(buffered.processBufferToBuffer(bytes, size, buffer.data() + written, room, 0),
                      1);
            EXPECT_EQ(size, 0);
            written = int32_t(buffer.size()) - room;
        });
        ASSERT_EQ(streamed.finish(out), 1);
        EXPECT_EQ(out.bytes, whole);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + written), whole);
    }
}

// The buffer decoder may write a string in whole words while more strings surely follow in the
// same call; whatever it wrote past a string's end must be overwritten before it returns. So
// after every call, fed in pieces (sizes near the input that holds fifteen codes, and others)
// and with outputs that fill up mid-string, every byte past the count written keeps what the
// caller had there, and the bytes written are the whole stream's.
TEST(LzwTest, BufferDecodingLeavesBytesPastTheWrittenCountAlone) {
    constexpr uint8_t SENTINEL = 0xA5;
    const auto isSentinel = [](uint8_t b) { return b == SENTINEL; };
    // Runs of one symbol (long strings of every length mod 16), each followed by a few
    // symbols in pairs seldom seen before (mostly one symbol per code): the bytes past a long
    // string are covered by the shortest strings there are.
    Bytes longThenSingle;
    std::mt19937 generator(16);
    for (int part = 0; part < 2000; ++part) {
        longThenSingle.insert(longThenSingle.end(), 30 + generator() % 32, uint8_t(0x2A));
        for (int i = 0; i < 6; ++i) longThenSingle.push_back(uint8_t(0x80 | generator()));
    }
    struct SStream {
        const char* name;
        int32_t capacity, rootBits;
        Bytes packed;
    };
    const SStream streams[] = {
        {"noise", 32768, 8, encode(sampleInput(0, 30000, 11, 8), 32768, 8)},
        {"text", 32768, 8, encode(sampleInput(1, 30000, 12, 8), 32768, 8)},
        {"periods", 32768, 8, encode(sampleInput(3, 20000, 13, 8), 32768, 8)},
        {"fog", 65536, 6, encode(sampleInput(4, 30000, 14, 6), 65536, 6)},
        {"resets", 7, 2, encode(sampleInput(0, 5000, 15, 2), 7, 2)},
        {"long strings, then single symbols", 32768, 8, encode(longThenSingle, 32768, 8)},
    };
    const std::vector<size_t> patterns[] = {{1}, {3, 1, 2}, {19, 21, 23}, {43, 44, 45, 46, 47},
                                            {29, 64}, {4097}};
    for (const SStream& s : streams) {
        const Bytes whole = decodeStream(s.packed, s.capacity, s.rootBits);
        for (const std::vector<size_t>& pieces : patterns) {
            // Rooms: all of it with 64 bytes to spare, and outputs that end inside the data.
            for (size_t outputSize : {whole.size() + 64, whole.size() / 3 + 5, size_t(9)}) {
                SCOPED_TRACE(testing::Message() << s.name << ", first piece " << pieces[0]
                                                << ", output " << outputSize);
                Bytes buffer(outputSize + 16, SENTINEL);
                CLZWDecompress decoder(s.capacity, s.rootBits);
                decoder.reset();
                int32_t written = 0, calls = 0;
                feedPieces(s.packed, pieces, [&](const uint8_t* bytes, int32_t& size) {
                    int32_t room = int32_t(outputSize) - written;
                    ASSERT_EQ(decoder.processBufferToBuffer(bytes, size, buffer.data() + written,
                                                            room, 0),
                              1);
                    written = int32_t(outputSize) - room;
                    ++calls;
                    // (A stray byte would lie within a word of the end; 32 are checked.)
                    const auto end =
                        buffer.begin() + std::min<int32_t>(written + 32, int32_t(buffer.size()));
                    ASSERT_TRUE(std::all_of(buffer.begin() + written, end, isSentinel))
                        << "after call " << calls << ", " << written << " written";
                });
                ASSERT_TRUE(std::all_of(buffer.begin() + written, buffer.end(), isSentinel));
                const size_t expected = std::min(whole.size(), outputSize);
                ASSERT_EQ(size_t(written), expected);
                EXPECT_TRUE(std::equal(whole.begin(), whole.begin() + written, buffer.begin()));
            }
        }
    }
}

TEST(LzwTest, CountLimitsTheInput) {
    const Bytes input = repetitiveBytes(1000);
    CLZWCompress coder(32768, 8);
    coder.reset();
    CMemoryInStream in(input.data(), int32_t(input.size()));
    CGrowingStream out;
    int32_t count = 300;
    ASSERT_EQ(coder.processStream(in, count, out), 1);
    ASSERT_EQ(coder.finish(out), 1);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(in.position(), 300);
    EXPECT_EQ(out.bytes, encode(Bytes(input.begin(), input.begin() + 300), 32768, 8));
}

TEST(LzwTest, EncoderReportsAnOutputThatIsTooSmall) {
    const Bytes input = randomBytes(4096, 3);
    const Bytes packed = encode(input, 32768, 8);
    CLZWCompress coder(32768, 8);
    coder.reset();
    Bytes out(packed.size() / 2);
    int32_t size = int32_t(input.size());
    int32_t room = int32_t(out.size());
    EXPECT_EQ(coder.processBufferToBuffer(input.data(), size, out.data(), room, 1), 0);
    EXPECT_EQ(room, 0);

    CLZWCompress fits(32768, 8);
    fits.reset();
    Bytes exact(packed.size());
    size = int32_t(input.size());
    room = int32_t(exact.size());
    EXPECT_EQ(fits.processBufferToBuffer(input.data(), size, exact.data(), room, 1), 1);
    EXPECT_EQ(room, 0);
    EXPECT_EQ(exact, packed);
}

TEST(LzwTest, BufferDecodingStopsAtItsCapacity) {
    const Bytes input = repetitiveBytes(50000);
    const Bytes packed = encode(input, 32768, 8);
    for (int32_t room : {0, 1, 2, 999, 49999}) {
        SCOPED_TRACE(room);
        int32_t consumed = 0;
        const Bytes decoded = decodeBuffer(packed, 32768, 8, room, &consumed);
        EXPECT_EQ(decoded, Bytes(input.begin(), input.begin() + room));
        EXPECT_LE(consumed, int32_t(packed.size()));
    }
}

TEST(LzwTest, CoderCanBeResetAndReused) {
    const Bytes first = randomBytes(5000, 4);
    const Bytes second = repetitiveBytes(7000);
    CLZWCompress coder(32768, 8);
    for (const Bytes* input : {&first, &second}) {
        coder.reset();
        CGrowingStream out;
        int32_t size = int32_t(input->size());
        ASSERT_EQ(coder.processBuffer(input->data(), size, out), 1);
        ASSERT_EQ(coder.finish(out), 1);
        EXPECT_EQ(out.bytes, encode(*input, 32768, 8));
    }
}

// Damaged streams: every code the decoder reads lies within its dictionary, so random input
// decodes to something, and never past the output buffer (the sanitizer watches its end).
TEST(LzwTest, DamagedInputNeverWritesOutsideTheBuffer) {
    std::mt19937 generator(7);
    const struct {
        int32_t capacity;
        int32_t rootBits;
    } setups[] = {{32768, 8}, {65536, 6}, {7, 2}, {300, 8}};
    for (int round = 0; round < 400; ++round) {
        const auto& setup = setups[round % 4];
        Bytes packed = randomBytes(generator() % 3000, generator());
        if (round % 3 == 0) {
            // A valid stream with damage: flipped bits and a cut.
            packed = encode(repetitiveBytes(4000 + round), setup.capacity, setup.rootBits);
            for (int flips = 0; flips < 5; ++flips)
                packed[generator() % packed.size()] ^= uint8_t(1u << (generator() % 8));
            packed.resize(generator() % packed.size());
        }
        const int32_t room = int32_t(generator() % 20000);
        const Bytes decoded = decodeBuffer(packed, setup.capacity, setup.rootBits, room);
        EXPECT_LE(decoded.size(), size_t(room));
        const Bytes streamed = decodeStream(packed, setup.capacity, setup.rootBits);
        const size_t common = std::min(decoded.size(), streamed.size());
        EXPECT_TRUE(std::equal(decoded.begin(), decoded.begin() + common, streamed.begin()));
        for (uint8_t symbol : streamed) ASSERT_LT(symbol, 1 << setup.rootBits);
    }
}

TEST(LzwTest, WholeFilesRoundTrip) {
    const Bytes input = repetitiveBytes(300000);
    const std::string plain = testhome::hostFile("save.raw");
    const std::string packed = testhome::hostFile("save.zyr");
    const std::string restored = testhome::hostFile("restored.raw");
    testhome::writeFile(plain, input);

    CLZWCompress encoder(32768, 8);
    ASSERT_EQ(encoder.processFile(plain.c_str(), packed.c_str()), 1);
    CLZWDecompress decoder(32768, 8);
    ASSERT_EQ(decoder.processFile(packed.c_str(), restored.c_str()), 1);

    EXPECT_EQ(testhome::readBytes(packed), encode(input, 32768, 8));
    EXPECT_EQ(testhome::readBytes(restored), input);

    CCodec copy;
    EXPECT_EQ(copy.processFile(testhome::hostFile("absent.raw").c_str(), restored.c_str()), 0);
}
