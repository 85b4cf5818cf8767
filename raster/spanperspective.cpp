// spanperspective.cpp - spanPerspectiveTextured: perspective-correct texturing for vertex
// format 3, whose edges carry u x w, v x w and the reciprocal depth w = 0x7FFFFFFF / (z >> 4).
// The true texture coordinates are divided out once per 16 pixels and run linearly between;
// each such run tests, stores the depth and writes its texels in one pass.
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

// One linear run of a span: `count` pixels from frame[0] / z[0], texture coordinates from
// (u, v) stepping by (su, sv), depth values from `value` stepping by `step`. Where the value is
// at least the stored depth, the value is stored and the texel's colour written (frame null:
// the depth only). Returns the value after the run.
int32_t drawRun(uint32_t* frame, int32_t* z, int32_t count, uint32_t u, uint32_t v, uint32_t su,
                uint32_t sv, int32_t value, int32_t step) {
    const uint8_t* texels = gCurrentTexels;
    const uint32_t* palette = gTextureColors32;
    int32_t i = 0;
#if defined(__SSE2__)
    if (frame && count >= 4) {
        // Four pixels at a time: masked stores where the stored depth is greater.
        const int32_t n4 = count & ~3;
        const SAddress4 address;
        __m128i u4 = ramp4(u, su), v4 = ramp4(v, sv);
        __m128i value4 = ramp4(uint32_t(value), uint32_t(step));
        const __m128i su4 = _mm_set1_epi32(int32_t(4 * su)), sv4 = _mm_set1_epi32(int32_t(4 * sv));
        const __m128i step4 = _mm_set1_epi32(int32_t(uint32_t(step) * 4));
        for (; i < n4; i += 4) {
            const __m128i stored = _mm_loadu_si128(reinterpret_cast<const __m128i*>(z + i));
            const __m128i fail = _mm_cmpgt_epi32(stored, value4);
            if (_mm_movemask_epi8(fail) != 0xFFFF) {
                alignas(16) uint32_t o[4];
                address.offsets(u4, v4, o);
                const __m128i colour = texelColours4(o, texels, palette);
                const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(frame + i));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(z + i), select4(fail, stored, value4));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(frame + i), select4(fail, old, colour));
            }
            u4 = _mm_add_epi32(u4, su4);
            v4 = _mm_add_epi32(v4, sv4);
            value4 = _mm_add_epi32(value4, step4);
        }
        u += uint32_t(n4) * su;
        v += uint32_t(n4) * sv;
        value = int32_t(uint32_t(value) + uint32_t(n4) * uint32_t(step));
    }
#endif
    for (; i < count; ++i) {
        if (value >= z[i]) {
            z[i] = value;
            if (frame)
                frame[i] = palette[texels[texelOffset(int32_t(u), int32_t(v))]];
        }
        u += su;
        v += sv;
        value = wrapAdd(value, step);
    }
    return value;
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
    int32_t* z = reinterpret_cast<int32_t*>(gScreen.zRowTable[row]) + s.xl;
    // Depth values: w >> 4 against the Z buffer.
    int32_t value = l.depth >> 4;
    const int32_t step = dw >> 4;

    if (gScreen.bitsPerPixel != 32) {
        drawRun(nullptr, z, n, 0, 0, 0, 0, value, step);
        return;
    }
    uint32_t* frame = reinterpret_cast<uint32_t*>(gScreen.rowTable[row]) + s.xl;
    const uint32_t segU = uint32_t(stepOf(l.u, r.u, s.recip)) * SEGMENT;
    const uint32_t segV = uint32_t(stepOf(l.v, r.v, s.recip)) * SEGMENT;
    const uint32_t segW = uint32_t(dw) * SEGMENT;
    uint32_t u = uint32_t(l.u), v = uint32_t(l.v), w = uint32_t(l.depth);
    int32_t tu = trueCoordinate(l.u, l.depth), tv = trueCoordinate(l.v, l.depth);
    int32_t done = 0;
    while (n - done >= SEGMENT) {
        u += segU;
        v += segV;
        w += segW;
        const int32_t nu = trueCoordinate(int32_t(u), int32_t(w));
        const int32_t nv = trueCoordinate(int32_t(v), int32_t(w));
        const uint32_t su = uint32_t(int32_t(uint32_t(nu) - uint32_t(tu)) >> 4);
        const uint32_t sv = uint32_t(int32_t(uint32_t(nv) - uint32_t(tv)) >> 4);
        value = drawRun(frame + done, z + done, SEGMENT, uint32_t(tu), uint32_t(tv), su, sv, value,
                        step);
        tu = nu;
        tv = nv;
        done += SEGMENT;
    }
    const int32_t remaining = n - done;
    if (remaining > 0) {
        const int64_t recip = int64_t(gReciprocalTable[remaining + 1]);
        const uint32_t su = uint32_t(stepOf(tu, trueCoordinate(r.u, r.depth), recip));
        const uint32_t sv = uint32_t(stepOf(tv, trueCoordinate(r.v, r.depth), recip));
        drawRun(frame + done, z + done, remaining, uint32_t(tu), uint32_t(tv), su, sv, value, step);
    }
}
