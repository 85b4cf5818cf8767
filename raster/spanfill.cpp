// spanfill.cpp - the rasteriser settings, the choice and call of the span routine, the plain
// fillers and the special-purpose routines: depth only, flat colour with depth, textured with a
// depth test, true-colour texels, the shadow depth-map routines and the counting routines.
// (The full fillers are spanfull.cpp, the perspective routine spanperspective.cpp.)
#include "raster/spanfill.h"

#include <array>

#include "foundation/cpuprobe.h"
#include "raster/screen.h"
#include "raster/spanpixel.h"
#include "raster/texturecache.h"
#include "raster/texturecolors.h"

using namespace span;

// Fills one screen row of a polygon at a time, between a left and a right edge, through a routine
// whose pointer is kept in gRaster. The pointer has to be chosen before callSpanFunc is used, as
// it is called unchecked. The routines get the ordered edges, first column, length and reciprocal
// from setupSpan, give up when it refuses the span, and then step depth and texture position
// across the row. They write to the frame, the Z rows or a 16-bit depth map laid over the frame
// rows, while the counting routines change only the counters and abort flag in gRaster.
constinit SRasterSettings gRaster;

namespace {

// Repeats a byte value in three 16-bit lanes and leaves the top lane 0: 0x12 becomes
// 0x0000001200120012.
constexpr std::array<uint64_t, 256> makeLaneTable() {
    std::array<uint64_t, 256> t{};
    for (uint64_t i = 0; i < 256; ++i)
        t[i] = i | i << 16 | i << 32;
    return t;
}

} // namespace

constexpr std::array<uint64_t, 256> gLaneTable = makeLaneTable();

// The choice reads the current screen depth, so it must be repeated after a change of depth.
// Anything but 32 gets a 16-bit routine; on an 8-bit screen the simple one can update depth but
// draws no colour.
void chooseFillSpanRoutine() {
    if (gCpuHasMmx)
        gRaster.spanRoutine = fullFillerForScreen();
    else
        gRaster.spanRoutine = gScreen.bitsPerPixel == 32 ? spanFillSimple32 : spanFillSimple16;
}

SpanRoutine fullFillerForScreen() {
    return gScreen.bitsPerPixel == 32 ? spanFillMMX32 : spanFillMMX16;
}

void callSpanFunc(int32_t row, SEdge* left, SEdge* right) { gRaster.spanRoutine(row, left, right); }

void callSpanFuncWithArgs(int32_t row, SEdge* left, SEdge* right) {
    gRaster.spanRoutine(row, left, right);
}

