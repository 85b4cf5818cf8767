// reduce.cpp - vertex welding, triangle merging and the clean-up helpers of the workspace.
#include "shape/reduce.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/debugmem.h"

namespace {

constexpr double DEGREES_TO_RADIANS = 0.01745329252;
constexpr double RADIANS_TO_DEGREES = 57.29577951308;

// A point's x as a sort key: NaN sorts with +infinity, so the order stays a strict weak order
// whatever the points hold.
float sortKey(float x) { return std::isnan(x) ? INFINITY : x; }

// One (point, representative) pair of the welding sweep.
struct SWeldPair {
    int32_t index;
    int32_t representative;
};

// The normal-check owner of every point: the last polygon (in order) that references it, -1.
void fillOwners(int32_t* owner) {
    const SDesignModel& m = gDesignModel;
    for (int32_t v = 0; v < m.pointCount; ++v) owner[v] = -1;
    for (int32_t i = 0; i < m.polygonCount; ++i)
        for (int32_t k = 0; k < m.polygon[i].vertexCount; ++k) owner[m.polygon[i].vertex[k]] = i;
}

bool ownersAgree(const int32_t* owner, int32_t a, int32_t b, double cosine) {
    if (owner[a] < 0 || owner[b] < 0) return false;
    return designNormalsWithin(gDesignModel.polygon[owner[a]], gDesignModel.polygon[owner[b]],
                               cosine) != 0;
}

// One welding round. False when an array cannot be allocated (the tool then stops).
bool weldRound(float tol, bool checkNormals, double cosine) {
    SDesignModel& m = gDesignModel;
    const int32_t n = m.pointCount;
    SWeldPair* pairs = static_cast<SWeldPair*>(DEBUG_MALLOC(sizeof(SWeldPair) * size_t(n)));
    int32_t* owner =
        checkNormals ? static_cast<int32_t*>(DEBUG_MALLOC(sizeof(int32_t) * size_t(n))) : nullptr;
    if (!pairs || (checkNormals && !owner)) {
        if (pairs) DEBUG_FREE(pairs);
        if (owner) DEBUG_FREE(owner);
        // STAND-IN: the shape editor's message screen shows this and waits for a key.
        std::fprintf(stderr, "ERROR: Can't allocate memory for vertex reducer array.\n");
        return false;
    }
    for (int32_t i = 0; i < n; ++i) pairs[i] = {i, i};
    std::sort(pairs, pairs + n, [&m](const SWeldPair& a, const SWeldPair& b) {
        const float xa = sortKey(m.point[a.index].x), xb = sortKey(m.point[b.index].x);
        return xa < xb || (xa == xb && a.index < b.index);
    });
    if (owner) fillOwners(owner);
    for (int32_t i = 0; i + 1 < n; ++i) {
        if (pairs[i].representative != pairs[i].index) continue;
        const SDesignPoint& p = m.point[pairs[i].index];
        const float limit = sortKey(p.x) + tol;
        for (int32_t j = i + 1; j < n; ++j) {
            const SDesignPoint& q = m.point[pairs[j].index];
            if (sortKey(q.x) > limit) break;
            if (pairs[j].representative != pairs[j].index) continue;
            if (std::fabs(q.x - p.x) < tol && std::fabs(q.y - p.y) < tol &&
                std::fabs(q.z - p.z) < tol &&
                (!owner || ownersAgree(owner, pairs[i].index, pairs[j].index, cosine)))
                pairs[j].representative = pairs[i].index;
        }
    }
    // Back in index order: entry v is point v's pair.
    std::sort(pairs, pairs + n,
              [](const SWeldPair& a, const SWeldPair& b) { return a.index < b.index; });
    for (int32_t i = 0; i < m.polygonCount; ++i) {
        SDesignPolygon& poly = m.polygon[i];
        for (int32_t k = 0; k < poly.vertexCount; ++k)
            poly.vertex[k] = pairs[poly.vertex[k]].representative;
    }
    DEBUG_FREE(pairs);
    if (owner) DEBUG_FREE(owner);
    designRemoveUnusedVertices();
    return true;
}

bool isTriangle(const SDesignPolygon& p) { return p.vertexCount == 3; }

// Unit vector from point `from` to point `to` in double precision; zero for coincident points.
void unitBetween(int32_t from, int32_t to, double* out) {
    const SDesignPoint& a = gDesignModel.point[from];
    const SDesignPoint& b = gDesignModel.point[to];
    out[0] = double(b.x) - a.x;
    out[1] = double(b.y) - a.y;
    out[2] = double(b.z) - a.z;
    const double length = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (length == 0.0) return;
    for (int k = 0; k < 3; ++k) out[k] /= length;
}

// One corner entry of the merge ring: a point index with its texture coordinates.
struct SRingEntry {
    int32_t vertex;
    float u, v;
};

void setPolygonRing(SDesignPolygon& p, const SRingEntry* ring, int count) {
    p.vertexCount = count;
    for (int i = 0; i < count; ++i) {
        p.vertex[i] = ring[i].vertex;
        p.u[i] = ring[i].u;
        p.v[i] = ring[i].v;
    }
}

void getPolygonRing(const SDesignPolygon& p, SRingEntry* ring) {
    for (int i = 0; i < p.vertexCount; ++i) ring[i] = {p.vertex[i], p.u[i], p.v[i]};
}

// The straightening of a merged quad decided by its plane normal: a zero normal turns the ring
// into the triangle (0, 2, 3); otherwise a straight corner at position 1 (above 170 degrees)
// rotates it to (1, 2, 3, 0). Returns the number of entries written to out.
int straightenedRing(const float* normal, const SRingEntry* ring, SRingEntry* out) {
    if (normal[0] == 0.0f && normal[1] == 0.0f && normal[2] == 0.0f) {
        out[0] = ring[0];
        out[1] = ring[2];
        out[2] = ring[3];
        return 3;
    }
    const bool straight = designCornerAngle(ring[0].vertex, ring[1].vertex, ring[2].vertex) > 170.0;
    for (int i = 0; i < 4; ++i) out[i] = ring[straight ? (i + 1) % 4 : i];
    return 4;
}

} // namespace

