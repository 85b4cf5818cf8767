// morph.h - a shape change between two models: CMorph keeps a morphable copy (CMorphModel) of
// each, pairs every point of one with the nearest point of the other after stretching each
// model's bounding box onto the other's, and draws both translucent with their points moved
// toward their partners by a blend factor, so one model fades out while it takes the other's
// shape. The models keep animating: their points are refreshed each frame from a skinned
// instance or a keyframed model, and the pairing stays.
//
// Units: the source models give integer vertices at 256 per world unit; a morph model keeps its
// points as floats in world units. Fixed sizes: 5 parts and 20 textures a model, 2000 points
// drawn. Every failure is a fatal report. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"
#include "raster/texturecache.h"

class CDeformableModelInstance;
class CKeyFramedModel;
struct SPackedTriangle;

constexpr int32_t MORPH_MAX_PARTS = 5;
constexpr int32_t MORPH_MAX_TEXTURES = 20;
constexpr int32_t MORPH_MAX_DRAWN_POINTS = 2000;
constexpr int32_t MORPH_DRAW_MODE = 615;      // translucent, Z tested
constexpr int32_t MORPH_FACE_RECORD = 72;     // keyframed faces
constexpr int32_t MORPH_TRIANGLE_RECORD = 60; // renderer triangles

// Non-zero: the two face-list operations take each triangle's corners in reverse order (set
// around adding a mirrored part). Default 0.
extern int32_t gMorphMirror;

// One part: its vertex range and its triangle range.
struct SMorphPart {
    int32_t vertexCount;
    int32_t triangleCount;
    int32_t firstVertex;
    int32_t firstTriangle;
};

// One point, 16 bytes: the nearest point of the other model (after getReady) and the position.
struct SMorphPoint {
    int32_t match;
    float x, y, z; // world units
};
static_assert(sizeof(SMorphPoint) == 16, "a morph point is 16 bytes");

// One triangle in the renderer's 60-byte face layout: word 0 the morph's texture index (the
// renderer does not read it), word 1 the corner count 3, the plane (unused), then three corners
// of pool index and u, v (16.16).
struct SMorphTriangle {
    int32_t texture;
    int32_t cornerCount;
    int32_t plane[4];
    int32_t corner[3][3];
};
static_assert(sizeof(SMorphTriangle) == 60, "a morph triangle is 60 bytes");

class CMorphModel {
public:
    CMorphModel();
    ~CMorphModel();
    CMorphModel(const CMorphModel&) = delete;
    CMorphModel& operator=(const CMorphModel&) = delete;

    // Frees the points and triangles; no parts, points, triangles or textures.
    void clear();

    // Appends a part: faceCount faces of recordSize bytes (72: keyframed faces of 3 or 4
    // corners, 60: triangles) split into fans, each face's texture the entry
    // textureList[textureIndices[face]]; the points (integers x 256, three a vertex) copied in
    // when given. Fatal "CMorphModel::addPart - too many parts!" with 5 parts,
    // "CMorphModel::setup - out of memory!" when the arrays cannot grow.
    void addPart(int32_t vertexCount, const int32_t* points, int32_t faceCount, const void* faces,
                 int32_t recordSize, const STextureRef* textureList, const int32_t* textureIndices);
    // The same from a skin model's packed triangles (each three vertex indices, three u and
    // three v, 16-bit).
    void addPartFromTriangles(int32_t vertexCount, const int32_t* points, int32_t triangleCount,
                              const SPackedTriangle* triangles, const STextureRef* textureList,
                              const int32_t* textureIndices);
    // The instance's current detail level, skinned in its pose: its points, regular triangles
    // and the textures of its first texture set.
    void addInstancePart(CDeformableModelInstance* instance);
    // The keyframed model's vertices of the frame with its faces and textures.
    void addKeyFramedPart(CKeyFramedModel* model, int32_t frame);

    // Copies count points (integers x 256) x 1/256 into the part's vertices from first on.
    // Fatal "CMorphModel::animate - invalid part index", "CMorphModel::animate - invalid vertex
    // range".
    void animate(int32_t part, const int32_t* points, int32_t first, int32_t count);
    void animatePart(int32_t part, const int32_t* points);
    // The instance's pose brought up to date, skinned, and its detail level's points copied.
    void animateFromInstance(int32_t part, CDeformableModelInstance* instance);
    void animateFromKeyFramed(int32_t part, CKeyFramedModel* model, int32_t frame);

    // Builds the part's triangles from `first` (a triangle of the part) on out of count faces.
    // Fatal "CMorphModel::setFaceList - invalid part index", "CMorphModel::setFaceList - invalid
    // vertex range" when the triangles do not fit the part.
    void setFaceList(int32_t part, const void* faces, int32_t recordSize,
                     const STextureRef* textureList, const int32_t* textureIndices, int32_t first,
                     int32_t count);
    // The same for packed triangles (u and v shifted left by 8); fatal
    // "CMorphModel::setTriangleList - invalid part index" / "... - invalid vertex range".
    void setTriangleList(int32_t part, const SPackedTriangle* triangles,
                         const STextureRef* textureList, const int32_t* textureIndices,
                         int32_t first, int32_t count);

