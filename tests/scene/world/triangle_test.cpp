// triangle_test.cpp - the triangle records of the world geometry: plane and projection axis, the
// six-plane box clip (points on a plane inside, corners that are not finite clipped to nothing),
// the overlap test, the free-standing clip utility, and the binary and text records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

#include "scene/world/boxclip.h"
#include "scene/world/triangle.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

namespace {

const CVector BOX_MIN(0, 0, 0), BOX_MAX(1, 1, 1);

void expectVector(const CVector& v, float x, float y, float z, float tolerance = 1e-6f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

bool insideBox(const CVector& p, const CVector& lo, const CVector& hi, float eps) {
    return p.x >= lo.x - eps && p.x <= hi.x + eps && p.y >= lo.y - eps && p.y <= hi.y + eps &&
           p.z >= lo.z - eps && p.z <= hi.z + eps;
}

} // namespace

TEST(TrianglePlane, NormalDistanceAndAxis) {
    struct SCase {
        CVector a, b, c;
        CVector normal;
        float distance;
        int32_t axis;
    };
    const SCase cases[] = {
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0.0f, 1},
        {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, -1, 0}, 0.0f, 1},
        {{2, 0, 0}, {2, 1, 0}, {2, 0, 1}, {-1, 0, 0}, 2.0f, 0},
        {{0, 0, 3}, {1, 0, 3}, {0, 1, 3}, {0, 0, -1}, 3.0f, 2},
        // |x| = |y|: neither is strictly largest, so the axis is 2.
        {{0, 0, 0}, {0, 0, 1}, {1, 1, 0}, {0.70710677f, -0.70710677f, 0}, 0.0f, 2},
        // Degenerate: zero normal.
        {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {0, 0, 0}, 0.0f, 2},
    };
    for (const SCase& c : cases) {
        CMorvexTriangle t;
        t.set(c.a, c.b, c.c);
        expectVector(t.normal, c.normal.x, c.normal.y, c.normal.z);
        EXPECT_NEAR(t.distance, c.distance, 1e-6f);
        EXPECT_EQ(t.axis, c.axis);
        // The cube record computes the same plane from references.
        SCubeTriangle s;
        s.set(&c.a, &c.b, &c.c);
        EXPECT_EQ(s.normal.x, t.normal.x);
        EXPECT_EQ(s.distance, t.distance);
        EXPECT_EQ(s.axis, t.axis);
    }
}

TEST(BoxClip, KeepsWholeDropsAndCutsInThePartsOrder) {
    CBoxClipper clipper;
    // A triangle lying exactly on the box's top face is kept whole.
    const CVector onFace[3] = {{0.2f, 1, 0.2f}, {0.8f, 1, 0.2f}, {0.2f, 1, 0.8f}};
    ASSERT_TRUE(clipper.clip(onFace, BOX_MIN, BOX_MAX));
    EXPECT_EQ(clipper.resultCount(), 3);
    // Entirely beyond one plane: no result.
    const CVector beyond[3] = {{2, 0, 0}, {3, 0, 0}, {2, 1, 1}};
    EXPECT_FALSE(clipper.clip(beyond, BOX_MIN, BOX_MAX));
    // A big triangle cut on every side: every corner lies in the box and on the planes it was
    // cut at the coordinate is exact.
    const CVector big[3] = {{-5, 0.5f, -5}, {5, 0.5f, -5}, {0, 0.5f, 8}};
    ASSERT_TRUE(clipper.clip(big, BOX_MIN, BOX_MAX));
    EXPECT_EQ(clipper.resultCount(), 4);
    for (int i = 0; i < clipper.resultCount(); ++i) {
        const CVector& p = clipper.result()[i];
        EXPECT_TRUE(insideBox(p, BOX_MIN, BOX_MAX, 0.0f)) << i;
        EXPECT_EQ(p.y, 0.5f);
    }
    // Touching the box at one corner only: a degenerate polygon, still an overlap.
    const CVector corner[3] = {{1, 1, 1}, {2, 1.5f, 1}, {1.5f, 2, 1.2f}};
    EXPECT_TRUE(clipper.overlaps(corner, BOX_MIN, BOX_MAX));
    ASSERT_TRUE(clipper.clip(corner, BOX_MIN, BOX_MAX));
    for (int i = 0; i < clipper.resultCount(); ++i)
        expectVector(clipper.result()[i], 1, 1, 1, 1e-6f);
    // Passing beside a corner: no overlap although no single plane rejects it.
    const CVector beside[3] = {{-0.5f, 0.5f, 2.7f}, {2.7f, 0.5f, -0.5f}, {3, 0.5f, 3}};
    EXPECT_FALSE(clipper.overlaps(beside, BOX_MIN, BOX_MAX));
}

