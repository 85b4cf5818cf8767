// cube.cpp - CMorvexCube: memory, voxelising, old-cell conversion and cutting into cubes.
#include "scene/world/cube.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "meshopt/optimizecube.h"
#include "scene/world/boxclip.h"
#include "shape/design.h"
#include "shape/reduce.h"

const uint8_t kVoxelMask[8] = {1, 2, 4, 8, 16, 32, 64, 128};

namespace {

// The ground type as a polygon's texture names: written in both, since merging only joins
// polygons whose second names agree, so no piece can take another ground type.
void setGroundName(SDesignPolygon& polygon, int groundType) {
    std::snprintf(polygon.texture, sizeof polygon.texture, "%d", groundType & 0xFF);
    std::memcpy(polygon.sourceTexture, polygon.texture, sizeof polygon.texture);
}

uint8_t groundFromName(const SDesignPolygon& polygon) {
    return uint8_t(std::strtol(polygon.texture, nullptr, 10));
}

// Appends a triangle of three new points to the workspace: flag word 1, the ground type as its
// names, every other field cleared.
void appendWorkspaceTriangle(const CVector& a, const CVector& b, const CVector& c, int groundType) {
    SDesignModel& m = gDesignModel;
    const CVector corners[3] = {a, b, c};
    SDesignPolygon& p = m.polygon[m.polygonCount];
    std::memset(&p, 0, sizeof p);
    p.kind = 1;
    setGroundName(p, groundType);
    p.vertexCount = 3;
    for (int i = 0; i < 3; ++i) {
        SDesignPoint& point = m.point[m.pointCount];
        point = {corners[i].x, corners[i].y, corners[i].z, 0.0f, 0.0f};
        p.vertex[i] = m.pointCount++;
    }
    ++m.polygonCount;
}

template <typename T>
T* allocArray(int32_t count, const char* failure) {
    T* block = static_cast<T*>(DEBUG_MALLOC(sizeof(T) * size_t(count > 0 ? count : 1)));
    if (!block) GTFO("%s", failure);
    return block;
}

} // namespace

static_assert(sizeof(SCubeTriangle) % alignof(CVector) == 0, "vertices follow triangles");
static_assert(alignof(SCubeTriangle) <= 8, "placed blocks are 8-byte aligned");

void CMorvexCube::allocMemory() {
    // One block per cube (a level has thousands).
    auto* block = static_cast<uint8_t*>(DEBUG_MALLOC(blockBytes(vertexCount, triangleCount)));
    if (!block) GTFO("CMorvexCube::allocMemory - Out of vertex memory");
    mBlock = block;
    layOut(block);
}

void CMorvexCube::allocVoxels() {
    voxelBits = allocArray<uint8_t>(VOXEL_BYTES, "CMorvexCube::allocMemory - Out of voxel memory");
    staticVoxelBits =
        allocArray<uint8_t>(VOXEL_BYTES, "CMorvexCube::allocMemory - Out of voxel memory");
    std::memset(voxelBits, 0, VOXEL_BYTES);
    std::memset(staticVoxelBits, 0, VOXEL_BYTES);
}

void CMorvexCube::freeMemory() {
    if (mBlock || mPlaced) {
        if (mBlock) DEBUG_FREE(mBlock);
        mBlock = nullptr;
        mPlaced = false;
        vertices = nullptr;
        triangles = nullptr;
        groundTypes = nullptr;
        voxelBits = nullptr;
        staticVoxelBits = nullptr;
        return;
    }
    if (vertices) DEBUG_FREE(vertices);
    if (triangles) DEBUG_FREE(triangles);
    if (groundTypes) DEBUG_FREE(groundTypes);
    if (voxelBits) DEBUG_FREE(voxelBits);
    if (staticVoxelBits) DEBUG_FREE(staticVoxelBits);
    vertices = nullptr;
    triangles = nullptr;
    groundTypes = nullptr;
    voxelBits = nullptr;
    staticVoxelBits = nullptr;
}

namespace {

// The voxels of one axis that a triangle's extent [low, high] can touch: voxel i spans [i, i + 1]
// voxel steps, so it is reached when i + 1 >= low and i <= high; a thousandth of a voxel of margin
// covers the rounding of the voxel boxes' corners (the overlap test decides). All eight when the
// axis has no extent or the values are not numbers.
void voxelSpan(float low, float high, float origin, float step, int& first, int& last) {
    first = 0;
    last = 7;
    if (!(step > 0.0f)) return;
    const float a = (low - origin) / step, b = (high - origin) / step;
    if (!(a >= -2.0f && b <= 10.0f)) return;
    first = std::max(0, int(std::ceil(a - 1.001f)));
    last = std::min(7, int(std::floor(b + 0.001f)));
}

} // namespace

