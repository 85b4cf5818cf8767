// cubepart.cpp - CMorvexPart: the part record, face planes, debug drawing and building through
// the shape editor's workspace.
#include "scene/world/cubepart.h"

#include <cstring>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/renderer.h"
#include "scene/floatmath.h"
#include "scene/world/georeader.h"
#include "scene/world/triangle.h"
#include "sets/set.h"
#include "shape/design.h"
#include "shape/reduce.h"

// A new part owns no arrays, so alloc and free work on it at once; frameCount starts at 1 because
// draw divides by it.
CMorvexPart::CMorvexPart()
    : vertexCount(0), faceCount(0), frameCount(1), vertices(nullptr), normals(nullptr),
      faces(nullptr), textureCount(0), vectors{}, bounds{}, floatBounds{}, currentFrame(0) {
    std::memset(name, 0, sizeof name);
    std::memset(textures, 0, sizeof textures);
}

CMorvexPart::~CMorvexPart() { free(); }

// Sizes the arrays from the current counts, so callers set vertexCount and faceCount first. The
// old arrays go before the new ones come, and a count of zero leaves its pointers null.
void CMorvexPart::alloc() {
    free();
    if (vertexCount > 0) {
        vertices = static_cast<int32_t*>(DEBUG_CALLOC(size_t(vertexCount) * 3, sizeof(int32_t)));
        if (!vertices) GTFO("CMorvexPart::alloc - Out of vertex %d memory!", int(vertexCount));
        normals = static_cast<int32_t*>(DEBUG_CALLOC(size_t(vertexCount) * 3, sizeof(int32_t)));
        if (!normals) GTFO("CMorvexPart::alloc - Out of normal memory!");
    }
    if (faceCount > 0) {
        faces = static_cast<int32_t*>(
            DEBUG_CALLOC(size_t(faceCount) * PART_FACE_WORDS, sizeof(int32_t)));
        if (!faces) GTFO("CMorvexPart::alloc - Out of face memory!");
    }
}

// Leaves the counts as they are, which is why alloc can call it after the new counts are set. The
// nulled pointers make a second call, such as the destructor's, do nothing.
void CMorvexPart::free() {
    if (vertices) DEBUG_FREE(vertices);
    if (faces) DEBUG_FREE(faces);
    if (normals) DEBUG_FREE(normals);
    vertices = nullptr;
    faces = nullptr;
    normals = nullptr;
}

// The reader's destructor moves the stream to just after the last byte taken, so the caller can go
// on reading the file behind this record.
void CMorvexPart::read(std::FILE* file, const CVector* cellCorner) {
    CGeoReader reader(file, "");
    read(reader, cellCorner);
}