TEST(BoxClip, RandomTrianglesKeepTheirAreaInsideTheBox) {
    // The pieces of a triangle clipped to the eight octant boxes of a cube add up to the
    // triangle's area and stay in their box.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-0.5f, 2.5f);
    CBoxClipper clipper;
    for (int n = 0; n < 200; ++n) {
        const CVector t[3] = {
            {d(rng), d(rng), d(rng)}, {d(rng), d(rng), d(rng)}, {d(rng), d(rng), d(rng)}};
        double pieces = 0;
        for (int o = 0; o < 8; ++o) {
            const CVector lo(float(o & 1), float((o >> 1) & 1), float((o >> 2) & 1));
            const CVector hi(lo.x + 1, lo.y + 1, lo.z + 1);
            if (!clipper.clip(t, lo, hi)) continue;
            const CVector* p = clipper.result();
            for (int i = 0; i < clipper.resultCount(); ++i)
                EXPECT_TRUE(insideBox(p[i], lo, hi, 1e-5f));
            for (int i = 1; i + 1 < clipper.resultCount(); ++i)
                pieces += geotest::area(p[0], p[i], p[i + 1]);
        }
        const CVector all0(0, 0, 0);
        // Only the part inside [0, 2]^3 is covered by the octants.
        const CVector all1(2, 2, 2);
        double inside = 0;
        if (clipper.clip(t, all0, all1)) {
            const CVector* p = clipper.result();
            for (int i = 1; i + 1 < clipper.resultCount(); ++i)
                inside += geotest::area(p[0], p[i], p[i + 1]);
        }
        EXPECT_NEAR(pieces, inside, 1e-4 * (1 + inside)) << n;
    }
}

TEST(BoxClip, FreeStandingUtilityHandsOutTheFan) {
    const float t[9] = {-1, 0.5f, 0.5f, 2, 0.5f, 0.5f, 0.5f, 0.5f, 3};
    ASSERT_EQ(clipTriangleToBox(t, BOX_MIN, BOX_MAX), 1);
    const int n = getClippedVertexCount();
    EXPECT_GE(n, 3);
    EXPECT_EQ(getClippedTriangleCount(), n - 2);
    const CMorvexTriangle* fan = getClippedTriangles();
    const CVector* p = getClippedVertices();
    for (int i = 0; i < n - 2; ++i) {
        expectVector(fan[i].corner[0], p[0].x, p[0].y, p[0].z);
        expectVector(fan[i].corner[2], p[i + 2].x, p[i + 2].y, p[i + 2].z);
        EXPECT_NEAR(std::fabs(fan[i].normal.y), 1.0f, 1e-6f);
    }
    const float outside[9] = {5, 5, 5, 6, 5, 5, 5, 6, 5};
    EXPECT_EQ(clipTriangleToBox(outside, BOX_MIN, BOX_MAX), 0);
    EXPECT_EQ(getClippedVertexCount(), 0);
    EXPECT_EQ(getClippedTriangleCount(), 0);
}

