// morph.cpp - morphable copies of models (parts, points, triangles, textures), the pairing of
// two models' points and the blended, translucent drawing of a morph.
#include "skeletal/morph.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/displaylist.h"
#include "raster/driverabi.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "scene/models/keyframedmodel.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "skeletal/deformableinstance.h"

// Keeps two models as plain point and triangle arrays and draws a cross-fade between them. Adding
// a part converts 1/256 fixed-point vertices to floats and faces to triangles, and the animate
// calls later overwrite the points of existing parts. getReady pairs each point with the nearest
// one of the other model, and blend draws both models, moved towards their partners and faded by
// weight. The order is therefore set up both, getReady, then blend, with getReady again after
// parts are added. gMorphMirror reverses the corner order of triangles set while it is nonzero.
int32_t gMorphMirror = 0;

namespace {

constexpr float INV_FIXED = 0.00390625f; // 1/256
constexpr float MIN_DRAWN_WEIGHT = 0.01f;
constexpr float FAR_DISTANCE = 1e30f;

// The blended, fixed-point points of the model being drawn.
int32_t sDrawnPoints[MORPH_MAX_DRAWN_POINTS][3];

// Triangles a face record gives: its corners (within what the record holds) less 2, or none.
int32_t trianglesOf(const int32_t* face, int32_t maxCorners) {
    // The count in the record is cut to what the record can hold, so the fan does not read beyond
    // it. Five corners give three triangles, and fewer than three give none.
    int32_t corners = face[FACE_COUNT];
    if (corners > maxCorners) corners = maxCorners;
    return corners >= 3 ? corners - 2 : 0;
}

int32_t maxCornersOf(int32_t recordSize) {
    // recordSize is in bytes, and dividing by 4 gives words. What remains after the words before
    // FACE_CORNERS is shared out at FACE_TEX_STRIDE words a corner, a partial corner being
    // dropped.
    return (recordSize / 4 - FACE_CORNERS) / FACE_TEX_STRIDE;
}

const int32_t* faceAt(const void* faces, int32_t recordSize, int32_t index) {
    // The step is counted in whole words, so recordSize has to be a multiple of 4.
    return static_cast<const int32_t*>(faces) + size_t(index) * size_t(recordSize / 4);
}

// The current detail level of an instance: the one last skinned, else the finest.
int32_t instanceLod(const CDeformableModelInstance* instance) {
    return instance->pointsLOD >= 0 ? instance->pointsLOD : 0;
}

// Each triangle's texture index within the model's first set (0 outside it).
std::vector<int32_t> clampedTextures(const int32_t* indices, int32_t count, int32_t textures) {
    std::vector<int32_t> out(size_t(count > 0 ? count : 0), 0);
    // With 4 textures the indices 2, 7 and -1 become 2, 0 and 0, and a null table gives zeros
    // throughout. textureOf relies on this, as it indexes the texture list without a check.
    for (int32_t i = 0; i < count && indices; ++i)
        out[size_t(i)] = indices[i] >= 0 && indices[i] < textures ? indices[i] : 0;
    return out;
}

// Stops with "<what> - invalid vertex range" unless first..first + count - 1 lies in 0..end - 1.
void checkRange(int32_t first, int32_t count, int32_t end, const char* what) {
    // The sum is formed in 64 bits, so a large first plus count cannot wrap round and pass the
    // test.
    if (first < 0 || count < 0 || int64_t(first) + count > end)
        GTFO("%s - invalid vertex range", what);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CMorphModel
// ---------------------------------------------------------------------------------------------

CMorphModel::CMorphModel() = default;

CMorphModel::~CMorphModel() { clear(); }

void CMorphModel::clear() {
    if (points) DEBUG_FREE(points);
    if (triangles) DEBUG_FREE(triangles);
    // Pointers and counts are reset together, so the model can be filled again from nothing by
    // appendPart and a second clear frees nothing.
    points = nullptr;
    triangles = nullptr;
    partCount = 0;
    pointCount = 0;
    triangleCount = 0;
    texturesUsed = 0;
}

// Adds an empty part at the end of both arrays and returns its index. Growing may move the arrays,
// so pointers into points or triangles do not survive this call.
int32_t CMorphModel::appendPart(int32_t vertexCount, int32_t newTriangles) {
    if (partCount >= MORPH_MAX_PARTS) GTFO("CMorphModel::addPart - too many parts!");
    if (vertexCount < 0 || newTriangles < 0) GTFO("CMorphModel::setup - out of memory!");
    const int32_t newPoints = pointCount + vertexCount;
    const int32_t allTriangles = triangleCount + newTriangles;
    // Both arrays grow, keeping their contents (at least one record, so that a pointer exists).
    void* grownPoints =
        DEBUG_REALLOC(points, size_t(newPoints > 0 ? newPoints : 1) * sizeof(SMorphPoint));
    if (!grownPoints) GTFO("CMorphModel::setup - out of memory!");
    // Stored at once, before the second reallocation, because the old block is no longer valid.
    points = static_cast<SMorphPoint*>(grownPoints);
    void* grownTriangles = DEBUG_REALLOC(triangles, size_t(allTriangles > 0 ? allTriangles : 1) *
                                                        sizeof(SMorphTriangle));
    if (!grownTriangles) GTFO("CMorphModel::setup - out of memory!");
    triangles = static_cast<SMorphTriangle*>(grownTriangles);
    for (int32_t i = pointCount; i < newPoints; ++i) points[i] = SMorphPoint{0, 0.0f, 0.0f, 0.0f};
    // The new triangles stay zeroed until a face or triangle list is set for the part.
    std::memset(triangles + triangleCount, 0, size_t(newTriangles) * sizeof(SMorphTriangle));
    SMorphPart& part = parts[partCount];
    part.vertexCount = vertexCount;
    part.triangleCount = newTriangles;
    // The offsets are the old totals, so they are recorded before the totals change. Adding 40
    // points to a model with 100 gives firstVertex 100 and pointCount 140.
    part.firstVertex = pointCount;
    part.firstTriangle = triangleCount;
    pointCount = newPoints;
    triangleCount = allTriangles;
    return partCount++;
}

void CMorphModel::checkPart(int32_t part, const char* what) const {
    if (part < 0 || part >= partCount) GTFO("%s - invalid part index", what);
}

int32_t CMorphModel::textureOf(const STextureRef* textureList, const int32_t* textureIndices,
                               int32_t face) {
    // Without a list the result is texture 0 and nothing is added to the model's own list. Without
    // indices the first entry of the list serves for the face.
    if (!textureList) return 0;
    const int32_t index = textureIndices ? textureIndices[face] : 0;
    return findOrAddTexture(textureList[index].name);
}

void CMorphModel::addPart(int32_t vertexCount, const int32_t* source, int32_t faceCount,
                          const void* faces, int32_t recordSize, const STextureRef* textureList,
                          const int32_t* textureIndices) {
    // The triangles are counted first to size the part. setFaceList counts with the same function,
    // so its range check agrees with this total.
    int32_t newTriangles = 0;
    const int32_t maxCorners = maxCornersOf(recordSize);
    for (int32_t f = 0; f < faceCount && faces; ++f)
        newTriangles += trianglesOf(faceAt(faces, recordSize, f), maxCorners);
    const int32_t part = appendPart(vertexCount, newTriangles);
    // A null source leaves the points at zero until one of the animate calls fills them.
    if (source) animate(part, source, 0, vertexCount);
    if (faces) setFaceList(part, faces, recordSize, textureList, textureIndices, 0, faceCount);
}

void CMorphModel::addPartFromTriangles(int32_t vertexCount, const int32_t* source, int32_t count,
                                       const SPackedTriangle* list, const STextureRef* textureList,
                                       const int32_t* textureIndices) {
    const int32_t part = appendPart(vertexCount, count);
    if (source) animate(part, source, 0, vertexCount);
    if (list) setTriangleList(part, list, textureList, textureIndices, 0, count);
}

void CMorphModel::addInstancePart(CDeformableModelInstance* instance) {
    const int32_t lod = instanceLod(instance);
    // Skins the instance now, so that pointList matches the vertex and triangle lists of the LOD
    // copied below.
    instance->deformVerticies(lod);
    const CDeformableModel* model = instance->getModelPtr();
    // The model's first texture set is used, with stray indices turned to 0. The count passed on
    // is triCount, so cap triangles, which follow the regular ones, are not copied.
    const std::vector<int32_t> textureIndices =
        clampedTextures(model->triTexture[lod], model->triCount[lod], model->textureCount);
    addPartFromTriangles(model->vertexCount[lod], &instance->pointList[0][0], model->triCount[lod],
                         model->triList[lod],
                         model->textureCount > 0 ? model->textureSets[0] : nullptr,
                         textureIndices.data());
}

void CMorphModel::addKeyFramedPart(CKeyFramedModel* model, int32_t frame) {
    std::vector<int32_t> textureIndices(size_t(model->polyCount > 0 ? model->polyCount : 0));
    // Resolves one texture index per polygon into a temporary table, which addPart reads before
    // this method returns.
    for (int32_t i = 0; i < model->polyCount; ++i)
        textureIndices[size_t(i)] = model->textureIndexOf(i);
    addPart(model->vertexCount, model->getFrameVertices(frame), model->polyCount, model->polys,
            MORPH_FACE_RECORD, model->textureCount > 0 ? model->textures : nullptr,
            textureIndices.data());
}

// Overwrites positions only. The match of each point is kept, so a pairing made by getReady still
// holds while the models move.
void CMorphModel::animate(int32_t part, const int32_t* source, int32_t first, int32_t count) {
    checkPart(part, "CMorphModel::animate");
    const SMorphPart& p = parts[part];
    checkRange(first, count, p.vertexCount, "CMorphModel::animate");
    SMorphPoint* out = points + p.firstVertex + first;
    // source starts at the first point to be written, not at the start of the part: its first
    // triple goes to point first. A stored 384 becomes 1.5.
    for (int32_t i = 0; i < count; ++i) {
        out[i].x = float(source[3 * i]) * INV_FIXED;
        out[i].y = float(source[3 * i + 1]) * INV_FIXED;
        out[i].z = float(source[3 * i + 2]) * INV_FIXED;
    }
}

void CMorphModel::animatePart(int32_t part, const int32_t* source) {
    // Checked here as well, because the next line reads the part's record before animate makes its
    // own check.
    checkPart(part, "CMorphModel::animate");
    animate(part, source, 0, parts[part].vertexCount);
}

void CMorphModel::animateFromInstance(int32_t part, CDeformableModelInstance* instance) {
    // The pose is updated before skinning, so the copied points show the current one.
    instance->updatePose();
    const int32_t lod = instanceLod(instance);
    instance->deformVerticies(lod);
    // The LOD should be the one the part was built from. One with more vertices stops in animate,
    // while one with fewer would overwrite just the leading points.
    animate(part, &instance->pointList[0][0], 0, instance->getModelPtr()->vertexCount[lod]);
}

void CMorphModel::animateFromKeyFramed(int32_t part, CKeyFramedModel* model, int32_t frame) {
    const int32_t* source = model->getFrameVertices(frame);
    // When the frame gives no vertices, the part keeps its last positions.
    if (source) animate(part, source, 0, model->vertexCount);
}

// first is a triangle offset within the part, while faces and textureIndices are read from their
// own start.
void CMorphModel::setFaceList(int32_t part, const void* faces, int32_t recordSize,
                              const STextureRef* textureList, const int32_t* textureIndices,
                              int32_t first, int32_t count) {
    checkPart(part, "CMorphModel::setFaceList");
    const SMorphPart& p = parts[part];
    const int32_t maxCorners = maxCornersOf(recordSize);
    // The list is measured before anything is written, so one that does not fit stops with the
    // part unchanged.
    int64_t needed = 0;
    for (int32_t f = 0; f < count; ++f)
        needed += trianglesOf(faceAt(faces, recordSize, f), maxCorners);
    if (first < 0 || count < 0 || first + needed > p.triangleCount)
        GTFO("CMorphModel::setFaceList - invalid vertex range");
    SMorphTriangle* out = triangles + p.firstTriangle + first;
    for (int32_t f = 0; f < count; ++f) {
        const int32_t* face = faceAt(faces, recordSize, f);
        const int32_t fan = trianglesOf(face, maxCorners);
        // A face with fewer than three corners is passed over before its texture is looked up, so
        // it cannot use up a texture slot.
        if (fan == 0) continue;
        const int32_t texture = textureOf(textureList, textureIndices, f);
        const int32_t* corners = face + FACE_CORNERS;
        for (int32_t j = 2; j < fan + 2; ++j) {
            // Fans out from corner 0: five corners give (0,1,2), (0,2,3) and (0,3,4). With
            // gMorphMirror set these become (2,1,0), (3,2,0) and (4,3,0), which turns the
            // triangles to face the other way.
            const int32_t order[3] = {0, j - 1, j};
            SMorphTriangle& t = *out++;
            t = SMorphTriangle{};
            t.texture = texture;
            t.cornerCount = 3;
            for (int k = 0; k < 3; ++k) {
                const int32_t* c = corners + FACE_TEX_STRIDE * order[gMorphMirror ? 2 - k : k];
                // Corner numbers in the record count from the part's first vertex; the offset
                // makes them indices into the whole model's points.
                t.corner[k][0] = c[0] + p.firstVertex;
                t.corner[k][1] = c[1];
                t.corner[k][2] = c[2];
            }
        }
    }
}

void CMorphModel::setTriangleList(int32_t part, const SPackedTriangle* list,
                                  const STextureRef* textureList, const int32_t* textureIndices,
                                  int32_t first, int32_t count) {
    checkPart(part, "CMorphModel::setTriangleList");
    const SMorphPart& p = parts[part];
    checkRange(first, count, p.triangleCount, "CMorphModel::setTriangleList");
    SMorphTriangle* out = triangles + p.firstTriangle + first;
    for (int32_t i = 0; i < count; ++i) {
        const SPackedTriangle& source = list[i];
        SMorphTriangle& t = out[i];
        t = SMorphTriangle{};
        t.texture = textureOf(textureList, textureIndices, i);
        t.cornerCount = 3;
        for (int k = 0; k < 3; ++k) {
            // Mirrored, a triangle with corners 7, 8, 9 is stored as 9, 8, 7, its texture
            // coordinates moving along with them.
            const int from = gMorphMirror ? 2 - k : k;
            t.corner[k][0] = int32_t(source.index[from]) + p.firstVertex;
            // The packed coordinates are stored times 256, so 3 becomes 768.
            t.corner[k][1] = int32_t(source.u[from]) << 8;
            t.corner[k][2] = int32_t(source.v[from]) << 8;
        }
    }
}

// Names are compared without regard to case, so parts using the same picture share one entry.
// Entries are only ever appended until clear, which keeps the indices already stored in triangles
// valid.
int32_t CMorphModel::findOrAddTexture(const char* name) {
    for (int32_t i = 0; i < texturesUsed; ++i)
        if (equalFolded(textures[i].name, name)) return i;
    if (texturesUsed >= MORPH_MAX_TEXTURES)
        GTFO("CMorphModel::findOrAddTexture - too many textures!");
    STextureRef& entry = textures[texturesUsed];
    entry = STextureRef{};
    entry.type = TEXTURE_REF_TYPE;
    copyString(entry.name, sizeof entry.name, name);
    return texturesUsed++;
}

int32_t CMorphModel::findNearestPoint(const CVector& position) const {
    float best = FAR_DISTANCE;
    int32_t found = -1;
    for (int32_t i = 0; i < pointCount; ++i) {
        const float dx = points[i].x - position.x, dy = points[i].y - position.y,
                    dz = points[i].z - position.z;
        // The squared distance is enough for comparing. On a tie the lower index stays, because
        // the test is strict.
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < best) {
            best = d;
            found = i;
        }
    }
    // Points beyond the start distance still pair with the first.
    if (found < 0 && pointCount > 0) found = 0;
    return found;
}

// t is this model's own weight, from 0 to 1, and below 0.01 the model is not drawn. rotatePoints
// has to run first, since it fills the vertex pool and sets the clipping that drawTriangles works
// with.
void CMorphModel::drawBlended(float t, const SMorphPoint* otherPoints, int32_t otherCount) {
    if (t < MIN_DRAWN_WEIGHT) return;
    rotatePoints(t, otherPoints, otherCount);
    drawTriangles(t);
}

void CMorphModel::rotatePoints(float t, const SMorphPoint* otherPoints, int32_t otherCount) {
    if (pointCount > MORPH_MAX_DRAWN_POINTS) GTFO("CMorphModel::rotatePoints - too many points!");
    const float rest = 1.0f - t;
    int32_t clipped = 0;
    for (int32_t i = 0; i < pointCount; ++i) {
        const SMorphPoint& own = points[i];
        const int32_t m = own.match;
        // A point without a usable partner is blended with itself, so it keeps its own position at
        // any weight.
        const SMorphPoint& other = otherPoints && m >= 0 && m < otherCount ? otherPoints[m] : own;
        // With t 0.25, own x 8 and the partner's x 4, the result is 2 + 3 = 5, stored as 1280.
        sDrawnPoints[i][0] = int32_t(std::nearbyint((t * own.x + rest * other.x) * 256.0f));
        sDrawnPoints[i][1] = int32_t(std::nearbyint((t * own.y + rest * other.y) * 256.0f));
        sDrawnPoints[i][2] = int32_t(std::nearbyint((t * own.z + rest * other.z) * 256.0f));
        // Pool slot i belongs to point i, the same numbering that the triangle corners use.
        projectPoint(&gVertexPool[i], sDrawnPoints[i]);
        // A negative screenX marks a point that counts as clipped. One such point turns clipping
        // on for the model, and when every point is clipped, screen bounds and lighting are
        // skipped.
        if (gVertexPool[i].screenX < 0) ++clipped;
    }
    if (pointCount > 0 && clipped < pointCount) {
        gSet.extendScreenBounds(pointCount);
        gSet.lightVerticies(pointCount, triangleCount, triangles ? &triangles[0].texture : nullptr,
                            &sDrawnPoints[0][0], 3, nullptr);
    }
    gRenderer->setClipping(clipped > 0 ? 1 : 0);
}

int32_t CMorphModel::blendShade(float t, int32_t fogLevel) {
    // The curve rises faster than the weight, so the two models together do not look thin halfway.
    // At t 0.5 the factor is 0.75, giving 49151, and 49150 after the fog step with fogLevel 0. A
    // fogLevel of 65535 gives 0.
    const int32_t shade = int32_t(t * 65535.0f * (2.0f - t));
    // The product can exceed 32 bits, hence the 64-bit multiplication.
    return int32_t((int64_t(shade) * int64_t(65535 - fogLevel)) >> 16);
}

void CMorphModel::drawTriangles(float t) {
    CMorvexRenderer& renderer = *gRenderer;
    renderer.beginCapture(0);
    renderer.setScreenCulling(1);
    renderer.setShade(blendShade(t, gObjectFogLevel));
    // Starting at -1 makes the first valid texture get set. After that, the renderer is told only
    // when the texture changes.
    int32_t last = -1;
    for (int32_t i = 0; i < triangleCount; ++i) {
        const SMorphTriangle& triangle = triangles[i];
        if (triangle.texture != last && triangle.texture >= 0 && triangle.texture < texturesUsed) {
            renderer.texture(&textures[triangle.texture]);
            last = triangle.texture;
        }
        // The face is passed as the address of the texture field, so the order of the fields from
        // there on is part of what drawFace reads and must not be changed alone.
        renderer.drawFace(&triangle.texture, MORPH_DRAW_MODE);
    }
    renderer.flushCapture();
    renderer.setScreenCulling(0);
    // rotatePoints may have switched clipping off for this model, so it is switched on again for
    // whatever is drawn next.
    renderer.setClipping(1);
}

// ---------------------------------------------------------------------------------------------
// Boxes
// ---------------------------------------------------------------------------------------------

CBoundingBox3D morphPointBox(const SMorphPoint* list, int32_t count) {
    CBoundingBox3D box;
    // Starts from the first point rather than from zero, so the origin is not drawn into the box.
    // The list needs at least one point, which getReady ensures.
    box.minimum = box.maximum = CVector(list[0].x, list[0].y, list[0].z);
    for (int32_t i = 1; i < count; ++i) box.addPoint(CVector(list[i].x, list[i].y, list[i].z));
    return box;
}

CVector mapBetweenBoxes(const CVector& p, const CBoundingBox3D& from, const CBoundingBox3D& to) {
    const auto axis = [](float v, float fromMin, float fromMax, float toMin, float toMax) {
        const float extent = fromMax - fromMin;
        // A flat source box has no extent to divide by, so the middle of the target range is used.
        if (extent == 0.0f) return (toMin + toMax) * 0.5f;
        // Keeps the relative position: 3 in a range of 2 to 6 lies a quarter of the way along,
        // which in 10 to 20 is 12.5.
        return (v - fromMin) * ((toMax - toMin) / extent) + toMin;
    };
    return CVector(axis(p.x, from.minimum.x, from.maximum.x, to.minimum.x, to.maximum.x),
                   axis(p.y, from.minimum.y, from.maximum.y, to.minimum.y, to.maximum.y),
                   axis(p.z, from.minimum.z, from.maximum.z, to.minimum.z, to.maximum.z));
}

// ---------------------------------------------------------------------------------------------
// CMorph
// ---------------------------------------------------------------------------------------------

CMorph::~CMorph() { clear(); }

// Stops on an index other than 0 or 1. The setup methods call this first and can then use
// models[n] directly.
CMorphModel& CMorph::model(int32_t n) {
    if (n < 0 || n > 1) GTFO("CMorph - invalid model index");
    return models[n];
}

// The setup methods replace what the model held, while the add methods append another part to it.
void CMorph::setupPart(int32_t n, CDeformableModelInstance* instance) {
    model(n).clear();
    models[n].addInstancePart(instance);
}

void CMorph::setupFromKeyFramed(int32_t n, CKeyFramedModel* keyFramed, int32_t frame) {
    model(n).clear();
    models[n].addKeyFramedPart(keyFramed, frame);
}

void CMorph::setupFromTriangles(int32_t n, int32_t vertexCount, const int32_t* source,
                                int32_t faceCount, const void* faces,
                                const STextureRef* textureList, const int32_t* textureIndices) {
    model(n).clear();
    addTriangles(n, vertexCount, source, faceCount, faces, textureList, textureIndices);
}

void CMorph::setupFromFaces(int32_t n, int32_t vertexCount, const int32_t* source,
                            int32_t faceCount, const void* faces, const STextureRef* textureList,
                            const int32_t* textureIndices) {
    model(n).clear();
    addFaces(n, vertexCount, source, faceCount, faces, textureList, textureIndices);
}

void CMorph::addTriangles(int32_t n, int32_t vertexCount, const int32_t* source, int32_t faceCount,
                          const void* faces, const STextureRef* textureList,
                          const int32_t* textureIndices) {
    // Differs from addFaces only in the record size, from which the number of corners a record can
    // hold is worked out.
    model(n).addPart(vertexCount, source, faceCount, faces, MORPH_TRIANGLE_RECORD, textureList,
                     textureIndices);
}

void CMorph::addFaces(int32_t n, int32_t vertexCount, const int32_t* source, int32_t faceCount,
                      const void* faces, const STextureRef* textureList,
                      const int32_t* textureIndices) {
    model(n).addPart(vertexCount, source, faceCount, faces, MORPH_FACE_RECORD, textureList,
                     textureIndices);
}

void CMorph::addInstancePart(int32_t n, CDeformableModelInstance* instance) {
    model(n).addInstancePart(instance);
}

void CMorph::updateFromKeyFramed(int32_t n, CKeyFramedModel* keyFramed, int32_t frame) {
    // Adds a further part on each call and moves no existing points; animateKeyFramed does that.
    model(n).addKeyFramedPart(keyFramed, frame);
}

void CMorph::animatePoints(int32_t n, int32_t part, const int32_t* source) {
    model(n).animatePart(part, source);
}

void CMorph::animateModel(int32_t n, CDeformableModelInstance* instance, int32_t part) {
    model(n).animateFromInstance(part, instance);
}

void CMorph::animateKeyFramed(int32_t n, CKeyFramedModel* keyFramed, int32_t frame, int32_t part) {
    model(n).animateFromKeyFramed(part, keyFramed, frame);
}

void CMorph::getReady() {
    if (models[0].pointCount < 3 || models[1].pointCount < 3)
        GTFO("CMorph::getReady - can't do this unless we have setup both models!");
    const CBoundingBox3D boxes[2] = {morphPointBox(models[0].points, models[0].pointCount),
                                     morphPointBox(models[1].points, models[1].pointCount)};
    // The two directions are paired separately. Several points may share a partner, and a
    // partner's own match may be a different point.
    for (int m = 0; m < 2; ++m) {
        CMorphModel& own = models[m];
        const CMorphModel& other = models[1 - m];
        for (int32_t i = 0; i < own.pointCount; ++i) {
            const CVector p(own.points[i].x, own.points[i].y, own.points[i].z);
            // With fitBoxes the point is first scaled into the other model's box, so models of
            // different size or place pair by relative position instead of by raw distance.
            const CVector q = fitBoxes ? mapBetweenBoxes(p, boxes[m], boxes[1 - m]) : p;
            own.points[i].match = other.findNearestPoint(q);
        }
    }
}

void CMorph::blend(float x) {
    if (x < 0.0f) x = 0.0f;
    if (x > 1.0f) x = 1.0f;
    // The weights add up to 1. At x 0.25 model 0 is drawn with 0.75 and model 1 with 0.25, and a
    // pair of points matched to each other lands on the same place in both. At 0 or 1 just one
    // model is drawn.
    models[0].drawBlended(1.0f - x, models[1].points, models[1].pointCount);
    models[1].drawBlended(x, models[0].points, models[0].pointCount);
}

void CMorph::clear() {
    models[0].clear();
    models[1].clear();
}

void morphAddBothSides(CMorph& morph, int32_t n, CKeyFramedModel* model, int32_t frame) {
    morph.updateFromKeyFramed(n, model, frame);
    // The second copy is a part of its own with reversed corners, so the surface faces both ways.
    // Both parts must be animated to keep them together. The flag goes back to 0 afterwards, or
    // parts added later would be reversed as well.
    gMorphMirror = 1;
    morph.updateFromKeyFramed(n, model, frame);
    gMorphMirror = 0;
}
