// fastfill_test.cpp - fastFill, fastCopy and fastStrCopy store exactly the bytes asked for, at
// every destination alignment, and the string copy reads nothing past the terminator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "raster/fastfill.h"

namespace {

// Checks the fill and copy routines by writing into a buffer of guard bytes and then comparing the
// whole buffer, so a stray write before or after the destination fails as surely as a wrong byte
// inside it. The short tests walk through destination alignments and lengths, with a fresh
// SGuarded for each combination. The long test compares with memset and memcpy instead.
constexpr uint8_t GUARD = 0xA5;
// Guard bytes on each side of the 64-byte middle. The longest write here, 25 bytes of string at
// offset 7, ends at 32 and stays in the middle.
constexpr size_t MARGIN = 32;

// A 64-byte aligned buffer filled with the guard byte; offset o gives every alignment.
struct SGuarded {
    // The alignment to 64 and a MARGIN divisible by 8 make the address of at(o) equal to o modulo
    // 8.
    alignas(64) uint8_t bytes[MARGIN + 64 + MARGIN];
    SGuarded() { std::memset(bytes, GUARD, sizeof bytes); }
    uint8_t* at(size_t offset) { return bytes + MARGIN + offset; }
};

TEST(FastFillTest, FillsExactlyCountBytesAtEveryAlignment) {
    for (size_t align = 0; align < 8; ++align) {
        // Count 0 is included: the whole buffer must then keep its guard value.
        for (size_t count = 0; count <= 16; ++count) {
            SGuarded g;
            // Only the low byte of the value is stored, so 0x1234 fills with 0x34.
            fastFill(g.at(align), 0x1234, count);
            for (size_t i = 0; i < sizeof g.bytes; ++i) {
                const bool inside = i >= MARGIN + align && i < MARGIN + align + count;
                ASSERT_EQ(g.bytes[i], inside ? 0x34 : GUARD)
                    << "align " << align << " count " << count << " byte " << i;
            }
        }
    }
}

TEST(FastFillTest, CopiesExactlyCountBytesAtEveryAlignment) {
    uint8_t source[64];
    // The highest index read is 6 + 15 = 21, value 148, so the bytes used are all distinct and
    // none equals GUARD. A copy shifted by one byte cannot pass.
    for (size_t i = 0; i < sizeof source; ++i) source[i] = uint8_t(i * 7 + 1);
    for (size_t destAlign = 0; destAlign < 8; ++destAlign) {
        for (size_t srcAlign = 0; srcAlign < 8; srcAlign += 3) {
            for (size_t count = 0; count <= 16; ++count) {
                SGuarded g;
                fastCopy(g.at(destAlign), source + srcAlign, count);
                for (size_t i = 0; i < sizeof g.bytes; ++i) {
                    const bool inside = i >= MARGIN + destAlign && i < MARGIN + destAlign + count;
                    const uint8_t want =
                        inside ? source[srcAlign + (i - MARGIN - destAlign)] : GUARD;
                    ASSERT_EQ(g.bytes[i], want) << "dest " << destAlign << " src " << srcAlign
                                                << " count " << count << " byte " << i;
                }
            }
        }
    }
}

TEST(FastFillTest, LongFillAndCopyMatchMemsetAndMemcpy) {
    std::vector<uint8_t> a(5000, 1), b(5000, 1);
    // Odd offsets and lengths leave partial words at the ends of a long run.
    fastFill(a.data() + 3, 0xFF07, 4001);
    std::memset(b.data() + 3, 0x07, 4001);
    EXPECT_EQ(a, b);
    std::vector<uint8_t> src(5000);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint8_t(i * 31);
    fastCopy(a.data() + 5, src.data() + 2, 4093);
    std::memcpy(b.data() + 5, src.data() + 2, 4093);
    EXPECT_EQ(a, b);
}

TEST(FastFillTest, StringCopyWritesExactlyTheStringAndReadsNothingBeyond) {
    for (size_t length = 0; length <= 24; ++length) {
        for (size_t align = 0; align < 8; ++align) {
            // The source ends exactly at its terminator, so an over-read is caught by the
            // address sanitizer.
            std::unique_ptr<char[]> source(new char[length + 1]);
            for (size_t i = 0; i < length; ++i) source[i] = char('a' + i);
            source[length] = 0;
            SGuarded g;
            fastStrCopy(reinterpret_cast<char*>(g.at(align)), source.get());
            for (size_t i = 0; i < sizeof g.bytes; ++i) {
                // For bytes before the destination this unsigned subtraction wraps to a huge
                // number; the first test in inside already excludes them.
                const size_t o = i - MARGIN - align;
                // The bound is inclusive because the terminator is written too: length 0 stores
                // exactly one zero byte.
                const bool inside = i >= MARGIN + align && o <= length;
                const uint8_t want = !inside ? GUARD : o == length ? 0 : uint8_t('a' + o);
                ASSERT_EQ(g.bytes[i], want) << "length " << length << " align " << align;
            }
        }
    }
}

} // namespace
