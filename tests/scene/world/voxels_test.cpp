// voxels_test.cpp - the voxel grid of the world geometry: solid voxels from the triangles (a
// touching face counts), look-ups and floor searches at the grid's edges, the voxel walk against
// a test of every solid voxel's box, moving obstacles, inputs that are not numbers, and a level
// flat in y.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "scene/world/raytrace.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

using geotest::STri;

namespace {

// Bounds 0..20 x 0..10 x 0..20: cells of 20/3 x 5 x 20/3, voxels of 0.8333 x 0.625 x 0.8333.
// A floor at y = 2.5 (a voxel boundary) over x 1..12, z 1..12, and the bounds' corners.
void buildFloorLevel() {
    std::vector<STri> level;
    geotest::addQuad(level, 1, 2.5f, 1.0f, 12.0f, 1.0f, 12.0f, -1, 3);
    level.push_back({{CVector(0, 0, 0), CVector(0.1f, 0, 0), CVector(0, 0, 0.1f)}, 1});
    level.push_back({{CVector(20, 10, 20), CVector(19.9f, 10, 20), CVector(20, 10, 19.9f)}, 1});
    geotest::build(level);
}

std::vector<uint8_t> allVoxelBits(bool staticBits) {
    std::vector<uint8_t> out;
    for (int64_t i = 0; i < gRaytrace.cellCount(); ++i) {
        const uint8_t* bits =
            staticBits ? gRaytrace.cubes[i].staticVoxelBits : gRaytrace.cubes[i].voxelBits;
        if (bits)
            out.insert(out.end(), bits, bits + VOXEL_BYTES);
        else
            out.insert(out.end(), VOXEL_BYTES, 0);
    }
    return out;
}

// Segment against a box, slab by slab: whether any point of the segment lies in the box.
bool segmentMeetsBox(const CVector& s, const CVector& e, const CVector& lo, const CVector& hi) {
    double t0 = 0, t1 = 1;
    const double a[3] = {s.x, s.y, s.z}, b[3] = {e.x, e.y, e.z};
    const double l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int k = 0; k < 3; ++k) {
        const double d = b[k] - a[k];
        if (d == 0) {
            if (a[k] < l[k] || a[k] > h[k]) return false;
            continue;
        }
        double u = (l[k] - a[k]) / d, v = (h[k] - a[k]) / d;
        if (u > v) std::swap(u, v);
        t0 = std::max(t0, u);
        t1 = std::min(t1, v);
        if (t0 > t1) return false;
    }
    return true;
}

// The oracle of segmentHitsVoxels: every solid voxel's box, grown or shrunk by margin.
bool oracleHitsVoxels(const CVector& s, const CVector& e, float margin) {
    const CVector v = gRaytrace.voxelSize;
    for (int32_t x = 0; x < 8 * gRaytrace.nx; ++x)
        for (int32_t y = 0; y < 8 * gRaytrace.ny; ++y)
            for (int32_t z = 0; z < 8 * gRaytrace.nz; ++z) {
                if (!gRaytrace.isVoxelSolid(x, y, z)) continue;
                const CVector lo(gRaytrace.minimum.x + float(x) * v.x - margin,
                                 gRaytrace.minimum.y + float(y) * v.y - margin,
                                 gRaytrace.minimum.z + float(z) * v.z - margin);
                const CVector hi(lo.x + v.x + 2 * margin, lo.y + v.y + 2 * margin,
                                 lo.z + v.z + 2 * margin);
                if (segmentMeetsBox(s, e, lo, hi)) return true;
            }
    return false;
}

} // namespace

