// spanfill_reference.h - the packed definition of the full and perspective span fillers, written
// out step by step on an emulated 64-bit register of four 16-bit lanes (pmulhw, pmullw, paddw,
// paddusw, psrlw, psraw, packuswb), one pixel at a time. The tests compare the engine's
// routines with it bit for bit.
#pragma once

#include <cstdint>
#include <cstring>

#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"

namespace spanref {

// --- The emulated packed register ------------------------------------------------------------
struct MM {
    // Lane 0 is the least significant, so a 0xRRGGBB colour has blue in lane 0, green in 1, red in
    // 2 and its top byte in 3. Lanes hold raw bits; operations that need a sign cast to int16_t
    // themselves.
    uint16_t w[4];
};

inline MM punpcklbw(uint32_t c) {   // bytes of a colour word widened against zero
    return {{uint16_t(c & 255), uint16_t((c >> 8) & 255), uint16_t((c >> 16) & 255),
             uint16_t(c >> 24)}};
}
inline MM splat(uint16_t v) { return {{v, v, v, v}}; }
inline MM pmulhw(MM a, MM b) {
    MM r;
    for (int k = 0; k < 4; ++k)
        r.w[k] = uint16_t((int32_t(int16_t(a.w[k])) * int32_t(int16_t(b.w[k]))) >> 16);
    return r;
}
inline MM pmullw(MM a, MM b) {
    MM r;
    // Widened to uint32_t first because uint16_t promotes to int, where 65535 x 65535 would
    // overflow. The low half is the same for signed and unsigned lanes.
    for (int k = 0; k < 4; ++k) r.w[k] = uint16_t(uint32_t(a.w[k]) * uint32_t(b.w[k]));
    return r;
}
inline MM paddw(MM a, MM b) {
    MM r;
    for (int k = 0; k < 4; ++k) r.w[k] = uint16_t(a.w[k] + b.w[k]);
    return r;
}
inline MM paddusw(MM a, MM b) {
    MM r;
    for (int k = 0; k < 4; ++k) {
        const uint32_t s = uint32_t(a.w[k]) + uint32_t(b.w[k]);
        r.w[k] = uint16_t(s > 0xFFFF ? 0xFFFF : s);
    }
    return r;
}
inline MM psrlw(MM a, int n) {
    MM r;
    for (int k = 0; k < 4; ++k) r.w[k] = uint16_t(a.w[k] >> n);
    return r;
}
inline MM psllw(MM a, int n) {
    MM r;
    for (int k = 0; k < 4; ++k) r.w[k] = uint16_t(a.w[k] << n);
    return r;
}
inline MM psraw(MM a, int n) {
    MM r;
    for (int k = 0; k < 4; ++k) r.w[k] = uint16_t(int16_t(a.w[k]) >> n);
    return r;
}
// Lanes that are zero or negative (signed) become 0.
inline MM clampPositive(MM a) {
    MM r;
    for (int k = 0; k < 4; ++k) r.w[k] = int16_t(a.w[k]) > 0 ? a.w[k] : 0;
    return r;
}
inline uint32_t packuswb(MM a) {
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        // Lanes are read as signed, so 300 packs to 255 but 0xFFFF, being -1, packs to 0.
        const int32_t v = int16_t(a.w[k]);
        out |= uint32_t(v < 0 ? 0 : v > 255 ? 255 : v) << (8 * k);
    }
    return out;
}
// packuswb then punpcklbw: the saturated channels back in lanes.
inline MM saturate(MM a) { return punpcklbw(packuswb(a)); }

// --- Span helpers ----------------------------------------------------------------------------
inline int32_t step(int32_t from, int32_t to, int32_t n) {
    const int32_t diff = int32_t(uint32_t(to) - uint32_t(from));
    // Multiplies by a reciprocal and keeps the high 32 bits instead of dividing, so a negative
    // slope rounds down, not towards zero. n + 1 must be a valid index of the table.
    return int32_t((int64_t(diff) * int64_t(gReciprocalTable[n + 1])) >> 32);
}
// Goes through uint32_t so that a running value may wrap without signed overflow, as a packed or
// 32-bit register add does.
inline int32_t add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline uint32_t texel(int32_t u, int32_t v) {
    // The shifts are unsigned and each part is masked, so coordinates outside the texture,
    // negative ones included, wrap around.
    return ((uint32_t(u) >> gTextureUShift) & gTextureUMask) +
           ((uint32_t(v) >> gTextureVShift) & gTextureVMask);
}
inline int32_t divide24(int32_t c, int32_t d) {
    // The quotient has 24 fraction bits: 3 / 2 gives 25165824, which is 1.5 x 2^24. Only its low
    // 32 bits are kept, and a zero divisor hands c back unchanged.
    if (d == 0) return c;
    return int32_t(uint32_t(int64_t(c) * 16777216 / d));
}