void reduceVertices(float tol, float angle, int verbosity) {
    // STAND-IN: the shape editor's prompts and result screen (verbosity 0 and above); every
    // verbosity runs silently until they are built.
    (void)verbosity;
    SDesignModel& m = gDesignModel;
    if (m.pointCount <= 0) return;
    const bool checkNormals = angle >= 0.0f;
    const double cosine = std::cos(double(angle) * DEGREES_TO_RADIANS);
    for (;;) {
        const int32_t before = m.pointCount;
        if (!weldRound(tol, checkNormals, cosine)) return;
        if (m.pointCount == before) break;
    }
    designRemoveDegenerateTriangles();
    ++m.vertexPasses;
}

void mergePolygons(float tol, int samePart, int verbosity) {
    // STAND-IN: the shape editor's "Scanning polygons..." and result screens (verbosity 0 and
    // above); every verbosity runs silently until they are built.
    (void)verbosity;
    SDesignModel& m = gDesignModel;
    designRemoveDuplicatePolygons(samePart);
    designRemoveDegenerates();
    const double cosine = std::cos(double(tol) * DEGREES_TO_RADIANS);
    for (;;) {
        const int32_t before = m.polygonCount;
        for (int32_t q = 0; q + 1 < m.polygonCount; ++q) {
            if (!isTriangle(m.polygon[q])) continue;
            for (int32_t p = q + 1; p < m.polygonCount && isTriangle(m.polygon[q]);) {
                const SDesignPolygon& a = m.polygon[q];
                const SDesignPolygon& b = m.polygon[p];
                const int32_t count = m.polygonCount;
                if (isTriangle(b) && designNormalsWithin(a, b, cosine) &&
                    designShareEdge(a.vertex, a.vertexCount, b.vertex, b.vertexCount) &&
                    std::strcmp(a.sourceTexture, b.sourceTexture) == 0 &&
                    (!samePart || a.part == b.part))
                    designMergeTriangles(q, p);
                if (m.polygonCount == count) ++p; // else p now names the next polygon
            }
        }
        if (m.polygonCount == before) break;
    }
    designRemoveDuplicatePolygons(samePart);
    designRemoveDegenerates();
    designRemoveUnusedVertices();
    ++m.polygonPasses;
}

