// lodmesh.h - the editors' triangle mesh for level-of-detail reduction: vertices with float
// channels (the skeleton editor keeps bone weights there), faces with four integer attributes and
// per-corner texture coordinates, the texture names the faces refer to, and the precompute
// ("cache") file of its collapse order in the folder "meshlod".
//
// The skeleton editor fills a mesh (allocate, then its own writes), prepares it, reduces it or
// loads its cache, chooses levels, extracts them and maps their texture coordinates onto the
// crammed pages. One reduction runs at a time, on the main thread: the module state below is
// shared by every mesh.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "foundation/vecmath.h"

constexpr int32_t LOD_MAX_VERT_FLOATS = 250;
constexpr int32_t LOD_FACE_INTS = 4;
constexpr int32_t LOD_TEXTURE_NAME_SIZE = 64;
constexpr float LOD_CANNOT_COLLAPSE = 1e35f;

// A vertex. Its edges are a growable list: a vertex may have any number of them.
struct LodVert {
    float pos[3];
    float channels[LOD_MAX_VERT_FLOATS]; // the first numVertFloats are meaningful
    int32_t ref;                         // scratch: weld target, or new index while compacting
    std::vector<int32_t> edgeIdx;        // indices into the mesh's edges
};

// A triangle.
struct LodFace {
    int32_t ints[LOD_FACE_INTS]; // the skeleton editor: texture (-1 none), part, cap flag, cap data
    int32_t v[3];                // corner vertex indices
    float uv[3][2];              // texture coordinates of each corner, in texels
    int32_t edge[3];             // per corner the edge opposite it, -1 once detached
    int32_t deleted;             // 1 when the face no longer takes part
    CVector normal;              // unit normal: (P1 - P0) x (P2 - P1)
    float d;                     // normal . centroid
    CVector edgeNormal[3];       // side k (corner k to k+1): (P(k+1) - P(k)) x normal
    float edgeD[3];              // edgeNormal[k] . P(k)
    int32_t visitStamp;
    int32_t neighbourStamp;
};

// An edge. Its faces are a growable list: an edge may border any number of faces.
struct LodEdge {
    int32_t vertA, vertB; // vertA < vertB when made or re-keyed
    double cost;          // collapse cost; LOD_CANNOT_COLLAPSE: cannot
    float t;              // where vertA moves: (1 - t) P(vertA) + t P(vertB)
    int32_t deleted;
    int32_t lock;   // 0 free, 1 must-match attributes differ, 2 texture seam
    int32_t crease; // 0 smooth, 1 crease, 2 sharp or border
    int32_t dirty;  // the cost must be computed again
    std::vector<int32_t> faceIdx;
};

struct LodSamplePoint {
    float pos[3];
    int32_t face;
    double dist2;
    float weight;
};

// A texture entry: two words carried unchanged (the caller's texture record) and the file name.
struct LodTexture {
    int32_t word[2];
    char name[LOD_TEXTURE_NAME_SIZE];
};

// Module state shared by every mesh.
extern int32_t gLodRelaxedChecks;  // 0; 1 lets collapses ignore attribute and seam tests
extern int32_t gLodExtraMidpoints; // 1; extra cost points between the moved vertex and others

// At program start: makes the folder "meshlod" and removes "meshlod\simplify.log".
void lodMeshStartup();

class LodMesh {
public:
    int32_t numVerts = 0;
    LodVert* verts = nullptr; // owned
    int32_t numFaces = 0;
    LodFace* faces = nullptr; // owned
    int32_t numTextures = 0;
    LodTexture* textures = nullptr; // owned
    int32_t numFaceInts = 0;        // 0..4
    int32_t numCornerFloats = 0;    // 0..2
    int32_t numVertFloats = 0;      // 0..250
    int32_t faceIntMustMatch[LOD_FACE_INTS] = {};
    LodMesh* origMesh = nullptr;    // owned; the normalised unreduced copy
    std::FILE* cacheFile = nullptr; // the open precompute file (owned until closed)
    int32_t vertCapacity = 0;
    int32_t faceCapacity = 0;
    int32_t numEdges = 0;
    LodEdge* edges = nullptr; // owned
    int32_t numCollapses = 0;
    LodEdge* collapses = nullptr; // owned
    int32_t* gridStart = nullptr; // owned
    int32_t* gridList = nullptr;  // owned
    int32_t numSamples = 0;
    LodSamplePoint* samples = nullptr; // owned
    float offset[3] = {0, 0, 0};
    float scale = 1.0f;

