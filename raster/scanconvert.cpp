// scanconvert.cpp - the edge-table scan converters, their winding tests and depth preparation.
//
// The family is one parameterised converter: each entry point names its input, projection,
// winding test, driver path, depth preparation, edge attributes and stop rule.
#include "raster/scanconvert.h"

#include <algorithm>
#include <cstring>

#include "raster/hwdriver.h"
#include "raster/screen.h"
#include "raster/spanfill.h"

// Fills convex polygons row by row in software, or passes them to the hardware driver when one is
// active. Each public fill function picks a constant SConverter and enters convert, directly for
// records or through convertIndexed for pool indices. From there the order is fixed: project, test
// the winding, try the driver, prepare depth, build edges, walk rows, because each step reads
// fields the earlier ones wrote. The edge table is shared module state that one polygon overwrites
// for the next, and the switches come from gRaster, so neither may change during a fill.
uint32_t gPolygonsDrawn = 0;

namespace {

using SpanFunc = void (*)(int32_t row, SEdge* left, SEdge* right);

// Unlike the edge table, the limit survives from polygon to polygon until it is set or reset.
int32_t gRowLimit = DEFAULT_SCAN_ROW_LIMIT;

// One slot per polygon side, which suffices because convert rejects n above MAX_SCAN_VERTICES. The
// walk advances the values in place, so a table can be walked only once.
SEdge gEdges[MAX_SCAN_VERTICES];
int gEdgeCount = 0;
int32_t gMinTop = 0, gMaxBottom = 0;

// Copies of the pool vertices of an indexed polygon: their depth is prepared here, so that a
// vertex shared by several faces reaches each of them unchanged.
SVertex48 gIndexedCopy[MAX_SCAN_VERTICES];

// The subtraction runs on unsigned values because signed overflow is undefined in C++; 0x7FFFFFFF
// - (-1) wraps to 0x80000000 here.
inline int32_t wrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// The choice matters only for more than three vertices; passesWinding tests a triangle the same
// way in all modes.
enum class EWinding { eFan, eConsecutive, eFirst };
enum class EDriver { eNone, ePolygon, ePolygon2 };
enum class EDepth { eByFormat, eFlatFormats, eFormat1OnTheFly, eReciprocalOrPlain };
enum class EEdges { eFull, eFlat, eShadeDepth };
enum class EStop { eRowLimit, eLastEdge, eAbort };
// Each projecting mode still skips a record whose screenX has none of the OUTCODE_OUTSIDE bits;
// eAlways only drops the dependence on gRaster.clippingFlag.
enum class EProject { eNone, eWhenClipping, eWhenClippingFlat, eAlways };

// Fixed recipe for one entry point. convert branches on these fields alone and on gRaster, so a
// new variant needs a new constant rather than another copy of the loop.
struct SConverter {
    EProject project;
    EWinding winding;
    EDriver driver;
    bool driverCountsAll;   // the driver path adds n - 2 to the statistic (else 1)
    EDepth depth;
    EEdges edges;
    bool alwaysGreenBlue;   // build green and blue edges without MODE_RGB_LIGHT too
    EStop stop;
};

// Projects a record made by a clipper (z > 0 after clamping). False for z <= 0, which a
// record of the clippers never has.
bool projectRecord(SVertex48& v, bool reciprocal) {
    // Must come before the divisions below, which would otherwise divide by zero.
    if (v.z <= 0) return false;
    if (reciprocal) v.invZ = 0x7FFFFFFF / v.z;
    const SProjection& p = gScreen.projection;
    // The product is formed in 64 bits before dividing by z. The result has to be 16.16, since
    // buildEdges takes the row from the upper 16 bits.
    v.screenX = static_cast<int32_t>(int64_t{v.x} * p.xScale / v.z + p.xCentre);
    v.screenY = static_cast<int32_t>(int64_t{v.y} * p.yScale / v.z + p.yCentre);
    return true;
}

// One accepted triangle is enough. Testing several matters when the first three vertices lie on a
// line, as a degenerate triangle fails isClockwise. For five vertices the fan tests 0-1-2, 0-2-3,
// 0-3-4, and the consecutive mode 0-1-2, 1-2-3, 2-3-4.
bool passesWinding(const SVertex48* v, int n, EWinding winding) {
    if (gRaster.screenCullingState == 0) return true;
    if (n == 3 || winding == EWinding::eFirst) return isClockwise(v[0], v[1], v[2]) != 0;
    if (winding == EWinding::eFan) {
        for (int i = 1; i + 1 < n; ++i)
            if (isClockwise(v[0], v[i], v[i + 1])) return true;
        return false;
    }
    for (int i = 0; i + 2 < n; ++i)
        if (isClockwise(v[i], v[i + 1], v[i + 2])) return true;
    return false;
}

void prepareByFormat(SVertex48* v, int n) {
    switch (gRaster.vertexFormat) {
    case 1: prepVertexDepth(v, n); break;
    case 2:
    case 5: prepPerspectiveNearest(v, n); break;
    case 3: prepPerspective16(v, n); break;
    case 6:
        for (int i = 0; i < n; ++i) loadVertexInvZ(&v[i]);
        break;
    default: break;
    }
}

// Overwrites z, and for formats 2, 3 and 5 also u and v, so it must run once per set of records; a
// second run would transform values already transformed.
void prepareDepth(SVertex48* v, int n, EDepth depth) {
    switch (depth) {
    case EDepth::eByFormat: prepareByFormat(v, n); break;
    // For the remaining formats z goes into the edges as it stands.
    case EDepth::eFlatFormats:
        if (gRaster.vertexFormat == 1 || gRaster.vertexFormat == 6) prepareByFormat(v, n);
        break;
    // Differs from prepVertexDepth in taking invZ without looking at how small z is.
    case EDepth::eFormat1OnTheFly:
        if (gRaster.vertexFormat == 1)
            for (int i = 0; i < n; ++i)
                v[i].z = gRaster.reverseDepthFlag ? wrapSub(0x7FFFFFFF, v[i].z) : v[i].invZ;
        break;
    case EDepth::eReciprocalOrPlain:
        if (!gRaster.shadowModeFlag)
            for (int i = 0; i < n; ++i) v[i].z = v[i].invZ;
        break;
    }
}

// One attribute of an edge: step = (delta * m) >> 16, start = a + (pre * step) >> 16.
inline void edgeValue(int32_t av, int32_t bv, uint32_t m, int64_t pre, int32_t& value,
                      int32_t& step) {
    // m is about 2^32 / dy with dy in 16.16, so the shift by 16 leaves the change per whole row.
    // An x going from 0 to 10.0 over 10 rows has delta 655360 and m 6553, which gives step 65530,
    // just under 1.0.
    step = static_cast<int32_t>((int64_t{wrapSub(bv, av)} * int64_t{m}) >> 16);
    // Moves the start from the vertex to the sample point of the first row. With the step of 65530
    // and a vertex exactly on a row boundary, pre is 65535 and the start is 65529.
    value = wrapAdd(av, static_cast<int32_t>((pre * step) >> 16));
}

// depth * 256 with its step ((b - a) * 256 * m) >> 16, in 32-bit wrapping arithmetic.
inline void edgeDepth256(int32_t av, int32_t bv, uint32_t m, int64_t pre, int32_t bias,
                         int32_t& value, int32_t& step) {
    // The shift is done unsigned and drops the top 8 bits, so depths that differ by 2^23 or more
    // wrap.
    const int32_t delta = static_cast<int32_t>(static_cast<uint32_t>(wrapSub(bv, av)) << 8);
    step = static_cast<int32_t>((int64_t{delta} * int64_t{m}) >> 16);
    const int32_t start = static_cast<int32_t>(static_cast<uint32_t>(av) << 8);
    value = wrapSub(wrapAdd(start, static_cast<int32_t>((pre * step) >> 16)), bias);
}

// Builds the edge table of the n vertices; false when fewer than two edges are left.
bool buildEdges(const SVertex48* v, int n, EEdges kind, bool greenBlue) {
    gEdgeCount = 0;
    gMinTop = INT32_MAX;
    gMaxBottom = INT32_MIN;
    for (int i = 0; i < n; ++i) {
        const SVertex48* a = &v[i];
        const SVertex48* b = &v[i + 1 == n ? 0 : i + 1];
        // Such a side covers no row. Skipping it also guarantees that dy below is not zero.
        if ((a->screenY >> 16) == (b->screenY >> 16)) continue;   // horizontal
        // Orders the ends downwards, so that top < bottom and each step runs towards larger rows.
        if (b->screenY < a->screenY) std::swap(a, b);
        SEdge& e = gEdges[gEdgeCount++];
        // Attributes the chosen kind does not build stay 0 with step 0, which lets stepEdge
        // advance them without knowing the kind.
        std::memset(&e, 0, sizeof e);
        e.top = a->screenY >> 16;
        e.bottom = b->screenY >> 16;
        gMinTop = std::min(gMinTop, e.top);
        gMaxBottom = std::max(gMaxBottom, e.bottom);
        const uint32_t dy = static_cast<uint32_t>(b->screenY) - static_cast<uint32_t>(a->screenY);
        // A dy of 0xFFFF or less that still crosses a row boundary covers exactly one row, so no
        // step is needed and m = 0 keeps the upper vertex's values. For larger dy, m is at most
        // 65535, which keeps the 64-bit products and the 32-bit step in range.
        const uint32_t m = dy > 0xFFFF ? 0xFFFFFFFFu / dy : 0;
        // Distance from the upper vertex to the sample point: a y fraction of 0x8000 gives 0x7FFF,
        // about half a step.
        const int64_t pre = 0xFFFF - (a->screenY & 0xFFFF);
        edgeValue(a->screenX, b->screenX, m, pre, e.x, e.xStep);
        switch (kind) {
        case EEdges::eFull:
            edgeValue(a->shade, b->shade, m, pre, e.shade, e.shadeStep);
            edgeValue(a->u, b->u, m, pre, e.u, e.uStep);
            edgeValue(a->v, b->v, m, pre, e.v, e.vStep);
            edgeValue(a->z, b->z, m, pre, e.depth, e.depthStep);
            edgeValue(a->fog, b->fog, m, pre, e.alpha, e.alphaStep);
            if (greenBlue) {
                edgeValue(a->lightGreen, b->lightGreen, m, pre, e.green, e.greenStep);
                edgeValue(a->lightBlue, b->lightBlue, m, pre, e.blue, e.blueStep);
            }
            break;
        case EEdges::eFlat:
            // The bias shifts only the start value, so the whole edge moves by the same amount and
            // its slope is unchanged.
            edgeDepth256(a->z, b->z, m, pre, gRaster.flatDepthBias, e.depth, e.depthStep);
            break;
        case EEdges::eShadeDepth:
            edgeValue(a->shade, b->shade, m, pre, e.shade, e.shadeStep);
            edgeDepth256(a->z, b->z, m, pre, 0, e.depth, e.depthStep);
            break;
        }
    }
    // A polygon lying within a single pixel row leaves no edges and ends here.
    return gEdgeCount >= 2;
}

inline void stepEdge(SEdge& e, bool greenBlue) {
    e.x = wrapAdd(e.x, e.xStep);
    e.shade = wrapAdd(e.shade, e.shadeStep);
    e.u = wrapAdd(e.u, e.uStep);
    e.v = wrapAdd(e.v, e.vStep);
    e.depth = wrapAdd(e.depth, e.depthStep);
    e.alpha = wrapAdd(e.alpha, e.alphaStep);
    if (greenBlue) {
        e.green = wrapAdd(e.green, e.greenStep);
        e.blue = wrapAdd(e.blue, e.blueStep);
    }
}

// Takes a triangle with corner rows 0, 5 and 10 through three edges: 0-5 and 0-10 start the walk,
// 5-10 replaces 0-5 at row 5, and at row 10 no edge begins, so the walk ends after row 9.
void walkEdges(SpanFunc span, EStop stop) {
    SEdge* left = findEdgeStartingAt(gMinTop, nullptr);
    if (left == nullptr) return;
    // Passing left keeps the same edge from being found twice. The names say nothing about
    // position, since the pair comes in table order and not by x.
    SEdge* right = findEdgeStartingAt(gMinTop, left);
    if (right == nullptr) return;
    const bool greenBlue = (gRaster.modeWord & MODE_RGB_LIGHT) != 0;
    // Cleared per polygon, so that an abort raised during an earlier one does not stop this one.
    if (stop == EStop::eAbort) gRaster.spanAbortFlag = 0;
    for (int32_t row = gMinTop;; ++row) {
        if (stop == EStop::eRowLimit && row >= gRowLimit) return;
        // Tested before drawing because bottom is exclusive; the successor must start on this very
        // row.
        if (row == left->bottom) {
            left->top = -1;
            left = findEdgeStartingAt(row, right);
            if (left == nullptr) return;
        }
        if (row == right->bottom) {
            right->top = -1;
            right = findEdgeStartingAt(row, left);
            if (right == nullptr) return;
        }
        // Drawn before stepping, since a start value already belongs to the edge's first row.
        span(row, left, right);
        // The row whose span routine raised the flag has already been handled; only later rows are
        // dropped.
        if (stop == EStop::eAbort && gRaster.spanAbortFlag) return;
        stepEdge(*left, greenBlue);
        stepEdge(*right, greenBlue);
    }
}

// The common converter over n vertex records (prepared in place). pool: the pool vertices the
// records were copied from (for the driver's second polygon call), or null.
void convert(SVertex48* v, int n, const SConverter& c, SpanFunc span,
             const SVertex48* const* pool) {
    // Protects gEdges, which has MAX_SCAN_VERTICES slots.
    if (n < 3 || n > MAX_SCAN_VERTICES) return;
    // Comes before the winding test, which reads the screen coordinates written here. A record
    // that cannot be projected drops the whole polygon.
    if (c.project != EProject::eNone && (c.project == EProject::eAlways || gRaster.clippingFlag)) {
        const bool reciprocal =
            c.project != EProject::eWhenClippingFlat || gRaster.vertexFormat != 0;
        for (int i = 0; i < n; ++i)
            if ((static_cast<uint32_t>(v[i].screenX) & OUTCODE_OUTSIDE) != 0 &&
                !projectRecord(v[i], reciprocal))
                return;
    }
    if (!passesWinding(v, n, c.winding)) return;
    // The driver gets the records before depth preparation, with z, u and v still in their
    // incoming form. Shadow mode stays on the software path even with a driver active.
    if (c.driver != EDriver::eNone && gRendererActive && !gRaster.shadowModeFlag) {
        // A six-vertex polygon adds 4 with driverCountsAll and 1 without it.
        gPolygonsDrawn += c.driverCountsAll ? uint32_t(n - 2) : 1;
        if (c.driver == EDriver::ePolygon)
            rendererDrawPolygon(v, n, gRaster.modeWord);
        else
            rendererDrawPolygon2(pool, n, gRaster.modeWord);
        return;
    }
    // Counted before the edges are built, so a polygon that yields no spans still counts.
    ++gPolygonsDrawn;
    prepareDepth(v, n, c.depth);
    const bool greenBlue = c.alwaysGreenBlue || (gRaster.modeWord & MODE_RGB_LIGHT) != 0;
    if (!buildEdges(v, n, c.edges, greenBlue)) return;
    if (span == nullptr) return;
    walkEdges(span, c.stop);
}

// Copies the pool vertices of the indices; false for a count or an index out of range.
bool copyIndexed(const int32_t* indices, int n, const SVertex48** pool) {
    // Checked before the loop, because both destination arrays hold MAX_SCAN_VERTICES entries.
    if (n < 3 || n > MAX_SCAN_VERTICES) return false;
    for (int i = 0; i < n; ++i) {
        if (indices[i] < 0 || indices[i] >= GLOBAL_VERTEX_COUNT) return false;
        pool[i] = &gVertexPool[indices[i]];
        gIndexedCopy[i] = *pool[i];
    }
    return true;
}

// Depth preparation changes only the copies, while pool still points at the unmodified originals.
// That pointer array lives on this stack frame and is valid only during the call.
void convertIndexed(const int32_t* indices, int n, const SConverter& c) {
    const SVertex48* pool[MAX_SCAN_VERTICES];
    if (!copyIndexed(indices, n, pool)) return;
    convert(gIndexedCopy, n, c, gRaster.spanRoutine, pool);
}

constexpr SConverter CLIPPED{EProject::eWhenClipping, EWinding::eFan, EDriver::ePolygon, true,
                             EDepth::eByFormat, EEdges::eFull, false, EStop::eRowLimit};
constexpr SConverter CLIPPED_RGB{EProject::eWhenClipping, EWinding::eFan, EDriver::ePolygon,
                                 true, EDepth::eByFormat, EEdges::eFull, true,
                                 EStop::eLastEdge};
constexpr SConverter INDEXED{EProject::eNone, EWinding::eConsecutive, EDriver::ePolygon2, true,
                             EDepth::eFormat1OnTheFly, EEdges::eFull, false, EStop::eRowLimit};
constexpr SConverter INDEXED_RGB{EProject::eNone, EWinding::eConsecutive, EDriver::ePolygon2,
                                 true, EDepth::eByFormat, EEdges::eFull, true,
                                 EStop::eLastEdge};
// Depth here depends on the shadow flag and not on the vertex format.
constexpr SConverter TEXTURED{EProject::eNone, EWinding::eFirst, EDriver::ePolygon2, false,
                              EDepth::eReciprocalOrPlain, EEdges::eFull, false, EStop::eAbort};
constexpr SConverter FLAT{EProject::eNone, EWinding::eFirst, EDriver::ePolygon2, false,
                          EDepth::eFlatFormats, EEdges::eFlat, false, EStop::eAbort};
constexpr SConverter CLIPPED_FLAT{EProject::eWhenClippingFlat, EWinding::eFirst,
                                  EDriver::ePolygon, false, EDepth::eFlatFormats, EEdges::eFlat,
                                  false, EStop::eAbort};
// Without a driver path, the given span routine handles the polygon even while the hardware
// renderer is active.
constexpr SConverter WITH_SPAN{EProject::eAlways, EWinding::eFirst, EDriver::eNone, false,
                               EDepth::eByFormat, EEdges::eShadeDepth, false, EStop::eLastEdge};

} // namespace

