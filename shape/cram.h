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
constexpr int CRAM_DEFAULT_MAX_NAME_LENGTH = 16; // cramListReset sets it
constexpr int CRAM_MAX_NAME_LENGTH = 80;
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
    int32_t maxNameLength; // the longest page name, 0..CRAM_MAX_NAME_LENGTH
    int32_t count;
    SCramEntry entries[CRAM_MAX_TEXTURES];
    int32_t pageCount; // pages the last packing produced
};
extern SCramList gCramList;

// The packer's options: the caller sets the output base name, the page size (texels) and the
// number of pages (1 to 9) after cramInitOptions; the rest keep their defaults unless a caller
// has a reason.
struct SCramOptions {
    char baseName[CRAM_BASE_NAME_SIZE]; // output base name; its extension is cut off
    int32_t pageSize;                   // page width in pixels (default 0: the caller sets it)
    int32_t padding;                    // pixels round each texture on its page (2)
    int32_t coverage;                   // percent of the pages the textures should cover (95)
    int32_t acceptableSize;             // a packing square this small ends the search (1)
    int32_t pageCount;                  // pages to pack into (1)
    int32_t fillGaps;                   // grow the boxes into free space (1)
    int32_t showProgress;               // draw the packing while it runs (1)
    int32_t paintBorders;               // paint the padding with the edge pixels (1)
    int32_t timeLimit; // seconds after which the search keeps its best; 0 no limit (0)
};

// Empties the cram list, sets the mode and puts the longest page name back to
// CRAM_DEFAULT_MAX_NAME_LENGTH.
void cramListReset(int mode);
// The longest page name the packer may write; above CRAM_MAX_NAME_LENGTH it is that, below 0 it
// is 0.
void cramSetMaxNameLength(int length);
// The longest base name whose page names for count pages stay within the longest page name:
// that length - 5 (".RAW" and the terminator), less 1 more when count > 1 and 1 more when
// count > 9 (the page digits).
int cramMaxBaseNameLength(int count);
// Lists the texture under its name with the extension ".TGA" (cut to fit CRAM_NAME_SIZE) with
// the extent (min u, min v) .. (max u, max v), or widens the extent of the one already listed
// under that name. Returns its index, or -1 when the list is full.
int cramListAdd(const char* name, int32_t minU, int32_t minV, int32_t maxU, int32_t maxV);
// The index of the texture (its name with the extension ".TGA") in the cram list, or -1.
int cramListFind(const char* name);

// Fills the option record with zero and the packer's defaults (see SCramOptions).
void cramInitOptions(SCramOptions* options);
// Packs every listed texture into pages, quantises them and writes them: 1 when the pages were
// written, 0 when the cram was abandoned (no page written; the page count of an earlier cram
// stays).
int cramTextureList(const SCramOptions* options);
// The number of pages the last successful packing wrote (0 before any).
int cramGetPageCount();
// Maps u and v (texels, 0 .. 255.999) of listed texture `index` onto its place on its page, in
// place.
void fixupCramUV(int index, float* u, float* v);
// The page listed texture `index` went to, or -1 when it went to none.
int cramGetPage(int index);
// The output file name of a page ("" for a page the last packing did not produce).
const char* cramGetPageName(int page);

// The packer's calls that the editors' packing routines make (the keyframed model's pages and
// the deformable model build's), gathered in one record so that a test can put a recording
// double of the packer in their place.
struct SKfmCramCalls {
    void (*listReset)(int mode);
    void (*setMaxNameLength)(int length);
    int (*listAdd)(const char* name, int32_t minU, int32_t minV, int32_t maxU, int32_t maxV);
    void (*initOptions)(SCramOptions* options);
    int (*textureList)(const SCramOptions* options);
    int (*getPageCount)();
    int (*listFind)(const char* name);
    void (*fixupUV)(int index, float* u, float* v);
    int (*getPage)(int index);
    const char* (*getPageName)(int page);
};

// The calls the packing routines make: the packer's own above unless a test replaced them.
const SKfmCramCalls& kfmCramCalls();
// Test support: the packing routines call these instead (null: the packer's again). The record
// must outlive its use.
void setKfmCramCalls(const SKfmCramCalls* calls);