namespace {

// Entries are taken as signed here, while putPixelZ compares them unsigned; the two orders agree
// only below 0x80000000.
int32_t* zRow(int32_t row, int32_t xl) {
    return reinterpret_cast<int32_t*>(gScreen.zRowTable[row]) + xl;
}

uint32_t* frameRow32(int32_t row, int32_t xl) {
    return reinterpret_cast<uint32_t*>(gScreen.rowTable[row]) + xl;
}

// The 16-bit depth map of shadow mode: the frame rows taken as 16-bit entries. Null when the
// frame's pixels are narrower than an entry.
uint16_t* depthMapRow(int32_t row, int32_t xl) {
    // Entries stay 16 bits wide at 32 bits per pixel too, where they cover just the first half of
    // a row. At 8 bits they would run past its end.
    if (gScreen.bitsPerPixel < 16)
        return nullptr;
    return reinterpret_cast<uint16_t*>(gScreen.rowTable[row]) + xl;
}

// Writes depth into every Z entry of the span (mode word 128).
void depthOnly(int32_t* z, int32_t n, int32_t depth, int32_t dDepth) {
    for (int32_t i = 0; i < n; ++i) {
        z[i] = depth;
        depth = wrapAdd(depth, dDepth);
    }
}

// Texture coordinate of a span end as the fillers take it: under vertex format 5 the true
// coordinate, else the value itself.
int32_t fillerCoordinate(int32_t value, int32_t depth) {
    return gRaster.vertexFormat == 5 ? trueCoordinate(value, depth) : value;
}

template <int BPP>
void plainFill(int32_t row, SEdge* a, SEdge* b) {
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    const SEdge& l = *s.left;
    const SEdge& r = *s.right;
    const int32_t mode = gRaster.modeWord;
    int32_t* z = zRow(row, s.xl);
    int32_t depth = l.depth;
    const int32_t dDepth = stepOf(l.depth, r.depth, s.recip);
    // This is an equality, not a bit test: the mode counts as depth only when no other bit is set.
    // Depth is then written without a comparison.
    if (mode == MODE_DEPTH_ONLY) {
        depthOnly(z, s.n, depth, dDepth);
        return;
    }
    // Translucent spans and those with an opacity map are skipped whole, so they leave no depth
    // behind either.
    if ((mode & MODE_TRANSLUCENT) || gCurrentOpacity)
        return;

    const bool textured = (mode & MODE_TEXTURED) != 0;
    const bool zTest = (mode & MODE_ZTEST) != 0, zWrite = (mode & MODE_ZWRITE) != 0;
    const bool colourOut = gScreen.bitsPerPixel == BPP;
    const int32_t ul = fillerCoordinate(l.u, l.depth), vl = fillerCoordinate(l.v, l.depth);
    uint32_t u = uint32_t(ul), v = uint32_t(vl);
    const uint32_t du = uint32_t(stepOf(ul, fillerCoordinate(r.u, r.depth), s.recip));
    const uint32_t dv = uint32_t(stepOf(vl, fillerCoordinate(r.v, r.depth), s.recip));
    const uint8_t* texels = gCurrentTexels;

    for (int32_t i = 0; i < s.n; ++i) {
        // Equal depth passes, so a second pass over the same surface is drawn. A pixel that fails
        // still advances u, v and depth below, which keeps the rest of the span in place.
        if (!zTest || depth >= z[i]) {
            if (colourOut) {
                if constexpr (BPP == 32) {
                    // Without a texture, currentColor is written as a finished pixel word, not
                    // looked up as a palette index the way fillSpan does.
                    frameRow32(row, s.xl)[i] =
                        textured ? gTextureColors32[texels[texelOffset(int32_t(u), int32_t(v))]]
                                 : uint32_t(gScreen.currentColor);
                } else {
                    reinterpret_cast<uint16_t*>(gScreen.rowTable[row])[s.xl + i] =
                        textured ? gTextureColors16[texels[texelOffset(int32_t(u), int32_t(v))]]
                                 : uint16_t(gScreen.currentColor);
                }
            }
            if (zWrite)
                z[i] = depth;
        }
        u += du;
        v += dv;
        depth = wrapAdd(depth, dDepth);
    }
}

} // namespace

void spanFillSimple32(int32_t row, SEdge* a, SEdge* b) { plainFill<32>(row, a, b); }
void spanFillSimple16(int32_t row, SEdge* a, SEdge* b) { plainFill<16>(row, a, b); }

// ---------------------------------------------------------------------------------------------
// Z buffer routines
// ---------------------------------------------------------------------------------------------

void spanDepthTestWrite(int32_t row, SEdge* a, SEdge* b) {
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    int32_t* z = zRow(row, s.xl);
    int32_t depth = s.left->depth;
    const int32_t dDepth = stepOf(s.left->depth, s.right->depth, s.recip);
    for (int32_t i = 0; i < s.n; ++i) {
        if (depth >= z[i])
            z[i] = depth;
        depth = wrapAdd(depth, dDepth);
    }
}

// Stores the depth divided by 256 with no test: 0x12345678 becomes 0x00123456. spanDepthTestWrite
// and the plain fillers keep the full value, so routines of the two scales must not share one Z
// buffer.
void spanDepthWrite(int32_t row, SEdge* a, SEdge* b) {
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    int32_t* z = zRow(row, s.xl);
    uint32_t depth = uint32_t(s.left->depth);
    const uint32_t dDepth = uint32_t(stepOf(s.left->depth, s.right->depth, s.recip));
    for (int32_t i = 0; i < s.n; ++i) {
        z[i] = int32_t(depth >> 8);
        depth += dDepth;
    }
}

