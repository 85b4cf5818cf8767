// decimal_test.cpp - the one-pass decimal reader gives what std::from_chars gives, bit for bit.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "foundation/decimal.h"

namespace {

// Reads text[0, length) both ways, the bytes after length readable (and different from the end of
// the text), and compares value bits, end and error.
template <typename Real>
void expectSame(const std::string& text, size_t length) {
    using Bits = std::conditional_t<sizeof(Real) == 4, uint32_t, uint64_t>;
    // The two results start from the same odd value, so a reader that writes to its output on
    // failure while the other leaves it alone shows up in the bit comparison below.
    const char* first = text.data();
    const char* last = first + length;
    Real ours = Real(-7), theirs = Real(-7);
    // The fourth argument marks the end of the readable bytes, which may lie past last. The reader
    // may look that far, but what it finds there must not change the result.
    const auto a = fromCharsDecimal(first, last, ours, first + text.size());
    const auto b = std::from_chars(first, last, theirs, std::chars_format::general);
    ASSERT_EQ(a.ptr - first, b.ptr - first) << text.substr(0, length);
    ASSERT_EQ(a.ec, b.ec) << text.substr(0, length);
    // Comparing bits instead of values tells -0.0 from 0.0 and lets a NaN equal the same NaN. A
    // failed ASSERT leaves this helper alone, so the calling loop goes on to its next text.
    ASSERT_EQ(std::bit_cast<Bits>(ours), std::bit_cast<Bits>(theirs)) << text.substr(0, length);
}

void expectBothSame(const std::string& text, size_t length) {
    expectSame<float>(text, length);
    expectSame<double>(text, length);
}

} // namespace

TEST(Decimal, EdgeFormsReadAsFromChars) {
    // Several numbers sit halfway between two neighbours, where rounding is easiest to get wrong:
    // 16777217 is 2^24 + 1 and 8388609.5 is 2^23 + 1.5 for float, and 9007199254740993 is 2^53 + 1
    // for double. 1e400 and 1e-400 lie outside the range of both types.
    const char* const cases[] = {"",
                                 "-",
                                 "+1",
                                 "1.",
                                 "-1.",
                                 ".5",
                                 "-.5",
                                 "1e5",
                                 "1E-5",
                                 "1.5e",
                                 "0x10",
                                 "-0",
                                 "-0.0",
                                 "0",
                                 "007",
                                 "00000000000000000000000.5",
                                 "123456789012345678901234",
                                 "9007199254740993",
                                 "9007199254740992.5",
                                 "16777217",
                                 "16777216.5",
                                 "0.1",
                                 "0.3",
                                 "1.5.2",
                                 "12345678.1",
                                 "1234567.12345678",
                                 "0.00000000000000000000001",
                                 "99999999999999999999",
                                 "inf",
                                 "-nan",
                                 "1,2",
                                 "3 ",
                                 "4\n5",
                                 "0.707107",
                                 "-0.25",
                                 "1e400",
                                 "1e-400",
                                 "123456789.123456789e3",
                                 "1234567",
                                 "12345678",
                                 "123456789",
                                 "0.1234567",
                                 "0.12345678",
                                 "8388609.5"};
    for (const char* c : cases) {
        // The tail starts with digits and an exponent, so a reader that runs past length gets
        // another number: "1" would become 19999999999e5.
        const std::string text = std::string(c) + "9999999999e5,0123456789012345678901234";
        // Each prefix is a case of its own, from the empty text up to the whole form, so "1.5e" is
        // also read as "1.5", "1." and "1".
        for (size_t length = 0; length <= std::strlen(c); ++length) expectBothSame(text, length);
        expectBothSame(c, std::strlen(c)); // nothing readable after the end
    }
}

