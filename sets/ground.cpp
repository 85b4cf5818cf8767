// ground.cpp - the tiling ground height field: loading, height and normal queries, drawing.
#include "sets/ground.h"

#include <cstring>
#include <new>

#include "foundation/debugmem.h"
#include "foundation/failreason.h"
#include "foundation/fileio.h"
#include "foundation/gtfo.h"
#include "foundation/strutil.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/renderer.h"
#include "scene/texturelist.h"

namespace {

// Answers height and normal queries on a ground grid that repeats without end in x and z, and
// draws the part around the camera. setDimensions fixes the size, init allocates the cells and
// load fills them, in that order; queries and drawing then go through cornerHeight, which wraps
// the cell numbers. sampleCell and drawCell split a cell along the same diagonal, chosen by the
// parity of its column and row, so the queries describe the surface that is drawn. render projects
// the grid points into the shared vertex pool first and then draws the cells from it.
constexpr int32_t TEXEL_LOW = 8 << 16; // the corners' texture coordinates, 16.16 texels
constexpr int32_t TEXEL_HIGH = 248 << 16;
constexpr int32_t FOG_FULL = 65535;

// A 16.16 product in 64 bits.
int32_t mul16(int64_t a, int64_t b) { return int32_t((a * b) >> 16); }

// Releases the global ground at exit.
struct SGlobalGround {
    SGlobalGround() { gGround.setDimensions(GLOBAL_GROUND_SIZE, GLOBAL_GROUND_SIZE); }
    // Runs before gGround's own destructor, because the object declared later is destroyed first.
    // The second release then finds null pointers and does nothing.
    ~SGlobalGround() { gGround.release(); }
};

} // namespace

// Must stay above sGlobalGround, whose constructor already uses it; objects in one source file are
// constructed in order of definition.
CGround gGround;
namespace {
SGlobalGround sGlobalGround;
}

CGround::~CGround() { release(); }

// Both counts must be powers of two, as the masks replace a remainder: with 256 cells, column 256
// becomes 0 and -1 becomes 255. The pointers are cleared without being freed, so a loaded ground
// needs release first.
void CGround::setDimensions(int32_t cellsX, int32_t cellsZ) {
    width = cellsX;
    depth = cellsZ;
    widthMask = cellsX - 1;
    depthMask = cellsZ - 1;
    viewHalfX = viewHalfZ = GROUND_VIEW_HALF;
    cellSize = GROUND_CELL_SIZE;
    heightScale = 1;
    cells = nullptr;
    textures = nullptr;
}

// Needs the dimensions set. The cells start as zeros, so the ground is flat until load fills it.
void CGround::init() {
    release();
    cells =
        static_cast<SGroundCell*>(DEBUG_CALLOC(size_t(width) * size_t(depth), sizeof(SGroundCell)));
    if (cells == nullptr) GTFO("CGround::init - Out of memory");
    textures = new (std::nothrow) CTextureList;
    if (textures == nullptr) GTFO("CGround::init - Out of memory2");
}

void CGround::release() {
    if (cells != nullptr) DEBUG_FREE(cells);
    cells = nullptr;
    delete textures;
    textures = nullptr;
}

// Swaps the part after the last dot for another extension, so "hills.tga" with "raw" opens
// "hills.raw". It stops the program on a name without a dot, one that is too long or not plain, or
// a missing file, so callers need not test for null.
std::FILE* eopen(const char* folder, const char* name, const char* extension, const char* mode) {
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr) GTFO("eopen - ext not found!");
    char fileName[MAX_PATH_SIZE];
    if (!copyStringN(fileName, sizeof fileName, name, size_t(dot - name) + 1) ||
        !appendFormat(fileName, sizeof fileName, "%s", extension) || !isPlainName(fileName))
        GTFO("eopen - Cannot open file");
    std::FILE* file = openInDir(folder, fileName, mode);
    if (file == nullptr) GTFO("eopen - Cannot open file");
    return file;
}

