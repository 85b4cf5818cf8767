// geoquery_test.cpp - the segment, floor and cylinder queries of the world geometry: the cases of
// their rules; a brute-force oracle that tests every triangle of every cube on random segments
// and drops, and an independent per-triangle oracle of the cylinder sweep and of the floor under
// a disc, over generated levels; inputs that are not numbers and a level flat in y.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "scene/world/raytrace.h"
#include "sets/cylinderquery.h"
#include "tests/scene/world/geometry_testutil.h"
#include "tests/support/testhome.h"

GRIM_TEST_PROGRAM_FOLDER();

using geotest::STri;

namespace {

CVector sub(const CVector& a, const CVector& b) { return geotest::sub(a, b); }

// The smallest hit of the segment over every triangle of every cube.
struct SOracleHit {
    float t = -1.0f;
    const CMorvexCube* cube = nullptr;
    int32_t triangle = -1;
};

SOracleHit oracleSegment(const CVector& start, const CVector& end) {
    SOracleHit best;
    const CVector d = sub(end, start);
    for (int64_t i = 0; i < gRaytrace.cellCount(); ++i) {
        const CMorvexCube& c = gRaytrace.cubes[i];
        for (int32_t k = 0; k < c.triangleCount; ++k) {
            const float t = c.triangles[k].intersectSegment(start, d);
            if (t >= 0.0f && t <= 1.0f && (best.t < 0.0f || t < best.t)) best = {t, &c, k};
        }
    }
    return best;
}

// True when the hit point lies within 1e-4 of a face of its cube.
bool nearCubeBoundary(const SOracleHit& hit, const CVector& start, const CVector& end) {
    if (!hit.cube) return false;
    const float t = hit.t;
    const CVector p(start.x + t * (end.x - start.x), start.y + t * (end.y - start.y),
                    start.z + t * (end.z - start.z));
    const CVector& lo = hit.cube->minimum;
    const CVector& hi = hit.cube->maximum;
    const float d =
        std::min({p.x - lo.x, hi.x - p.x, p.y - lo.y, hi.y - p.y, p.z - lo.z, hi.z - p.z});
    return std::fabs(d) < 1e-4f;
}

// Compares traceSegment, clipSegment and isSegmentBlocked with the oracle on one segment.
// Returns false (nothing compared) when the oracle's hit lies at a cube's boundary.
bool compareSegment(const CVector& s, const CVector& e, bool insideGrid, const std::string& what) {
    const SOracleHit want = oracleSegment(s, e);
    if (nearCubeBoundary(want, s, e)) return false;
    CVector normal(9, 9, 9);
    int32_t ground = -5;
    const float t = gRaytrace.traceSegment(s, e, &normal, &ground);
    if (want.t < 0.0f) {
        EXPECT_EQ(t, -1.0f) << what;
    } else {
        EXPECT_NEAR(t, want.t, 1e-5f) << what;
        if (t >= 0.0f) { // the compared hit's ground type and normal
            const SCubeTriangle& tri = want.cube->triangles[want.triangle];
            EXPECT_EQ(ground, want.cube->groundTypes[want.triangle]) << what;
            EXPECT_NEAR(normal.x, -tri.normal.x, 1e-6f) << what;
            EXPECT_NEAR(normal.y, -tri.normal.y, 1e-6f) << what;
            EXPECT_NEAR(normal.z, -tri.normal.z, 1e-6f) << what;
        }
    }
    CVector clipped;
    gRaytrace.clipSegment(clipped, s, e);
    const float ct = want.t < 0.0f || want.t >= 1.0f ? 1.0f : want.t;
    EXPECT_NEAR(clipped.x, s.x + ct * (e.x - s.x), 1e-3f) << what;
    EXPECT_NEAR(clipped.y, s.y + ct * (e.y - s.y), 1e-3f) << what;
    if (insideGrid) {
        EXPECT_EQ(gRaytrace.isSegmentBlocked(s, e), want.t >= 0.0f ? 1 : 0) << what;
    }
    return true;
}

// The same drop as getFloorHeight, over every triangle.
void compareFloor(const CVector& p, const std::string& what) {
    const CVector top(p.x, p.y + 2.0f, p.z);
    const SOracleHit want = oracleSegment(top, CVector(top.x, top.y - 12.0f, top.z));
    if (nearCubeBoundary(want, top, CVector(top.x, top.y - 12.0f, top.z))) return;
    int32_t ground = -5;
    CVector normal;
    const float h = gRaytrace.getFloorHeight(p, &ground, &normal);
    if (want.t < 0.0f) {
        EXPECT_EQ(h, p.y - 10.0f) << what;
        EXPECT_EQ(ground, 1) << what;
    } else {
        EXPECT_NEAR(h, top.y - 12.0f * want.t, 1e-4f) << what;
        EXPECT_EQ(ground, want.cube->groundTypes[want.triangle]) << what;
    }
}

CVector randomIn(std::mt19937& rng, const CVector& lo, const CVector& hi) {
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    return CVector(lo.x + u(rng) * (hi.x - lo.x), lo.y + u(rng) * (hi.y - lo.y),
                   lo.z + u(rng) * (hi.z - lo.z));
}

// Random segments (long and short) and drops over the built level; returns how many segments
// were left out at a cube boundary.
int compareRandomQueries(int segments, uint32_t seed, const char* level) {
    std::mt19937 rng(seed);
    const CVector lo = gRaytrace.minimum, hi = gRaytrace.maximum;
    int marginal = 0, hits = 0;
    for (int i = 0; i < segments; ++i) {
        const CVector s = randomIn(rng, lo, hi);
        CVector e = randomIn(rng, lo, hi);
        if (i % 3 == 0)
            e = CVector(s.x + (e.x - s.x) * 0.1f, s.y + (e.y - s.y) * 0.1f,
                        s.z + (e.z - s.z) * 0.1f);
        const std::string what = std::string(level) + " segment " + std::to_string(i);
        if (!compareSegment(s, e, true, what)) ++marginal;
        hits += oracleSegment(s, e).t >= 0.0f;
        compareFloor(randomIn(rng, lo, hi), std::string(level) + " drop " + std::to_string(i));
    }
    std::printf("%s: %d segments, %d hits, %d at a cube boundary not compared\n", level, segments,
                hits, marginal);
    EXPECT_GT(hits, segments / 10) << level;
    return marginal;
}

// ---------------------------------------------------------------------------------------------
// An independent oracle of the cylinder sweep and of the floor under a disc, written from the
// rules step by step, plainly; it shares only the triangle's segment test (checked above by the
// segment cases) with the engine.
// ---------------------------------------------------------------------------------------------

struct SCircleHit {
    bool hit = false;
    float t = 0.0f;        // fraction of the move at the touch
    float position = 0.0f; // where along the edge, 0..1
    float contactX = 0.0f, contactZ = 0.0f;
};

// The moving circle of the query against the edge (x0, z0)-(x1, z1), given the best t so far.
SCircleHit oracleCircle(const SIntersectXZCylinder& q, float x0, float z0, float x1, float z1,
                        float bestT) {
    SCircleHit out;
    const float ez = z1 - z0;
    const float ex = x1 - x0;
    const float len2 = ez * ez + ex * ex;
    if (len2 <= 0.0f || std::isnan(len2)) return out;
    const float len = std::sqrt(len2);
    float nx = -ez / len;
    float nz = ex / len;
    if ((q.x - x0) * nx + (q.z - z0) * nz > 0.0f) {
        nx = -nx;
        nz = -nz;
    }
    const float b = q.dx * nx + q.dz * nz;
    if (b <= 0.0f || std::isnan(b)) return out;
    const float c0 = nx * x0 + nz * z0;
    if (nx * q.x + nz * q.z > c0) return out;
    const float px = q.x + q.radius * nx;
    const float pz = q.z + q.radius * nz;
    const float c = c0 - (nx * px + nz * pz);
    if (c > b) return out;
    const float s = c / b;
    if (s >= bestT) return out;
    const float cx = px + s * q.dx;
    const float cz = pz + s * q.dz;
    float a;
    if (std::fabs(ez) >= std::fabs(ex))
        a = (cz - z0) / ez;
    else
        a = (cx - x0) / ex;
    if (0.0f <= a && a <= 1.0f) {
        out.hit = true;
        out.t = s < 0.0f ? 0.0f : s;
        out.position = a;
        out.contactX = cx;
        out.contactZ = cz;
        return out;
    }
    // Past an end of the edge: the circle around that end point.
    const float endX = a < 0.0f ? x0 : x1;
    const float endZ = a < 0.0f ? z0 : z1;
    const float wx = endX - q.x;
    const float wz = endZ - q.z;
    const float qa = q.dx * q.dx + q.dz * q.dz;
    const float qb = -2.0f * (q.dx * wx + q.dz * wz);
    const float qc = wx * wx + wz * wz - q.radius * q.radius;
    const float disc = qb * qb - 4.0f * qa * qc;
    if (disc < 0.0f || std::isnan(disc)) return out;
    const float t = (-qb - std::sqrt(disc)) / (2.0f * qa);
    if (0.0f <= t && t <= 1.0f && t < bestT) {
        out.hit = true;
        out.t = t;
        out.position = a < 0.0f ? 0.0f : 1.0f;
        out.contactX = endX;
        out.contactZ = endZ;
    }
    return out;
}

// The sweep against one triangle (corners c, stored normal n): the new best t.
float oracleCylinderTriangle(const CVector* const c[3], const CVector& n,
                             const SIntersectXZCylinder& q, float bestT) {
    if (n.x * q.dx + n.z * q.dz <= 0.0f) return bestT;
    // Corners ordered by their projection on the move; equal projections keep their order.
    int order[3] = {0, 1, 2};
    float proj[3];
    for (int i = 0; i < 3; ++i) proj[i] = q.dx * c[i]->x + q.dz * c[i]->z;
    std::stable_sort(order, order + 3, [&](int i, int j) { return proj[i] < proj[j]; });
    if (proj[order[2]] < q.startDotDir || proj[order[0]] > q.reachDotDir) return bestT;
    int code[3];
    for (int i = 0; i < 3; ++i)
        code[i] = (c[i]->y >= q.top ? 1 : 0) + (c[i]->y <= q.bottom ? 2 : 0);
    if ((code[0] & code[1] & code[2]) != 0) return bestT;
    // The triangle cut at the cylinder's top (bit 1) or bottom (bit 2).
    for (int side = 0; side < 2; ++side) {
        if (side == 0 && !(n.y >= 0.0f)) continue;
        if (side == 1 && !(n.y <= 0.0f)) continue;
        const int bit = side == 0 ? 1 : 2;
        const float level = side == 0 ? q.top : q.bottom;
        std::vector<std::pair<float, float>> crossings;
        for (int i = 0; i < 3; ++i) {
            const CVector& a = *c[i];
            const CVector& b = *c[(i + 1) % 3];
            if ((code[i] & bit) == (code[(i + 1) % 3] & bit)) continue;
            const float f = (level - a.y) / (b.y - a.y);
            crossings.push_back({a.x + f * (b.x - a.x), a.z + f * (b.z - a.z)});
        }
        if (crossings.size() != 2) continue;
        const SCircleHit h = oracleCircle(q, crossings[0].first, crossings[0].second,
                                          crossings[1].first, crossings[1].second, bestT);
        if (h.hit) return h.t;
    }
    // Both edges from the lowest corner, each counting only between bottom and top.
    for (int other : {1, 2}) {
        const CVector& a = *c[order[0]];
        const CVector& b = *c[order[other]];
        const SCircleHit h = oracleCircle(q, a.x, a.z, b.x, b.z, bestT);
        if (!h.hit) continue;
        const float y = a.y + (b.y - a.y) * h.position;
        if (q.bottom < y && y < q.top) bestT = h.t;
    }
    return bestT;
}

// The sweep over every triangle of every cube, in the grid's order (x, then y, then z: the
// linear order; the cubes the sweep cannot reach give nothing).
float oracleCylinder(const SIntersectXZCylinder& q) {
    float best = q.t;
    for (int64_t i = 0; i < gRaytrace.cellCount(); ++i) {
        const CMorvexCube& cube = gRaytrace.cubes[i];
        for (int32_t k = 0; k < cube.triangleCount; ++k)
            best =
                oracleCylinderTriangle(cube.triangles[k].corner, cube.triangles[k].normal, q, best);
    }
    return best;
}

// The floor under the disc of radius r around the top point p for one triangle: raises best.
bool oracleFloorTriangle(const SCubeTriangle& tri, const CVector& p, float r, float& best) {
    if (tri.normal.y > -0.34f) return false;
    CVector c[3];
    for (int i = 0; i < 3; ++i)
        c[i] = CVector(tri.corner[i]->x - p.x, tri.corner[i]->y, tri.corner[i]->z - p.z);
    // Highest first, equal heights keeping their order.
    std::stable_sort(c, c + 3, [](const CVector& a, const CVector& b) { return a.y > b.y; });
    if (c[2].y > p.y || c[0].y < best) return false;
    if (r * r > c[0].x * c[0].x + c[0].z * c[0].z) {
        best = c[0].y;
        return true;
    }
    bool rose = false;
    const int edges[3][2] = {{0, 1}, {1, 2}, {2, 0}};
    for (const auto& e : edges) {
        const CVector& a = c[e[0]];
        const CVector& b = c[e[1]];
        const float ex = b.x - a.x, ez = b.z - a.z;
        const float g = ex * ex + ez * ez;
        if (!(g > 0.0f)) continue;
        const float f = 2.0f * (a.x * ex + a.z * ez);
        const float disc = f * f - 4.0f * g * (a.x * a.x + a.z * a.z - r * r);
        if (!(disc >= 0.0f)) continue;
        const float roots[2] = {(-f - std::sqrt(disc)) / (2.0f * g),
                                (std::sqrt(disc) - f) / (2.0f * g)};
        for (float s : roots) {
            if (s < 0.0f || s > 1.0f) continue;
            const float h = a.y + s * (b.y - a.y);
            if (best < h) {
                best = h;
                rose = true;
            }
        }
    }
    const float w = std::sqrt(tri.normal.x * tri.normal.x + tri.normal.z * tri.normal.z);
    const CVector drop(0.0f, -100.0f, 0.0f);
    if (w >= 0.01f) {
        const CVector rim(p.x + tri.normal.x * r / w, p.y, p.z + tri.normal.z * r / w);
        const float t = tri.intersectSegment(rim, drop);
        if (t >= 0.0f && rim.y - 100.0f * t > best) {
            best = rim.y - 100.0f * t;
            return true;
        }
        return rose;
    }
    if (rose) return true;
    if (tri.intersectSegment(p, drop) >= 0.0f) {
        best = c[0].y;
        return true;
    }
    return false;
}

// The cell index of a coordinate, truncated toward zero.
int32_t oracleCell(float offset, float cell) { return int32_t(offset / cell); }

// getFloorHeightInRadius over the grid: the rows from the one holding the top point down to the
// one holding p.y - 10; the first row in which any triangle under the disc rises gives the
// highest of that row.
float oracleFloorInRadius(const CVector& p, float r) {
    const CVector& lo = gRaytrace.minimum;
    const CVector& cell = gRaytrace.cellSize;
    const CVector top(p.x, p.y + 2.0f, p.z);
    const int32_t x0 = std::max(0, oracleCell(p.x - lo.x - r, cell.x));
    const int32_t x1 = std::min(gRaytrace.nx - 1, oracleCell(p.x - lo.x + r, cell.x));
    const int32_t z0 = std::max(0, oracleCell(p.z - lo.z - r, cell.z));
    const int32_t z1 = std::min(gRaytrace.nz - 1, oracleCell(p.z - lo.z + r, cell.z));
    const int32_t highest = std::min(gRaytrace.ny - 1, oracleCell(top.y - lo.y, cell.y));
    const int32_t lowest = std::max(0, oracleCell(p.y - 10.0f - lo.y, cell.y));
    for (int32_t row = highest; row >= lowest; --row) {
        float best = -1.0e30f;
        bool rose = false;
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t z = z0; z <= z1; ++z) {
                const CMorvexCube& cube =
                    gRaytrace.cubes[(int64_t(x) * gRaytrace.ny + row) * gRaytrace.nz + z];
                for (int32_t k = 0; k < cube.triangleCount; ++k)
                    rose = oracleFloorTriangle(cube.triangles[k], top, r, best) || rose;
            }
        if (rose) return best;
    }
    return p.y - 10.0f;
}

