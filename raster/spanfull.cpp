// spanfull.cpp - the full fillers spanFillMMX32 and spanFillMMX16: textured or flat colour,
// lit by one level, a single interpolated shade or separate red, green and blue light, fogged,
// blended with per-texel opacity or a global or interpolated alpha, added, depth-tested and
// depth-written, all as the mode word says.
//
// The mode word and the current texture are decoded once per span; the pixel loop is a
// specialisation for the decoded case (template parameters), so no per-pixel decision depends
// on the mode word. Colour arithmetic is done on 8-bit channels (0xRRGGBB at 16 bits per pixel,
// the display's channel positions at 32), each channel in a 16-bit lane.
//
// Processor paths, chosen once at start-up (limitSpanVectors narrows them for the tests): plain
// colour spans are stored by the C library's wmemset (which takes the processor's widest
// stores), else 16 bytes at a time, else pixel by pixel; opaque spans take eight pixels at a
// time where 256-bit vectors exist, then four, then one; translucent spans on a colour frame
// four, then one. Every path writes the same bytes.
#include "raster/spanfill.h"

#include <cwchar>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/screen.h"
#include "raster/spanpixel.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"

namespace {

using namespace span;

// The 16-bit pixel format: a pixel widened to 0xRRGGBB and cut back, from the screen's mask
// slots (an unusable channel, whose shift count would reach 32, contributes nothing).
struct SFormat16 {
    uint32_t mask16[3], mask24[3], shift[3];

    SFormat16() {
        const uint32_t m16[3] = {gMask16Red.value, gMask16Green.value, gMask16Blue.value};
        const uint32_t m24[3] = {gMask24Red.value, gMask24Green.value, gMask24Blue.value};
        const uint32_t s[3] = {gShiftRGB.value, gShiftGB.value, gShiftB.value};
        for (int k = 0; k < 3; ++k) {
            const bool usable = s[k] < 32;
            mask16[k] = usable ? m16[k] : 0;
            mask24[k] = usable ? m24[k] : 0;
            shift[k] = usable ? s[k] : 0;
        }
    }
    uint32_t expand(uint32_t p) const {
        return ((p & mask16[0]) << shift[0]) | ((p & mask16[1]) << shift[1]) |
               ((p & mask16[2]) << shift[2]);
    }
    uint16_t pack(uint32_t c) const {
        return uint16_t(((c & mask24[0]) >> shift[0]) | ((c & mask24[1]) >> shift[1]) |
                        ((c & mask24[2]) >> shift[2]));
    }
};

// Frame access of one depth: colour words in, colour words out.
template <int BPP>
struct SFrame;

template <>
struct SFrame<32> {
    uint32_t* p;
    explicit SFrame(uint8_t* row) : p(reinterpret_cast<uint32_t*>(row)) {}
    uint32_t read(int32_t i) const { return p[i]; }
    void write(int32_t i, uint32_t c) const { p[i] = c; }
};

template <>
struct SFrame<16> {
    uint16_t* p;
    SFormat16 format;
    explicit SFrame(uint8_t* row) : p(reinterpret_cast<uint16_t*>(row)) {}
    uint32_t read(int32_t i) const { return format.expand(p[i]); }
    void write(int32_t i, uint32_t c) const { p[i] = format.pack(c); }
};

// Fills n pixels of `bytes` bytes each (4 or 2) with the 16-byte pattern v: overlapping
// unaligned stores at both ends, aligned stores between.
#if defined(__SSE2__)
template <int BYTES>
void storePattern(uint8_t* d, int32_t n, __m128i v) {
    uint8_t* end = d + size_t(n) * BYTES;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 16), v);
    if ((reinterpret_cast<uintptr_t>(d) & (BYTES - 1)) != 0) {
        for (uint8_t* p = d + 16; p < end - 16; p += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
        return;
    }
    uint8_t* p = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(d) + 16) & ~uintptr_t(15));
    for (; p + 64 <= end; p += 64) {
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), v);
        _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), v);
    }
    for (; p + 16 <= end; p += 16)
        _mm_store_si128(reinterpret_cast<__m128i*>(p), v);
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Asked once; __builtin_cpu_init makes the answer safe from any static initialiser.
bool cpuHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

// The widest vector (in bytes) the span routines may use (tests lower it to reach every path).
int gVectorLimit = 64;

// Stores a 32-bit pattern over n pixels of BYTES bytes with 16-byte stores, or pixel by pixel
// under a lower vector limit (the row must hold whole pixels).
template <int BYTES>
void fillRow(uint8_t* row, int32_t n, uint32_t pattern) {
#if defined(__SSE2__)
    if (n * BYTES >= 16 && gVectorLimit >= 16) {
        storePattern<BYTES>(row, n, _mm_set1_epi32(int32_t(pattern)));
        return;
    }
#endif
    for (int32_t i = 0; i < n; ++i)
        __builtin_memcpy(row + i * BYTES, &pattern, BYTES);
}

#if defined(__SSE2__)
// ---------------------------------------------------------------------------------------------
// Four pixels in one register (32-bit lanes), shared by the 4-pixel loops
// ---------------------------------------------------------------------------------------------

// A weight per pixel (0..255 in each lane) spread over its pixel's four 16-bit lanes, as the
// colour lanes lie after unpacking: pixels 0 and 1 in lo, 2 and 3 in hi.
inline void spreadWeights4(__m128i w, __m128i& lo, __m128i& hi) {
    const __m128i w16 = _mm_packs_epi32(w, w);          // w0 w1 w2 w3 w0 w1 w2 w3
    const __m128i wd = _mm_unpacklo_epi16(w16, w16);     // w0 w0 w1 w1 w2 w2 w3 w3
    lo = _mm_unpacklo_epi32(wd, wd);                     // w0 x4, w1 x4
    hi = _mm_unpackhi_epi32(wd, wd);                     // w2 x4, w3 x4
}

// Light factors of four pixels (pixels 0 and 1 in f01, 2 and 3 in f23), the light lanes
// stepped pixel by pixel; light is left at the fifth pixel.
inline void lightFactors4(Lanes& light, Lanes dLight, __m128i& f01, __m128i& f23) {
    const Lanes l1 = stepLight(light, dLight);
    const Lanes l2 = stepLight(l1, dLight);
    const Lanes l3 = stepLight(l2, dLight);
    f01 = _mm_srai_epi16(_mm_unpacklo_epi64(light, l1), 3);
    f23 = _mm_srai_epi16(_mm_unpacklo_epi64(l2, l3), 3);
    light = stepLight(l3, dLight);
}

