// keyframedmodel.cpp - CKeyFramedModel's memory, bounds, vertex normals, drawing and the lists of
// files it needs.
#include "scene/models/keyframedmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "foundation/debugmem.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/strutil.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "sets/set.h"

namespace {

// A block of count elements (cleared unless cleared is false), or null for none; false when it
// cannot be had. An uncleared block that a load reads from fileOffset of its file (not -1) is
// placed for that read.
template <typename T>
bool allocCleared(T*& out, int64_t count, bool cleared = true, int64_t fileOffset = -1) {
    out = nullptr;
    // No elements is a success with a null block, as for the positions of a model without frames.
    // A negative count passes here too, so allocate rejects those itself.
    if (count <= 0) return true;
    // Checked by division before the multiplication below, which could otherwise wrap and yield a
    // block far too small for count elements.
    if (uint64_t(count) > SIZE_MAX / sizeof(T)) return false;
    const size_t bytes = size_t(count) * sizeof(T);
    // Only an uncleared block of at least PLACED_READ_BYTES with a known file offset is placed; a
    // smaller one takes the ordinary allocation.
    if (cleared)
        out = static_cast<T*>(DEBUG_CALLOC(size_t(count), sizeof(T)));
    else if (fileOffset >= 0 && bytes >= PLACED_READ_BYTES)
        out = static_cast<T*>(DEBUG_MALLOC_PLACED(bytes, readDestinationPageOffset(fileOffset)));
    else
        out = static_cast<T*>(DEBUG_MALLOC(bytes));
    return out != nullptr;
}

// pointRange's lanes: eight points of three values, so every lane keeps one coordinate.
constexpr int RANGE_LANES = 24;

#if defined(__x86_64__) || defined(__i386__)
// Eight points a step in three vectors of eight lanes.
__attribute__((target("avx2"))) int32_t pointRangeAvx2(const int32_t* p, int32_t count, int32_t* lo,
                                                       int32_t* hi) {
    __m256i l[3], h[3];
    // Both ranges start from lo because the caller has filled lo and hi with the same values.
    for (int v = 0; v < 3; ++v)
        l[v] = h[v] = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lo + 8 * v));
    int32_t i = 0;
    // Stops when fewer than eight points remain. With 20 points it takes two steps and returns 16,
    // leaving four to the caller's plain loop.
    for (; i + RANGE_LANES / 3 <= count; i += RANGE_LANES / 3, p += RANGE_LANES)
        for (int v = 0; v < 3; ++v) {
            const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 8 * v));
            // Each step covers 24 values, a multiple of 3, so lane after lane meets the same
            // coordinate again and no shuffling is needed.
            l[v] = _mm256_min_epi32(l[v], x);
            h[v] = _mm256_max_epi32(h[v], x);
        }
    for (int v = 0; v < 3; ++v) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo + 8 * v), l[v]);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi + 8 * v), h[v]);
    }
    // The number of points consumed, a multiple of eight and 0 for a count below eight. The
    // caller's own p has not moved.
    return i;
}

bool rangeHasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
#endif

