// texturecache.cpp - the texture cache: loading .raw/.act/.opa textures into round-robin slots,
// finding them by name and slot hint, and the current-texture state of the span routines.
#include "raster/texturecache.h"

#include <cstdio>
#include <cstring>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/hwdriver.h"
#include "raster/palette.h"
#include "raster/screen.h"
#include "raster/scanconvert.h"
#include "raster/texturecolors.h"

CTextureCache* gTextureCache = nullptr;

namespace {

constexpr const char* TEXTURE_FOLDER = "art";
constexpr int32_t EMPTY_SIDE = 32;

// Addressing constants of one side.
struct SSideInfo {
    int32_t side, uShift, vShift;
    uint32_t uMask, vMask;
    int32_t log2Side;
};
constexpr SSideInfo SIDES[] = {
    {32, 19, 14, 31, 992, 5},        {64, 18, 12, 63, 4032, 6},
    {128, 17, 10, 127, 16256, 7},    {256, 16, 8, 255, 65280, 8},
    {512, 15, 6, 511, 0x3FE00, 9},   {1024, 14, 4, 1023, 0xFFC00, 10},
};

const SSideInfo* sideInfo(int32_t side) {
    for (const SSideInfo& s : SIDES)
        if (s.side == side)
            return &s;
    return nullptr;
}

// The side a .raw file of this length holds; 0 for any other length.
int32_t sideOfLength(int32_t length) {
    for (const SSideInfo& s : SIDES)
        if (s.side * s.side == length)
            return s.side;
    return 0;
}

// The texture current while no slot is: 32 x 32 of index 0, no opacity map.
const uint8_t EMPTY_TEXELS[EMPTY_SIDE * EMPTY_SIDE] = {};

// The cache the current slot belongs to (null while the empty texture is current).
const CTextureCache* gCurrentCache = nullptr;

void setCurrentState(int32_t slot, const uint8_t* texels, const uint8_t* opacity,
                     const uint8_t* palette, const SSideInfo& info) {
    gCurrentTextureSlot = slot;
    gCurrentTexels = texels;
    gCurrentOpacity = opacity;
    gCurrentTexturePalette = palette;
    gCurrentTextureSide = info.side;
    gTextureUShift = info.uShift;
    gTextureVShift = info.vShift;
    gTextureUMask = info.uMask;
    gTextureVMask = info.vMask;
    gTextureLog2Side = info.log2Side;
}

void setEmptyTexture() {
    gCurrentCache = nullptr;
    setCurrentState(-1, EMPTY_TEXELS, nullptr, gScreen.screenPalette, SIDES[0]);
}

// A stored name equals the given one (which counts only up to its first 63 characters).
bool sameName(const char* stored, const char* name) {
    const size_t length = strnlen(name, TEXTURE_NAME_SIZE - 1);
    return std::strncmp(stored, name, length) == 0 && stored[length] == '\0';
}

// Size of art\name through the file hooks (archives first); -1 when it is missing or the name
// would leave the art folder.
int32_t textureLength(const char* name) {
    if (!staysInsideFolder(name))
        return -1;
    return getFileSize(TEXTURE_FOLDER, name);
}

// Opens art\name for reading (null when it does not open or would leave the art folder).
std::FILE* openTextureFile(const char* name) {
    return staysInsideFolder(name) ? openInDir(TEXTURE_FOLDER, name, "rb") : nullptr;
}

// Reads up to size bytes of the file into buffer, zeroing what the file does not fill, and
// closes it.
void readAndClose(std::FILE* file, uint8_t* buffer, size_t size) {
    const size_t got = std::fread(buffer, 1, size, file);
    if (got < size)
        std::memset(buffer + got, 0, size - got);
    DEBUG_FCLOSE(file);
}

uint8_t* allocateOrDie(size_t size) {
    uint8_t* p = static_cast<uint8_t*>(DEBUG_MALLOC(size));
    if (!p)
        GTFO("CTextureCache::load - Out of memory.  Heap is probably trashed or you're out of VM");
    return p;
}

void freeBuffer(uint8_t*& p) {
    if (p)
        DEBUG_FREE(p);
    p = nullptr;
}

} // namespace

int32_t gCurrentTextureSlot = -1;
const uint8_t* gCurrentTexels = EMPTY_TEXELS;
const uint8_t* gCurrentOpacity = nullptr;
const uint8_t* gCurrentTexturePalette = gScreen.screenPalette;
int32_t gCurrentTextureSide = EMPTY_SIDE;
int32_t gTextureUShift = 19, gTextureVShift = 14;
uint32_t gTextureUMask = 31, gTextureVMask = 992;
int32_t gTextureLog2Side = 5;