SIntersectXZCylinder cylinder(float x, float z, float mx, float mz, float r, float bottom,
                              float top) {
    SIntersectXZCylinder q{};
    CMorvexRaytrace::setupCylinderQuery(q, x, z, mx, mz, r, bottom, top);
    return q;
}

} // namespace

TEST(GeoQuery, SegmentCases) {
    // A floor at y = 0 over x, z 1..9 (stored normal down: a falling segment hits it), a floor at
    // y = 6 over x, z 11..19, and a corner triangle so the grid spans 0..20 x 0..10 x 0..20.
    std::vector<STri> level;
    geotest::addQuad(level, 1, 0.0f, 1.0f, 9.0f, 1.0f, 9.0f, -1, 6);
    geotest::addQuad(level, 1, 6.0f, 11.0f, 19.0f, 11.0f, 19.0f, -1, 9);
    level.push_back({{CVector(20, 10, 20), CVector(19.5f, 10, 20), CVector(20, 10, 19.5f)}, 2});
    geotest::build(level);
    CVector n;
    int32_t g = -5;
    // Down through the floor: its t, its ground type, the normal facing up.
    EXPECT_NEAR(gRaytrace.traceSegment(CVector(5, 4, 5), CVector(5, -4, 5), &n, &g), 0.5f, 1e-6f);
    EXPECT_EQ(g, 6);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    // Up through it: no hit, ground type 1 from the walk.
    g = -5;
    EXPECT_EQ(gRaytrace.traceSegment(CVector(5, -4, 5), CVector(5, 4, 5), &n, &g), -1.0f);
    EXPECT_EQ(g, 1);
    // Ending exactly on the upper floor: t = 1, and clipSegment gives the end.
    EXPECT_EQ(gRaytrace.traceSegment(CVector(15, 9, 15), CVector(15, 6, 15), nullptr, nullptr),
              1.0f);
    CVector clipped;
    gRaytrace.clipSegment(clipped, CVector(15, 9, 15), CVector(15, 6, 15));
    EXPECT_EQ(clipped.y, 6.0f);
    gRaytrace.clipSegment(clipped, CVector(15, 9, 15), CVector(15, 2, 15));
    EXPECT_NEAR(clipped.y, 6.0f, 1e-5f);
    // Left of the grid on x: -1.0 and the ground type untouched.
    g = -5;
    EXPECT_EQ(gRaytrace.traceSegment(CVector(-3, 4, 5), CVector(-1, -4, 6), &n, &g), -1.0f);
    EXPECT_EQ(g, -5);
    // Within one cell: that cube only.
    EXPECT_NEAR(gRaytrace.traceSegment(CVector(5, 1, 5), CVector(5.5f, -1, 5), nullptr, nullptr),
                0.5f, 1e-6f);
    EXPECT_EQ(gRaytrace.isSegmentBlocked(CVector(5, 4, 5), CVector(5, -4, 5)), 1);
    EXPECT_EQ(gRaytrace.isSegmentBlocked(CVector(5, -4, 5), CVector(5, 4, 5)), 0);
    // From outside the grid in: the walk starts where the segment enters.
    EXPECT_NEAR(gRaytrace.traceSegment(CVector(-4, 3, 5), CVector(10, -4, 5), nullptr, nullptr),
                3.0f / 7.0f, 1e-5f);
}