void setScreenCullingState(int32_t state) { gRaster.screenCullingState = state; }

// Takes effect from the next row tested. With a limit of 100 the last row walked is 99, and a
// polygon whose top row is 100 or more draws nothing.
void setScanRowLimit(int32_t row) { gRowLimit = row; }
void resetScanRowLimit() { gRowLimit = DEFAULT_SCAN_ROW_LIMIT; }
int32_t scanRowLimit() { return gRowLimit; }

// Compares the two halves of a cross product in 64 bits, as 32-bit differences can multiply to
// 2^62. For a (0,0), b (10,0), c (10,10) the sides are 100 and 0, so state 1 accepts and the other
// states reject.
int isClockwise(const SVertex48& a, const SVertex48& b, const SVertex48& c) {
    const int64_t d1x = wrapSub(b.screenX, a.screenX), d1y = wrapSub(b.screenY, a.screenY);
    const int64_t d2x = wrapSub(c.screenX, b.screenX), d2y = wrapSub(c.screenY, b.screenY);
    const int64_t lhs = d1x * d2y, rhs = d1y * d2x;
    return gRaster.screenCullingState == 1 ? lhs > rhs : lhs < rhs;
}

// Corners lie FACE_TEX_STRIDE words apart from FACE_CORNERS on. The indices are used unchecked, so
// the caller must keep them inside the pool.
int isFaceClockwise(const int32_t* face) {
    const int32_t* corners = face + FACE_CORNERS;
    return isClockwise(gVertexPool[corners[0]], gVertexPool[corners[FACE_TEX_STRIDE]],
                       gVertexPool[corners[2 * FACE_TEX_STRIDE]]);
}

