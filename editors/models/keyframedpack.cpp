// keyframedpack.cpp - packing a keyframed model's textures into shared pages through the texture
// packer's calls (shape/cram.h: kfmCramCalls).
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "foundation/failreason.h"
#include "foundation/strutil.h"
#include "raster/texturecache.h"
#include "scene/models/keyframedmodel.h"
#include "shape/cram.h"

namespace {

constexpr int CRAM_MODE = 1;
constexpr int CRAM_NAME_LENGTH = 64;
// Keeps a coordinate just below 256 texels before it is handed to the packer.
constexpr float MAX_TEXEL = 255.999f;

// A mapped coordinate back in 16.16, truncated, kept within 32 bits.
int32_t toFixed(float texels) {
    // The product is formed in double, where a float times 65536 is exact: 1.5 texels become
    // 98304. NaN is tested first because neither the clamp nor the conversion to an integer can
    // deal with it.
    const double value = std::trunc(double(texels) * 65536.0);
    if (std::isnan(value)) return 0;
    return int32_t(std::clamp(value, double(INT32_MIN), double(INT32_MAX)));
}

} // namespace

// Returns 0 only when a used texture is missing from the packer's list, with the reason left for
// the caller. The other early exits return 1 and leave the model untouched.
int CKeyFramedModel::packTexturePages(const char* baseName, int32_t pageCount, int32_t pageSize) {
    const SKfmCramCalls& cram = kfmCramCalls();
    if (textureCount < 1) return 1; // no texture to pack: nothing changes
    cram.listReset(CRAM_MODE);
    cram.setMaxNameLength(CRAM_NAME_LENGTH);

    // The extent of the texture coordinates each used texture is drawn with.
    struct SExtent {
        bool used = false;
        int32_t minU = 0, minV = 0, maxU = 0, maxV = 0;
    };
    std::vector<SExtent> extents(static_cast<size_t>(textureCount));
    for (int32_t i = 0; i < polyCount; ++i) {
        SExtent& e = extents[size_t(textureIndexOf(i))];
        for (int k = 0; k < std::clamp(polys[i].cornerCount, 0, KFM_MAX_CORNERS); ++k) {
            const int32_t u = polys[i].corner[k][1], v = polys[i].corner[k][2];
            // The first corner sets all four limits, so the zeros of a fresh extent never widen
            // the box.
            if (!e.used) {
                e = {true, u, v, u, v};
                continue;
            }
            e.minU = std::min(e.minU, u);
            e.minV = std::min(e.minV, v);
            e.maxU = std::max(e.maxU, u);
            e.maxV = std::max(e.maxV, v);
        }
    }
    for (int32_t t = 0; t < textureCount; ++t) {
        const SExtent& e = extents[size_t(t)];
        // Only textures that some corner uses are listed, each with the area that is drawn.
        if (e.used) cram.listAdd(textures[t].name, e.minU, e.minV, e.maxU, e.maxV);
    }

    SCramOptions options;
    cram.initOptions(&options);
    copyString(options.baseName, sizeof options.baseName, baseName ? baseName : "");
    options.pageSize = pageSize;
    options.pageCount = pageCount;
    // An abandoned cram wrote no page: the model stays as it was.
    if (!cram.textureList(&options)) return 1;
    const int pages = std::min(cram.getPageCount(), KFM_MAX_TEXTURES);
    // Without a page every texture would lose its place: the model stays as it was.
    if (pages < 1) return 1;
    std::vector<int> listed(static_cast<size_t>(textureCount), -1);
    // All indexes are looked up and checked before the first polygon is altered, so a failure
    // leaves coordinates and textures as they were.
    for (int32_t t = 0; t < textureCount; ++t)
        if (extents[size_t(t)].used) listed[size_t(t)] = cram.listFind(textures[t].name);
    for (int32_t t = 0; t < textureCount; ++t)
        if (extents[size_t(t)].used && listed[size_t(t)] < 0) {
            failReason("texture %s does not fit the packer's list of %d textures", textures[t].name,
                       CRAM_MAX_TEXTURES);
            return 0;
        }

    for (int32_t i = 0; i < polyCount; ++i) {
        if (polyTexture[i] < 0) polyTexture[i] = 0;
        // The index has to be read through the polygon's old texture, before polyTexture is
        // replaced by the page number below.
        const int index = listed[size_t(textureIndexOf(i))];
        SKeyFramedPoly& poly = polys[i];
        for (int k = 0; k < std::clamp(poly.cornerCount, 0, KFM_MAX_CORNERS); ++k) {
            // Corners hold 16.16 texels: 1081344 is 16.5. Values below zero are raised to zero
            // before the packer maps them onto the page.
            float u = std::clamp(float(poly.corner[k][1]) / 65536.0f, 0.0f, MAX_TEXEL);
            float v = std::clamp(float(poly.corner[k][2]) / 65536.0f, 0.0f, MAX_TEXEL);
            cram.fixupUV(index, &u, &v);
            poly.corner[k][1] = toFixed(u);
            poly.corner[k][2] = toFixed(v);
        }
        polyTexture[i] = cram.getPage(index);
    }
    // From here the texture table holds the pages. The old names and count were needed up to this
    // point, so this must stay behind the lookups and the polygon loop.
    textureCount = pages;
    for (int32_t p = 0; p < pages; ++p) {
        textures[p].type = TEXTURE_REF_TYPE;
        textures[p].hint = 0;
        const char* pageName = cram.getPageName(p);
        copyString(textures[p].name, sizeof textures[p].name, pageName ? pageName : "");
    }
    // The polygons have new texture numbers, so their order by texture has to be made again.
    sortPolysByTexture();
    flushTextureCache();
    return 1;
}