void designRemoveDuplicatePolygons(int samePart) {
    SDesignModel& m = gDesignModel;
    for (int32_t i = 0; i < m.polygonCount; ++i) {
        for (int32_t j = i + 1; j < m.polygonCount;) {
            const SDesignPolygon& a = m.polygon[i];
            const SDesignPolygon& b = m.polygon[j];
            const bool same =
                a.vertexCount == b.vertexCount && (!samePart || a.part == b.part) &&
                std::memcmp(a.vertex, b.vertex, sizeof(int32_t) * size_t(a.vertexCount)) == 0;
            if (same)
                designDeletePolygon(j); // the same j is tested again
            else
                ++j;
        }
    }
}

void designRemoveDegenerates() {
    SDesignModel& m = gDesignModel;
    for (int32_t i = 0; i < m.polygonCount;) {
        SDesignPolygon& p = m.polygon[i];
        // The last pair found names the repeated index.
        int32_t repeated = -1;
        for (int32_t a = 0; a < p.vertexCount; ++a)
            for (int32_t b = a + 1; b < p.vertexCount; ++b)
                if (p.vertex[a] == p.vertex[b]) repeated = p.vertex[a];
        if (repeated < 0) {
            ++i;
            continue;
        }
        int32_t first = 0;
        while (p.vertex[first] != repeated) ++first;
        for (int32_t k = first; k + 1 < p.vertexCount; ++k) {
            p.vertex[k] = p.vertex[k + 1];
            p.u[k] = p.u[k + 1];
            p.v[k] = p.v[k + 1];
        }
        if (--p.vertexCount < 3) designDeletePolygon(i);
    }
}

void designRemoveDegenerateTriangles() {
    SDesignModel& m = gDesignModel;
    int32_t kept = 0;
    for (int32_t i = 0; i < m.polygonCount; ++i) {
        const SDesignPolygon& p = m.polygon[i];
        const bool degenerate =
            isTriangle(p) && (p.vertex[0] == p.vertex[1] || p.vertex[1] == p.vertex[2] ||
                              p.vertex[0] == p.vertex[2]);
        if (degenerate) continue;
        if (kept != i) m.polygon[kept] = p;
        ++kept;
    }
    m.polygonCount = kept;
}