// 16-bit pixel <-> 0xRRGGBB with the 5-6-5 format.
inline uint32_t expand565(uint32_t p) {
    // The low bits stay zero, so 0xFFFF becomes 0xF8FCF8 and pack565 gives back exactly the same
    // pixel. CTestFrame::rgb widens differently, by repeating the high bits.
    return ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p & 0x001F) << 3);
}
inline uint16_t pack565(uint32_t c) {
    return uint16_t(((c & 0xF80000) >> 8) | ((c & 0x00FC00) >> 5) | ((c & 0x0000F8) >> 3));
}

// The full filler, step by step (red in lane 2, green 1, blue 0; 5-6-5 at 16 bpp).
// frame: the row's first pixel; z: the row's first Z entry.
inline void fullFill(int bpp, const SEdge* a, const SEdge* b, uint8_t* frameRow, int32_t* zRow) {
    // 1. Order, n.
    const SEdge* l = a;
    const SEdge* r = b;
    if (uint32_t(l->x) > uint32_t(r->x)) std::swap(l, r);
    // x has 16 fraction bits and the right pixel is excluded: edges at 2.5 and 6.0 give n = 4,
    // pixels 2 to 5.
    const int32_t xl = l->x >> 16, xr = r->x >> 16, n = xr - xl;
    if (n <= 0) return;
    int32_t* z = zRow + xl;
    // Bits as used below: 1 texture, 2 translucent, 4 shade stepped across the span, 8 fog, 16 one
    // shade for the span, 32 blend with the frame, 64 depth test, 128 depth write, 256 alpha from
    // the edges, 512 light per channel.
    const int32_t mode = gRaster.modeWord;
    int32_t depth = l->depth;
    const int32_t dz = step(l->depth, r->depth, n);
    // 2. Depth only.
    if (mode == 128) {
        for (int32_t i = 0; i < n; ++i, depth = add(depth, dz)) z[i] = depth;
        return;
    }
    // When the screen has another depth than bpp, no pixel is read or written, but the Z row is
    // still tested and updated.
    const bool writes = gScreen.bitsPerPixel == bpp;
    // 3. Texture coordinates.
    int32_t ul = l->u, ur = r->u, vl = l->v, vr = r->v;
    // The division happens only at the two ends; between them the texture coordinates run
    // linearly, unlike in perspective(), which divides again every 16 pixels.
    if (gRaster.vertexFormat == 5) {
        ul = divide24(l->u, l->depth);
        ur = divide24(r->u, r->depth);
        vl = divide24(l->v, l->depth);
        vr = divide24(r->v, r->depth);
    }
    int32_t u = ul, v = vl;
    const int32_t du = step(ul, ur, n), dv = step(vl, vr, n);
    int32_t af = l->alpha;
    const int32_t daf = step(l->alpha, r->alpha, n);
    // 4. Light lanes.
    MM light = {{0, 0, 0, 0}}, dlight = {{0, 0, 0, 0}};
    if (mode & 512) {
        const int32_t lv[3] = {l->blue, l->green, l->shade};
        const int32_t rv[3] = {r->blue, r->green, r->shade};
        for (int k = 0; k < 3; ++k) {
            // Halved because pmulhw reads lanes as signed: 0xFF00 becomes 32640, the same full
            // level that the unlit case uses.
            const int16_t a16 = int16_t((uint32_t(lv[k]) >> 1) & 0xFFFF);
            const int16_t b16 = int16_t((uint32_t(rv[k]) >> 1) & 0xFFFF);
            light.w[k] = uint16_t(a16);
            dlight.w[k] = uint16_t(step(a16, b16, n));
        }
    } else if (mode & 4) {
        auto lane = [](int32_t shade) {
            // Shade 256 is dark and 4351 or more is full: 2304 gives 2048 x 8 = 16384, about half.
            // The subtraction is unsigned, so a shade below 256 wraps and takes the upper limit as
            // well.
            uint32_t s = uint32_t(shade - 256);
            return int32_t((s > 4095 ? 4095 : s) * 8);
        };
        const int32_t a32 = lane(l->shade), b32 = lane(r->shade);
        const uint16_t s16 = uint16_t(step(a32, b32, n));
        for (int k = 0; k < 3; ++k) light.w[k] = uint16_t(a32), dlight.w[k] = s16;
    } else if (mode & 16) {
        uint32_t level = uint32_t(gRaster.shade - 256) >> 4;
        if (level > 255) level = 255;
        for (int k = 0; k < 3; ++k) light.w[k] = uint16_t(level * 128);
    } else {
        for (int k = 0; k < 3; ++k) light.w[k] = 32640;
    }
    // 5. Lighting.
    auto lit = [&](uint32_t colour) {
        // The shifts make the result colour x light / 32768. Full light does not quite keep a
        // colour: 255 x 16 = 4080, 32640 / 8 = 4080, and 4080 x 4080 >> 16 = 254. Light lane 3
        // stays 0, so the top byte comes out 0.
        return saturate(pmulhw(psllw(punpcklbw(colour), 4), psraw(light, 3)));
    };
    auto readFrame = [&](int32_t i) -> uint32_t {
        if (bpp == 32) {
            uint32_t p;
            std::memcpy(&p, frameRow + 4 * (xl + i), 4);
            return p;
        }
        uint16_t p;
        std::memcpy(&p, frameRow + 2 * (xl + i), 2);
        return expand565(p);
    };
    auto writeFrame = [&](int32_t i, uint32_t c) {
        if (bpp == 32) {
            std::memcpy(frameRow + 4 * (xl + i), &c, 4);
        } else {
            const uint16_t p = pack565(c);
            std::memcpy(frameRow + 2 * (xl + i), &p, 2);
        }
    };
    // An opacity map forces this path even without bit 2. The path takes its colour from the
    // texture whether or not bit 1 is set, and applies no fog.
    const bool translucent = (mode & 2) || gCurrentOpacity;
    const int32_t globalAlpha = (gRaster.shadeLevel & 255) << 8;
    for (int32_t i = 0; i < n; ++i) {
        // Larger depth is nearer, and equal depth passes. A pixel that fails still reaches the
        // steps at the end of the loop, so the values stay in line with i.
        const bool pass = !(mode & 64) || depth >= z[i];
        if (pass && translucent) {
            // 6. Translucent path.
            const int32_t alpha = (mode & 256) ? af : globalAlpha;
            const uint32_t off = texel(u, v);
            const uint32_t colour = gTextureColors32[gCurrentTexels[off]];
            bool draw = true;
            uint32_t out = 0;
            if (!gCurrentOpacity) {
                // Without an opacity map, colour 0 marks a transparent texel: neither the frame
                // nor Z is touched.
                if (colour == 0) {
                    draw = false;
                } else {
                    const uint16_t a8 = uint16_t((alpha >> 8) & 255);
                    const MM dst = ((mode & 32) && writes) ? punpcklbw(readFrame(i) & 0xFFFFFF)
                                                           : MM{{0, 0, 0, 0}};
                    const MM src = lit(colour);
                    // With src 200, dst 100 and a8 128, the additive sum is 25600 + 25600, >> 8 =
                    // 200, and the blend is 25600 + 12700, >> 8 = 149. Only the additive sum can
                    // pass 0xFFFF, hence its saturating add.
                    out = gRaster.additiveFlag
                              ? packuswb(psrlw(paddusw(pmullw(src, splat(a8)), psllw(dst, 8)), 8))
                              : packuswb(psrlw(paddw(pmullw(src, splat(a8)),
                                                     pmullw(dst, splat(uint16_t(255 - a8)))), 8));
                }
            } else {
                const uint32_t o = gCurrentOpacity[off];
                if (o == 0) {
                    // globalAlpha peaks at 0xFF00, so only alpha from the edges can take this
                    // shortcut. With the global value, opacity 255 still blends, at a8 = 254.
                    draw = false;
                } else if (alpha > 0xFF00 && o == 255 && !gRaster.additiveFlag) {
                    out = packuswb(lit(colour));
                } else {
                    const uint16_t a8 = uint16_t((o * (uint32_t(alpha) & 0xFFFF)) >> 16);
                    // Here the frame is read whatever bit 32 says, unlike in the branch without an
                    // opacity map.
                    const MM dst = writes ? punpcklbw(readFrame(i) & 0xFFFFFF) : MM{{0, 0, 0, 0}};
                    const MM src = lit(colour);
                    out = gRaster.additiveFlag
                              ? packuswb(psrlw(paddusw(pmullw(src, splat(a8)), psllw(dst, 8)), 8))
                              : packuswb(psrlw(paddw(pmullw(src, splat(a8)),
                                                     pmullw(dst, splat(uint16_t(255 - a8)))), 8));
                }
            }
            if (draw) {
                if (writes) writeFrame(i, out & 0xFFFFFF);
                if (mode & 128) z[i] = depth;
            }
        } else if (pass) {
            // 7. Opaque path.
            if (writes) {
                uint32_t colour;
                if (mode & 1)
                    colour = gTextureColors32[gCurrentTexels[texel(u, v)]];
                else
                    colour = (mode & 512) ? 0x00FFFFFFu : uint32_t(gScreen.currentColor);
                MM c = lit(colour);
                if (mode & 8) {
                    // Fog is mixed in after lighting, so the fog colour itself is not lit. The
                    // weights add up to 255 but the shift divides by 256, so even f = 0 turns 200
                    // into 199.
                    const uint16_t f = uint16_t((uint32_t(af) >> 8) & 255);
                    const MM fog = punpcklbw(gScreen.fogColor.pixel & 0xFFFFFF);
                    c = psrlw(paddw(pmullw(c, splat(uint16_t(255 - f))), pmullw(fog, splat(f))),
                              8);
                }
                writeFrame(i, packuswb(c));
            }
            if (mode & 128) z[i] = depth;
        }
        // 8. Steps.
        u = add(u, du);
        v = add(v, dv);
        depth = add(depth, dz);
        af = add(af, daf);
        // The clamped value is carried on, so a lane that falls below zero goes on from 0. A sum
        // above 32767 reads as negative and also becomes 0.
        light = clampPositive(paddw(light, dlight));
    }
}