// Relies on init having allocated both the cells and the texture list. The files hold the cells
// row by row, one byte each for the height and two for the texture.
void CGround::load(const char* name) {
    const size_t count = size_t(width) * size_t(depth);
    {
        std::FILE* file = eopen("data", name, "raw", "rb");
        for (size_t i = 0; i < count; ++i) {
            const int c = std::fgetc(file);
            if (c == EOF) {
                // Closed before the stop is reported, since the code below is not reached.
                DEBUG_FCLOSE(file);
                CFailReasonFile scope("data", name);
                failReason("the height file ends after %zu of %zu cells", i, count);
                GTFO("CGround::load - %s is too short", name);
            }
            cells[i].height = int16_t(c * GROUND_HEIGHT_STEP);
        }
        DEBUG_FCLOSE(file);
    }
    {
        std::FILE* file = eopen("data", name, "clr", "rb");
        for (size_t i = 0; i < count; ++i) {
            const int lo = std::fgetc(file);
            // The second byte is read only if the first was there, so a file cut in the middle of
            // a pair is caught too.
            const int hi = lo == EOF ? EOF : std::fgetc(file);
            if (hi == EOF) {
                DEBUG_FCLOSE(file);
                CFailReasonFile scope("data", name);
                failReason("the texture file ends after %zu of %zu cells", i, count);
                GTFO("CGround::load - %s is too short", name);
            }
            // Low byte first: 0x34 followed by 0x12 gives 0x1234, or 4660.
            cells[i].texture = int16_t(uint16_t(lo | (hi << 8)));
        }
        DEBUG_FCLOSE(file);
    }
    textures->load(name);
}

int32_t CGround::cornerHeight(int32_t column, int32_t row) const {
    if (cells == nullptr) return 0;
    // Masking also wraps negative numbers correctly, so callers can pass column + 1 or a
    // camera-relative cell without checking the edge of the map.
    const SGroundCell& cell = cells[size_t(row & depthMask) * size_t(width) + (column & widthMask)];
    return int32_t(cell.height) * heightScale;
}

int32_t CGround::cameraCellOf(int32_t coordinate) const {
    const int32_t s = cellSize * 256;
    int32_t q = coordinate / s;
    if (q < 0) --q;
    return q;
}

// Finds the cell under a point, its four corner heights and which of its two triangles holds the
// point. heightAt and normalAt both start here, so they agree on the triangle.
CGround::SCellSample CGround::sampleCell(int32_t z, int32_t x) const {
    SCellSample c;
    const uint32_t s = uint32_t(cellSize) * 256u;
    // Unsigned arithmetic makes a negative coordinate wrap round to the far side of the map
    // instead of rounding towards zero. This and the mask below hold only while the cell size is a
    // power of two.
    c.column = int32_t((uint32_t(x) / s) & uint32_t(widthMask));
    c.row = int32_t((uint32_t(z) / s) & uint32_t(depthMask));
    // The position inside the cell as a 16.16 fraction: halfway across gives 32768, and it always
    // stays below 65536.
    c.fx = int64_t(uint32_t(x) & (s - 1)) * 65536 / s;
    c.fz = int64_t(uint32_t(z) & (s - 1)) * 65536 / s;
    c.h00 = cornerHeight(c.column, c.row);
    c.h10 = cornerHeight(c.column + 1, c.row);
    c.h11 = cornerHeight(c.column + 1, c.row + 1);
    c.h01 = cornerHeight(c.column, c.row + 1);
    c.equalParity = (c.column & 1) == (c.row & 1);
    // With equal parity the diagonal runs from (0, 0) to (1, 1), otherwise from (1, 0) to (0, 1).
    // A point exactly on it goes to the second triangle.
    c.firstTriangle = c.equalParity ? c.fz < c.fx : c.fz < 65536 - c.fx;
    return c;
}

int32_t CGround::heightAt(int32_t z, int32_t x) const {
    const SCellSample c = sampleCell(z, x);
    const int64_t h00 = c.h00, h10 = c.h10, h11 = c.h11, h01 = c.h01;
    if (c.equalParity) {
        // Walks along two edges of the triangle and adds their rises. With corner heights 0, 100
        // and 200, fx = 0.75 and fz = 0.25, that is 0 + 75 + 25 = 100.
        if (c.firstTriangle) return int32_t(h00 + mul16(c.fx, h10 - h00) + mul16(c.fz, h11 - h10));
        return int32_t(h00 + mul16(c.fz, h01 - h00) + mul16(c.fx, h11 - h01));
    }
    // For the other diagonal both triangles share the corner at (1, 0), so distance in x is
    // measured back from there.
    const int64_t gx = 65536 - c.fx;
    if (c.firstTriangle) return int32_t(h10 + mul16(gx, h00 - h10) + mul16(c.fz, h01 - h00));
    return int32_t(h10 + mul16(c.fz, h11 - h10) + mul16(gx, h01 - h11));
}

