// s3dexport.cpp - the S3D export of a posed deformable model.
#include "editors/skeletal/s3dexport.h"

#include <cstdio>

#include "foundation/debugmem.h"
#include "foundation/gtfo.h"
#include "foundation/safesave.h"
#include "skeletal/deformable.h"
#include "ui/edtools.h"
#include "ui/strlist.h"

namespace {
// Even the widest triangle line fits: four integers of up to 11 characters, six %g values of up to
// 12 for a float, and 12 characters of separators make 128.
constexpr int LINE_SIZE = 256;
constexpr int S3D_VERSION = 103;

// One triangle line: its texture, then per corner the new vertex index and u, v in texels. The
// model keeps whole texels (its file's values over 256), which is what the scene takes.
void addTriangleLine(CStrList& lines, const SPackedTriangle& t, int32_t texture,
                     const int32_t* newIndex) {
    char line[LINE_SIZE];
    // Corners renumbered 5, 6 and 7 with texture 2 might give "2, 5,0,0, 6,64,0, 7,64,64". The
    // casts give %g the double it needs, whatever type the texels are stored in.
    std::snprintf(line, sizeof line, "%d, %d,%g,%g, %d,%g,%g, %d,%g,%g", texture,
                  newIndex[t.index[0]], double(t.u[0]), double(t.v[0]), newIndex[t.index[1]],
                  double(t.u[1]), double(t.v[1]), newIndex[t.index[2]], double(t.u[2]),
                  double(t.v[2]));
    lines.add(line);
}

// One part's ranges in the two line lists, held back because the part table comes before the lists
// in the file, while its numbers are known only once they are built.
struct SPartLine {
    int32_t firstVertex, vertexCount, firstTriangle, triangleCount;
};
} // namespace

