// decimal.h - reading a decimal number of a text file in one pass: std::from_chars of a float or
// double in the general format ("C" locale), with a quick path for the short plain forms that the
// program's own files hold ("%g" of a float: "-12.5", "0.707107", "3").
//
// fromCharsDecimal(first, last, value) gives exactly what std::from_chars(first, last, value,
// std::chars_format::general) gives, bit for bit, for every input: the same value, end and error.
// The quick path takes "[-]digits[.digits]" whose digits make an integer m that the type holds
// exactly with at most as many fraction digits k as a power of ten the type holds exactly; then
// m / 10^k is one correctly rounded division, the value from_chars finds (for a float, one
// multiplication that rounds alike: smallQuotient). Anything else (an
// exponent, more digits, "inf", "nan", a leading '.') goes to std::from_chars. Any thread.
#pragma once

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <system_error>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace decimal_detail {

template <typename Real>
struct SExact;
template <>
struct SExact<double> {
    static constexpr uint64_t MANTISSA = uint64_t(1) << 53;
    static constexpr int POWERS = 22; // 10^22 is the largest power of ten a double holds exactly
    static constexpr double POW10[POWERS + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                 1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
};
template <>
struct SExact<float> {
    static constexpr uint64_t MANTISSA = uint64_t(1) << 24;
    static constexpr int POWERS = 10; // 10^10 = 2^10 * 5^10, and 5^10 fits 24 bits
    static constexpr float POW10[POWERS + 1] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                                1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
};

inline bool isDigit(char c) { return unsigned(c - '0') < 10u; }

constexpr int MAX_DIGITS = 19; // every 19-digit integer fits 64 bits
inline constexpr uint64_t POW10_INT[9] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};

// The value of the count (1 to 8) decimal digits at p; eight bytes are read (p + 8 readable),
// those after the digits ignored.
[[gnu::always_inline]] inline uint64_t digitsValue(const char* p, int count) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native != std::endian::little) v = __builtin_bswap64(v);
    // The digits into the high bytes (zeros before them), then summed in pairs, fours, eights.
    uint64_t d = (v - 0x3030303030303030u) << (8 * (8 - count));
    d = d * 10 + (d >> 8);
    return (((d & 0x000000FF000000FFu) * (100 + (1000000ull << 32))) +
            (((d >> 16) & 0x000000FF000000FFu) * (1 + (10000ull << 32)))) >>
           32;
}

// The run of 1 to 8 decimal digits at p (ended by a non-digit or by last) and its value; false
// when p starts no digit or more than 8 follow. p + 16 must be readable.
[[gnu::always_inline]] inline bool quickDigits(const char* p, const char* last, int& count,
                                               uint64_t& value) {
#if defined(__SSE2__)
    const __m128i offsets =
        _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
    const unsigned digitBits = unsigned(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets)));
    int run = std::countr_zero(~digitBits); // at most 16
    if (run > last - p) run = int(last - p);
    if (run < 1 || run > 8) return false;
    count = run;
    value = digitsValue(p, run);
    return true;
#else
    (void)p;
    (void)last;
    (void)count;
    (void)value;
    return false;
#endif
}

// The quick form at first, "[-]digits[.digits]" with 1 to 8 digits before the point and, with a
// point, 1 to 8 after it, the whole within 15 bytes and ended by no 'e' or 'E': true, with the
// sign, the digits as one integer and the count after the point; first + 24 must be readable.
struct SQuickForm {
    bool negative;
    int fraction;
    uint64_t digits;
    const char* end;
};
[[gnu::always_inline]] inline bool quickForm(const char* first, const char* last, SQuickForm& out) {
#if defined(__SSE2__)
    // Which of 16 bytes are digits and which points, at once; the end of the number is then
    // found without a step per character.
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first));
    const __m128i offsets = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
    const unsigned digitBits = unsigned(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offsets, _mm_set1_epi8(9)), offsets)));
    const unsigned pointBits =
        unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('.'))));
    const ptrdiff_t size = last - first;
    const bool negative = size > 0 && *first == '-';
    const int sign = negative ? 1 : 0;
    const unsigned inText = size >= 16 ? 0xFFFFu : (1u << size) - 1;
    const unsigned body = ((digitBits | pointBits) & inText) >> sign;
    const int length = std::countr_zero(~body); // at most 16 - sign
    const unsigned points = (pointBits >> sign) & ((1u << length) - 1);
    const int whole = points ? std::countr_zero(points) : length;
    const int fraction = points ? length - whole - 1 : 0;
    if (whole < 1 || whole > 8 || (points & (points - 1)) != 0 || (points && fraction < 1) ||
        fraction > 8 || sign + length >= 16)
        return false;
    const char* const digits = first + sign;
    const char* const end = digits + length;
    if (end < last && (*end == 'e' || *end == 'E')) return false;
    uint64_t m = digitsValue(digits, whole);
    if (fraction > 0) m = m * POW10_INT[fraction] + digitsValue(digits + whole + 1, fraction);
    out = {negative, fraction, m, end};
    return true;
