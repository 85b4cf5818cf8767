// bitmaputil.h - the cockpit bitmap utilities: raw 8-bit bitmaps with .ACT palettes read and
// remapped to the screen palette, rows converted to the screen's depth, bitmaps drawn whole,
// by rows or through span tables, antialiased lines, and the edge lists that keep the outlines
// of 8-bit shapes smooth at 16 and 32 bits per pixel.
//
// Files live in the art folder. A raw bitmap is width x height palette indices, rows top first,
// no header (only its first width x height bytes are read); its palette is the file of the same
// name with the extension ".ACT" (768 bytes: 256 x red, green, blue). Destination rows and
// columns of every blit are screen pixels at every depth. Failures are fatal reports. Buffers
// returned by the loaders belong to the caller and are freed with DEBUG_FREE. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

class CPackedBitmap;

// ---------------------------------------------------------------------------------------------
// Span tables and edge lists
// ---------------------------------------------------------------------------------------------

constexpr int MAX_ROW_SPANS = 16;
constexpr int MAX_TRACE_EDGES = 512;     // edges collected by one traceEdges call (fatal at 512)
constexpr int EDGE_LINE_COLOUR = 251;    // drawEdgeLines and markEdgeEnds

// One bitmap row: its opaque spans (start column and length), in row order.
struct SSpanRow {
    int32_t count;                       // 0..16
    int32_t start[MAX_ROW_SPANS];
    int32_t length[MAX_ROW_SPANS];
};

// One edge (8 bytes in memory and in files): x0, y0, x1 as int16, then y1 in the low 15 bits
// (sign-extended from bit 14) with the side flag (which side of the edge is blended) on top.
struct SEdge {
    int16_t x0, y0, x1;
    uint16_t y1Side;

    int y1() const { return int(int16_t(uint16_t(y1Side << 1))) >> 1; }
    int side() const { return y1Side >> 15; }
};
static_assert(sizeof(SEdge) == 8, "an edge record is 8 bytes");

// An edge list: its edges (DEBUG_MALLOC'd, owned by whoever holds the list) and their count.
struct SEdgeList {
    SEdge* edges = nullptr;
    int32_t count = 0;
};

// ---------------------------------------------------------------------------------------------
// Files and palettes
// ---------------------------------------------------------------------------------------------

// Reads size bytes of art\<name> into buffer; with a null buffer allocates size bytes first.
// Fatal: "Unable to allocate %u bytes for bitmap file (%s).", "Unable to open bitmap file
// (%s).", "Unable to read bitmap file (%s)." (file shorter than size).
uint8_t* readBitmapFile(const char* name, uint8_t* buffer, uint32_t size);
// Reads the 768-byte .ACT palette of name (extension replaced by ".ACT", or added) from art\.
// A missing file gives the default palette; a short one is fatal "Error reading %s.".
void readACTPalette(const char* name, uint8_t* palette);
// map[i] = the screen palette index nearest to ACT colour i (through the quick map).
void buildACTMap(const char* name, uint8_t* map);
// Replaces each of count pixels p by the ACT map's entry; transparent (0..255) maps to itself.
void remapBitmapToScreen(const char* name, uint8_t* pixels, uint32_t count, int transparent);
// readBitmapFile (allocating when buffer is null), remapBitmapToScreen and, with a span table
// of height rows, traceSpans. Returns the buffer.
uint8_t* loadBitmapFile(const char* name, int width, int height, SSpanRow* spanTable,
                        uint8_t* buffer, int transparent);
// Reads and remaps into an existing buffer; nothing without a buffer.
void reloadBitmapFile(const char* name, uint8_t* buffer, uint32_t size, int transparent);
// Fills the current texture's colour tables from a 768-byte palette and makes it the current
// texture palette.
void installCockpitPalette(const uint8_t* palette);
// Reads a file of height rows of width bytes turned a quarter turn: file (row b, column i) goes
// to buffer row i, column height - 1 - b (the buffer has width rows of height bytes); remaps
// when asked. Allocates when buffer is null ("Unable to allocate %u bytes for rotated bitmap
// file (%s)."); file messages as readBitmapFile.
uint8_t* loadRotatedBitmap(const char* name, uint8_t* buffer, int width, int height, int remap,
                           int transparent);
// Turns width x height pixels in place by a quarter turn: (row i, column j) goes to row j,
// column height - 1 - i; the result has height columns. Fatal "Unable to allocate %u bytes for
// temporary rotated bitmap.".
void rotateBitmap(uint8_t* pixels, int width, int height, int bytesPerPixel);
void mirrorBitmapRows(uint8_t* pixels, int width, int rows, int bytesPerPixel);
void flipBitmapRows(uint8_t* pixels, int width, int rows, int bytesPerPixel);

