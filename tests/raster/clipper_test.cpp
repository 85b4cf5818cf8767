// clipper_test.cpp - the three polygon clippers against the view pyramid: rejection, cutting,
// attribute interpolation, limits and fatal reports, the far plane, and a randomised run that
// checks every output vertex lies on or inside the pyramid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

#include "raster/clipper.h"
#include "raster/pipeline3d.h"
#include "raster/scanconvert.h"
#include "raster/screen.h"
#include "raster/spanfill.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

constexpr int32_t ONE = 65536;

struct SPoint {
    double x, y, z;
};

// Writes camera-space points into pool entries 0.. and marks them with their outcodes.
std::vector<int32_t> poolPolygon(const std::vector<SPoint>& points) {
    std::vector<int32_t> indices;
    for (size_t i = 0; i < points.size(); ++i) {
        SVertex48& v = gVertexPool[i];
        v = SVertex48{};
        v.x = int32_t(std::lround(points[i].x * ONE));
        v.y = int32_t(std::lround(points[i].y * ONE));
        v.z = int32_t(std::lround(points[i].z * ONE));
        v.u = int32_t(i) * 8 * ONE;
        v.v = int32_t(i) * 4 * ONE;
        v.shade = 256 + int32_t(i) * 100;
        v.fog = int32_t(i) * 1000;
        v.lightGreen = int32_t(i) * 300;
        v.lightBlue = int32_t(i) * 500;
        computeClipFlags(&v);
        indices.push_back(int32_t(i));
    }
    return indices;
}

bool onOrInside(const SVertex48& v) {
    return v.z > 0 && int64_t{v.x} <= v.z && int64_t{v.x} >= -int64_t{v.z} &&
           int64_t{v.y} <= v.z && int64_t{v.y} >= -int64_t{v.z};
}

enum EClipper { eFirst, eRGB, eSecond };
constexpr EClipper ALL_CLIPPERS[] = {eFirst, eRGB, eSecond};

// Runs one clipper; returns the output count.
int runClipper(EClipper which, const std::vector<int32_t>& indices) {
    const int n = int(indices.size());
    switch (which) {
    case eFirst: clipPolygon(n, indices.data()); break;
    case eRGB: clipPolygonRGB(n, indices.data()); break;
    case eSecond: clipPolygonFlat(n, indices.data()); break;
    }
    return gClipVertexCount;
}

class ClipperTest : public testing::Test {
protected:
    void SetUp() override {
        setWindow(0, 0, 319, 199);
        setFarClip(0);
        gRendererActiveSaved = 0;
        gRaster.modeWord = 0;
    }
    void TearDown() override { setFarClip(0); }
    int32_t gRendererActiveSaved = 0;
};

TEST_F(ClipperTest, PolygonWhollyBeyondOnePlaneGivesNoVertices) {
    const std::vector<std::vector<SPoint>> cases = {
        {{20, 0, 10}, {30, 5, 10}, {25, -5, 12}},       // beyond x = z
        {{-20, 0, 10}, {-30, 5, 10}, {-25, -5, 12}},    // beyond x = -z
        {{0, 20, 10}, {5, 30, 10}, {-5, 25, 12}},       // beyond y = z
        {{0, -20, 10}, {5, -30, 10}, {-5, -25, 12}},    // beyond y = -z
        {{1, 0, -5}, {-1, 1, -5}, {0, -1, -6}},         // behind the eye
    };
    for (EClipper which : ALL_CLIPPERS)
        for (const auto& points : cases) {
            gClipVertexCount = 99;
            EXPECT_EQ(runClipper(which, poolPolygon(points)), 0) << which;
        }
    gClipVertexCount = 99;
    EXPECT_EQ(clipPolygon(3, poolPolygon(cases[0]).data()), 1);
}