void CGround::normalAt(int32_t z, int32_t x, int32_t out[3]) const {
    const SCellSample c = sampleCell(z, x);
    // (height difference along x, s, height difference along z) from the triangle's edges.
    int32_t v[3] = {0, cellSize * 256, 0};
    // Each difference is the nearer corner minus the farther one, so the vector leans downhill: if
    // the height drops by 100 along x, v[0] is +100. Level ground gives a vector straight up.
    if (c.equalParity && c.firstTriangle) {
        v[0] = c.h00 - c.h10; // edges (c, r)-(c+1, r) and (c+1, r)-(c+1, r+1)
        v[2] = c.h10 - c.h11;
    } else if (c.equalParity) {
        v[0] = c.h01 - c.h11; // edges (c, r+1)-(c+1, r+1) and (c, r)-(c, r+1)
        v[2] = c.h00 - c.h01;
    } else if (c.firstTriangle) {
        v[0] = c.h00 - c.h10; // edges (c, r)-(c+1, r) and (c, r)-(c, r+1)
        v[2] = c.h00 - c.h01;
    } else {
        v[0] = c.h01 - c.h11; // edges (c, r+1)-(c+1, r+1) and (c+1, r)-(c+1, r+1)
        v[2] = c.h10 - c.h11;
    }
    normalizeFixed(out, v);
}

int32_t CGround::slotOf(int32_t relativeColumn, int32_t relativeRow) const {
    // Each column takes 2 * viewHalfZ + 2 slots, because rows run from -viewHalfZ to viewHalfZ +
    // 1, the extra one being the far side of the last cell. With a half size of 10 neighbouring
    // columns lie 22 slots apart.
    return (relativeColumn + viewHalfX) * (2 * viewHalfZ + 2) + (relativeRow + viewHalfZ) +
           GROUND_FIRST_SLOT;
}

// Expects render to have projected the four corners and set the camera cell.
void CGround::drawCell(int32_t relativeColumn, int32_t relativeRow) {
    cornerSlots[0] = slotOf(relativeColumn, relativeRow);
    cornerSlots[1] = slotOf(relativeColumn + 1, relativeRow);
    cornerSlots[2] = slotOf(relativeColumn + 1, relativeRow + 1);
    cornerSlots[3] = slotOf(relativeColumn, relativeRow + 1);
    uint32_t codes = 0xFFFFFFFFu;
    // Bits left after the AND are common to all four corners, so a cell is skipped only when it
    // lies wholly beyond one plane.
    for (int32_t slot : cornerSlots) codes &= uint32_t(gVertexPool[slot].screenX);
    if ((codes & OUTCODE_OUTSIDE) != 0 && (codes & 0xFFu) != 0) return;

    const int32_t column = cameraCellX + relativeColumn, row = cameraCellZ + relativeRow;
    const SGroundCell& cell = cells[size_t(row & depthMask) * size_t(width) + (column & widthMask)];
    textures->bindTextureId(cell.texture);
    static constexpr int32_t UV[4][2] = {{TEXEL_LOW, TEXEL_HIGH},
                                         {TEXEL_HIGH, TEXEL_HIGH},
                                         {TEXEL_HIGH, TEXEL_LOW},
                                         {TEXEL_LOW, TEXEL_LOW}};
    for (int k = 0; k < 4; ++k) {
        // Neighbouring cells share these vertices but need different texture coordinates, so they
        // are written anew for each cell just before it is drawn.
        gVertexPool[cornerSlots[k]].u = UV[k][0];
        gVertexPool[cornerSlots[k]].v = UV[k][1];
    }
    // Corner numbers 0 (x, z), 1 (x + 1, z), 2 (x + 1, z + 1), 3 (x, z + 1).
    static constexpr int EQUAL[2][3] = {{2, 1, 0}, {3, 2, 0}};
    // These splits have to match the diagonals in sampleCell, or objects placed by heightAt would
    // sink into the drawn ground or float above it.
    static constexpr int OTHER[2][3] = {{3, 1, 0}, {3, 2, 1}};
    const auto& triangles = ((column & 1) == (row & 1)) ? EQUAL : OTHER;
    for (const auto& t : triangles) {
        int32_t poly[FACE_CORNERS + 3] = {
            0, 3, 0, 0, 0, 0, cornerSlots[t[0]], cornerSlots[t[1]], cornerSlots[t[2]]};
        gRenderer->drawPolygon(poly, GROUND_MODE);
    }
}

