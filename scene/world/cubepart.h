// cubepart.h - CMorvexPart, the fixed-point display mesh that old world geometry files (versions
// 1 to 3) kept beside each non-empty cell: textured faces over integer vertices with per-vertex
// normals, in one or more animation frames. New files carry no parts; the conversion of an old
// file reads each cell's part and deletes it.
//
// Units: vertex coordinates are world units x 256 as int32 (truncated); a face's plane is the
// unit normal x 65535 and the distance (int32). A face is the plane, then four vertex indices,
// the fourth -1 for a triangle.
//
// Part record in a geometry file (little-endian): name (32 bytes), V, F, the two vectors and the
// bounds (48 bytes), texture count T, T names of 16 bytes, frame count, V vertices (12 bytes
// each), V normals (12 bytes each), F faces of 32 bytes when the name is "newformat", else of 72
// bytes (18 words: word 1 the corner count, words 2..5 the plane, words 6..17 four corners of
// (vertex index, u, v)). Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "foundation/vecmath.h"
#include "raster/texturecache.h"

constexpr int PART_NAME_BYTES = 32;
constexpr int PART_MAX_TEXTURES = 32;
constexpr int PART_FACE_WORDS = 8; // plane (4), four vertex indices
constexpr int PART_FACE_BYTES = 32;
constexpr int PART_OLD_FACE_BYTES = 72;
constexpr const char* PART_NEW_FORMAT = "newformat";

// A texture-selection record of a part: type word, slot hint, 16-byte name (stored as it is).
struct SPartTexture {
    int32_t type;
    int32_t hint;
    char name[TEXTURE_SHORT_NAME_SIZE];
};

class CGeoReader;

class CMorvexPart {
public:
    char name[PART_NAME_BYTES];
    int32_t vertexCount; // V, all frames together
    int32_t faceCount;   // F
    int32_t frameCount;  // vertices per frame = V / frames
    int32_t* vertices;   // V x 3
    int32_t* normals;    // V x 3
    int32_t* faces;      // F x PART_FACE_WORDS
    int32_t textureCount;
    SPartTexture textures[PART_MAX_TEXTURES];
    int32_t vectors[6];   // two groups of three words, carried without interpretation
    int32_t bounds[6];    // minimum x, y, z, maximum x, y, z in vertex units
    float floatBounds[6]; // bounds / 256
    int32_t currentFrame;

    CMorvexPart();
    ~CMorvexPart();
    CMorvexPart(const CMorvexPart&) = delete;
    CMorvexPart& operator=(const CMorvexPart&) = delete;

    // Frees, then zeroed vertex and normal arrays (V > 0) and a zeroed face array (F > 0).
    void alloc();
    void free();

    // Reads a part record. With a cell corner, every vertex becomes relative to the cell
    // (trunc(256 x corner) subtracted). The face planes are computed afterwards. A record that
    // contradicts itself or the bytes left (negative counts, more than 32 textures, a frame count
    // below 1, a face index outside the vertices) stops with the reader's corrupt-file report.
    void read(CGeoReader& reader, const CVector* cellCorner);
    void read(std::FILE* file, const CVector* cellCorner);
    // Sets the name to "newformat" and writes the record in that layout; false when a write fails.
    bool write(std::FILE* file);
    // The record's size in bytes in the "newformat" layout.
    int64_t recordSize() const;

    [[noreturn]] void load();
    [[noreturn]] void save();

    // Each face's plane from its first three vertices (rounded to nearest).
    void computeFacePlanes();
    // Debug drawing of the current frame through the set's drawing.
    void draw();
    // Builds the part from count triangles (nine floats each) through the shape editor's
    // workspace, welded and merged. More than 20,000 triangles or corners stops with
    // "Too many! %d, %d".
    void buildFromTriangles(int32_t count, const float* triangles);
    // Recomputes the workspace's normals, welds (0.01) and merges (1.0 degree) as asked, and reads
    // the part back from it.
    void rebuildFromWorkspace(int weld, int merge);
};