TEST(Decimal, RandomTextsReadAsFromChars) {
    // A fixed seed gives the same texts in each run, so a failure can be repeated.
    std::mt19937 random(84);
    const std::string alphabet = "0123456789.-+eE x,";
    for (int i = 0; i < 200000; ++i) {
        std::string text;
        const int kind = int(random() % 4);
        if (kind == 0) { // printed floats and doubles in the program's and other forms
            char out[64];
            // Random bits also give infinities, NaNs and subnormals, which print as "inf", "nan"
            // or very small numbers. The longest output, "%.12f" of the largest negative float,
            // takes 53 characters and fits in out.
            const float f = std::bit_cast<float>(uint32_t(random()));
            const double d = std::ldexp(double(random()) - 2147483648.0, int(random() % 80) - 60);
            const char* const formats[] = {"%g", "%.9g", "%.17g", "%f", "%.3f", "%.12f"};
            const char* format = formats[random() % 6];
            std::snprintf(out, sizeof out, format, random() % 2 ? double(f) : d);
            text = out;
        } else { // digits, a point, more digits, anything after
            const int digits = int(random() % 22), more = int(random() % 22);
            if (random() % 2) text += '-';
            // Kind 1 writes its integer part with 0 and 1 alone, which makes leading zeros and
            // long runs of them common.
            for (int k = 0; k < digits; ++k) text += char('0' + random() % (kind == 1 ? 2 : 10));
            if (random() % 4) text += '.';
            for (int k = 0; k < more; ++k) text += char('0' + random() % 10);
            for (int k = int(random() % 4); k > 0; --k)
                text += alphabet[random() % alphabet.size()];
        }
        // Cuts 0, 1 or 2 characters off the end. The second remainder keeps the cut within the
        // text: an empty text gives 0, and a cut of 2 from one character becomes 2 % 2 = 0.
        const size_t length = text.size() - random() % 3 % (text.size() + 1);
        text += "12345678";
        expectBothSame(text, length);
    }
}

// The short plain forms whose float is found by one multiplication: every count of fraction
// digits, the digits up to 2^24 and just past it, both signs; the float reader gives what
// std::from_chars of a float gives, and quickDecimalFloat what std::from_chars of a double gives,
// rounded to a float (or declines, past 2^24).
TEST(Decimal, ShortFormsOfFloatsReadAsFromChars) {
    std::mt19937 random(1984);
    // Up to 2^24 = 16777216 a float holds all integers exactly; 2^24 + 1 is the first it cannot
    // hold.
    constexpr uint32_t LIMIT = uint32_t(1) << 24;
    for (int i = 0; i < 300000; ++i) {
        const int fraction = i % 11;
        uint32_t m = uint32_t(random()) % (LIMIT + 2);
        if (i % 7 == 0) m = LIMIT - 3 + uint32_t(random() % 6); // around 2^24
        if (i % 13 == 1) m %= 1000;                             // few digits
        std::string digits = std::to_string(m);
        // Zeros are put in front until one digit is left before the point. With m = 5 and fraction
        // = 3, "5" becomes "0005" and then "0.005".
        if (int(digits.size()) <= fraction)
            digits.insert(0, size_t(fraction + 1) - digits.size(), '0');
        std::string text = (random() % 2 ? "-" : "") + digits;
        if (fraction > 0) text.insert(text.size() - size_t(fraction), ".");
        const size_t length = text.size();
        text += ",9 12345678901234567890";
        expectSame<float>(text, length);
        const char* first = text.data();
        float quick = -7.0f;
        const char* end = nullptr;
        double wide = 0;
        std::from_chars(first, first + length, wide, std::chars_format::general);
        const bool taken = quickDecimalFloat(first, first + length, quick, end);
        // The padding above leaves more digits than fraction, so the unsigned subtraction cannot
        // wrap. Fractions of 9 and 10 digits must be declined, as must m = 16777217 whatever its
        // fraction.
        ASSERT_EQ(taken, m <= LIMIT && digits.size() - size_t(fraction) <= 8 && fraction <= 8)
            << text.substr(0, length);
        if (!taken) continue;
        ASSERT_EQ(end - first, ptrdiff_t(length)) << text.substr(0, length);
        ASSERT_EQ(std::bit_cast<uint32_t>(quick), std::bit_cast<uint32_t>(float(wide)))
            << text.substr(0, length);
    }
}
