// raytrace.cpp - CMorvexRaytrace: construction, the building list, the cube arrays and cutting
// the building list into cubes.
#include "scene/world/raytrace.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "scene/world/cubepart.h"
#include "scene/world/gridindex.h"
#include "ui/edtools.h"

// Collects the level's triangles and cuts them into a regular grid of cubes, and owns the arrays
// behind both. init reserves the building list, addTriangle fills it and widens the bounds, and
// crunch sizes the grid from those bounds, hands each cube the triangles near it and frees the
// list. The cube arrays are sized and walked by nx * ny * nz, so these must be set before an array
// is allocated and stay unchanged until it is freed. Failures stop through GTFO instead of
// returning an error.
CMorvexRaytrace gRaytrace;
CVector gLastHitTriangle[3] = {CVector(0, 0, 0), CVector(0, 0, 0), CVector(0, 0, 0)};
int32_t gGeometryConverted = 0;

namespace {

constexpr float BOUND_START = 99999.9f;

// Crunch work record: a building triangle's index and bounding box.
struct STriangleRef {
    // The references are reordered while crunch runs; this index leads back to the triangle and
    // its ground type, which stay in place.
    int32_t index;
    CVector boxMinimum;
    CVector boxMaximum;
};

// Moves the references whose box overlaps [low, high] on the axis to the front of refs[0..count)
// in place; returns how many overlap.
int32_t partition(STriangleRef* refs, int32_t count, int axis, float low, float high) {
    // Entries before i overlap, entries after last do not, and those between are untested. After a
    // swap i stays, because the entry brought in from the end has yet to be tested. The order of
    // the references is not kept.
    int32_t i = 0, last = count - 1;
    while (i <= last) {
        const STriangleRef& r = refs[i];
        // Both comparisons include equality, so a triangle touching a face shared by two cells is
        // kept for both.
        if (axisOf(r.boxMinimum, axis) <= high && axisOf(r.boxMaximum, axis) >= low) {
            ++i;
        } else {
            std::swap(refs[i], refs[last]);
            --last;
        }
    }
    return i;
}

} // namespace

CMorvexRaytrace::CMorvexRaytrace()
    : drawMode(0), triangleCount(0), triangles(nullptr), groundTypes(nullptr), minimum(0, 0, 0),
      maximum(0, 0, 0), cellSize(0, 0, 0), voxelSize(0, 0, 0), nx(0), ny(0), nz(0),
      oldCubes(nullptr), cubes(nullptr), visibleRange{} {}

CMorvexRaytrace::~CMorvexRaytrace() {
    // This must come before freeNewCubeList: it counts its entries by nx, ny and nz, which
    // freeNewCubeList sets to 0, and the parts would then not be deleted.
    freeCubeList();
    freeTriList();
    freeNewCubeList();
}

// ---------------------------------------------------------------------------------------------
// Building
// ---------------------------------------------------------------------------------------------

void CMorvexRaytrace::init() {
    // The count is raised only for allocTriList, which takes its size from it, and is then reset
    // to make the list empty.
    triangleCount = MAX_BUILD_TRIANGLES;
    allocTriList();
    triangleCount = 0;
    minimum = CVector(BOUND_START, BOUND_START, BOUND_START);
    maximum = CVector(-BOUND_START, -BOUND_START, -BOUND_START);
}

void CMorvexRaytrace::addTriangle(const CVector& c0, const CVector& c1, const CVector& c2,
                                  int groundType) {
    if (!triangles || triangleCount >= MAX_BUILD_TRIANGLES)
        GTFO("CMorvexRaytrace::addTriangle - Too many triangles!");
    triangles[triangleCount].set(c0, c1, c2);
    // Only the low eight bits are kept: a ground type of 300 would be stored as 44.
    groundTypes[triangleCount] = uint8_t(groundType);
    // The check follows the increment, so a build that goes on holds at most 199,999 triangles.
    if (++triangleCount >= MAX_BUILD_TRIANGLES)
        GTFO("CMorvexRaytrace::addTriangle - Too many triangles!");
    const CVector* corners[3] = {&c0, &c1, &c2};
    for (const CVector* c : corners) {
        minimum.x = std::min(minimum.x, c->x);
        maximum.x = std::max(maximum.x, c->x);
    }
    for (const CVector* c : corners) {
        minimum.y = std::min(minimum.y, c->y);
        maximum.y = std::max(maximum.y, c->y);
    }
    for (const CVector* c : corners) {
        minimum.z = std::min(minimum.z, c->z);
        maximum.z = std::max(maximum.z, c->z);
    }
}