// The lowest and highest value of each coordinate over count points of three int32 values
// (count > 0): eight points a step, each lane keeping one coordinate, folded at the end (the
// order of the comparisons does not change a minimum or a maximum). AVX2 where the processor has
// it, else SSE2 (six vectors of four lanes, a minimum by comparison and selection), else the plain
// loop.
void pointRange(const int32_t* p, int32_t count, int32_t low[3], int32_t high[3]) {
    int32_t lo[RANGE_LANES], hi[RANGE_LANES];
    // Every lane starts from the first point, lane k holding coordinate k % 3. A lane that meets
    // no further point therefore still holds a real value and cannot spoil the fold at the end.
    for (int k = 0; k < RANGE_LANES; ++k) lo[k] = hi[k] = p[k % 3];
    int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
    // The processor is asked once, on the first call, and the answer is kept for later ones.
    static const bool avx2 = rangeHasAvx2();
    if (avx2) i = pointRangeAvx2(p, count, lo, hi);
#endif
#if defined(__SSE2__)
    // i is still 0 without AVX2, but also with it when there are fewer than eight points. In that
    // case the loop below takes no step and the starting values are stored back unchanged.
    if (i == 0) {
        __m128i l[RANGE_LANES / 4], h[RANGE_LANES / 4];
        for (int v = 0; v < RANGE_LANES / 4; ++v)
            l[v] = h[v] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo + 4 * v));
        for (; i + RANGE_LANES / 3 <= count; i += RANGE_LANES / 3)
            for (int v = 0; v < RANGE_LANES / 4; ++v) {
                const __m128i x =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3 * i + 4 * v));
                // SSE2 has no minimum or maximum for signed 32-bit lanes. The comparison gives a
                // mask of all ones where x wins; the masks then pick x in those lanes and the old
                // value in the others.
                const __m128i below = _mm_cmplt_epi32(x, l[v]), above = _mm_cmpgt_epi32(x, h[v]);
                l[v] = _mm_or_si128(_mm_and_si128(below, x), _mm_andnot_si128(below, l[v]));
                h[v] = _mm_or_si128(_mm_and_si128(above, x), _mm_andnot_si128(above, h[v]));
            }
        for (int v = 0; v < RANGE_LANES / 4; ++v) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(lo + 4 * v), l[v]);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(hi + 4 * v), h[v]);
        }
    }
#endif
    // i counts points, so p moves on by three values for each one done. The leftover points, at
    // most seven after a vector loop, go into lanes 0 to 2 only.
    for (p += 3 * int64_t(i); i < count; ++i, p += 3)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    for (int k = 0; k < 3; ++k) {
        low[k] = lo[k];
        high[k] = hi[k];
        // Lanes k, k + 3, k + 6 and so on hold the same coordinate: y, for example, is folded from
        // lanes 1, 4, 7 up to 22.
        for (int m = k + 3; m < RANGE_LANES; m += 3) {
            low[k] = std::min(low[k], lo[m]);
            high[k] = std::max(high[k], hi[m]);
        }
    }
}

template <typename T>
void release(T*& block) {
    // Setting the pointer to null afterwards lets freeMemory run repeatedly, as it does when
    // allocate is followed by the destructor.
    if (block) DEBUG_FREE(block);
    block = nullptr;
}

} // namespace

// The array pointers must start as null, since freeMemory, which allocate calls first, releases
// whatever is not null.
CKeyFramedModel::CKeyFramedModel()
    : frameCount(0), vertexCount(0), vertexNormals(nullptr), positions(nullptr), polyCount(0),
      polys(nullptr), polyTexture(nullptr), envMapOpacity(nullptr), textureCount(0),
      partCount(0), bounds{CVector(0, 0, 0), CVector(0, 0, 0)}, frameBounds(nullptr),
      collisionTriangleCount(0), collisionTriangles(nullptr), transparentPixelFlag(0),
      disableBackfaceCulling(0), collisionAngles(0, 0, 0) {
    name[0] = '\0';
    std::memset(textures, 0, sizeof textures);
    std::memset(parts, 0, sizeof parts);
    // Keeps the matrix in step with the zero angles set above.
    collisionMatrix.setRotation(collisionAngles);
}

CKeyFramedModel::~CKeyFramedModel() { freeMemory(); }

// ---------------------------------------------------------------------------------------------
// Memory
// ---------------------------------------------------------------------------------------------