    // The index of the named texture (ASCII case-insensitive), added when new; fatal
    // "CMorphModel::findOrAddTexture - too many textures!" past 20.
    int32_t findOrAddTexture(const char* name);
    // The nearest point (squared distance; a later point wins only when strictly nearer); -1
    // without points.
    int32_t findNearestPoint(const CVector& position) const;

    // Draws the model with weight t (nothing below 0.01), each point moved to t x its own
    // position + (1 - t) x its match in the other model's points (its own position when the
    // match lies outside them).
    void drawBlended(float t, const SMorphPoint* otherPoints, int32_t otherCount);
    // Projects (and lights) the blended points into the vertex pool; fatal
    // "CMorphModel::rotatePoints - too many points!" above 2000.
    void rotatePoints(float t, const SMorphPoint* otherPoints, int32_t otherCount);
    // Every triangle translucent (mode 615) at the weight's shade.
    void drawTriangles(float t);
    // The shade of weight t: t x 65535 x (2 - t), truncated, times (65535 - fogLevel) / 65536.
    static int32_t blendShade(float t, int32_t fogLevel);

    // --- Fields, in this order -------------------------------------------------------------
    int32_t partCount = 0;
    SMorphPart parts[MORPH_MAX_PARTS] = {};
    int32_t pointCount = 0;
    SMorphPoint* points = nullptr; // owned (debug allocator)
    int32_t triangleCount = 0;
    SMorphTriangle* triangles = nullptr; // owned (debug allocator)
    int32_t texturesUsed = 0;
    STextureRef textures[MORPH_MAX_TEXTURES] = {};

private:
    // Grows the arrays by a part's points and triangles and records the part; its index.
    int32_t appendPart(int32_t vertexCount, int32_t triangleCount);
    // Checks a part index for an operation (fatal "<what> - invalid part index").
    void checkPart(int32_t part, const char* what) const;
    // The texture index of a face from the caller's list (0 with no list).
    int32_t textureOf(const STextureRef* textureList, const int32_t* textureIndices, int32_t face);
};

class CMorph {
public:
    CMorph() = default;
    ~CMorph();
    CMorph(const CMorph&) = delete;
    CMorph& operator=(const CMorph&) = delete;

    // n is 0 or 1 (fatal "CMorph - invalid model index" otherwise).
    void setupPart(int32_t n, CDeformableModelInstance* instance);
    void setupFromKeyFramed(int32_t n, CKeyFramedModel* model, int32_t frame);
    void setupFromTriangles(int32_t n, int32_t vertexCount, const int32_t* points,
                            int32_t faceCount, const void* faces, const STextureRef* textureList,
                            const int32_t* textureIndices);
    void setupFromFaces(int32_t n, int32_t vertexCount, const int32_t* points, int32_t faceCount,
                        const void* faces, const STextureRef* textureList,
                        const int32_t* textureIndices);
    void addTriangles(int32_t n, int32_t vertexCount, const int32_t* points, int32_t faceCount,
                      const void* faces, const STextureRef* textureList,
                      const int32_t* textureIndices);
    void addFaces(int32_t n, int32_t vertexCount, const int32_t* points, int32_t faceCount,
                  const void* faces, const STextureRef* textureList, const int32_t* textureIndices);
    void addInstancePart(int32_t n, CDeformableModelInstance* instance);
    void updateFromKeyFramed(int32_t n, CKeyFramedModel* model, int32_t frame);
    void animatePoints(int32_t n, int32_t part, const int32_t* points);
    void animateModel(int32_t n, CDeformableModelInstance* instance, int32_t part);
    void animateKeyFramed(int32_t n, CKeyFramedModel* model, int32_t frame, int32_t part);

    // Pairs every point of each model with the nearest point of the other, each model's box
    // stretched onto the other's (an axis along which a box has no extent maps onto the middle
    // of the other's extent). Fatal "CMorph::getReady - can't do this unless we have setup both
    // models!" when a model has fewer than 3 points.
    void getReady();
    // Draws the morph at x (clamped to 0..1): model 0 with weight 1 - x, model 1 with x.
    void blend(float x);
    void clear();

    CMorphModel models[2];
    int32_t fitBoxes = 1;

private:
    CMorphModel& model(int32_t n);
};

// A two-sided keyframed model (a cloth) added to morph model n as two parts: its front, then its
// back with the winding reversed (gMorphMirror around the second).
void morphAddBothSides(CMorph& morph, int32_t n, CKeyFramedModel* model, int32_t frame);

// The box of count (at least 1) points: both corners start at the first point.
CBoundingBox3D morphPointBox(const SMorphPoint* points, int32_t count);
// p mapped from box `from` onto box `to`, per axis; an axis along which `from` has no extent
// maps onto the middle of `to`'s extent.
CVector mapBetweenBoxes(const CVector& p, const CBoundingBox3D& from, const CBoundingBox3D& to);
