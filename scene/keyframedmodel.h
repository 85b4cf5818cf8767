// keyframedmodel.h - CKeyFramedModel, the rigid animated model: one vertex list per frame (frames
// stored whole, never interpolated), textured polygons of 3 or 4 corners, parts that group
// consecutive vertices and polygons, and an optional exact collision list per frame; its .kfm
// files (text versions 5 to 8, binary versions 3 and 4).
//
// Units: positions are int32 in 1/256 world unit (256 is 1.0); texture coordinates are 16.16;
// bounds and collision triangles are floats in world units. Vertices are stored frame after
// frame: frame f holds entries f x vertexCount .. f x vertexCount + vertexCount - 1. Part i owns
// the next parts[i].vertexCount vertices and the next parts[i].polyCount polygons.
//
// Every array belongs to the model and comes from the debug allocator. Every failure is a fatal
// report; a file that is refused also records why (foundation/failreason.h) and names itself on
// the report's second line. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "actors/boundingbox.h"
#include "actors/vector.h"
#include "raster/texturecache.h"
#include "scene/floatmath.h"
#include "scene/triangle.h"

struct SIntersectXZCylinder;

constexpr int KFM_NAME_SIZE = 256;    // bytes of the model's name (255 characters and NUL)
constexpr int KFM_MAX_TEXTURES = 300; // "Too many materials!" above
constexpr int KFM_MAX_PARTS = 30;     // "Too many parts!" above
constexpr int KFM_MAX_CORNERS = 4;
constexpr int32_t KFM_TEXT_VERSION = 8; // the text version written; 5 to 8 are read
constexpr int32_t KFM_VERTEX_NORMAL_LENGTH = 65535;

// One polygon, 72 bytes: the renderer's UV face record (raster/renderer.h), so that a range of
// polygons goes to the renderer's face list as it is.
struct SKeyFramedPoly {
    int32_t unused0;
    int32_t cornerCount; // 3 or 4 (0 marks a polygon the model tools remove)
    int32_t normal[3];   // face normal, integers (a unit normal x 65535 after calcNormals)
    int32_t unused5;     // calcNormals leaves the plane distance here
    int32_t corner[KFM_MAX_CORNERS][3]; // vertex index, u, v; corners beyond the count unused
};
static_assert(sizeof(SKeyFramedPoly) == 72, "a keyframed polygon is 72 bytes");

struct SKeyFramedPart {
    int32_t vertexCount;
    int32_t polyCount;
};

class CKeyFramedModel {
public:
    char name[KFM_NAME_SIZE]; // the file name it was loaded by (the manager's key)
    int32_t frameCount;
    int32_t vertexCount;    // per frame
    int32_t* vertexNormals; // single-frame models only (else null): vertexCount x 3,
                            // unit normals x 65535
    int32_t* positions;     // frameCount x vertexCount x 3
    int32_t polyCount;
    SKeyFramedPoly* polys;
    int32_t* polyTexture;   // texture index of each polygon (may lie outside the list)
    uint8_t* envMapOpacity; // opacity of the environment map per polygon, or null
    int32_t textureCount;   // 0..300
    STextureRef textures[KFM_MAX_TEXTURES];
    int32_t partCount; // 0..30
    SKeyFramedPart parts[KFM_MAX_PARTS];
    CBoundingBox3D bounds;               // over all frames
    CBoundingBox3D* frameBounds;         // one box per frame
    int32_t collisionTriangleCount;      // triangles per frame of the collision list
    CMorvexTriangle* collisionTriangles; // frameCount x collisionTriangleCount, or null
    int32_t transparentPixelFlag;
    int32_t disableBackfaceCulling; // 1: both faces of every polygon are drawn
    CVector collisionAngles;        // the orientation the collision list was built for
    CMatrix collisionMatrix;        // its rotation

    // An empty model: no counts, no arrays, empty name.
    CKeyFramedModel();
    ~CKeyFramedModel();
    CKeyFramedModel(const CKeyFramedModel&) = delete;
    CKeyFramedModel& operator=(const CKeyFramedModel&) = delete;

    // --- Files ---------------------------------------------------------------------------------
    // Frees the model and reads models\<name>: text when the first byte is '/', binary
    // otherwise; then computes the bounds, clears every texture's cache slot hint and computes
    // the vertex normals of a single-frame model. "Can't open keyframed model %s" when the file
    // does not open or the name has 256 characters or more.
    void load(const char* modelName);
    // The two encodings, from an open file (load's caller names the file; the reports name
    // models\<name>). Every count, index and length is checked before use: a refused file stops
    // with "Error reading KFM model" (text) or "Error reading keyframed model file" (binary),
    // versions with "KFM file is invalid version %d" or "KFM file is version %d, this .exe can
    // only handle up to version %d"; counts beyond the limits with allocate's texts.
    void readText(std::FILE* file);
    void readBinary(std::FILE* file);
    // Writes the text encoding, version 8, to models\<path>, or to path itself when it holds a
    // colon or a backslash, through a temporary file (the old file stays when the save fails).
    // "Can't create morvex model %s" when it cannot be created, "Error writing model to %s" when
    // a write fails.
    void saveText(const char* path);