TEST(Voxels, TrianglesMakeVoxelsSolidTouchingFacesIncluded) {
    buildFloorLevel();
    ASSERT_EQ(gRaytrace.nx, 3);
    ASSERT_EQ(gRaytrace.ny, 2);
    ASSERT_FLOAT_EQ(gRaytrace.voxelSize.y, 0.625f);
    int32_t v[3];
    gRaytrace.pointToVoxel(v, CVector(5, 2.5f, 5));
    EXPECT_EQ(v[1], 4);
    // The floor lies on the face between voxel rows 3 and 4: both count.
    EXPECT_EQ(gRaytrace.isVoxelSolid(v[0], 4, v[2]), 1);
    EXPECT_EQ(gRaytrace.isVoxelSolid(v[0], 3, v[2]), 1);
    EXPECT_EQ(gRaytrace.isVoxelSolid(v[0], 5, v[2]), 0);
    EXPECT_EQ(gRaytrace.isVoxelSolid(v[0], 2, v[2]), 0);
    EXPECT_EQ(gRaytrace.isVoxelSolid(-1, 0, 0), 0);
    EXPECT_EQ(gRaytrace.isVoxelSolid(8 * gRaytrace.nx, 0, 0), 0);
    EXPECT_EQ(gRaytrace.isVoxelSolid(0, 0, 0), 1); // the small corner triangle

    int32_t cell[3];
    gRaytrace.pointToCell(cell, CVector(-0.1f, 5.0f, 19.99f));
    EXPECT_EQ(cell[0], -1);
    EXPECT_EQ(cell[1], 1);
    EXPECT_EQ(cell[2], 2);
    CVector corner;
    gRaytrace.voxelToPoint(corner, v);
    EXPECT_FLOAT_EQ(corner.y, 2.5f);
}

TEST(Voxels, EveryVoxelBoxOverlappedByATriangleIsSolid) {
    // The voxel bits against the definition: each of the 512 voxel boxes of each cube tested
    // against every triangle of the cube (rooms: faces lying on voxel planes; random triangles).
    for (int level = 0; level < 2; ++level) {
        geotest::build(level == 0 ? geotest::roomLevel(30, 12)
                                  : geotest::randomTriangles(500, 0, 40, 6, 13));
        int solid = 0;
        for (int64_t i = 0; i < gRaytrace.cellCount(); ++i) {
            const CMorvexCube& c = gRaytrace.cubes[i];
            if (!c.voxelBits) continue;
            const CVector s((c.maximum.x - c.minimum.x) / 8.0f,
                            (c.maximum.y - c.minimum.y) * 0.125f,
                            (c.maximum.z - c.minimum.z) * 0.125f);
            for (int z = 0; z < 8; ++z)
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 8; ++x) {
                        const CVector lo(c.minimum.x + float(x) * s.x, c.minimum.y + float(y) * s.y,
                                         c.minimum.z + float(z) * s.z);
                        const CVector hi(c.minimum.x + float(x + 1) * s.x,
                                         c.minimum.y + float(y + 1) * s.y,
                                         c.minimum.z + float(z + 1) * s.z);
                        const bool want = c.overlapsBox(lo, hi) != 0;
                        solid += want;
                        ASSERT_EQ((c.staticVoxelBits[z * 8 + y] >> x) & 1, want ? 1 : 0)
                            << "level " << level << " cube " << i << " voxel " << x << ", " << y
                            << ", " << z;
                    }
        }
        EXPECT_GT(solid, 100);
    }
}

TEST(Voxels, FloorSearches) {
    buildFloorLevel();
    int32_t v[3];
    gRaytrace.pointToVoxel(v, CVector(5, 7.0f, 5));
    EXPECT_EQ(gRaytrace.findVoxelFloor(v[0], v[1], v[2]), 4);
    EXPECT_EQ(gRaytrace.findVoxelFloor(v[0], 3, v[2]), 3);    // a solid voxel: its own y
    EXPECT_EQ(gRaytrace.findVoxelFloor(v[0], 2, v[2]), -999); // nothing below
    EXPECT_EQ(gRaytrace.findVoxelFloor(v[0], 0, v[2]), -999);
    EXPECT_EQ(gRaytrace.findVoxelFloor(-1, 5, 5), -999);
    EXPECT_EQ(gRaytrace.findVoxelFloor(5, 8 * gRaytrace.ny, 5), -999);

    EXPECT_FLOAT_EQ(gRaytrace.getVoxelFloorHeight(CVector(5, 7.0f, 5)), 2.5f);
    EXPECT_FLOAT_EQ(gRaytrace.getVoxelFloorHeight(CVector(5, 2.0f, 5)), 1.875f);
    EXPECT_EQ(gRaytrace.getVoxelFloorHeight(CVector(5, -1.0f, 5)), -999.0f);  // below the grid
    EXPECT_EQ(gRaytrace.getVoxelFloorHeight(CVector(15, 7.0f, 15)), -999.9f); // down and out
}

