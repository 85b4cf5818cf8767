// modeltools.cpp - the skeleton editor's whole-model tools on a deformable model (scale, bias,
// ground bias, root-offset scale, influence clean-up, unused textures) and on a skeleton
// (root-offset scale); the runtime headers declare them.
#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/gtfo.h"
#include "skeletal/deformable.h"
#include "ui/edtools.h"

namespace {
constexpr float NEGLIGIBLE_WEIGHT = 0.01f; // influences of this weight or less are dropped

CVector boxSize(const CBoundingBox3D& box) {
    return CVector(box.maximum.x - box.minimum.x, box.maximum.y - box.minimum.y,
                   box.maximum.z - box.minimum.z);
}

// A new instance bound to the model; the fatal text when none can be made.
CDeformableModelInstance* boundInstance(CDeformableModel* model, const char* outOfMemory) {
    // The caller owns the instance and deletes it.
    CDeformableModelInstance* instance = new (std::nothrow) CDeformableModelInstance;
    if (!instance) GTFO("%s", outOfMemory);
    instance->bindModel(model);
    return instance;
}

// The box of LOD 0 skinned in the instance's pose at motion 0, frame 0.
CBoundingBox3D poseBox(CDeformableModelInstance& instance, const CDeformableModel& model) {
    // The order matters: the pose drives the skinning, the skinning fills pointList, and the box
    // is taken from those points.
    instance.setPoseFrame(0, 0);
    instance.deformVerticies(0);
    CBoundingBox3D box;
    box.setFromPoints(model.vertexCount[0], instance.pointList);
    return box;
}
} // namespace

// Vertices are stored relative to their bones, so the offsets from the bones and the bone origins
// must grow together; scaling just one would tear the skin from the skeleton. Weights stay as they
// are. A factor of 2 turns a local position (1, 0, 3) into (2, 0, 6).
void CDeformableModel::scale(float factor) {
    for (int32_t lod = 0; lod < lodCount; ++lod)
        for (int32_t i = 0; i < vertexCount[lod]; ++i) {
            SVert& v = vertexList[lod][i];
            for (int32_t b = 0; b < v.boneCount; ++b)
                v.boneLocal[b] = CVector(v.boneLocal[b].x * factor, v.boneLocal[b].y * factor,
                                         v.boneLocal[b].z * factor);
        }
    for (CVector& origin : boneOrigins)
        origin = CVector(origin.x * factor, origin.y * factor, origin.z * factor);
    // The root movement taken from the skeleton's motions has to grow with the body, or a larger
    // model would take steps of the old size.
    defaultRootOffsetScale =
        CVector(defaultRootOffsetScale.x * factor, defaultRootOffsetScale.y * factor,
                defaultRootOffsetScale.z * factor);
}

// Moves the root bones alone: the other origins are relative to their parents and follow, so
// adding the offset to them too would shift them once more at each level.
void CDeformableModel::bias(const CVector& offset) {
    const CSkeleton& s = *getSkeleton();
    for (int32_t i = 0; i < s.boneCount; ++i)
        if (s.boneList[i].parent < 0)
            boneOrigins[i] = CVector(boneOrigins[i].x + offset.x, boneOrigins[i].y + offset.y,
                                     boneOrigins[i].z + offset.z);
    // Keeps the running total, so a bias of 2 followed by -0.5 leaves 1.5.
    biasUsed = CVector(biasUsed.x + offset.x, biasUsed.y + offset.y, biasUsed.z + offset.z);
}

// Shifts the model up or down so that its lowest LOD 0 vertex in the given frame lies at height 0.
void CDeformableModel::groundBias(int32_t motion, float frame) {
    CDeformableModelInstance* instance =
        boundInstance(this, "CDeformableModel::groundBias - out of memory!");
    instance->setPoseFrame(motion, frame);
    instance->deformVerticies(0);
    int32_t lowest = 0;
    // The first vertex seeds the minimum, as the lowest point may lie above 0. Without vertices it
    // stays 0 and nothing moves.
    for (int32_t i = 0; i < vertexCount[0]; ++i)
        if (i == 0 || instance->pointList[i][1] < lowest) lowest = instance->pointList[i][1];
    delete instance;
    // Skinned points are in 1/256 units: a lowest value of -512 gives a bias of +2.
    bias(CVector(0.0f, -float(lowest) / 256.0f, 0.0f));
}

