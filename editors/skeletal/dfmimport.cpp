// dfmimport.cpp - the skeleton editor's geometry import of deformable models: the S3D scene
// import, the texture, triangle and vertex list readers it shares with the .POS build, and the
// duplicate-triangle, single-part and texture-order clean-ups.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <unordered_set>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "skeletal/deformable.h"
#include "skeletal/edithelpers.h"
#include "ui/edtools.h"

namespace {

// Fewest bytes of a scene's triangle line ("0,0,0,0,0,0,0,0,0,0") and vertex line ("0,0,0").
constexpr int64_t MIN_S3D_TRIANGLE_BYTES = 19;
constexpr int64_t MIN_S3D_VERTEX_BYTES = 5;

// Corner coordinate in 1/256 texels: (c - base) x 256 truncated towards zero, kept in 0..65535.
uint16_t texelCoordinate(float c, double base) {
    const double value = (double(c) - base) * 256.0;
    if (!(value > 0.0)) return 0; // negative, zero or not a number
    if (value >= 65535.0) return 65535;
    return uint16_t(value);
}

// The tile base of three coordinates: the multiple of 256 that puts the smallest in [-4, 252).
double tileBase(float a, float b, float c) {
    return 256.0 * std::floor((double(std::min({a, b, c})) + 4.0) / 256.0);
}

// A triangle's key for the duplicate search: texture and the corners rotated so the smallest
// index comes first (a rotation keeps the cyclic order, a reflection does not).
uint64_t faceKey(int32_t texture, const SPackedTriangle& t) {
    int first = 0;
    for (int k = 1; k < 3; ++k)
        if (t.index[k] < t.index[first]) first = k;
    uint64_t key = uint32_t(texture);
    for (int k = 0; k < 3; ++k) key = key << 16 | t.index[(first + k) % 3];
    return key;
}

} // namespace

void CDeformableModel::importGeometryS3D(const char* path) {
    gEdTools->showStatus("Importing deformable model from %s...", path);
    freeMemory();
    std::FILE* file = DEBUG_FOPEN(path, "rt");
    if (!file) gtfo("Can't open %s", path);
    skipLines(file, 1);
    int version = 0;
    if (std::fscanf(file, "%d\n", &version) != 1) gtfo("%s is corrupt!", path);
    if (version < 101 || version > 103)
        gtfo("%s has incorrect S3D version %d in CDeformableModel::importGeometryS3D", path,
             version);
    skipLines(file, 1);
    int textures = 0, triangles = 0, vertices = 0, parts = 0, unused[3];
    if (std::fscanf(file, "%d,%d,%d,%d,%d,%d,%d\n", &textures, &triangles, &vertices, &parts,
                    &unused[0], &unused[1], &unused[2]) != 7 ||
        textures < 0 || triangles < 0 || vertices < 0 || parts < 0 ||
        vertices > MAX_LOD_VERTICES)
        gtfo("%s is corrupt!", path);
    // The lists must fit in what is left of the file before anything is allocated for them.
    const int64_t needed =
        int64_t(triangles) * MIN_S3D_TRIANGLE_BYTES + int64_t(vertices) * MIN_S3D_VERTEX_BYTES;
    const int64_t left = streamBytesLeft(file);
    if (needed > left) {
        CFailReasonFile reading(nullptr, path);
        failReason("%d triangles and %d vertices need at least %lld bytes, %lld are left",
                   triangles, vertices, (long long)needed, (long long)left);
        gtfo("%s is corrupt!", path);
    }
    allocMemory(1, 1, textures, 1);
    allocLOD(0, vertices, triangles, 0);
    skipLines(file, 1);
    skipLines(file, parts);
    if (!readS3DTextureList(file) || !readS3DTriangles(file) || !readS3DVertices(file))
        gtfo("%s is corrupt!", path);
    DEBUG_FCLOSE(file);
    makeSinglePart();
    sortTrianglesByTexture();
    gEdTools->showStatus("Imported deformable model from %s OK", path);
}

int32_t CDeformableModel::readS3DTextureList(std::FILE* file) {
    skipLines(file, 1);
    for (int32_t t = 0; t < textureCount; ++t) {
        char line[MAX_PATH_SIZE] = {};
        if (std::fscanf(file, "%255[^\n]\n", line) != 1) return 0;
        trimBlanks(line);
        char name[MAX_PATH_SIZE];
        splitPath(line, nullptr, nullptr, name, nullptr);
        STextureRef& ref = textureSets[0][t];
        copyString(ref.name, sizeof ref.name, name);
        appendFormat(ref.name, sizeof ref.name, ".raw");
    }
    return 1;
}