// The 16-bit display format in lanes: pixels widened to 0xRRGGBB and colour words packed back.
struct SFormat16x4 {
    __m128i m16[3], m24[3], shift[3];
    SFormat16x4() = default;
    explicit SFormat16x4(const SFormat16& f) {
        for (int k = 0; k < 3; ++k) {
            m16[k] = _mm_set1_epi32(int32_t(f.mask16[k]));
            m24[k] = _mm_set1_epi32(int32_t(f.mask24[k]));
            shift[k] = _mm_cvtsi32_si128(int32_t(f.shift[k]));
        }
    }
    // Four 16-bit pixels (the low 64 bits) as colour words.
    __m128i expand(__m128i pixels) const {
        const __m128i p = _mm_unpacklo_epi16(pixels, _mm_setzero_si128());
        return _mm_or_si128(_mm_or_si128(_mm_sll_epi32(_mm_and_si128(p, m16[0]), shift[0]),
                                         _mm_sll_epi32(_mm_and_si128(p, m16[1]), shift[1])),
                            _mm_sll_epi32(_mm_and_si128(p, m16[2]), shift[2]));
    }
    // Four colour words as 16-bit pixels in the low 64 bits.
    __m128i pack(__m128i c) const {
        __m128i p = _mm_or_si128(_mm_or_si128(_mm_srl_epi32(_mm_and_si128(c, m24[0]), shift[0]),
                                              _mm_srl_epi32(_mm_and_si128(c, m24[1]), shift[1])),
                                 _mm_srl_epi32(_mm_and_si128(c, m24[2]), shift[2]));
        p = _mm_shufflelo_epi16(p, 0x08);
        p = _mm_shufflehi_epi16(p, 0x08);
        return _mm_shuffle_epi32(p, 0x08);
    }
};
#endif

// Everything a span's pixel loop needs, decoded once per span.
struct SFill {
    uint8_t* frame;          // the span's first pixel
    int32_t* z;              // its first Z entry
    int32_t n;
    int32_t u, du, v, dv;    // texture coordinates, 16.16
    int32_t depth, dDepth;
    int32_t af, dAf;         // alpha or fog
    Lanes light, dLight;     // light lanes and their per-pixel step
    uint32_t flat;           // colour of an untextured pixel
    Lanes fog;               // fog colour lanes
    uint32_t channelMask;    // the colour bytes of a colour word
    int32_t mode;
};

// ---------------------------------------------------------------------------------------------
// Opaque path
// ---------------------------------------------------------------------------------------------

// The running values of an opaque span between its 8-, 4- and 1-pixel loops.
struct SOpaqueState {
    int32_t i;               // next pixel
    uint32_t u, v, af;
    int32_t depth;
    Lanes light;
};

#if defined(__x86_64__) || defined(__i386__)
// Whether the opaque spans may take eight pixels at a time (processor and vector limit).
// Worth its AVX2: in the span benchmark textured spans take about 0.6 of the 4-pixel time.
bool gOpaqueWide = false;

__attribute__((target("avx2"), always_inline)) inline __m256i ramp8(uint32_t start, uint32_t step) {
    return _mm256_setr_epi32(int32_t(start), int32_t(start + step), int32_t(start + 2 * step),
                             int32_t(start + 3 * step), int32_t(start + 4 * step),
                             int32_t(start + 5 * step), int32_t(start + 6 * step),
                             int32_t(start + 7 * step));
}

// The opaque pixel loop eight pixels at a time over the span's first n & ~7 pixels: the 4-pixel
// loop's arithmetic on twice the width (each 128-bit half holds four pixels as the 4-pixel loop
// does; the light lanes still step pixel by pixel), so every pixel is bit for bit the same.
// Whether the next eight light steps are plain additions: each step adds with 16-bit wrap and
// then clears lanes at or below 0, which changes nothing while every lane stays in 0..32767. So
// when each of the four lanes starts at 0 or more and ends, eight steps on, in 0..32767 (the
// steps in between lie between the two), step k gives light + k x step. Light between edges
// whose lanes lie in 0..32767 passes but for a lane that rounds to just under 0 near its end;
// those runs, and lanes outside the range, take the steps one by one.
__attribute__((target("avx2"))) inline bool eightStepsAreLinear(Lanes light, Lanes step) {
    const __m128i from = _mm_cvtepi16_epi32(light);
    const __m128i to = _mm_add_epi32(from, _mm_slli_epi32(_mm_cvtepi16_epi32(step), 3));
    const __m128i zero = _mm_setzero_si128();
    const __m128i outside = _mm_or_si128(
        _mm_or_si128(_mm_cmpgt_epi32(zero, from), _mm_cmpgt_epi32(zero, to)),
        _mm_cmpgt_epi32(to, _mm_set1_epi32(32767)));
    return _mm_testz_si128(outside, outside) != 0;
}