void CMorvexPart::read(CGeoReader& reader, const CVector* cellCorner) {
    // The fixed head is 92 bytes: name at 0, V at 32, F at 36, vectors from 40, bounds from 64 and
    // texture count at 88.
    uint8_t head[PART_NAME_BYTES + 8 + 48 + 4];
    reader.read(head, sizeof head, "part header");
    std::memcpy(name, head, PART_NAME_BYTES);
    name[PART_NAME_BYTES - 1] = 0;
    const int32_t v = geoGetI32(head + 32);
    const int32_t f = geoGetI32(head + 36);
    for (int i = 0; i < 6; ++i) vectors[i] = geoGetI32(head + 40 + 4 * i);
    for (int i = 0; i < 6; ++i) bounds[i] = geoGetI32(head + 64 + 4 * i);
    const int32_t t = geoGetI32(head + 88);
    if (v < 0 || f < 0) reader.corrupt("part with %d vertices and %d faces", v, f);
    if (t < 0 || t > PART_MAX_TEXTURES)
        reader.corrupt("part with %d texture names (at most %d)", t, PART_MAX_TEXTURES);
    const bool newFormat = std::strncmp(name, PART_NEW_FORMAT, PART_NAME_BYTES) == 0;
    const int64_t faceBytes = newFormat ? PART_FACE_BYTES : PART_OLD_FACE_BYTES;
    // Checked in 64 bits before anything is sized from the counts. With T = 1, V = 4 and F = 1 in
    // the new format, the rest of the record takes 16 + 4 + 96 + 32 = 148 bytes.
    reader.require(int64_t(t) * TEXTURE_SHORT_NAME_SIZE + 4 + int64_t(v) * 24 + f * faceBytes,
                   "part");
    textureCount = t;
    for (int32_t i = 0; i < t; ++i)
        reader.read(textures[i].name, TEXTURE_SHORT_NAME_SIZE, "part texture name");
    const int32_t frames = reader.readInt("part frame count");
    if (frames < 1) reader.corrupt("part with a frame count of %d", frames);
    // The members take the counts only now that they have been checked, and alloc reads them from
    // there.
    vertexCount = v;
    faceCount = f;
    frameCount = frames;
    currentFrame = 0;
    alloc();
    // One buffer serves vertices and then normals, as both take 12 bytes per vertex.
    std::vector<uint8_t> bytes(size_t(v) * 12);
    reader.read(bytes.data(), bytes.size(), "part vertices");
    for (size_t i = 0; i < size_t(v) * 3; ++i) vertices[i] = geoGetI32(bytes.data() + 4 * i);
    reader.read(bytes.data(), bytes.size(), "part normals");
    for (size_t i = 0; i < size_t(v) * 3; ++i) normals[i] = geoGetI32(bytes.data() + 4 * i);
    bytes.resize(size_t(f) * size_t(faceBytes));
    reader.read(bytes.data(), bytes.size(), "part faces");
    for (int32_t i = 0; i < f; ++i) {
        int32_t* face = faces + size_t(i) * PART_FACE_WORDS;
        const uint8_t* in = bytes.data() + size_t(i) * size_t(faceBytes);
        if (newFormat) {
            for (int k = 0; k < PART_FACE_WORDS; ++k) face[k] = geoGetI32(in + 4 * k);
        } else {
            // Old corners are three words each, so their indices stand at words 6, 9, 12 and 15;
            // the u and v between them are dropped.
            for (int k = 0; k < 4; ++k) face[k] = geoGetI32(in + 4 * (2 + k));
            face[4] = geoGetI32(in + 4 * 6);
            face[5] = geoGetI32(in + 4 * 9);
            face[6] = geoGetI32(in + 4 * 12);
            // A corner count of 3 makes the fourth index -1, whatever word 15 holds.
            face[7] = geoGetI32(in + 4) == 3 ? -1 : geoGetI32(in + 4 * 15);
        }
        for (int k = 0; k < 4; ++k) {
            const int32_t index = face[4 + k];
            // Only the fourth index may be -1. This has to pass before computeFacePlanes, which
            // looks up vertices by these indices. With v = 8, index 7 is accepted and 8 stops the
            // read.
            if ((index < 0 && !(k == 3 && index == -1)) || index >= v)
                reader.corrupt("part face %d: vertex index %d outside 0..%d", i, index, v - 1);
        }
    }
    // Unsigned subtraction wraps where signed would be undefined on overflow. A corner of (2, 0,
    // -1) gives offsets (512, 0, -256), so vertex (600, 10, -200) becomes (88, 10, 56). The bounds
    // stay as read.
    if (cellCorner) {
        int32_t offset[3];
        fixedPointOf(*cellCorner, offset);
        for (size_t i = 0; i < size_t(v) * 3; ++i)
            vertices[i] = int32_t(uint32_t(vertices[i]) - uint32_t(offset[i % 3]));
    }
    // Replaces the planes read from the file. It must follow the shift above, since a plane's
    // distance depends on where its vertices lie.
    computeFacePlanes();
    for (int i = 0; i < 6; ++i) floatBounds[i] = float(bounds[i]) * 0.00390625f;
}

// Must agree with what write puts out, because write sizes its buffer by it. One texture, 4
// vertices and 2 faces give 92 + 16 + 4 + 96 + 64 = 272 bytes.
int64_t CMorvexPart::recordSize() const {
    return PART_NAME_BYTES + 8 + 48 + 4 + int64_t(textureCount) * TEXTURE_SHORT_NAME_SIZE + 4 +
           int64_t(vertexCount) * 24 + int64_t(faceCount) * PART_FACE_BYTES;
}