int32_t CDeformableModel::readS3DTriangles(std::FILE* file) {
    skipLines(file, 1);
    for (int32_t i = 0; i < triCount[0]; ++i) {
        int texture = 0, index[3];
        float u[3], v[3];
        if (std::fscanf(file, "%d,%d,%f,%f,%d,%f,%f,%d,%f,%f\n", &texture, &index[0], &u[0],
                        &v[0], &index[1], &u[1], &v[1], &index[2], &u[2], &v[2]) != 10)
            return 0;
        if (texture < 0 || texture >= textureCount) texture = 0;
        const double bu = tileBase(u[0], u[1], u[2]);
        const double bv = tileBase(v[0], v[1], v[2]);
        SPackedTriangle& t = triList[0][i];
        for (int k = 0; k < 3; ++k) {
            // A corner outside the vertex list would reach past it when drawn.
            if (index[k] < 0 || index[k] >= vertexCount[0]) return 0;
            t.index[k] = uint16_t(index[k]);
            t.u[k] = texelCoordinate(u[k], bu);
            t.v[k] = texelCoordinate(v[k], bv);
        }
        triTexture[0][i] = texture;
    }
    removeDuplicateFaces();
    return 1;
}

int32_t CDeformableModel::readS3DVertices(std::FILE* file) {
    skipLines(file, 1);
    for (int32_t i = 0; i < vertexCount[0]; ++i) {
        CVector p;
        if (std::fscanf(file, "%f,%f,%f\n", &p.x, &p.y, &p.z) != 3) return 0;
        SVert& vert = vertexList[0][i];
        vert = SVert();
        vert.boneCount = 1;
        vert.boneIndex[0] = 0;
        vert.weight[0] = 1.0f;
        vert.boneLocal[0] = p;
    }
    return 1;
}

void CDeformableModel::removeDuplicateFaces() {
    gEdTools->showStatus("Searching for duplicate faces.");
    int32_t removed = 0;
    for (int32_t lod = 0; lod < lodCount; ++lod) {
        // The first of each kind stays; the later triangles, caps included, move up.
        std::unordered_set<uint64_t> seen;
        seen.reserve(size_t(triCount[lod]) * 2);
        const int32_t total = triCount[lod] + capTriCount[lod];
        int32_t kept = 0;
        for (int32_t j = 0; j < total; ++j) {
            if (j < triCount[lod] && !seen.insert(faceKey(triTexture[lod][j], triList[lod][j])).second)
                continue;
            triList[lod][kept] = triList[lod][j];
            triTexture[lod][kept] = triTexture[lod][j];
            ++kept;
        }
        const int32_t dropped = total - kept;
        triCount[lod] -= dropped;
        removed += dropped;
    }
    gEdTools->showStatus("%d duplicate faces removed.", removed);
}

void CDeformableModel::makeSinglePart() {
    partCount = 1;
    SPart& part = partList[0];
    part = SPart{};
    copyString(part.name, sizeof part.name, "TheOnlyPart");
    for (int32_t lod = 0; lod < lodCount; ++lod) part.triCount[lod] = triCount[lod];
}

void CDeformableModel::sortTrianglesByTexture() {
    for (int32_t lod = 0; lod < lodCount; ++lod) {
        int32_t start = 0;
        for (int32_t p = 0; p < partCount && start < triCount[lod]; ++p) {
            const int32_t length =
                std::clamp(partList[p].triCount[lod], 0, triCount[lod] - start);
            std::vector<int32_t> order(static_cast<size_t>(length));
            std::iota(order.begin(), order.end(), start);
            const int32_t* textures = triTexture[lod];
            std::stable_sort(order.begin(), order.end(), [textures](int32_t a, int32_t b) {
                return textures[a] < textures[b];
            });
            std::vector<SPackedTriangle> tris(static_cast<size_t>(length));
            std::vector<int32_t> texs(static_cast<size_t>(length));
            for (int32_t i = 0; i < length; ++i) {
                tris[size_t(i)] = triList[lod][order[size_t(i)]];
                texs[size_t(i)] = textures[order[size_t(i)]];
            }
            std::copy(tris.begin(), tris.end(), triList[lod] + start);
            std::copy(texs.begin(), texs.end(), triTexture[lod] + start);
            start += length;
        }
    }
}
