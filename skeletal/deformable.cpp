// deformable.cpp - the deformable model's memory, skeleton binding, part lookups and the data
// derived from the skeleton (bone boxes, main children, dominant bones, parts of the bones).
#include "skeletal/deformable.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/readstop.h"
#include "foundation/strutil.h"
#include "raster/renderer.h"

// Bone origins start at zero length, so computeMainChildren finds no main child (-1) until they
// are filled in.
CDeformableModel::CDeformableModel() {
    for (CVector& v : boneOrigins) v.setZero();
    for (CBoundingBox3D& box : boneBoxes) box.clear();
    for (int32_t& child : mainChildren) child = -1;
}

CDeformableModel::~CDeformableModel() { freeMemory(); }

// Sets limits and counts only; the arrays of each level come from allocLOD, which refuses every
// level until lodCount is set here. The old contents are freed before the checks, so a refused
// request leaves the model empty.
void CDeformableModel::allocMemory(int32_t lods, int32_t textureSets, int32_t textures,
                                   int32_t parts) {
    freeMemory();
    if (textureSets > MAX_TEXTURE_SETS)
        READ_STOP(
            "Too many texture sets in CDeformableModel::allocMemory.  Max is %d, requested %d.",
            MAX_TEXTURE_SETS, textureSets);
    if (textures > MAX_MODEL_TEXTURES)
        READ_STOP("Too many textures in CDeformableModel::allocMemory.  Max is %d, requested %d.",
                  MAX_MODEL_TEXTURES, textures);
    if (parts > MAX_MODEL_PARTS)
        READ_STOP("Too many parts in CDeformableModel::allocMemory.  Max is %d, requested %d.",
                  MAX_MODEL_PARTS, parts);
    if (lods > MAX_MODEL_LODS)
        READ_STOP("Too many LODs in CDeformableModel::allocMemory.  Max is %d, requested %d.",
                  MAX_MODEL_LODS, lods);
    lodCount = lods;
    textureSetCount = textureSets;
    textureCount = textures;
    partCount = parts;
    for (SLodSwitch& s : lodSwitch) s = {1, 0};
}

// Cap triangles share triList and triTexture with the ordinary ones, while capTriPart has entries
// for the caps alone: 100 triangles and 20 caps give 120, 120 and 20 entries. Whatever the level
// held before is freed first.
void CDeformableModel::allocLOD(int32_t lod, int32_t vertices, int32_t triangles,
                                int32_t capTriangles) {
    if (lod < 0 || lod >= lodCount) GTFO("CDeformableModel::allocLOD - invalid lod number %d", lod);
    freeLOD(lod);
    // Summed in 64 bits so that two large counts can't wrap: 2,000,000,000 + 2,000,000,000 stays
    // 4,000,000,000 and fails the INT32_MAX test.
    const int64_t allTriangles = int64_t(triangles) + capTriangles;
    bool ok = vertices >= 0 && triangles >= 0 && capTriangles >= 0 && allTriangles <= INT32_MAX;
    // Negative counts must be refused before this point, as the casts to size_t would turn them
    // into huge sizes.
    if (ok) {
        vertexList[lod] = static_cast<SVert*>(DEBUG_CALLOC(size_t(vertices), sizeof(SVert)));
        triList[lod] = static_cast<SPackedTriangle*>(
            DEBUG_CALLOC(size_t(allTriangles), sizeof(SPackedTriangle)));
        triTexture[lod] =
            static_cast<int32_t*>(DEBUG_CALLOC(size_t(allTriangles), sizeof(int32_t)));
        if (capTriangles > 0)
            capTriPart[lod] =
                static_cast<int32_t*>(DEBUG_CALLOC(size_t(capTriangles), sizeof(int32_t)));
        // An empty array is no failure, whatever the allocator returns for it.
        ok = (vertices == 0 || vertexList[lod]) &&
             (allTriangles == 0 || (triList[lod] && triTexture[lod])) &&
             (capTriangles == 0 || capTriPart[lod]);
    }
    if (!ok) {
        // Some of the arrays may already be allocated and stored; freeLOD skips the null ones, so
        // this releases the whole model, other levels included.
        freeMemory();
        GTFO("Out of hunk in CDeformableModel::allocMemory.  vertexCount=%d, triCount=%d, "
             "capTriCount=%d",
             vertices, triangles, capTriangles);
    }
    // The allocator gives raw bytes, so each vertex is constructed in place. The counts are set
    // last and stay 0 until the arrays are ready.
    for (int32_t i = 0; i < vertices; ++i) new (&vertexList[lod][i]) SVert();
    vertexCount[lod] = vertices;
    triCount[lod] = triangles;
    capTriCount[lod] = capTriangles;
}

