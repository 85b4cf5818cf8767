// cube.h - CMorvexCube, one cell of the world geometry's grid: the level's triangles inside the
// cell's box as a small indexed mesh with a ground type per triangle, and the cell's 8 x 8 x 8
// voxel occupancy bits (current and static).
//
// Invariant: the vertex and triangle counts are both zero (no memory) or both positive. The box
// is closed. Voxel (x, y, z) of the cube (each 0..7; x along world x, y up) is bit x of byte
// z * 8 + y; its box is [minimum + (x, y, z) * s, minimum + (x + 1, y + 1, z + 1) * s] with s the
// cube's extent / 8. Every block comes from the debug allocator. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/vecmath.h"
#include "scene/world/triangle.h"

constexpr int VOXEL_BYTES = 64;

// The single-bit masks of the in-cube voxel x.
extern const uint8_t kVoxelMask[8];

class CMorvexTriangle;
struct SIntersectXZCylinder;

class CMorvexCube {
public:
    uint8_t* voxelBits;       // current occupancy; null for a cube without triangles until an
                              // obstacle marks one of its voxels
    uint8_t* staticVoxelBits; // occupancy computed from the triangles
    CVector minimum;
    CVector maximum;
    int32_t vertexCount;
    CVector* vertices;
    int32_t triangleCount;
    SCubeTriangle* triangles; // each refers to three of vertices
    uint8_t* groundTypes;     // one per triangle

    // Both inline: a level's load builds and destroys every cube of its grid. A cube whose
    // arrays lie in a placed block has nothing to free.
    CMorvexCube()
        : voxelBits(nullptr), staticVoxelBits(nullptr), minimum(0, 0, 0), maximum(0, 0, 0),
          vertexCount(0), vertices(nullptr), triangleCount(0), triangles(nullptr),
          groundTypes(nullptr) {}
    ~CMorvexCube() {
        if (mBlock || !mPlaced) freeMemory();
    }
    CMorvexCube(const CMorvexCube&) = delete;
    CMorvexCube& operator=(const CMorvexCube&) = delete;

    // Vertices, triangles and ground types for the current counts and both voxel blocks
    // (contents unset), all in one block. Allocation failures are fatal.
    void allocMemory();
    // The bytes allocMemory's block takes for the current counts: a multiple of 8, so the blocks
    // of several cubes can follow one another in one larger block.
    size_t memoryBytes() const { return memoryBytes(vertexCount, triangleCount); }
    static size_t memoryBytes(int32_t vertices, int32_t triangles) {
        return (blockBytes(vertices, triangles) + 7) & ~size_t(7);
    }
    // The arrays of allocMemory laid out in block (memoryBytes() bytes, 8-byte aligned, contents
    // unset), which the caller owns and keeps while the cube uses it: freeMemory then only lets
    // go of the arrays. A loaded level's cubes share a few such blocks.
    void placeMemory(uint8_t* block) {
        mPlaced = true;
        layOut(block);
    }
    // Zeroed current and static voxel bits.
    void allocVoxels();
    void freeMemory();
    // The voxel bits from the triangles (a voxel is solid when any triangle overlaps its closed
    // box), copied into the static bits. Nothing for a cube without voxel memory.
    void voxelize();
    // 1 when any triangle overlaps the closed box (the first overlap ends the search).
    int overlapsBox(const CVector& boxMinimum, const CVector& boxMaximum) const;
    // Builds the cube from a cell of an old geometry file: its triangles welded through the
    // shape editor's workspace (points closer than 0.01), each keeping its ground type, and the
    // cell's 64 voxel bytes as current and static bits. A cell of more than 20,000 triangles or
    // corners stops with "Too many! %d, %d".
    void convertOld(const CVector& cellMinimum, const CVector& cellMaximum,
                    const CMorvexTriangle* oldTriangles, int32_t count, const uint8_t* oldGround,
                    const uint8_t* oldVoxels);

    // Cutting into cubes, through the shape editor's workspace: setBounds stores the box and
    // empties the workspace; addTriangle clips a triangle to the box and appends the pieces (a
    // fan of triangles, three points each, the ground type as the decimal texture name; past
    // 20,000 points or polygons it stops with "Too many! %d, %d"); finishCrunch optimises the
    // workspace and reads it back into the cube, then voxelises.
    void setBounds(const CVector& boxMinimum, const CVector& boxMaximum);
    void addTriangle(const CVector& c0, const CVector& c1, const CVector& c2, int groundType);
    void finishCrunch();

    // Reads the cube back from the shape editor's workspace: every polygon split into the fan
    // (0, m - 1, m), with the decimal value of its texture name as ground type. Empty when the
    // workspace has no points or no triangles. No voxels.
    void readWorkspace();

    // Queries over the cube's triangles in storage order. intersectSegment: the smallest t in
    // [0, 1], or 1.0001 when none; on a hit the negated stored normal, the ground type and the
    // last hit triangle are written. intersectCylinderXZ: every triangle; the last that improved
    // the query becomes the last hit triangle; 1 when any did. getFloorHeightInRadius: 1 when any
    // triangle raised best (outputs and last hit triangle from the last one that did).
    float intersectSegment(const CVector& start, const CVector& direction, CVector& normal,
                           int32_t& groundType) const;
    int intersectCylinderXZ(SIntersectXZCylinder& query) const;
    int getFloorHeightInRadius(const CVector& p, float radius, float& best, CVector& normal,
                               int32_t& groundType) const;

    // Projects the vertices into vertex-pool slots 0..V - 1 and draws every triangle through the
    // set: mode 3 by ground type (the colour code), any other mode by normal (colour = normal x
    // 127, rounded, modulo 256). More than GLOBAL_VERTEX_COUNT vertices stop with
    // "CMorvexCube::rotateVerticies - tried to rotate %d vertices, but GLOBAL_VERTEX_COUNT = %d".
    void draw(int mode) const;

private:
    // The parts of a cube's block: the triangles first, for their pointers' alignment, then the
    // vertices, the ground types and the two voxel blocks. Each part takes room for at least one
    // entry.
    static size_t triangleBytes(int32_t triangles) {
        return sizeof(SCubeTriangle) * size_t(triangles > 1 ? triangles : 1);
    }
    static size_t vertexBytes(int32_t vertices) {
        return sizeof(CVector) * size_t(vertices > 1 ? vertices : 1);
    }
    // The parts' bytes together, unpadded.
    static size_t blockBytes(int32_t vertices, int32_t triangles) {
        return triangleBytes(triangles) + vertexBytes(vertices) +
               size_t(triangles > 1 ? triangles : 1) + 2 * size_t(VOXEL_BYTES);
    }
    void layOut(uint8_t* block) {
        triangles = reinterpret_cast<SCubeTriangle*>(block);
        vertices = reinterpret_cast<CVector*>(block + triangleBytes(triangleCount));
        groundTypes = block + triangleBytes(triangleCount) + vertexBytes(vertexCount);
        voxelBits = groundTypes + (triangleCount > 1 ? triangleCount : 1);
        staticVoxelBits = voxelBits + VOXEL_BYTES;
    }

    void* mBlock = nullptr; // the one block of allocMemory, or null (then each array is its own)
    bool mPlaced = false;   // the arrays lie in a block of placeMemory's caller
};