bool CMorvexPart::write(std::FILE* file) {
    // Clears the whole field first, so the bytes after the short name are zero in the file.
    std::memset(name, 0, sizeof name);
    std::strcpy(name, PART_NEW_FORMAT);
    std::vector<uint8_t> out(static_cast<size_t>(recordSize()));
    uint8_t* p = out.data();
    std::memcpy(p, name, PART_NAME_BYTES);
    p += PART_NAME_BYTES;
    geoPutU32(p, uint32_t(vertexCount));
    geoPutU32(p + 4, uint32_t(faceCount));
    p += 8;
    for (int i = 0; i < 6; ++i, p += 4) geoPutU32(p, uint32_t(vectors[i]));
    for (int i = 0; i < 6; ++i, p += 4) geoPutU32(p, uint32_t(bounds[i]));
    geoPutU32(p, uint32_t(textureCount));
    p += 4;
    // Only the 16 name bytes of a texture are stored; type and hint are not part of the record.
    for (int32_t i = 0; i < textureCount; ++i, p += TEXTURE_SHORT_NAME_SIZE)
        std::memcpy(p, textures[i].name, TEXTURE_SHORT_NAME_SIZE);
    geoPutU32(p, uint32_t(frameCount));
    p += 4;
    for (size_t i = 0; i < size_t(vertexCount) * 3; ++i, p += 4)
        geoPutU32(p, uint32_t(vertices[i]));
    for (size_t i = 0; i < size_t(vertexCount) * 3; ++i, p += 4) geoPutU32(p, uint32_t(normals[i]));
    for (size_t i = 0; i < size_t(faceCount) * PART_FACE_WORDS; ++i, p += 4)
        geoPutU32(p, uint32_t(faces[i]));
    return std::fwrite(out.data(), 1, out.size(), file) == out.size();
}

void CMorvexPart::load() { GTFO("CMorvexPart::load is no longer needed"); }

void CMorvexPart::save() { GTFO("CMorvexPart::save is no longer needed"); }

// Copies each face's first three indices into a temporary record of the raster's textured-face
// layout, lets computeTexFacePlane fill in the plane, and copies its four words back. The fourth
// corner has no say in the plane.
void CMorvexPart::computeFacePlanes() {
    for (int32_t i = 0; i < faceCount; ++i) {
        int32_t* face = faces + size_t(i) * PART_FACE_WORDS;
        int32_t record[FACE_CORNERS + 3 * FACE_TEX_STRIDE] = {};
        record[FACE_COUNT] = 3;
        for (int k = 0; k < 3; ++k) record[FACE_CORNERS + k * FACE_TEX_STRIDE] = face[4 + k];
        computeTexFacePlane(vertices, record);
        for (int k = 0; k < 4; ++k) face[k] = record[FACE_NORMAL_A + k];
    }
}

void CMorvexPart::draw() {
    gRenderer->setScreenCulling(0);
    gRenderer->setFaceCulling(0);
    // Frames lie one after another in vertices. With 24 vertices in 3 frames, perFrame is 8 and
    // frame 2 starts at word 2 * 8 * 3 = 48.
    const int32_t perFrame = frameCount > 0 ? vertexCount / frameCount : 0;
    gSet.rotateVerticies(perFrame, vertices + size_t(currentFrame) * size_t(perFrame) * 3);
    if (gRenderer->mirrored) gRenderer->setClipping(1);
    for (int32_t i = 0; i < faceCount; ++i) {
        const int32_t* face = faces + size_t(i) * PART_FACE_WORDS;
        // The loop makes its own facing test from the stored plane, while the renderer's face
        // culling is off until the end.
        if (!isFacing(face)) continue;
        // Gives neighbouring faces different colours, from -128 to -255 and then over again: face
        // 130 gets -(128 + 2) = -130.
        gRenderer->setLineColor(-(128 + i % 128));
        const int corners = face[7] == -1 ? 3 : 4;
        int32_t record[FACE_CORNERS + 4 * FACE_TEX_STRIDE] = {};
        record[FACE_COUNT] = corners;
        for (int k = 0; k < 4; ++k) record[FACE_NORMAL_A + k] = face[k];
        for (int k = 0; k < corners; ++k) record[FACE_CORNERS + k * FACE_TEX_STRIDE] = face[4 + k];
        gSet.drawFaces(record, 1);
    }
    gRenderer->setFaceCulling(1);
    gRenderer->setClipping(1);
}