// Works on one list of references, narrowed in place first to a slab on x and then to a row on y;
// z is tested per triangle. The old cubes are freed first, while nx, ny and nz still give their
// number.
void CMorvexRaytrace::crunch(float cellSizeLimit) {
    // 1. The grid. An empty building list has no bounds: one empty cube at the origin.
    freeNewCubeList();
    if (triangleCount == 0) {
        minimum = maximum = cellSize = voxelSize = CVector(0, 0, 0);
        nx = ny = nz = 1;
    } else {
        const float scale = 1.0f / cellSizeLimit;
        int64_t n[3];
        for (int axis = 0; axis < 3; ++axis) {
            const float extent = axisOf(maximum, axis) - axisOf(minimum, axis);
            // Truncating and adding one keeps cells within the limit and gives a flat axis one
            // layer. With a limit of 10, an extent of 95 gives 10 cells of 9.5, and an extent of
            // 100 gives 11 cells of about 9.09.
            n[axis] = int64_t(gridIndex(double(extent * scale))) + 1;
        }
        // The product of two counts is checked before the third is multiplied in, so the 64-bit
        // product cannot overflow. Counts below 1 come from a NaN or negative extent.
        if (n[0] < 1 || n[1] < 1 || n[2] < 1 || n[0] * n[1] > INT32_MAX ||
            n[0] * n[1] * n[2] > INT32_MAX)
            GTFO("CMorvexRaytrace::allocNewCubeList - Out of memory!");
        nx = int32_t(n[0]);
        ny = int32_t(n[1]);
        nz = int32_t(n[2]);
        cellSize = CVector((maximum.x - minimum.x) / float(nx), (maximum.y - minimum.y) / float(ny),
                           (maximum.z - minimum.z) / float(nz));
        voxelSize = CVector(cellSize.x / 8.0f, cellSize.y * 0.125f, cellSize.z * 0.125f);
    }
    allocNewCubeList();

    // 2. The reference list.
    STriangleRef* refs = static_cast<STriangleRef*>(
        DEBUG_MALLOC(sizeof(STriangleRef) * size_t(triangleCount > 0 ? triangleCount : 1)));
    // At least one entry is requested, so null means a failed allocation and not an empty list.
    if (!refs) GTFO("CMorvexRaytrace::crunch - out of refList memory");
    for (int32_t i = 0; i < triangleCount; ++i) {
        const CMorvexTriangle& t = triangles[i];
        STriangleRef& r = refs[i];
        r.index = i;
        r.boxMinimum = r.boxMaximum = t.corner[0];
        for (int k = 1; k < 3; ++k) {
            r.boxMinimum.x = std::min(r.boxMinimum.x, t.corner[k].x);
            r.boxMinimum.y = std::min(r.boxMinimum.y, t.corner[k].y);
            r.boxMinimum.z = std::min(r.boxMinimum.z, t.corner[k].z);
            r.boxMaximum.x = std::max(r.boxMaximum.x, t.corner[k].x);
            r.boxMaximum.y = std::max(r.boxMaximum.y, t.corner[k].y);
            r.boxMaximum.z = std::max(r.boxMaximum.z, t.corner[k].z);
        }
    }

    // 3..6. Slabs, rows and cells; each cube clips the triangles of its column.
    gEdTools->openPercentageWindow("Cube crunch");
    const int32_t total = nx * ny * nz;
    for (int32_t cx = 0; cx < nx; ++cx) {
        const float x0 = minimum.x + float(cx) * cellSize.x, x1 = x0 + cellSize.x;
        // Each slab partitions the whole list again, since the slab before left it in another
        // order.
        const int32_t inSlab = partition(refs, triangleCount, 0, x0, x1);
        for (int32_t cy = 0; cy < ny; ++cy) {
            const float y0 = minimum.y + float(cy) * cellSize.y, y1 = y0 + cellSize.y;
            // This reorders only the first inSlab entries, so they remain the same set for the
            // next row of the slab.
            const int32_t inRow = partition(refs, inSlab, 1, y0, y1);
            for (int32_t cz = 0; cz < nz; ++cz) {
                const float z0 = minimum.z + float(cz) * cellSize.z, z1 = z0 + cellSize.z;
                // The loops run in the order of the linear index, so the progress shown rises by
                // one per cube.
                const int32_t index = cz + nz * (cy + ny * cx);
                gEdTools->updatePercentageWindow(float(index), float(total));
                CMorvexCube& cube = cubes[index];
                cube.setBounds(CVector(x0, y0, z0), CVector(x1, y1, z1));
                for (int32_t r = 0; r < inRow; ++r) {
                    const CMorvexTriangle& t = triangles[refs[r].index];
                    // A triangle wholly beyond the cell on z is left out here: the clip would
                    // reject it (every corner beyond one plane), so nothing changes.
                    const CVector* c = t.corner;
                    // The comparisons are strict, so a triangle lying in the plane z0 or z1 is
                    // still passed on, just as partition keeps those which touch on x and y.
                    if ((c[0].z < z0 && c[1].z < z0 && c[2].z < z0) ||
                        (c[0].z > z1 && c[1].z > z1 && c[2].z > z1))
                        continue;
                    cube.addTriangle(c[0], c[1], c[2], groundTypes[refs[r].index]);
                }
                // Called for every cube, including those that received no triangle.
                cube.finishCrunch();
            }
        }
    }

    // 7.
    gEdTools->closeWindow();
    // The list is now null and its count 0: addTriangle stops until init is called again, and
    // another crunch without it gives the single empty cube.
    freeTriList();
    DEBUG_FREE(refs);
}

