// filter.h - light filters: the square 8-bit patterns (texels 0..63) that spot lights project,
// read from raw files in the art folder or made as radial falloffs; the cache that lets lights
// share named filters; and the twelve preset filters of the narrow-light and wide-light tables.
//
// Filter names are plain content names of the art folder. Fatal reports:
// "CMorvexFilter::allocMemory - Out of memory", "CMorvexFilter::load - Bad filename : %s",
// "CMorvexFilter::load - Non-square filter %dx%d", "CMorvexFilter::load - Bad filter size %d",
// "CMorvexFilter::load - Bad filename", "CMorvexFilter::save - Bad filename",
// "CFilterCache::getFilter - Too many filters", "CFilterCache::getFilter - Out of memory".
// Main thread only.
#pragma once

#include <cstdint>

constexpr int FILTER_NAME_SIZE = 64; // bytes of a filter's name (63 characters and NUL)
constexpr int FILTER_MIN_SIDE = 64;  // texels of the smallest and largest filter file
constexpr int FILTER_MAX_SIDE = 256;
constexpr int FILTER_CACHE_SIZE = 64;
constexpr int NARROW_FILTER_COUNT = 8;
constexpr int WIDE_FILTER_COUNT = 4;

class CMorvexFilter {
public:
    // 64 x 64, "unnamed", no kernel.
    CMorvexFilter();
    ~CMorvexFilter();
    CMorvexFilter(const CMorvexFilter&) = delete;
    CMorvexFilter& operator=(const CMorvexFilter&) = delete;

    // (Re)allocates width x height kernel bytes (contents undefined).
    void allocMemory();
    // Reads a square kernel of 64..256 texels a side from art\<name>; each byte is divided by 4.
    void load(const char* fileName);
    // Writes the kernel to art\<name> (each texel x 4) through a temporary file; the old file
    // stays when the save fails (fatal).
    void save(const char* fileName);
    // Radial falloff: d = distance from the centre / (width / 2), at most 1, t = (1 - d) x
    // factor; each texel becomes texel x t (modulate) or t x 64, truncated, 64 and above 63.
    // Without modulate the kernel is (re)allocated first.
    void makeRadial(float factor, int modulate);

    int32_t width;
    int32_t height;
    char name[FILTER_NAME_SIZE];
    uint8_t* kernel; // width x height bytes, row-major, 0..63; or none
};

// Named filters shared by the lights; the cache owns them.
class CFilterCache {
public:
    CFilterCache();
    ~CFilterCache(); // freeAll
    CFilterCache(const CFilterCache&) = delete;
    CFilterCache& operator=(const CFilterCache&) = delete;

    // The filter of that name (exact, case-sensitive comparison of the whole name), loaded from
    // the art folder on first use, with radial modulated by a radial falloff (1.333).
    CMorvexFilter* getFilter(const char* fileName, int radial);
    // The filter of that name, or none.
    CMorvexFilter* findFilter(const char* fileName);
    // Deletes every filter; the cache is empty afterwards.
    void freeAll();

    int32_t count;
    // A name of the filter's own length (names that do not fit a filter's name field are
    // refused when the filter loads).
    char names[FILTER_CACHE_SIZE][FILTER_NAME_SIZE];
    CMorvexFilter* filters[FILTER_CACHE_SIZE];
};

// The cache of the program.
extern CFilterCache gFilterCache;

// The preset tables: entry i of the narrow table is narrow filter i (64 x 64, falloff factor
// (i + 1) x 0.125), entry i of the wide table wide filter i (256 x 256, factor (i + 1) x 0.25).
// The filters exist from static initialisation on (64 x 64, no kernel); makeLightFilters makes
// their kernels (start-up) and they are freed at exit.
extern CMorvexFilter* const gNarrowFilterTable[NARROW_FILTER_COUNT];
extern CMorvexFilter* const gWideFilterTable[WIDE_FILTER_COUNT];
void makeLightFilters();
