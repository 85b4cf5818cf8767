// scanconvert_test.cpp - the scan converters with a recording span routine that applies the
// span contract (edges ordered by x, pixels xl .. xr - 1): coverage of shared edges, the row
// sampling rule, winding tests, depth preparation, row limit, abort flag and edge values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "raster/pipeline3d.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "tests/support/rasterstate.h"
#include "tests/support/testhome.h"

// Draws polygons through the scan converters into a count per pixel instead of a picture. The
// fixture installs recordSpan as the span routine; a converter calls it once per row with two edge
// records, and it stores the row, copies of both edges and the covered pixels in globals that the
// tests compare. Those globals carry over from one draw to the next, so a test calls clear()
// before a shape whose result it wants to see alone. Vertices mostly come from at(), already
// projected, and go in directly through fill() or by index through gVertexPool.
GRIM_TEST_PROGRAM_FOLDER();

namespace {

// 1.0 in 16.16 fixed point, the unit of screen positions, depths and texture coordinates below.
constexpr int32_t ONE = 65536;
constexpr int W = 64, H = 48;

// Coverage counts of the recording span routine, and the edges it saw at each row.
std::vector<int> gCoverage;
std::vector<int32_t> gRows;
std::vector<SEdge> gLeftEdges, gRightEdges;
// The count is taken from gRows, so clear() restarts it without changing this limit.
int gAbortAfter = -1;   // set the abort flag after this many spans (-1: never)

void recordSpan(int32_t row, SEdge* a, SEdge* b) {
    SEdge* left = a;
    SEdge* right = b;
    // The two edges may arrive in either order. The comparison is unsigned, so a negative x sorts
    // as the largest value and becomes the right edge.
    if (uint32_t(left->x) > uint32_t(right->x)) std::swap(left, right);
    gRows.push_back(row);
    gLeftEdges.push_back(*left);
    gRightEdges.push_back(*right);
    const int xl = left->x >> 16, xr = right->x >> 16;
    for (int x = xl; x < xr; ++x) {
        // ASSERT_TRUE returns from this function on failure, so a pixel outside the frame is
        // reported before it can index gCoverage out of bounds.
        ASSERT_TRUE(row >= 0 && row < H && x >= 0 && x < W) << x << "," << row;
        ++gCoverage[size_t(row) * W + x];
    }
    if (gAbortAfter >= 0 && int(gRows.size()) >= gAbortAfter) gRaster.spanAbortFlag = 1;
}

// A record projected at screen position (x, y) in pixels.
SVertex48 at(double x, double y, int32_t z = 10 * ONE) {
    // Camera x and y stay 0. The positions go straight into screenX and screenY, and a
    // non-negative screenX keeps the converter from projecting the record again, which it does for
    // records marked with -1.
    SVertex48 v{};
    v.screenX = int32_t(std::lround(x * ONE));
    v.screenY = int32_t(std::lround(y * ONE));
    v.z = z;
    // Integer division truncates: for the default z of 10 * 65536 this gives 3276.
    v.invZ = 0x7FFFFFFF / z;
    return v;
}

class ScanConvertTest : public testing::Test {
protected:
    void SetUp() override {
        rastertest::resetRasterState();
        setWindow(0, 0, W - 1, H - 1);
        gRaster.spanRoutine = recordSpan;
        // A global outlives the test that set it, so a limit left by an earlier test would cut
        // this one's walk short.
        gAbortAfter = -1;
        clear();
    }
    void TearDown() override { rastertest::resetRasterState(); }
    static void clear() {
        gCoverage.assign(W * H, 0);
        gRows.clear();
        gLeftEdges.clear();
        gRightEdges.clear();
    }
    // The vector is taken by value, so what the converter writes into the records stays in the
    // copy and the caller's vertices can be drawn again.
    static void fill(std::vector<SVertex48> v) { fillClippedPolygon(v.data(), int(v.size())); }
    static int covered() {
        int n = 0;
        for (int c : gCoverage) n += c != 0;
        return n;
    }
};

// A converter walks from the whole row of the top vertex up to, but not including, the whole row
// of the bottom one. Here both ends truncate to the same row, 5 to 5 and 7 to 7, which leaves no
// row to draw.
TEST_F(ScanConvertTest, OneRowTriangleDrawsNothing) {
    fill({at(3, 5.1), at(30, 5.5), at(12, 5.9)});
    fill({at(3, 7.0), at(30, 7.0), at(12, 7.99)});
    EXPECT_TRUE(gRows.empty());
    EXPECT_EQ(covered(), 0);
}

TEST_F(ScanConvertTest, TrianglesSharingEdgesCoverEveryPixelExactlyOnce) {
    // A convex octagon with fractional corners, as one polygon and as two fans.
    std::vector<SVertex48> ring;
    // The corners lie at x 4 to 59 and y 3 to 44, inside the 64 x 48 frame, and the octagon's area
    // is about 1556 pixels, well above the 1000 asked for below.
    for (int i = 0; i < 8; ++i) {
        const double a = 2 * M_PI * i / 8 + 0.3;
        ring.push_back(at(31.37 + 27.1 * std::cos(a), 23.61 + 20.3 * std::sin(a)));
    }
    fill(ring);
    const std::vector<int> whole = gCoverage;
    ASSERT_GT(covered(), 1000);
    // A count of 2 would mean that two spans of one polygon overlap.
    for (int c : whole) ASSERT_LE(c, 1);

    // Fan from vertex 0.
    clear();
    for (int i = 1; i + 1 < 8; ++i) fill({ring[0], ring[size_t(i)], ring[size_t(i) + 1]});
    // Comparing counts rather than covered or not catches both faults at a shared edge: a gap
    // gives 0 and a double hit gives 2 where the whole polygon gave 1.
    EXPECT_EQ(gCoverage, whole);

    // Fan from an inner point, through the indexed converter.
    clear();
    gVertexPool[0] = at(29.93, 25.02);
    for (int i = 0; i < 8; ++i) gVertexPool[1 + i] = ring[size_t(i)];
    // The inner point sits at pool index 0 and the ring at 1 to 8. The modulo closes the fan: for
    // i = 7 the third corner is 1 + 8 % 8 = 1, the first ring vertex.
    for (int i = 0; i < 8; ++i) {
        const int32_t tri[3] = {0, 1 + i, 1 + (i + 1) % 8};
        fillPolygonIndexed(tri, 3);
    }
    EXPECT_EQ(gCoverage, whole);
}

TEST_F(ScanConvertTest, RowsAreSampledJustAboveTheirLowerBoundary) {
    // Top vertex exactly on row 5 starts there; the bottom vertex exactly on row 10 is not
    // covered at row 10.
    fill({at(10, 5.0), at(20, 10.0), at(2, 10.0)});
    ASSERT_FALSE(gRows.empty());
    EXPECT_EQ(gRows.front(), 5);
    EXPECT_EQ(gRows.back(), 9);
    // An edge less than a pixel tall but crossing a row boundary covers one row at its top x.
    clear();
    fill({at(10.5, 5.5), at(20, 6.2), at(30.5, 5.5)});
    ASSERT_EQ(gRows, std::vector<int32_t>{5});
    // The edge spans 0.7 of a pixel, too little to derive a slope per row, so x stays at its top
    // value: 10.5 gives column 10 as the first and 30.5 gives 30 as the exclusive end.
    EXPECT_EQ(gLeftEdges[0].xStep, 0);
    for (int x = 0; x < W; ++x) EXPECT_EQ(gCoverage[5 * W + x], x >= 10 && x < 30 ? 1 : 0) << x;
}

TEST_F(ScanConvertTest, EdgeValuesStartAtTheSamplePointWithPerRowSteps) {
    SVertex48 a = at(3.25, 2.5), b = at(13.25, 12.5), c = at(3.25, 12.5);
    a.shade = c.shade = 1000, b.shade = 1000 + 640;
    a.u = c.u = 0, b.u = 10 * ONE;
    fill({a, b, c});
    ASSERT_EQ(gRows.size(), 10u);
    EXPECT_EQ(gRows.front(), 2);
    // Left: the vertical edge c-a. Right: a-b, 10 rows tall: m = 0xFFFFFFFF / (10 << 16) =
    // 6553; steps (delta * m) >> 16; starts a + (0x7FFF * step) >> 16 (sampled at y = 2.99998).
    EXPECT_EQ(gLeftEdges[0].x, 3 * ONE + ONE / 4);
    EXPECT_EQ(gLeftEdges[0].xStep, 0);
    const SEdge& right = gRightEdges[0];
    EXPECT_EQ(right.top, 2);
    EXPECT_EQ(right.bottom, 12);
    EXPECT_EQ(right.xStep, 65530);
    EXPECT_EQ(right.x, 212992 + 32764);
    EXPECT_EQ(right.shadeStep, 63);
    EXPECT_EQ(right.shade, 1031);
    EXPECT_EQ(right.uStep, 65530);
    EXPECT_EQ(right.u, 32764);
    // Later rows come from repeated addition of the truncated step, so its rounding error grows
    // with the row. After 9 steps x is 835526, and 835526 >> 16 = 12 is the exclusive end on row
    // 11.
    EXPECT_EQ(gRightEdges[9].x, 212992 + 32764 + 9 * 65530);
    EXPECT_EQ(gRightEdges[9].shade, 1031 + 9 * 63);
    // Row 2 covers columns 3 .. (245756 >> 16) - 1 = 2: nothing; row 11 columns 3 .. 11.
    for (int x = 0; x < W; ++x) EXPECT_EQ(gCoverage[11 * W + x], x >= 3 && x < 12 ? 1 : 0);
}

TEST_F(ScanConvertTest, WindingTestFollowsTheStateAndRejectsDegenerateTriangles) {
    const std::vector<SVertex48> clockwise = {at(5, 5), at(25, 5), at(15, 20)};
    const std::vector<SVertex48> other = {at(5, 5), at(15, 20), at(25, 5)};
    // The corners lie on one line: both sides from the first corner to the next are (10, 0.5), so
    // the cross product is 0 and there is no winding.
    const std::vector<SVertex48> flat = {at(5, 5), at(15, 5.5), at(25, 6)};
    int accepted[3][3];
    for (int state = 0; state < 3; ++state) {
        setScreenCullingState(state);
        const std::vector<SVertex48>* shapes[3] = {&clockwise, &other, &flat};
        for (int s = 0; s < 3; ++s) {
            const uint32_t before = gPolygonsDrawn;
            fill(*shapes[s]);
            // gPolygonsDrawn is a running total that is not reset between shapes, so acceptance is
            // read as its difference around one fill.
            accepted[state][s] = int(gPolygonsDrawn - before);
        }
    }
    EXPECT_EQ(accepted[0][0] + accepted[0][1] + accepted[0][2], 3);  // off: everything
    // One of the two orders must pass and the other fail; which one is left open here, and the
    // check below requires state 2 to pick the opposite.
    EXPECT_EQ(accepted[1][0] + accepted[1][1], 1);
    EXPECT_EQ(accepted[2][0] + accepted[2][1], 1);
    EXPECT_NE(accepted[1][0], accepted[2][0]);                        // state 2 flips
    EXPECT_EQ(accepted[1][2] + accepted[2][2], 0);                    // degenerate: never
    // The direct tests agree.
    setScreenCullingState(1);
    EXPECT_EQ(isClockwise(clockwise[0], clockwise[1], clockwise[2]), accepted[1][0]);
    gVertexPool[40] = clockwise[0], gVertexPool[41] = clockwise[1], gVertexPool[42] = clockwise[2];
    const uint16_t tri[3] = {40, 41, 42};
    EXPECT_EQ(isTriangleClockwise(tri), accepted[1][0]);
    // The corner count sits at index 1 and the vertex indices three ints apart, at 6, 9 and 12.
    int32_t face[FACE_CORNERS + 9] = {0, 3, 0, 0, 0, 0, 40, 0, 0, 41, 0, 0, 42, 0, 0};
    EXPECT_EQ(isFaceClockwise(face), accepted[1][0]);
}

TEST_F(ScanConvertTest, IndexedWindingUsesConsecutiveTrianglesClippedUsesTheFan) {
    // Vertex 2 repeats vertex 0: every fan triangle from vertex 0 is degenerate, the
    // consecutive triangle (1, 2, 3) is not.
    gVertexPool[0] = at(10, 10), gVertexPool[1] = at(30, 10);
    gVertexPool[2] = at(10, 10), gVertexPool[3] = at(10, 30);
    for (int state : {1, 2}) {
        setScreenCullingState(state);
        // Evaluated after the state is set, so the expectation holds under the same rule the
        // converter applies to triangle (1, 2, 3).
        const bool consecutive = isClockwise(gVertexPool[1], gVertexPool[2], gVertexPool[3]);
        const int32_t quad[4] = {0, 1, 2, 3};
        uint32_t before = gPolygonsDrawn;
        fillPolygonIndexed(quad, 4);
        EXPECT_EQ(gPolygonsDrawn - before, consecutive ? 1u : 0u) << state;
        before = gPolygonsDrawn;
        fill({gVertexPool[0], gVertexPool[1], gVertexPool[2], gVertexPool[3]});
        EXPECT_EQ(gPolygonsDrawn - before, 0u) << state;
    }
}

TEST_F(ScanConvertTest, NewRecordsAreProjectedWhileClippingIsOn) {
    SVertex48 v[3] = {};
    const int32_t cam[3][3] = {{-5 * ONE, -5 * ONE, 10 * ONE}, {5 * ONE, -5 * ONE, 10 * ONE},
                               {0, 5 * ONE, 10 * ONE}};
    for (int i = 0; i < 3; ++i) {
        v[i].x = cam[i][0], v[i].y = cam[i][1], v[i].z = cam[i][2];
        // A screenX of -1 marks a record that has no screen position yet, as a vertex made by
        // clipping would have.
        v[i].screenX = -1;
    }
    fillClippedPolygon(v, 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(v[i].invZ, 0x7FFFFFFF / (10 * ONE));
        const SProjection& p = gScreen.projection;
        // The product needs 64 bits: with a scale of 31 << 16, 5 * 65536 times it is about 6.7e11.
        // For the first record the result is -5 * 31 / 10 + 32 = 16.5 pixels.
        EXPECT_EQ(v[i].screenX, int32_t(int64_t(v[i].x) * p.xScale / v[i].z + p.xCentre));
        EXPECT_EQ(v[i].screenY, int32_t(int64_t(v[i].y) * p.yScale / v[i].z + p.yCentre));
    }
    EXPECT_FALSE(gRows.empty());
}

TEST_F(ScanConvertTest, RowLimitStopsTheClippedAndIndexedConvertersOnly) {
    setScanRowLimit(8);
    EXPECT_EQ(scanRowLimit(), 8);
    fill({at(10, 2), at(30, 20), at(2, 20)});
    ASSERT_FALSE(gRows.empty());
    // The limit is exclusive: with 8 the last row drawn is 7, although the triangle reaches down
    // to row 19.
    EXPECT_EQ(gRows.back(), 7);
    clear();
    SVertex48 v[3] = {at(10, 2), at(30, 20), at(2, 20)};
    fillClippedPolygonRGB(v, 3);
    EXPECT_EQ(gRows.back(), 19);
    resetScanRowLimit();
    EXPECT_EQ(scanRowLimit(), DEFAULT_SCAN_ROW_LIMIT);
}

TEST_F(ScanConvertTest, AbortFlagStopsTheFlatAndTexturedConverters) {
    gVertexPool[0] = at(10, 2), gVertexPool[1] = at(30, 20), gVertexPool[2] = at(2, 20);
    const int32_t tri[3] = {0, 1, 2};
    gAbortAfter = 3;
    // Raised on purpose before the call. A converter that did not clear it would stop before the
    // third span.
    gRaster.spanAbortFlag = 1;  // cleared before the walk
    fillPolygonFlat(tri, 3);
    EXPECT_EQ(gRows.size(), 3u);
    clear();
    // The previous fill left the flag at 1, so reaching three rows again shows that this converter
    // clears it as well.
    fillPolygonTextured(tri, 3);
    EXPECT_EQ(gRows.size(), 3u);
    clear();
    SVertex48 v[3] = {gVertexPool[0], gVertexPool[1], gVertexPool[2]};
    fillClippedPolygonFlat(v, 3);
    EXPECT_EQ(gRows.size(), 3u);
    clear();
    fillPolygonIndexed(tri, 3);  // no abort rule
    // The flag still rises at the third span, yet all rows from 2 to 19 are drawn.
    EXPECT_EQ(gRows.size(), 18u);
}

TEST_F(ScanConvertTest, FlatConvertersCarryDepthTimes256LessTheBias) {
    gRaster.vertexFormat = 6;
    gRaster.flatDepthBias = 0x8000;
    gVertexPool[0] = at(10, 2, 1000 * ONE), gVertexPool[1] = at(30, 20, 1000 * ONE);
    gVertexPool[2] = at(2, 20, 1000 * ONE);
    const int32_t tri[3] = {0, 1, 2};
    fillPolygonFlat(tri, 3);
    ASSERT_FALSE(gLeftEdges.empty());
    const int32_t invZ = 0x7FFFFFFF / (1000 * ONE);
    // invZ truncates to 32 at this depth, so the value is 32 * 256 - 32768 = -24576: the bias may
    // push the depth below zero.
    EXPECT_EQ(gLeftEdges[0].depth, invZ * 256 - 0x8000);
    EXPECT_EQ(gLeftEdges[0].depthStep, 0);
    EXPECT_EQ(gVertexPool[0].z, 1000 * ONE);  // the pool is left as it was
    // The span-routine form: depth * 256 without bias, and the shade.
    clear();
    gVertexPool[0].shade = gVertexPool[1].shade = gVertexPool[2].shade = 300;
    SVertex48 v[3] = {gVertexPool[0], gVertexPool[1], gVertexPool[2]};
    v[0].screenX = v[1].screenX = v[2].screenX = -1;  // projected by this converter always
    v[0].x = 0, v[0].y = ONE, v[1].x = ONE, v[1].y = -ONE, v[2].x = -ONE, v[2].y = -ONE;
    for (SVertex48& r : v) r.z = 10 * ONE;
    gRaster.clippingFlag = 0;
    // The routine is passed as an argument here instead of being taken from gRaster.spanRoutine.
    // At z = 10 invZ is 3276, so the expected depth is 3276 * 256 = 838656.
    fillClippedPolygonWithSpan(v, 3, recordSpan);
    ASSERT_FALSE(gLeftEdges.empty());
    EXPECT_EQ(gLeftEdges[0].shade, 300);
    EXPECT_EQ(gLeftEdges[0].depth, (0x7FFFFFFF / (10 * ONE)) * 256);
}

TEST_F(ScanConvertTest, DepthPreparationByFormat) {
    SVertex48 v[3] = {};
    const int32_t zs[3] = {0, 10, 1000 * ONE};
    for (int i = 0; i < 3; ++i) {
        v[i].z = zs[i];
        // Distinct invZ values show which record a result came from.
        v[i].invZ = 0x1000 + i;
        v[i].u = 64 * ONE;
        v[i].v = 32 * ONE;
    }
    SVertex48 w[3];
    // The preparation overwrites z in place, so each variant starts from a fresh copy of v.
    std::memcpy(w, v, sizeof w);
    prepVertexDepth(w, 3);
    EXPECT_EQ(w[0].z, 0x7FFFFFFF);  // z <= 15
    EXPECT_EQ(w[1].z, 0x7FFFFFFF);
    EXPECT_EQ(w[2].z, 0x1002);
    gRaster.reverseDepthFlag = 1;
    std::memcpy(w, v, sizeof w);
    prepVertexDepth(w, 3);
    EXPECT_EQ(w[0].z, 0x7FFFFFFF);
    // With reversed depth the result is 0x7FFFFFFF less z itself, and z = 10 no longer falls under
    // the near limit.
    EXPECT_EQ(w[1].z, 0x7FFFFFFF - 10);
    gRaster.reverseDepthFlag = 0;

    std::memcpy(w, v, sizeof w);
    for (SVertex48& r : w) loadVertexInvZ(&r);
    EXPECT_EQ(w[0].z, 0x7FFFFFFF);
    // Unlike prepVertexDepth, this loader takes invZ for z = 10 as well.
    EXPECT_EQ(w[1].z, 0x1001);

    SVertex48 p[2] = {};
    p[0].z = 100 * ONE, p[1].z = 200 * ONE;
    p[0].u = p[1].u = 64 * ONE;
    p[0].v = p[1].v = -32 * ONE;
    prepPerspectiveNearest(p, 2);
    // The nearest record is scaled to 1 << 24 and the others by nearest / z, here 100 / 200, so
    // the second gets half the depth and half of u and v. The negative v checks that the sign
    // survives.
    EXPECT_EQ(p[0].z, 1 << 24);
    EXPECT_EQ(p[1].z, 1 << 23);
    EXPECT_EQ(p[0].u, 64 * ONE);
    EXPECT_EQ(p[1].u, 32 * ONE);
    EXPECT_EQ(p[1].v, -16 * ONE);

    SVertex48 q[2] = {};
    q[0].z = 256, q[1].z = 16 * ONE;
    q[0].u = q[1].u = 2 * ONE;
    prepPerspective16(q, 2);
    // A depth of 256 is too near and gets the largest value. For 16 * 65536 the divisor is z / 16
    // = 65536, giving 32767, and u becomes (32767 * 512) >> 16 = 255.
    EXPECT_EQ(q[0].z, 0x7FFFFFFF);
    EXPECT_EQ(q[1].z, 0x7FFFFFFF / ONE);
    EXPECT_EQ(q[1].u, int32_t((int64_t(0x7FFFFFFF / ONE) * (2 * ONE >> 8)) >> 16));
}

TEST_F(ScanConvertTest, IndexedConvertersLeaveThePoolUnchanged) {
    gRaster.vertexFormat = 5;
    for (int i = 0; i < 3; ++i) {
        gVertexPool[i] = at(10 + 10 * i, 2 + 9 * (i % 2) + 5 * (i == 2), (10 + i) * ONE);
        gVertexPool[i].u = 50 * ONE;
    }
    SVertex48 before[3];
    std::memcpy(before, gVertexPool, sizeof before);
    const int32_t tri[3] = {0, 1, 2};
    fillPolygonIndexedRGB(tri, 3);
    fillPolygonIndexed(tri, 3);
    EXPECT_FALSE(gRows.empty());
    // A byte comparison of whole records, so a change to any field fails, including z, u and v,
    // which depth preparation rewrites.
    EXPECT_EQ(std::memcmp(before, gVertexPool, sizeof before), 0);
    // Out-of-range indices and counts draw nothing.
    clear();
    // GLOBAL_VERTEX_COUNT is one past the last valid pool index. The count of 2 below is rejected
    // because a polygon needs three corners.
    const int32_t bad[3] = {0, 1, GLOBAL_VERTEX_COUNT};
    fillPolygonIndexed(bad, 3);
    fillPolygonIndexed(tri, 2);
    EXPECT_TRUE(gRows.empty());
}

} // namespace