TEST(GeoQuery, FloorCases) {
    std::vector<STri> level;
    // Two floors under one disc in row 0: y = 1 over x 1..6.5 and y = 3 over x 7..9.5 (cells
    // of 20/3 on x, so the second lies in the next column).
    geotest::addQuad(level, 1, 1.0f, 1.0f, 9.0f, 1.0f, 6.5f, -1, 4);
    geotest::addQuad(level, 1, 3.0f, 1.0f, 9.0f, 7.0f, 9.5f, -1, 7);
    // A slope whose highest corner is at (15, 4, 15), the rest lower and away.
    level.push_back({{CVector(15, 4, 15), CVector(15, 2, 18), CVector(18, 2, 15)}, 8});
    level.push_back({{CVector(0, 0, 0), CVector(0.5f, 0, 0), CVector(0, 0, 0.5f)}, 1});
    level.push_back({{CVector(20, 9, 20), CVector(19.5f, 9, 20), CVector(20, 9, 19.5f)}, 1});
    geotest::build(level);

    // Over empty space: p.y - 10, ground type 1, normal up, no last hit triangle.
    gLastHitTriangle[0] = CVector(1, 1, 1);
    int32_t g = -5;
    CVector n;
    EXPECT_EQ(gRaytrace.getFloorHeight(CVector(12, 8, 3), &g, &n), -2.0f);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(gLastHitTriangle[0].x, 0.0f);
    // A floor 1.5 above the point is still found.
    EXPECT_FLOAT_EQ(gRaytrace.getFloorHeight(CVector(3, -0.5f, 3), &g, &n), 1.0f);
    EXPECT_EQ(g, 4);
    EXPECT_FLOAT_EQ(n.y, 1.0f);
    // The disc over both floors: the highest of the row, though the lower comes first.
    EXPECT_FLOAT_EQ(gRaytrace.getFloorHeightInRadius(CVector(6.8f, 5, 3), 1.0f, &g, &n), 3.0f);
    EXPECT_EQ(g, 7);
    // The slope's highest corner inside the disc, the point outside the triangle.
    EXPECT_FLOAT_EQ(gRaytrace.getFloorHeightInRadius(CVector(14.5f, 6, 14.5f), 1.0f, &g, &n), 4.0f);
    EXPECT_EQ(g, 8);
    EXPECT_EQ(gRaytrace.getFloorHeightInRadius(CVector(10, 6, 18), 0.5f, &g, &n), -4.0f);
    EXPECT_EQ(g, 1);
}