void designMergeTriangles(int32_t a, int32_t b) {
    SDesignModel& m = gDesignModel;
    SDesignPolygon& pa = m.polygon[a];
    const SDesignPolygon& pb = m.polygon[b];
    // 1. The shared indices; a third match leaves everything as it is.
    int32_t shared[2];
    int sharedCount = 0;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (pa.vertex[i] != pb.vertex[j]) continue;
            if (sharedCount == 2) return;
            shared[sharedCount++] = pa.vertex[i];
        }
    }
    if (sharedCount != 2) return;
    // 2. The ring a0, a1, a2, o with b's other vertex o.
    SRingEntry q[4];
    getPolygonRing(pa, q);
    for (int j = 0; j < 3; ++j)
        if (pb.vertex[j] != shared[0] && pb.vertex[j] != shared[1])
            q[3] = {pb.vertex[j], pb.u[j], pb.v[j]};
    // 3. o goes between the shared pair.
    for (int i = 0; i < 4; ++i) {
        const int32_t x = q[i].vertex, y = q[(i + 1) % 4].vertex;
        if ((x == shared[0] && y == shared[1]) || (x == shared[1] && y == shared[0])) {
            std::swap(q[(i + 1) % 4], q[(i + 2) % 4]);
            break;
        }
    }
    // 4. Only a flat, convex quad.
    SDesignPolygon scratch = pa;
    setPolygonRing(scratch, q, 4);
    if (designAngleSum(scratch) < 359.5) return;
    // 5. The triangle's plane, then a becomes the quad.
    designComputePlane(pa);
    const float before[3] = {pa.plane[0], pa.plane[1], pa.plane[2]};
    setPolygonRing(pa, q, 4);
    // 6. A degenerate quad becomes a triangle; a straight corner moves off the second place.
    designComputePlane(scratch);
    const float scratchNormal[3] = {scratch.plane[0], scratch.plane[1], scratch.plane[2]};
    SRingEntry shaped[4];
    const int shapedCount = straightenedRing(scratchNormal, q, shaped);
    setPolygonRing(pa, shaped, shapedCount);
    setPolygonRing(scratch, shaped, shapedCount);
    // 7. A quad that turned over against the triangle is reversed (the ring of step 3, or the
    // triangle of step 6) and straightened again by its own plane.
    const double dot = double(scratchNormal[0]) * before[0] + double(scratchNormal[1]) * before[1] +
                       double(scratchNormal[2]) * before[2];
    if (dot < std::cos(0.5235987756)) {
        const SRingEntry* list = shapedCount == 3 ? shaped : q;
        SRingEntry reversed[4];
        for (int i = 0; i < shapedCount; ++i) reversed[i] = list[shapedCount - 1 - i];
        setPolygonRing(pa, reversed, shapedCount);
        designComputePlane(pa);
        if (shapedCount == 4) {
            const int n = straightenedRing(pa.plane, reversed, shaped);
            setPolygonRing(pa, shaped, n);
        }
    }
    // 8.
    designDeletePolygon(b);
}

int designShareEdge(const int32_t* first, int32_t firstCount, const int32_t* second,
                    int32_t secondCount) {
    int matches = 0;
    for (int32_t i = 0; i < firstCount; ++i)
        for (int32_t j = 0; j < secondCount; ++j)
            if (first[i] == second[j]) ++matches;
    return matches == 2 ? 1 : 0;
}

double designSafeAcos(double x) {
    if (x <= -1.0) return 3.14159265358979323846;
    if (x >= 1.0) return 0.0;
    return std::acos(x);
}

double designNormalAngle(const SDesignPolygon& a, const SDesignPolygon& b) {
    const double dot = double(a.plane[0]) * b.plane[0] + double(a.plane[1]) * b.plane[1] +
                       double(a.plane[2]) * b.plane[2];
    return designSafeAcos(dot) * RADIANS_TO_DEGREES;
}

int designNormalsWithin(const SDesignPolygon& a, const SDesignPolygon& b, double cosine) {
    const double dot = double(a.plane[0]) * b.plane[0] + double(a.plane[1]) * b.plane[1] +
                       double(a.plane[2]) * b.plane[2];
    return dot >= cosine ? 1 : 0;
}

double designAngleSum(const SDesignPolygon& polygon) {
    const int32_t n = polygon.vertexCount;
    double sum = 0.0;
    for (int32_t k = 0; k < n; ++k)
        sum += designCornerAngle(polygon.vertex[k], polygon.vertex[(k + 1) % n],
                                 polygon.vertex[(k + 2) % n]);
    return sum;
}

double designCornerAngle(int32_t a, int32_t b, int32_t c) {
    double u[3] = {0, 0, 0}, w[3] = {0, 0, 0};
    unitBetween(b, a, u);
    unitBetween(b, c, w);
    return designSafeAcos(u[0] * w[0] + u[1] * w[1] + u[2] * w[2]) * RADIANS_TO_DEGREES;
}