// ---------------------------------------------------------------------------------------------
// CTextureCache
// ---------------------------------------------------------------------------------------------

CTextureCache::CTextureCache(int32_t slots)
    : wrapped(0),
      capacity(slots < 1 ? 1 : slots > TEXTURE_CACHE_SLOTS ? TEXTURE_CACHE_SLOTS : slots),
      side{}, pixels{}, opacity{}, names{}, palette{}, next(0) {}

CTextureCache::~CTextureCache() { clear(); }

void CTextureCache::clear() {
    if (gCurrentCache == this)
        setEmptyTexture();
    next = 0;
    for (int32_t i = 0; i < TEXTURE_CACHE_SLOTS; ++i) {
        names[i][0] = '\0';
        side[i] = 0;
        freeBuffer(pixels[i]);
        freeBuffer(opacity[i]);
        freeBuffer(palette[i]);
    }
    wrapped = 0;
}

int32_t CTextureCache::find(int32_t hint, const char* name) const {
    if (hint >= 0 && hint < capacity && sameName(names[hint], name))
        return hint;
    for (int32_t i = 0; i < next; ++i)
        if (sameName(names[i], name))
            return i;
    return -1;
}

int32_t CTextureCache::load(const char* name) {
    // 1. The side from the length of the .raw file.
    const int32_t length = textureLength(name);
    const int32_t newSide = sideOfLength(length);
    if (newSide == 0) {
        CFailReasonFile reading(TEXTURE_FOLDER, name);
        if (!staysInsideFolder(name))
            failReason("the name leaves the art folder");
        else if (length < 0)
            failReason("not found in a mounted archive or on the disk");
        else
            failReason("%d bytes is none of the texture lengths 1024, 4096, 16384, 65536, "
                       "262144 and 1048576 (sides 32 to 1024)",
                       length);
        GTFO("CTextureCache::load - Bad texture length : %s,%d", name, length);
    }

    // 2. The slot's palette buffer.
    const int32_t s = next;
    if (gCurrentCache == this && gCurrentTextureSlot == s)
        setEmptyTexture();   // its buffers are about to change
    if (!palette[s])
        palette[s] = allocateOrDie(PALETTE_BYTES);

    // 3. The palette from <base>.act, else the screen palette.
    char work[MAX_PATH_SIZE + 8];
    copyString(work, MAX_PATH_SIZE, name);
    char* dot = std::strchr(work, '.');
    if (!dot) {
        CFailReasonFile reading(TEXTURE_FOLDER, name);
        failReason("the name has no extension to replace with .act and .opa");
        GTFO("CTextureCache::load - Can't find extension");
    }
    std::strcpy(dot, ".act");
    if (std::FILE* file = openTextureFile(work))
        readAndClose(file, palette[s], PALETTE_BYTES);
    else
        std::memcpy(palette[s], gScreen.screenPalette, PALETTE_BYTES);

    // 4. The name.
    copyString(names[s], TEXTURE_NAME_SIZE, name);

    // 5. A new pixel buffer when the side changes (the old opacity map goes with the old one).
    const bool sideChanged = side[s] != newSide;
    if (sideChanged || !pixels[s]) {
        freeBuffer(pixels[s]);
        freeBuffer(opacity[s]);
        pixels[s] = allocateOrDie(size_t(length));
    }

    // 6. The indices from <base>.raw, else index 0 everywhere.
    std::strcpy(dot, ".raw");
    const size_t texels = size_t(newSide) * size_t(newSide);
    if (std::FILE* file = openTextureFile(work))
        readAndClose(file, pixels[s], texels);
    else
        std::memset(pixels[s], 0, texels);

    // 7. The opacity map from <base>.opa, else none.
    std::strcpy(dot, ".opa");
    if (std::FILE* file = openTextureFile(work)) {
        if (!opacity[s])
            opacity[s] = allocateOrDie(size_t(length));
        readAndClose(file, opacity[s], texels);
    } else {
        freeBuffer(opacity[s]);
    }

    // 8. Round-robin.
    side[s] = newSide;
    next = s + 1;
    if (next >= capacity) {
        wrapped = 1;
        next = 0;
    }
    return s;
}

void allocTextureCache() {
    freeTextureCache();
    gTextureCache = new CTextureCache(TEXTURE_CACHE_SLOTS);
}

void freeTextureCache() {
    if (!gTextureCache)
        return;
    gTextureCache->clear();
    delete gTextureCache;
    gTextureCache = nullptr;
}

void flushTextureCache() {
    if (gTextureCache)
        gTextureCache->clear();
}

// ---------------------------------------------------------------------------------------------
// Current texture and selection
// ---------------------------------------------------------------------------------------------

