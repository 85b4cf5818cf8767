// lodmesh.cpp - the level-of-detail mesh's arrays, copying, preparation (weld, degenerate and
// repeated faces, planes, compaction), textures and face sorting.
#include "meshopt/lodmesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "ui/edtools.h"

// Manages the arrays of an editor triangle mesh and turns raw input into a clean indexed one. A
// caller sizes the mesh with allocate, writes its vertices and faces, then calls prepare, which
// welds, flags bad faces, computes planes and compacts. Faces leave in two steps: they are first
// marked deleted, and stay in the array until compact closes the gaps. The ref field of a vertex
// is scratch shared by weldVertices and compact, so its value does not outlive either pass.
int32_t gLodRelaxedChecks = 0;
int32_t gLodExtraMidpoints = 1;

void lodMeshStartup() {
    makeFolder("meshlod");
    removeFile("meshlod\\simplify.log");
}

namespace {

// A zero-filled array of count records, or null for none; fatal with `message` when it cannot be
// had.
template <typename T>
T* newArray(int32_t count, const char* message) {
    if (count <= 0) return nullptr;
    // The trailing parentheses zero the numbers and leave contained vectors empty; nothrow turns a
    // failed allocation into null, so the caller's message is shown instead of an exception.
    T* p = new (std::nothrow) T[size_t(count)]();
    if (!p) GTFO("%s", message);
    return p;
}

CVector cornerOf(const LodVert* verts, int32_t index) {
    const float* p = verts[index].pos;
    return CVector(p[0], p[1], p[2]);
}
CVector minus(const CVector& a, const CVector& b) {
    return CVector(a.x - b.x, a.y - b.y, a.z - b.z);
}
CVector cross(const CVector& a, const CVector& b) {
    return CVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
float dot(const CVector& a, const CVector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

// The field initialisers in the class run first, so the free inside allocate meets null pointers
// here.
LodMesh::LodMesh(const LodMesh& other) { copy(other); }

LodMesh::~LodMesh() { free(); }

void LodMesh::free() {
    closeCache();
    delete[] verts;
    delete[] faces;
    delete[] textures;
    delete[] edges;
    delete[] collapses;
    delete[] gridStart;
    delete[] gridList;
    delete[] samples;
    delete origMesh;
    verts = nullptr;
    faces = nullptr;
    textures = nullptr;
    edges = nullptr;
    collapses = nullptr;
    gridStart = nullptr;
    gridList = nullptr;
    samples = nullptr;
    origMesh = nullptr;
    numVerts = numFaces = numTextures = 0;
    numFaceInts = numCornerFloats = numVertFloats = 0;
    std::fill(faceIntMustMatch, faceIntMustMatch + LOD_FACE_INTS, 0);
    vertCapacity = faceCapacity = 0;
    numEdges = numCollapses = numSamples = 0;
    offset[0] = offset[1] = offset[2] = 0.0f;
    scale = 1.0f;
}

// The free at the start also zeroes the attribute counts and must-match flags, so callers set
// those afterwards, as copy does. Negative counts become 0 and give a null array.
void LodMesh::allocate(int32_t vertices, int32_t faceCount, int32_t textureCount) {
    free();
    vertices = std::max(vertices, 0);
    faceCount = std::max(faceCount, 0);
    textureCount = std::max(textureCount, 0);
    verts = newArray<LodVert>(vertices, "No mem!");
    faces = newArray<LodFace>(faceCount, "No mem!");
    textures = newArray<LodTexture>(textureCount, "No mem!");
    numVerts = vertCapacity = vertices;
    numFaces = faceCapacity = faceCount;
    numTextures = textureCount;
}

void LodMesh::copy(const LodMesh& from) {
    // Without this test allocate would free the source arrays before they are read.
    if (&from == this) return;
    allocate(from.numVerts, from.numFaces, from.numTextures);
    std::copy(from.verts, from.verts + from.numVerts, verts);
    std::copy(from.faces, from.faces + from.numFaces, faces);
    std::copy(from.textures, from.textures + from.numTextures, textures);
    numFaceInts = from.numFaceInts;
    numCornerFloats = from.numCornerFloats;
    numVertFloats = from.numVertFloats;
    std::copy(from.faceIntMustMatch, from.faceIntMustMatch + LOD_FACE_INTS, faceIntMustMatch);
}

// New names go at the end, so indices already held by faces stay valid, but growth replaces the
// array and pointers into it do not. With 3 textures a new name returns 3 and the count becomes 4.
int32_t LodMesh::addTexture(const char* name) {
    for (int32_t i = 0; i < numTextures; ++i)
        if (equalFolded(textures[i].name, name)) return i;
    LodTexture* grown = newArray<LodTexture>(numTextures + 1, "Out of memory.");
    std::copy(textures, textures + numTextures, grown);
    copyString(grown[numTextures].name, LOD_TEXTURE_NAME_SIZE, name);
    delete[] textures;
    textures = grown;
    return numTextures++;
}

int32_t LodMesh::countActiveFaces() const {
    int32_t n = 0;
    for (int32_t i = 0; i < numFaces; ++i) n += faces[i].deleted == 0;
    return n;
}

void LodMesh::boundingBox(float outMin[3], float outMax[3]) const {
    for (int k = 0; k < 3; ++k) {
        outMin[k] = numVerts > 0 ? verts[0].pos[k] : 0.0f;
        outMax[k] = outMin[k];
    }
    for (int32_t i = 1; i < numVerts; ++i)
        for (int k = 0; k < 3; ++k) {
            outMin[k] = std::min(outMin[k], verts[i].pos[k]);
            outMax[k] = std::max(outMax[k], verts[i].pos[k]);
        }
}

// Moving the vertices changes d and edgeD of the faces, hence the recomputation.
void LodMesh::translate(const float by[3]) {
    for (int32_t i = 0; i < numVerts; ++i)
        for (int k = 0; k < 3; ++k) verts[i].pos[k] += by[k];
    computePlanes();
}

void LodMesh::scaleBy(const float by[3]) {
    for (int32_t i = 0; i < numVerts; ++i)
        for (int k = 0; k < 3; ++k) verts[i].pos[k] *= by[k];
    computePlanes();
}

// Undoes (p + offset) * scale: with scale 0.5 and offset 1, an input of 3 gives 3 / 0.5 - 1 = 5. A
// scale of 0 is not allowed for.
void LodMesh::toModelSpace(const float in[3], float out[3]) const {
    for (int k = 0; k < 3; ++k) out[k] = in[k] / scale - offset[k];
}

int32_t LodMesh::computeFacePlane(LodFace& face) {
    const CVector p[3] = {cornerOf(verts, face.v[0]), cornerOf(verts, face.v[1]),
                          cornerOf(verts, face.v[2])};
    CVector n = cross(minus(p[1], p[0]), minus(p[2], p[1]));
    const float length = n.length();
    // Written as a negated test so that a NaN length also deletes the face, before the divisions
    // below.
    if (!(length > 0.0f)) {
        face.deleted = 1;
        return 0;
    }
    n = CVector(n.x / length, n.y / length, n.z / length);
    face.normal = n;
    const CVector centre((p[0].x + p[1].x + p[2].x) / 3.0f, (p[0].y + p[1].y + p[2].y) / 3.0f,
                         (p[0].z + p[1].z + p[2].z) / 3.0f);
    face.d = dot(n, centre);
    for (int k = 0; k < 3; ++k) {
        // Each side normal lies in the plane and points out of the triangle, with the length of
        // its side. For corners (0,0,0), (1,0,0), (0,1,0) the face normal is (0,0,1) and side 0
        // gets (0,-1,0), so inner points have a dot product below edgeD.
        face.edgeNormal[k] = cross(minus(p[(k + 1) % 3], p[k]), n);
        face.edgeD[k] = dot(face.edgeNormal[k], p[k]);
    }
    return 1;
}

void LodMesh::computePlanes() {
    int32_t invalid = 0;
    for (int32_t i = 0; i < numFaces; ++i)
        if (!faces[i].deleted && !computeFacePlane(faces[i])) ++invalid;
    if (invalid && gEdTools)
        gEdTools->error("WARNING - encountered %d invalid faces, which were deleted!", invalid);
}

void LodMesh::weldVertices() {
    float lo[3], hi[3];
    boundingBox(lo, hi);
    const float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    // The weld distance follows the mesh size: a box diagonal of 100 gives 0.01. If it is 0, exact
    // duplicates still weld, because the test below includes equality.
    const float reach = 0.0001f * std::sqrt(dx * dx + dy * dy + dz * dz);
    const float reach2 = reach * reach;
    for (int32_t i = 0; i < numVerts; ++i) verts[i].ref = i;
    for (int32_t j = 0; j < numVerts; ++j) {
        // Only a vertex that still refers to itself can be a target, so ref leads straight to the
        // lowest index of its group, never through a chain. With a reach of 0.01 and points at 0,
        // 0.008 and 0.016, the second joins the first and the third stays separate.
        if (verts[j].ref != j) continue;
        for (int32_t k = j + 1; k < numVerts; ++k) {
            if (verts[k].ref != k) continue;
            float d2 = 0.0f;
            for (int c = 0; c < 3; ++c) {
                const float d = verts[k].pos[c] - verts[j].pos[c];
                d2 += d * d;
            }
            if (d2 <= reach2) verts[k].ref = j;
        }
    }
    for (int32_t i = 0; i < numFaces; ++i)
        for (int c = 0; c < 3; ++c) faces[i].v[c] = verts[faces[i].v[c]].ref;
    for (int32_t i = 0; i < numEdges; ++i) {
        edges[i].vertA = verts[edges[i].vertA].ref;
        edges[i].vertB = verts[edges[i].vertB].ref;
    }
}

void LodMesh::compact() {
    int32_t kept = 0;
    for (int32_t i = 0; i < numFaces; ++i) {
        if (faces[i].deleted) continue;
        if (kept != i) faces[kept] = faces[i];
        faces[kept].deleted = 0;
        ++kept;
    }
    numFaces = kept;
    // A vertex no face uses is dropped; the others keep their order and the corners follow.
    for (int32_t i = 0; i < numVerts; ++i) verts[i].ref = -1;
    for (int32_t i = 0; i < numFaces; ++i)
        for (int c = 0; c < 3; ++c) verts[faces[i].v[c]].ref = 0;
    int32_t next = 0;
    for (int32_t i = 0; i < numVerts; ++i) {
        if (verts[i].ref < 0) continue;
        verts[i].ref = next++;
    }
    // Corners must be renumbered before the vertices move, since each move overwrites the ref of
    // its destination.
    for (int32_t i = 0; i < numFaces; ++i)
        for (int c = 0; c < 3; ++c) faces[i].v[c] = verts[faces[i].v[c]].ref;
    for (int32_t i = 0; i < numVerts; ++i) {
        // New indices never exceed old ones, so moving upwards through the list overwrites nothing
        // still needed. If vertices 1 and 3 of five are unused, the refs are 0, -1, 1, -1, 2:
        // vertex 2 moves to 1 and vertex 4 to 2.
        const int32_t to = verts[i].ref;
        if (to >= 0 && to != i) verts[to] = verts[i];
    }
    numVerts = next;
}

void LodMesh::prepare() {
    // Corner indices outside the vertex list would be read below: such a face takes no part.
    for (int32_t i = 0; i < numFaces; ++i)
        for (int c = 0; c < 3; ++c)
            if (faces[i].v[c] < 0 || faces[i].v[c] >= numVerts) {
                // The weld looks up the corners of deleted faces too, so flagging alone would not
                // keep the bad index from being used.
                faces[i].v[0] = faces[i].v[1] = faces[i].v[2] = 0;
                faces[i].deleted = 1;
            }
    weldVertices();
    for (int32_t i = 0; i < numFaces; ++i) {
        const int32_t* v = faces[i].v;
        // Catches faces whose corners were welded together; three distinct corners on one line are
        // left to computePlanes.
        if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) faces[i].deleted = 1;
    }
    for (int32_t i = 0; i < numFaces; ++i) {
        if (faces[i].deleted) continue;
        const int32_t* a = faces[i].v;
        for (int32_t j = i + 1; j < numFaces; ++j) {
            if (faces[j].deleted) continue;
            const int32_t* b = faces[j].v;
            // Tries the three rotations: (2,3,1) repeats (1,2,3), but (3,2,1) faces the other way
            // and is kept. Attributes and texture coordinates are not compared, and the earlier
            // face survives.
            for (int r = 0; r < 3; ++r)
                if (b[0] == a[r] && b[1] == a[(r + 1) % 3] && b[2] == a[(r + 2) % 3]) {
                    faces[j].deleted = 1;
                    break;
                }
        }
    }
    if (gEdTools) gEdTools->showStatus("Computing plane equations...");
    // Runs before compact because it can delete more faces, whose vertices may then be unused.
    computePlanes();
    compact();
}

void LodMesh::resetFaces() {
    delete[] textures;
    textures = nullptr;
    numTextures = 0;
    for (int32_t i = 0; i < numFaces; ++i) {
        faces[i].ints[0] = -1;
        std::memset(faces[i].uv, 0, sizeof faces[i].uv);
    }
    faceIntMustMatch[0] = 0;
}

// A key out of range leaves the order alone. Whole face records move, so face indices held
// elsewhere, such as in edges, are not updated.
void LodMesh::sortFaces(int32_t key) {
    if (key < 0 || key >= LOD_FACE_INTS) return;
    // Stable: equal keys keep their order (a stable merge sort does what the exchange sort of
    // neighbours does, without its quadratic time).
    std::stable_sort(faces, faces + numFaces, [key](const LodFace& a, const LodFace& b) {
        return a.ints[key] < b.ints[key];
    });
}
