// raytracequery.cpp - the segment, floor and cylinder queries of the world geometry: over one
// cube's triangles and over the grid.
#include "scene/world/raytrace.h"

#include <algorithm>
#include <cmath>

#include "scene/world/gridindex.h"
#include "scene/world/gridwalk.h"
#include "sets/cylinderquery.h"

namespace {

const CVector ZERO(0.0f, 0.0f, 0.0f);

// computeTrianglePlane stores the normal as the reversed cross product of the edges, so the cube
// queries turn it round before handing it out. A floor stored with normal (0, -1, 0) is reported
// as (0, 1, 0).
CVector negated(const CVector& v) { return CVector(-v.x, -v.y, -v.z); }

// Copies the corner positions, not the pointers, into the global gLastHitTriangle. Each cube query
// that finds something overwrites it, so it describes the latest successful query and must be read
// before the next one.
void setLastHit(const SCubeTriangle& t) {
    for (int i = 0; i < 3; ++i) gLastHitTriangle[i] = *t.corner[i];
}

void clearLastHit() {
    for (CVector& c : gLastHitTriangle) c = ZERO;
}

// The cells of one axis between two offsets from the grid's minimum (inclusive, truncated toward
// zero), clipped to the grid (cells outside hold no cube). False when none lies in the grid.
bool cellSpan(float lowOffset, float highOffset, float size, int32_t count, int32_t& first,
              int32_t& last) {
    // With size 10 and 4 cells, offsets -5 to 25 give cells 0 to 2. Offsets -25 to -15 give first
    // 0 and last -1, so the result is false. Offsets -9 to -1 still give cell 0, because
    // truncation pulls both up to it.
    first = std::max(gridIndex(gridRatio(lowOffset, size)), 0);
    last = std::min(gridIndex(gridRatio(highOffset, size)), count - 1);
    return first <= last;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cube level
// ---------------------------------------------------------------------------------------------

float CMorvexCube::intersectSegment(const CVector& start, const CVector& direction, CVector& normal,
                                    int32_t& groundType) const {
    // 1.0001 is both the starting bound and the value returned on a miss, so callers tell a hit by
    // t <= 1. Starting slightly above 1 lets a hit exactly at the segment's end pass the strict
    // comparison. On a miss, normal and groundType are left unwritten.
    float best = 1.0001f;
    int32_t hit = -1;
    for (int32_t i = 0; i < triangleCount; ++i) {
        const float t = triangles[i].intersectSegment(start, direction);
        // The strict t < best keeps the first triangle in array order when two are hit at the same
        // fraction.
        if (t >= 0.0f && t < best && t <= 1.0f) {
            best = t;
            hit = i;
        }
    }
    if (hit >= 0) {
        normal = negated(triangles[hit].normal);
        groundType = groundTypes[hit];
        setLastHit(triangles[hit]);
    }
    return best;
}

// Hands one query object to each triangle in turn, so whatever a triangle writes into it is seen
// by the next. The corners recorded are those of the last triangle in array order that reported a
// hit; no comparison is made here.
int CMorvexCube::intersectCylinderXZ(SIntersectXZCylinder& query) const {
    int32_t last = -1;
    for (int32_t i = 0; i < triangleCount; ++i)
        if (triangles[i].intersectCylinderXZ(query)) last = i;
    if (last < 0) return 0;
    setLastHit(triangles[last]);
    return 1;
}

// best comes in from the caller and goes through each triangle, so cubes searched one after
// another compete for the same height. The last triangle to return true supplies the normal and
// ground type. With no such triangle the result is 0 and both outputs stay as they were.
int CMorvexCube::getFloorHeightInRadius(const CVector& p, float radius, float& best,
                                        CVector& normal, int32_t& groundType) const {
    int32_t last = -1;
    for (int32_t i = 0; i < triangleCount; ++i)
        if (triangles[i].getFloorHeight(p, radius, best)) last = i;
    if (last < 0) return 0;
    normal = negated(triangles[last].normal);
    groundType = groundTypes[last];
    setLastHit(triangles[last]);
    return 1;
}

// ---------------------------------------------------------------------------------------------
// Database level
// ---------------------------------------------------------------------------------------------

float CMorvexRaytrace::traceSegment(const CVector& start, const CVector& end, CVector* normal,
                                    int32_t* groundType) const {
    // Returns the fraction from start to end at which the first hit lies, or -1 for none. A
    // segment whose two ends lie beyond the same side of the grid is dropped before walking. That
    // test needs cells rounded by floor: a coordinate of -0.5 must count as cell -1, while
    // truncation would put it in cell 0.
    const int32_t count[3] = {nx, ny, nz};
    const SWalkEnds ends =
        walkEnds(start, end, minimum, cellSize, EWalkCell::eFloor, EWalkCell::eFloor);
    for (int k = 0; k < 3; ++k)
        if ((ends.i0[k] < 0 && ends.i1[k] < 0) ||
            (ends.i0[k] >= count[k] && ends.i1[k] >= count[k]))
            return -1.0f;
    const CVector direction(ends.direction[0], ends.direction[1], ends.direction[2]);
    CGridWalk walk;
    // The returns before the walk leave normal and groundType untouched, whereas a walk that finds
    // nothing sets the ground type to 1.
    if (!walk.begin(ends, count)) return -1.0f;
    float best = 1.0001f;
    if (!walk.empty()) {
        do {
            const int32_t* c = walk.cell();
            if (const CMorvexCube* cube = getCube(c[0], c[1], c[2])) {
                CVector n;
                int32_t g = 0;
                const float t = cube->intersectSegment(start, direction, n, g);
                // A cube that is missed returns 1.0001, which is not below the starting best, so
                // the unset n is never copied out.
                if (t < best) {
                    if (normal) *normal = n;
                    if (groundType) *groundType = g;
                    best = t;
                }
            }
            // The walk ends at the first cell whose cube gives a hit; the cells after it are not
            // looked at.
            if (best <= 1.0f) return best;
        } while (walk.next());
    }
    if (groundType) *groundType = 1;
    return -1.0f;
}

// Moves the end of the segment back to the first hit. With x running from 0 to 8 and t = 0.25,
// out.x becomes 2. A miss (-1) or a hit right at the end copies end itself, which avoids rounding
// from the interpolation. The point is built before it is assigned, so out may be the same vector
// as start or end.
void CMorvexRaytrace::clipSegment(CVector& out, const CVector& start, const CVector& end) const {
    const float t = traceSegment(start, end, nullptr, nullptr);
    if (t < 0.0f || t >= 1.0f) {
        out = end;
        return;
    }
    out = CVector(start.x + t * (end.x - start.x), start.y + t * (end.y - start.y),
                  start.z + t * (end.z - start.z));
}

// Answers yes or no, so it returns at the first hit without looking for the nearest. The normal
// and ground type are thrown away, but a hit still replaces gLastHitTriangle.
int CMorvexRaytrace::isSegmentBlocked(const CVector& start, const CVector& end) const {
    const int32_t count[3] = {nx, ny, nz};
    // The start cell truncated toward zero, the end cell by floor; no test of the outside.
    const SWalkEnds ends =
        walkEnds(start, end, minimum, cellSize, EWalkCell::eTruncate, EWalkCell::eFloor);
    const CVector direction(ends.direction[0], ends.direction[1], ends.direction[2]);
    CGridWalk walk;
    if (!walk.begin(ends, count) || walk.empty()) return 0;
    do {
        const int32_t* c = walk.cell();
        if (const CMorvexCube* cube = getCube(c[0], c[1], c[2])) {
            CVector n;
            int32_t g;
            const float t = cube->intersectSegment(start, direction, n, g);
            // The miss value 1.0001 fails the upper bound, so a cube without a hit lets the walk
            // go on.
            if (t >= 0.0f && t <= 1.0f) return 1;
        }
    } while (walk.next());
    return 0;
}

float CMorvexRaytrace::getFloorHeight(const CVector& p, int32_t* groundType,
                                      CVector* normal) const {
    // The search is a vertical segment from 2 above p to 10 below it, 12 long in all. For p.y = 5
    // it runs from 7 down to -5, and a hit at t = 0.25 gives the height 7 - 3 = 4.
    const CVector top(p.x, p.y + 2.0f, p.z);
    const CVector drop(0.0f, -12.0f, 0.0f);
    const int32_t cx = gridIndex(gridCoordinate(p.x, minimum.x, cellSize.x));
    const int32_t cz = gridIndex(gridCoordinate(p.z, minimum.z, cellSize.z));
    const int32_t highest = gridIndex(gridCoordinate(top.y, minimum.y, cellSize.y));
    const int32_t lowest = gridIndex(gridCoordinate(p.y - 10.0f, minimum.y, cellSize.y));
    // Rows outside the grid hold no cube: only the rows inside are looked at.
    for (int32_t row = std::min(highest, ny - 1); row >= std::max(lowest, 0); --row) {
        const CMorvexCube* cube = getCube(cx, row, cz);
        if (!cube) continue;
        CVector n;
        int32_t g = 0;
        const float t = cube->intersectSegment(top, drop, n, g);
        if (t <= 1.0f) {
            if (groundType) *groundType = g;
            if (normal) *normal = n;
            return top.y - 12.0f * t;
        }
    }
    // A miss returns the lower end of the drop with ground type 1 and an upward normal. The height
    // alone does not separate this from a real floor at that depth; the cleared last hit marks the
    // difference.
    if (groundType) *groundType = 1;
    if (normal) *normal = CVector(0.0f, 1.0f, 0.0f);
    clearLastHit();
    return p.y - 10.0f;
}

float CMorvexRaytrace::getFloorHeightInRadius(const CVector& p, float radius, int32_t* groundType,
                                              CVector* normal) const {
    // Lies far below usable heights, so the first floor within reach can replace it. The same
    // variable is then carried through all the cubes of a row.
    float best = -1.0e30f;
    const CVector top(p.x, p.y + 2.0f, p.z);
    int32_t x0 = 0, x1 = -1, z0 = 0, z1 = -1; // no cells unless both spans are found
    const bool columns =
        cellSpan(p.x - minimum.x - radius, p.x - minimum.x + radius, cellSize.x, nx, x0, x1) &&
        cellSpan(p.z - minimum.z - radius, p.z - minimum.z + radius, cellSize.z, nz, z0, z1);
    const int32_t highest = gridIndex(gridCoordinate(top.y, minimum.y, cellSize.y));
    const int32_t lowest = gridIndex(gridCoordinate(p.y - 10.0f, minimum.y, cellSize.y));
    // Rows above the grid hold nothing; below row 0 nothing can be found any more.
    for (int32_t row = std::min(highest, ny - 1); columns && row >= 0 && row >= lowest; --row) {
        bool rose = false;
        CVector n;
        int32_t g = 0;
        // The cube call has to stand to the left of ||. The other way round, short-circuiting
        // would skip the remaining cubes once one had risen, and a higher floor in a neighbouring
        // cell would be lost. n and g end up with the values of the last cube that returned 1.
        for (int32_t x = x0; x <= x1; ++x)
            for (int32_t z = z0; z <= z1; ++z)
                if (const CMorvexCube* cube = getCube(x, row, z))
                    rose = cube->getFloorHeightInRadius(top, radius, best, n, g) || rose;
        // The whole row is finished before this test, since any of its columns may hold the
        // highest floor. Lower rows are then skipped.
        if (rose) {
            if (normal) *normal = n;
            if (groundType) *groundType = g;
            return best;
        }
    }
    if (groundType) *groundType = 1;
    if (normal) *normal = CVector(0.0f, 1.0f, 0.0f);
    return p.y - 10.0f;
}

// Fills in the query before intersectCylinderXZ uses it. The dot products are taken with the move
// itself, not its unit direction. For start (0, 0), move (3, 4) and radius 1, m is 5, startDotDir
// is 0, reachDotDir is 5 * 6 = 30 and the direction is (0.6, 0.8). The value 30 belongs to the
// point 6 along the path, one radius past the end.
void CMorvexRaytrace::setupCylinderQuery(SIntersectXZCylinder& query, float startX, float startZ,
                                         float moveX, float moveZ, float radius, float bottom,
                                         float top) {
    query.x = startX;
    query.z = startZ;
    query.dx = moveX;
    query.dz = moveZ;
    query.radius = radius;
    query.top = top;
    query.bottom = bottom;
    query.startDotDir = startX * moveX + startZ * moveZ;
    const float m = std::sqrt(moveX * moveX + moveZ * moveZ);
    // |d| (|d| + radius): also defined for a zero move.
    query.reachDotDir = query.startDotDir + m * (m + radius);
    // A zero move would divide by zero, so it gets the direction (0, 0).
    query.dirX = m > 0.0f ? moveX / m : 0.0f;
    query.dirZ = m > 0.0f ? moveZ / m : 0.0f;
    // When intersectCylinderXZ finds no cell inside the grid, t still holds this value.
    query.t = 1.01f;
}

// Clears the last hit first, so that afterwards gLastHitTriangle can only come from this query.
// The cells searched cover the whole sweep: both ends of the move, widened by the radius. With x =
// 10, dx = -4 and radius 1 that is 5 to 11. The height range is just bottom to top, as the move
// has no vertical part.
void CMorvexRaytrace::intersectCylinderXZ(SIntersectXZCylinder& query) const {
    clearLastHit();
    const float r = query.radius;
    const float xa = query.x, xb = query.x + query.dx;
    const float za = query.z, zb = query.z + query.dz;
    int32_t x0, x1, y0, y1, z0, z1;
    if (!cellSpan(std::min(xa, xb) - minimum.x - r, std::max(xa, xb) - minimum.x + r, cellSize.x,
                  nx, x0, x1) ||
        !cellSpan(std::min(za, zb) - minimum.z - r, std::max(za, zb) - minimum.z + r, cellSize.z,
                  nz, z0, z1) ||
        !cellSpan(query.bottom - minimum.y, query.top - minimum.y, cellSize.y, ny, y0, y1))
        return;
    // There is no early exit: the cells are not visited in order along the move, so each cube in
    // the box gets the query.
    for (int32_t x = x0; x <= x1; ++x)
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t z = z0; z <= z1; ++z)
                if (const CMorvexCube* cube = getCube(x, y, z)) cube->intersectCylinderXZ(query);
}
