// filter.cpp - light filters, the filter cache and the preset filter tables.
#include "scene/filter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "ui/safesave.h"

namespace {

// The filters sit in static storage, so the two tables below can hold their addresses as
// constants; each destructor frees its kernel at exit.
CMorvexFilter sNarrowFilters[NARROW_FILTER_COUNT];
CMorvexFilter sWideFilters[WIDE_FILTER_COUNT];

// Opens art\<name> for reading; null when the name is not a plain content name or no file
// opens.
std::FILE* openFilterFile(const char* fileName) {
    // The built path is thrown away: contentPath serves here only as the check of the name, and
    // openInDir then gets the bare name again.
    char path[MAX_PATH_SIZE];
    if (!contentPath(path, "art", fileName)) return nullptr;
    return openInDir("art", fileName, "rb");
}

} // namespace

CFilterCache gFilterCache;

CMorvexFilter* const gNarrowFilterTable[NARROW_FILTER_COUNT] = {
    &sNarrowFilters[0], &sNarrowFilters[1], &sNarrowFilters[2], &sNarrowFilters[3],
    &sNarrowFilters[4], &sNarrowFilters[5], &sNarrowFilters[6], &sNarrowFilters[7]};
CMorvexFilter* const gWideFilterTable[WIDE_FILTER_COUNT] = {&sWideFilters[0], &sWideFilters[1],
                                                            &sWideFilters[2], &sWideFilters[3]};

// ---------------------------------------------------------------------------------------------
// One filter
// ---------------------------------------------------------------------------------------------

CMorvexFilter::CMorvexFilter() : width(64), height(64), name{}, kernel(nullptr) {
    copyString(name, sizeof name, "unnamed");
}

CMorvexFilter::~CMorvexFilter() {
    if (kernel) DEBUG_FREE(kernel);
}

void CMorvexFilter::allocMemory() {
    // Any old kernel is freed first, so its texels are lost and pointers into it dangle. The new
    // size comes from the width and height fields, which callers must set beforehand.
    if (kernel) DEBUG_FREE(kernel);
    kernel = static_cast<uint8_t*>(DEBUG_MALLOC(size_t(width) * size_t(height)));
    if (!kernel) GTFO("CMorvexFilter::allocMemory - Out of memory");
}

void CMorvexFilter::load(const char* fileName) {
    CFailReasonFile scope("art", fileName ? fileName : "");
    // The name must fit the name field and be a plain name of the art folder.
    if (!fileName || std::strlen(fileName) >= sizeof name) {
        failReason("the name does not fit a filter's %d-character name field",
                   int(sizeof name) - 1);
        GTFO("CMorvexFilter::load - Bad filename : %s", fileName ? fileName : "");
    }
    std::FILE* probe = openFilterFile(fileName);
    if (!probe) {
        recordOpenFailure();
        GTFO("CMorvexFilter::load - Bad filename : %s", fileName);
    }
    DEBUG_FCLOSE(probe);
    const int32_t size = getFileSize("art", fileName);
    // The side is the root rounded down, and the height is what the size then gives. 4096 bytes
    // make 64 x 64; 5000 bytes make side 70 and height 71, which the test below refuses. An empty
    // file or a negative size gives side 0.
    const int32_t side = size > 0 ? int32_t(std::sqrt(double(size))) : 0;
    if (side < 1) {
        failReason("the file holds %d bytes", size);
        GTFO("CMorvexFilter::load - Bad filter size %d", side);
    }
    const int32_t w = side, h = size / side;
    if (w != h) {
        failReason("%d bytes are no square of texels", size);
        GTFO("CMorvexFilter::load - Non-square filter %dx%d", w, h);
    }
    if (w < FILTER_MIN_SIDE || w > FILTER_MAX_SIDE) {
        failReason("a filter is %d to %d texels a side", FILTER_MIN_SIDE, FILTER_MAX_SIDE);
        GTFO("CMorvexFilter::load - Bad filter size %d", w);
    }
    // Both fields must be set before allocMemory, which sizes the kernel from them.
    width = w;
    height = h;
    allocMemory();
    std::FILE* file = openFilterFile(fileName);
    if (!file) {
        recordOpenFailure();
        GTFO("CMorvexFilter::load - Bad filename");
    }
    const size_t bytes = size_t(width) * size_t(height);
    const size_t got = std::fread(kernel, 1, bytes, file);
    DEBUG_FCLOSE(file);
    if (got != bytes) {
        failReason("the file ends after %zu of %zu bytes", got, bytes);
        GTFO("CMorvexFilter::load - Bad filename");
    }
    // File bytes 0..255 become texels 0..63, so 255 is stored as 63. The name is taken over only
    // after this, once the whole kernel has been read.
    for (size_t i = 0; i < bytes; ++i) kernel[i] = uint8_t(kernel[i] >> 2);
    copyString(name, sizeof name, fileName);
}