TEST(GeoQuery, CylinderCases) {
    // A wall in the plane x = 5 from z = 0 to z = 2, y = 0..10, its stored normal along +x.
    std::vector<STri> level;
    geotest::addQuad(level, 0, 5.0f, 0.0f, 10.0f, 0.0f, 2.0f, 1, 3);
    level.push_back({{CVector(0, 0, -5), CVector(0.5f, 0, -5), CVector(0, 0.5f, -5)}, 1});
    level.push_back({{CVector(12, 0, 7), CVector(11.5f, 0, 7), CVector(12, 0.5f, 7)}, 1});
    geotest::build(level);
    // Moving along the wall (move . normal = 0), even overlapping it: never a hit.
    SIntersectXZCylinder q = cylinder(4.5f, -3, 0, 6, 1, 1, 3);
    gRaytrace.intersectCylinderXZ(q);
    EXPECT_FLOAT_EQ(q.t, 1.01f);
    // Head on: stopped when the leading point reaches the wall.
    q = cylinder(0, 1, 10, 0, 1, 1, 3);
    gRaytrace.intersectCylinderXZ(q);
    EXPECT_NEAR(q.t, 0.4f, 1e-6f);
    EXPECT_NEAR(q.normal.x, -1.0f, 1e-5f);
    EXPECT_NE(gLastHitTriangle[0].x + gLastHitTriangle[1].x, 0.0f);
    // Passing beside the wall's end: stopped at the circle around the end point (5, 2).
    q = cylinder(0, 2.5f, 10, 0, 1, 1, 3);
    gRaytrace.intersectCylinderXZ(q);
    const float x = 5.0f - std::sqrt(0.75f);
    EXPECT_NEAR(q.t, x / 10.0f, 1e-5f);
    EXPECT_NEAR(q.contactX, 5.0f, 1e-6f);
    EXPECT_NEAR(q.contactZ, 2.0f, 1e-6f);
    EXPECT_NEAR(q.normal.x, x - 5.0f, 1e-4f);
    EXPECT_NEAR(q.normal.z, 0.5f, 1e-4f);
    // Above the wall: nothing.
    q = cylinder(0, 1, 10, 0, 1, 11, 13);
    gRaytrace.intersectCylinderXZ(q);
    EXPECT_FLOAT_EQ(q.t, 1.01f);
    EXPECT_EQ(gLastHitTriangle[0].x, 0.0f);
}

