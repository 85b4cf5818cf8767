// deformabledraw.cpp - drawing deformable models: the LOD choice, the set's vertex rotation and
// lighting of skinned points, the part-by-part triangle drawing with texture runs and wound caps,
// normal-coloured shadow LODs, wire outlines, bone drawings and the cylindrical texture mapping.
#include <cmath>
#include <cstdint>

#include "foundation/gtfo.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "raster/screen.h"
#include "sets/set.h"
#include "skeletal/deformable.h"
#include "ui/edtools.h"

namespace {

// Bone names are projected into the pool's last entry, so entries below it, where a LOD's vertices
// lie, are left alone.
constexpr int32_t BONE_NAME_SLOT = GLOBAL_VERTEX_COUNT - 1;
constexpr float BONE_CROSS_SIZE = 0.5f;
constexpr int BONE_CROSS_COLOUR = 255;
constexpr double NORMAL_COLOUR_SCALE = 127.0;
// Room for one flat face: the six header words plus pool index, u and v for each of three corners,
// 6 + 3 x 3 = 15 words.
constexpr int32_t FLAT_FACE_WORDS = FACE_CORNERS + 3 * FACE_TEX_STRIDE;
constexpr double UV_TURN = 16777216.0; // one full turn, and the full height, in u and v units
constexpr double TWO_PI = 6.283185307179586;

// Used when the caller names no route. It has no fields, so one object can serve every model and
// instance.
CModelDrawRoute sSetRoute;

// Pool entries a LOD may use: the vertex pool's size bounds every index.
int32_t poolCount(int32_t count) {
    return count < GLOBAL_VERTEX_COUNT ? count : GLOBAL_VERTEX_COUNT;
}

// Corner indices are 16-bit and can reach 65535, beyond the end of the pool. A triangle with such
// a corner must be skipped before its pool entries are read.
bool inPool(const SPackedTriangle& t) {
    return t.index[0] < GLOBAL_VERTEX_COUNT && t.index[1] < GLOBAL_VERTEX_COUNT &&
           t.index[2] < GLOBAL_VERTEX_COUNT;
}

// A camera-space vector taken back through the current view rotation (its inverse, in double
// precision); the vector as it is when the rotation has no inverse.
void unrotate(const double c[3], double out[3]) {
    // The matrix entries are used as stored, with no scale taken out, so the result may be off by
    // a constant factor. normalColour divides by the normal's length, which cancels it.
    const FixedMatrix& m = gView.matrix;
    // camera = A d with A[i][j] = m[i + 3 j].
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = double(m[size_t(i + 3 * j)]);
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                       a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                       a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    // A singular matrix would make every division below produce infinities or NaNs, so the vector
    // passes through unchanged.
    if (det == 0.0) {
        for (int i = 0; i < 3; ++i) out[i] = c[i];
        return;
    }
    // The full inverse (transposed cofactors over the determinant) rather than a plain transpose,
    // so it also holds when the view matrix carries scale or is not orthonormal.
    double inv[3][3];
    inv[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    inv[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    inv[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    inv[1][0] = (a[1][2] * a[2][0] - a[1][0] * a[2][2]) / det;
    inv[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    inv[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    inv[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
    inv[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    inv[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    for (int i = 0; i < 3; ++i) out[i] = inv[i][0] * c[0] + inv[i][1] * c[1] + inv[i][2] * c[2];
}

// The colour of a triangle's normal: each component of the normal scaled to length 127, plus
// 127, truncated; 127, 127, 127 for a triangle without area.
void normalColour(const SPackedTriangle& t, int rgb[3]) {
    // Reads the pool positions, so the LOD must have been rotated first. Undoing the view rotation
    // keeps a face's colour the same while the camera turns; a translation cancels in the edge
    // differences below.
    double corner[3][3];
    for (int k = 0; k < 3; ++k) {
        const SVertex48& v = gVertexPool[t.index[k]];
        const double c[3] = {double(v.x), double(v.y), double(v.z)};
        unrotate(c, corner[k]);
    }
    // The edges run 0 to 1 and 1 to 2, so the cross product follows the corner order: reversing
    // the winding flips the normal and mirrors the colour around 127.
    double e1[3], e2[3];
    for (int i = 0; i < 3; ++i) {
        e1[i] = corner[1][i] - corner[0][i];
        e2[i] = corner[2][i] - corner[1][i];
    }
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // A normal of (0, 0, 5) has length 5 and gives 127, 127, 254; (0, 0, -5) gives 127, 127, 0.
    // Components thus stay within 0..254, and the length test avoids dividing by zero.
    for (int i = 0; i < 3; ++i)
        rgb[i] = length > 0.0 ? int(127.0 + n[i] * NORMAL_COLOUR_SCALE / length) : 127;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The default route
// ---------------------------------------------------------------------------------------------

void CModelDrawRoute::selectTexture(STextureRef* texture) { gRenderer->texture(texture); }

void CModelDrawRoute::drawLitTriangles(const SPackedTriangle* triangles, int32_t count,
                                       int32_t flags) {
    gSet.drawLitTriangles(triangles, count, flags);
}

void CModelDrawRoute::drawColouredFace(const int32_t* face, int red, int green, int blue) {
    // The colour goes first because drawDepthFace takes only the face and draws with the
    // renderer's current colour.
    gRenderer->setColor(red, green, blue);
    gRenderer->drawDepthFace(face);
}

// ---------------------------------------------------------------------------------------------
// Model operations
// ---------------------------------------------------------------------------------------------

void CDeformableModel::rotateVertices(int32_t lod, const int32_t (*points)[3]) const {
    gSet.rotateVerticies(vertexCount[lod], &points[0][0]);
}

// Only triCount triangles are passed, so the caps stored behind them in triList take no part in
// the lighting.
void CDeformableModel::lightVertices(int32_t lod, const int32_t (*points)[3]) const {
    // The set reads packed triangles (face kind below 1) through the same pointer.
    gSet.lightVerticies(vertexCount[lod], triCount[lod],
                        reinterpret_cast<const int32_t*>(triList[lod]), &points[0][0], -3, nullptr);
}

void CDeformableModel::setFlatLight(int32_t lod) const {
    // Clamped because a LOD may hold up to 65536 vertices, more than the pool has entries.
    const int32_t count = poolCount(vertexCount[lod]);
    for (int32_t i = 0; i < count; ++i) {
        SVertex48& v = gVertexPool[i];
        v.shade = gSet.fixedColour[0];
        v.lightGreen = gSet.fixedColour[1];
        v.lightBlue = gSet.fixedColour[2];
    }
}

void CDeformableModel::renderPolygons(int32_t lod, const int32_t* partVisible,
                                      const int32_t* partTextureSets, int32_t renderFlags,
                                      int32_t keepTexture) const {
    renderPolygons(lod, partVisible, partTextureSets, renderFlags, keepTexture, sSetRoute);
}

void CDeformableModel::renderPolygons(int32_t lod, const int32_t* partVisible,
                                      const int32_t* partTextureSets, int32_t renderFlags,
                                      int32_t keepTexture, CModelDrawRoute& route) const {
    const bool shadow = gRenderer->getShadowMode() != 0;
    const bool shadowOnly = lodSwitch[lod].shadowOnlyFlag != 0;
    // Clears bit 0 only: the all-flags value -1 becomes -2 and so stays negative.
    if (shadowOnly) renderFlags &= ~1;
    // Textures are selected only in a normal textured draw. The shadow pass, a kept texture and a
    // shadow-only LOD all leave the current selection untouched.
    const bool selecting = !shadow && keepTexture == 0 && !shadowOnly;
    gRenderer->setScreenCulling(1);

    const SPackedTriangle* tris = triList[lod];
    const int32_t* textures = triTexture[lod];
    const int32_t regular = triCount[lod];
    const int32_t caps = capTriCount[lod];
    // The texture set of a part, within the model's sets.
    const auto setOf = [&](int32_t part) {
        // An instance may ask for a set the model does not have; set 0 then stands in, so the
        // array is not read outside the loaded sets.
        const int32_t set = partTextureSets[part];
        return set >= 0 && set < textureSetCount ? set : 0;
    };
    const auto select = [&](int32_t part, int32_t texture, int32_t& last) {
        // The comparison uses the raw index, before the fallback to texture 0, so a run with one
        // out-of-range index still selects once. The marker starts at -1 for every part, because
        // the next part may draw the same index from another set.
        if (texture == last || textureCount <= 0) return;
        const int32_t t = texture >= 0 && texture < textureCount ? texture : 0;
        route.selectTexture(const_cast<STextureRef*>(&textureSets[setOf(part)][t]));
        last = texture;
    };

    // A part's share of the next triangles: at most what is left of total after running.
    const auto take = [](int32_t wanted, int32_t total, int32_t& running, int32_t& first) {
        // With total 100, running 90 and wanted 30 the part gets 10 triangles, and later parts get
        // 0. A negative count takes all that is left, so bad part counts cannot run past the list.
        const int32_t count = wanted < 0 || wanted > total - running ? total - running : wanted;
        first = running;
        running += count;
        return count;
    };

    // 1. Regular triangles, part by part.
    int32_t index = 0;
    for (int32_t p = 0; p < partCount; ++p) {
        int32_t first = 0;
        // Called before the visibility test on purpose: a hidden part must still advance index, or
        // every later part would draw its predecessor's triangles.
        const int32_t count = take(partList[p].triCount[lod], regular, index, first);
        if (!partVisible[p] || count == 0) continue;
        // The visible form of a shadow-only LOD: each face is drawn flat in its normal's colour,
        // without texture or lighting.
        if (!shadow && shadowOnly) {
            gRenderer->setClipping(1);
            for (int32_t i = first; i < first + count; ++i) {
                if (!inPool(tris[i])) continue;
                int rgb[3];
                normalColour(tris[i], rgb);
                int32_t face[FLAT_FACE_WORDS] = {0, 3};
                for (int k = 0; k < 3; ++k)
                    face[FACE_CORNERS + k * FACE_TEX_STRIDE] = tris[i].index[k];
                route.drawColouredFace(face, rgb[0], rgb[1], rgb[2]);
            }
        } else if (textureCount <= 1 || shadow || keepTexture != 0 || shadowOnly) {
            // No texture change is needed within the part, so its triangles go out in one call.
            // With a single texture, index 0 is selected without consulting triTexture.
            int32_t last = -1;
            if (selecting) select(p, 0, last);
            route.drawLitTriangles(tris + first, count, renderFlags);
        } else {
            int32_t last = -1;
            // Splits the part into stretches of equal texture: indices 4, 4, 7, 4 make three calls
            // of 2, 1 and 1 triangles. Ordering a part's triangles by texture therefore saves
            // calls but is not required.
            for (int32_t run = first; run < first + count;) {
                int32_t end = run + 1;
                while (end < first + count && textures[end] == textures[run]) ++end;
                select(p, textures[run], last);
                route.drawLitTriangles(tris + run, end - run, renderFlags);
                run = end;
            }
        }
    }

    // 2. Caps of visible parts whose matching part is hidden.
    int32_t cap = 0;
    // cap counts from 0 within the caps and indexes capTriPart directly, while the triangle and
    // texture arrays need regular added, as caps follow the regular triangles there.
    for (int32_t p = 0; p < partCount; ++p) {
        int32_t first = 0;
        const int32_t count = take(partList[p].capTriCount[lod], caps, cap, first);
        if (!partVisible[p]) continue;
        int32_t last = -1;
        for (int32_t c = first; c < first + count; ++c) {
            const int32_t match = capTriPart[lod][c];
            // A cap closes the hole left by its matching part, so it is skipped while that part is
            // shown. A match outside the part list, such as -1, never hides the cap.
            if (match >= 0 && match < partCount && partVisible[match]) continue;
            if (selecting) select(p, textures[regular + c], last);
            route.drawLitTriangles(tris + regular + c, 1, renderFlags);
        }
    }

    // 3.
    gRenderer->setScreenCulling(0);
    gRenderer->setClipping(1);
}

void CDeformableModel::outlinePolygons(int32_t lod) const {
    const SPackedTriangle* tris = triList[lod];
    // Works from the rotated pool entries and ignores part visibility, so hidden parts are
    // outlined too. An edge shared by two triangles is drawn twice.
    for (int32_t i = 0; i < triCount[lod]; ++i) {
        if (!inPool(tris[i])) continue;
        for (int k = 0; k < 3; ++k)
            gRenderer->drawLine3D(gVertexPool[tris[i].index[k]],
                                  gVertexPool[tris[i].index[(k + 1) % 3]]);
    }
    gRenderer->setClipping(1);
}

void CDeformableModel::drawSkeleton(int32_t colour, const CXform* boneTransforms,
                                    int32_t flags) const {
    const CSkeleton& s = *getSkeleton();
    if (flags & 1) {
        // All origins are projected before any line is drawn, so a parent may come after its child
        // in the list. This overwrites pool entries from 0 up, so a model using the pool must be
        // drawn before its skeleton.
        for (int32_t i = 0; i < s.boneCount; ++i) {
            int32_t origin[3];
            boneTransforms[i].getTranslation().toFixedPoint(origin);
            projectPoint(&gVertexPool[i], origin);
        }
        gScreen.currentColor = colour;
        for (int32_t i = 0; i < s.boneCount; ++i)
            if (s.boneList[i].parent >= 0) draw3DLineIdx(s.boneList[i].parent, i);
    }
    if (flags & 2) {
        for (int32_t i = 0; i < s.boneCount; ++i) {
            const CVector position = boneTransforms[i].getTranslation();
            CVector angles;
            boneTransforms[i].getAngles(angles);
            // The cross is drawn at the origin of the pushed bone frame, so each push needs its
            // pop before the next bone.
            gRenderer->pushTransform(angles, &position);
            gEdTools->drawCross3D(BONE_CROSS_SIZE, BONE_CROSS_COLOUR);
            gRenderer->popTransform();
        }
    }
}

void CDeformableModel::drawBoneNames(const CXform* boneTransforms) const {
    const CSkeleton& s = *getSkeleton();
    SVertex48& slot = gVertexPool[BONE_NAME_SLOT];
    for (int32_t i = 0; i < s.boneCount; ++i) {
        int32_t origin[3];
        boneTransforms[i].getTranslation().toFixedPoint(origin);
        // The one slot is reused for each bone, so its name must be drawn before the next
        // projection. The shifts below turn 16.16 screen coordinates into whole pixels.
        projectPoint(&slot, origin);
        if (!isOffScreen(slot))
            drawString(s.boneList[i].name, slot.screenX >> 16, slot.screenY >> 16);
    }
}

int32_t CDeformableModel::chooseLOD(const CBoundingBox3D& bounds) const {
    // The shadow pass ignores pixelHeight and the shadow-only flag, so this is where a shadow-only
    // last LOD gets chosen.
    if (gRenderer->getShadowMode()) return lodCount > 0 ? lodCount - 1 : 0;
    if (lodCount <= 1) return 0;
    // With pixelHeight 200 for LOD 1 and 80 for LOD 2, size 60 picks LOD 2, 80 and 120 pick LOD 1,
    // and 300 picks LOD 0. At allocMemory's default of 1, only a size below 1 picks a coarser LOD.
    const int32_t size = truncToInt32(double(bounds.getScreenHeight()));
    for (int32_t n = lodCount - 1; n >= 1; --n)
        if (!lodSwitch[n].shadowOnlyFlag && size < lodSwitch[n].pixelHeight) return n;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Instance operations
// ---------------------------------------------------------------------------------------------

void CDeformableModelInstance::draw(int32_t lod, int32_t renderFlags, int32_t lit,
                                    int32_t keepTexture, CModelDrawRoute* route) {
    // A negative lod asks for the choice by projected size. The order below matters: rotation
    // fills the pool, lighting or flat light then sets its colours, and the triangles read both.
    if (lod < 0) lod = getModelPtr()->chooseLOD(bounds);
    rotateVertices(lod);
    // Unlit models get the set's flat light unless bit 0x100 of an explicit flag word says to
    // leave the pool's colours alone. The sign test comes first because -1 also has that bit set.
    if (lit)
        lightVertices(lod);
    else if (renderFlags < 0 || (renderFlags & 0x100) == 0)
        setFlatLight(lod);
    renderPolygons(renderFlags, keepTexture, route);
}

void CDeformableModelInstance::rotateVertices(int32_t lod) {
    // Skins only when the held points belong to another LOD. Points of the same LOD are reused as
    // they are, so after a pose change they must be made again.
    if (pointsLOD != lod) deformVerticies(lod);
    getModelPtr()->rotateVertices(pointsLOD, pointList);
}

void CDeformableModelInstance::lightVertices(int32_t lod) {
    if (pointsLOD != lod) deformVerticies(lod);
    getModelPtr()->lightVertices(pointsLOD, pointList);
}

void CDeformableModelInstance::setFlatLight(int32_t lod) {
    if (pointsLOD != lod) deformVerticies(lod);
    getModelPtr()->setFlatLight(pointsLOD);
}

void CDeformableModelInstance::renderPolygons(int32_t renderFlags, int32_t keepTexture,
                                              CModelDrawRoute* route) {
    // Unlike the steps before it, this one takes no LOD and skins nothing; it draws the LOD that
    // rotateVertices or lightVertices left in pointsLOD, where -1 means no points.
    if (pointsLOD == -1)
        GTFO("CDeformableModelInstance::renderPolygons called but LOD is not set!");
    getModelPtr()->renderPolygons(pointsLOD, partVisible, partTextureSet, renderFlags, keepTexture,
                                  route ? *route : sSetRoute);
}

void CDeformableModelInstance::outlinePolygons() {
    if (pointsLOD == -1)
        GTFO("CDeformableModelInstance::outlinePolygons called but LOD is not set!");
    getModelPtr()->outlinePolygons(pointsLOD);
}

void CDeformableModelInstance::drawSkeleton(int32_t colour, int32_t flags) {
    getModelPtr()->drawSkeleton(colour, boneTransforms, flags);
}

void CDeformableModelInstance::drawBoneNames() { getModelPtr()->drawBoneNames(boneTransforms); }

void CDeformableModelInstance::computeCylindricalUVs(int32_t uBase, int32_t vBase) {
    if (pointsLOD == -1)
        GTFO("CDeformableModelInstance::computeCylindricalUVs - points not generated");
    const int32_t count = getModelPtr()->vertexCount[pointsLOD];
    // Fatal rather than clamped, since every vertex needs its own pool entry to receive u and v.
    if (count > GLOBAL_VERTEX_COUNT)
        GTFO("CDeformableModelInstance::computeCylindricalUVs - %d points, but "
             "GLOBAL_VERTEX_COUNT = %d",
             int(count), GLOBAL_VERTEX_COUNT);
    if (count <= 0) return;
    int32_t lowest = pointList[0][1], highest = pointList[0][1];
    for (int32_t i = 1; i < count; ++i) {
        if (pointList[i][1] < lowest) lowest = pointList[i][1];
        if (pointList[i][1] > highest) highest = pointList[i][1];
    }
    // 64-bit, because the difference of two 32-bit heights can overflow. The minimum of 1 keeps a
    // flat model from dividing by zero; all its vertices then get vBase.
    int64_t height = int64_t(highest) - lowest;
    if (height < 1) height = 1;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = pointList[i][0], y = pointList[i][1], z = pointList[i][2];
        int64_t u = uBase;
        // The angle runs around the y axis from +z: a point on +x lies a quarter turn on, adding
        // 4194304 to uBase, and one on -x subtracts as much. A point on the axis has no angle and
        // keeps uBase.
        if (x != 0 || z != 0) u += int64_t(std::atan2(double(x), double(z)) * UV_TURN / TWO_PI);
        // A vertex 250 units above the lowest in a model 1000 high gets vBase + 4194304; the
        // highest gets vBase plus the full 16777216.
        const int64_t v = int64_t(vBase) + (int64_t(y) - lowest) * int64_t(UV_TURN) / height;
        // Keeps the low 32 bits, so a base near the end of the range wraps around instead of
        // overflowing.
        gVertexPool[i].u = int32_t(uint32_t(u));
        gVertexPool[i].v = int32_t(uint32_t(v));
    }
}