void CMorvexFilter::save(const char* fileName) {
    char path[MAX_PATH_SIZE];
    if (!fileName || !contentPath(path, "art", fileName) || !kernel)
        GTFO("CMorvexFilter::save - Bad filename");
    CSafeSave save(path);
    std::FILE* file = save.open("wb");
    if (!file) GTFO("CMorvexFilter::save - Bad filename");
    const size_t bytes = size_t(width) * size_t(height);
    // The reverse of the shift in load, without the two low bits: a file byte of 255 loads as 63
    // and is saved as 252. Loading that again gives 63.
    for (size_t i = 0; i < bytes; ++i) std::fputc(uint8_t(kernel[i] * 4), file);
    if (!save.commit()) GTFO("CMorvexFilter::save - Bad filename");
}

// With modulate set and a kernel present, the texels are scaled in place, so a second call darkens
// or brightens the result of the first.
void CMorvexFilter::makeRadial(float factor, int modulate) {
    if (!modulate) {
        allocMemory();
    } else if (!kernel) {
        allocMemory();
        // Modulating needs defined texels to read; a filter without a kernel starts from zeros and
        // so stays dark.
        std::memset(kernel, 0, size_t(width) * size_t(height));
    }
    const double halfWidth = double(width / 2);
    for (int i = 0; i < height; ++i) {
        for (int j = 0; j < width; ++j) {
            // The centre is texel (width / 2, height / 2), not the middle of the grid. At 64 x 64,
            // column 0 lies 32 texels away and gets 0 on the centre row, while column 63 lies 31
            // away and still gets a little light.
            const double di = double(height / 2 - i), dj = double(width / 2 - j);
            double d = halfWidth > 0.0 ? std::sqrt(di * di + dj * dj) / halfWidth : 1.0;
            if (d > 1.0) d = 1.0;
            const float t = float((1.0 - d) * double(factor));
            uint8_t& texel = kernel[size_t(i) * size_t(width) + size_t(j)];
            // Factor 0.125 gives t = 0.125 at the centre and a texel of 8; factor 1.0 gives 64,
            // which the limit below turns into 63. Modulating a centre texel of 40 by 1.333 gives
            // 53.
            const float value = modulate ? float(texel) * t : t * 256.0f * 0.25f;
            int32_t v = value > 0.0f ? int32_t(value) & 0xFF : 0;
            if (v >= 64) v = 63;
            texel = uint8_t(v);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The cache
// ---------------------------------------------------------------------------------------------

CFilterCache::CFilterCache() : count(0), names{}, filters{} {}

CFilterCache::~CFilterCache() { freeAll(); }

CMorvexFilter* CFilterCache::findFilter(const char* fileName) {
    if (!fileName) return nullptr;
    for (int i = 0; i < count; ++i)
        if (std::strcmp(names[i], fileName) == 0) return filters[i];
    return nullptr;
}

// The radial flag counts only when the name is first loaded; later calls return the cached filter
// with its kernel as it is. A null name is found nowhere and ends in load's refusal.
CMorvexFilter* CFilterCache::getFilter(const char* fileName, int radial) {
    if (CMorvexFilter* found = findFilter(fileName)) return found;
    if (count >= FILTER_CACHE_SIZE) GTFO("CFilterCache::getFilter - Too many filters");
    CMorvexFilter* filter = new (std::nothrow) CMorvexFilter;
    if (!filter) GTFO("CFilterCache::getFilter - Out of memory");
    filter->load(fileName); // refuses a name that does not fit the name field
    copyString(names[count], sizeof names[count], fileName);
    // The entry is counted only after load has accepted the file, so findFilter sees no
    // half-loaded filter.
    filters[count++] = filter;
    if (radial) filter->makeRadial(1.333f, 1);
    return filter;
}

// Pointers handed out by getFilter dangle after this, so lights must let go of them first.
void CFilterCache::freeAll() {
    for (int i = 0; i < count; ++i) {
        delete filters[i];
        filters[i] = nullptr;
        names[i][0] = '\0';
    }
    count = 0;
}

// ---------------------------------------------------------------------------------------------
// The preset tables
// ---------------------------------------------------------------------------------------------

void makeLightFilters() {
    for (int i = 0; i < NARROW_FILTER_COUNT; ++i)
        gNarrowFilterTable[i]->makeRadial(float(i + 1) * 0.125f, 0);
    for (int i = 0; i < WIDE_FILTER_COUNT; ++i) {
        // The size must be changed before makeRadial, which without modulate allocates the kernel
        // from it. Centre texels run 16, 32, 48 and 63 over the four wide filters.
        gWideFilterTable[i]->width = 256;
        gWideFilterTable[i]->height = 256;
        gWideFilterTable[i]->makeRadial(float(i + 1) * 0.25f, 0);
    }
}