// ---------------------------------------------------------------------------------------------
// Arrays
// ---------------------------------------------------------------------------------------------

void CMorvexRaytrace::allocCubeList() {
    const int64_t cells = cellCount();
    // Zeroed entries have a null part, so freeCubeList can also release a list that was only
    // partly filled.
    oldCubes = static_cast<SOldCube*>(
        cells > 0 && cells <= INT32_MAX ? DEBUG_CALLOC(size_t(cells), sizeof(SOldCube)) : nullptr);
    if (!oldCubes) GTFO("CMorvexRaytrace::allocCubeList - Out of memory!");
}

void CMorvexRaytrace::freeCubeList() {
    if (!oldCubes) return;
    const int64_t cells = cellCount();
    for (int64_t i = 0; i < cells; ++i) {
        SOldCube& c = oldCubes[i];
        // These two pointers are cleared, not freed, because they point into the building list,
        // which freeTriList releases; only the part belongs to the entry.
        c.triangles = nullptr;
        c.groundTypes = nullptr;
        delete c.part;
        c.part = nullptr;
    }
    DEBUG_FREE(oldCubes);
    oldCubes = nullptr;
}

// An earlier array is not released here. Call freeNewCubeList first and set nx, ny and nz after
// it, as it resets them to 0.
void CMorvexRaytrace::allocNewCubeList() {
    const int64_t cells = cellCount();
    void* block = cells > 0 && cells <= INT32_MAX
                      ? DEBUG_MALLOC(sizeof(CMorvexCube) * size_t(cells))
                      : nullptr;
    if (!block) GTFO("CMorvexRaytrace::allocNewCubeList - Out of memory!");
    cubes = static_cast<CMorvexCube*>(block);
    // The block is raw memory, so each cube is constructed in place; freeNewCubeList makes the
    // matching destructor calls before releasing it.
    for (int64_t i = 0; i < cells; ++i) new (&cubes[i]) CMorvexCube();
}