void spanFlatColorZ(int32_t row, SEdge* a, SEdge* b) {
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    int32_t* z = zRow(row, s.xl);
    // On a screen that is not 32-bit the routine still tests and writes depth and leaves out only
    // the colour.
    uint32_t* frame = gScreen.bitsPerPixel == 32 ? frameRow32(row, s.xl) : nullptr;
    const uint32_t colour = uint32_t(gScreen.currentColor);
    uint32_t depth = uint32_t(s.left->depth);
    const uint32_t dDepth = uint32_t(stepOf(s.left->depth, s.right->depth, s.recip));
    for (int32_t i = 0; i < s.n; ++i) {
        const int32_t d = int32_t(depth >> 8);
        if (d >= z[i]) {
            z[i] = d;
            if (frame)
                frame[i] = colour;
        }
        depth += dDepth;
    }
}

// Draws over depth laid down earlier: pixels at or in front of the stored value are replaced and
// the Z row stays as it was. Texel 0 is drawn like any other index.
void spanTexturedZTest(int32_t row, SEdge* a, SEdge* b) {
    SSpan s;
    if (!setupSpan(a, b, s) || gScreen.bitsPerPixel != 32)
        return;   // no depth write: on another depth there is nothing to do
    const int32_t* z = zRow(row, s.xl);
    uint32_t* frame = frameRow32(row, s.xl);
    STextureRamp ramp(s);
    const uint8_t* texels = gCurrentTexels;
    for (int32_t i = 0; i <= s.n; ++i, ramp.step()) {
        if (ramp.depth >= z[i])
            frame[i] = gTextureColors32[texels[ramp.texel()]];
    }
}