// Nulling the pointers makes a second call harmless. No SVert destructor runs, so a vertex must
// not own memory.
void CDeformableModel::freeLOD(int32_t lod) {
    if (vertexList[lod]) DEBUG_FREE(vertexList[lod]);
    if (triList[lod]) DEBUG_FREE(triList[lod]);
    if (triTexture[lod]) DEBUG_FREE(triTexture[lod]);
    if (capTriPart[lod]) DEBUG_FREE(capTriPart[lod]);
    vertexList[lod] = nullptr;
    triList[lod] = nullptr;
    triTexture[lod] = nullptr;
    capTriPart[lod] = nullptr;
    vertexCount[lod] = triCount[lod] = capTriCount[lod] = 0;
}

// Goes through every possible level, not just lodCount. The skeleton binding, the part entries and
// the data derived from bones keep their values.
void CDeformableModel::freeMemory() {
    for (int32_t lod = 0; lod < MAX_MODEL_LODS; ++lod) freeLOD(lod);
    textureSetCount = 0;
    textureCount = 0;
    std::memset(static_cast<void*>(textureSets), 0, sizeof textureSets);
    partCount = 0;
    lodCount = 0;
}

// The old skeleton no longer matches the name, so getSkeleton stops until setSkeleton or
// cacheResources binds one.
void CDeformableModel::setSkeletonName(const char* skeletonName) {
    copyString(skeletonFile, sizeof skeletonFile, skeletonName);
    skeleton = nullptr;
}

// The vertices are checked before the pointer is stored: with 20 bones, indices 0 to 19 pass. The
// levels must therefore be filled in before binding.
void CDeformableModel::setSkeleton(CSkeleton* s) {
    // Skinning reads the transform of every vertex bone; the skeleton computes only its own.
    for (int32_t lod = 0; lod < lodCount; ++lod)
        for (int32_t v = 0; v < vertexCount[lod]; ++v) {
            const SVert& vert = vertexList[lod][v];
            for (int32_t k = 0; k < vert.boneCount; ++k)
                if (vert.boneIndex[k] >= s->boneCount)
                    READ_STOP(
                        "Model %s: LOD %d vertex %d is weighted to bone %d, but skeleton %s has "
                        "%d bones",
                        name, lod, v, vert.boneIndex[k], s->name, s->boneCount);
        }
    // Must precede the two computations, which fetch the skeleton through getSkeleton.
    skeleton = s;
    computeBoneBoxes();
    computeMainChildren();
}

void CDeformableModel::cacheResources() {
    setSkeleton(loadSkeleton(skeletonFile));
    for (int32_t s = 0; s < textureSetCount; ++s)
        for (int32_t t = 0; t < textureCount; ++t) gRenderer->texture(&textureSets[s][t]);
}

CSkeleton* CDeformableModel::getSkeleton() const {
    if (!skeleton) GTFO("Tried to do something with the skeleton, but skeleton ptr not set!");
    return skeleton;
}

int32_t CDeformableModel::findPart(const char* partName, int32_t mustExist) const {
    for (int32_t i = 0; i < partCount; ++i)
        if (equalFolded(partList[i].name, partName)) return i;
    if (mustExist) GTFO("Can't find part %s in model %s", partName, name);
    return -1;
}

// The list is filled by computePartDominantBones; with one part or none it isn't consulted. The
// bone index is not range checked.
int32_t CDeformableModel::getPartForBone(int32_t bone) const {
    return partCount > 1 ? partForBoneList[bone] : 0;
}

// Adds up the weights of the three corners per bone and takes the largest sum. Corners weighted
// (bone 2: 0.6, bone 5: 0.4), (2: 0.5, 5: 0.5) and (5: 1.0) give 1.1 against 1.9, so bone 5.
int32_t CDeformableModel::getTriangleBone(int32_t lod, int32_t triangle) const {
    float sum[MAX_BONES] = {};
    const SPackedTriangle& tri = triList[lod][triangle];
    for (int c = 0; c < 3; ++c) {
        const SVert& v = vertexList[lod][tri.index[c]];
        for (int32_t k = 0; k < v.boneCount; ++k) sum[v.boneIndex[k]] += v.weight[k];
    }
    int32_t best = 0;
    // The strict comparison gives a tie to the lower index, and a triangle without weights to bone
    // 0.
    for (int32_t b = 1; b < MAX_BONES; ++b)
        if (sum[b] > sum[best]) best = b;
    return best;
}