void selectBoxTexture() {
    static const uint8_t BOX_PALETTE[768] = {255, 255, 255};
    gCurrentCache = nullptr;
    setCurrentState(-1, EMPTY_TEXELS, nullptr, BOX_PALETTE, SIDES[0]);
    if (!gRendererActive)
        buildTextureColorTables(BOX_PALETTE);
}

void setCurrentTexture(CTextureCache* cache, int32_t slot) {
    const SSideInfo* info = nullptr;
    if (cache && slot >= 0 && slot < cache->capacity && cache->pixels[slot] &&
        cache->palette[slot])
        info = sideInfo(cache->side[slot]);
    if (!info) {
        setEmptyTexture();
        return;
    }
    gCurrentCache = cache;
    setCurrentState(slot, cache->pixels[slot], cache->opacity[slot], cache->palette[slot], *info);
    if (!gRendererActive)
        buildTextureColorTables(cache->palette[slot]);
}

namespace {

// Selection of a reference whose name field holds nameBytes bytes. Returns the slot selected,
// -1 when nothing was selected.
int32_t selectReference(int32_t* record, int nameBytes) {
    const char* field = reinterpret_cast<const char*>(record + 2);
    if (gRaster.shadowModeFlag || field[0] == '\0' || !gTextureCache)
        return -1;
    char name[TEXTURE_NAME_SIZE];
    const size_t length = strnlen(field, size_t(nameBytes) < sizeof name - 1
                                             ? size_t(nameBytes) : sizeof name - 1);
    std::memcpy(name, field, length);
    name[length] = '\0';
    int32_t slot = gTextureCache->find(int32_t(uint16_t(record[1])), name);
    const bool loaded = slot < 0;
    if (loaded)
        slot = gTextureCache->load(name);
    record[1] = slot;
    setCurrentTexture(gTextureCache, slot);
    if (gRendererActive) {
        if (loaded)
            rendererUpdateTexture(slot);
        else
            rendererSelectTexture(slot);
    }
    return slot;
}

} // namespace

int32_t* selectTexture(int32_t* record) {
    selectReference(record, TEXTURE_SHORT_NAME_SIZE);
    return record + TEXTURE_SHORT_REF_BYTES / 4;
}

int32_t* selectTexture72(int32_t* record) {
    selectReference(record, TEXTURE_NAME_SIZE);
    return record + TEXTURE_REF_BYTES / 4;
}

void uploadTexture(int32_t* record) {
    const int32_t slot = selectReference(record, TEXTURE_NAME_SIZE);
    if (slot >= 0 && gRendererActive)
        rendererUpdateTexture(slot);
}

void uploadTextureWithPalette(int32_t* record, const uint8_t* palette) {
    const int32_t slot = selectReference(record, TEXTURE_NAME_SIZE);
    if (slot >= 0 && gRendererActive)
        rendererUpdateTexturePalette(slot, palette);
}

int uploadUncachedTexture(int32_t texture, int32_t side, const uint8_t* texels,
                          const uint8_t* palette) {
    if (!gRendererActive)
        return 0;
    // The driver's texture update reads the side, texels and opacity of the current texture.
    const uint8_t* savedTexels = gCurrentTexels;
    const uint8_t* savedOpacity = gCurrentOpacity;
    const int32_t savedSide = gCurrentTextureSide;
    gCurrentTexels = texels;
    gCurrentOpacity = nullptr;
    gCurrentTextureSide = side;
    const int answer = rendererUpdateTexturePalette(texture, palette);
    gCurrentTexels = savedTexels;
    gCurrentOpacity = savedOpacity;
    gCurrentTextureSide = savedSide;
    return answer;
}

STextureRef* currentTextureRecord() {
    static STextureRef record;
    record.type = TEXTURE_REF_TYPE;
    record.hint = gCurrentTextureSlot;
    record.name[0] = '\0';
    if (gCurrentCache && gCurrentTextureSlot >= 0)
        copyString(record.name, sizeof record.name, gCurrentCache->names[gCurrentTextureSlot]);
    return &record;
}

void textureCacheStats(char* text, size_t size) {
    if (!text || size == 0)
        return;
    const CTextureCache* cache = gTextureCache;
    if (cache && cache->wrapped) {
        std::snprintf(text, size, "Texture cache has wrapped.  Make it bigger, please.");
        return;
    }
    int32_t counts[6] = {};
    const int32_t used = cache ? cache->next : 0;
    for (int32_t i = 0; i < used; ++i)
        for (int k = 0; k < 6; ++k)
            if (cache->side[i] == SIDES[k].side)
                ++counts[k];
    std::snprintf(text, size, "Total: %d, 32: %d, 64: %d, 128: %d, 256: %d, 512: %d, 1024: %d",
                  used, counts[0], counts[1], counts[2], counts[3], counts[4], counts[5]);
}
