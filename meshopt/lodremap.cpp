// lodremap.cpp - mapping a level-of-detail mesh's texture coordinates onto the crammed pages of
// the cram list.
#include <cmath>
#include <new>

#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "meshopt/lodmesh.h"
#include "raster/texturecache.h"
#include "shape/cram.h"

void LodMesh::fixupAfterCram() {
    const SKfmCramCalls& cram = kfmCramCalls();
    for (int32_t i = 0; i < numFaces; ++i) {
        LodFace& f = faces[i];
        const int32_t t = f.ints[0];
        if (f.deleted || t < 0) continue;
        const char* name = t < numTextures ? textures[t].name : "";
        const int c = cram.listFind(name);
        if (c < 0) GTFO("LodMesh::fixupAfterCram - texture %s not found in cram list.", name);
        // Coordinates are texels of 256-texel tiles: the face moves by whole tiles so that its
        // smallest u and v lie within the first tile (4 texels of margin).
        float umin = f.uv[0][0], vmin = f.uv[0][1];
        for (int k = 1; k < 3; ++k) {
            umin = std::fmin(umin, f.uv[k][0]);
            vmin = std::fmin(vmin, f.uv[k][1]);
        }
        const float bu = std::floor((umin + 4.0f) / 256.0f) * 256.0f;
        const float bv = std::floor((vmin + 4.0f) / 256.0f) * 256.0f;
        for (int k = 0; k < 3; ++k) {
            f.uv[k][0] -= bu;
            f.uv[k][1] -= bv;
            cram.fixupUV(c, &f.uv[k][0], &f.uv[k][1]);
        }
        f.ints[0] = cram.getPage(c);
    }
    delete[] textures;
    textures = nullptr;
    numTextures = 0;
    // The page names in page order, so that attribute 0 indexes them.
    const int pages = cram.getPageCount();
    if (pages > 0) {
        textures = new (std::nothrow) LodTexture[size_t(pages)]();
        if (!textures) GTFO("Out of memory.");
        for (int p = 0; p < pages; ++p) {
            const char* pageName = cram.getPageName(p);
            copyString(textures[p].name, LOD_TEXTURE_NAME_SIZE, pageName ? pageName : "");
        }
        numTextures = pages;
    }
    flushTextureCache();
}
