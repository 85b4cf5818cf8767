// trianglequery.cpp - the segment, cylinder and floor tests of one plane-carrying triangle,
// shared by both triangle records.
#include <cmath>
#include <initializer_list>
#include <utility>

#include "scene/world/triangle.h"
#include "sets/cylinderquery.h"

namespace {

// One triangle as the tests see it: its corners, stored normal, distance and projection axis.
struct STriangleView {
    const CVector* corner[3];
    CVector normal;
    float distance;
    int32_t axis;
};

STriangleView viewOf(const CMorvexTriangle& t) {
    return {{&t.corner[0], &t.corner[1], &t.corner[2]}, t.normal, t.distance, t.axis};
}

STriangleView viewOf(const SCubeTriangle& t) {
    return {{t.corner[0], t.corner[1], t.corner[2]}, t.normal, t.distance, t.axis};
}

// The two coordinates that the projection axis leaves.
void project(const CVector& p, int32_t axis, float& a, float& b) {
    if (axis == 0) {
        a = p.y;
        b = p.z;
    } else if (axis == 1) {
        a = p.x;
        b = p.z;
    } else {
        a = p.x;
        b = p.y;
    }
}

float segmentTest(const STriangleView& v, const CVector& s, const CVector& d) {
    const CVector& n = v.normal;
    const float den = n.x * d.x + n.y * d.y + n.z * d.z;
    if (den <= 0.0f) return -1.0f;
    const float m = -(n.x * s.x + n.y * s.y + n.z * s.z + v.distance);
    if (m < 0.0f || m > den) return -1.0f;
    const float t = m / den;
    const CVector p(s.x + t * d.x, s.y + t * d.y, s.z + t * d.z);
    const CVector& c0 = *v.corner[0];
    float c0a, c0b, c1a, c1b, c2a, c2b, pa, pb;
    project(c0, v.axis, c0a, c0b);
    project(*v.corner[1], v.axis, c1a, c1b);
    project(*v.corner[2], v.axis, c2a, c2b);
    project(p, v.axis, pa, pb);
    const float e1a = c1a - c0a, e1b = c1b - c0b, e2a = c2a - c0a, e2b = c2b - c0b;
    pa -= c0a;
    pb -= c0b;
    const float det = e1a * e2b - e1b * e2a;
    const float u = (pa * e2b - e2a * pb) / det;
    const float w = (e1a * pb - e1b * pa) / det;
    if (u < 0.0f || w < 0.0f || u + w > 1.0f) return -1.0f;
    return t;
}

// ---------------------------------------------------------------------------------------------
// Floor under a disc
// ---------------------------------------------------------------------------------------------

// A corner relative to the query point on x and z, its height kept.
struct SFloorCorner {
    float x, y, z;
};

// The edge A -> B against the circle of radius r around the origin: raises best to the height
// at each crossing inside the edge. True when it raised best.
bool edgeRule(const SFloorCorner& a, const SFloorCorner& b, float r, float& best) {
    const float ex = b.x - a.x, ez = b.z - a.z;
    const float g = ex * ex + ez * ez;
    if (!(g > 0.0f)) return false;
    const float f = 2.0f * (a.x * ex + a.z * ez);
    const float disc = f * f - 4.0f * g * (a.x * a.x + a.z * a.z - r * r);
    if (!(disc >= 0.0f)) return false;
    const float root = std::sqrt(disc);
    bool rose = false;
    for (const float s : {(-f - root) / (2.0f * g), (root - f) / (2.0f * g)}) {
        if (s < 0.0f || s > 1.0f) continue;
        const float h = a.y + s * (b.y - a.y);
        if (best < h) {
            best = h;
            rose = true;
        }
    }
    return rose;
}

const CVector STRAIGHT_DROP(0.0f, -100.0f, 0.0f);

int floorTest(const STriangleView& v, const CVector& p, float r, float& best) {
    if (v.normal.y > -0.34f) return 0;
    SFloorCorner c[3];
    for (int i = 0; i < 3; ++i) c[i] = {v.corner[i]->x - p.x, v.corner[i]->y, v.corner[i]->z - p.z};
    auto order = [&c](int i, int j) {
        if (c[i].y < c[j].y) std::swap(c[i], c[j]);
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    const SFloorCorner &high = c[0], &middle = c[1], &low = c[2];
    if (low.y > p.y) return 0;
    if (high.y < best) return 0;
    if (r * r > high.x * high.x + high.z * high.z) {
        best = high.y;
        return 1;
    }
    bool rose = edgeRule(high, middle, r, best);
    rose = edgeRule(middle, low, r, best) || rose;
    rose = edgeRule(low, high, r, best) || rose;
    const float w = std::sqrt(v.normal.x * v.normal.x + v.normal.z * v.normal.z);
    if (w >= 0.01f) {
        const CVector q(p.x + v.normal.x * r / w, p.y, p.z + v.normal.z * r / w);
        const float t = segmentTest(v, q, STRAIGHT_DROP);
        if (t >= 0.0f && q.y - 100.0f * t > best) {
            best = q.y - 100.0f * t;
            return 1;
        }
        return rose ? 1 : 0;
    }
    if (rose) return 1;
    if (segmentTest(v, p, STRAIGHT_DROP) >= 0.0f) {
        best = high.y;
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Cylinder sweep
// ---------------------------------------------------------------------------------------------

// The moving circle against the query's edge. True on a hit (edge t, position and contact set).
bool movingCircle(SIntersectXZCylinder& q) {
    const float ez = q.edgeZ1 - q.edgeZ0, ex = q.edgeX1 - q.edgeX0;
    const float length2 = ez * ez + ex * ex;
    if (!(length2 > 0.0f)) return false;
    const float length = std::sqrt(length2);
    float nx = -ez / length, nz = ex / length;
    if ((q.x - q.edgeX0) * nx + (q.z - q.edgeZ0) * nz > 0.0f) {
        nx = -nx;
        nz = -nz;
    }
    const float b = q.dx * nx + q.dz * nz;
    if (!(b > 0.0f)) return false;
    const float c0 = nx * q.edgeX0 + nz * q.edgeZ0;
    if (nx * q.x + nz * q.z > c0) return false;
    const float leadX = q.x + q.radius * nx, leadZ = q.z + q.radius * nz;
    const float c = c0 - (nx * leadX + nz * leadZ);
    if (c > b) return false;
    const float s = c / b;
    if (s >= q.t) return false;
    q.contactX = leadX + s * q.dx;
    q.contactZ = leadZ + s * q.dz;
    const float a = std::fabs(ez) >= std::fabs(ex) ? (q.contactZ - q.edgeZ0) / ez
                                                   : (q.contactX - q.edgeX0) / ex;
    if (a >= 0.0f && a <= 1.0f) {
        q.edgeT = s < 0.0f ? 0.0f : s;
        q.edgePosition = a;
        return true;
    }
    // The nearer end of the edge: where the circle first touches that point.
    const bool atStart = a < 0.0f;
    q.contactX = atStart ? q.edgeX0 : q.edgeX1;
    q.contactZ = atStart ? q.edgeZ0 : q.edgeZ1;
    q.edgePosition = atStart ? 0.0f : 1.0f;
    const float wx = q.contactX - q.x, wz = q.contactZ - q.z;
    const float qa = q.dx * q.dx + q.dz * q.dz;
    const float qb = -2.0f * (q.dx * wx + q.dz * wz);
    const float qc = wx * wx + wz * wz - q.radius * q.radius;
    const float disc = qb * qb - 4.0f * qa * qc;
    if (!(disc >= 0.0f)) return false;
    const float t = (-qb - std::sqrt(disc)) / (2.0f * qa);
    q.edgeT = t;
    return t >= 0.0f && t <= 1.0f && t < q.t;
}

void recordHit(SIntersectXZCylinder& q) {
    q.t = q.edgeT;
    q.normal.x = q.x + q.t * q.dx - q.contactX;
    q.normal.y = 0.0f;
    q.normal.z = q.z + q.t * q.dz - q.contactZ;
}

void setEdge(SIntersectXZCylinder& q, const CVector& a, const CVector& b) {
    q.edgeX0 = a.x;
    q.edgeZ0 = a.z;
    q.edgeX1 = b.x;
    q.edgeZ1 = b.z;
}

int heightCode(float y, const SIntersectXZCylinder& q) {
    return (y >= q.top ? 1 : 0) | (y <= q.bottom ? 2 : 0);
}

// The triangle cut by the plane y = level: the segment between the crossings of the edges whose
// codes differ in bit, tested with the moving-circle rule. True when it recorded a hit.
bool cutAndTest(const STriangleView& v, const int* codes, float level, int bit,
                SIntersectXZCylinder& q) {
    CVector crossing[2];
    int found = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        if (((codes[i] ^ codes[j]) & bit) == 0) continue;
        const CVector& a = *v.corner[i];
        const CVector& b = *v.corner[j];
        const float s = (level - a.y) / (b.y - a.y);
        if (found < 2)
            crossing[found] = CVector(a.x + s * (b.x - a.x), level, a.z + s * (b.z - a.z));
        ++found;
    }
    if (found != 2) return false;
    setEdge(q, crossing[0], crossing[1]);
    if (!movingCircle(q)) return false;
    recordHit(q);
    return true;
}

// An edge between two corners: a hit counts only where the edge's height at the touching point
// lies strictly between the cylinder's bottom and top.
bool edgeWithHeight(const CVector& a, const CVector& b, SIntersectXZCylinder& q) {
    setEdge(q, a, b);
    if (!movingCircle(q)) return false;
    const float y = a.y + (b.y - a.y) * q.edgePosition;
    if (!(q.bottom < y && y < q.top)) return false;
    recordHit(q);
    return true;
}

int cylinderTest(const STriangleView& v, SIntersectXZCylinder& q) {
    if (v.normal.x * q.dx + v.normal.z * q.dz <= 0.0f) return 0;
    const CVector* c[3] = {v.corner[0], v.corner[1], v.corner[2]};
    float proj[3];
    for (int i = 0; i < 3; ++i) proj[i] = q.dx * c[i]->x + q.dz * c[i]->z;
    auto order = [&](int i, int j) {
        if (proj[j] < proj[i]) {
            std::swap(proj[i], proj[j]);
            std::swap(c[i], c[j]);
        }
    };
    order(0, 1);
    order(1, 2);
    order(0, 1);
    if (proj[2] < q.startDotDir || proj[0] > q.reachDotDir) return 0;
    const int codes[3] = {heightCode(v.corner[0]->y, q), heightCode(v.corner[1]->y, q),
                          heightCode(v.corner[2]->y, q)};
    if ((codes[0] & codes[1] & codes[2]) != 0) return 0;
    if (v.normal.y >= 0.0f && cutAndTest(v, codes, q.top, 1, q)) return 1;
    if (v.normal.y <= 0.0f && cutAndTest(v, codes, q.bottom, 2, q)) return 1;
    // Both edges from the lowest corner are tested: the second can touch earlier than the first
    // and then records the smaller t.
    const bool first = edgeWithHeight(*c[0], *c[1], q);
    const bool second = edgeWithHeight(*c[0], *c[2], q);
    return first || second ? 1 : 0;
}

} // namespace

float CMorvexTriangle::intersectSegment(const CVector& start, const CVector& direction) const {
    return segmentTest(viewOf(*this), start, direction);
}

int CMorvexTriangle::intersectCylinderXZ(SIntersectXZCylinder& query) const {
    return cylinderTest(viewOf(*this), query);
}

int CMorvexTriangle::getFloorHeight(const CVector& p, float radius, float& best) const {
    return floorTest(viewOf(*this), p, radius, best);
}

float SCubeTriangle::intersectSegment(const CVector& start, const CVector& direction) const {
    return segmentTest(viewOf(*this), start, direction);
}

int SCubeTriangle::intersectCylinderXZ(SIntersectXZCylinder& query) const {
    return cylinderTest(viewOf(*this), query);
}

int SCubeTriangle::getFloorHeight(const CVector& p, float radius, float& best) const {
    return floorTest(viewOf(*this), p, radius, best);
}
