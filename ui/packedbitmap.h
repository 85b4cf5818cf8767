// packedbitmap.h - CPackedBitmap: an 8-bit bitmap with transparent areas stored as runs of
// opaque pixels per row, so that drawing touches only opaque pixels; read from and written to
// .pbm files.
//
// Run record (in memory and in files, little-endian): x (u16), length (u16), the length
// pixels, padding to a multiple of 4 (record size 4 + ((length + 3) & ~3)). The runs of row r
// are the records from rowOffsets[r] up to rowOffsets[r + 1], ordered by x, not overlapping;
// rowOffsets[height] is the size of runData. Widths above 65535 are not representable.
//
// PBM file: "PBM" 0x1A, width, height, left 0, top 0, right = width - 1, bottom = height - 1
// (int32 each), the height + 1 row offsets (u32), then the run data. Every record read from a
// file is checked against the bitmap's width and the data size before it is kept.
//
// A bitmap is empty, packed (offsets and runs) or headers-only (offsets, no runs); drawing and
// copying do nothing unless it is packed. Failures are fatal reports. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int PACKED_NAME_SIZE = 20;     // bytes of the name field (19 characters)
constexpr int PBM_HEADER_SIZE = 28;

class CPackedBitmap {
public:
    char name[PACKED_NAME_SIZE];
    uint8_t* runData;        // DEBUG_MALLOC'd, owned
    int32_t width, height;
    uint32_t* rowOffsets;    // height + 1 entries, DEBUG_MALLOC'd, owned
    int32_t packTransparent; // the transparent index load() packed with (-1: not packed here),
                             // so that pixels freed by freePixels can be packed again

    CPackedBitmap();
    // loadRAW(name, width, height, transparent, remap).
    CPackedBitmap(const char* name, int width, int height, int transparent, int remap);
    ~CPackedBitmap();
    CPackedBitmap(const CPackedBitmap&) = delete;
    CPackedBitmap& operator=(const CPackedBitmap&) = delete;

    // Frees runData and rowOffsets and clears the fields (the name stays).
    void free();
    // Frees runData only; the bitmap draws nothing until its pixels are loaded again.
    void freePixels();
    // Clears the data fields without freeing.
    void clear();

    // Stores the name. A name longer than 19 characters cannot be kept (the bitmap would later
    // reload another file): fatal "Bitmap name too long (%s)".
    void setName(const char* newName);
    int getWidth() const { return width; }
    int getHeight() const { return height; }
    // 4 x (height + 1) + rowOffsets[height]; 0 without row offsets.
    uint32_t getMemorySize() const;

    // Packs a raw 8-bit image (rows stride bytes apart; stride 0 = width). Fatal: "Unable to
    // allocate memory for rowOffset table in CPackedBitmap::load", "Out of memory packing file
    // \"%s\" on row %u trying to get %u bytes", "CPackedBitmap::load - invalid size %dx%d" (a
    // width outside 1..65535 or a height below 1).
    void load(const uint8_t* pixels, int newWidth, int newHeight, int transparent, int stride);
    // Reads width x height bytes of art\<name>, packs them and remaps when asked.
    void loadRAW(const char* newName, int newWidth, int newHeight, int transparent, int remap);
    // Re-reads the raw file of the bitmap's name into the existing runs (no repacking).
    void reloadRAW(int remap);
    // Copies, for every run, its pixels from the raw image (stride 0 = width). When the pixels
    // were freed (no runs to refill), the image is packed again with packTransparent.
    void refillPixels(const uint8_t* pixels, int stride);
    // Every stored pixel p becomes map[p].
    void remapPixels(const uint8_t* map);
    // Remaps through the .ACT palette belonging to actName (nearest screen palette indices).
    void remapFromACT(const char* actName);
    void remapToScreen();

    // The stored index at (x, y), or -1 for a transparent pixel, a row outside the bitmap or
    // a bitmap without pixels.
    int getPixel(int x, int y) const;

    // Copies every run onto the screen at (x + run x, y + row) through the row converter, with
    // no clipping: the caller guarantees that the bitmap lies on the screen.
    void draw(int x, int y) const;
    // Draws the part inside both the rectangle and the screen's clip window.
    void drawClipped(int x, int y, int clipLeft, int clipTop, int clipRight, int clipBottom) const;
    // Copies every run into a caller's buffer (top-left pixel dest, rows stride bytes apart),
    // converted to destBitsPerPixel (8, 16 or 32, through the current texture's colour tables);
    // fatal "CPackedBitmap::copyNoClip - invalid destBitsPerPixel: %d". Nothing without data or
    // with a null dest.
    void copyNoClip(uint8_t* dest, int stride, int destBitsPerPixel) const;
    void copyNoClipAt(uint8_t* dest, int stride, int destBitsPerPixel, int x, int y) const;

    // Reads one PBM record from an open file (headersOnly: offsets only, the run data is
    // skipped). Fatal: "IO error reading PBM (possibly corrupt file).", "Corrupt data detected
    // reading PBM.", "Out of memory reading PBM".
    void readPBM(std::FILE* file, int headersOnly);
    // Reads art\<name> ("Unable to open PBM file %s"), remaps when asked.
    void loadPBM(const char* newName, int remap);
    // Writes the header, the row offsets and the run data; fatal "Error writing PBM" (also for
    // a bitmap without pixels, which has no run data to write).
    void writePBM(std::FILE* file) const;
    // Saves to a program path (not a data folder) through a temporary file and a rename: fatal
    // "Unable to create PBM file %s", "Error writing PBM"; the old file stays on failure.
    void savePBM(const char* path) const;
    // By the extension after the first '.' of the name (case ignored): ".raw" -> reloadRAW,
    // ".pbm" -> loadPBM of the same name; other names do nothing.
    void reload(int remap);

    // True when the run data is well formed for the bitmap's width (every record inside its
    // row and the data, inside the width, in order); false records the first fault
    // (foundation/failreason.h).
    bool runsValid() const;

private:
    // Calls fn(row, x, length, pixels) for every run of every row.
    template <typename Fn>
    void forEachRun(Fn fn) const;
};
