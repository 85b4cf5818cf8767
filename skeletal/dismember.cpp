// dismember.cpp - the part-by-part operations on a posed, skinned deformable model: cutting a
// part into a severed body part, shattering the visible triangles into glass shards, and the
// exact ray test against the visible skin.
#include <cstring>
#include <vector>

#include "foundation/gtfo.h"
#include "scene/world/triangle.h"
#include "skeletal/bodypart.h"
#include "skeletal/deformable.h"
#include "weapons/firesystem.h"

// Cuts, shatters and ray-tests one LOD of a posed model. The points come as integers in 1/256
// units, and the model's functions index them with that LOD's vertex numbers, so the instance
// forms call deformVerticies first when pointList holds another LOD. A part's triangles are found
// by running sums, with cap triangles stored after the regular ones. dismemberPart clears a part's
// visibility, which later ray tests and shatters read. The nearest ray hit's details are left in
// gExactRayHit, and the work tables are static and reused between calls.
SExactRayHit gExactRayHit;

namespace {

// The scratch tables, kept for the program's life and grown to the largest LOD met (a LOD holds
// at most MAX_LOD_VERTICES vertices).
template <typename T>
T* scratch(std::vector<T>& table, int32_t count) {
    const size_t needed = count > 1 ? size_t(count) : 1; // never a null table
    // Growing can move the storage, so a pointer from an earlier call must not be kept across a
    // later one. Old contents remain in the table, and callers clear or overwrite the entries they
    // use.
    if (table.size() < needed) table.resize(needed);
    return table.data();
}
int32_t* vertexMapTable(int32_t count) {
    static std::vector<int32_t> table;
    return scratch(table, count);
}
CVector* rayPointTable(int32_t count) {
    static std::vector<CVector> table;
    return scratch(table, count);
}
CVector* shatterPointTable(int32_t count) {
    static std::vector<CVector> table;
    return scratch(table, count);
}

// First regular and first cap triangle of a part in a LOD (triangles grouped by part in order).
void partRanges(const CDeformableModel& model, int32_t lod, int32_t part, int32_t& regular,
                int32_t& cap) {
    regular = 0;
    // Caps start after the LOD's regular triangles. With 10, 6 and 8 regular and 2, 1 and 3 cap
    // triangles, part 2 starts at 16 for its regular ones and at 24 + 3 = 27 for its caps.
    cap = model.triCount[lod];
    for (int32_t p = 0; p < part; ++p) {
        regular += model.partList[p].triCount[lod];
        cap += model.partList[p].capTriCount[lod];
    }
}

const char* textureName(const CDeformableModel& model, int32_t textureSet, int32_t texture) {
    // Indices outside the tables give an empty name, so the caller still has a string to look up.
    if (textureSet < 0 || textureSet >= MAX_TEXTURE_SETS || texture < 0 ||
        texture >= MAX_MODEL_TEXTURES)
        return "";
    return model.textureSets[textureSet][texture].name;
}

} // namespace