template <int BPP, bool TEX, bool ZT, bool ZW, bool FOG, bool LSTEP>
__attribute__((target("avx2"))) void opaqueRun8(const SFill& f, SOpaqueState& st) {
    const int32_t n8 = f.n & ~7;
    const uint8_t* texels = gCurrentTexels;
    const uint32_t* palette = gTextureColors32;
    int32_t* z = f.z;
    const uint32_t du = uint32_t(f.du), dv = uint32_t(f.dv), dAf = uint32_t(f.dAf);
    const uint32_t dDepth = uint32_t(f.dDepth);
    const __m256i zero = _mm256_setzero_si256();
    __m256i u8 = ramp8(st.u, du), v8 = ramp8(st.v, dv);
    __m256i depth8 = ramp8(uint32_t(st.depth), dDepth), af8 = ramp8(st.af, dAf);
    const __m256i du8 = _mm256_set1_epi32(int32_t(8 * du)),
                  dv8 = _mm256_set1_epi32(int32_t(8 * dv));
    const __m256i dDepth8 = _mm256_set1_epi32(int32_t(8 * dDepth));
    const __m256i dAf8 = _mm256_set1_epi32(int32_t(8 * dAf));
    const __m128i uShift = _mm_cvtsi32_si128(gTextureUShift);
    const __m128i vShift = _mm_cvtsi32_si128(gTextureVShift);
    const __m256i uMask = _mm256_set1_epi32(int32_t(gTextureUMask));
    const __m256i vMask = _mm256_set1_epi32(int32_t(gTextureVMask));
    const __m256i fog2 = _mm256_broadcastsi128_si256(_mm_unpacklo_epi64(f.fog, f.fog));
    const __m256i w255 = _mm256_set1_epi16(255);
    const __m256i b255 = _mm256_set1_epi32(255);
    const __m256i flat8 = _mm256_set1_epi32(int32_t(f.flat));
    const __m256i low16 = _mm256_set1_epi32(0xFFFF);
    Lanes light = st.light;
    const Lanes dLight = f.dLight;
    const Lanes factor = lightFactor(light);
    const __m256i factor8 = _mm256_broadcastsi128_si256(_mm_unpacklo_epi64(factor, factor));
    // The pixel numbers of the light factor halves (each number over its pixel's four lanes).
    const __m256i kLo = _mm256_setr_epi64x(0, 0x0001000100010001, 0x0004000400040004,
                                           0x0005000500050005);
    const __m256i kHi = _mm256_setr_epi64x(0x0002000200020002, 0x0003000300030003,
                                           0x0006000600060006, 0x0007000700070007);
    // 16-bit packing of 0xRRGGBB in 32-bit lanes.
    __m256i m24[3] = {zero, zero, zero};
    __m128i sh[3] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
    if constexpr (BPP == 16) {
        const SFormat16 format;
        for (int k = 0; k < 3; ++k) {
            m24[k] = _mm256_set1_epi32(int32_t(format.mask24[k]));
            sh[k] = _mm_cvtsi32_si128(int32_t(format.shift[k]));
        }
    }
    for (int32_t i = 0; i < n8; i += 8) {
        __m256i zold = zero, fail = zero;
        if constexpr (ZT) {
            zold = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(z + i));
            fail = _mm256_cmpgt_epi32(zold, depth8);
        }
        if (!ZT || _mm256_movemask_epi8(fail) != -1) {
            __m256i col;
            if constexpr (TEX) {
                const __m256i off =
                    _mm256_add_epi32(_mm256_and_si256(_mm256_srl_epi32(u8, uShift), uMask),
                                     _mm256_and_si256(_mm256_srl_epi32(v8, vShift), vMask));
                alignas(32) uint32_t o[8];
                _mm256_store_si256(reinterpret_cast<__m256i*>(o), off);
                col = _mm256_setr_epi32(
                    int32_t(palette[texels[o[0]]]), int32_t(palette[texels[o[1]]]),
                    int32_t(palette[texels[o[2]]]), int32_t(palette[texels[o[3]]]),
                    int32_t(palette[texels[o[4]]]), int32_t(palette[texels[o[5]]]),
                    int32_t(palette[texels[o[6]]]), int32_t(palette[texels[o[7]]]));
            } else {
                col = flat8;
            }
            // Light factors: pixels 0, 1, 4, 5 pair with the low unpack, 2, 3, 6, 7 the high.
            __m256i fLo, fHi;
            if constexpr (LSTEP) {
                if (eightStepsAreLinear(light, dLight)) [[likely]] {
                    // light + k x step for pixels 0, 1, 4, 5 and 2, 3, 6, 7 (exact in 16 bits:
                    // every value lies in 0..32767).
                    const __m256i base = _mm256_broadcastq_epi64(light);
                    const __m256i step = _mm256_broadcastq_epi64(dLight);
                    fLo =
                        _mm256_srai_epi16(_mm256_add_epi16(base, _mm256_mullo_epi16(step, kLo)), 3);
                    fHi =
                        _mm256_srai_epi16(_mm256_add_epi16(base, _mm256_mullo_epi16(step, kHi)), 3);
                    light = _mm_add_epi16(light, _mm_slli_epi16(dLight, 3));
                } else {
                    Lanes l[8];
                    l[0] = light;
                    for (int k = 1; k < 8; ++k) l[k] = stepLight(l[k - 1], dLight);
                    light = stepLight(l[7], dLight);
                    fLo = _mm256_srai_epi16(_mm256_set_m128i(_mm_unpacklo_epi64(l[4], l[5]),
                                                             _mm_unpacklo_epi64(l[0], l[1])), 3);
                    fHi = _mm256_srai_epi16(_mm256_set_m128i(_mm_unpacklo_epi64(l[6], l[7]),
                                                             _mm_unpacklo_epi64(l[2], l[3])), 3);
                }
            } else {
                fLo = fHi = factor8;
            }
            __m256i lo =
                _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpacklo_epi8(col, zero), 4), fLo);
            __m256i hi =
                _mm256_mulhi_epi16(_mm256_slli_epi16(_mm256_unpackhi_epi8(col, zero), 4), fHi);
            __m256i out = _mm256_packus_epi16(lo, hi);
            if constexpr (FOG) {
                lo = _mm256_unpacklo_epi8(out, zero);
                hi = _mm256_unpackhi_epi8(out, zero);
                const __m256i fw = _mm256_and_si256(_mm256_srli_epi32(af8, 8), b255);
                const __m256i f16 = _mm256_packs_epi32(fw, fw);
                const __m256i fd = _mm256_unpacklo_epi16(f16, f16);
                const __m256i fA = _mm256_unpacklo_epi32(fd, fd);
                const __m256i fB = _mm256_unpackhi_epi32(fd, fd);
                lo = _mm256_srli_epi16(
                    _mm256_add_epi16(_mm256_mullo_epi16(lo, _mm256_sub_epi16(w255, fA)),
                                     _mm256_mullo_epi16(fog2, fA)),
                    8);
                hi = _mm256_srli_epi16(
                    _mm256_add_epi16(_mm256_mullo_epi16(hi, _mm256_sub_epi16(w255, fB)),
                                     _mm256_mullo_epi16(fog2, fB)),
                    8);
                out = _mm256_packus_epi16(lo, hi);
            }
            if constexpr (BPP == 32) {
                uint32_t* dst = reinterpret_cast<uint32_t*>(f.frame) + i;
                if constexpr (ZT) {
                    const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst));
                    out = _mm256_blendv_epi8(out, old, fail);
                }
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), out);
            } else {
                __m256i p = _mm256_or_si256(
                    _mm256_or_si256(_mm256_srl_epi32(_mm256_and_si256(out, m24[0]), sh[0]),
                                    _mm256_srl_epi32(_mm256_and_si256(out, m24[1]), sh[1])),
                    _mm256_srl_epi32(_mm256_and_si256(out, m24[2]), sh[2]));
                // The low 16 bits of the eight lanes, in order, in the low 128 bits.
                p = _mm256_packus_epi32(_mm256_and_si256(p, low16), zero);
                __m128i px = _mm256_castsi256_si128(_mm256_permute4x64_epi64(p, 0x08));
                uint16_t* dst = reinterpret_cast<uint16_t*>(f.frame) + i;
                if constexpr (ZT) {
                    const __m256i fail16 =
                        _mm256_permute4x64_epi64(_mm256_packs_epi32(fail, zero), 0x08);
                    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
                    px = _mm_blendv_epi8(px, old, _mm256_castsi256_si128(fail16));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), px);
            }
            if constexpr (ZW) {
                __m256i zn = depth8;
                if constexpr (ZT)
                    zn = _mm256_blendv_epi8(depth8, zold, fail);
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + i), zn);
            }
        } else if constexpr (LSTEP) {
            for (int k = 0; k < 8; ++k) light = stepLight(light, dLight);
        }
        u8 = _mm256_add_epi32(u8, du8);
        v8 = _mm256_add_epi32(v8, dv8);
        depth8 = _mm256_add_epi32(depth8, dDepth8);
        af8 = _mm256_add_epi32(af8, dAf8);
    }
    st.i = n8;
    st.u += uint32_t(n8) * du;
    st.v += uint32_t(n8) * dv;
    st.depth = int32_t(uint32_t(st.depth) + uint32_t(n8) * dDepth);
    st.af += uint32_t(n8) * dAf;
    st.light = light;
}
#endif