// Triangles whose second low edge (lowest to highest corner) touches the cylinder before the
// first (lowest to middle): the sweep stops at the earlier touch. Heights 1 to 3, radius 1.
TEST(GeoQuery, ASweepTestsBothEdgesFromTheLowestCorner) {
    struct SCase {
        CVector c[3];
        float startX, startZ, moveX, moveZ;
        float want;
    };
    const SCase cases[] = {
        {{CVector(3, 2, 5), CVector(7.8f, 2.2f, 0.9f), CVector(8, 1.8f, -0.5f)},
         0,
         0,
         10,
         0,
         0.6194f},
        // The same wall seen from the other side of the x axis, the move mirrored.
        {{CVector(3, 2, -5), CVector(8, 1.8f, 0.5f), CVector(7.8f, 2.2f, -0.9f)},
         0,
         0,
         10,
         0,
         0.6194f},
    };
    for (const SCase& c : cases) {
        CMorvexTriangle tri;
        tri.set(c.c[0], c.c[1], c.c[2]);
        SIntersectXZCylinder q = cylinder(c.startX, c.startZ, c.moveX, c.moveZ, 1, 1, 3);
        const CVector* corners[3] = {&tri.corner[0], &tri.corner[1], &tri.corner[2]};
        EXPECT_NEAR(oracleCylinderTriangle(corners, tri.normal, q, q.t), c.want, 1e-4f);
        EXPECT_EQ(tri.intersectCylinderXZ(q), 1);
        EXPECT_NEAR(q.t, c.want, 1e-4f);
    }
}

