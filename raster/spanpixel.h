// spanpixel.h - pieces shared by the span routines: ordering the two edges of a span, the
// per-pixel steps from the reciprocal table, and the packed-pixel lane arithmetic of the full
// fillers (four 16-bit lanes per pixel, lane k working on byte k of a colour word).
//
// The lane operations are exactly those of the packed definition: a light lane multiplies a
// channel as the signed 16-bit high-half product of (channel << 4) and (lane >> 3), saturated
// to 0..255; blends and fog use 16-bit low products, adds with unsigned saturation where said,
// and logical shifts. They are SSE2 intrinsics where the compiler targets SSE2, else plain
// integer code with the same results. Internal to the span modules.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "raster/texturecache.h"

namespace span {

// Longest span the reciprocal table allows (n + 1 must be an index of it).
constexpr int32_t MAX_SPAN = RECIPROCAL_COUNT - 2;

// The two edges of one span in left-to-right order with its pixel count and step factor.
struct SSpan {
    const SEdge* left;
    const SEdge* right;
    int32_t xl;          // first pixel column
    int32_t n;           // pixels xl .. xl + n - 1
    int64_t recip;       // R[n + 1]
};

// The span's first pixel column xl and pixel count n (the smaller x, compared unsigned, is the
// left edge's). False when the span draws nothing (n <= 0) or is longer than the reciprocal
// table allows.
inline bool spanExtent(const SEdge* a, const SEdge* b, int32_t& xl, int32_t& n) {
    const uint32_t xa = uint32_t(a->x), xb = uint32_t(b->x);
    xl = int32_t(xa < xb ? xa : xb) >> 16;
    n = (int32_t(xa < xb ? xb : xa) >> 16) - xl;
    return n > 0 && n <= MAX_SPAN;
}

// Orders the edges (smaller x, compared unsigned, is the left one) and computes xl and n, but
// not the step factor (spans that interpolate nothing need no table read).
inline bool orderSpan(const SEdge* a, const SEdge* b, SSpan& s) {
    const bool swap = uint32_t(a->x) > uint32_t(b->x);
    s.left = swap ? b : a;
    s.right = swap ? a : b;
    return spanExtent(a, b, s.xl, s.n);
}

// The step factor R[n + 1] of a span that orderSpan accepted.
inline void spanRecip(SSpan& s) { s.recip = int64_t(gReciprocalTable[s.n + 1]); }

// orderSpan and the step factor.
inline bool setupSpan(const SEdge* a, const SEdge* b, SSpan& s) {
    if (!orderSpan(a, b, s))
        return false;
    spanRecip(s);
    return true;
}

// Per-pixel step of a value that runs from `from` to `to` over the span: the high 32 bits of
// the signed 64-bit product (to - from) x R[n + 1] (the difference taken with 32-bit wrap).
inline int32_t stepOf(int32_t from, int32_t to, int64_t recip) {
    const int32_t diff = int32_t(uint32_t(to) - uint32_t(from));
    return int32_t((int64_t(diff) * recip) >> 32);
}

// 32-bit wrapping add (the steps of u, v, depth, alpha and fog wrap as the registers do).
inline int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// Texture coordinates and depth of a span's current pixel, starting at the left edge, and their
// per-pixel steps (32-bit wrap).
struct STextureRamp {
    uint32_t u, v, du, dv;
    int32_t depth, dDepth;
    explicit STextureRamp(const SSpan& s)
        : u(uint32_t(s.left->u)), v(uint32_t(s.left->v)),
          du(uint32_t(stepOf(s.left->u, s.right->u, s.recip))),
          dv(uint32_t(stepOf(s.left->v, s.right->v, s.recip))), depth(s.left->depth),
          dDepth(stepOf(s.left->depth, s.right->depth, s.recip)) {}
    // Offset of the current pixel's texel in the current texture.
    uint32_t texel() const { return texelOffset(int32_t(u), int32_t(v)); }
    void step() {
        u += du;
        v += dv;
        depth = wrapAdd(depth, dDepth);
    }
};

// The true texture coordinate of a perspective value: (value x 2^24) / depth, 64-bit signed,
// kept to 32 bits; a depth of 0 keeps the value.
inline int32_t trueCoordinate(int32_t value, int32_t depth) {
    if (depth == 0)
        return value;
    return int32_t(uint32_t(int64_t(value) * 16777216 / depth));
}

// ---------------------------------------------------------------------------------------------
// Four 16-bit lanes
// ---------------------------------------------------------------------------------------------
#if defined(__SSE2__)

using Lanes = __m128i;   // the low four 16-bit lanes are used

inline Lanes lanesOf(int16_t l0, int16_t l1, int16_t l2, int16_t l3) {
    return _mm_setr_epi16(l0, l1, l2, l3, 0, 0, 0, 0);
}
inline Lanes zeroLanes() { return _mm_setzero_si128(); }
// The bytes of a colour word widened to lanes.
inline Lanes unpackColor(uint32_t c) {
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(c)), _mm_setzero_si128());
}
// Lanes saturated to 0..255 and packed back into a colour word.
inline uint32_t packColor(Lanes v) { return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(v, v))); }
// The same value in all four lanes.
inline Lanes splat(int32_t value) { return _mm_set1_epi16(int16_t(value)); }
// Light lanes after one pixel: lanes + step (16-bit wrap), then every lane that is zero or
// negative becomes 0.
inline Lanes stepLight(Lanes light, Lanes step) {
    return _mm_max_epi16(_mm_add_epi16(light, step), _mm_setzero_si128());
}
// The multiplier lanes of a light: lane >> 3 (arithmetic).
inline Lanes lightFactor(Lanes light) { return _mm_srai_epi16(light, 3); }
// A colour lit by the factor lanes: high half of (channel << 4) x factor, saturated to 0..255.
inline Lanes lightColor(uint32_t colour, Lanes factor) {
    const Lanes v = _mm_mulhi_epi16(_mm_slli_epi16(unpackColor(colour), 4), factor);
    return _mm_min_epi16(_mm_max_epi16(v, _mm_setzero_si128()), _mm_set1_epi16(255));
}
// (c x (255 - f) + fog x f) >> 8 per lane; c, fog in 0..255, f in 0..255.
inline Lanes fogMix(Lanes c, Lanes fog, int32_t f) {
    const Lanes fv = _mm_set1_epi16(int16_t(f));
    const Lanes iv = _mm_set1_epi16(int16_t(255 - f));
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(c, iv), _mm_mullo_epi16(fog, fv)), 8);
}
// (src x a + dst x (255 - a)) >> 8 per lane; a in 0..255.
inline Lanes blendMix(Lanes src, Lanes dst, int32_t a) {
    const Lanes av = _mm_set1_epi16(int16_t(a));
    const Lanes iv = _mm_set1_epi16(int16_t(255 - a));
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(src, av), _mm_mullo_epi16(dst, iv)), 8);
}
// (src x a + dst x 256, saturating at 65535) >> 8 per lane; a in 0..255.
inline Lanes blendAdd(Lanes src, Lanes dst, int32_t a) {
    const Lanes av = _mm_set1_epi16(int16_t(a));
    return _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(src, av), _mm_slli_epi16(dst, 8)), 8);
}