void exportDeformableModelS3D(CDeformableModel* model, const char* path, int32_t lod,
                              const CXform* boneTransforms) {
    // Opened before the question, so a path that cannot be created is reported without asking the
    // user anything.
    CSafeSave save(path);
    std::FILE* file = save.open("wt");
    if (!file) {
        gEdTools->error("Can't create %s", path);
        return;
    }
    const CDeformableModel& m = *model;
    const int32_t vertices = m.vertexCount[lod];
    // At least one element is requested, because an allocation of zero bytes may return null and
    // would then be taken for lack of memory.
    int32_t* newIndex =
        static_cast<int32_t*>(DEBUG_MALLOC(sizeof(int32_t) * size_t(vertices > 0 ? vertices : 1)));
    if (!newIndex) GTFO("Out of memory");
    const bool caps = gEdTools->askYesNo("Export capped faces?") != 0;

    CStrList vertexLines, triangleLines;
    SPartLine partLines[MAX_MODEL_PARTS] = {};
    // Within a LOD the cap triangles of all parts follow the regular triangles of all parts, so
    // two cursors run side by side. With 100 regular and 20 cap triangles they start at 0 and 100,
    // and the caps end before 120.
    int32_t nextTriangle = 0, nextCap = m.triCount[lod];
    const int32_t allTriangles = m.triCount[lod] + m.capTriCount[lod];
    for (int32_t p = 0; p < m.partCount; ++p) {
        const CDeformableModel::SPart& part = m.partList[p];
        const int32_t regular = part.triCount[lod];
        // Only the output depends on the answer. The range check and the cap cursor still use the
        // part's full cap count.
        const int32_t capped = caps ? part.capTriCount[lod] : 0;
        // The part's runs must lie inside the LOD's triangles (the loader keeps them so).
        if (regular < 0 || part.capTriCount[lod] < 0 || nextTriangle + regular > m.triCount[lod] ||
            nextCap + part.capTriCount[lod] > allTriangles)
            GTFO("Hell froze");
        // -1 means not used by this part. The reset for each part is what gives a vertex shared by
        // two parts a line, and a new number, in each.
        for (int32_t v = 0; v < vertices; ++v) newIndex[v] = -1;
        auto mark = [&](int32_t first, int32_t count) {
            for (int32_t t = first; t < first + count; ++t)
                for (uint16_t corner : m.triList[lod][t].index)
                    if (corner < vertices) newIndex[corner] = 0;
        };
        // The first pass only flags the used vertices with 0. Numbers are given afterwards in
        // ascending vertex order, so they don't depend on the order of the triangles.
        mark(nextTriangle, regular);
        if (caps) mark(nextCap, capped);
        SPartLine& line = partLines[p];
        line.firstVertex = vertexLines.getCount();
        line.firstTriangle = triangleLines.getCount();
        for (int32_t v = 0; v < vertices; ++v) {
            if (newIndex[v] < 0) continue;
            // The count before the add is the zero-based index of the coming line, running on
            // across parts. If 10 lines exist and this part uses vertices 3 and 7, they become 10
            // and 11.
            newIndex[v] = vertexLines.getCount();
            const CVector at = m.deformVertex(lod, v, boneTransforms);
            char text[LINE_SIZE];
            std::snprintf(text, sizeof text, "%g,%g,%g", double(at.x), double(at.y),
                          double(at.z));
            vertexLines.add(text);
        }
        line.vertexCount = vertexLines.getCount() - line.firstVertex;
        // Must follow the numbering loop, since the lines take their corner numbers from newIndex,
        // which holds this part's numbers only until the next reset.
        for (int32_t t = nextTriangle; t < nextTriangle + regular; ++t)
            addTriangleLine(triangleLines, m.triList[lod][t], m.triTexture[lod][t], newIndex);
        for (int32_t t = nextCap; t < nextCap + capped; ++t)
            addTriangleLine(triangleLines, m.triList[lod][t], m.triTexture[lod][t], newIndex);
        line.triangleCount = triangleLines.getCount() - line.firstTriangle;
        if (line.triangleCount != regular + capped) GTFO("Hell froze");
        nextTriangle += regular;
        // Moves past the part's caps even when they were declined. With caps of 4 and 6 starting
        // at 100, the second part's run starts at 104 either way.
        nextCap += part.capTriCount[lod];
    }

    std::fprintf(file, "// S3D version\n%d\n", S3D_VERSION);
    std::fprintf(file, "// numTextures,numTris,numVerts,numParts,numFrames,numLights,numCameras\n");
    // The totals come from the collected lines, not from the model, so they include repeated
    // shared vertices and leave out declined caps.
    std::fprintf(file, "%d,%d,%d,%d,1,0,0\n", m.textureCount, triangleLines.getCount(),
                 vertexLines.getCount(), m.partCount);
    std::fprintf(file, "// partList: firstVert,numVerts,firstTri,numTris,\"name\"\n");
    for (int32_t p = 0; p < m.partCount; ++p) {
        const SPartLine& line = partLines[p];
        std::fprintf(file, "%d,%d,%d,%d,\"%s\"\n", line.firstVertex, line.vertexCount,
                     line.firstTriangle, line.triangleCount, m.partList[p].name);
    }
    std::fprintf(file, "// texture list: name\n");
    for (int32_t i = 0; i < m.textureCount; ++i) std::fprintf(file, "%s\n", m.textureSets[0][i].name);
    std::fprintf(file, "// triList: materialIndex,vertices(index, texX, texY)\n");
    for (int i = 0; i < triangleLines.getCount(); ++i)
        std::fprintf(file, "%s\n", triangleLines.get(i));
    std::fprintf(file, "// vertList: x,y,z\n");
    for (int i = 0; i < vertexLines.getCount(); ++i) std::fprintf(file, "%s\n", vertexLines.get(i));
    // The last two headings have no entries under them, matching the two zeros at the end of the
    // counts line.
    std::fprintf(file, "// lightList: \"name\", type, x,y,z, r,g,b, (type-specific info)\n");
    std::fprintf(file, "// cameraList: \"name\", x,y,z, p,b,h, fov(rad)\n");
    if (!save.commit()) gEdTools->error("Error writing %s", path);
    DEBUG_FREE(newIndex);
}

void exportInstanceToS3D(CDeformableModelInstance* instance, const char* path) {
    exportDeformableModelS3D(instance->getModelPtr(), path, 0, instance->boneTransforms);
}
