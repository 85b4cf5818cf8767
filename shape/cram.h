// cram.h - texture cramming: the cram list of textures with the extents of their used texture
// coordinates, and the packer that packs the listed textures into shared pages, quantises them and
// writes them, mapping each texture's coordinates onto its place on its page.
//
// One cram list per program (at most CRAM_MAX_TEXTURES textures). Texture names are listed with
// their extension replaced by ".TGA" and compared without regard to case. Extents are 16.16
// integers as keyframed polygons store them. Main thread only.
#pragma once

#include <cstdint>

constexpr int CRAM_MAX_TEXTURES = 250;
constexpr int CRAM_DEFAULT_PADDING = 16; // pixels; cramListReset sets it
constexpr int CRAM_MAX_PADDING = 80;
constexpr int CRAM_NAME_SIZE = 80;       // bytes of a listed name (79 characters and the NUL)
constexpr int CRAM_BASE_NAME_SIZE = 256; // bytes of the output base name

// One listed texture.
struct SCramEntry {
    char name[CRAM_NAME_SIZE]; // the texture's name with the extension ".TGA"
    int32_t minU, minV, maxU, maxV;
};

// The cram list and the packer's settings.
struct SCramList {
    int32_t mode;
    int32_t padding; // pixels between packed textures, 0..CRAM_MAX_PADDING
    int32_t count;
    SCramEntry entries[CRAM_MAX_TEXTURES];
    int32_t pageCount; // pages the last packing produced
};
extern SCramList gCramList;

// The packer's options: the caller sets the output base name, the page size (64, 128 or 256
// texels) and the number of pages (1 to 4) after cramInitOptions.
struct SCramOptions {
    char baseName[CRAM_BASE_NAME_SIZE];
    int32_t pageSize;
    int32_t pageCount;
};

// Empties the cram list, sets the mode and puts the padding back to CRAM_DEFAULT_PADDING.
void cramListReset(int mode);
// The padding between packed textures, kept within 0..CRAM_MAX_PADDING.
void cramSetPadding(int pixels);
// padding + (1 when count < 10) + (1 when count < 2) - 7: the length to which a pack's base name
// is cut for count pages.
int cramPaddingFor(int count);
// Lists the texture under its name with the extension ".TGA" (cut to fit CRAM_NAME_SIZE) with
// the extent (min u, min v) .. (max u, max v), or widens the extent of the one already listed
// under that name. Returns its index, or -1 when the list is full.
int cramListAdd(const char* name, int32_t minU, int32_t minV, int32_t maxU, int32_t maxV);
// The index of the texture (its name with the extension ".TGA") in the cram list, or -1.
int cramListFind(const char* name);

// Fills the option record with the packer's defaults (no base name, 256-texel pages, 1 page).
void cramInitOptions(SCramOptions* options);
// Packs every listed texture into pages, quantises them and writes them.
void cramPackTextures(const SCramOptions* options);
// The number of pages the last packing produced (0 before any).
int cramGetPageCount();
// Maps u and v (texels, 0 .. 255.999) of listed texture `index` onto its place on its page, in
// place.
void fixupCramUV(int index, float* u, float* v);
// The page listed texture `index` went to, or -1 when it went to none.
int cramGetPage(int index);
// The output file name of a page ("" for a page the last packing did not produce).
const char* cramGetPageName(int page);