TEST(GeoQuery, RandomSegmentsAgreeWithTheOracle) {
    geotest::build(geotest::randomTriangles(2000, 0, 60, 5, 31));
    compareRandomQueries(300, 1, "random triangles");
    geotest::build(geotest::roomLevel(60, 8));
    compareRandomQueries(300, 2, "rooms");
}

TEST(GeoQuery, RandomSegmentsOverAHundredThousandTriangles) {
    geotest::build(geotest::randomTriangles(100000, 0, 300, 4, 17));
    compareRandomQueries(60, 3, "100,000 triangles");
}

TEST(GeoQuery, RandomCylinderSweepsAgreeWithTheOracle) {
    for (int level = 0; level < 2; ++level) {
        if (level == 0)
            geotest::build(geotest::randomTriangles(1500, 0, 50, 6, 41));
        else
            geotest::build(geotest::roomLevel(50, 9));
        std::mt19937 rng(5 + level);
        const CVector lo = gRaytrace.minimum, hi = gRaytrace.maximum;
        std::uniform_real_distribution<float> move(-15.0f, 15.0f), radius(0.2f, 2.0f),
            height(0.5f, 4.0f);
        int hits = 0;
        for (int i = 0; i < 300; ++i) {
            const CVector p = randomIn(rng, lo, hi);
            const float bottom = p.y, top = p.y + height(rng);
            SIntersectXZCylinder q =
                cylinder(p.x, p.z, move(rng), move(rng), radius(rng), bottom, top);
            const float want = oracleCylinder(q);
            gRaytrace.intersectCylinderXZ(q);
            EXPECT_NEAR(q.t, want, 1e-6f) << "level " << level << " sweep " << i;
            hits += want <= 1.0f;
        }
        EXPECT_GT(hits, 30);
        std::printf("cylinder sweeps, level %d: 300 sweeps, %d hits\n", level, hits);
    }
}