template <int BPP, bool TEX, bool ZT, bool ZW, bool FOG, bool LSTEP>
void opaqueSpan(const SFill& f) {
    const SFrame<BPP> frame(f.frame);
    int32_t* z = f.z;
    const int32_t n = f.n;
    int32_t depth = f.depth;
    const int32_t dDepth = f.dDepth;

    if constexpr (!TEX && !FOG && !LSTEP) {
        // One colour for the whole span (without depth bits only a mode word with bits above
        // the known ones comes here; the plain colour spans of fullFill take the others).
        const uint32_t c = packColor(lightColor(f.flat, lightFactor(f.light)));
        for (int32_t i = 0; i < n; ++i) {
            if (!ZT || depth >= z[i]) {
                frame.write(i, c);
                if (ZW)
                    z[i] = depth;
            }
            depth = wrapAdd(depth, dDepth);
        }
        return;
    }

    const uint8_t* texels = gCurrentTexels;
    const uint32_t* palette = gTextureColors32;
    const uint32_t uShift = uint32_t(gTextureUShift), vShift = uint32_t(gTextureVShift);
    const uint32_t uMask = gTextureUMask, vMask = gTextureVMask;
    uint32_t u = uint32_t(f.u), v = uint32_t(f.v);
    const uint32_t du = uint32_t(f.du), dv = uint32_t(f.dv);
    uint32_t af = uint32_t(f.af);
    const uint32_t dAf = uint32_t(f.dAf);
    Lanes light = f.light;
    Lanes factor = lightFactor(light);
    const Lanes dLight = f.dLight;
    const Lanes fog = f.fog;
    const uint32_t flat = f.flat;

    int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    if (n >= 8 && gOpaqueWide) {
        SOpaqueState st{0, u, v, af, depth, light};
        opaqueRun8<BPP, TEX, ZT, ZW, FOG, LSTEP>(f, st);
        i = st.i;
        u = st.u;
        v = st.v;
        af = st.af;
        depth = st.depth;
        light = st.light;
        factor = lightFactor(light);
    }
#endif
#if defined(__SSE2__)
    // Four pixels at a time: the same steps, light lanes stepped pixel by pixel, the colour
    // arithmetic on two pixels per register, masked stores where the depth test fails.
    if (n - i >= 4) {
        const int32_t from = i;
        const int32_t n4 = i + ((n - i) & ~3);
        const __m128i zero = _mm_setzero_si128();
        __m128i u4 = ramp4(u, du), v4 = ramp4(v, dv);
        __m128i depth4 = ramp4(uint32_t(depth), uint32_t(dDepth));
        __m128i af4 = ramp4(af, dAf);
        const __m128i du4 = _mm_set1_epi32(int32_t(4 * du)), dv4 = _mm_set1_epi32(int32_t(4 * dv));
        const __m128i dDepth4 = _mm_set1_epi32(int32_t(4 * uint32_t(dDepth)));
        const __m128i dAf4 = _mm_set1_epi32(int32_t(4 * dAf));
        const SAddress4 address;
        const __m128i fog2 = _mm_unpacklo_epi64(fog, fog);
        const __m128i w255 = _mm_set1_epi16(255);
        const __m128i b255 = _mm_set1_epi32(255);
        const __m128i flat4 = _mm_set1_epi32(int32_t(flat));
        const SFormat16x4 format = BPP == 16 ? SFormat16x4(SFormat16{}) : SFormat16x4();
        for (; i < n4; i += 4) {
            __m128i zold = zero, fail = zero;
            if constexpr (ZT) {
                zold = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + i));
                fail = _mm_cmpgt_epi32(zold, depth4);
            }
            if (!ZT || _mm_movemask_epi8(fail) != 0xFFFF) {
                __m128i col;
                if constexpr (TEX) {
                    alignas(16) uint32_t o[4];
                    address.offsets(u4, v4, o);
                    col = texelColours4(o, texels, palette);
                } else {
                    col = flat4;
                }
                // Light factors of the four pixels (lanes stepped one pixel at a time).
                __m128i f01, f23;
                if constexpr (LSTEP)
                    lightFactors4(light, dLight, f01, f23);
                else
                    f01 = f23 = _mm_unpacklo_epi64(factor, factor);
                __m128i lo = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(col, zero), 4), f01);
                __m128i hi = _mm_mulhi_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(col, zero), 4), f23);
                __m128i out = _mm_packus_epi16(lo, hi);
                if constexpr (FOG) {
                    lo = _mm_unpacklo_epi8(out, zero);
                    hi = _mm_unpackhi_epi8(out, zero);
                    __m128i fA, fB;
                    spreadWeights4(_mm_and_si128(_mm_srli_epi32(af4, 8), b255), fA, fB);
                    lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(lo, _mm_sub_epi16(w255, fA)),
                                                      _mm_mullo_epi16(fog2, fA)), 8);
                    hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(hi, _mm_sub_epi16(w255, fB)),
                                                      _mm_mullo_epi16(fog2, fB)), 8);
                    out = _mm_packus_epi16(lo, hi);
                }
                if constexpr (BPP == 32) {
                    uint32_t* dst = frame.p + i;
                    if constexpr (ZT)
                        out = select4(fail, _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst)),
                                      out);
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
                } else {
                    __m128i p = format.pack(out);
                    uint16_t* dst = frame.p + i;
                    if constexpr (ZT)
                        p = select4(_mm_packs_epi32(fail, fail),
                                    _mm_loadl_epi64(reinterpret_cast<const __m128i*>(dst)), p);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), p);
                }
                if constexpr (ZW)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i),
                                     ZT ? select4(fail, zold, depth4) : depth4);
            } else if constexpr (LSTEP) {
                light = stepLight(stepLight(stepLight(stepLight(light, dLight), dLight), dLight),
                                  dLight);
            }
            u4 = _mm_add_epi32(u4, du4);
            v4 = _mm_add_epi32(v4, dv4);
            depth4 = _mm_add_epi32(depth4, dDepth4);
            af4 = _mm_add_epi32(af4, dAf4);
        }
        u += uint32_t(n4 - from) * du;
        v += uint32_t(n4 - from) * dv;
        depth = int32_t(uint32_t(depth) + uint32_t(n4 - from) * uint32_t(dDepth));
        af += uint32_t(n4 - from) * dAf;
        factor = lightFactor(light);
    }
