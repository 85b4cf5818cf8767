// lodfrommesh.cpp - storing a simplified mesh level as a LOD of a deformable model: at most three
// bone influences per vertex with bone-space positions, faces ordered into per-part runs of
// triangles and then of cap triangles, and the parts' counts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "meshopt/lodmesh.h"
#include "skeletal/deformable.h"

namespace {

// A texture coordinate of the mesh (texels) as the model stores it: times 256, truncated
// towards zero, kept within the 16-bit field.
uint16_t packedCoordinate(float texels) {
    const double value = std::trunc(double(texels) * 256.0);
    if (!(value > 0.0)) return 0;
    return uint16_t(std::min(value, 65535.0));
}

} // namespace

void CDeformableModel::setLodFromMesh(int32_t lod, LodMesh& mesh, const CXform* inverseBind) {
    const int32_t boneCount = std::min(getSkeleton()->boneCount, LOD_MAX_VERT_FLOATS);
    allocLOD(lod, mesh.numVerts, mesh.numFaces, 0);

    // Vertices: the heaviest bones first (a later bone only when strictly heavier), at most
    // three, their weights then summing to 1.
    for (int32_t i = 0; i < mesh.numVerts; ++i) {
        const LodVert& source = mesh.verts[i];
        float weights[LOD_MAX_VERT_FLOATS];
        std::copy(source.channels, source.channels + boneCount, weights);
        SVert& vert = vertexList[lod][i];
        vert = SVert();
        const CVector position(source.pos[0], source.pos[1], source.pos[2]);
        float sum = 0.0f;
        while (vert.boneCount < MAX_VERTEX_BONES) {
            int32_t best = -1;
            float bestWeight = 0.0f;
            for (int32_t b = 0; b < boneCount; ++b)
                if (weights[b] > bestWeight) {
                    best = b;
                    bestWeight = weights[b];
                }
            if (best < 0) break;
            const int k = vert.boneCount++;
            vert.boneIndex[k] = uint8_t(best);
            vert.weight[k] = bestWeight;
            inverseBind[best].transformPoint(vert.boneLocal[k], position);
            weights[best] = 0.0f;
            sum += bestWeight;
        }
        if (vert.boneCount == 0) GTFO("Can't find any bones influencing vertex!");
        for (int k = 0; k < vert.boneCount; ++k) vert.weight[k] /= sum;
    }

    // Faces by kind (triangles first), then part, then texture.
    mesh.sortFaces(0);
    mesh.sortFaces(1);
    mesh.sortFaces(2);
    for (int32_t p = 0; p < partCount; ++p) {
        partList[p].triCount[lod] = 0;
        partList[p].capTriCount[lod] = 0;
    }
    triCount[lod] = 0;
    capTriCount[lod] = 0;
    for (int32_t i = 0; i < mesh.numFaces; ++i) {
        const LodFace& face = mesh.faces[i];
        SPackedTriangle& tri = triList[lod][i];
        for (int c = 0; c < 3; ++c) {
            tri.index[c] = uint16_t(face.v[c]);
            tri.u[c] = packedCoordinate(face.uv[c][0]);
            tri.v[c] = packedCoordinate(face.uv[c][1]);
        }
        triTexture[lod][i] = face.ints[0];
        const int32_t part = face.ints[1];
        const bool isCap = face.ints[2] != 0;
        if (part >= 0 && part < partCount) {
            if (isCap)
                ++partList[part].capTriCount[lod];
            else
                ++partList[part].triCount[lod];
        }
        if (isCap)
            ++capTriCount[lod];
        else
            ++triCount[lod];
    }
    int32_t tris = 0, caps = 0;
    for (int32_t p = 0; p < partCount; ++p) {
        tris += partList[p].triCount[lod];
        caps += partList[p].capTriCount[lod];
    }
    if (tris != triCount[lod] || caps != capTriCount[lod]) GTFO("BUG! Count mismatch!!");

    if (capTriCount[lod] > 0) {
        capTriPart[lod] =
            static_cast<int32_t*>(DEBUG_CALLOC(size_t(capTriCount[lod]), sizeof(int32_t)));
        if (!capTriPart[lod]) GTFO("Out of memory!");
        int32_t next = 0;
        for (int32_t p = 0; p < partCount; ++p)
            for (int32_t i = triCount[lod]; i < mesh.numFaces; ++i)
                if (mesh.faces[i].ints[1] == p) capTriPart[lod][next++] = mesh.faces[i].ints[3];
    }
}