// Appends the part to whatever the body part already holds: it marks the vertices the part uses,
// renumbers them, then copies the triangles through the new numbers. The part index must be valid,
// as it is used here without a check.
void CDeformableModel::dismember(int32_t lod, CBodyPart* bodyPart, int32_t part,
                                 const int32_t (*points)[3], int32_t textureSet) {
    if (!bodyPart) return;
    if (lodSwitch[lod].shadowOnlyFlag)
        GTFO("CDeformableModel::dismember - can't dismember shadow LOD.");
    int32_t regular, cap;
    partRanges(*this, lod, part, regular, cap);
    const int32_t e = partList[part].triCount[lod];
    const int32_t f = partList[part].capTriCount[lod];

    int32_t* map = vertexMapTable(vertexCount[lod]);
    // The table still holds the numbers of the previous cut, which would otherwise count as marks.
    std::memset(map, 0, sizeof(int32_t) * size_t(vertexCount[lod]));
    const SPackedTriangle* tris = triList[lod];
    auto mark = [&](int32_t first, int32_t count) {
        for (int32_t t = first; t < first + count; ++t)
            for (int k = 0; k < 3; ++k) map[tris[t].index[k]] = 1;
    };
    mark(regular, e);
    mark(cap, f);
    int32_t marked = 0;
    // Marks are 0 or 1, so the sum counts distinct vertices: two triangles sharing an edge give 4,
    // not 6.
    for (int32_t i = 0; i < vertexCount[lod]; ++i) marked += map[i];

    // The old totals are taken before setCounts receives the new ones, because the new vertices
    // and triangles are written from there on.
    const int32_t firstVertex = bodyPart->vertexCount;
    int32_t nextTriangle = bodyPart->triCount;
    bodyPart->setCounts(firstVertex + marked, nextTriangle + e + f);
    int32_t next = firstVertex;
    for (int32_t i = 0; i < vertexCount[lod]; ++i) {
        if (!map[i]) {
            map[i] = -1;
            continue;
        }
        // The mark now becomes the vertex's number in the body part. With firstVertex 10 and
        // vertices 2, 5 and 7 marked, they map to 10, 11 and 12, and the unmarked ones to -1.
        map[i] = next;
        for (int k = 0; k < 3; ++k) bodyPart->vertices[next][k] = points[i][k];
        ++next;
    }
    auto copy = [&](int32_t first, int32_t count) {
        for (int32_t t = first; t < first + count; ++t) {
            SBodyPartTriangle& out = bodyPart->triangles[nextTriangle];
            std::memset(out.words, 0, sizeof out.words);
            out.words[1] = 3;
            for (int k = 0; k < 3; ++k) {
                out.corner(k) = map[tris[t].index[k]];
                // The packed coordinates are stored times 256, so 64 becomes 16384.
                out.u(k) = int32_t(tris[t].u[k]) * 256;
                out.v(k) = int32_t(tris[t].v[k]) * 256;
            }
            // A texture index has meaning only within this model, so the texture is handed over by
            // name and the body part returns its own index.
            bodyPart->triangleTextures[nextTriangle] =
                bodyPart->findOrAddTexture(textureName(*this, textureSet, triTexture[lod][t]));
            ++nextTriangle;
        }
    };
    copy(regular, e);
    copy(cap, f);
}

// Returns the position of the nearest hit as a fraction of the way from from to to, or
// EXACT_RAY_MISS. No transform is applied, so both ends must be in the space of the points. Caps
// are not tested. gExactRayHit is written only on a hit, so after a miss it still describes an
// earlier one.
float CDeformableModel::exactRayTrace(int32_t lod, const CVector& from, const CVector& to,
                                      const int32_t (*points)[3], const int32_t* partVisible) {
    CVector* world = rayPointTable(vertexCount[lod]);
    for (int32_t i = 0; i < vertexCount[lod]; ++i)
        world[i] = CVector(float(points[i][0]) / 256.0f, float(points[i][1]) / 256.0f,
                           float(points[i][2]) / 256.0f);
    const CVector direction(to.x - from.x, to.y - from.y, to.z - from.z);
    float best = EXACT_RAY_MISS;
    int32_t first = 0;
    for (int32_t part = 0; part < partCount; ++part) {
        const int32_t count = partList[part].triCount[lod];
        if (part < INSTANCE_PARTS && partVisible[part]) {
            for (int32_t t = first; t < first + count; ++t) {
                const SPackedTriangle& tri = triList[lod][t];
                CMorvexTriangle triangle;
                triangle.set(world[tri.index[0]], world[tri.index[1]], world[tri.index[2]]);
                const float hit = triangle.intersectSegment(from, direction);
                // direction is not normalised, so hit counts in segment lengths: 0.25 on a segment
                // 20 units long is 5 units from its start. Values outside 0 to 1 lie off the
                // segment.
                if (hit < best && hit >= 0.0f && hit <= 1.0f) {
                    best = hit;
                    gExactRayHit.part = part;
                    gExactRayHit.normal = CVector(-triangle.normal.x, -triangle.normal.y,
                                                  -triangle.normal.z);
                    gExactRayHit.lod = lod;
                    gExactRayHit.triangle = t;
                }
            }
        }
        // Hidden parts advance the offset too, otherwise the following parts would test the wrong
        // triangles.
        first += count;
    }
    return best;
}