// ---------------------------------------------------------------------------------------------
// Row converters: count 8-bit pixels copied or converted to a destination
// ---------------------------------------------------------------------------------------------

using RowConverter = void (*)(void* dest, const uint8_t* src, int count);

void copyRow8(void* dest, const uint8_t* src, int count);
void copyRow8MMX(void* dest, const uint8_t* src, int count);
// 16-bit pixels from the current texture's 16-bit colour table.
void convertRow16(void* dest, const uint8_t* src, int count);
// The same, written as 32-bit pairs after a first pixel alone when dest is not 4-byte aligned.
void convertRow16Pairs(void* dest, const uint8_t* src, int count);
// 32-bit pixels from the current texture's 32-bit colour table.
void convertRow32(void* dest, const uint8_t* src, int count);
// By screen depth: 8 -> copyRow8MMX (copyRow8 without MMX), 16 -> convertRow16, 32 ->
// convertRow32.
RowConverter getRowConverter();

// ---------------------------------------------------------------------------------------------
// Blits onto the screen. data is the bitmap, stride its row length, spans a span table (one
// record per bitmap row) or null for whole rows. "No clipping" means the caller guarantees that
// everything drawn lies on the screen.
// ---------------------------------------------------------------------------------------------

// Whole rows of width pixels at (x, screenRow...), no clipping.
void drawBitmapRows(const uint8_t* data, int x, int screenRow, int width, int rows);
// The same with the columns cut to the clip window.
void drawBitmapRowsClipped(const uint8_t* data, int x, int screenRow, int width, int rows);
// The spans of each row, no clipping.
void drawSpanBitmap(const uint8_t* data, const SSpanRow* spans, int x, int screenRow, int stride,
                    int rows);
// A screen-sized bitmap and table at (0, 0).
void drawSpanBitmapFull(const uint8_t* data, const SSpanRow* spans);
// The spans cut to the clip window's columns.
void drawSpanBitmapAt(const uint8_t* data, const SSpanRow* spans, int x, int screenRow,
                      int stride, int rows);
// Bitmap rows firstRow .. lastRow - 1 at screen rows screenRow.., the bitmap moved left by
// xShift (bitmap column c lands on screen column x + c - xShift), spans cut to the clip
// window's columns.
void drawSpanBitmapWindow(const uint8_t* data, const SSpanRow* spans, int x, int firstRow,
                          int xShift, int screenRow, int stride, int lastRow);
// The same rows and shift; on the k-th row drawn only the bitmap columns c - k .. c + 1 + k
// (c = half the screen width plus xShift), also kept inside the clip window's columns.
void drawSpanBitmapWedge(const uint8_t* data, const SSpanRow* spans, int x, int firstRow,
                         int xShift, int screenRow, int stride, int lastRow);
// A screen-sized bitmap and table: only the clip window's rows.
void drawSpanBitmapScreen(const uint8_t* data, const SSpanRow* spans);
// Columns x0..x1 of rows y0..y1 - 1 of a screen-sized bitmap, at the same place.
void drawBitmapRegion(const uint8_t* data, int x0, int y0, int x1, int y1);
// Screen columns x0..x1 of bitmap rows firstRow .. lastRow - 1 at screen rows screenRow..;
// screen column c takes bitmap column c + shift + half the screen width.
void drawBitmapCentredStrip(const uint8_t* data, int x0, int firstRow, int x1, int lastRow,
                            int shift, int screenRow, int stride);
// Rows of width bytes copied into a byte buffer at (x, y).
void copyBitmapRows8(uint8_t* dest, int destStride, const uint8_t* data, int width, int rows,
                     int x, int y);
// Every 0 pixel of dest (width x rows) takes the pixel of a screen-width source at
// (x + column, firstRow + row).
void fillTransparentFrom(uint8_t* dest, int width, int rows, int x, const uint8_t* src,
                         int firstRow);
// Copies a width x rows rectangle of a screen-width image at (x, firstRow) into dest.
void copyScreenRect(uint8_t* dest, int x, const uint8_t* src, int firstRow, int width, int rows);

// ---------------------------------------------------------------------------------------------
// Spans, edges and lines
// ---------------------------------------------------------------------------------------------