#endif
    for (; i < n; ++i) {
        if (!ZT || depth >= z[i]) {
            uint32_t c;
            if constexpr (TEX)
                c = palette[texels[((u >> uShift) & uMask) + ((v >> vShift) & vMask)]];
            else
                c = flat;
            Lanes lit = lightColor(c, factor);
            if constexpr (FOG)
                lit = fogMix(lit, fog, int32_t((af >> 8) & 255));
            frame.write(i, packColor(lit));
            if (ZW)
                z[i] = depth;
        }
        if constexpr (TEX) {
            u += du;
            v += dv;
        }
        if constexpr (ZT || ZW)
            depth = wrapAdd(depth, dDepth);
        if constexpr (FOG)
            af += dAf;
        if constexpr (LSTEP) {
            light = stepLight(light, dLight);
            factor = lightFactor(light);
        }
    }
}

using FillFn = void (*)(const SFill&);

// Table of the opaque specialisations of one depth, indexed by
// TEX | ZT << 1 | ZW << 2 | FOG << 3 | LSTEP << 4.
template <int BPP, int KEY>
constexpr FillFn opaqueEntry() {
    return &opaqueSpan<BPP, (KEY & 1) != 0, (KEY & 2) != 0, (KEY & 4) != 0, (KEY & 8) != 0,
                       (KEY & 16) != 0>;
}

template <int BPP, int... KEYS>
struct SOpaqueTable {
    static constexpr FillFn table[sizeof...(KEYS)] = {opaqueEntry<BPP, KEYS>()...};
};

template <int BPP>
using OpaqueTable =
    SOpaqueTable<BPP, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31>;

// Depth effects of an opaque span without its colour (a frame of another depth).
void opaqueDepthOnly(const SFill& f, bool zTest, bool zWrite) {
    if (!zWrite)
        return;
    int32_t depth = f.depth;
    for (int32_t i = 0; i < f.n; ++i) {
        if (!zTest || depth >= f.z[i])
            f.z[i] = depth;
        depth = wrapAdd(depth, f.dDepth);
    }
}

// ---------------------------------------------------------------------------------------------
// Translucent path
// ---------------------------------------------------------------------------------------------

// colourOut false: the frame is of another depth; every decision is made, only the frame is
// neither read nor written.
template <int BPP, bool OPACITY, bool LSTEP>
void translucentSpan(const SFill& f, bool colourOut) {
    const SFrame<BPP> frame(f.frame);
    const int32_t mode = f.mode;
    const bool zTest = (mode & MODE_ZTEST) != 0;
    const bool zWrite = (mode & MODE_ZWRITE) != 0;
    const bool blendFrame = (mode & MODE_BLEND_FRAME) != 0;
    const bool additive = gRaster.additiveFlag != 0;
    const bool vertexAlpha = (mode & MODE_VERTEX_ALPHA) != 0;

    const uint8_t* texels = gCurrentTexels;
    const uint8_t* opacity = gCurrentOpacity;
    const uint32_t* palette = gTextureColors32;
    int32_t* z = f.z;
    uint32_t u = uint32_t(f.u), v = uint32_t(f.v);
    int32_t depth = f.depth;
    int32_t alpha = vertexAlpha ? f.af : int32_t(uint32_t(gRaster.shadeLevel & 255) << 8);
    const int32_t dAlpha = vertexAlpha ? f.dAf : 0;
    Lanes light = f.light;
    Lanes factor = lightFactor(light);
    const Lanes black = zeroLanes();

    int32_t i = 0;
#if defined(__SSE2__)
    // Four pixels at a time (colour frames only): every pixel's decisions become lane masks,
    // the blend weight is replicated per pixel, and the same lane arithmetic as below gives
    // each pixel its colour; pixels that draw nothing keep their frame and Z values.
    if (colourOut && f.n >= 4) {
        const int32_t n4 = f.n & ~3;
        const __m128i zero = _mm_setzero_si128();
        const __m128i ones = _mm_cmpeq_epi32(zero, zero);
        const uint32_t du = uint32_t(f.du), dv = uint32_t(f.dv);
        __m128i u4 = ramp4(u, du), v4 = ramp4(v, dv);
        __m128i depth4 = ramp4(uint32_t(depth), uint32_t(f.dDepth));
        __m128i alpha4 = ramp4(uint32_t(alpha), uint32_t(dAlpha));
        const __m128i du4 = _mm_set1_epi32(int32_t(4 * du)), dv4 = _mm_set1_epi32(int32_t(4 * dv));
        const __m128i dDepth4 = _mm_set1_epi32(int32_t(4 * uint32_t(f.dDepth)));
        const __m128i dAlpha4 = _mm_set1_epi32(int32_t(4 * uint32_t(dAlpha)));
        const SAddress4 address;
        const __m128i w255 = _mm_set1_epi16(255);
        const __m128i b255 = _mm_set1_epi32(255);
        const __m128i low16 = _mm_set1_epi32(0xFFFF);
        const __m128i opaqueAlpha = _mm_set1_epi32(0xFF00);
        const __m128i channelMask = _mm_set1_epi32(int32_t(f.channelMask));
        const __m128i factor2 = _mm_unpacklo_epi64(factor, factor);
        const SFormat16x4 format = BPP == 16 ? SFormat16x4(SFormat16{}) : SFormat16x4();
        for (; i < n4; i += 4) {
            __m128i zold = zero, draw = ones;
            if (zTest || zWrite)
                zold = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + i));
            if (zTest)
                draw = _mm_andnot_si128(_mm_cmpgt_epi32(zold, depth4), ones);
            if (_mm_movemask_epi8(draw) != 0) {
                alignas(16) uint32_t o[4];
                address.offsets(u4, v4, o);
                const __m128i col = texelColours4(o, texels, palette);
                // The frame's colour words.
                __m128i old, dst;
                if constexpr (BPP == 32) {
                    old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame.p + i));
                    dst = old;
                } else {
                    old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(frame.p + i));
                    dst = format.expand(old);
                }
                // Per-pixel weight, what draws, and (opacity maps) what is written unblended.
                __m128i a, fast = zero;
                if constexpr (OPACITY) {
                    const __m128i op = _mm_setr_epi32(opacity[o[0]], opacity[o[1]], opacity[o[2]],
                                                      opacity[o[3]]);
                    draw = _mm_andnot_si128(_mm_cmpeq_epi32(op, zero), draw);
                    if (!additive)
                        fast = _mm_and_si128(_mm_cmpgt_epi32(alpha4, opaqueAlpha),
                                             _mm_cmpeq_epi32(op, b255));
                    a = _mm_mulhi_epu16(op, _mm_and_si128(alpha4, low16));
                } else {
                    draw = _mm_andnot_si128(_mm_cmpeq_epi32(col, zero), draw);
                    a = _mm_and_si128(_mm_srai_epi32(alpha4, 8), b255);
                    if (!blendFrame)
                        dst = zero;
                }
                // Light: lanes stepped pixel by pixel; the lit source clamped to 0..255.
                __m128i f01 = factor2, f23 = factor2;
                if constexpr (LSTEP)
                    lightFactors4(light, f.dLight, f01, f23);
                auto clamp = [&](__m128i x) { return _mm_min_epi16(_mm_max_epi16(x, zero), w255); };
                const __m128i srcLo =
                    clamp(_mm_mulhi_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(col, zero), 4), f01));
                const __m128i srcHi =
                    clamp(_mm_mulhi_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(col, zero), 4), f23));
                __m128i aLo, aHi;
                spreadWeights4(a, aLo, aHi);
                const __m128i dstLo = _mm_unpacklo_epi8(dst, zero);
                const __m128i dstHi = _mm_unpackhi_epi8(dst, zero);
                __m128i outLo, outHi;
                if (additive) {
                    outLo = _mm_srli_epi16(
                        _mm_adds_epu16(_mm_mullo_epi16(srcLo, aLo), _mm_slli_epi16(dstLo, 8)), 8);
                    outHi = _mm_srli_epi16(
                        _mm_adds_epu16(_mm_mullo_epi16(srcHi, aHi), _mm_slli_epi16(dstHi, 8)), 8);
                } else {
                    outLo = _mm_srli_epi16(
                        _mm_add_epi16(_mm_mullo_epi16(srcLo, aLo),
                                      _mm_mullo_epi16(dstLo, _mm_sub_epi16(w255, aLo))),
                        8);
                    outHi = _mm_srli_epi16(
                        _mm_add_epi16(_mm_mullo_epi16(srcHi, aHi),
                                      _mm_mullo_epi16(dstHi, _mm_sub_epi16(w255, aHi))),
                        8);
                }
                __m128i out = _mm_and_si128(_mm_packus_epi16(outLo, outHi), channelMask);
                if constexpr (OPACITY)
                    out = select4(fast, _mm_packus_epi16(srcLo, srcHi), out);
                if constexpr (BPP == 32) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(frame.p + i),
                                     select4(draw, out, old));
                } else {
                    const __m128i p = select4(_mm_packs_epi32(draw, draw), format.pack(out), old);
                    _mm_storel_epi64(reinterpret_cast<__m128i*>(frame.p + i), p);
                }
                if (zWrite)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i),
                                     select4(draw, depth4, zold));
            } else if constexpr (LSTEP) {
                light = stepLight(
                    stepLight(stepLight(stepLight(light, f.dLight), f.dLight), f.dLight), f.dLight);
            }
            u4 = _mm_add_epi32(u4, du4);
            v4 = _mm_add_epi32(v4, dv4);
            depth4 = _mm_add_epi32(depth4, dDepth4);
            alpha4 = _mm_add_epi32(alpha4, dAlpha4);
        }
        u += uint32_t(n4) * du;
        v += uint32_t(n4) * dv;
        depth = int32_t(uint32_t(depth) + uint32_t(n4) * uint32_t(f.dDepth));
        alpha = int32_t(uint32_t(alpha) + uint32_t(n4) * uint32_t(dAlpha));
        factor = lightFactor(light);
    }