int isTriangleClockwise(const uint16_t* triangle) {
    return isClockwise(gVertexPool[triangle[0]], gVertexPool[triangle[1]],
                       gVertexPool[triangle[2]]);
}

// Ties go to the edge built first, that is, by vertex order. The pointer refers into the shared
// table and loses its meaning once the next polygon is built.
SEdge* findEdgeStartingAt(int32_t row, const SEdge* other) {
    for (int i = 0; i < gEdgeCount; ++i)
        if (gEdges[i].top == row && &gEdges[i] != other) return &gEdges[i];
    return nullptr;
}

// Without the reverse flag, z = 10 becomes 0x7FFFFFFF and z = 16 takes invZ; a negative z counts
// as large in the unsigned comparison and takes invZ too.
void prepVertexDepth(SVertex48* v, int n) {
    for (int i = 0; i < n; ++i) {
        if (gRaster.reverseDepthFlag)
            v[i].z = v[i].z == 0 ? 0x7FFFFFFF : wrapSub(0x7FFFFFFF, v[i].z);
        else
            v[i].z = static_cast<uint32_t>(v[i].z) > 15 ? v[i].invZ : 0x7FFFFFFF;
    }
}

void prepPerspectiveNearest(SVertex48* v, int n) {
    if (n <= 0) return;
    // The minimum is found over all vertices before any z is overwritten, so each one is scaled by
    // the same value.
    int32_t zmin = v[0].z;
    for (int i = 1; i < n; ++i) zmin = std::min(zmin, v[i].z);
    for (int i = 0; i < n; ++i) {
        const int64_t z = v[i].z;
        if (z == 0) continue;
        v[i].u = static_cast<int32_t>(int64_t{v[i].u} * zmin / z);
        v[i].v = static_cast<int32_t>(int64_t{v[i].v} * zmin / z);
        // Widened before the shift, as zmin of 128 or more would overflow 32 bits. With depths 100
        // and 200 the nearer vertex gets 2^24 and the other 2^23, and a u of 80 at the farther one
        // becomes 40.
        v[i].z = static_cast<int32_t>((int64_t{zmin} << 24) / z);
    }
}