void CKeyFramedModel::allocate(int32_t newVertexCount, int32_t newPolyCount,
                               int32_t newTextureCount, int32_t newPartCount, int32_t newFrameCount,
                               bool cleared, const SKeyFramedFileOffsets& offsets) {
    // The old arrays must go first, because allocCleared overwrites the pointers without freeing
    // what they held.
    freeMemory();
    vertexCount = newVertexCount;
    polyCount = newPolyCount;
    textureCount = newTextureCount;
    partCount = newPartCount;
    frameCount = newFrameCount;
    // Both limits are tested before anything is allocated; textures and parts are fixed arrays
    // inside the model, so a larger count would run past them.
    if (textureCount > KFM_MAX_TEXTURES) READ_STOP("Too many materials!");
    if (partCount > KFM_MAX_PARTS) READ_STOP("Too many parts!");
    // Negative counts have to be caught here: allocCleared would report success for them, and two
    // negative factors would even give a positive size.
    const bool counted = vertexCount >= 0 && polyCount >= 0 && textureCount >= 0 &&
                         partCount >= 0 && frameCount >= 0;
    // The chain ends at the first failure, leaving the later pointers null from freeMemory. The
    // position count is formed in 64 bits: 100,000 frames of 10,000 vertices make 3,000,000,000
    // values, more than an int32 holds.
    if (!counted ||
        !allocCleared(positions, int64_t(frameCount) * vertexCount * 3, cleared,
                      offsets.positions) ||
        !allocCleared(polys, polyCount, cleared, offsets.polys) ||
        !allocCleared(polyTexture, polyCount, cleared, offsets.polyTexture) ||
        !allocCleared(frameBounds, frameCount)) {
        // The counts are copied because freeMemory sets them to 0 before the report prints them.
        const int32_t frames = frameCount, vertices = vertexCount, polygons = polyCount;
        freeMemory();
        GTFO("Out of memory in CKeyFramedModel::allocate.  frameCount=%d, vertexCount=%d, "
             "polyCount=%d",
             frames, vertices, polygons);
    }
    // The normals, like the frame boxes, are cleared even when cleared is false, since that flag
    // covers just the three arrays above. A model with any other number of frames keeps
    // vertexNormals null.
    if (frameCount == 1 && !allocCleared(vertexNormals, int64_t(vertexCount) * 3)) {
        const int32_t vertices = vertexCount;
        freeMemory();
        GTFO("Out of memory for vertex normals in CKeyFramedModel::allocate.  vertexCount=%d",
             vertices);
    }
}

void CKeyFramedModel::freeMemory() {
    release(vertexNormals);
    release(positions);
    release(polys);
    release(polyTexture);
    release(envMapOpacity);
    release(frameBounds);
    release(collisionTriangles);
    // The texture, part and bounds entries keep their old contents; the zero counts put the two
    // lists out of use.
    frameCount = vertexCount = polyCount = textureCount = partCount = 0;
    collisionTriangleCount = 0;
    transparentPixelFlag = disableBackfaceCulling = 0;
}

// ---------------------------------------------------------------------------------------------
// Geometry
// ---------------------------------------------------------------------------------------------

int32_t CKeyFramedModel::clampFrame(int32_t frame) const {
    // The upper limit comes first so that the second test also covers a model without frames:
    // frameCount 0 turns frame 0 into -1, which becomes 0. With five frames, 7 gives 4 and -2
    // gives 0.
    if (frame >= frameCount) frame = frameCount - 1;
    return frame < 0 ? 0 : frame;
}

const int32_t* CKeyFramedModel::getFrameVertices(int32_t frame) const {
    if (frameCount < 1 || !positions) return positions;
    // Three values per vertex: with 100 vertices per frame, frame 2 starts at element 600. The
    // product is formed in 64 bits because it can exceed 32.
    return positions + int64_t(clampFrame(frame)) * vertexCount * 3;
}