// Turns the points by angles, moves them to position and emits one glass particle per visible
// triangle. A cap counts as visible when its own part is shown and the part it faces is hidden.
void CDeformableModel::shatter(const CVector& position, const CVector& angles, int32_t lod,
                               const int32_t (*points)[3], const int32_t* partVisible,
                               const int32_t* partTextureSets) {
    CMatrix rotation;
    rotation.setRotation(angles);
    CVector* world = shatterPointTable(vertexCount[lod]);
    for (int32_t i = 0; i < vertexCount[lod]; ++i) {
        const CVector local(float(points[i][0]) / 256.0f, float(points[i][1]) / 256.0f,
                            float(points[i][2]) / 256.0f);
        CVector turned;
        rotation.transformVector(turned, local);
        world[i] = CVector(position.x + turned.x, position.y + turned.y, position.z + turned.z);
    }
    auto shard = [&](int32_t t, int32_t part, int32_t scale) {
        const SPackedTriangle& tri = triList[lod][t];
        float u[3], v[3];
        for (int k = 0; k < 3; ++k) {
            u[k] = float(int32_t(tri.u[k]) * scale);
            v[k] = float(int32_t(tri.v[k]) * scale);
        }
        const int32_t set = partTextureSets[part];
        const int32_t texture = triTexture[lod][t];
        // An index outside the tables gives a null texture reference, and the shard is still
        // emitted.
        STextureRef* ref = (set >= 0 && set < MAX_TEXTURE_SETS && texture >= 0 &&
                            texture < MAX_MODEL_TEXTURES)
                               ? &textureSets[set][texture]
                               : nullptr;
        gFire.addGlassParticle(world[tri.index[0]], world[tri.index[1]], world[tri.index[2]], u,
                               v, ref, 65535);
    };
    int32_t first = 0;
    for (int32_t part = 0; part < partCount && part < INSTANCE_PARTS; ++part) {
        const int32_t count = partList[part].triCount[lod];
        if (partVisible[part])
            for (int32_t t = first; t < first + count; ++t) shard(t, part, 1);
        first += count;
    }
    int32_t cap = triCount[lod];
    for (int32_t part = 0; part < partCount && part < INSTANCE_PARTS; ++part) {
        const int32_t count = partList[part].capTriCount[lod];
        if (partVisible[part]) {
            for (int32_t t = cap; t < cap + count; ++t) {
                // capTriPart is numbered from the first cap: with 24 regular triangles, triangle
                // 27 uses entry 3. Without that table the result is -1 and the cap is left out.
                const int32_t matching = capTriPart[lod] ? capTriPart[lod][t - triCount[lod]] : -1;
                // A cap between two shown parts lies inside the body. Once part 4 is cut off, caps
                // of shown parts whose entry is 4 are exposed and become shards too.
                const bool matchingHidden =
                    matching >= 0 && matching < INSTANCE_PARTS && !partVisible[matching];
                if (matchingHidden) shard(t, part, 256);
            }
        }
        cap += count;
    }
}

// ---------------------------------------------------------------------------------------------
// The instance's forms
// ---------------------------------------------------------------------------------------------

void CDeformableModelInstance::dismemberPart(CBodyPart* bodyPart, int32_t part) {
    // Without a body part the cut is skipped, but the part is still hidden below.
    if (bodyPart) {
        CDeformableModel* model = getModelPtr();
        // Takes LOD 1 when there is one, then steps down past shadow-only LODs, since dismember
        // stops on those. If LOD 1 is shadow-only, LOD 0 is used.
        int32_t lod = model->lodCount >= 2 ? 1 : 0;
        while (lod > 0 && model->lodSwitch[lod].shadowOnlyFlag) --lod;
        // pointsLOD tells which LOD pointList was last filled for, so the skinning is repeated
        // only when another one is needed.
        if (pointsLOD != lod) deformVerticies(lod);
        model->dismember(lod, bodyPart, part, pointList, partTextureSet[part]);
    }
    if (part >= 0 && part < INSTANCE_PARTS) partVisible[part] = 0;
}

// The body part gets its geometry before launch is called. When none could be created, the part
// still disappears from the instance and null is returned.
CBodyPart* CDeformableModelInstance::dismemberIntoBodyPart(int32_t part, const CVector& position,
                                                           const CVector& angles,
                                                           const CVector* velocity,
                                                           const CMorvexActor* scaleSource) {
    CBodyPart* bodyPart = createBodyPart(position, angles, velocity, scaleSource, 0, 0, 0);
    dismemberPart(bodyPart, part);
    if (bodyPart) bodyPart->launch();
    return bodyPart;
}

float CDeformableModelInstance::rayIntersect(const CVector& from, const CVector& to) {
    CDeformableModel* model = getModelPtr();
    // Uses the second-to-last LOD: 2 of four, and 0 when there are one or two.
    int32_t lod = model->lodCount - 2;
    if (lod < 0) lod = 0;
    if (pointsLOD != lod) deformVerticies(lod);
    return model->exactRayTrace(lod, from, to, pointList, partVisible);
}

// The caller chooses lod, which must exist in the model because it is used here without a check.
void CDeformableModelInstance::shatter(const CVector& position, const CVector& angles,
                                       int32_t lod) {
    CDeformableModel* model = getModelPtr();
    if (pointsLOD != lod) deformVerticies(lod);
    model->shatter(position, angles, lod, pointList, partVisible, partTextureSet);
}