TEST(Voxels, ObstaclesComeAndGo) {
    buildFloorLevel();
    const std::vector<uint8_t> before = allVoxelBits(false);
    ASSERT_EQ(before, allVoxelBits(true));
    const CVector position(14, 6, 14), angles(0.3f, 0.7f, 0.1f);
    const CVector lo(-1.5f, -1, -2), hi(1.5f, 1, 2);
    gRaytrace.addVoxelBox(position, angles, lo, hi);
    int32_t v[3];
    gRaytrace.pointToVoxel(v, position);
    EXPECT_EQ(gRaytrace.isVoxelSolid(v[0], v[1], v[2]), 1);
    EXPECT_NE(allVoxelBits(false), before);
    gRaytrace.removeVoxelBox(position, angles, lo, hi);
    EXPECT_EQ(allVoxelBits(false), before);
    // Over the floor, removing keeps the floor's own voxels.
    gRaytrace.addVoxelBox(CVector(5, 2.5f, 5), CVector(0, 0, 0), lo, hi);
    gRaytrace.removeVoxelBox(CVector(5, 2.5f, 5), CVector(0, 0, 0), lo, hi);
    EXPECT_EQ(allVoxelBits(false), allVoxelBits(true));
    gRaytrace.addVoxelBox(position, angles, lo, hi);
    gRaytrace.resetVoxels();
    EXPECT_EQ(allVoxelBits(false), allVoxelBits(true));

    // A box smaller than half a voxel: one sample at its centre, one voxel.
    const std::vector<uint8_t> clear = allVoxelBits(false);
    gRaytrace.addVoxelBox(CVector(15.1f, 8.1f, 15.1f), CVector(0, 0, 0),
                          CVector(-0.1f, -0.1f, -0.1f), CVector(0.1f, 0.1f, 0.1f));
    const std::vector<uint8_t> one = allVoxelBits(false);
    int changed = 0;
    for (size_t i = 0; i < one.size(); ++i) changed += __builtin_popcount(one[i] ^ clear[i]);
    EXPECT_EQ(changed, 1);
    gRaytrace.resetVoxels();
}

TEST(Voxels, TheVoxelWalkAgreesWithEverySolidVoxel) {
    const std::vector<STri> level = geotest::randomTriangles(60, 0, 25, 4, 11);
    geotest::build(level);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> x(gRaytrace.minimum.x, gRaytrace.maximum.x),
        y(gRaytrace.minimum.y, gRaytrace.maximum.y), z(gRaytrace.minimum.z, gRaytrace.maximum.z);
    int compared = 0, hits = 0, marginal = 0;
    for (int i = 0; i < 400; ++i) {
        const CVector s(x(rng), y(rng), z(rng));
        CVector e(x(rng), y(rng), z(rng));
        if (i % 4 == 0) e = CVector(s.x + 0.3f, s.y - 0.2f, s.z + 0.1f); // short ones too
        const bool inner = oracleHitsVoxels(s, e, -1e-3f), outer = oracleHitsVoxels(s, e, 1e-3f);
        if (inner != outer) {
            ++marginal;
            continue;
        }
        ++compared;
        hits += inner;
        EXPECT_EQ(gRaytrace.segmentHitsVoxels(s, e), inner ? 1 : 0)
            << "segment " << i << " (" << s.x << ", " << s.y << ", " << s.z << ") to (" << e.x
            << ", " << e.y << ", " << e.z << ")";
    }
    EXPECT_GT(hits, 50);
    EXPECT_GT(compared - hits, 20);
    std::printf("voxel walk: %d segments compared, %d hits, %d near a voxel boundary skipped\n",
                compared, hits, marginal);
}