void CKeyFramedModel::computeBounds() {
    bounds = CBoundingBox3D{CVector(0, 0, 0), CVector(0, 0, 0)};
    if (!frameBounds) return;
    for (int32_t f = 0; f < frameCount; ++f) {
        CBoundingBox3D& box = frameBounds[f];
        box = CBoundingBox3D{CVector(0, 0, 0), CVector(0, 0, 0)};
        // The box of the 24.8 positions, converted once: the conversion to world units keeps
        // the order of the values, so the box is the one of the converted points.
        if (vertexCount > 0) {
            // Finding the range in integers means that only two points per frame are converted to
            // floats, however many vertices there are.
            int32_t low[3], high[3];
            pointRange(getFrameVertices(f), vertexCount, low, high);
            box.minimum = worldPointOf(low);
            box.maximum = worldPointOf(high);
        }
        // The first box is copied, not merged with the zero box set at the start, which would pull
        // the origin in: a model spanning x 5 to 9 would otherwise get 0 to 9.
        if (f == 0) {
            bounds = box;
            continue;
        }
        bounds.minimum = CVector(std::min(bounds.minimum.x, box.minimum.x),
                                 std::min(bounds.minimum.y, box.minimum.y),
                                 std::min(bounds.minimum.z, box.minimum.z));
        bounds.maximum = CVector(std::max(bounds.maximum.x, box.maximum.x),
                                 std::max(bounds.maximum.y, box.maximum.y),
                                 std::max(bounds.maximum.z, box.maximum.z));
    }
}

void CKeyFramedModel::calcNormals() {
    if (vertexCount < 1) return; // nothing to compute, and no array to hold it
    if (!vertexNormals) GTFO("CKeyFramedModel::calcNormals() - vertexNormalList not allocated!");
    // Sums in 64 bits: a vertex shared by many polygons adds many normals of up to 65535.
    std::vector<int64_t> sums(size_t(vertexCount) * 3, 0);
    for (int32_t i = 0; i < polyCount; ++i) {
        SKeyFramedPoly& poly = polys[i];
        const int n = poly.cornerCount;
        // A polygon skipped here or below adds nothing to its vertices and keeps the normal it
        // already had.
        if (n < 3 || n > KFM_MAX_CORNERS) continue;
        bool inside = true;
        // One index outside the vertices rules out the whole polygon, since the indices address
        // both positions and sums.
        for (int k = 0; k < n; ++k)
            inside = inside && poly.corner[k][0] >= 0 && poly.corner[k][0] < vertexCount;
        if (!inside) continue;
        // This must come before the summing loop, which reads the poly.normal it fills in. The
        // record is passed as plain int32 values.
        computeTexFacePlane(positions, reinterpret_cast<int32_t*>(&poly));
        for (int k = 0; k < n; ++k) {
            // Face normals all have about the same length, so a small polygon weighs as much as a
            // large one at a shared vertex.
            int64_t* sum = &sums[size_t(poly.corner[k][0]) * 3];
            for (int a = 0; a < 3; ++a) sum[a] += poly.normal[a];
        }
    }
    for (int32_t v = 0; v < vertexCount; ++v) {
        const int64_t* sum = &sums[size_t(v) * 3];
        // Squared as doubles, because the square of a large 64-bit sum could overflow.
        const double length =
            std::sqrt(double(sum[0]) * double(sum[0]) + double(sum[1]) * double(sum[1]) +
                      double(sum[2]) * double(sum[2]));
        // Two faces with normals (65535, 0, 0) and (0, 65535, 0) sum to a length of about 92680,
        // giving 46340 for x and y. A vertex that no polygon uses, or whose normals cancel out,
        // gets 0 instead of a division by zero.
        for (int a = 0; a < 3; ++a)
            vertexNormals[int64_t(v) * 3 + a] =
                length > 0.0 ? int32_t(double(sum[a]) * KFM_VERTEX_NORMAL_LENGTH / length) : 0;
    }
}

int32_t CKeyFramedModel::textureIndexOf(int32_t poly) const {
    const int32_t index = polyTexture[poly];
    // Also 0 when the model has no textures at all.
    return index >= 0 && index < textureCount ? index : 0;
}

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void CKeyFramedModel::preloadTextures() {
    for (int32_t i = 0; i < textureCount; ++i) gRenderer->texture(&textures[i]);
}

