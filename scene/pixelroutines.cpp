// pixelroutines.cpp - the light smoothing, the composite rows and pixels and the fog blend, in
// portable integer arithmetic (the exact results of the formulas in pixelroutines.h).
#include "scene/pixelroutines.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/backend.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "scene/camera.h"
#include "scene/composite.h"

namespace {

constexpr int MAX_ROW = 2 * LIGHT_BUFFER_WIDTH; // camera pixels of one composite row

inline uint32_t gammaOf(int light) { return gGammaTable[light & 255] & 255; }

inline uint32_t fogFactor(int light, int fog) {
    return std::min<uint32_t>(uint32_t(light) / 2 + uint32_t(fog), 255);
}

// The fog colour's channels from the screen's fog colour word.
struct SFogChannels {
    uint32_t r, g, b;
};

inline SFogChannels fogChannels(int bits) {
    const uint32_t w = gScreen.fogColor.pixel;
    if (bits == 32)
        return {(w >> gRedShift) & 255, (w >> gGreenShift) & 255, (w >> gBlueShift) & 255};
    return {(w >> 16) & 255, (w >> 8) & 255, w & 255};
}

// The terms of one light pixel: the gamma entries of its first and second screen pixel and the
// fog factor k. With k come the backdrop's weight keep = (255 - k) x 64 and the fog colour's
// term (C x 64) x (k x 64) >> 16 per channel (blue, green, red: the byte order of a 0x00RRGGBB
// word). A channel is then ((B x m) x keep >> 16 + fog + d) >> 4: B x m is at most 65025 and
// keep at most 16320, so the terms are the formula's exact integers in unsigned 16-bit lanes.
struct SLightTerms {
    uint32_t m1, m2, k;
};

inline uint64_t lanes(uint32_t b, uint32_t g, uint32_t r) {
    return uint64_t(b) | uint64_t(g) << 16 | uint64_t(r) << 32;
}

// The terms of every fog factor for the current fog colour, remade when the colour word, the
// depth or the channel shifts change.
struct SFactorTables {
    bool valid = false;
    uint32_t fogWord = 0;
    int32_t bits = 0, shifts[3] = {0, 0, 0};
    uint32_t keep[256];
    uint32_t fog[256][3];
    uint64_t keepLanes[256];
    uint64_t fogLanes[256];
};
SFactorTables sFactors;

const SFactorTables& factorTables(int bits) {
    SFactorTables& t = sFactors;
    if (t.valid && t.fogWord == gScreen.fogColor.pixel && t.bits == bits &&
        t.shifts[0] == gRedShift && t.shifts[1] == gGreenShift && t.shifts[2] == gBlueShift)
        return t;
    const SFogChannels c = fogChannels(bits);
    for (uint32_t k = 0; k < 256; ++k) {
        const uint32_t blend = k * 64;
        t.keep[k] = (255 - k) * 64;
        t.fog[k][0] = (c.b * 64 * blend) >> 16;
        t.fog[k][1] = (c.g * 64 * blend) >> 16;
        t.fog[k][2] = (c.r * 64 * blend) >> 16;
        t.keepLanes[k] = lanes(t.keep[k], t.keep[k], t.keep[k]);
        t.fogLanes[k] = lanes(t.fog[k][0], t.fog[k][1], t.fog[k][2]);
    }
    t.valid = true;
    t.fogWord = gScreen.fogColor.pixel;
    t.bits = bits;
    t.shifts[0] = gRedShift;
    t.shifts[1] = gGreenShift;
    t.shifts[2] = gBlueShift;
    return t;
}

// The terms of every light pixel a row of width camera pixels reads.
template <int SCALE>
void rowTerms(SLightTerms* terms, const uint8_t* light, const uint8_t* fog, int width) {
    const int lights = SCALE == 1 ? width : (width + 1) / 2;
    for (int lx = 0; lx < lights; ++lx) {
        const int l = light[lx];
        if (SCALE == 1) {
            terms[lx] = {gammaOf(l), gammaOf(l), fogFactor(l, fog[lx])};
        } else {
            const int next = light[lx + 1];
            terms[lx] = {gammaOf(l), (gammaOf(l) + gammaOf(next)) >> 1, fogFactor(next, fog[lx])};
        }
    }
}

inline uint32_t channelOf(uint32_t b, uint32_t m, uint32_t keep, uint32_t fog, uint32_t d) {
    return std::min<uint32_t>(((b * m * keep >> 16) + fog + d) >> 4, 255);
}

// One pixel as 0x00RRGGBB.
inline uint32_t pixelOf(uint32_t background, uint32_t m, uint32_t k, uint32_t d,
                        const SFactorTables& f) {
    const uint32_t keep = f.keep[k];
    return channelOf(background >> 16 & 255, m, keep, f.fog[k][2], d) << 16 |
           channelOf(background >> 8 & 255, m, keep, f.fog[k][1], d) << 8 |
           channelOf(background & 255, m, keep, f.fog[k][0], d);
}

// Whether the packed path may run (tests switch it off to compare).
bool sPackedRows = true;

// Pixels from..width - 1 of a row, one at a time.
template <int SCALE>
void composePortable(uint32_t* out, const uint32_t* background, const SLightTerms* terms,
                     const SFactorTables& f, int from, int width, uint32_t evenDither,
                     uint32_t oddDither) {
    for (int x = from; x < width; ++x) {
        const SLightTerms& t = terms[SCALE == 1 ? x : x >> 1];
        const bool odd = (x & 1) != 0;
        const uint32_t m = SCALE == 2 && odd ? t.m2 : t.m1;
        out[x] = pixelOf(background[x], m, t.k, odd ? oddDither : evenDither, f);
    }
}

#if defined(__SSE2__)
inline __m128i pairOf(uint64_t first, uint64_t second) {
    return _mm_set_epi64x(int64_t(second), int64_t(first));
}

// Two pixels at a time: lanes (B, G, R, 0) of each pixel, the unsigned high products of
// (B x m) and keep, the fog term and the dither, >> 4, packed with saturation.
template <int SCALE>
int composePacked(uint32_t* out, const uint32_t* background, const SLightTerms* terms,
                  const SFactorTables& f, int width, uint32_t evenDither, uint32_t oddDither) {
    constexpr uint64_t SPREAD = 0x0000000100010001ull; // a value into lanes 0..2
    const __m128i zero = _mm_setzero_si128();
    const __m128i dither = pairOf(evenDither * SPREAD, oddDither * SPREAD);
    int x = 0;
    for (; x + 2 <= width; x += 2) {
        const SLightTerms& a = terms[SCALE == 1 ? x : x >> 1];
        const SLightTerms& b = SCALE == 1 ? terms[x + 1] : a;
        const __m128i m = pairOf(a.m1 * SPREAD, (SCALE == 1 ? b.m1 : a.m2) * SPREAD);
        const __m128i keep = pairOf(f.keepLanes[a.k], f.keepLanes[b.k]);
        const __m128i fog = pairOf(f.fogLanes[a.k], f.fogLanes[b.k]);
        const __m128i pixels = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(background + x)), zero);
        __m128i v = _mm_mulhi_epu16(_mm_mullo_epi16(pixels, m), keep);
        v = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(v, fog), dither), 4);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(v, zero));
    }
    return x;
}
#endif