void CGround::render() {
    if (cells == nullptr) return;
    const int64_t s = int64_t(cellSize) * 256;
    int32_t camera[3];
    getViewPosition(camera);
    // Set before the loops below, because drawCell adds these to its relative cell numbers.
    cameraCellX = cameraCellOf(camera[0]);
    cameraCellZ = cameraCellOf(camera[2]);

    // The camera point and the four far corners of a square view pyramid, in world space.
    const int64_t d = int64_t(viewHalfZ) * s;
    const FixedMatrix& inv = gView.inverseMatrix;
    // Starting from 0 keeps the camera's own cell in the range whichever way the view points.
    int32_t minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    for (int corner = 0; corner < 4; ++corner) {
        const int64_t cx = (corner & 1) ? d : -d, cy = (corner & 2) ? d : -d, cz = d;
        const int64_t wx = camera[0] + ((cx * inv[0] + cy * inv[3] + cz * inv[6]) >> 16);
        const int64_t wz = camera[2] + ((cx * inv[2] + cy * inv[5] + cz * inv[8]) >> 16);
        const int32_t col = cameraCellOf(int32_t(wx)) - cameraCellX;
        const int32_t row = cameraCellOf(int32_t(wz)) - cameraCellZ;
        minX = col < minX ? col : minX;
        maxX = col > maxX ? col : maxX;
        minZ = row < minZ ? row : minZ;
        maxZ = row > maxZ ? row : maxZ;
    }
    // Two cells of margin are added, then the range is cut to the view size, which also keeps
    // slotOf within the slots meant for the grid.
    visMinX = minX - 2 < -viewHalfX ? -viewHalfX : minX - 2;
    visMaxX = maxX + 2 > viewHalfX ? viewHalfX : maxX + 2;
    visMinZ = minZ - 2 < -viewHalfZ ? -viewHalfZ : minZ - 2;
    visMaxZ = maxZ + 2 > viewHalfZ ? viewHalfZ : maxZ + 2;

    // Every grid point of the range, transformed, projected and lit.
    const int64_t fogRange = int64_t(viewHalfX) * s;
    // One point more than there are cells in each direction, since the last cell needs its far
    // corners.
    for (int32_t rc = visMinX; rc <= visMaxX + 1; ++rc) {
        for (int32_t rr = visMinZ; rr <= visMaxZ + 1; ++rr) {
            const int32_t column = cameraCellX + rc, row = cameraCellZ + rr;
            const int32_t point[3] = {int32_t(column * s), cornerHeight(column, row),
                                      int32_t(row * s)};
            SVertex48& v = gVertexPool[slotOf(rc, rr)];
            projectPoint(&v, point);
            v.shade = v.lightGreen = v.lightBlue = GROUND_LIGHT;
            if (v.z <= 0) {
                v.fog = 0;
            } else {
                // Fog grows in proportion to depth: half of fogRange gives 32768, and anything at
                // or beyond the full range is held at FOG_FULL.
                const int64_t fog = int64_t(v.z) * 65536 / fogRange;
                v.fog = int32_t(fog > FOG_FULL ? FOG_FULL : fog);
            }
        }
    }

    // Painter's order, far to near.
    gRenderer->setScreenCulling(1);
    // Works inwards from both ends of the row: for a range of -3 to 3 the order is -3, -2, -1, 3,
    // 2, 1, 0. The rows below follow the same pattern, so the camera's own cell is drawn last,
    // over everything else.
    auto drawRow = [this](int32_t rr) {
        for (int32_t rc = visMinX; rc < 0; ++rc) drawCell(rc, rr);
        for (int32_t rc = visMaxX; rc >= 0; --rc) drawCell(rc, rr);
    };
    for (int32_t rr = visMinZ; rr < 0; ++rr) drawRow(rr);
    for (int32_t rr = visMaxZ; rr >= 0; --rr) drawRow(rr);
    gRenderer->setScreenCulling(0);
}