void CMorvexRaytrace::freeNewCubeList() {
    // A PVS names cubes of this array: it goes with it.
    gDrawnCubes.count = 0;
    gDrawnCubes.pvsValid = 0;
    if (cubes) {
        const int64_t cells = cellCount();
        for (int64_t i = 0; i < cells; ++i) cubes[i].~CMorvexCube();
        DEBUG_FREE(cubes);
        cubes = nullptr;
    }
    // The blocks go after the cubes whose arrays may lie in them. The link sits in the block
    // itself, so it must be copied out before the block is freed.
    while (mCubeBlocks) {
        void* previous;
        std::memcpy(&previous, mCubeBlocks, sizeof previous);
        DEBUG_FREE(mCubeBlocks);
        mCubeBlocks = previous;
    }
    // Cleared last, because cellCount above still needs the old dimensions.
    nx = ny = nz = 0;
}

namespace {
constexpr size_t CUBE_BLOCK_HEAD = 16; // the link, padded to the allocation alignment
} // namespace

uint8_t* CMorvexRaytrace::allocCubeBlock(size_t bytes) {
    // The test keeps the sum of head and bytes from wrapping round to a small allocation.
    auto* block = static_cast<uint8_t*>(
        bytes <= SIZE_MAX - CUBE_BLOCK_HEAD ? DEBUG_MALLOC(CUBE_BLOCK_HEAD + bytes) : nullptr);
    if (!block) GTFO("CMorvexCube::allocMemory - Out of vertex memory");
    // The new block stores the old list head and becomes the head itself: after blocks A and B,
    // mCubeBlocks points to B, B links to A and A holds null.
    std::memcpy(block, &mCubeBlocks, sizeof mCubeBlocks);
    mCubeBlocks = block;
    return block + CUBE_BLOCK_HEAD;
}

void CMorvexRaytrace::allocTriList() {
    // An earlier list is released first, so init may be called repeatedly.
    if (triangles) DEBUG_FREE(triangles);
    if (groundTypes) DEBUG_FREE(groundTypes);
    const size_t count = size_t(triangleCount > 0 ? triangleCount : 1);
    triangles = static_cast<CMorvexTriangle*>(DEBUG_MALLOC(sizeof(CMorvexTriangle) * count));
    groundTypes = static_cast<uint8_t*>(DEBUG_MALLOC(count));
    if (!triangles || !groundTypes) GTFO("CMorvexRaytrace::allocTriList - Out of memory!");
}

void CMorvexRaytrace::freeTriList() {
    if (triangles) DEBUG_FREE(triangles);
    if (groundTypes) DEBUG_FREE(groundTypes);
    triangles = nullptr;
    groundTypes = nullptr;
    triangleCount = 0;
}

CMorvexCube* CMorvexRaytrace::getCube(int32_t x, int32_t y, int32_t z) const {
    if (!cubes || x < 0 || y < 0 || z < 0 || x >= nx || y >= ny || z >= nz) return nullptr;
    return &cubes[z + int64_t(nz) * (y + int64_t(ny) * x)];
}

void CMorvexRaytrace::getCellOrigin(CVector& out, int32_t index) const {
    // freeNewCubeList leaves the dimensions at 0, and the divisions below would then divide by
    // zero.
    if (ny <= 0 || nz <= 0) { // no grid
        out = minimum;
        return;
    }
    // Undoes z + nz * (y + ny * x). With ny = 3 and nz = 4, index 23 gives x = 23 / 12 = 1, y =
    // (23 - 12) / 4 = 2 and z = 23 % 4 = 3. The index is not checked against nx, so one past the
    // end gives a corner beyond the grid.
    const int32_t x = index / (ny * nz);
    const int32_t y = (index - x * ny * nz) / nz;
    const int32_t z = index % nz;
    out = CVector(minimum.x + float(x) * cellSize.x, minimum.y + float(y) * cellSize.y,
                  minimum.z + float(z) * cellSize.z);
}