void CMorvexCube::voxelize() {
    if (!voxelBits) return;
    const CVector step((maximum.x - minimum.x) / 8.0f, (maximum.y - minimum.y) * 0.125f,
                       (maximum.z - minimum.z) * 0.125f);
    // A voxel is solid when any triangle overlaps its closed box. Each triangle is tested only
    // against the voxels its extent can reach (a voxel beyond the extent has every corner of the
    // triangle beyond one of its planes, which the overlap test rejects too), so the bits are
    // those of testing all 512 voxels against every triangle.
    std::memset(voxelBits, 0, VOXEL_BYTES);
    for (int32_t t = 0; t < triangleCount; ++t) {
        const SCubeTriangle& tri = triangles[t];
        CVector lo = *tri.corner[0], hi = *tri.corner[0];
        for (int k = 1; k < 3; ++k) {
            const CVector& c = *tri.corner[k];
            lo = CVector(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
            hi = CVector(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
        }
        int x0, x1, y0, y1, z0, z1;
        voxelSpan(lo.x, hi.x, minimum.x, step.x, x0, x1);
        voxelSpan(lo.y, hi.y, minimum.y, step.y, y0, y1);
        voxelSpan(lo.z, hi.z, minimum.z, step.z, z0, z1);
        for (int z = z0; z <= z1; ++z) {
            for (int y = y0; y <= y1; ++y) {
                uint8_t& byte = voxelBits[z * 8 + y];
                for (int x = x0; x <= x1; ++x) {
                    if (byte & kVoxelMask[x]) continue;
                    const CVector low(minimum.x + float(x) * step.x, minimum.y + float(y) * step.y,
                                      minimum.z + float(z) * step.z);
                    const CVector high(minimum.x + float(x + 1) * step.x,
                                       minimum.y + float(y + 1) * step.y,
                                       minimum.z + float(z + 1) * step.z);
                    if (tri.overlapsBox(low, high)) byte |= kVoxelMask[x];
                }
            }
        }
    }
    std::memcpy(staticVoxelBits, voxelBits, VOXEL_BYTES);
}

int CMorvexCube::overlapsBox(const CVector& boxMinimum, const CVector& boxMaximum) const {
    for (int32_t i = 0; i < triangleCount; ++i)
        if (triangles[i].overlapsBox(boxMinimum, boxMaximum)) return 1;
    return 0;
}

void CMorvexCube::convertOld(const CVector& cellMinimum, const CVector& cellMaximum,
                             const CMorvexTriangle* oldTriangles, int32_t count,
                             const uint8_t* oldGround, const uint8_t* oldVoxels) {
    minimum = cellMinimum;
    maximum = cellMaximum;
    if (count <= 0) return;
    const int64_t corners = 3 * int64_t(count);
    if (count > MAX_POLYS || corners > MAX_POINTS)
        GTFO("Too many! %d, %d", int(corners > INT32_MAX ? INT32_MAX : corners), int(count));
    // Each triangle is three points and one polygon that carries its ground type through the
    // weld, so a dropped triangle cannot shift the ground types of the rest.
    SDesignModel& m = gDesignModel;
    m.pointCount = 0;
    m.polygonCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        const CMorvexTriangle& t = oldTriangles[i];
        appendWorkspaceTriangle(t.corner[0], t.corner[1], t.corner[2], oldGround[i]);
        m.polygon[i].kind = 0;
    }
    designComputeNormals();
    reduceVertices(0.01f, -1.0f, -1);
    readWorkspace();
    if (triangleCount == 0) return;
    std::memcpy(voxelBits, oldVoxels, VOXEL_BYTES);
    std::memcpy(staticVoxelBits, oldVoxels, VOXEL_BYTES);
}

void CMorvexCube::setBounds(const CVector& boxMinimum, const CVector& boxMaximum) {
    minimum = boxMinimum;
    maximum = boxMaximum;
    gDesignModel.pointCount = 0;
    gDesignModel.polygonCount = 0;
}

void CMorvexCube::addTriangle(const CVector& c0, const CVector& c1, const CVector& c2,
                              int groundType) {
    const CVector corners[3] = {c0, c1, c2};
    if (!gCubeClipper.clip(corners, minimum, maximum)) return;
    const CVector* p = gCubeClipper.result();
    const int n = gCubeClipper.resultCount();
    SDesignModel& m = gDesignModel;
    for (int j = 0; j + 2 < n; ++j) {
        if (m.pointCount + 3 > MAX_POINTS || m.polygonCount + 1 > MAX_POLYS)
            GTFO("Too many! %d, %d", int(m.pointCount + 3), int(m.polygonCount + 1));
        appendWorkspaceTriangle(p[0], p[j + 1], p[j + 2], groundType);
    }
}

void CMorvexCube::finishCrunch() {
    optimizeCubeGeometry();
    readWorkspace();
    voxelize();
}

void CMorvexCube::readWorkspace() {
    freeMemory();
    const SDesignModel& m = gDesignModel;
    int64_t fan = 0;
    for (int32_t i = 0; i < m.polygonCount; ++i) fan += m.polygon[i].vertexCount - 2;
    vertexCount = m.pointCount;
    triangleCount = int32_t(fan);
    if (vertexCount <= 0 || triangleCount <= 0) {
        vertexCount = 0;
        triangleCount = 0;
        return;
    }
    allocMemory();
    for (int32_t i = 0; i < vertexCount; ++i)
        vertices[i] = CVector(m.point[i].x, m.point[i].y, m.point[i].z);
    int32_t t = 0;
    for (int32_t i = 0; i < m.polygonCount; ++i) {
        const SDesignPolygon& p = m.polygon[i];
        const uint8_t ground = groundFromName(p);
        for (int32_t k = 2; k < p.vertexCount; ++k) {
            triangles[t].set(&vertices[p.vertex[0]], &vertices[p.vertex[k - 1]],
                             &vertices[p.vertex[k]]);
            groundTypes[t++] = ground;
        }
    }
}
