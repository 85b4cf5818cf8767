// texturecache.h - the global cache of square 8-bit textures and the current-texture state the
// span routines read.
//
// Texture files live in the art folder (names relative to it; mounted archives answer before
// the disk). One texture is up to three files sharing a base name:
// - name.raw: side x side palette indices, row by row from the top, no header; the length alone
//   gives the side: 1024 -> 32, 4096 -> 64, 16384 -> 128, 65536 -> 256, 262144 -> 512,
//   1048576 -> 1024; any other length (or a missing file, length -1) is fatal;
// - name.act: its palette, 768 bytes (256 x red, green, blue); without it the screen palette;
// - name.opa: side x side opacity bytes (0 transparent .. 255 opaque); optional.
// The name given to the cache is the .raw name with its extension; the .act, .opa and .raw file
// names replace everything from the name's first '.' on. Names are compared byte for byte
// (case-sensitive) and hold at most 63 characters.
//
// Slots are filled round-robin: no reference counts, no least-recently-used order. After a wrap
// each load overwrites the oldest slot; a drawer whose hint names a reused slot finds the name
// changed and loads its texture again. All buffers come from the debug allocator and belong to
// the cache. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TEXTURE_CACHE_SLOTS = 1024;     // slots of the global cache (and the most any has)
constexpr int TEXTURE_NAME_SIZE = 64;         // bytes of a name field (63 characters and NUL)
constexpr int TEXTURE_REF_TYPE = 13;          // type word of a texture reference
constexpr int TEXTURE_SHORT_NAME_SIZE = 16;   // name bytes of the 24-byte display-list form
constexpr int TEXTURE_SHORT_REF_BYTES = 24;
constexpr int TEXTURE_REF_BYTES = 72;

// Texture reference, 72 bytes: type word (13), slot hint, NUL-terminated file name. Display
// lists also hold a 24-byte short form (type 13, 16-byte name field) and the full form with the
// type word 64. Selecting a texture tries the hint's low 16 bits first and rewrites the hint
// with the slot found.
struct STextureRef {
    int32_t type;
    int32_t hint;
    char name[TEXTURE_NAME_SIZE];
};
static_assert(sizeof(STextureRef) == TEXTURE_REF_BYTES, "a texture reference is 72 bytes");

class CTextureCache {
public:
    int32_t wrapped;                          // 1 once the slot counter has wrapped round
    int32_t capacity;                         // number of slots in use, 1 .. 1024
    int32_t side[TEXTURE_CACHE_SLOTS];        // side of each slot's texture, 0 when empty
    uint8_t* pixels[TEXTURE_CACHE_SLOTS];     // side x side indices
    uint8_t* opacity[TEXTURE_CACHE_SLOTS];    // side x side opacity bytes, or null
    char names[TEXTURE_CACHE_SLOTS][TEXTURE_NAME_SIZE];
    uint8_t* palette[TEXTURE_CACHE_SLOTS];    // 768 bytes
    int32_t next;                             // the slot the next load fills

    // All slots empty, next 0, not wrapped. capacity is limited to 1 .. 1024.
    explicit CTextureCache(int32_t capacity);
    ~CTextureCache();
    CTextureCache(const CTextureCache&) = delete;
    CTextureCache& operator=(const CTextureCache&) = delete;

    // next := 0; every slot emptied and its buffers freed; not wrapped.
    void clear();
    // The hint when 0 <= hint < capacity and that slot holds name; else the first slot below
    // next holding name; else -1. After a wrap, slots at or above next are found only through
    // their hint.
    int32_t find(int32_t hint, const char* name) const;
    // Loads the texture into slot next and returns that slot. Fatal reports:
    // "CTextureCache::load - Bad texture length : %s,%d" (name, length; -1 when missing),
    // "CTextureCache::load - Can't find extension" (no '.' in the name),
    // "CTextureCache::load - Out of memory.  Heap is probably trashed or you're out of VM".
    // A .raw that then does not open gives index 0 everywhere, no .act the screen palette, no
    // .opa no opacity map; none of these is reported.
    int32_t load(const char* name);
};

