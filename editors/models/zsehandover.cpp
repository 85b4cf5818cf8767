// zsehandover.cpp - handing a single-frame keyframed model to the shape editor's workspace and
// taking it back afterwards.
#include <algorithm>
#include <cstring>

#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "scene/models/keyframedmodel.h"
#include "shape/design.h"
#include "ui/edtools.h"

namespace {

// Converts a model between its fixed-point arrays and the float records of the global workspace
// gDesignModel. exportToZSE fills the workspace and leaves the model alone; importFromZSE empties
// the model first and rebuilds it from what the workspace then holds. Positions are scaled by 256
// and texture coordinates by 65536 in both directions. The import checks counts, corners and point
// indices in a first pass, so that the second can fill the allocated arrays without repeating
// those tests.
constexpr int32_t KIND_TEXTURED = 2;

// The index of the texture named `name` (cut to a texture name's length, compared without
// regard to case) among the model's textures, added when new.
int32_t textureNamed(CKeyFramedModel& m, const char* name) {
    // The length limit keeps the read inside the polygon's name field even when no terminating
    // zero ends it.
    char wanted[TEXTURE_NAME_SIZE];
    copyStringN(wanted, sizeof wanted, name, strnlen(name, DESIGN_TEXTURE_SIZE));
    // Polygons naming "WALL" and "wall" share one entry, the first one found.
    for (int32_t t = 0; t < m.textureCount; ++t)
        if (equalFolded(m.textures[t].name, wanted)) return t;
    if (m.textureCount >= KFM_MAX_TEXTURES)
        GTFO("CKeyFramedModel::exportToZSE() - Too many textures!");
    STextureRef& ref = m.textures[m.textureCount];
    ref.type = TEXTURE_REF_TYPE;
    ref.hint = 0;
    copyString(ref.name, sizeof ref.name, wanted);
    // The old count is the new entry's index. The array must have room for KFM_MAX_TEXTURES
    // entries, which the import allocates.
    return m.textureCount++;
}

} // namespace

int CKeyFramedModel::exportToZSE() const {
    if (frameCount > 1)
        GTFO("CKeyFramedModel::exportToZSE - can't export multiple-frame model to ZSE");
    // Without frames there are no positions to read, so the model counts as having no points.
    const int32_t points = frameCount > 0 ? vertexCount : 0;
    // Tested before anything is written: a refused model leaves the workspace as it was.
    if (points > MAX_POINTS || polyCount > MAX_POLYS) {
        gEdTools->error("The shape editor holds at most %d vertices and %d polygons; this model "
                        "has %d vertices and %d polygons.",
                        MAX_POINTS, MAX_POLYS, points, polyCount);
        return 0;
    }
    SDesignModel& ws = gDesignModel;
    ws.pointCount = points;
    for (int32_t i = 0; i < points; ++i) {
        const int32_t* p = positions + int64_t(i) * 3;
        // 384 becomes 1.5 world units.
        ws.point[i] = SDesignPoint{float(p[0]) / 256.0f, float(p[1]) / 256.0f, float(p[2]) / 256.0f,
                                   0.0f, 0.0f};
    }
    ws.polygonCount = polyCount;
    for (int32_t i = 0; i < polyCount; ++i) {
        SDesignPolygon& out = ws.polygon[i];
        // Clears what an earlier model left in the record, including corners beyond this polygon's
        // count.
        std::memset(&out, 0, sizeof out);
        out.kind = KIND_TEXTURED;
        if (textureCount > 0)
            copyString(out.texture, sizeof out.texture, textures[textureIndexOf(i)].name);
        const SKeyFramedPoly& poly = polys[i];
        // Keeps the corner loop inside the polygon's four corners if the stored count is out of
        // range.
        out.vertexCount = std::clamp(poly.cornerCount, 0, KFM_MAX_CORNERS);
        for (int k = 0; k < out.vertexCount; ++k) {
            out.vertex[k] = poly.corner[k][0];
            out.u[k] = float(poly.corner[k][1]) / 65536.0f;
            out.v[k] = float(poly.corner[k][2]) / 65536.0f;
        }
    }
    ws.modelLoaded = 1;
    return 1;
}

