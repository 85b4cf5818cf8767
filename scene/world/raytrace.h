// raytrace.h - CMorvexRaytrace, the static world geometry of the current set: every fixed
// triangle of the level cut into a regular grid of axis-aligned cells (cubes, scene/world/cube.h),
// with the building interface, the geometry file, the voxel operations, the queries and the
// drawing.
//
// Coordinates are world units in 32-bit floats, y up. Cell indices run x = 0..nx - 1 and so on;
// the cube of cell (x, y, z) has the linear index z + nz * (y + ny * x) (x varies slowest). The
// voxel grid is eight times finer on each axis; its origin is the grid minimum and its step the
// voxel size (cell size / 8). Cell and voxel coordinates follow scene/world/gridindex.h (saturated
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

#include "foundation/vecmath.h"
#include "scene/world/cube.h"
#include "scene/world/triangle.h"

class CMorvexPart;
struct SIntersectXZCylinder;

constexpr int32_t MAX_BUILD_TRIANGLES = 200000; // the 200,000th addTriangle is fatal
constexpr float GEOMETRY_CELL_SIZE = 10.0f;     // the set's cell size for crunch
constexpr int32_t GEO_VERSION = 4;              // written; versions 1 to 4 are read
constexpr int GEO_HEADER_BYTES = 52;
constexpr int GEO_CUBE_HEADER_BYTES = 32;
constexpr int32_t MAX_DRAWN_CUBES = 20000; // the drawn-cube list (a PVS)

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
    void freeNewCubeList();  // destroys the cubes and frees the cube blocks; nx, ny, nz become 0
    // A block of bytes (8-byte aligned) for the arrays of loaded cubes (CMorvexCube::placeMemory),
    // kept until freeNewCubeList. Failure stops with "CMorvexCube::allocMemory - Out of vertex
    // memory".
    uint8_t* allocCubeBlock(size_t bytes);
    void allocTriList(); // building list and ground types for triangleCount
    void freeTriList();  // frees both; triangleCount becomes 0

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

    // --- Queries ----------------------------------------------------------------------------
    // The grid walks visit the cells the segment passes through (scene/world/gridwalk.h). A fraction t
    // lies in [0, 1]; -1.0 means no hit; a hit normal is the negated stored normal; a query that
    // finds nothing reports ground type 1. Outputs may be null.
    // The first hit along start .. end. Both ends beyond one side of the grid: -1.0 with nothing
    // written.
    float traceSegment(const CVector& start, const CVector& end, CVector* normal,
                       int32_t* groundType) const;
    // The first hit point, or end when there is none.
    void clipSegment(CVector& out, const CVector& start, const CVector& end) const;
    // 1 when any triangle lies on the segment.
    int isSegmentBlocked(const CVector& start, const CVector& end) const;
    // The first floor of a straight drop from 2.0 above p to 10.0 below it; none: p.y - 10.0,
    // ground type 1, normal (0, 1, 0), the last hit triangle cleared.
    float getFloorHeight(const CVector& p, int32_t* groundType, CVector* normal) const;
    // The highest floor under the disc of the given radius in the first row of cells (from 2.0
    // above p downward) that has one; none down to 10.0 below p: p.y - 10.0, ground type 1,
    // normal (0, 1, 0).
    float getFloorHeightInRadius(const CVector& p, float radius, int32_t* groundType,
                                 CVector* normal) const;
    // Fills a cylinder query (t = 1.01).
    static void setupCylinderQuery(SIntersectXZCylinder& query, float startX, float startZ,
                                   float moveX, float moveZ, float radius, float bottom, float top);
    // Tests the cubes the move can touch; clears the last hit triangle first.
    void intersectCylinderXZ(SIntersectXZCylinder& query) const;

    // --- Drawing and visible-cube lists -----------------------------------------------------
    // Draws the world geometry through the renderer's camera: with a valid PVS and useList the
    // listed cubes only; otherwise the cells within depth (world units) of the view, slabs from
    // the camera's cell outward, each cube culled by the view volume and, from slab distance 2
    // on, by whether any of its faces would show a pixel. The cubes drawn become the PVS.
    void draw(float depth, int useList);
    void drawCube(int32_t x, int32_t y, int32_t z, int32_t distance);
    // Draws every cube of the drawn-cube list in mode 0.
    void drawPVS();
    // Makes the list of linear cube indices the PVS. Count below 1, or an index outside the grid:
    // no valid PVS. More than 20,000 stops with "CMorvexRaytrace::setPVS - Too many drawn cubes
    // in pvs!".
    void setPVS(int32_t count, const int32_t* indices);
    // The drawn-cube list as linear indices in indices (resized through the debug allocator; the
    // caller owns it). Fatal without a valid PVS or when no cube was drawn.
    void getPVS(int32_t& count, int32_t*& indices) const;
    // Debug view: each set voxel of a cell as a box in a random colour code.
    void drawCubeVoxels(const uint8_t* voxelBits, int32_t x, int32_t y, int32_t z);
    void drawVoxel(const CVector& corner);

private:
    void changeVoxelBox(const CVector& position, const CVector& angles, const CVector& boxMinimum,
                        const CVector& boxMaximum, bool add);
    void readCubes(class CGeoReader& reader);
    void readOldCells(class CGeoReader& reader, int32_t version);
    void convertOldCells();

    void* mCubeBlocks = nullptr; // the newest cube block; each starts with the one before's address
};

// The single world geometry.
extern CMorvexRaytrace gRaytrace;

// The three corners of the world triangle that the most recent segment, cylinder or
// floor-in-radius query took as its answer (zero points after a cylinder query starts and when
// getFloorHeight finds no floor).
extern CVector gLastHitTriangle[3];
// 1 when the last loadBinary converted an old file.
extern int32_t gGeometryConverted;

// The drawn-cube list: the cubes the last draw drew (or setPVS listed), each with its cell's
// lower corner, and whether it is a valid PVS.
struct SDrawnCubes {
    CMorvexCube* cube[MAX_DRAWN_CUBES];
    CVector origin[MAX_DRAWN_CUBES];
    int32_t count;
    int32_t pvsValid;
};
extern SDrawnCubes gDrawnCubes;

// The drawing counters of the last draw (the set editor's viewer prints them).
struct SGeometryDrawCounters {
    int64_t visited;      // calls of drawCube (cells of the walk, in range or not)
    int64_t rotated;      // cubes in range with triangles whose corners were projected
    int64_t depthChecked; // cubes that passed the view-volume test
    int64_t rendered;     // cubes drawn
};
extern SGeometryDrawCounters gGeometryDrawCounters;