TEST(Voxels, InputsThatAreNotNumbersStayOutside) {
    buildFloorLevel();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const std::vector<uint8_t> before = allVoxelBits(false);
    for (float bad : {nan, inf, -inf, 1e30f, -1e30f}) {
        SCOPED_TRACE(bad);
        const CVector p(bad, 5, 5), q(5, bad, bad);
        int32_t out[3];
        gRaytrace.pointToCell(out, p);
        EXPECT_TRUE(out[0] < 0 || out[0] >= gRaytrace.nx);
        gRaytrace.pointToVoxel(out, q);
        EXPECT_EQ(gRaytrace.getVoxelFloorHeight(p) < -998.0f, true);
        (void)gRaytrace.getVoxelFloorHeight(q);
        EXPECT_EQ(gRaytrace.segmentHitsVoxels(p, CVector(5, 5, 5)) >= 0, true);
        EXPECT_EQ(gRaytrace.segmentHitsVoxels(CVector(5, 3, 5), q) >= 0, true);
        gRaytrace.addVoxelBox(p, CVector(0, 0, 0), CVector(-1, -1, -1), CVector(1, 1, 1));
        gRaytrace.addVoxelBox(q, CVector(bad, 0, 0), CVector(-1, -1, -1), CVector(1, 1, 1));
        gRaytrace.removeVoxelBox(p, CVector(0, 0, 0), CVector(-1, -1, -1), CVector(1, 1, 1));
    }
    // A segment from inside to far outside ends quickly and still finds the floor.
    EXPECT_EQ(gRaytrace.segmentHitsVoxels(CVector(5, 7, 5), CVector(5, -1e30f, 5)), 1);
    EXPECT_EQ(gRaytrace.segmentHitsVoxels(CVector(-1e30f, 7, 5), CVector(1e30f, 7.1f, 5)), 0);
    gRaytrace.resetVoxels();
    EXPECT_EQ(allVoxelBits(false), before);
}

TEST(Voxels, ALevelFlatInY) {
    std::vector<STri> level;
    geotest::addQuad(level, 1, 3.0f, 0.0f, 30.0f, 0.0f, 30.0f, -1, 2);
    geotest::build(level);
    ASSERT_EQ(gRaytrace.ny, 1);
    ASSERT_EQ(gRaytrace.voxelSize.y, 0.0f);
    EXPECT_EQ(gRaytrace.getVoxelFloorHeight(CVector(12, 9, 12)), 3.0f);
    EXPECT_EQ(gRaytrace.getVoxelFloorHeight(CVector(12, -2, 12)), 3.0f);
    int32_t v[3];
    gRaytrace.pointToVoxel(v, CVector(12, 50, 12));
    EXPECT_EQ(v[1], 0);
    EXPECT_EQ(gRaytrace.findVoxelFloor(v[0], 0, v[2]), 0);
    EXPECT_EQ(gRaytrace.segmentHitsVoxels(CVector(1, 9, 1), CVector(25, -4, 22)), 1);
    // An obstacle takes one sample in y and marks a square of voxels in the one layer.
    // Two small triangles in opposite corners, empty cubes between them.
    geotest::build({{{CVector(0, 3, 0), CVector(1, 3, 0), CVector(0, 3, 1)}, 1},
                    {{CVector(30, 3, 30), CVector(29, 3, 30), CVector(30, 3, 29)}, 1}});
    const std::vector<uint8_t> before = allVoxelBits(false);
    gRaytrace.addVoxelBox(CVector(15, 3, 15), CVector(0, 0, 0), CVector(-1, -5, -1),
                          CVector(1, 5, 1));
    const std::vector<uint8_t> after = allVoxelBits(false);
    int changed = 0;
    for (size_t i = 0; i < after.size(); ++i) changed += __builtin_popcount(after[i] ^ before[i]);
    EXPECT_GT(changed, 0);
    EXPECT_LE(changed, 25);
    gRaytrace.removeVoxelBox(CVector(15, 3, 15), CVector(0, 0, 0), CVector(-1, -5, -1),
                             CVector(1, 5, 1));
    EXPECT_EQ(allVoxelBits(false), before);
}
