// skinning.cpp - skinning a deformable model's LOD: each vertex placed by its bones' transforms
// (one bone: that bone's transform, its weight unused; else the weighted sum), as 24.8 points.
#include "skeletal/deformable.h"

namespace {

inline CVector skin(const CDeformableModel::SVert& v, const CXform* transforms) {
    CVector p;
    transforms[v.boneIndex[0]].transformPoint(p, v.boneLocal[0]);
    if (v.boneCount == 1) return p;
    p = CVector(p.x * v.weight[0], p.y * v.weight[0], p.z * v.weight[0]);
    for (int32_t k = 1; k < v.boneCount; ++k) {
        CVector q;
        transforms[v.boneIndex[k]].transformPoint(q, v.boneLocal[k]);
        p = CVector(p.x + q.x * v.weight[k], p.y + q.y * v.weight[k], p.z + q.z * v.weight[k]);
    }
    return p;
}

} // namespace

void CDeformableModel::deformVertices(int32_t lod, const CXform* boneTransforms,
                                      int32_t (*points)[3]) const {
    const SVert* vertices = vertexList[lod];
    const int32_t count = vertexCount[lod];
    for (int32_t i = 0; i < count; ++i) skin(vertices[i], boneTransforms).toFixedPoint(points[i]);
}

CVector CDeformableModel::deformVertex(int32_t lod, int32_t vertex,
                                       const CXform* boneTransforms) const {
    return skin(vertexList[lod][vertex], boneTransforms);
}
