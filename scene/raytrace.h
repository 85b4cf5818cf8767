// raytrace.h - CMorvexRaytrace, the static world geometry of the current set: every fixed
// triangle of the level cut into a regular grid of axis-aligned cells (cubes, scene/cube.h),
// with the building interface, the geometry file, the voxel operations, the queries and the
// drawing.
//
// Coordinates are world units in 32-bit floats, y up. Cell indices run x = 0..nx - 1 and so on;
// the cube of cell (x, y, z) has the linear index z + nz * (y + ny * x) (x varies slowest). The
// voxel grid is eight times finer on each axis; its origin is the grid minimum and its step the
// voxel size (cell size / 8). Cell and voxel coordinates follow scene/gridindex.h (saturated
// conversions; one layer on an axis of zero cell extent).
//
// Life: init, addTriangle per static triangle, crunch (cell size 10) - or load of a geometry
// file; then queries, voxel operations and drawing. There is one instance, gRaytrace; every
// block comes from the debug allocator. Main thread only; the module state beside the object is
// shared without locking.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "actors/vector.h"
#include "scene/cube.h"
#include "scene/triangle.h"

class CMorvexPart;

constexpr int32_t MAX_BUILD_TRIANGLES = 200000; // the 200,000th addTriangle is fatal
constexpr float GEOMETRY_CELL_SIZE = 10.0f;     // the set's cell size for crunch
constexpr int32_t GEO_VERSION = 4;              // written; versions 1 to 4 are read
constexpr int GEO_HEADER_BYTES = 52;
constexpr int GEO_CUBE_HEADER_BYTES = 32;

// One cell of an old geometry file while it is converted.
struct SOldCube {
    int32_t triangleCount;
    CMorvexTriangle* triangles; // points into the building list after consolidation
    CMorvexPart* part;          // owned
    uint8_t voxels[VOXEL_BYTES];
    uint8_t* groundTypes; // points into the building list's ground types
};

class CMorvexRaytrace {
public:
    int32_t drawMode;           // how draw colours triangles; 0 after construction
    int32_t triangleCount;      // triangles in the building list
    CMorvexTriangle* triangles; // the building list (init .. the end of crunch)
    uint8_t* groundTypes;       // one per building-list triangle
    CVector minimum;            // the grid's lower corner
    CVector maximum;            // the grid's upper corner
    CVector cellSize;
    CVector voxelSize; // cell size / 8, always derived
    int32_t nx, ny, nz;
    SOldCube* oldCubes;      // conversion work array
    CMorvexCube* cubes;      // nx * ny * nz cubes
    int32_t visibleRange[6]; // lowest x, y, z and highest x, y, z cell the last draw took

    CMorvexRaytrace();
    ~CMorvexRaytrace();
    CMorvexRaytrace(const CMorvexRaytrace&) = delete;
    CMorvexRaytrace& operator=(const CMorvexRaytrace&) = delete;

    // --- Building -------------------------------------------------------------------------------
    // A building list of 200,000 triangles, empty; minimum (99999.9, ...) and maximum
    // (-99999.9, ...) as 32-bit floats.
    void init();
    // Appends a triangle with its ground type (stored as one byte) and widens the bounds. The
    // 200,000th stops with "CMorvexRaytrace::addTriangle - Too many triangles!".
    void addTriangle(const CVector& c0, const CVector& c1, const CVector& c2, int groundType);
    // Sizes the grid (cells no larger than cellSizeLimit, exactly spanning the bounds) and cuts
    // the building list into the cubes; the building list is freed afterwards. An empty building
    // list gives one empty cube with both corners at (0, 0, 0). A grid of more than the int32
    // range of cells stops with "CMorvexRaytrace::allocNewCubeList - Out of memory!".
    void crunch(float cellSizeLimit);

    void allocCubeList();    // zeroed old cube list of nx * ny * nz entries
    void freeCubeList();     // frees it, deleting each entry's part
    void allocNewCubeList(); // nx * ny * nz empty cubes
    void freeNewCubeList();  // destroys the cubes; nx, ny, nz become 0
    void allocTriList();     // building list and ground types for triangleCount
    void freeTriList();      // frees both; triangleCount becomes 0