    // --- Memory --------------------------------------------------------------------------------
    // Frees, stores the counts and allocates positions, polygons, texture indices and frame
    // boxes (and the vertex normals of a single-frame model), all cleared. "Too many materials!"
    // above 300 textures, "Too many parts!" above 30 parts; a failed allocation (or a negative
    // count) frees everything and stops with "Out of memory in CKeyFramedModel::allocate.
    // frameCount=%d, vertexCount=%d, polyCount=%d" or "Out of memory for vertex normals in
    // CKeyFramedModel::allocate.  vertexCount=%d".
    void allocate(int32_t newVertexCount, int32_t newPolyCount, int32_t newTextureCount,
                  int32_t newPartCount, int32_t newFrameCount);
    // Frees every array and sets the counts and the two flags to 0; the name stays.
    void freeMemory();

    // --- Geometry ------------------------------------------------------------------------------
    // The positions of frame (clamped to 0..frameCount - 1); null without frames.
    const int32_t* getFrameVertices(int32_t frame) const;
    // Per frame the box of its vertices; bounds over every frame (all zero without vertices).
    void computeBounds();
    // Single-frame models: each polygon's face normal from its first three corners, summed into
    // its corners' vertices; each sum scaled to length 65535 (components truncated), 0 when it
    // is 0. Nothing without vertices; otherwise stops with "CKeyFramedModel::calcNormals() -
    // vertexNormalList not allocated!" when the model has no vertex normals.
    void calcNormals();
    // The texture index of polygon i for drawing and the tools: 0 when the stored index lies
    // outside the texture list.
    int32_t textureIndexOf(int32_t poly) const;

    // --- Drawing -------------------------------------------------------------------------------
    // Selects every texture once through the renderer so that the texture cache holds them.
    void preloadTextures();
    // Draws the frame (clamped) through the set's vertex rotation, lighting and polygon drawing:
    // part by part, skipping part i when partMask is given and partMask[i] is 0 (partMask holds
    // KFM_MAX_PARTS switches); runs of one texture are drawn with one call. mode is the
    // renderer's mode word, -1 its default textured mode. Nothing for a model without polygons.
    void draw(int32_t frame, const int32_t* partMask, int32_t mode);

    // --- Collision -----------------------------------------------------------------------------
    // Frees the collision list and, with polygons and frames, builds it for the zero orientation:
    // every polygon of every frame cut into a fan (corner 0, k - 1, k), collisionTriangleCount
    // being the sum of (corners - 2). "CKeyFramedModel::buildCollisionTriList - out of memory".
    void buildCollisionTriList();
    // The fraction t in 0..1 at which the segment start .. end (the model's own frame, world
    // units) first hits a triangle of the frame (clamped), or 2.0 for no hit. Segments that miss
    // the frame's box give 2.0 without testing a triangle. normal, when given, receives the hit
    // triangle's plane normal negated, in the model's own frame. Without a collision list the
    // polygons' fans are built on the fly; a list built for an orientation R holds the rotated
    // model, so the segment is taken into it by R and the normal back by R transposed (for the
    // zero orientation both are the identity).
    float intersectSegment(int32_t frame, const CVector& start, const CVector& end,
                           CVector* normal);
    // The collision list's triangles of the frame (clamped to 0..frameCount - 1), for the model
    // turned by angles (the list is rebuilt when they differ from collisionAngles), tested in
    // order: intersectCylinderXZ pushes the cylinder out (the query in the turned model's frame);
    // getFloorHeight raises height to the highest floor under the disc of radius reach around
    // point and answers true when a triangle did. Without a list: "Tried to call
    // CKeyFramedModel::intersectCylinderXZ for model %s but this model does not have a collision
    // triangle list!" and the same for getFloorHeight.
    void intersectCylinderXZ(int32_t frame, SIntersectXZCylinder& cylinder, const CVector& angles);
    bool getFloorHeight(int32_t frame, const CVector& point, float reach, float& height,
                        const CVector& angles);

    // --- File lists ----------------------------------------------------------------------------
    // For each texture, its name without extension as "ART\%s.RAW" (unless withoutRaw) and
    // "ART\%s.ACT", one line each.
    void writeTextureRefs(std::FILE* file, int withoutRaw) const;

private:
    void buildCollisionTriListFor(const CVector& angles);
    // The collision list's triangles of the frame (clamped), rebuilt first for other angles;
    // without a list the fatal report names the operation.
    const CMorvexTriangle* collisionFrame(int32_t frame, const CVector& angles,
                                          const char* operation);
};

// Writes "models\<name>" and the texture lines of the model, read into a temporary model outside
// the manager ("Out of memory." when it cannot be made).
void writeModelRefsByName(std::FILE* file, const char* name);