// The global cache (null before allocTextureCache and after freeTextureCache).
extern CTextureCache* gTextureCache;

// Start-up: creates the global cache with 1024 slots. Shutdown: clears and frees it.
void allocTextureCache();
void freeTextureCache();
// Clears the global cache (the editors and the mission loader call it between levels).
void flushTextureCache();

// ---------------------------------------------------------------------------------------------
// Current texture (read by the span routines; the colour tables are in texturecolors.h)
// ---------------------------------------------------------------------------------------------
// While no texture is current (at start, and after the current slot is cleared or reloaded) the
// state describes a built-in 32 x 32 texture of index 0 without opacity map, slot -1.
extern int32_t gCurrentTextureSlot;
extern const uint8_t* gCurrentTexels;        // side x side indices, row-major
extern const uint8_t* gCurrentOpacity;       // null when the texture has no opacity map
extern const uint8_t* gCurrentTexturePalette;// 768 bytes
extern int32_t gCurrentTextureSide;
// Addressing of texture coordinates (16.16, 256.0 spans the texture, repeating): the texel of
// (u, v) is at ((u >> gTextureUShift) & gTextureUMask) + ((v >> gTextureVShift) & gTextureVMask).
extern int32_t gTextureUShift, gTextureVShift;
extern uint32_t gTextureUMask, gTextureVMask;
extern int32_t gTextureLog2Side;

// Texel offset of (u, v) in the current texture (shifts taken unsigned).
inline uint32_t texelOffset(int32_t u, int32_t v) {
    return ((uint32_t(u) >> gTextureUShift) & gTextureUMask) +
           ((uint32_t(v) >> gTextureVShift) & gTextureVMask);
}

// Makes the slot of the cache current: pointers, side and addressing; in software rendering it
// also fills the texture's colour tables from its palette (buildTextureColorTables). An empty
// slot (or one outside the cache) makes the built-in empty texture current.
void setCurrentTexture(CTextureCache* cache, int32_t slot);
// Makes the built-in box texture current: the empty texture's 32 x 32 texels of index 0 with a
// palette whose entry 0 is white, so that lit and vertex-alpha faces show their vertex colours
// (the editors' translucent boxes). In software rendering its colour tables are built.
void selectBoxTexture();

// Selects the texture of a 24-byte short reference (name field of 16 bytes) / of a 72-byte
// reference: nothing in shadow mode or for an empty name; otherwise finds the texture in the
// global cache (loading it when missing), rewrites the hint with its slot and makes it current.
// Return the address after the record (record + 24 bytes / record + 72 bytes).
int32_t* selectTexture(int32_t* record);
int32_t* selectTexture72(int32_t* record);
// selectTexture72, then the texture goes to the hardware driver with its own palette / with the
// given 768-byte palette (nothing more while no driver is active).
void uploadTexture(int32_t* record);
void uploadTextureWithPalette(int32_t* record, const uint8_t* palette);
// While a driver is active: sends a texture the cache does not hold (side x side indices without
// opacity map, such as a backdrop's copy) with its 768-byte palette to the driver's texture
// update under the given handle (the cache's slots use 0 .. TEXTURE_CACHE_SLOTS - 1). The
// current texture stays as it was. Returns the driver's answer, 0 without an active driver.
int uploadUncachedTexture(int32_t texture, int32_t side, const uint8_t* texels,
                          const uint8_t* palette);
// A reference {13, current slot, current slot's name} (a static record, rewritten each call).
STextureRef* currentTextureRecord();

// The cache's statistics into text (size bytes): "Texture cache has wrapped.  Make it bigger,
// please." after a wrap, else "Total: %d, 32: %d, 64: %d, 128: %d, 256: %d, 512: %d, 1024: %d".
void textureCacheStats(char* text, size_t size);