template <int BITS, int SCALE, int PARITY>
void compositeRow(void* screen, const uint32_t* background, const uint8_t* light,
                  const uint8_t* fog, int width) {
    constexpr bool wide = BITS == 16 && SCALE == 2;
    constexpr uint32_t evenDither = wide ? (PARITY ? 32 : 0) : (PARITY ? 4 : 0);
    constexpr uint32_t oddDither = wide ? (PARITY ? 96 : 64) : (PARITY ? 12 : 8);
    width = std::min(width, MAX_ROW);
    if (width <= 0) return;
    SLightTerms terms[MAX_ROW];
    rowTerms<SCALE>(terms, light, fog, width);
    const SFactorTables& factors = factorTables(BITS);
    // At 32 bits in the 0x00RRGGBB order the row is composed in place; otherwise through a row
    // of words and packed into the screen's format.
    const bool direct = BITS == 32 && gRedShift == 16 && gGreenShift == 8 && gBlueShift == 0;
    uint32_t words[MAX_ROW];
    uint32_t* out = direct ? static_cast<uint32_t*>(screen) : words;
    int done = 0;
#if defined(__SSE2__)
    if (sPackedRows)
        done = composePacked<SCALE>(out, background, terms, factors, width, evenDither, oddDither);
#endif
    composePortable<SCALE>(out, background, terms, factors, done, width, evenDither, oddDither);
    if (direct) return;
    if (BITS == 32) {
        uint32_t* row = static_cast<uint32_t*>(screen);
        const uint32_t rs = uint32_t(gRedShift), gs = uint32_t(gGreenShift),
                       bs = uint32_t(gBlueShift);
        for (int x = 0; x < width; ++x)
            row[x] =
                (words[x] >> 16 & 255) << rs | (words[x] >> 8 & 255) << gs | (words[x] & 255) << bs;
    } else {
        uint16_t* row = static_cast<uint16_t*>(screen);
        const uint32_t m0 = gMask24Red.value, m1 = gMask24Green.value, m2 = gMask24Blue.value;
        const uint32_t s0 = gShiftRGB.value, s1 = gShiftGB.value, s2 = gShiftB.value;
        for (int x = 0; x < width; ++x)
            row[x] = uint16_t(((words[x] & m0) >> s0) | ((words[x] & m1) >> s1) |
                              ((words[x] & m2) >> s2));
    }
}