// --- Four pixels in one register (32-bit lanes), for the 4-pixel loops ---------------------

// start, start + step, start + 2 step, start + 3 step (32-bit wrap).
inline __m128i ramp4(uint32_t start, uint32_t step) {
    return _mm_setr_epi32(int32_t(start), int32_t(start + step), int32_t(start + 2 * step),
                          int32_t(start + 3 * step));
}

// The lanes of a where mask is set, else those of b.
inline __m128i select4(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// The texture addressing of four coordinates: offsets of the texels of (u, v) per lane.
struct SAddress4 {
    __m128i uShift, vShift, uMask, vMask;
    SAddress4()
        : uShift(_mm_cvtsi32_si128(gTextureUShift)), vShift(_mm_cvtsi32_si128(gTextureVShift)),
          uMask(_mm_set1_epi32(int32_t(gTextureUMask))),
          vMask(_mm_set1_epi32(int32_t(gTextureVMask))) {}
    // Writes the four offsets to o.
    void offsets(__m128i u, __m128i v, uint32_t* o) const {
        const __m128i off = _mm_add_epi32(_mm_and_si128(_mm_srl_epi32(u, uShift), uMask),
                                          _mm_and_si128(_mm_srl_epi32(v, vShift), vMask));
        _mm_store_si128(reinterpret_cast<__m128i*>(o), off);
    }
};

// The palette colours of the texels at four offsets.
inline __m128i texelColours4(const uint32_t* o, const uint8_t* texels, const uint32_t* palette) {
    return _mm_setr_epi32(int32_t(palette[texels[o[0]]]), int32_t(palette[texels[o[1]]]),
                          int32_t(palette[texels[o[2]]]), int32_t(palette[texels[o[3]]]));
}

#else

struct Lanes {
    int16_t w[4];
};

inline Lanes lanesOf(int16_t l0, int16_t l1, int16_t l2, int16_t l3) { return {{l0, l1, l2, l3}}; }
inline Lanes zeroLanes() { return {{0, 0, 0, 0}}; }
inline Lanes unpackColor(uint32_t c) {
    return {{int16_t(c & 255), int16_t((c >> 8) & 255), int16_t((c >> 16) & 255),
             int16_t(c >> 24)}};
}
inline uint32_t packColor(Lanes v) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        const int32_t c = v.w[k] < 0 ? 0 : v.w[k] > 255 ? 255 : v.w[k];
        out |= uint32_t(c) << (8 * k);
    }
    return out;
}
inline Lanes splat(int32_t value) {
    const int16_t v = int16_t(value);
    return {{v, v, v, v}};
}
inline Lanes stepLight(Lanes light, Lanes step) {
    Lanes out;
    for (int k = 0; k < 4; ++k) {
        const int16_t s = int16_t(uint16_t(light.w[k]) + uint16_t(step.w[k]));
        out.w[k] = s > 0 ? s : 0;
    }
    return out;
}
inline Lanes lightFactor(Lanes light) {
    Lanes out;
    for (int k = 0; k < 4; ++k) out.w[k] = int16_t(light.w[k] >> 3);
    return out;
}
inline Lanes lightColor(uint32_t colour, Lanes factor) {
    const Lanes c = unpackColor(colour);
    Lanes out;
    for (int k = 0; k < 4; ++k) {
        const int32_t p = (int32_t(c.w[k]) * 16 * int32_t(factor.w[k])) >> 16;
        out.w[k] = int16_t(p < 0 ? 0 : p > 255 ? 255 : p);
    }
    return out;
}
inline Lanes fogMix(Lanes c, Lanes fog, int32_t f) {
    Lanes out;
    for (int k = 0; k < 4; ++k)
        out.w[k] = int16_t(uint16_t(c.w[k] * (255 - f) + fog.w[k] * f) >> 8);
    return out;
}
inline Lanes blendMix(Lanes src, Lanes dst, int32_t a) {
    Lanes out;
    for (int k = 0; k < 4; ++k)
        out.w[k] = int16_t(uint16_t(src.w[k] * a + dst.w[k] * (255 - a)) >> 8);
    return out;
}
inline Lanes blendAdd(Lanes src, Lanes dst, int32_t a) {
    Lanes out;
    for (int k = 0; k < 4; ++k) {
        const uint32_t s = uint32_t(uint16_t(src.w[k] * a)) + uint32_t(uint16_t(dst.w[k] << 8));
        out.w[k] = int16_t((s > 65535 ? 65535 : s) >> 8);
    }
    return out;
}

#endif

} // namespace span
