// design.cpp - the shape editor's model workspace and the helpers every tool shares.
#include "shape/design.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/debugmem.h"

// Holds the one shared model and the operations that keep its polygon list, point list and derived
// geometry in step. designComputeNormals first refreshes each plane through designComputePlane,
// then averages those planes into point normals. The two removal helpers compact the arrays in
// place, so point or polygon indices a caller kept from before the call may name other records
// afterwards.
SDesignModel gDesignModel;

void designComputePlane(SDesignPolygon& polygon) {
    const SDesignPoint& p0 = gDesignModel.point[polygon.vertex[0]];
    const SDesignPoint& p1 = gDesignModel.point[polygon.vertex[1]];
    const SDesignPoint& p2 = gDesignModel.point[polygon.vertex[2]];
    const double x0 = p0.x, y0 = p0.y, z0 = p0.z;
    const double x1 = p1.x, y1 = p1.y, z1 = p1.z;
    const double x2 = p2.x, y2 = p2.y, z2 = p2.z;
    // Cross product of the edges p0-p1 and p1-p2, so the winding decides the side. For (0,0,5),
    // (1,0,5), (1,1,5) it gives (0,0,1), and plane[3] becomes 5.
    const double nx = (y1 - y0) * (z2 - z1) - (y2 - y1) * (z1 - z0);
    const double ny = (z1 - z0) * (x2 - x1) - (z2 - z1) * (x1 - x0);
    const double nz = (y2 - y1) * (x1 - x0) - (y1 - y0) * (x2 - x1);
    double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Points on one line give a zero cross product; dividing by 1 then leaves zeros instead of
    // NaN.
    if (length == 0.0) length = 1.0;
    const double a = nx / length, b = ny / length, c = nz / length;
    polygon.plane[0] = float(a);
    polygon.plane[1] = float(b);
    polygon.plane[2] = float(c);
    polygon.plane[3] = float(a * x0 + b * y0 + c * z0);
}

void designComputeNormals() {
    SDesignModel& m = gDesignModel;
    for (int32_t i = 0; i < m.polygonCount; ++i) designComputePlane(m.polygon[i]);
    // Sums in double, one per point; a point is touched only when a polygon references it.
    static double sSum[MAX_POINTS][3];
    static bool sUsed[MAX_POINTS];
    // The arrays are static and keep the last call's sums, so the part in use is cleared each
    // time.
    std::memset(sSum, 0, sizeof(double) * 3 * size_t(m.pointCount));
    std::memset(sUsed, 0, size_t(m.pointCount));
    for (int32_t i = 0; i < m.polygonCount; ++i) {
        const SDesignPolygon& p = m.polygon[i];
        for (int32_t k = 0; k < p.vertexCount; ++k) {
            const int32_t v = p.vertex[k];
            sSum[v][0] += p.plane[0];
            sSum[v][1] += p.plane[1];
            sSum[v][2] += p.plane[2];
            sUsed[v] = true;
        }
    }
    for (int32_t v = 0; v < m.pointCount; ++v) {
        if (!sUsed[v]) continue;
        const double length =
            std::sqrt(sSum[v][0] * sSum[v][0] + sSum[v][1] * sSum[v][1] + sSum[v][2] * sSum[v][2]);
        SDesignPoint& n = m.normal[v];
        // Faces that point opposite ways can cancel, for example (0,0,1) and (0,0,-1), and leave
        // no direction to normalise.
        if (length >= 0.001) {
            n.x = float(sSum[v][0] / length);
            n.y = float(sSum[v][1] / length);
            n.z = float(sSum[v][2] / length);
        } else {
            n.x = n.y = n.z = 0.0f;
        }
    }
}

void designRemoveUnusedVertices() {
    SDesignModel& m = gDesignModel;
    if (m.pointCount <= 0) return;
    int32_t* mark = static_cast<int32_t*>(DEBUG_CALLOC(size_t(m.pointCount), sizeof(int32_t)));
    if (!mark) {
        // STAND-IN: the shape editor's message screen shows this and waits for a key.
        std::fprintf(stderr, "ERROR: Can't allocate memory to remove unused vertices.\n");
        return;
    }
    for (int32_t i = 0; i < m.polygonCount; ++i) {
        const SDesignPolygon& p = m.polygon[i];
        for (int32_t k = 0; k < p.vertexCount; ++k) mark[p.vertex[k]] = 1;
    }
    int32_t kept = 0;
    for (int32_t v = 0; v < m.pointCount; ++v) {
        if (!mark[v]) {
            mark[v] = -1;
            continue;
        }
        // kept never exceeds v, so this overwrites only slots already read.
        m.point[kept] = m.point[v];
        // From here mark holds the new index. With point 1 of four unused, mark ends as 0, -1, 1,
        // 2.
        mark[v] = kept++;
    }
    for (int32_t i = 0; i < m.polygonCount; ++i) {
        SDesignPolygon& p = m.polygon[i];
        for (int32_t k = 0; k < p.vertexCount; ++k) p.vertex[k] = mark[p.vertex[k]];
    }
    m.pointCount = kept;
    DEBUG_FREE(mark);
}

void designDeletePolygon(int32_t index) {
    SDesignModel& m = gDesignModel;
    if (index < 0 || index >= m.polygonCount) return;
    // The ranges overlap, hence memmove; for the last polygon the size is zero.
    std::memmove(&m.polygon[index], &m.polygon[index + 1],
                 sizeof(SDesignPolygon) * size_t(m.polygonCount - index - 1));
    --m.polygonCount;
}
