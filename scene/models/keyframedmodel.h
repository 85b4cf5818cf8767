// keyframedmodel.h - CKeyFramedModel, the rigid animated model: one vertex list per frame (frames
// stored whole, never interpolated), textured polygons of 3 or 4 corners, parts that group
// consecutive vertices and polygons, and an optional exact collision list per frame; its .kfm
// files (text versions 5 to 8, binary versions 3 and 4), its S3D exchange and the tools that
// prepare it for the game (cleanup, reduction, placement, texture packing).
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
#include <string>

#include "foundation/vecmath.h"
#include "raster/texturecache.h"
#include "scene/floatmath.h"
#include "scene/world/triangle.h"

class CGeoReader;
struct SIntersectXZCylinder;

constexpr int KFM_NAME_SIZE = 256;    // bytes of the model's name (255 characters and NUL)
constexpr int KFM_MAX_TEXTURES = 300; // "Too many materials!" above
constexpr int KFM_MAX_PARTS = 30;     // "Too many parts!" above
// Frames a model file may hold: far beyond any real animation, and a bound on the frame boxes a
// file without vertices would otherwise have allocated (the readers refuse more).
constexpr int KFM_MAX_FRAMES = 100000;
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

// Where a load reads a model's positions, polygons and texture indices straight from in its
// file (-1: not read so), so that large arrays are placed for a fast read.
struct SKeyFramedFileOffsets {
    int64_t positions = -1, polys = -1, polyTexture = -1;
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
    // load without its stops for a file it refuses (a missing, damaged or cut-off file), for the
    // editors: 1 when loaded; else 0 with load's fatal text and the reader's reason in failure
    // (foundation/readstop.h), the model left as it was.
    int tryLoad(const char* modelName, std::string* failure);
    // The two encodings, from an open file or the binary reader over it (load's caller names
    // the file; the reports name models\<name>, as path does). Every count, index and length is checked before use: a refused file stops
    // with "Error reading KFM model" (text) or "Error reading keyframed model file" (binary),
    // versions with "KFM file is invalid version %d" or "KFM file is version %d, this .exe can
    // only handle up to version %d"; counts beyond the limits with allocate's texts.
    void readText(std::FILE* file);
    void readBinary(CGeoReader& reader, const std::string& path);
    // Writes the text encoding, version 8, to models\<path>, or to path itself when it holds a
    // colon or a backslash, through a temporary file (the old file stays when the save fails).
    // "Can't create morvex model %s" when it cannot be created, "Error writing model to %s" when
    // a write fails.
    void saveText(const char* path);
    // saveText without its fatal stop, for the editors: 1 when saved; else 0 with saveText's
    // report (naming the file) in failure, the old file and the model left as they were.
    int trySaveText(const char* path, std::string* failure);

    // --- Memory --------------------------------------------------------------------------------
    // Frees, stores the counts and allocates positions, polygons, texture indices and frame
    // boxes (and the vertex normals of a single-frame model), all cleared (with cleared false the
    // positions, polygons and texture indices are not: the caller sets every value). "Too many
    // materials!"
    // above 300 textures, "Too many parts!" above 30 parts; a failed allocation (or a negative
    // count) frees everything and stops with "Out of memory in CKeyFramedModel::allocate.
    // frameCount=%d, vertexCount=%d, polyCount=%d" or "Out of memory for vertex normals in
    // CKeyFramedModel::allocate.  vertexCount=%d".
    void allocate(int32_t newVertexCount, int32_t newPolyCount, int32_t newTextureCount,
                  int32_t newPartCount, int32_t newFrameCount, bool cleared = true,
                  const SKeyFramedFileOffsets& offsets = {});
    // Frees every array and sets the counts and the two flags to 0; the name stays.
    void freeMemory();

    // --- Geometry ------------------------------------------------------------------------------
    // frame kept within 0..frameCount - 1 (0 without frames).
    int32_t clampFrame(int32_t frame) const;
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
    // Frees the collision list (the model then has none).
    void freeCollisionTriList();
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

    // --- S3D scenes and the shape editor's workspace (scene/models/s3dexchange.cpp) -----------------
    // Reads the model part of an S3D scene (versions 102 and 103) from path (used as it is when
    // it holds a colon or a backslash, else models\<path>): one part, the textures named after
    // their lines with the extension "raw" (copied into art as the user chooses), the triangles,
    // the vertices of every frame and the optional "matProp" opacities. Cancelling the texture
    // questions frees the model. Fatal: "Can't open %s", "%s is corrupt!" (also for a negative
    // count and a vertex index outside the vertices), "Can't import S3D file version %d, I can
    // only do up to version %d.", "Invalid matProp format!"; these are refusals an editor may
    // take as a report (foundation/readstop.h), the model then half read: the editor frees it.
    void importS3D(const char* path);
    // Writes the model as an S3D scene (version 103) to the program path `path` through a
    // temporary file; the error box "Can't create %s" when it cannot be written.
    void exportS3D(const char* path) const;
    // Hands the single-frame model to the shape editor's workspace (positions x 1/256, u and v x
    // 1/65536, kind 2 textured polygons) and sets its model-loaded flag: 1. A model of more
    // vertices or polygons than the workspace holds is refused with an error box: 0, the
    // workspace untouched. Fatal for more than one frame: "CKeyFramedModel::exportToZSE - can't
    // export multiple-frame model to ZSE".
    int exportToZSE() const;
    // Frees the model and, when the workspace holds points and polygons, rebuilds it from them:
    // one frame, one part, the textures collected by name (a polygon of more than four corners
    // becomes a fan of triangles). Fatal: "CKeyFramedModel::exportToZSE() - Too many textures!"
    // for a 301st texture.
    void importFromZSE();