namespace {

// Skinned points are integers at 256 per unit: 384 becomes 1.5.
CVector pointOf(const int32_t p[3]) {
    constexpr float SCALE = 1.0f / 256.0f;
    return CVector(float(p[0]) * SCALE, float(p[1]) * SCALE, float(p[2]) * SCALE);
}

CVector minus(const CVector& a, const CVector& b) {
    return CVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

// The model bound to a temporary instance in its home pose (identity rotations), LOD 0 skinned.
std::unique_ptr<CDeformableModelInstance> homePose(CDeformableModel* model, const char* noMemory) {
    // The nothrow form returns null, so that running out of memory reaches the caller's own
    // message.
    std::unique_ptr<CDeformableModelInstance> instance(new (std::nothrow) CDeformableModelInstance);
    if (!instance) GTFO("%s", noMemory);
    // The order matters: the pose needs a bound model, the matrices need the pose, and skinning
    // needs the matrices.
    instance->bindModel(model);
    instance->resetPose();
    instance->computeBoneMatrices();
    if (model->lodCount > 0) instance->deformVerticies(0);
    return instance;
}

} // namespace

// Finds each part's bone with the largest weight summed over its LOD 0 triangles, scaled by
// triangle size so that many tiny triangles don't outvote a few large ones. Then it assigns every
// bone a part from the same home pose.
void CDeformableModel::computePartDominantBones() {
    if (partCount < 2) {
        partList[0].dominantBone = 0;
        for (int32_t& part : partForBoneList) part = 0;
        return;
    }
    // Binding also checks each vertex bone against boneCount, so the search over the skeleton's
    // bones below misses no weight.
    cacheResources();
    std::unique_ptr<CDeformableModelInstance> instance =
        homePose(this, "CDeformableModel::computePartDominantBones - out of memory!");
    const int32_t bones = skeleton->boneCount;
    const int32_t(*points)[3] = instance->pointList;
    int32_t first = 0; // the part's first triangle in LOD 0
    for (int32_t p = 0; p < partCount; ++p) {
        float weight[MAX_BONES] = {};
        const int32_t count = lodCount > 0 ? partList[p].triCount[0] : 0;
        for (int32_t i = first; i < first + count; ++i) {
            const SPackedTriangle& tri = triList[0][i];
            const CVector a = pointOf(points[tri.index[0]]);
            const CVector b = pointOf(points[tri.index[1]]);
            const CVector c = pointOf(points[tri.index[2]]);
            const CVector e1 = minus(b, a), e2 = minus(c, a);
            // The cross product's length is twice the area (legs 3 and 4 give 12, not 6); the
            // common factor doesn't affect which bone wins.
            const float area = CVector(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z,
                                       e1.x * e2.y - e1.y * e2.x)
                                   .length();
            for (int corner = 0; corner < 3; ++corner) {
                const SVert& v = vertexList[0][tri.index[corner]];
                for (int32_t k = 0; k < v.boneCount; ++k)
                    weight[v.boneIndex[k]] += v.weight[k] * area;
            }
        }
        // Parts lie one after another in the triangle list: with counts 10 and 6, the second part
        // covers triangles 10 to 15.
        first += count;
        int32_t best = 0;
        for (int32_t b = 1; b < bones; ++b)
            if (weight[b] > weight[best]) best = b;
        partList[p].dominantBone = best;
    }
    for (int32_t b = 0; b < bones; ++b)
        partForBoneList[b] = partForBoneIn(b, instance->getBonePosition(b), points);
}

// Answers for one bone without storing it in partForBoneList. Unlike computePartDominantBones it
// doesn't call cacheResources first.
int32_t CDeformableModel::computePartForBone(int32_t bone) {
    if (partCount < 2) return 0;
    std::unique_ptr<CDeformableModelInstance> instance = homePose(this, "Out of memory");
    return partForBoneIn(bone, instance->getBonePosition(bone), instance->pointList);
}

// The part with the most summed weight on the bone wins; if no part has any, the one whose corners
// have the smallest mean squared distance to the bone does. The points and bonePosition must come
// from the same pose.
int32_t CDeformableModel::partForBoneIn(int32_t bone, const CVector& bonePosition,
                                        const int32_t (*points)[3]) const {
    float bestWeight = 0;
    float bestDistance = 1e30f;
    int32_t result = 0;
    int32_t first = 0;
    for (int32_t p = 0; p < partCount; ++p) {
        float w = 0, d = 0;
        const int32_t count = lodCount > 0 ? partList[p].triCount[0] : 0;
        for (int32_t i = first; i < first + count; ++i) {
            const SPackedTriangle& tri = triList[0][i];
            for (int corner = 0; corner < 3; ++corner) {
                const SVert& v = vertexList[0][tri.index[corner]];
                for (int32_t k = 0; k < v.boneCount; ++k)
                    if (v.boneIndex[k] == bone) w += v.weight[k];
                const CVector offset = minus(pointOf(points[tri.index[corner]]), bonePosition);
                d += offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
            }
        }
        first += count;
        const int32_t corners = 3 * count;
        // Any weight beats any distance: if part 0 leads by distance, part 1 with weight 0.5
        // replaces it, and a later part with weight 0 can't return by being nearer.
        if (w > bestWeight) {
            bestWeight = w;
            result = p;
        } else if (bestWeight == 0 && corners > 0 && d / float(corners) < bestDistance) {
            // A part without triangles has no corners to be near: it never wins by distance.
            bestDistance = d / float(corners);
            result = p;
        }
    }
    return result;
}

// Boxes are in each bone's own frame and cover the LOD 0 vertices weighted to it. Flags: 0 no
// vertices, 1 skinned, 2 skinned and its box counts.
void CDeformableModel::computeBoneBoxes() {
    const CSkeleton& s = *getSkeleton();
    for (int32_t b = 0; b < s.boneCount; ++b) {
        boneBoxes[b].clear();
        boneBoxFlags[b] = 0;
    }
    if (lodCount > 0)
        for (int32_t i = 0; i < vertexCount[0]; ++i) {
            const SVert& v = vertexList[0][i];
            for (int32_t k = 0; k < v.boneCount; ++k) {
                boneBoxes[v.boneIndex[k]].addPoint(v.boneLocal[k]);
                boneBoxFlags[v.boneIndex[k]] = 1;
            }
        }
    // Chains of skinned bones are covered by every third box: a bone's box counts when it has no
    // parent, is the end of a skinned chain, or neither its parent nor its grandparent counts.
    for (int32_t i = 0; i < s.boneCount; ++i) {
        // In a skinned chain 0-1-2-3-4, bone 0 counts as the root, 1 and 2 are too close to it, 3
        // counts, and 4 counts as the end. Flags change during the pass, so this spacing relies on
        // parents preceding their children in the list.
        if (boneBoxFlags[i] != 1) continue;
        const int32_t parent = s.boneList[i].parent;
        bool hasSkinnedChild = false;
        for (int32_t j = 0; j < s.boneCount && !hasSkinnedChild; ++j)
            hasSkinnedChild = boneBoxFlags[j] != 0 && s.boneList[j].parent == i;
        bool counts = parent < 0 || !hasSkinnedChild;
        if (!counts) {
            // A grandparent that does not exist counts as a bone whose box does not count.
            const int32_t grandparent = s.boneList[parent].parent;
            counts =
                boneBoxFlags[parent] != 2 && (grandparent < 0 || boneBoxFlags[grandparent] != 2);
        }
        if (counts) boneBoxFlags[i] = 2;
    }
}

// The main child is the one with the longest origin vector; ties go to the first. Children of zero
// length are passed over, so a bone may keep -1. boneOrigins must be filled in beforehand.
void CDeformableModel::computeMainChildren() {
    const CSkeleton& s = *getSkeleton();
    // Clears all slots, so that nothing remains from a skeleton with more bones.
    for (int32_t i = 0; i < MAX_BONES; ++i) mainChildren[i] = -1;
    for (int32_t i = 0; i < s.boneCount; ++i) {
        float longest = 0;
        for (int32_t j = 0; j < s.boneCount; ++j) {
            if (s.boneList[j].parent != i) continue;
            const float length = boneOrigins[j].length();
            if (length > longest) {
                longest = length;
                mainChildren[i] = j;
            }
        }
    }
}

// An estimate from fixed sizes per element: 100 triangles, 20 caps and 80 vertices give 120 x 22 +
// 20 x 4 + 80 x 52 = 6880. The sum is 64-bit and capped at INT32_MAX.
int32_t CDeformableModel::getMemorySize() const {
    int64_t bytes = 0;
    for (int32_t lod = 0; lod < lodCount; ++lod)
        bytes += (int64_t(triCount[lod]) + capTriCount[lod]) * 22 + int64_t(capTriCount[lod]) * 4 +
                 int64_t(vertexCount[lod]) * 52;
    return bytes > INT32_MAX ? INT32_MAX : int32_t(bytes);
}