    LodMesh() = default;
    LodMesh(const LodMesh& other);
    LodMesh& operator=(const LodMesh&) = delete;
    ~LodMesh();

    // Closes the cache file, frees every array and returns every field to its constructed value.
    void free();
    // Frees, then sizes the vertex, face and texture arrays (zero-filled). Fatal "No mem!" when
    // a non-empty array cannot be had.
    void allocate(int32_t vertices, int32_t faceCount, int32_t textureCount);
    // allocate with from's counts, then its vertices, faces and textures and its four settings;
    // edges, grid, samples, collapses, origMesh, offset and scale are not copied.
    void copy(const LodMesh& from);
    // Welds close vertices, drops degenerate and repeated faces, computes the planes, compacts
    // the faces and vertices.
    void prepare();
    // The index of the texture of that name (case ignored), appended when new ("Out of memory."
    // when the array cannot grow).
    int32_t addTexture(const char* name);
    int32_t countActiveFaces() const;
    void boundingBox(float outMin[3], float outMax[3]) const; // of all numVerts positions
    void translate(const float by[3]);
    void scaleBy(const float by[3]);
    void toModelSpace(const float in[3], float out[3]) const;
    // The plane of every face not deleted; a zero normal deletes the face, and when any were the
    // editor error box says how many.
    void computePlanes();
    // Drops texturing (shadow level): no textures, attribute 0 = -1, texture coordinates 0, and
    // attribute 0 no longer a seam.
    void resetFaces();
    // Stable ascending sort of the faces by integer attribute key (0..3).
    void sortFaces(int32_t key);

    // --- Reduction (collapse order) ---------------------------------------------------------
    // Collapses edges down to the target face count in the display mode, writing the order into
    // the open cache file (opened for writing when none is) and closing it.
    void simplify(int32_t targetFaces, int32_t displayMode);
    // The mesh of level `level` of the collapse order into out.
    void getLOD(int32_t level, LodMesh* out);

    // --- The precompute file ----------------------------------------------------------------
    // The file "meshlod\<CRC>.lod" of the mesh as it stands, opened in mode ("wt", "rt"), or null.
    std::FILE* openCache(const char* mode) const;
    // 1 when the mesh's precompute file can be opened for reading.
    int32_t cacheExists() const;
    // Closes the open cache file; the close's result, or 0 when none was open.
    int32_t closeCache();
    // Rebuilds the reduction state from a file positioned after the caller's header: 1, or 0.
    int32_t loadCache(std::FILE* file);
    // The CRC-32 the precompute file is named after.
    uint32_t cacheCrc() const;

    // --- Interaction ------------------------------------------------------------------------
    // Draws the mesh in the simplification view; 0 when Esc was pressed.
    int32_t degradeInteractive(int32_t pause, int32_t displayMode);
    // Lets the user choose up to maxLevels levels, each with a pixel height: the number chosen,
    // below 1 when cancelled.
    int32_t chooseLodsInteractive(int32_t* pixelHeights, int32_t* levels, int32_t maxLevels,
                                  int32_t displayMode);

    // --- Texture re-mapping -----------------------------------------------------------------
    // Maps every live textured face's u, v onto its texture's place on the crammed pages and
    // replaces the texture table by the page names (fatal "LodMesh::fixupAfterCram - texture %s
    // not found in cram list." for a texture that was not crammed).
    void fixupAfterCram();

private:
    void weldVertices();
    int32_t computeFacePlane(LodFace& face);
    void compact();
};
