// light.cpp - spot lights: buffers and the restore arena, depth-only scenes, the depth restores,
// the shadow lookup, the mask, filters, the box tests and the editor views. The effects (glow,
// glare, lens flare, lamp cones) are in lighteffects.cpp.
#include "scene/light.h"

#include <algorithm>
#include <cstring>

#include "foundation/crandom.h"
#include "foundation/debugmem.h"
#include "foundation/fastfloat.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/fixedmath.h"
#include "raster/palette.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "scene/filter.h"
#include "scene/floatmath.h"
#include "scene/pixelroutines.h"

CMorvexLight* gShadowLight = nullptr;
SLightSwitches gLightSwitches;

namespace {

constexpr int DEPTH_IMAGE_SLACK = 528; // bytes past width x height x 2

// The restore arena: 16 bytes of slack past its texels, because a request that passes the
// arena's check may start up to 16 bytes beyond the use count.
alignas(16) uint16_t sArena[RESTORE_ARENA_TEXELS + 8];
// One count serves all lights, so resetting it offers every light's restore memory for reuse at
// once.
int32_t sArenaUsed = 0; // texels

// What the outermost background pass of a light replaced.
int32_t sBackgroundDepth = 0;
uint8_t* sBackgroundRows[MAX_SCREEN_HEIGHT];

// The exponent of the largest power of two not above v: 100 gives 6, while 1, 0 and negative
// values give 0. The limit of 30 keeps the shift inside a signed 32-bit value.
int32_t log2Floor(int32_t v) {
    int32_t n = 0;
    while (n < 30 && (int32_t(1) << (n + 1)) <= v) ++n;
    return n;
}

// The positive remainder of a by b (b > 0).
int32_t wrapIndex(int32_t a, int32_t b) {
    // The remainder takes the sign of a, so -1 by 64 gives -1 here and 63 after the correction.
    const int32_t r = a % b;
    return r < 0 ? r + b : r;
}

// One 16.16 filter coordinate to a texel column or row.
int32_t filterTexel(int32_t coordinate, int32_t shift, int32_t mask) {
    return int32_t(uint32_t(coordinate) >> shift) & mask;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and buffers
// ---------------------------------------------------------------------------------------------

CMorvexLight::CMorvexLight(int w, int h)
    : firstLitColumn{}, lastLitColumn{}, precomputedDepth(nullptr), precomputedTexel(nullptr),
      precomputedFilter(nullptr), filterKernel(nullptr), filterWidth(0), filterHeight(0),
      filterLog2Width(0), filterLog2Width2(0), filterMask(0), filterCopy(nullptr), filterName{},
      enabled(1), round(1), effects(0), depthWidth(w), depthHeight(h), shiftX(0), shiftY(0),
      castsShadows(1), savedRows{}, depthImage(nullptr), imageAllocation(nullptr),
      masterDepth(nullptr), mask(nullptr), projectionFactor(0x10000), scale(1.0f) {
    // The light's scenes point the screen's row table at the depth image's rows, and the table
    // (with the copy saved while a scene is open) holds MAX_SCREEN_HEIGHT rows.
    if (h > MAX_SCREEN_HEIGHT || h < 0 || w < 0)
        GTFO("CMorvexLight - A light of %d x %d does not fit the %d rows of the screen", w, h,
             MAX_SCREEN_HEIGHT);
    // This range holds until a full scene with something drawn in it ends and endScene measures a
    // new one.
    farDistance = 255.0f;
    width = w;
    height = h;
}

CMorvexLight::~CMorvexLight() {
    freeBuffers();
    if (gShadowLight == this) gShadowLight = nullptr;
}

// Can be called again, but freeBuffers also drops the filter copy and the master depth. Call
// allocateFilter and allocMasterZBuffer after this, not before.
void CMorvexLight::init() {
    freeBuffers();
    const size_t texels = size_t(depthWidth) * size_t(depthHeight);
    imageAllocation = DEBUG_MALLOC(texels * 2 + DEPTH_IMAGE_SLACK);
    if (!imageAllocation) GTFO("CMorvexCamera::init - Unable to alloc frame buffer");
    // Rounds up to a multiple of 16, which uses at most 15 bytes of the slack. imageAllocation
    // keeps the unrounded address because that is the one to free.
    depthImage = reinterpret_cast<uint16_t*>((reinterpret_cast<uintptr_t>(imageAllocation) + 15) &
                                             ~uintptr_t(15));
    std::fill(depthImage, depthImage + texels, uint16_t(0xFFFF));
    mask = static_cast<uint8_t*>(DEBUG_CALLOC(size_t(maskStride()) * size_t(depthHeight), 1));
    if (!mask) GTFO("CMorvexCamera::init - Unable to alloc frame buffer");
    const int entry = std::clamp(int(scale * 7.0f), 0, NARROW_FILTER_COUNT - 1);
    setFilter(gNarrowFilterTable[entry], 0, 0, 0);
}

void CMorvexLight::freeBuffers() {
    if (imageAllocation) DEBUG_FREE(imageAllocation);
    imageAllocation = nullptr;
    depthImage = nullptr;
    // The master depth lies in the static arena, so it is dropped and never freed.
    masterDepth = nullptr;
    if (mask) DEBUG_FREE(mask);
    mask = nullptr;
    if (filterCopy) {
        // A kernel that belongs to a filter table stays selected; only a pointer into the copy
        // about to be freed is cleared.
        if (filterKernel == filterCopy) filterKernel = nullptr;
        DEBUG_FREE(filterCopy);
    }
    filterCopy = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The restore arena and the master depth
// ---------------------------------------------------------------------------------------------

uint16_t* CMorvexLight::getRestoreMemory(int32_t texels) {
    // The check ignores the 8 texels of padding added below. A request that just fits therefore
    // ends at most 16 bytes past RESTORE_ARENA_TEXELS, which the array's extra 8 texels cover. The
    // count may then pass the limit, and the next request fails here.
    if (RESTORE_ARENA_TEXELS - texels < sArenaUsed)
        GTFO("getRestoreMemory - Need more static memory");
    // The start is moved on by 16 bytes and rounded down to a multiple of 16. With nothing used,
    // 100 texels lie at bytes 16 to 215 and the count becomes 108; the next block starts at 232
    // rounded down to 224, clear of the first.
    const uintptr_t at = reinterpret_cast<uintptr_t>(sArena) + uintptr_t(2 * sArenaUsed + 16);
    sArenaUsed += texels + 8;
    return reinterpret_cast<uint16_t*>(at & ~uintptr_t(15));
}

// The lights keep their old masterDepth pointers. Call releaseZBuffer on each of them as well,
// since allocMasterZBuffer refuses a light that still has one.
void CMorvexLight::resetRestoreMemory() { sArenaUsed = 0; }

void CMorvexLight::allocMasterZBuffer() {
    if (masterDepth) GTFO("CMorvexLight::allocMasterZBuffer - We already have one!");
    const int32_t texels = depthWidth * depthHeight;
    masterDepth = getRestoreMemory(texels);
    // The master starts as the depth image stands now, so the scene it should preserve has to be
    // drawn before this call.
    if (depthImage) copyRow(masterDepth, depthImage, size_t(texels) * 2);
}

// The arena space itself comes back only with resetRestoreMemory.
void CMorvexLight::releaseZBuffer() { masterDepth = nullptr; }

// ---------------------------------------------------------------------------------------------
// Scenes
// ---------------------------------------------------------------------------------------------

void CMorvexLight::beginScene(int incrementalFlag) {
    if (sceneOpen) GTFO("CMorvexLight::beginScene - Scene already open");
    openScene(incrementalFlag, depthWidth, depthHeight);
    giveRendererView();
    // The factor is 16.16, so its initial 0x10000 leaves the three scales as they are.
    gScreen.projection.xScale = fixMul(gScreen.projection.xScale, projectionFactor);
    gScreen.projection.yScale = fixMul(gScreen.projection.yScale, projectionFactor);
    gView.projectionScale = fixMul(gView.projectionScale, projectionFactor);
    // A full scene starts with every texel at the farthest depth. An incremental one keeps the
    // image, and blitZBuffer puts back the parts that were drawn over.
    const size_t texels = size_t(depthWidth) * size_t(depthHeight);
    if (incrementalFlag == 0 && depthImage)
        std::fill(depthImage, depthImage + texels, uint16_t(0xFFFF));
    // Must come before the rows are redirected: endScene restores the screen from this copy, and
    // without it later drawing would still land in the depth image.
    std::memcpy(savedRows, gScreen.rowTable, sizeof savedRows);
    for (int row = 0; row < depthHeight && depthImage; ++row)
        gScreen.rowTable[row] =
            reinterpret_cast<uint8_t*>(depthImage + size_t(row) * size_t(depthWidth));
    snapshotView();
    gRenderer->setShadowMode(1);
    gRaster.flatDepthBias = incrementalFlag ? 0x8000 : 0;
}

void CMorvexLight::endScene(const void*) {
    if (!sceneOpen) GTFO("CMorvexLight::endScene - Scene not open");
    // The greatest depth drawn becomes the light's range, in 1/256 units: 2560 gives 10.0.
    // Untouched texels are left out, or they would always win. If nothing was drawn the old range
    // stays, and incremental scenes don't measure at all.
    if (incremental == 0 && depthImage) {
        int32_t greatest = -1;
        const size_t texels = size_t(depthWidth) * size_t(depthHeight);
        for (size_t i = 0; i < texels; ++i)
            if (depthImage[i] != 0xFFFF) greatest = std::max(greatest, int32_t(depthImage[i]));
        if (greatest >= 0) farDistance = float(greatest) * (1.0f / 256.0f);
    }
    gRenderer->setShadowMode(0);
    gRaster.flatDepthBias = 0;
    gRenderer->popWindow();
    std::memcpy(gScreen.rowTable, savedRows, sizeof savedRows);
    sceneOpen = 0;
    gCurrentCamera = nullptr;
    gDirtyRectTarget = nullptr;
}

// Sends drawing to the master depth, inside an open scene. Calls nest, and only the outermost one
// switches the rows. The counter and the saved rows are shared by all lights, so one light's pass
// has to end before another's begins.
void CMorvexLight::beginBackgroundScene() {
    if (!sceneOpen) GTFO("CMorvexLight::beginBackgroundScene - Scene not open");
    if (sBackgroundDepth++ > 0) return;
    if (!masterDepth) GTFO("CMorvexLight::beginBackgroundScene - No master Z buffer");
    // At this point the table holds the rows of the light's depth image, so ending the pass
    // returns drawing there and not to the screen.
    std::memcpy(sBackgroundRows, gScreen.rowTable, sizeof sBackgroundRows);
    for (int row = 0; row < depthHeight; ++row)
        gScreen.rowTable[row] =
            reinterpret_cast<uint8_t*>(masterDepth + size_t(row) * size_t(depthWidth));
    gRenderer->setShadowMode(1);
}

void CMorvexLight::endBackgroundScene() {
    // An end without a matching begin is ignored, which keeps the counter from going negative.
    if (sBackgroundDepth <= 0) return;
    if (--sBackgroundDepth > 0) return;
    std::memcpy(gScreen.rowTable, sBackgroundRows, sizeof sBackgroundRows);
    gRenderer->setShadowMode(0);
}

void CMorvexLight::blitZBuffer() {
    if (!incremental) return;
    if (!masterDepth || !depthImage) GTFO("CMorvexLight::blitZBuffer - No master Z buffer");
    auto copy = [this](int32_t row, int32_t first, int32_t last) {
        // The last column is inclusive, hence the + 1 in the length; the factor 2 turns texels
        // into bytes.
        const size_t at = size_t(row) * size_t(depthWidth) + size_t(first);
        copyRow(depthImage + at, masterDepth + at, size_t(last - first + 1) * 2);
    };
    // A count above the maximum means that the list no longer describes all the changes, so the
    // whole image is restored.
    if (dirtyCount > MAX_DIRTY_RECTS)
        for (int row = 0; row < depthHeight; ++row) copy(row, 0, depthWidth - 1);
    else
        forEachDirtyRun(dirtyRects, dirtyCount, depthWidth, depthHeight, copy);
    dirtyCount = 0;
}

// Restores one rectangle whatever the kind of scene, and leaves the list of dirty rectangles
// alone.
void CMorvexLight::blitZRect(const SDirtyRect& rect) {
    if (!masterDepth || !depthImage) GTFO("CMorvexLight::blitZBuffer - No master Z buffer");
    forEachDirtyRun(&rect, 1, depthWidth, depthHeight,
                    [this](int32_t row, int32_t first, int32_t last) {
                        const size_t at = size_t(row) * size_t(depthWidth) + size_t(first);
                        copyRow(depthImage + at, masterDepth + at, size_t(last - first + 1) * 2);
                    });
}

// ---------------------------------------------------------------------------------------------
// Lookups and the mask
// ---------------------------------------------------------------------------------------------

uint8_t CMorvexLight::filterByteAt(int32_t x, int32_t y) const {
    // Both coordinates are 16.16 and wrap by the same mask, made from the width. In a filter less
    // high than wide the row can pass the end: row 40 of a 64 x 32 filter gives index 2560 of 2048
    // and reads as 0.
    if (!filterKernel) return 0;
    const int32_t column = filterTexel(x, shiftX, filterMask);
    const int32_t row = filterTexel(y, shiftY, filterMask);
    const int32_t index = column + (row << filterLog2Width);
    return index < filterWidth * filterHeight ? filterKernel[index] : 0;
}

// Returns how much of the intensity reaches a point given in 1/256 world units. Points at or
// behind the light's plane get nothing. A shadow-casting light compares depths and applies the
// filter; any other light fades with distance and ignores both.
int32_t CMorvexLight::shadowLookup(const int32_t point[3], int32_t intensity) const {
    if (!depthImage) return 0;
    int32_t s[3];
    projectThroughSlot(0, point, s);
    if (s[2] <= 0) return 0;
    const int32_t column = s[0] >> 16, row = s[1] >> 16, depth = s[2];
    auto inside = [this](int32_t c, int32_t r) {
        return c >= 0 && c < depthWidth && r >= 0 && r < depthHeight;
    };
    auto texel = [this](int32_t c, int32_t r) {
        return int32_t(depthImage[size_t(r) * size_t(depthWidth) + size_t(c)]);
    };
    if (castsShadows) {
        // The texel and its four neighbours are tested and averaged, which softens shadow edges.
        // Taps outside the image don't count in the divisor, so the border isn't darkened.
        const int32_t taps[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        int64_t sum = 0;
        int32_t tried = 0;
        for (const auto& t : taps) {
            const int32_t c = column + t[0], r = row + t[1];
            if (!inside(c, r)) continue;
            ++tried;
            // The bias keeps rounding from making a surface shadow itself. With filter byte 255
            // and intensity 43690 a lit tap adds 174077, and two lit taps of five return 69630.
            // The product exceeds 32 bits, hence the 64-bit arithmetic.
            if (depth < texel(c, r) + SHADOW_DEPTH_BIAS)
                sum += (int64_t(filterByteAt(c * 65536, r * 65536)) * 1024 * intensity) >> 16;
        }
        return tried > 0 ? int32_t(sum / tried) : 0;
    }
    // Depth 0 marks the corners cleared by reduceMask, which must stay dark here too.
    if (!inside(column, row) || texel(column, row) == 0) return 0;
    const float distance = float(depth) / 256.0f;
    if (!(distance < farDistance) || farDistance <= 0.0f) return 0;
    // A straight fade to zero at farDistance: with a range of 100, depth 6400 is distance 25 and
    // leaves three quarters of the intensity.
    return int32_t(float(intensity) * (farDistance - distance) / farDistance);
}

int32_t CMorvexLight::lightVertex(const int32_t point[3], const int32_t* normal) const {
    // Used as it stands when there is no normal, so such a vertex is lit without regard to its
    // facing.
    int32_t intensity = 43690;
    if (normal) {
        // This vector runs from the light to the point, so a surface facing the light has a
        // negative dot product. Only the vector is brought to unit length; the length of the
        // normal sets the scale of the intensity.
        const float d[3] = {float(point[0]) / 256.0f - position.x,
                            float(point[1]) / 256.0f - position.y,
                            float(point[2]) / 256.0f - position.z};
        const float inverse = fastRsqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float dot =
            (d[0] * float(normal[0]) + d[1] * float(normal[1]) + d[2] * float(normal[2])) * inverse;
        intensity = dot < 0.0f ? truncToInt32(-double(dot)) : 0;
    }
    return shadowLookup(point, intensity);
}

// Makes a round light by writing depth 0 outside a circle, which shadowLookup treats as dark. A
// full beginScene fills the image again, so this has to be repeated after each one.
void CMorvexLight::reduceMask() {
    if (!round || !depthImage) return;
    const int32_t cx = depthWidth / 2, cy = depthHeight / 2;
    // The squared radius, a quarter of width times height. For 256 x 256 it is 16384: offset (127,
    // 15) gives 16354 and stays, (127, 16) gives 16385 and is cleared.
    const int64_t limit = int64_t(depthWidth) * depthHeight / 4;
    auto clear = [this](int32_t c, int32_t r) {
        if (c >= 0 && c < depthWidth && r >= 0 && r < depthHeight)
            depthImage[size_t(r) * size_t(depthWidth) + size_t(c)] = 0;
    };
    // One quadrant is walked and mirrored into the other three. With an odd size the larger half
    // sets the loop's length, so a mirrored index can reach -1; clear skips it.
    for (int32_t y = 0; y < depthHeight - cy; ++y) {
        for (int32_t x = 0; x < depthWidth - cx; ++x) {
            if (int64_t(x) * x + int64_t(y) * y <= limit) continue;
            clear(cx + x, cy + y);
            clear(cx - 1 - x, cy + y);
            clear(cx + x, cy - 1 - y);
            clear(cx - 1 - x, cy - 1 - y);
        }
    }
}

// Both ends of the ranges are inclusive. Whole mask bytes are tested, so columns 10 to 12 look at
// columns 8 to 15: the answer may be 1 for a bit just outside the rectangle, but a set bit inside
// is never missed.
int CMorvexLight::isRectLit(int32_t x0, int32_t x1, int32_t y0, int32_t y1) const {
    if (!mask) return 0;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, depthWidth - 1);
    y1 = std::min(y1, depthHeight - 1);
    if (x0 > x1 || y0 > y1) return 0;
    const int32_t stride = maskStride();
    for (int32_t row = y0; row <= y1; ++row)
        for (int32_t b = x0 / 8; b <= x1 / 8; ++b)
            if (mask[size_t(row) * size_t(stride) + size_t(b)] != 0) return 1;
    return 0;
}

void CMorvexLight::setMaskBit(int32_t column, int32_t row) {
    if (!mask || column < 0 || column >= depthWidth || row < 0 || row >= depthHeight) return;
    // The lowest bit is the leftmost column: column 10 sets bit 2 of byte 1.
    mask[size_t(row) * size_t(maskStride()) + size_t(column / 8)] |= uint8_t(1u << (column & 7));
}

// ---------------------------------------------------------------------------------------------
// Filters
// ---------------------------------------------------------------------------------------------

void CMorvexLight::setFilter(const CMorvexFilter* filter, int32_t step, int32_t xOffset,
                             int32_t yOffset) {
    // A null filter keeps the current one.
    if (!filter) return;
    filterKernel = filter->kernel;
    filterWidth = filter->width;
    filterHeight = filter->height;
    filterLog2Width = filterLog2Width2 = log2Floor(filterWidth);
    filterMask = filterWidth - 1;
    // Chosen so that the filter spans the light once at step 0. For a 256-wide light and a 64-wide
    // filter the shift is 8 + 8 + 2 = 18, which takes column 255 to texel 63. Each further step
    // repeats the filter twice as often. The mask wraps correctly only for widths that are powers
    // of two.
    const int32_t shift = 8 + log2Floor(depthWidth) + (8 - filterLog2Width) - step;
    shiftX = shiftY = std::clamp(shift, 0, 31);
    // Without a copy from allocateFilter, or with a kernel too large for it, the filter's own
    // kernel is used and the offsets have no effect.
    if (filterCopy && filter->kernel && filterWidth * filterHeight <= LIGHT_FILTER_COPY_BYTES) {
        // Offsets are in 1/256 texel: 384 is one texel and 128/256. A negative offset rounds down
        // and keeps a positive fraction, and wrapIndex brings the texel back into the kernel.
        const int32_t ox = xOffset >> 8, fx = xOffset & 255;
        const int32_t oy = yOffset >> 8, fy = yOffset & 255;
        const uint8_t* k = filter->kernel;
        auto at = [&](int32_t i, int32_t j) {
            return int32_t(k[wrapIndex(i, filterHeight) * filterWidth + wrapIndex(j, filterWidth)]);
        };
        for (int32_t i = 0; i < filterHeight; ++i) {
            for (int32_t j = 0; j < filterWidth; ++j) {
                // Blends four neighbouring texels. The weights of each axis add up to 255, not
                // 256, so even with zero offsets a kernel byte of 255 comes out as 253.
                const int64_t top =
                    int64_t(255 - fx) * at(i + oy, j + ox) + int64_t(fx) * at(i + oy, j + ox + 1);
                const int64_t bottom = int64_t(255 - fx) * at(i + oy + 1, j + ox) +
                                       int64_t(fx) * at(i + oy + 1, j + ox + 1);
                filterCopy[i * filterWidth + j] =
                    uint8_t((int64_t(255 - fy) * top + int64_t(fy) * bottom) >> 16);
            }
        }
        filterKernel = filterCopy;
    }
    copyString(filterName, sizeof filterName, filter->name);
}

// Light widths up to 256 choose from the narrow table in steps of 1/7, larger ones from the wide
// table in steps of 1/3: scale 1.0 asks for entry 7 or 3. Scales beyond a table use its nearest
// end.
void CMorvexLight::setFilterScale(float filterScale) {
    scale = filterScale;
    if (depthWidth <= 256) {
        const int entry = std::clamp(int(filterScale * 7.0f), 0, NARROW_FILTER_COUNT - 1);
        setFilter(gNarrowFilterTable[entry], 0, 0, 0);
    } else {
        const int entry = std::clamp(int(filterScale * 3.0f), 0, WIDE_FILTER_COUNT - 1);
        setFilter(gWideFilterTable[entry], 0, 0, 0);
    }
}

// The new copy holds no filter yet. The next setFilter fills it and makes it the kernel in use.
void CMorvexLight::allocateFilter() {
    if (filterCopy) return;
    filterCopy = static_cast<uint8_t*>(DEBUG_MALLOC(LIGHT_FILTER_COPY_BYTES));
    if (!filterCopy) GTFO("CMorvexLight::allocateFilter - Out of memory");
}

// ---------------------------------------------------------------------------------------------
// Box tests
// ---------------------------------------------------------------------------------------------

int CMorvexLight::isBoxVisible(const int32_t (*corners)[3]) { return offerBoxFaces(corners); }

// Borrows the renderer's view for the test and puts it back afterwards, but the eight pool
// vertices from CAMERA_BOX_SLOT on are overwritten.
int CMorvexLight::isBoxInView(const CVector& origin, const CMatrix& rotation, const CVector& min,
                              const CVector& max) {
    int32_t saved[CMorvexRenderer::VIEW_STATE_WORDS];
    gRenderer->saveViewState(saved);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) gView.matrix[3 * c + r] = fixedRotation[3 * r + c];
    // The light's position is taken relative to the box's origin, so the corners need only be
    // rotated and their fixed-point values stay small.
    gView.viewPosition = {truncToInt32((double(position.x) - origin.x) * 256.0),
                          truncToInt32((double(position.y) - origin.y) * 256.0),
                          truncToInt32((double(position.z) - origin.z) * 256.0)};
    uint32_t all = 0xFFFFFFFFu;
    for (int i = 0; i < 8; ++i) {
        // The three low bits of i choose min or max per axis, which runs through all eight
        // corners.
        const CVector local((i & 1) ? max.x : min.x, (i & 2) ? max.y : min.y,
                            (i & 4) ? max.z : min.z);
        CVector turned;
        rotation.transformVector(turned, local);
        int32_t p[3];
        fixedPointOf(turned, p);
        SVertex48& v = gVertexPool[CAMERA_BOX_SLOT + i];
        projectVertex(&v, p);
        all &= uint32_t(v.screenX);
    }
    gRenderer->restoreViewState(saved);
    // The outcodes are combined with AND, so the box is rejected only when all corners lie outside
    // one common side. A box that passes a corner of the view may still count as in view.
    return (all & OUTCODE_OUTSIDE) != 0 && (all & 0xFF) != 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Editor views
// ---------------------------------------------------------------------------------------------

namespace {

// Writes a grey pixel into the screen at its depth.
void putGrey(int x, int y, int red, int green, int blue) {
    // There is no clipping here; callers keep x and y on the screen.
    uint8_t* row = gScreen.rowTable[y];
    if (gScreen.bitsPerPixel == 32)
        reinterpret_cast<uint32_t*>(row)[x] = packPixel32(red, green, blue);
    else if (gScreen.bitsPerPixel == 16)
        reinterpret_cast<uint16_t*>(row)[x] = packPixel16(red, green, blue);
    else
        row[x] = gScreen.quickMap[(red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3)];
}

} // namespace

void CMorvexLight::drawShadowMap(int x, int y, int size) const {
    if (!depthImage || size <= 0 || x < 0 || y < 0 || x + size > gScreen.width ||
        y + size > gScreen.height)
        return;
    const size_t texels = size_t(depthWidth) * size_t(depthHeight);
    // Cleared corners and undrawn texels are left out of the range, or they would flatten the
    // contrast. With low 1000 and high 1510, depth 1255 becomes grey 127. The clamp then shows
    // cleared corners black and undrawn texels white.
    int32_t low = 0xFFFF, high = 0;
    for (size_t i = 0; i < texels; ++i) {
        const int32_t v = depthImage[i];
        if (v == 0 || v == 0xFFFF) continue;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    const int32_t range = std::max(high - low, 1);
    for (int i = 0; i < size; ++i) {
        const int32_t row = int32_t(int64_t(i) * depthHeight / size);
        for (int j = 0; j < size; ++j) {
            const int32_t column = int32_t(int64_t(j) * depthWidth / size);
            const int32_t v = depthImage[size_t(row) * size_t(depthWidth) + size_t(column)];
            const int32_t grey = std::clamp((v - low) * 255 / range, 0, 255);
            putGrey(x + j, y + i, grey, grey, grey);
        }
    }
    if (gLightSwitches.debugText) drawString(name, x, y);
}

void CMorvexLight::drawDepthView(int x, int y, int32_t brightness, int scale) const {
    if (!depthImage || scale < 1) return;
    for (int row = 0; row < depthHeight; ++row) {
        for (int column = 0; column < depthWidth; ++column) {
            const int32_t v = depthImage[size_t(row) * size_t(depthWidth) + size_t(column)];
            // Whole depth units times a 16.16 brightness: depth 0x4000 is 64, and brightness
            // 0x20000 makes it 128.
            const int32_t grey = std::clamp(int32_t((int64_t(v >> 8) * brightness) >> 16), 0, 255);
            // One random value per texel tints its whole block, raising red and lowering blue.
            const int32_t noise = grimRand() & 15;
            for (int i = 0; i < scale; ++i) {
                // Each pixel is clipped by itself in 64 bits, so this view may hang over the
                // screen's edge, where drawShadowMap draws nothing at all.
                const int64_t sy = int64_t(y) + int64_t(row) * scale + i;
                if (sy < 0 || sy >= gScreen.height) continue;
                for (int j = 0; j < scale; ++j) {
                    const int64_t sx = int64_t(x) + int64_t(column) * scale + j;
                    if (sx < 0 || sx >= gScreen.width) continue;
                    putGrey(int(sx), int(sy), std::min(grey + noise, 255), grey,
                            std::max(grey - noise, 0));
                }
            }
        }
    }
}