// Random discs over generated levels: getFloorHeightInRadius against the oracle.
TEST(GeoQuery, RandomFloorsUnderADiscAgreeWithTheOracle) {
    for (int level = 0; level < 2; ++level) {
        if (level == 0)
            geotest::build(geotest::randomTriangles(1500, 0, 50, 6, 43));
        else
            geotest::build(geotest::roomLevel(50, 11));
        std::mt19937 rng(7 + level);
        const CVector lo = gRaytrace.minimum, hi = gRaytrace.maximum;
        std::uniform_real_distribution<float> radius(0.1f, 3.0f);
        int found = 0;
        for (int i = 0; i < 400; ++i) {
            const CVector p = randomIn(rng, lo, hi);
            const float r = radius(rng);
            const float want = oracleFloorInRadius(p, r);
            int32_t g = -5;
            CVector n;
            EXPECT_NEAR(gRaytrace.getFloorHeightInRadius(p, r, &g, &n), want, 1e-4f)
                << "level " << level << " disc " << i;
            found += want != p.y - 10.0f;
        }
        EXPECT_GT(found, 40) << level;
        std::printf("floors under a disc, level %d: 400 discs, %d floors\n", level, found);
    }
}

TEST(GeoQuery, InputsThatAreNotNumbersAndFarPoints) {
    geotest::build(geotest::randomTriangles(300, 0, 30, 5, 51));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const CVector inside(15, 15, 15);
    for (float bad : {nan, inf, -inf, 1e30f, -1e30f}) {
        SCOPED_TRACE(bad);
        const CVector far(bad, 15, bad);
        CVector n, out;
        int32_t g;
        (void)gRaytrace.traceSegment(inside, far, &n, &g);
        (void)gRaytrace.traceSegment(far, inside, &n, &g);
        (void)gRaytrace.traceSegment(far, CVector(-bad, -bad, 3), &n, &g);
        gRaytrace.clipSegment(out, far, inside);
        (void)gRaytrace.isSegmentBlocked(inside, far);
        (void)gRaytrace.isSegmentBlocked(far, inside);
        (void)gRaytrace.getFloorHeight(far, &g, &n);
        (void)gRaytrace.getFloorHeight(CVector(15, bad, 15), &g, &n);
        (void)gRaytrace.getFloorHeightInRadius(far, 1.0f, &g, &n);
        (void)gRaytrace.getFloorHeightInRadius(inside, bad, &g, &n);
        SIntersectXZCylinder q = cylinder(bad, 3, 5, bad, 1, 0, bad);
        gRaytrace.intersectCylinderXZ(q);
        q = cylinder(15, 15, bad, 1, 1, 10, 20);
        gRaytrace.intersectCylinderXZ(q);
    }
    // A segment from inside the grid to x = 1e30 ends quickly and gives the oracle's answer.
    std::mt19937 rng(9);
    for (int i = 0; i < 40; ++i) {
        const CVector s = randomIn(rng, CVector(1, 1, 1), CVector(29, 29, 29));
        compareSegment(s, CVector(1e30f, s.y + float(i % 5), s.z - 1), false,
                       "to 1e30, " + std::to_string(i));
        compareSegment(s, CVector(-1e30f, s.y, s.z), false, "to -1e30, " + std::to_string(i));
    }
}