void CKeyFramedModel::draw(int32_t frame, const int32_t* partMask, int32_t mode) {
    if (polyCount < 1 || frameCount < 1) return;
    // 1. The frame into the camera, lit.
    const int32_t* frameVertices = getFrameVertices(frame);
    // The whole frame is rotated and lit once, before any part is drawn, because the polygons
    // index the model's full vertex list. Hidden parts are included in this work.
    gSet.rotateVerticies(vertexCount, frameVertices);
    gSet.lightVerticies(vertexCount, polyCount, reinterpret_cast<const int32_t*>(polys),
                        frameVertices, 4, vertexNormals);
    // 2. Culling.
    CMorvexRenderer& renderer = *gRenderer;
    if (disableBackfaceCulling) {
        renderer.setScreenCulling(0);
        renderer.setFaceCulling(0);
    } else {
        renderer.setScreenCulling(1);
    }
    // 3. Part by part, in runs of one texture.
    const bool shadow = renderer.getShadowMode() != 0;
    // No splitting by texture is needed with fewer than two textures, where textureIndexOf can
    // give only 0, or in shadow mode, where no texture is selected.
    const bool oneRun = textureCount < 2 || shadow;
    // No texture index is -1, so the first run always selects its texture. The value carries over
    // between parts: if one drawn part ends with texture 3 and the next begins with it, it is
    // selected once.
    int32_t selected = -1;
    int32_t first = 0;
    for (int32_t part = 0; part < partCount && first < polyCount; ++part) {
        // Limited to the polygons that are left, so part counts that add up to too much cannot
        // read past the array: with 10 polygons and parts of 6 and 8, the second draws 4.
        const int32_t count = std::min(parts[part].polyCount, polyCount - first);
        const int32_t end = first + count;
        if (count > 0 && (!partMask || partMask[part])) {
            if (oneRun) {
                if (!shadow) renderer.texture(&textures[0]);
                gSet.drawPolygons(reinterpret_cast<const int32_t*>(polys + first), count, mode);
            } else {
                // Texture indices 2 2 5 5 5 2 give three runs and three calls; only neighbours are
                // joined, so models sorted by texture need fewer calls.
                for (int32_t run = first; run < end;) {
                    const int32_t texture = textureIndexOf(run);
                    int32_t next = run + 1;
                    while (next < end && textureIndexOf(next) == texture) ++next;
                    if (texture != selected) {
                        renderer.texture(&textures[texture]);
                        selected = texture;
                    }
                    gSet.drawPolygons(reinterpret_cast<const int32_t*>(polys + run), next - run,
                                      mode);
                    run = next;
                }
            }
        }
        // Moves on even when the part was hidden by the mask, so that the next part starts at its
        // own polygons.
        first = end;
    }
    // 4. Back to the renderer's usual switches.
    renderer.setScreenCulling(0);
    renderer.setClipping(1);
}

// ---------------------------------------------------------------------------------------------
// File lists
// ---------------------------------------------------------------------------------------------

void CKeyFramedModel::writeTextureRefs(std::FILE* file, int withoutRaw) const {
    for (int32_t i = 0; i < textureCount; ++i) {
        char base[TEXTURE_NAME_SIZE];
        // The extension is cut off in a local copy, leaving the model's own texture name whole. A
        // texture named WALL.BMP gives ART\WALL.RAW and ART\WALL.ACT.
        copyString(base, sizeof base, textures[i].name);
        removeExtension(base);
        if (!withoutRaw) std::fprintf(file, "ART\\%s.RAW\n", base);
        std::fprintf(file, "ART\\%s.ACT\n", base);
    }
}

void writeModelRefsByName(std::FILE* file, const char* name) {
    std::fprintf(file, "models\\%s\n", name);
    // The model holds its texture and part lists inside itself, so it is made on the heap rather
    // than the stack. With nothrow a failed allocation gives null and reaches the check below; the
    // unique_ptr frees the model on return.
    std::unique_ptr<CKeyFramedModel> model(new (std::nothrow) CKeyFramedModel);
    if (!model) GTFO("Out of memory.");
    // Must precede the texture lines, which come from the list that load fills.
    model->load(name);
    model->writeTextureRefs(file, 0);
}