void CKeyFramedModel::importFromZSE() {
    // Happens before the checks, so an empty workspace leaves the model empty too.
    freeMemory();
    const SDesignModel& ws = gDesignModel;
    if (ws.pointCount < 1 || ws.polygonCount < 1) return;
    if (ws.pointCount > MAX_POINTS || ws.polygonCount > MAX_POLYS)
        GTFO("CKeyFramedModel::importFromZSE - workspace counts %d, %d beyond its limits",
             ws.pointCount, ws.polygonCount);
    // A keyframed polygon holds four corners: larger ones become fans of triangles.
    int32_t count = 0;
    for (int32_t i = 0; i < ws.polygonCount; ++i) {
        const SDesignPolygon& p = ws.polygon[i];
        if (p.vertexCount < 3 || p.vertexCount > MAX_POLY_VERTICES)
            GTFO("CKeyFramedModel::importFromZSE - workspace polygon %d has %d corners", i,
                 p.vertexCount);
        for (int k = 0; k < p.vertexCount; ++k)
            if (p.vertex[k] < 0 || p.vertex[k] >= ws.pointCount)
                GTFO("CKeyFramedModel::importFromZSE - workspace polygon %d uses point %d of %d", i,
                     p.vertex[k], ws.pointCount);
        // A fan over n corners takes n - 2 triangles, so a hexagon counts as 4. This must agree
        // with the fill loop below, which does not test for room.
        count += p.vertexCount <= KFM_MAX_CORNERS ? 1 : p.vertexCount - 2;
    }
    // Room for the greatest number of textures is taken because the different names are not
    // counted beforehand; textureNamed then raises the count from 0.
    allocate(ws.pointCount, count, KFM_MAX_TEXTURES, 1, 1);
    textureCount = 0;
    for (int32_t i = 0; i < ws.pointCount; ++i) {
        int32_t* p = positions + int64_t(i) * 3;
        p[0] = clampedPosition(double(ws.point[i].x) * 256.0);
        p[1] = clampedPosition(double(ws.point[i].y) * 256.0);
        p[2] = clampedPosition(double(ws.point[i].z) * 256.0);
    }
    int32_t next = 0;
    for (int32_t i = 0; i < ws.polygonCount; ++i) {
        const SDesignPolygon& p = ws.polygon[i];
        const int32_t texture = textureNamed(*this, p.texture);
        auto corner = [&](SKeyFramedPoly& poly, int k, int from) {
            poly.corner[k][0] = p.vertex[from];
            poly.corner[k][1] = clampedPosition(double(p.u[from]) * 65536.0);
            poly.corner[k][2] = clampedPosition(double(p.v[from]) * 65536.0);
        };
        if (p.vertexCount <= KFM_MAX_CORNERS) {
            SKeyFramedPoly& poly = polys[next];
            polyTexture[next++] = texture;
            poly.cornerCount = p.vertexCount;
            for (int k = 0; k < p.vertexCount; ++k) corner(poly, k, k);
            continue;
        }
        // Each triangle shares corner 0: five corners give (0,1,2), (0,2,3) and (0,3,4), in the
        // polygon's own winding. The fan covers the same area for convex polygons.
        for (int k = 2; k < p.vertexCount; ++k) {
            SKeyFramedPoly& poly = polys[next];
            polyTexture[next++] = texture;
            poly.cornerCount = 3;
            corner(poly, 0, 0);
            corner(poly, 1, k - 1);
            corner(poly, 2, k);
        }
    }
    setSinglePart();
    // The bounds and the vertex normals as a loaded model has them.
    computeBounds();
    calcNormals();
}