    // --- Structure and cleanup (scene/models/keyframedtools.cpp) ------------------------------------
    // Every corner of part i's polygons indexes a vertex of part i's range, else "CKeyFramedModel
    // part vertex overlap detected!"; the parts' counts add up to the model's, else
    // "CKeyFramedModel partList/mastercount mismatch detected.".
    void validateParts() const;
    // One part covering every vertex and polygon.
    void setSinglePart();
    // Removes, part by part, the polygons whose corners repeat a vertex index.
    void removeDegeneratePolys();
    // Removes, part by part, a polygon when an earlier one of its part has the same corner count
    // and the same vertex indices in the same cyclic order.
    void removeDuplicatePolys();
    // Drops the vertices no corner uses (every frame), renumbers the corners and sets each part's
    // vertex count from its corners; a part without polygons keeps no vertex. Shows "Removing
    // unused vertices..." on the status line.
    void removeUnusedVertices();
    // The unit normal (B - A) x (C - B) of the polygon's first three corners in the frame, or
    // zero when that has no length.
    CVector polyNormal(int32_t frame, int32_t poly) const;
    // Welds, part by part, every vertex into an earlier one that lies within tolerance (world
    // units) of it in every frame. A progress window above 2,000 vertices.
    void reduceVertices(float tolerance);
    // Merges, part by part, pairs of triangles with one texture (and opacity) sharing an edge in
    // opposite directions into a quad, when in every frame their normals lie within angle
    // (radians) and the quad is flat and convex. A progress window above 2,000 polygons.
    void reducePolygons(float angle);
    // reduceVertices(tolerance), then reducePolygons(angle).
    void reduce(float tolerance, float angle);

    // --- Placement (editors/models/keyframedplace.cpp); positions stay within 32 bits ------------
    // Adds the offset (world units; each component x 256, rounded down from + 0.5) to every
    // position of every frame.
    void translate(const CVector& offset);
    // Moves the centre of the frame's box (frame clamped) to the origin.
    void recenter(int32_t frame);
    // Moves the model in y so that the frame's box (frame clamped) stands on y = 0.
    void groundBias(int32_t frame);
    // Multiplies every x, y, z by the factor of its axis, rounded to nearest (halves up).
    void scale(const CVector& factors);
    void scaleUniform(float factor);
    // Scales uniformly to the height h of frame 0; a model of no height stays as it is.
    void scaleToHeight(float height);
    // Turns every position by the angles (radians, each snapped to a quarter turn): a0 about x,
    // a1 about y, a2 about z. Shows "Realign object".
    void reorient(const CVector& angles);

    // --- Texture packing (editors/models/keyframedpack.cpp) --------------------------------------
    // Packs the used textures into pageCount pages of pageSize texels named after baseName
    // through the texture packer, maps every corner's u and v onto the pages, points every
    // polygon at its texture's page, names the textures after the pages, sorts the polygons by
    // texture and empties the texture cache; 1. A model without textures, or one for which the
    // packer made no page, stays as it is (1). When a used texture does not fit the packer's
    // list (CRAM_MAX_TEXTURES names) the model stays as it is and the result is 0, the reason
    // recorded (foundation/failreason.h) for the editor to show.
    int packTexturePages(const char* baseName, int32_t pageCount, int32_t pageSize);
    // Orders the polygons of each part by ascending texture index, keeping the order of equal
    // ones (their opacities move with them).
    void sortPolysByTexture();

private:
    void buildCollisionTriListFor(const CVector& angles);
    // The collision list's triangles of the frame (clamped), rebuilt first for other angles;
    // without a list the fatal report names the operation.
    const CMorvexTriangle* collisionFrame(int32_t frame, const CVector& angles,
                                          const char* operation);
};

// acos of x, 0 for x >= 1 and pi for x <= -1.
double clampedAcos(double x);

// A position or texture coordinate in the model's integer units: value truncated toward zero and
// kept within 32 bits (NaN as 0), so that an edit never wraps a value around.
int32_t clampedPosition(double value);

// Writes "models\<name>" and the texture lines of the model, read into a temporary model outside
// the manager ("Out of memory." when it cannot be made).
void writeModelRefsByName(std::FILE* file, const char* name);