TEST(GeoQuery, ALevelFlatInY) {
    std::vector<STri> level = geotest::randomTriangles(400, 0, 40, 5, 61);
    for (STri& t : level)
        for (CVector& c : t.c) c.y = 2.0f;
    geotest::build(level);
    ASSERT_EQ(gRaytrace.ny, 1);
    std::mt19937 rng(4);
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        const CVector s = randomIn(rng, CVector(0, 2.5f, 0), CVector(40, 12, 40));
        const CVector e = randomIn(rng, CVector(0, -8, 0), CVector(40, 1.5f, 40));
        compareSegment(s, e, true, "flat " + std::to_string(i));
        hits += oracleSegment(s, e).t >= 0.0f;
        compareFloor(randomIn(rng, CVector(0, 1, 0), CVector(40, 9, 40)),
                     "flat drop " + std::to_string(i));
    }
    EXPECT_GT(hits, 20);
    // Inputs that are not numbers on the flat level.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {nan, std::numeric_limits<float>::infinity(), 1e30f}) {
        int32_t g;
        CVector n;
        (void)gRaytrace.traceSegment(CVector(5, bad, 5), CVector(6, -3, 7), &n, &g);
        (void)gRaytrace.isSegmentBlocked(CVector(5, 9, 5), CVector(bad, -3, 7));
        (void)gRaytrace.getFloorHeight(CVector(5, bad, 5), &g, &n);
        (void)gRaytrace.getFloorHeightInRadius(CVector(bad, 4, 5), 2.0f, &g, &n);
        SIntersectXZCylinder q = cylinder(5, 5, bad, 2, 1, bad, 4);
        gRaytrace.intersectCylinderXZ(q);
    }
}