#endif
    for (; i < f.n; ++i) {
        do {
            if (zTest && depth < z[i])
                break;
            const uint32_t offset = texelOffset(int32_t(u), int32_t(v));
            const uint32_t c = palette[texels[offset]];
            int32_t a;
            Lanes dst;
            if constexpr (OPACITY) {
                const int32_t o = opacity[offset];
                if (o == 0)
                    break;
                if (alpha > 0xFF00 && o == 255 && !additive) {
                    if (colourOut)
                        frame.write(i, packColor(lightColor(c, factor)));
                    if (zWrite)
                        z[i] = depth;
                    break;
                }
                a = int32_t((uint32_t(o) * (uint32_t(alpha) & 0xFFFF)) >> 16);
                dst = colourOut ? unpackColor(frame.read(i)) : black;
            } else {
                if (c == 0)
                    break;
                a = (alpha >> 8) & 255;
                dst = (blendFrame && colourOut) ? unpackColor(frame.read(i)) : black;
            }
            if (colourOut) {
                const Lanes src = lightColor(c, factor);
                const Lanes out = additive ? blendAdd(src, dst, a) : blendMix(src, dst, a);
                frame.write(i, packColor(out) & f.channelMask);
            }
            if (zWrite)
                z[i] = depth;
        } while (false);
        u += uint32_t(f.du);
        v += uint32_t(f.dv);
        depth = wrapAdd(depth, f.dDepth);
        alpha = wrapAdd(alpha, dAlpha);
        if constexpr (LSTEP) {
            light = stepLight(light, f.dLight);
            factor = lightFactor(light);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Span set-up
// ---------------------------------------------------------------------------------------------

// Lane index (byte of a colour word) of red, green and blue at this depth.
struct SLanePlaces {
    int red, green, blue;
};

SLanePlaces lanePlaces(int bpp) {
    if (bpp == 32)
        return {(gRedShift >> 3) & 3, (gGreenShift >> 3) & 3, (gBlueShift >> 3) & 3};
    return {2, 1, 0};
}

Lanes placedLanes(const SLanePlaces& at, int16_t red, int16_t green, int16_t blue) {
    int16_t l[4] = {0, 0, 0, 0};
    l[at.red] = red;
    l[at.green] = green;
    l[at.blue] = blue;
    return lanesOf(l[0], l[1], l[2], l[3]);
}

// Single shade of the Gouraud light: shade - 256 taken unsigned, limited to 4095, times 8.
int16_t gouraudLane(int32_t shade) {
    uint32_t s = uint32_t(shade) - 256u;
    if (s > 4095)
        s = 4095;
    return int16_t(s * 8);
}

// One light lane of per-vertex RGB light: bits 1..16 of the edge value.
int16_t rgbLane(int32_t value) { return int16_t(uint16_t(uint32_t(value) >> 1)); }

// The fill pattern (one 32-bit word: a 32-bit pixel, or a 16-bit pixel twice) of an
// untextured, unfogged span with a constant light (mode word without bits other than
// MODE_FLAT, MODE_BLEND_FRAME and MODE_VERTEX_ALPHA), for the light level (255, or the flat
// shade's level). With every lane at level x 128 the lit channel (channel << 4) x (lane >> 3)
// >> 16 is exactly (channel x level) >> 8, and the fourth lane (level 0) clears the fourth
// byte: computed here on all channels at once.
template <int BPP>
uint32_t computePlainPattern(uint32_t colour, uint32_t level) {
    if constexpr (BPP == 32) {
        // Only the display's three channels are lit; the other byte becomes 0.
        colour &= (0xFFu << (gRedShift & 24)) | (0xFFu << (gGreenShift & 24)) |
                  (0xFFu << (gBlueShift & 24));
    } else {
        colour &= 0x00FFFFFFu;
    }
    const uint32_t even = (((colour & 0x00FF00FFu) * level) >> 8) & 0x00FF00FFu;
    const uint32_t odd = (((colour >> 8) & 0x00FF00FFu) * level) & 0xFF00FF00u;
    const uint32_t lit = even | odd;
    if constexpr (BPP == 32) {
        return lit;
    } else {
        auto part = [](uint32_t c, uint32_t mask, uint32_t shift) {
            return shift < 32 ? (c & mask) >> shift : 0u;
        };
        const uint32_t p = part(lit, gMask24Red.value, gShiftRGB.value) |
                           part(lit, gMask24Green.value, gShiftGB.value) |
                           part(lit, gMask24Blue.value, gShiftB.value);
        return (p & 0xFFFF) | p << 16;
    }
}

// The light level of MODE_FLAT: the flat shade as a level, 0..255.
inline uint32_t flatLevel() {
    const uint32_t level = (uint32_t(gRaster.shade) - 256u) >> 4;
    return level > 255 ? 255 : level;
}

// The last pattern of each depth with what it was made from: polygons hand the same colour to
// every row, so the pattern is made once per polygon and each span compares one word (on a span
// that is mostly stores every load counts). A change of pixel format forgets both.
struct SPatternMemo {
    uint64_t key = ~uint64_t(0);   // colour | (flat level + 1) << 32 (0 above without MODE_FLAT)
    uint32_t pattern = 0;
};
template <int BPP>
SPatternMemo gPatternMemo;

void forgetPlainPatterns() {
    gPatternMemo<16>.key = ~uint64_t(0);
    gPatternMemo<32>.key = ~uint64_t(0);
}

// Makes and keeps the pattern of a key (see patternKey).
template <int BPP>
uint32_t refreshPattern(uint64_t key) {
    const uint32_t flat = uint32_t(key >> 32);
    SPatternMemo& memo = gPatternMemo<BPP>;
    memo.key = key;
    memo.pattern = computePlainPattern<BPP>(uint32_t(key), flat != 0 ? flat - 1 : 255);
    return memo.pattern;
}

// What the fill pattern is made from: the colour word and, under MODE_FLAT, the light level.
inline uint64_t patternKey(int32_t mode) {
    uint64_t key = uint32_t(gScreen.currentColor);
    if (mode & MODE_FLAT)
        key |= uint64_t(flatLevel() + 1) << 32;
    return key;
}

// Whether the first byte is on a pixel boundary (the wide stores need whole pixels).
template <int BYTES>
inline bool pixelAligned(const uint8_t* d) {
    return (reinterpret_cast<uintptr_t>(d) & (BYTES - 1)) == 0;
}

// Whether plain spans are stored by the C library's fill (vector limit 64, the default: the
// library may take stores of up to 64 bytes); below it they take fillRow's 16-byte stores or,
// at limit 0, go pixel by pixel.
// The library's fill chooses the processor's widest stores once, when the program loads. In
// the span benchmark it keeps up with memset of the same bytes at both depths, where 16-byte
// stores alone fall well behind at 16 bits per pixel and a 32-byte store loop of our own gains
// nothing over it; so the plain spans have no processor path of their own beyond SSE2.
bool gPlainByLibrary = true;

// wmemset stores 32-bit words: the pixel at 32 bits, two pixels at 16.
static_assert(sizeof(wchar_t) == 4, "wmemset must store 32-bit words");

inline wchar_t* wideWords(uint8_t* d) { return reinterpret_cast<wchar_t*>(d); }

// n pixels from d (on a pixel boundary) through wmemset. At 16 bits per pixel the pattern holds
// the pixel twice: a pixel before the first 32-bit boundary and an odd last one are stored
// singly, the pairs between by wmemset.
template <int BPP>
__attribute__((always_inline)) inline void libraryFill(uint8_t* d, int32_t n, uint32_t pattern) {
    if constexpr (BPP == 32) {
        std::wmemset(wideWords(d), wchar_t(pattern), size_t(n));
    } else {
        const uint16_t pixel = uint16_t(pattern);
        if ((reinterpret_cast<uintptr_t>(d) & 2) != 0) {
            __builtin_memcpy(d, &pixel, 2);
            d += 2;
            --n;
        }
        if ((n & 1) != 0)
            __builtin_memcpy(d + size_t(n - 1) * 2, &pixel, 2);
        std::wmemset(wideWords(d), wchar_t(pattern), size_t(n) >> 1);
    }
}

// A plain span's n pixels stored the way the vector limit allows.
template <int BPP>
__attribute__((always_inline)) inline void storePlain(uint8_t* d, int32_t n, uint32_t pattern) {
    if (!gPlainByLibrary || !pixelAligned<BPP / 8>(d)) [[unlikely]] {
        fillRow<BPP / 8>(d, n, pattern);
        return;
    }
    libraryFill<BPP>(d, n, pattern);
}

// The first span of a new colour or light: the pattern made and kept, then the span stored.
template <int BPP>
__attribute__((noinline, cold)) void storePlainNewPattern(uint8_t* d, int32_t n, uint64_t key) {
    storePlain<BPP>(d, n, refreshPattern<BPP>(key));
}

// The plain colour span whole: extent, colour lit, bytes stored. Every call it makes is its
// last act, so it needs no stack frame.
template <int BPP>
inline void plainSpan(int32_t row, const SEdge* a, const SEdge* b, int32_t mode) {
    int32_t xl, n;
    if (!spanExtent(a, b, xl, n))
        return;
    uint8_t* d = gScreen.rowTable[row] + xl * (BPP / 8);
    const uint64_t key = patternKey(mode);
    if (key != gPatternMemo<BPP>.key) [[unlikely]] {
        storePlainNewPattern<BPP>(d, n, key);
        return;
    }
    storePlain<BPP>(d, n, gPatternMemo<BPP>.pattern);
}

// The widest paths this processor has (and the vector limit allows).
void chooseVectorPaths() {
    gPlainByLibrary = gVectorLimit >= 64;
#if defined(__x86_64__) || defined(__i386__)
    gOpaqueWide = gVectorLimit >= 32 && cpuHasAvx2();
#endif
}

// Chosen once at start-up (and the pattern memo told of format changes).
struct SVectorChoice {
    SVectorChoice() {
        chooseVectorPaths();
        addPixelFormatListener(forgetPlainPatterns);
    }
} gVectorChoice;

template <int BPP>
__attribute__((noinline)) void fullFillGeneral(int32_t row, const SEdge* a, const SEdge* b,
                                               int32_t mode) {
    SSpan s;
    if (!orderSpan(a, b, s))
        return;
    spanRecip(s);
    const SEdge& l = *s.left;
    const SEdge& r = *s.right;
    SFill f;
    f.n = s.n;
    f.z = reinterpret_cast<int32_t*>(gScreen.zRowTable[row]) + s.xl;
    f.depth = l.depth;
    f.dDepth = stepOf(l.depth, r.depth, s.recip);

    if (mode == MODE_DEPTH_ONLY) {
        int32_t depth = f.depth;
        for (int32_t i = 0; i < f.n; ++i) {
            f.z[i] = depth;
            depth = wrapAdd(depth, f.dDepth);
        }
        return;
    }

    const bool colourOut = gScreen.bitsPerPixel == BPP;
    f.frame = colourOut ? gScreen.rowTable[row] + s.xl * (BPP / 8) : nullptr;

    f.mode = mode;
    const bool translucent = (mode & MODE_TRANSLUCENT) != 0 || gCurrentOpacity != nullptr;
    const bool textured = translucent || (mode & MODE_TEXTURED) != 0;

    if (!colourOut && !translucent) {
        opaqueDepthOnly(f, (mode & MODE_ZTEST) != 0, (mode & MODE_ZWRITE) != 0);
        return;
    }

    f.u = f.du = f.v = f.dv = 0;
    if (textured) {
        int32_t ul = l.u, ur = r.u, vl = l.v, vr = r.v;
        if (gRaster.vertexFormat == 5) {
            ul = trueCoordinate(ul, l.depth);
            ur = trueCoordinate(ur, r.depth);
            vl = trueCoordinate(vl, l.depth);
            vr = trueCoordinate(vr, r.depth);
        }
        f.u = ul;
        f.v = vl;
        f.du = stepOf(ul, ur, s.recip);
        f.dv = stepOf(vl, vr, s.recip);
    }
    f.af = l.alpha;
    f.dAf = stepOf(l.alpha, r.alpha, s.recip);

    // Light: RGB, else single shade, else flat level, else full brightness.
    const SLanePlaces at = lanePlaces(BPP);
    bool lightSteps = false;
    f.dLight = zeroLanes();
    if (mode & MODE_RGB_LIGHT) {
        const int16_t lr = rgbLane(l.shade), lg = rgbLane(l.green), lb = rgbLane(l.blue);
        const int16_t rr = rgbLane(r.shade), rg = rgbLane(r.green), rb = rgbLane(r.blue);
        f.light = placedLanes(at, lr, lg, lb);
        f.dLight = placedLanes(at, int16_t(stepOf(lr, rr, s.recip)),
                               int16_t(stepOf(lg, rg, s.recip)),
                               int16_t(stepOf(lb, rb, s.recip)));
        lightSteps = true;
    } else if (mode & MODE_GOURAUD) {
        const int16_t ll = gouraudLane(l.shade), rl = gouraudLane(r.shade);
        const int16_t step = int16_t(stepOf(ll, rl, s.recip));
        f.light = placedLanes(at, ll, ll, ll);
        f.dLight = placedLanes(at, step, step, step);
        lightSteps = true;
    } else if (mode & MODE_FLAT) {
        const int16_t lane = int16_t(flatLevel() * 128);
        f.light = placedLanes(at, lane, lane, lane);
    } else {
        f.light = placedLanes(at, 32640, 32640, 32640);
    }
    f.channelMask = BPP == 32 ? (0xFFu << (at.red * 8)) | (0xFFu << (at.green * 8)) |
                                    (0xFFu << (at.blue * 8))
                              : 0x00FFFFFFu;

    if (translucent) {
        const bool opacity = gCurrentOpacity != nullptr;
        if (opacity)
            lightSteps ? translucentSpan<BPP, true, true>(f, colourOut)
                       : translucentSpan<BPP, true, false>(f, colourOut);
        else
            lightSteps ? translucentSpan<BPP, false, true>(f, colourOut)
                       : translucentSpan<BPP, false, false>(f, colourOut);
        return;
    }

    f.flat = (mode & MODE_RGB_LIGHT) ? 0x00FFFFFFu : uint32_t(gScreen.currentColor);
    if (BPP == 32 && (mode & MODE_RGB_LIGHT))
        f.flat = f.channelMask;   // white at the display's channel positions
    f.fog = (mode & MODE_FOG) ? unpackColor(gScreen.fogColor.pixel & f.channelMask) : zeroLanes();

    const int key = ((mode & MODE_TEXTURED) ? 1 : 0) | ((mode & MODE_ZTEST) ? 2 : 0) |
                    ((mode & MODE_ZWRITE) ? 4 : 0) | ((mode & MODE_FOG) ? 8 : 0) |
                    (lightSteps ? 16 : 0);
    OpaqueTable<BPP>::table[key](f);
}

// The span: a plain colour fill straight away (inlined here), every other case through the
// general set-up.
template <int BPP>
inline void fullFill(int32_t row, SEdge* a, SEdge* b) {
    const int32_t mode = gRaster.modeWord;
    constexpr int32_t PLAIN_BITS = MODE_FLAT | MODE_BLEND_FRAME | MODE_VERTEX_ALPHA;
    if ((mode & ~PLAIN_BITS) == 0 && gCurrentOpacity == nullptr) [[likely]] {
        if (gScreen.bitsPerPixel == BPP) [[likely]]
            plainSpan<BPP>(row, a, b, mode);
        return;
    }
    fullFillGeneral<BPP>(row, a, b, mode);
}

} // namespace

void spanFillMMX32(int32_t row, SEdge* a, SEdge* b) { fullFill<32>(row, a, b); }
void spanFillMMX16(int32_t row, SEdge* a, SEdge* b) { fullFill<16>(row, a, b); }

void limitSpanVectors(int bytes) {
    gVectorLimit = bytes;
    chooseVectorPaths();
}