#else
    (void)first;
    (void)last;
    (void)out;
    return false;
#endif
}

// 10^-k as the nearest double, k = 0 to 10.
inline constexpr double INV_POW10[11] = {1e0,  1e-1, 1e-2, 1e-3, 1e-4, 1e-5,
                                         1e-6, 1e-7, 1e-8, 1e-9, 1e-10};

// The float nearest to m / 10^k for m <= 2^24 and k <= 10, by one multiplication. The product
// of m and the double nearest 10^-k lies within 2^-52 of the quotient (relatively), and no float
// midpoint lies that near such a quotient unless it is one: a midpoint differs from m / 10^k by
// at least 2^-48 of it (5^k < 2^24), and m / 10^k is never a midpoint itself (a dyadic m / 10^k
// holds at most 24 bits). So the product rounds to the float the quotient rounds to.
[[gnu::always_inline]] inline float smallQuotient(uint64_t m, int k) {
    return float(double(m) * INV_POW10[k]);
}

} // namespace decimal_detail

// The quick path for a float: "[-]digits[.digits]" at first (up to last) whose digits make at
// most 2^24 with at most 10 after the point, and no exponent: true, with the float nearest the
// number and the end of the text taken; false (nothing taken) for every other form. That float is
// also what std::from_chars of a double gives, rounded to a float: at these sizes a double's
// rounding never moves a value across a float's rounding point. first + 24 must be readable.
[[gnu::always_inline]] inline bool quickDecimalFloat(const char* first, const char* last,
                                                     float& value, const char*& end) {
    decimal_detail::SQuickForm form;
    if (!decimal_detail::quickForm(first, last, form) ||
        form.digits > decimal_detail::SExact<float>::MANTISSA ||
        form.fraction > decimal_detail::SExact<float>::POWERS)
        return false;
    const float v = decimal_detail::smallQuotient(form.digits, form.fraction);
    value = form.negative ? -v : v;
    end = form.end;
    return true;
}

// readable: the end of the memory that may be read, at or after last (the quick path reads up to
// 24 bytes at once where they are there; what lies after last never changes the result).
template <typename Real>
[[gnu::always_inline]] inline std::from_chars_result
fromCharsDecimal(const char* first, const char* last, Real& value, const char* readable = nullptr) {
    using Exact = decimal_detail::SExact<Real>;
    using decimal_detail::isDigit;
    using decimal_detail::MAX_DIGITS;
    if (!readable) readable = last;
    decimal_detail::SQuickForm form;
    bool quick = readable - first >= 24 && decimal_detail::quickForm(first, last, form);
    if (!quick) { // byte by byte
        const char* p = first;
        form.negative = p < last && *p == '-';
        if (form.negative) ++p;
        form.digits = 0;
        const char* const digits = p;
        while (p < last && isDigit(*p) && p - digits < MAX_DIGITS)
            form.digits = form.digits * 10 + uint64_t(*p++ - '0');
        const int whole = int(p - digits);
        form.fraction = 0;
        quick = whole > 0;
        if (quick && p < last && *p == '.') {
            const char* const point = ++p;
            while (p < last && isDigit(*p) && whole + (p - point) < MAX_DIGITS)
                form.digits = form.digits * 10 + uint64_t(*p++ - '0');
            form.fraction = int(p - point);
            quick = form.fraction > 0;
        }
        // A digit beyond the count, an exponent or a second point: the full reader decides.
        quick = quick && !(p < last && (isDigit(*p) || *p == 'e' || *p == 'E' || *p == '.'));
        form.end = p;
    }
    if (!quick || form.digits > Exact::MANTISSA || form.fraction > Exact::POWERS)
        return std::from_chars(first, last, value, std::chars_format::general);
    Real v;
    if constexpr (sizeof(Real) == sizeof(float)) {
        v = decimal_detail::smallQuotient(form.digits, form.fraction);
    } else {
        v = Real(form.digits);
        if (form.fraction > 0) v /= Exact::POW10[form.fraction];
    }
    value = form.negative ? -v : v;
    return {form.end, std::errc()};
}