    // The cube of cell (x, y, z), or null outside the grid.
    CMorvexCube* getCube(int32_t x, int32_t y, int32_t z) const;
    void getCellOrigin(CVector& out, int32_t index) const;
    void getOrigin(CVector& out) const { out = minimum; }
    void getMaxCorner(CVector& out) const { out = maximum; }
    int64_t cellCount() const { return int64_t(nx) * ny * nz; }

    // --- Files (data folder) ----------------------------------------------------------------
    // Reads a whole file of version 1 to 4, replacing the previous cubes; older versions are
    // converted in memory. Every count, size and index is checked first; name is how the
    // reports name the file. Fatal reports: "CMorvexRaytrace::loadBinary - invalid version",
    // "... - file is newer than .exe!", "... - error reading file", "... - corrupt file".
    void loadBinary(std::FILE* file, const char* name = "");
    // Writes version 4; "CMorvexRaytrace::saveBinary - error writing file" on failure.
    void saveBinary(std::FILE* file) const;
    // The version-4 form in memory.
    void encodeBinary(std::vector<uint8_t>& out) const;
    // Opens data\name and reads it: 0 when it cannot be opened (nothing changes), else 1. A
    // converted old file is saved as version 4 when it is a loose file; inside a mounted archive
    // the user is asked whether to patch the archive.
    int load(const char* name);
    // Writes data\name through a temporary file ("CMorvexRaytrace::save - Unable to save file").
    void save(const char* name) const;
    // The archive patch after the user agreed: the version-4 form over the member's bytes when
    // it fits in the member's size, with the archive's CRCs recomputed. 1 written, 0 when it
    // does not fit (nothing written). "Can't rewrite .POD file for unknown reason" when the
    // archive cannot be opened for writing.
    int patchArchiveMember(const char* archivePath, int32_t memberOffset, int32_t memberSize) const;

    // --- Voxels -----------------------------------------------------------------------------
    void pointToCell(int32_t* out, const CVector& p) const;      // floor((p - min) / cell size)
    void pointToVoxel(int32_t* out, const CVector& p) const;     // floor((p - min) / voxel size)
    void voxelToPoint(CVector& out, const int32_t* voxel) const; // the voxel's lower corner
    // 1 when the voxel's current bit is set; 0 outside the grid or without voxel bits.
    int isVoxelSolid(int32_t x, int32_t y, int32_t z) const;
    // Global y of the first solid voxel at or below (x, y, z) in its column, or -999.
    int32_t findVoxelFloor(int32_t x, int32_t y, int32_t z) const;
    // Height of the lower face of the first solid voxel at or below p; -999.0 when p's in-cell
    // voxel is outside 0..7, -999.9 when the walk leaves the grid.
    float getVoxelFloorHeight(const CVector& p) const;
    // 1 when the segment passes through a solid voxel.
    int segmentHitsVoxels(const CVector& start, const CVector& end) const;
    // Marks / returns to their static state the voxels that samples of the rotated box fall in
    // (box in its own axes; angles as CMatrix::setRotation takes them).
    void addVoxelBox(const CVector& position, const CVector& angles, const CVector& boxMinimum,
                     const CVector& boxMaximum);
    void removeVoxelBox(const CVector& position, const CVector& angles, const CVector& boxMinimum,
                        const CVector& boxMaximum);
    // Copies the static bits over the current ones in every cube that has both.
    void resetVoxels();

private:
    void changeVoxelBox(const CVector& position, const CVector& angles, const CVector& boxMinimum,
                        const CVector& boxMaximum, bool add);
    void readCubes(class CGeoReader& reader);
    void readOldCells(class CGeoReader& reader, int32_t version);
    void convertOldCells();
};

// The single world geometry.
extern CMorvexRaytrace gRaytrace;

// The three corners of the world triangle that the most recent segment, cylinder or
// floor-in-radius query took as its answer (zero points after a cylinder query starts and when
// getFloorHeight finds no floor).
extern CVector gLastHitTriangle[3];
// 1 when the last loadBinary converted an old file.
extern int32_t gGeometryConverted;