void CMorvexPart::buildFromTriangles(int32_t count, const float* triangles) {
    // Widened to 64 bits so that a huge count cannot overflow before the limit check. The corner
    // limit bites first: 6,666 triangles make 19,998 corners and pass, 6,667 make 20,001 and stop.
    const int64_t corners = 3 * int64_t(count);
    if (corners > MAX_POINTS || count > MAX_POLYS)
        GTFO("Too many! %d, %d", int(corners > INT32_MAX ? INT32_MAX : corners), int(count));
    vertexCount = int32_t(corners);
    faceCount = count;
    frameCount = 1;
    currentFrame = 0;
    alloc();
    SDesignModel& m = gDesignModel;
    // The workspace is one shared global model, so whatever it held is lost. Its counts are set
    // again only once all points and polygons are in place.
    m.pointCount = 0;
    m.polygonCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        SDesignPolygon& p = m.polygon[i];
        std::memset(&p, 0, sizeof p);
        p.kind = 1;
        p.vertexCount = 3;
        for (int k = 0; k < 3; ++k) {
            // Triangle i's corner k starts at float 9 * i + 3 * k, so corner 1 of triangle 2
            // starts at float 21.
            const float* c = triangles + 9 * size_t(i) + 3 * k;
            // Every corner gets a point of its own, even where triangles touch; triangle 2 uses
            // points 6, 7 and 8. Shared corners are joined only by the weld in
            // rebuildFromWorkspace.
            const int32_t index = 3 * i + k;
            for (int a = 0; a < 3; ++a) vertices[3 * size_t(index) + a] = fixedUnitsOf(c[a]);
            m.point[index] = {c[0], c[1], c[2], 0.0f, 0.0f};
            p.vertex[k] = index;
            faces[size_t(i) * PART_FACE_WORDS + 4 + k] = index;
        }
        faces[size_t(i) * PART_FACE_WORDS + 7] = -1;
    }
    m.pointCount = int32_t(corners);
    m.polygonCount = count;
    // Frees the arrays filled above and builds them anew from the welded and merged workspace, so
    // vertexCount and faceCount may come out smaller.
    rebuildFromWorkspace(1, 1);
}

void CMorvexPart::rebuildFromWorkspace(int weld, int merge) {
    designComputeNormals();
    if (weld) reduceVertices(0.01f, -1.0f, -1);
    if (merge) mergePolygons(1.0f, 0, -1);
    // Computed again because welding and merging may have changed the polygons.
    designComputeNormals();
    free();
    const SDesignModel& m = gDesignModel;
    // The counts come from the reduced workspace and must be set before alloc. The normals array
    // keeps alloc's zeros, as only vertices and faces are filled here.
    vertexCount = m.pointCount;
    faceCount = m.polygonCount;
    alloc();
    for (int32_t i = 0; i < vertexCount; ++i) {
        vertices[3 * size_t(i)] = fixedUnitsOf(m.point[i].x);
        vertices[3 * size_t(i) + 1] = fixedUnitsOf(m.point[i].y);
        vertices[3 * size_t(i) + 2] = fixedUnitsOf(m.point[i].z);
    }
    for (int32_t j = 0; j < faceCount; ++j) {
        const SDesignPolygon& p = m.polygon[j];
        int32_t* face = faces + size_t(j) * PART_FACE_WORDS;
        for (int k = 0; k < 3; ++k) face[4 + k] = p.vertex[k];
        face[7] = p.vertexCount == 4 ? p.vertex[3] : -1;
    }
    // Takes the planes from the truncated integer vertices, not from the workspace's float
    // normals, so they match the geometry that draw uses.
    computeFacePlanes();
}