// One pixel with its own light and fog byte and no dither, as 0x00RRGGBB.
uint32_t singlePixel(uint32_t background, int light, int fog, int bits) {
    return pixelOf(background, gammaOf(light), fogFactor(light, fog), 0, factorTables(bits));
}

} // namespace

void usePackedCompositeRows(bool on) { sPackedRows = on; }

void smoothLightRow(uint8_t* destination, const uint8_t* s, int width) {
    constexpr int W = LIGHT_BUFFER_WIDTH;
    if (width <= 0) return;
    destination[0] = 0;
    for (int x = 1; x < width - 1; ++x) {
        const uint32_t sum = s[x - W - 1] + 2u * s[x - W] + s[x - W + 1] + 2u * s[x - 1] +
                             4u * s[x] + 2u * s[x + 1] + s[x + W - 1] + 2u * s[x + W] +
                             s[x + W + 1];
        destination[x] = uint8_t(std::min<uint32_t>(sum >> 4, 255));
    }
    if (width > 1) destination[width - 1] = 0;
}

void compositeRow32Scale1Even(void* s, const uint32_t* b, const uint8_t* l, const uint8_t* f,
                              int w) {
    compositeRow<32, 1, 0>(s, b, l, f, w);
}
void compositeRow32Scale1Odd(void* s, const uint32_t* b, const uint8_t* l, const uint8_t* f,
                             int w) {
    compositeRow<32, 1, 1>(s, b, l, f, w);
}
void compositeRow32Scale2Even(void* s, const uint32_t* b, const uint8_t* l, const uint8_t* f,
                              int w) {
    compositeRow<32, 2, 0>(s, b, l, f, w);
}
void compositeRow32Scale2Odd(void* s, const uint32_t* b, const uint8_t* l, const uint8_t* f,
                             int w) {
    compositeRow<32, 2, 1>(s, b, l, f, w);
}
void compositeRow16Scale1Even(void* s, const uint32_t* b, const uint8_t* l, const uint8_t* f,
                              int w) {
    compositeRow<16, 1, 0>(s, b, l, f, w);
}
void compositeRow16Scale1Odd(void* s, const uint32_t* b, const uint8_t* l, const uint8_t* f,
                             int w) {
    compositeRow<16, 1, 1>(s, b, l, f, w);
}
void compositeRow16Scale2Even(void* s, const uint32_t* b, const uint8_t* l, const uint8_t* f,
                              int w) {
    compositeRow<16, 2, 0>(s, b, l, f, w);
}
void compositeRow16Scale2Odd(void* s, const uint32_t* b, const uint8_t* l, const uint8_t* f,
                             int w) {
    compositeRow<16, 2, 1>(s, b, l, f, w);
}

CompositeRow compositeRowFor(int bitsPerPixel, int lightScale, int row) {
    static const CompositeRow rows[2][2][2] = {
        {{compositeRow16Scale1Even, compositeRow16Scale1Odd},
         {compositeRow16Scale2Even, compositeRow16Scale2Odd}},
        {{compositeRow32Scale1Even, compositeRow32Scale1Odd},
         {compositeRow32Scale2Even, compositeRow32Scale2Odd}},
    };
    if ((bitsPerPixel != 16 && bitsPerPixel != 32) || (lightScale != 1 && lightScale != 2))
        return nullptr;
    return rows[bitsPerPixel == 32][lightScale == 2][row & 1];
}

uint32_t compositePixel32(uint32_t background, int light, int fog) {
    const uint32_t rgb = singlePixel(background, light, fog, 32);
    return (rgb >> 16 & 255) << gRedShift | (rgb >> 8 & 255) << gGreenShift |
           (rgb & 255) << gBlueShift;
}

uint16_t compositePixel16(uint32_t background, int light, int fog) {
    return packPixel16From24(singlePixel(background, light, fog, 16));
}

void blendFogRow(uint8_t* destination, const uint8_t* a, const uint8_t* b, int32_t weightB,
                 int32_t weightA, int width) {
    const int32_t wa = (weightA & 0xFFFF) >> 1, wb = (weightB & 0xFFFF) >> 1;
    for (int x = 0; x < width; ++x) {
        const int32_t v = (((int32_t(a[x]) << 7) * wa) >> 16) + (((int32_t(b[x]) << 7) * wb) >> 16);
        destination[x] = uint8_t(std::min(v >> 6, 255));
    }
}