TEST_F(ClipperTest, VerticesOutsideDifferentPlanesAreClippedAndMayRemain) {
    // A large triangle around the view axis: every vertex outside, but different planes.
    const std::vector<SPoint> points = {{-40, -30, 10}, {40, -30, 10}, {0, 40, 10}};
    for (EClipper which : ALL_CLIPPERS) {
        const int n = runClipper(which, poolPolygon(points));
        EXPECT_GE(n, 3) << which;
        EXPECT_LE(n, 3 + 4) << which;  // at most one new vertex per plane
        for (int i = 0; i < n; ++i) EXPECT_TRUE(onOrInside(gClipVertices[i]));
    }
    EXPECT_EQ(clipPolygon(3, poolPolygon(points).data()), 0);
}

TEST_F(ClipperTest, WhollyInsidePolygonIsCopiedUnchanged) {
    const std::vector<SPoint> points = {{-1, -1, 10}, {1, -1, 10}, {1, 1, 10}, {-1, 1, 10}};
    for (EClipper which : ALL_CLIPPERS) {
        const std::vector<int32_t> indices = poolPolygon(points);
        ASSERT_EQ(runClipper(which, indices), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(std::memcmp(&gClipVertices[i], &gVertexPool[i], sizeof(SVertex48)), 0);
    }
}

TEST_F(ClipperTest, PassLeavingTwoVerticesDrawsNothing) {
    // Only the edge touching x = z from outside: the pass keeps nothing inside.
    const std::vector<SPoint> sliver = {{10, 0, 10}, {12, 1, 10}, {12, -1, 10}};
    for (EClipper which : ALL_CLIPPERS) EXPECT_LE(runClipper(which, poolPolygon(sliver)), 2);
    EXPECT_EQ(clipPolygon(3, poolPolygon(sliver).data()), 1);
}

TEST_F(ClipperTest, VertexOnASidePlaneIsReplacedByAnIntersectionAtTheSamePlace) {
    // Vertex 0 lies exactly on x = z; vertex 2 is outside y = z, so the polygon is clipped.
    const std::vector<SPoint> points = {{10, 0, 10}, {0, -5, 10}, {0, 20, 10}};
    const std::vector<int32_t> indices = poolPolygon(points);
    ASSERT_EQ(clipPolygon(3, indices.data()), 0);
    bool found = false;
    for (int i = 0; i < gClipVertexCount; ++i) {
        const SVertex48& v = gClipVertices[i];
        if (v.x == 10 * ONE && v.y == 0 && v.z == 10 * ONE) {
            found = true;
            EXPECT_EQ(v.screenX, -1);  // a new record, not the pool vertex
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(ClipperTest, PolygonCrossingBehindTheViewerIsCutBySidePlanesAlone) {
    // A triangle through the eye point region: one vertex behind, at the apex direction.
    const std::vector<SPoint> points = {{0, 0, -10}, {5, -2, 10}, {-5, -2, 10}};
    for (EClipper which : ALL_CLIPPERS) {
        const int n = runClipper(which, poolPolygon(points));
        ASSERT_GE(n, 3);
        for (int i = 0; i < n; ++i) {
            EXPECT_TRUE(onOrInside(gClipVertices[i])) << which << " vertex " << i;
            EXPECT_GE(gClipVertices[i].z, 1);
        }
    }
    // A vertex at the apex itself is cut down to points a unit or two from the eye, none of
    // them at or behind it.
    const std::vector<SPoint> apex = {{0, 0, 0}, {5, -2, 10}, {-5, -2, 10}};
    ASSERT_EQ(clipPolygon(3, poolPolygon(apex).data()), 0);
    int nearApex = 0;
    for (int i = 0; i < gClipVertexCount; ++i) {
        EXPECT_TRUE(onOrInside(gClipVertices[i]));
        nearApex += gClipVertices[i].z <= 4;
    }
    EXPECT_GE(nearApex, 1);
}

TEST_F(ClipperTest, IntersectionsInterpolateTheirClippersAttributes) {
    // Edge from (0, 0, 10) to (20, 0, 10): crosses x = z at its middle.
    SVertex48 a{}, b{};
    a.z = b.z = 10 * ONE;
    b.x = 20 * ONE;
    a.u = 0, b.u = 100 * ONE;
    a.v = 10, b.v = 30;
    a.shade = 1000, b.shade = 2000;
    a.fog = 0, b.fog = 0x10000;
    a.lightGreen = 100, b.lightGreen = 300;
    a.lightBlue = 1000, b.lightBlue = 3000;
    SVertex48 out{};
    clipToPlaneXPos(a, b, &out);
    EXPECT_EQ(out.x, 10 * ONE);
    EXPECT_EQ(out.z, 10 * ONE);
    EXPECT_EQ(out.screenX, -1);
    EXPECT_NEAR(out.u, 50 * ONE, 2);
    EXPECT_NEAR(out.v, 20, 1);
    EXPECT_NEAR(out.shade, 1500, 1);
    EXPECT_NEAR(out.fog, 0x8000, 1);
    EXPECT_EQ(out.lightGreen, 0);  // not in the first family
    clipToPlaneXPosRGB(a, b, &out);
    EXPECT_NEAR(out.lightGreen, 200, 1);
    EXPECT_NEAR(out.lightBlue, 2000, 1);
    gRaster.modeWord = 0;
    clipToPlaneXPosFlat(a, b, &out);
    EXPECT_EQ(out.shade, 0);
    EXPECT_EQ(out.u, 0);
    gRaster.modeWord = MODE_GOURAUD;
    clipToPlaneXPosFlat(a, b, &out);
    EXPECT_NEAR(out.shade, 1500, 1);
    // The outside end may be the record written (the 3D line clips in place).
    SVertex48 c = b;
    clipToPlaneXPos(a, c, &c);
    EXPECT_EQ(c.x, 10 * ONE);
    EXPECT_NEAR(c.u, 50 * ONE, 2);
    // Each plane sets its own coordinate.
    SVertex48 d{};
    d.z = 10 * ONE;
    d.x = -20 * ONE;
    clipToPlaneXNeg(a, d, &out);
    EXPECT_EQ(out.x, -out.z);
    d.x = 0, d.y = 20 * ONE;
    clipToPlaneYPos(a, d, &out);
    EXPECT_EQ(out.y, out.z);
    d.y = -20 * ONE;
    clipToPlaneYNeg(a, d, &out);
    EXPECT_EQ(out.y, -out.z);
}

TEST_F(ClipperTest, LargeInputsAreLimited) {
    // A 16-gon crossing x = z is accepted; 17 vertices are too many for the RGB and second
    // clippers (nothing drawn) and fatal in the first.
    auto ring = [](int n) {
        std::vector<SPoint> points;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            points.push_back({8 + 6 * std::cos(a), 6 * std::sin(a), 10});
        }
        return points;
    };
    for (EClipper which : ALL_CLIPPERS) EXPECT_GE(runClipper(which, poolPolygon(ring(16))), 3);
    EXPECT_EQ(runClipper(eRGB, poolPolygon(ring(17))), 0);
    EXPECT_EQ(runClipper(eSecond, poolPolygon(ring(17))), 0);
    EXPECT_EQ(clipPolygonRGB(17, poolPolygon(ring(17)).data()), 1);
}

TEST_F(ClipperTest, FarPlaneCutsOnlyWhenSet) {
    const std::vector<SPoint> deep = {{-1, -1, 10}, {1, -1, 10}, {0, 1, 1000}, {-600, 0, 500}};
    const int before = runClipper(eFirst, poolPolygon(deep));
    std::vector<SVertex48> unclipped(gClipVertices, gClipVertices + before);
    EXPECT_EQ(getFarClip(), INT32_MAX);
    setFarClip(100 * ONE);
    EXPECT_EQ(getFarClip(), 100 * ONE);
    const int after = runClipper(eFirst, poolPolygon(deep));
    ASSERT_GE(after, 3);
    for (int i = 0; i < after; ++i) {
        EXPECT_LE(gClipVertices[i].z, 100 * ONE);
        EXPECT_TRUE(onOrInside(gClipVertices[i]));
    }
    setFarClip(0);
    EXPECT_EQ(runClipper(eFirst, poolPolygon(deep)), before);
    for (int i = 0; i < before; ++i)
        EXPECT_EQ(std::memcmp(&gClipVertices[i], &unclipped[size_t(i)], sizeof(SVertex48)), 0);
}

// The clipping entry points fill what survives (recording the rows the span routine gets).
std::vector<int32_t> gRows;
void recordRow(int32_t row, SEdge*, SEdge*) { gRows.push_back(row); }

TEST_F(ClipperTest, ClipAndFillHandsTheClippedPolygonToTheConverters) {
    gRaster.spanRoutine = recordRow;
    gRaster.vertexFormat = 0;
    setScreenCullingState(0);
    gRaster.clippingFlag = 1;
    const std::vector<SPoint> points = {{-40, -30, 10}, {40, -30, 10}, {0, 40, 10}};
    for (int z = 0; z < 2; ++z) {
        gRows.clear();
        std::vector<int32_t> indices = poolPolygon(points);
        if (z == 0)
            clipAndFillPolygon(3, indices.data());
        else
            clipAndFillPolygonZ(3, indices.data());
        ASSERT_FALSE(gRows.empty());
        for (int32_t row : gRows) {
            EXPECT_GE(row, 0);
            EXPECT_LT(row, 200);
        }
    }
    // Wholly rejected: nothing reaches the span routine.
    gRows.clear();
    const std::vector<SPoint> beyond = {{20, 0, 10}, {30, 5, 10}, {25, -5, 12}};
    clipAndFillPolygon(3, poolPolygon(beyond).data());
    EXPECT_TRUE(gRows.empty());
    gRaster.spanRoutine = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Randomised polygons
// ---------------------------------------------------------------------------------------------

// The program's own 32-bit generator, seeded per test so every run sees the same polygons.
struct SRandom {
    uint32_t state;
    double next() {  // 0 .. 1
        state = state * 1103515245u + 12345u;
        return double((state >> 8) & 0xFFFFFF) / double(0x1000000);
    }
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }
};

// A planar polygon of n vertices around a random centre written into pool entries 0..n-1:
// convex (sorted angles on an ellipse) or not (random angles and radii). Returns whether a
// vertex lies strictly inside the view.
bool randomPolygon(SRandom& r, int n, bool convex) {
    const SPoint c = {r.range(-60, 60), r.range(-60, 60), r.range(-40, 80)};
    const SPoint e1 = {r.range(-1, 1), r.range(-1, 1), r.range(-1, 1)};
    const SPoint e2 = {r.range(-1, 1), r.range(-1, 1), r.range(-1, 1)};
    const double s1 = r.range(1, 120), s2 = r.range(1, 120);
    double angles[16];
    for (int i = 0; i < n; ++i) angles[i] = r.range(0, 2 * M_PI);
    if (convex) std::sort(angles, angles + n);
    bool anyInside = false;
    for (int i = 0; i < n; ++i) {
        const double radius = convex ? 1.0 : r.range(0.05, 1.0);
        const double a = std::cos(angles[i]) * s1 * radius;
        const double b = std::sin(angles[i]) * s2 * radius;
        SVertex48& v = gVertexPool[i];
        v = SVertex48{};
        v.x = int32_t((c.x + a * e1.x + b * e2.x) * ONE);
        v.y = int32_t((c.y + a * e1.y + b * e2.y) * ONE);
        v.z = int32_t((c.z + a * e1.z + b * e2.z) * ONE);
        v.u = i * ONE;
        v.shade = 256 + i;
        computeClipFlags(&v);
        anyInside |= !isOffScreen(v);
    }
    return anyInside;
}

TEST_F(ClipperTest, RandomPolygonsStayInsideTheirArraysAndThePyramid) {
    SRandom r{12345};
    const int32_t indices[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    int clipped = 0;
    for (int k = 0; k < 100000; ++k) {
        const bool convex = (k & 1) == 0;
        const int n = 3 + int(r.next() * 14);
        const bool anyInside = randomPolygon(r, n, convex);
        for (EClipper which : ALL_CLIPPERS) {
            if (which == eFirst && !convex) continue;
            int out = 0;
            switch (which) {
            case eFirst: clipPolygon(n, indices); break;
            case eRGB: clipPolygonRGB(n, indices); break;
            case eSecond: clipPolygonFlat(n, indices); break;
            }
            out = gClipVertexCount;
            ASSERT_GE(out, 0);
            ASSERT_LE(out, CLIP_OUTPUT_SIZE);
            if (out >= 3) {
                ++clipped;
                for (int i = 0; i < out; ++i)
                    ASSERT_TRUE(onOrInside(gClipVertices[i]))
                        << "polygon " << k << " clipper " << which << " vertex " << i;
            } else if (anyInside) {
                // A vertex strictly inside survives every pass: only the record limit of
                // the copying clippers can leave nothing.
                ASSERT_NE(which, eFirst);
                ASSERT_FALSE(convex);
            }
        }
    }
    EXPECT_GT(clipped, 10000);
}

// ---------------------------------------------------------------------------------------------
// Fatal reports of the first clipper
// ---------------------------------------------------------------------------------------------

TEST_F(ClipperTest, FirstClipperStopsOnTooManyVerticesAndOnAnEmptyPool) {
    std::vector<SPoint> seventeen;
    for (int i = 0; i < 17; ++i) seventeen.push_back({double(i % 5) - 2, double(i % 3) - 1, 10});
    seventeen[3] = {50, 0, 10};  // one vertex outside the view
    const std::vector<int32_t> indices = poolPolygon(seventeen);
    EXPECT_EXIT(clipPolygon(17, indices.data()), testing::ExitedWithCode(1),
                "Too many poly verticies : 17");
    // A zigzag across x = z: every edge crosses, which needs 16 new vertices in one pass.
    std::vector<SPoint> zigzag;
    for (int i = 0; i < 16; ++i) zigzag.push_back({i % 2 ? 15.0 : 5.0, double(i) - 8, 10});
    const std::vector<int32_t> zig = poolPolygon(zigzag);
    EXPECT_EXIT(clipPolygon(16, zig.data()), testing::ExitedWithCode(1),
                "Ran out of clipped verts!");
    EXPECT_LE(runClipper(eRGB, zig), CLIP_OUTPUT_SIZE);
    EXPECT_LE(runClipper(eSecond, zig), CLIP_OUTPUT_SIZE);
}

TEST_F(ClipperTest, CopyingClippersDropAPolygonThatWouldOverflowTheirArrays) {
    // A 16-vertex self-crossing outline whose passes would need 23, 30, 37 and 44 records.
    const std::vector<SPoint> tangle = {
        {102.8, -112.3, 10}, {-69.4, 57.8, 10},  {22.7, -4.4, 10},   {-64.2, -30.5, 10},
        {206.3, 137.1, 10},  {-34.4, -21.0, 10}, {209.0, 69.7, 10},  {-7.8, 9.1, 10},
        {-62.3, -229.0, 10}, {38.1, 85.6, 10},   {-64.3, -115.9, 10}, {147.5, 226.9, 10},
        {-70.8, -94.5, 10},  {15.0, 19.6, 10},   {-43.5, -176.2, 10}, {-3.9, 21.2, 10}};
    const std::vector<int32_t> indices = poolPolygon(tangle);
    EXPECT_EQ(runClipper(eRGB, indices), 0);
    EXPECT_EQ(clipPolygonRGB(16, indices.data()), 1);
    EXPECT_EQ(runClipper(eSecond, indices), 0);
}

} // namespace
