// ground.h - CGround, a tiling height field of textured cells (the moving ground plane of sets
// whose geometry is a train), loaded from two raw files and a texture list of the data folder,
// drawn around the camera in painter's order without a depth buffer, and answering height and
// normal queries by the same triangles it draws; and eopen, the data-file open it loads through.
//
// Units: positions are the renderer's fixed point (world units x 256); a cell spans
// s = cellSize x 256 of them; heights are stored as file byte x 128 and multiplied by
// heightScale. The field tiles without end: cell indices wrap with the masks. Fatal reports
// (this module's file and line): "CGround::init - Out of memory", "CGround::init - Out of
// memory2", "eopen - ext not found!", "eopen - Cannot open file", and our "CGround::load - %s is
// too short" for a height or texture file that ends before every cell is set. Main thread only.
#pragma once

#include <cstdint>
#include <cstdio>

class CTextureList;

constexpr int32_t GROUND_VIEW_HALF = 30;    // default reach of the drawn area in cells
constexpr int32_t GROUND_CELL_SIZE = 8;     // default world size of a cell
constexpr int32_t GROUND_FIRST_SLOT = 32;   // vertex-pool slot of the first grid point
constexpr int32_t GROUND_MODE = 589;        // the renderer's polygon mode of the cells
constexpr int32_t GROUND_HEIGHT_STEP = 128; // stored height per file byte unit
constexpr int32_t GROUND_LIGHT = 0x3FFF;    // every drawn grid point's three light values
constexpr int32_t GLOBAL_GROUND_SIZE = 256; // cells a side of the one global ground

// One cell: its height (file byte x 128) and its texture index into the ground's texture list.
struct SGroundCell {
    int16_t height;
    int16_t texture;
};

class CGround {
public:
    CGround() = default;
    ~CGround();
    CGround(const CGround&) = delete;
    CGround& operator=(const CGround&) = delete;

    // Sets the size (both powers of two) and masks and the defaults: reach 30 cells each way,
    // cell size 8, height scale 1, no cells, no textures (what was held is not freed).
    void setDimensions(int32_t cellsX, int32_t cellsZ);
    // Releases what the ground holds, then allocates the cells and a new texture list.
    void init();
    // Frees the cells and the texture list.
    void release();
    // After init: heights from data\<name with ".raw">, texture indices (int16, low byte first)
    // from data\<name with ".clr">, row by row, and the texture list named name itself.
    void load(const char* name);
    // Draws the cells around the renderer's camera in painter's order (screen winding test on
    // meanwhile), using vertex-pool slots from GROUND_FIRST_SLOT on.
    void render();
    // Height (fixed point) and unit normal (components scaled to 65535) under a point; note z
    // first. Without cells the height is 0 and the normal points up.
    int32_t heightAt(int32_t z, int32_t x) const;
    void normalAt(int32_t z, int32_t x, int32_t out[3]) const;
    // The camera cell of a fixed-point coordinate: divided by s rounding toward zero, a negative
    // quotient decreased by one.
    int32_t cameraCellOf(int32_t coordinate) const;
    // The stored height x heightScale of a cell, indices wrapped.
    int32_t cornerHeight(int32_t column, int32_t row) const;

    // Fields, in this order.
    int32_t width = 0, depth = 0;         // cells along x and z
    int32_t widthMask = 0, depthMask = 0; // width - 1, depth - 1
    int32_t viewHalfX = GROUND_VIEW_HALF, viewHalfZ = GROUND_VIEW_HALF;
    int32_t cellSize = GROUND_CELL_SIZE;
    int32_t heightScale = 1;
    SGroundCell* cells = nullptr;     // width x depth, row by row (z major); owned
    CTextureList* textures = nullptr; // owned
    int32_t cameraCellX = 0, cameraCellZ = 0;
    int32_t visMinX = 0, visMaxX = 0, visMinZ = 0, visMaxZ = 0; // relative to the camera cell
    int32_t cornerSlots[4] = {}; // corners (x, z), (x + 1, z), (x + 1, z + 1), (x, z + 1)

private:
    // The cell under a point: its column and row (wrapped), the 16.16 fractions inside it, its
    // corner heights, its diagonal and which of its two triangles holds the point.
    struct SCellSample {
        int32_t column, row;
        int64_t fx, fz;
        int32_t h00, h10, h11, h01;
        bool equalParity, firstTriangle;
    };
    SCellSample sampleCell(int32_t z, int32_t x) const;
    int32_t slotOf(int32_t relativeColumn, int32_t relativeRow) const;
    void drawCell(int32_t relativeColumn, int32_t relativeRow);
};

// The one ground (256 x 256 cells), sized at static initialisation and released at exit.
extern CGround gGround;

// Opens data\<name with its extension, from its last ".", replaced by extension> in the folder
// through the archive-aware open. Fatal: "eopen - ext not found!" for a name without a dot,
// "eopen - Cannot open file" for a file that cannot be opened (or a name that is not plain).
std::FILE* eopen(const char* folder, const char* name, const char* extension, const char* mode);
