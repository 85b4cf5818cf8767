// packedbitmapset.h - CPackedBitmapSet: an array of packed bitmaps used as the frames of an
// animation, cut from one joined .raw file, read from a .pbg file or built from a numbered
// sequence of files.
//
// PBG file (art folder, little-endian): "PBG" 0x1A, the number of PBM records that follow
// (not 0), then that many complete PBM records (see packedbitmap.h). Failures are fatal
// reports. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

#include "ui/packedbitmap.h"

class CPackedBitmapSet {
public:
    int32_t count;
    CPackedBitmap* frames;                 // count bitmaps, owned
    char name[PACKED_NAME_SIZE];           // the joined .raw or .pbg; empty for separate files
    int32_t commonWidth, commonHeight;     // the frames' size when all agree, else 0
    int32_t step;                          // the frame step of the last .pbg load

    CPackedBitmapSet();
    ~CPackedBitmapSet();
    CPackedBitmapSet(const CPackedBitmapSet&) = delete;
    CPackedBitmapSet& operator=(const CPackedBitmapSet&) = delete;

    // Count 0, no frames, empty name, common size 0 (frames are not freed).
    void init();
    // Destroys the frames; count 0.
    void freeAll();
    // freeAll, then n empty bitmaps (none for n < 1). Fatal "Unable to allocate %u bytes for %u
    // CPackedBitmaps in CPackedBitmapSet::alloc".
    void alloc(int n);

    // Cuts art\<name> into frames of width x height. Fatal: "Unable to open %s in
    // CPackedBitmapSet::loadJoinedRAW", "Size of %s is %lu, must be a multiple of frame size
    // %ux%u in CPackedBitmapSet::loadJoinedRAW", "Can't allocate %u bytes for RAW buffer in
    // CPackedBitmapSet::loadJoinedRAW", "Error reading from %s in
    // CPackedBitmapSet::loadJoinedRAW".
    void loadJoinedRAW(const char* fileName, int width, int height, int transparent, int remap);
    // Re-reads every frame (or only `frame` when frame >= 0) of the joined file and refills it.
    void reloadJoinedRAW(int remap, int frame);
    // Frame k - first is loadRAW of printf(format, k), k = first..last.
    void loadRAWSequence(const char* format, int width, int height, int first, int last,
                         int transparent, int remap);
    // The same with loadPBM; the common size is computed from the frames.
    void loadPBMSequence(const char* format, int first, int last, int remap);
    // Reads every step-th record of art\<name> (step below 1 counts as 1). Fatal: "Unable to
    // open PBG file %s", "IO error reading PBG (possibly corrupt file).", "Corrupt data detected
    // reading PBG." (bad magic, a count of 0 or below, or more records than the file can hold),
    // "Out of memory reading PBG", and the PBM record messages.
    void loadPBG(const char* fileName, int remap, int newStep, int headersOnly);
    // freeAll and loadPBG again with the stored step.
    void reloadPBG(int remap);
    // A named set by its extension (".raw" -> reloadJoinedRAW, ".pbg" -> reloadPBG); an
    // unnamed set reloads each frame (or only `frame` when frame >= 0) by its own name.
    void reload(int remap, int frame);
    // When the frame has no pixels: frees the pixels of every frame and reloads with remap for
    // that frame only.
    void ensureFrame(int frame);

    void remapFromACT(const char* actName);
    void remapPixels(const uint8_t* map);
    // By the set's name, or each frame by its own name for an unnamed set.
    void remapToScreen();
    // The bitmap objects plus every frame's memory size.
    uint32_t getMemorySize() const;
    // Writes the 8-byte header; fatal "Error writing PBG header".
    static void writePBGHeader(int recordCount, std::FILE* file);

private:
    void setName(const char* newName);
    void computeCommonSize();
};