// Builds the span table of a width x height bitmap. Fatal: "Invalid transparent color index:
// %d", "Too many spans: bitmap %s, spans %d, scanline %d".
void traceSpans(const uint8_t* pixels, const char* name, SSpanRow* spanTable, int width,
                int height, int transparent);
// Traces edges along the ends of the spans of each pair of consecutive rows and appends them
// to edges (count in edgeCount; a null list starts empty). Returns the (reallocated) list.
// Nothing with enabled 0. Fatal: "Unable to allocate %u bytes for edge list.", "Reached max
// trace edges: edges %d, scanline %d".
SEdge* traceEdges(int enabled, const SSpanRow* spanTable, SEdge* edges, int32_t* edgeCount,
                  int width, int height, int maxGapAbove, int maxGapBelow, int maxRun);
void setEdge(SEdge* edges, int index, int x0, int y0, int x1, int y1, int side);
// For a bitmap turned by loadRotatedBitmap: (x, y) -> (y, width - 1 - x), ends swapped so the
// first has the smaller y; the side flag stays.
void rotateEdges(SEdge* edges, int count, int width);

// Reads the binary edge list file art\<name> (int32 number of lists, then per list an int32
// edge count and that many 8-byte records) into count lists, freeing their old edges. Every
// count is checked against the bytes left in the file. Fatal: "Unable to open edge list file
// (%s).", "Unable to read number of edge lists (%s).", "Invalid number of edge lists in file
// (%s).", "Unable to read number of edges (%s).", "Unable to read edge list (%s)." (also for a
// negative count or one larger than the file holds), "Unable to allocate memory for edge
// list." (after the same line on the console).
void readEdgeLists(const char* name, SEdgeList* lists, int count);
// One list from a file that holds exactly one.
void readEdgeList(const char* name, SEdgeList* list);
// Writes the text dump to art\<name> through a temporary file: "%d\n" lists, then per list
// "%d\n" edges and one "%3d %3d %3d %3d %d\n" line per edge. Fatal: "Edge list array is
// empty!", "Could not create output file (%s).".
void writeEdgeLists(const char* name, const SEdgeList* lists, int count);
// Each edge as a plain line in colour 251, moved by (x, y), coordinates kept in the clip window.
void drawEdgeLines(const SEdge* edges, int count, int x, int y);
// Colour 251 at both ends of each edge in a width x height buffer; fatal "Edge out of range:
// edge %d" for an end outside it.
void markEdgeEnds(uint8_t* buffer, const SEdge* edges, int count, int width, int height);
// Each edge moved by (x, y) through drawAAEdge, its colours read from the width x height
// bitmap at its end points; an edge with an end outside the bitmap is skipped.
void drawAAEdges(const uint8_t* pixels, const SEdge* edges, int count, int x, int y, int width,
                 int height);
// The same with the colours read from a packed bitmap (an end on a transparent pixel skips the
// edge); nothing without a width.
void drawAAEdgesPacked(const CPackedBitmap& bitmap, const SEdge* edges, int count, int x, int y);
// One-sided antialiased edge from colour0 to colour1 (only for y0 <= y1).
void drawAAEdge(int x0, int y0, int x1, int y1, int colour0, int colour1, int side);
// Antialiased line in a colour index (Wu's method, 16-bit fractions).
void drawWindowLine(int x0, int y0, int x1, int y1, int colour);
// The pixel of a colour index (the current texture's colour tables) when inside the clip window.
void putWindowPixel(int x, int y, int colour);
// At 16 and 32 bpp inside the clip window: each channel = colour x (1 - weight) + screen x
// weight, truncated; the colour from the current texture's table (Index) or the screen palette
// (Palette). weight 0..1. Nothing at 8 bpp.
void blendPixelIndex(int x, int y, float weight, int colour);
void blendPixelPalette(int x, int y, float weight, int colour);

// Line mode: 0 (initial) rejects a line whose ends both lie beyond the same clip edge; 1 clips
// every dot only. Edge no-clip flag: 1 skips that rejection for antialiased edges.
int getLineNoReject();
void setLineNoReject(int mode);
int getEdgeNoClip();
void setEdgeNoClip(int flag);

// heights[k] (k = 0..count - 1) = the largest column height among columns k .. k + window - 1
// of a bitmap of stride columns and height rows, a column's height being 1 + the row of its
// lowest pixel of the colour (0 without one). Fatal: "Invalid height array size." (count below
// stride - window + 1), "No room for scroll bitmap height table.".
void buildScrollHeightTable(const uint8_t* pixels, int stride, int height, int window,
                            int32_t* heights, int count, int colour);