void spanTrueColorTextured(int32_t row, SEdge* a, SEdge* b) {
    SSpan s;
    if (!setupSpan(a, b, s) || gScreen.bitsPerPixel != 32)
        return;
    uint32_t* frame = frameRow32(row, s.xl);
    STextureRamp ramp(s);
    // The texel data is taken as 32-bit texels; offsets whose texel would lie beyond the
    // texture's bytes are not drawn.
    const uint8_t* texels = gCurrentTexels;
    // Four bytes make one texel, so a side of 64 holds 4096 bytes or 1024 texels, and the last
    // offset, 1023, reads bytes 4092..4095.
    const uint32_t texelCount =
        uint32_t(gCurrentTextureSide) * uint32_t(gCurrentTextureSide) / 4;
    for (int32_t i = 0; i < s.n; ++i, ramp.step()) {
        const uint32_t offset = ramp.texel();
        if (offset < texelCount) {
            uint32_t texel;
            __builtin_memcpy(&texel, texels + size_t(offset) * 4, 4);
            frame[i] = texel;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Shadow depth map
// ---------------------------------------------------------------------------------------------

namespace {

// One pixel rule over a span of the depth map: rule(entry, depth) for each pixel, the depth
// stepping from the left edge's.
template <class Rule>
void shadowDepthSpan(int32_t row, SEdge* a, SEdge* b, Rule rule) {
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    uint16_t* map = depthMapRow(row, s.xl);
    if (!map)
        return;
    int32_t depth = s.left->depth;
    const int32_t dDepth = stepOf(s.left->depth, s.right->depth, s.recip);
    for (int32_t i = 0; i < s.n; ++i) {
        rule(map[i], depth);
        depth = wrapAdd(depth, dDepth);
    }
}

} // namespace

// Keeps the smallest depth, the opposite sense to the Z buffer. A depth of 0x123456 becomes 0x1234
// and replaces an entry of 0x2000. The unsigned comparison refuses negative depths and those above
// 0xFFFF, so the narrowing store loses nothing.
void spanShadowDepth(int32_t row, SEdge* a, SEdge* b) {
    shadowDepthSpan(row, a, b, [](uint16_t& entry, int32_t depth) {
        const int32_t d = depth >> 8;
        if (uint32_t(d) < entry)
            entry = uint16_t(d);
    });
}

// Entries of 0 act as a mask and stay; others are overwritten without comparing depths. The value
// is capped, so 0x1234567 >> 8 = 0x12345 is stored as 0xFFFF, and a negative depth, huge when
// unsigned, is too.
void spanShadowFlat(int32_t row, SEdge* a, SEdge* b) {
    shadowDepthSpan(row, a, b, [](uint16_t& entry, int32_t depth) {
        if (entry != 0) {
            const uint32_t d = uint32_t(depth >> 8);
            entry = uint16_t(d > 0xFFFF ? 0xFFFF : d);
        }
    });
}

void spanShadowTextured(int32_t row, SEdge* a, SEdge* b) {
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    uint16_t* map = depthMapRow(row, s.xl);
    if (!map)
        return;
    STextureRamp ramp(s);
    // The opacity map decides which pixels cast depth when there is one, otherwise the texels
    // themselves do; a 0 byte leaves the entry alone. The ramp's depth is compared without the
    // shift by 8.
    const uint8_t* coverage = gCurrentOpacity ? gCurrentOpacity : gCurrentTexels;
    for (int32_t i = 0; i <= s.n; ++i, ramp.step()) {
        if (coverage[ramp.texel()] != 0 && uint32_t(ramp.depth) < map[i])
            map[i] = uint16_t(ramp.depth);
    }
}

// ---------------------------------------------------------------------------------------------
// Counting
// ---------------------------------------------------------------------------------------------

void spanVisibleSample(int32_t row, SEdge* a, SEdge* b) {
    // Only even rows and every second pixel from the span's left end are sampled, so about a
    // quarter of the area is counted: 400 visible pixels add roughly 100, and the threshold must
    // be set in samples.
    if (row & 1)
        return;
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    const int32_t* z = zRow(row, s.xl);
    uint32_t depth = uint32_t(s.left->depth);
    const uint32_t dDepth2 = 2u * uint32_t(stepOf(s.left->depth, s.right->depth, s.recip));
    for (int32_t i = 0; i < s.n; i += 2) {
        // The count rises only for a visible sample, because && skips the increment otherwise. No
        // routine here resets the count or the flag, so both carry over from span to span.
        if (int32_t(depth >> 8) >= z[i] && ++gRaster.visibleCount >= gRaster.visibilityThreshold) {
            gRaster.spanAbortFlag = 1;
            return;
        }
        depth += dDepth2;
    }
}

void spanShadowVisibleSample(int32_t row, SEdge* a, SEdge* b) {
    if (row & 1)
        return;
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    const uint16_t* map = depthMapRow(row, s.xl);
    if (!map)
        return;
    int32_t depth = s.left->depth;
    const int32_t dDepth2 = int32_t(2u * uint32_t(stepOf(s.left->depth, s.right->depth, s.recip)));
    for (int32_t i = 0; i < s.n; i += 2) {
        // The comparison is strict, so a surface whose own depth is already in the map does not
        // count as visible.
        if (uint32_t(depth >> 8) < map[i] &&
            ++gRaster.visibleCount >= gRaster.visibilityThreshold) {
            gRaster.spanAbortFlag = 1;
            return;
        }
        depth = wrapAdd(depth, dDepth2);
    }
}

void spanCountVisible(int32_t row, SEdge* a, SEdge* b) {
    SSpan s;
    if (!setupSpan(a, b, s))
        return;
    const int32_t* z = zRow(row, s.xl);
    uint32_t depth = uint32_t(s.left->depth);
    const uint32_t dDepth = uint32_t(stepOf(s.left->depth, s.right->depth, s.recip));
    int32_t count = 0;
    for (int32_t i = 0; i < s.n; ++i) {
        // Both sides are unsigned, so a Z entry with its top bit set is never reached, whereas
        // spanVisibleSample reads it as negative and counts the pixel. Every pixel is examined,
        // with no threshold and no abort.
        count += (depth >> 8) >= uint32_t(z[i]);
        depth += dDepth;
    }
    gRaster.visibleCount += count;
}