// Compares the size of the model posed on the skeleton's reference bone origins with its size on
// its own origins, and stores the ratio per axis. A height of 3 against a reference of 2 gives
// 1.5.
void CDeformableModel::calcRootOffsetScale() {
    CSkeleton& s = *getSkeleton();
    // An x below -9999 in the first origin marks a reference list that was never filled in.
    if (s.referenceBoneOrigins[0].x < -9999.0f)
        GTFO("CDeformableModel::calcRootOffsetScale - Reference bone origin list for skeleton "
             "%s is not valid.",
             s.name);
    CDeformableModelInstance* instance =
        boundInstance(this, "CDeformableModel::calcRootOffsetScale - out of memory!");
    // The same instance is measured twice, and only the bone offsets tell the two skeletons apart,
    // so each set must be in place before its poseBox call.
    std::copy_n(s.referenceBoneOrigins, MAX_BONES, instance->boneOffsets);
    const CVector reference = boxSize(poseBox(*instance, *this));
    instance->rootScale = CVector(1.0f, 1.0f, 1.0f);
    std::copy_n(boneOrigins, MAX_BONES, instance->boneOffsets);
    const CVector own = boxSize(poseBox(*instance, *this));
    delete instance;
    // An axis without extent in the reference pose has no ratio: it keeps 1 (a division by 0
    // would store an infinite scale in the model).
    auto ratio = [](float b, float a) { return a != 0.0f ? b / a : 1.0f; };
    defaultRootOffsetScale =
        CVector(ratio(own.x, reference.x), ratio(own.y, reference.y), ratio(own.z, reference.z));
}

// Drops negligible bone influences in each LOD and spreads their share over the rest, so that the
// weights again add up to 1.
void CDeformableModel::optimizeVertices() {
    gEdTools->showStatus("Optimizing deformable model vertices...");
    for (int32_t lod = 0; lod < lodCount; ++lod)
        for (int32_t i = 0; i < vertexCount[lod]; ++i) {
            SVert& v = vertexList[lod][i];
            if (v.boneCount <= 1) continue;
            // Found among the original weights, before any is dropped; on a tie the lower index
            // wins.
            int32_t heaviest = 0;
            for (int32_t b = 1; b < v.boneCount; ++b)
                if (v.weight[b] > v.weight[heaviest]) heaviest = b;
            // Starts as a full copy so that the vertex's other fields carry over, and is written
            // back only after the loops have finished reading the original.
            SVert kept = v;
            kept.boneCount = 0;
            float sum = 0.0f;
            for (int32_t b = 0; b < v.boneCount; ++b) {
                // Written as a negated test so that a weight that isn't a number is dropped as
                // well.
                if (!(v.weight[b] > NEGLIGIBLE_WEIGHT)) continue;
                kept.boneIndex[kept.boneCount] = v.boneIndex[b];
                kept.weight[kept.boneCount] = v.weight[b];
                kept.boneLocal[kept.boneCount] = v.boneLocal[b];
                sum += v.weight[b];
                ++kept.boneCount;
            }
            // Nothing was dropped, so the weights stay exactly as they were, without another
            // division.
            if (kept.boneCount == v.boneCount) continue;
            if (kept.boneCount == 0) {
                // Without any influence skinning would put the vertex at the origin: it keeps
                // its heaviest bone alone.
                kept.boneCount = 1;
                kept.boneIndex[0] = v.boneIndex[heaviest];
                kept.weight[0] = 1.0f;
                kept.boneLocal[0] = v.boneLocal[heaviest];
            } else {
                // Weights 0.6, 0.392 and 0.008 keep the first two with a sum of 0.992, which
                // become about 0.605 and 0.395.
                for (int32_t b = 0; b < kept.boneCount; ++b) kept.weight[b] /= sum;
            }
            v = kept;
        }
    gEdTools->showStatus("Optimized deformable model vertices OK");
}

// Removes the textures that no triangle uses and renumbers the rest. Only set 0 is packed, hence
// the demand for a single set.
void CDeformableModel::removeUnusedTextures() {
    if (textureSetCount != 1)
        GTFO("CDeformableModel::removeUnusedTextures() - textureSetCount must be 1.");
    auto used = [this](int32_t texture) {
        for (int32_t lod = 0; lod < lodCount; ++lod) {
            // Cap triangles follow the ordinary ones in the same array, so both counts are needed
            // to reach them all.
            const int32_t triangles = triCount[lod] + capTriCount[lod];
            for (int32_t t = 0; t < triangles; ++t)
                if (triTexture[lod][t] == texture) return true;
        }
        return false;
    };
    // The index advances only past a used texture: after a removal the next entry has slid into
    // slot i and must be tested too.
    for (int32_t i = 0; i < textureCount;) {
        if (used(i)) {
            ++i;
            continue;
        }
        STextureRef* set = textureSets[0];
        // The ranges overlap, which memmove allows. With 5 textures and i = 2, two entries move
        // down.
        std::memmove(&set[i], &set[i + 1], sizeof(STextureRef) * size_t(textureCount - i - 1));
        --textureCount;
        set[textureCount] = STextureRef{};
        for (int32_t lod = 0; lod < lodCount; ++lod) {
            const int32_t triangles = triCount[lod] + capTriCount[lod];
            // No triangle holds i itself, as the test above showed. After texture 1 is removed,
            // index 3 becomes 2 and index 0 stays.
            for (int32_t t = 0; t < triangles; ++t)
                if (triTexture[lod][t] > i) --triTexture[lod][t];
        }
    }
}

// Runs over the skeleton's whole frame list, so the root offsets of all its motions change
// together, for each model that shares the skeleton.
void CSkeleton::scaleRootOffsets(float factor) {
    for (int32_t f = 0; f < frameCount; ++f)
        rootOffsets[f] =
            CVector(rootOffsets[f].x * factor, rootOffsets[f].y * factor, rootOffsets[f].z * factor);
}