// Corners that are not finite numbers clip to nothing, through the utility and the cube code's
// clipper alike; the fan never writes past its eight records.
TEST(BoxClip, CornersThatAreNotFiniteClipToNothing) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float cases[][9] = {
        // One infinite corner left eleven corners against the unit box.
        {-1.76436925f, -0.438584208f, 2.98579788f, 2.10379696f, 2.31920815f, inf, 0.521784782f,
         0.352627039f, 0.793128014f},
        {0.5f, 0.5f, 0.5f, -inf, 0.5f, 0.5f, 0.5f, 2, 0.5f},
        {0.5f, nan, 0.5f, 0.7f, 0.5f, 0.5f, 0.5f, 0.2f, 0.5f},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t[0]);
        EXPECT_EQ(clipTriangleToBox(t, BOX_MIN, BOX_MAX), 0);
        EXPECT_EQ(getClippedVertexCount(), 0);
        EXPECT_EQ(getClippedTriangleCount(), 0);
        (void)getClippedTriangles();
        const CVector corners[3] = {CVector(t[0], t[1], t[2]), CVector(t[3], t[4], t[5]),
                                    CVector(t[6], t[7], t[8])};
        CBoxClipper clipper;
        EXPECT_FALSE(clipper.clip(corners, BOX_MIN, BOX_MAX));
        EXPECT_FALSE(clipper.overlaps(corners, BOX_MIN, BOX_MAX));
    }
    // A finite triangle still clips after them.
    const float t[9] = {-1, 0.5f, 0.5f, 2, 0.5f, 0.5f, 0.5f, 0.5f, 3};
    EXPECT_EQ(clipTriangleToBox(t, BOX_MIN, BOX_MAX), 1);
    EXPECT_LE(getClippedTriangleCount(), CLIP_MAX_TRIANGLES);
}

TEST(TriangleRecords, BinaryAndTextRoundTrips) {
    testhome::CTempFolder folder;
    const std::string path = folder.file("tri.bin");
    CMorvexTriangle t;
    t.set(CVector(1.5f, -2, 3), CVector(4, 5.25f, -6), CVector(-7, 8, 9.125f));
    std::FILE* f = std::fopen(path.c_str(), "wb+");
    ASSERT_TRUE(f);
    ASSERT_TRUE(t.write(f));
    EXPECT_EQ(std::ftell(f), TRIANGLE_RECORD_BYTES);
    const CVector vertices[3] = {t.corner[2], t.corner[0], t.corner[1]};
    SCubeTriangle s;
    s.set(&vertices[1], &vertices[2], &vertices[0]);
    ASSERT_TRUE(s.write(f, vertices));
    EXPECT_EQ(std::ftell(f), TRIANGLE_RECORD_BYTES + CUBE_TRIANGLE_RECORD_BYTES);
    std::rewind(f);
    CMorvexTriangle back;
    ASSERT_TRUE(back.read(f));
    EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);
    SCubeTriangle sBack;
    ASSERT_TRUE(sBack.read(f, vertices, 3));
    EXPECT_EQ(sBack.corner[0], &vertices[1]);
    EXPECT_EQ(sBack.corner[2], &vertices[0]);
    EXPECT_EQ(sBack.axis, s.axis);
    // An index outside the vertices is refused.
    std::rewind(f);
    std::fseek(f, TRIANGLE_RECORD_BYTES, SEEK_SET);
    EXPECT_FALSE(sBack.read(f, vertices, 2));
    EXPECT_FALSE(back.read(f)); // short read
    std::fclose(f);

    f = std::fopen(path.c_str(), "w+");
    t.writeText(f);
    std::fputs("1,2,3\n", f);
    std::rewind(f);
    CMorvexTriangle text;
    ASSERT_EQ(text.readText(f), 1);
    for (int i = 0; i < 3; ++i)
        expectVector(text.corner[i], t.corner[i].x, t.corner[i].y, t.corner[i].z, 1e-5f);
    EXPECT_EQ(text.axis, t.axis);
    EXPECT_EQ(text.readText(f), 0); // three numbers are not a triangle
    std::fclose(f);
}