void prepPerspective16(SVertex48* v, int n) {
    for (int i = 0; i < n; ++i) {
        // Above 256 the divisor is at least 16, so it cannot be zero. For z = 4096 it is 256 and w
        // is 8388607; a u of 0x10000 then becomes 32767.
        const int32_t w = v[i].z <= 256 ? 0x7FFFFFFF : 0x7FFFFFFF / (v[i].z >> 4);
        v[i].u = static_cast<int32_t>((int64_t{w} * (v[i].u >> 8)) >> 16);
        v[i].v = static_cast<int32_t>((int64_t{w} * (v[i].v >> 8)) >> 16);
        v[i].z = w;
    }
}

void loadVertexInvZ(SVertex48* vertex) {
    vertex->z = vertex->z == 0 ? 0x7FFFFFFF : vertex->invZ;
}

// The records are changed in place, so a caller that needs the original values must keep its own
// copy.
void fillClippedPolygon(SVertex48* vertices, int count) {
    convert(vertices, count, CLIPPED, gRaster.spanRoutine, nullptr);
}

void fillClippedPolygonRGB(SVertex48* vertices, int count) {
    convert(vertices, count, CLIPPED_RGB, gRaster.spanRoutine, nullptr);
}

void fillPolygonIndexed(const int32_t* indices, int count) {
    convertIndexed(indices, count, INDEXED);
}

void fillPolygonIndexedRGB(const int32_t* indices, int count) {
    convertIndexed(indices, count, INDEXED_RGB);
}

void fillPolygonTextured(const int32_t* indices, int count) {
    convertIndexed(indices, count, TEXTURED);
}

void fillPolygonFlat(const int32_t* indices, int count) { convertIndexed(indices, count, FLAT); }

void fillClippedPolygonFlat(SVertex48* vertices, int count) {
    convert(vertices, count, CLIPPED_FLAT, gRaster.spanRoutine, nullptr);
}

void fillClippedPolygonWithSpan(SVertex48* vertices, int count,
                                void (*span)(int32_t row, SEdge* left, SEdge* right)) {
    // With a null span the polygon is still counted and its edges built, but no row is walked.
    convert(vertices, count, WITH_SPAN, span, nullptr);
}