// The perspective routine, step by step (256 x 256 texture addressing through the current
// texture's shifts and masks, which for 256 x 256 is (v >> 16 & 255) x 256 + (u >> 16 & 255)).
inline void perspective(const SEdge* a, const SEdge* b, uint32_t* frameRow, int32_t* zRow) {
    const SEdge* l = a;
    const SEdge* r = b;
    if (uint32_t(l->x) > uint32_t(r->x)) std::swap(l, r);
    const int32_t xl = l->x >> 16, n = (r->x >> 16) - xl;
    if (n <= 0) return;
    const int32_t du = step(l->u, r->u, n), dv = step(l->v, r->v, n),
                  dw = step(l->depth, r->depth, n);
    int32_t u = l->u, v = l->v, w = l->depth;
    int32_t tu = divide24(u, w), tv = divide24(v, w);
    // Holds the texels of the whole span before any Z test, so n must not exceed 2048.
    uint32_t buffer[2048];
    int32_t at = 0, left = n;
    while (left >= 16) {
        u = add(u, int32_t(uint32_t(du) * 16));
        v = add(v, int32_t(uint32_t(dv) * 16));
        w = add(w, int32_t(uint32_t(dw) * 16));
        // The true quotient is taken at each 16th pixel and the texels between are linear. The end
        // of one block is the start of the next, so rounding in su and sv does not build up.
        const int32_t nu = divide24(u, w), nv = divide24(v, w);
        const int32_t su = int32_t(uint32_t(nu) - uint32_t(tu)) >> 4;
        const int32_t sv = int32_t(uint32_t(nv) - uint32_t(tv)) >> 4;
        for (int k = 0; k < 16; ++k)
            buffer[at++] = gTextureColors32[gCurrentTexels[texel(
                add(tu, int32_t(uint32_t(su) * uint32_t(k))),
                add(tv, int32_t(uint32_t(sv) * uint32_t(k))))]];
        tu = nu;
        tv = nv;
        left -= 16;
    }
    if (left > 0) {
        // The last 1 to 15 pixels aim at the right edge itself, not at the stepped u, v and w: a
        // span of 20 is one block of 16, then 4 pixels towards r.
        const int32_t su = step(tu, divide24(r->u, r->depth), left);
        const int32_t sv = step(tv, divide24(r->v, r->depth), left);
        for (int k = 0; k < left; ++k)
            buffer[at++] = gTextureColors32[gCurrentTexels[texel(
                add(tu, int32_t(uint32_t(su) * uint32_t(k))),
                add(tv, int32_t(uint32_t(sv) * uint32_t(k))))]];
    }
    // Z is kept here at a sixteenth of the edge depth, while fullFill stores it unscaled. The step
    // is shifted separately, so its low four bits are lost at each pixel.
    int32_t value = l->depth >> 4;
    for (int32_t i = 0; i < n; ++i, value = add(value, dw >> 4)) {
        // Test and write happen regardless of the mode word, and equal depth passes. Texels go out
        // unlit, and colour 0 is drawn like the others.
        if (value >= zRow[xl + i]) {
            zRow[xl + i] = value;
            frameRow[xl + i] = buffer[i];
        }
    }
}

} // namespace spanref
