// spanperspective.cpp - spanPerspectiveTextured: perspective-correct texturing for vertex
// format 3, whose edges carry u x w, v x w and the reciprocal depth w = 0x7FFFFFFF / (z >> 4).
// The true texture coordinates are divided out once per 16 pixels and run linearly between;
// colours go into a span buffer, then one depth pass tests, stores depth and writes them.
#include "raster/spanfill.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "raster/screen.h"
#include "raster/spanpixel.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"

namespace {

using namespace span;

constexpr int32_t SEGMENT = 16;

// Colours of the current span (at least the widest span).
uint32_t gSpanColours[MAX_SPAN + SEGMENT];

// The true coordinate (c x 2^24) / w, 64-bit signed, kept to 32 bits; w = 0 keeps c.
int32_t trueCoordinate(int32_t c, int32_t w) {
    if (w == 0)
        return c;
    return int32_t(uint32_t(int64_t(c) * 16777216 / w));
}

} // namespace

void spanPerspectiveTextured(int32_t row, SEdge* a, SEdge* b) {
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    const SEdge& l = *s.left;
    const SEdge& r = *s.right;
    const int32_t n = s.n;
    const int32_t dw = stepOf(l.depth, r.depth, s.recip);
    const bool colourOut = gBitsPerPixel == 32;

    if (colourOut) {
        const uint8_t* texels = gCurrentTexels;
        const uint32_t* palette = gTextureColors32;
        const uint32_t segU = uint32_t(stepOf(l.u, r.u, s.recip)) * SEGMENT;
        const uint32_t segV = uint32_t(stepOf(l.v, r.v, s.recip)) * SEGMENT;
        const uint32_t segW = uint32_t(dw) * SEGMENT;
        uint32_t u = uint32_t(l.u), v = uint32_t(l.v), w = uint32_t(l.depth);
        int32_t tu = trueCoordinate(l.u, l.depth), tv = trueCoordinate(l.v, l.depth);
        uint32_t* out = gSpanColours;
        int32_t remaining = n;
        while (remaining >= SEGMENT) {
            u += segU;
            v += segV;
            w += segW;
            const int32_t nu = trueCoordinate(int32_t(u), int32_t(w));
            const int32_t nv = trueCoordinate(int32_t(v), int32_t(w));
            const uint32_t su = uint32_t(int32_t(uint32_t(nu) - uint32_t(tu)) >> 4);
            const uint32_t sv = uint32_t(int32_t(uint32_t(nv) - uint32_t(tv)) >> 4);
            uint32_t cu = uint32_t(tu), cv = uint32_t(tv);
            for (int32_t k = 0; k < SEGMENT; ++k) {
                *out++ = palette[texels[texelOffset(int32_t(cu), int32_t(cv))]];
                cu += su;
                cv += sv;
            }
            tu = nu;
            tv = nv;
            remaining -= SEGMENT;
        }
        if (remaining > 0) {
            const int64_t recip = int64_t(gReciprocalTable[remaining + 1]);
            const uint32_t su = uint32_t(stepOf(tu, trueCoordinate(r.u, r.depth), recip));
            const uint32_t sv = uint32_t(stepOf(tv, trueCoordinate(r.v, r.depth), recip));
            uint32_t cu = uint32_t(tu), cv = uint32_t(tv);
            for (int32_t k = 0; k < remaining; ++k) {
                *out++ = palette[texels[texelOffset(int32_t(cu), int32_t(cv))]];
                cu += su;
                cv += sv;
            }
        }
    }

    // Depth pass: w >> 4 against the Z buffer.
    int32_t* z = reinterpret_cast<int32_t*>(gZRows[row]) + s.xl;
    uint32_t* frame = colourOut ? reinterpret_cast<uint32_t*>(gScreenRows[row]) + s.xl : nullptr;
    int32_t value = l.depth >> 4;
    const int32_t step = dw >> 4;
    int32_t i = 0;
#if defined(__SSE2__)
    if (frame) {
        // Four pixels at a time: masked stores where the stored depth is greater.
        const int32_t n4 = n & ~3;
        __m128i value4 = _mm_setr_epi32(value, wrapAdd(value, step), wrapAdd(value, 2 * step),
                                        wrapAdd(value, 3 * step));
        const __m128i step4 = _mm_set1_epi32(int32_t(uint32_t(step) * 4));
        for (; i < n4; i += 4) {
            const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + i));
            const __m128i fail = _mm_cmpgt_epi32(stored, value4);
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
            const __m128i colour = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gSpanColours + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i),
                             _mm_or_si128(_mm_and_si128(fail, stored), _mm_andnot_si128(fail, value4)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i),
                             _mm_or_si128(_mm_and_si128(fail, old), _mm_andnot_si128(fail, colour)));
            value4 = _mm_add_epi32(value4, step4);
        }
        value = int32_t(uint32_t(value) + uint32_t(n4) * uint32_t(step));
    }
#endif
    for (; i < n; ++i) {
        if (value >= z[i]) {
            z[i] = value;
            if (frame)
                frame[i] = gSpanColours[i];
        }
        value = wrapAdd(value, step);
    }
}
