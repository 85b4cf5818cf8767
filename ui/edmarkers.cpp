// edmarkers.cpp - the editors' 3D markers (axis crosses, box brackets, cross markers at
// projected points, diamonds) drawn through the fixed-point pipeline, and the heap report.
#include <cmath>
#include <cstdio>

#include "foundation/debugmem.h"
#include "foundation/strutil.h"
#include "foundation/vecmath.h"
#include "raster/fixedmath.h"
#include "raster/pipeline3d.h"
#include "raster/projectpoint.h"
#include "raster/screen.h"
#include "ui/bitfont.h"
#include "ui/edlayout.h"
#include "ui/edtools.h"

namespace {

// Converts float positions and radians to the pipeline's fixed-point units and draws markers with
// them. The line markers load points into numbered vertex slots with transformByMatrix and join
// the slots with draw3DLineIdx, so one marker overwrites the slots of another. The cross marker
// and the diamond instead project a single point and plot pixels around it. The heap report is
// separate: it walks the heap with addBlock, which adds up an SHeapTotals owned by heapReport.
constexpr float POSITION_SCALE = 256.0f;
// A full turn is 65536 units, so pi / 2 radians becomes 16384.
constexpr double ANGLE_SCALE = 10430.378; // 65536 / 2 pi

// 1.5 becomes 384. The result must fit 32 bits, so the value has to stay below 8388608 in
// magnitude.
int32_t toFixed(float value) { return int32_t(std::nearbyint(value * POSITION_SCALE)); }
int32_t toAngle(float radians) { return int32_t(std::nearbyint(double(radians) * ANGLE_SCALE)); }

// A float point as the pipeline's point (x 256, nearest).
struct SFixedPoint {
    int32_t p[3];
};
SFixedPoint fixedPoint(const CVector& v) { return {{toFixed(v.x), toFixed(v.y), toFixed(v.z)}}; }

CVector lerp(const CVector& a, const CVector& b, float t) {
    return CVector(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

// The heap walk's totals.
struct SHeapTotals {
    int blocks = 0;
    double total = 0, largest = 0;
};

// The sizes are summed as doubles, so a total beyond 32 bits does not wrap.
bool addBlock(const SHeapBlockInfo& block, void* context) {
    auto* totals = static_cast<SHeapTotals*>(context);
    ++totals->blocks;
    totals->total += double(block.size);
    if (double(block.size) > totals->largest) totals->largest = double(block.size);
    return true;
}

} // namespace

void CEditorTools::drawCross3D(float size, int colour) {
    CBitFont& font = edtools::font();
    const int32_t length = toFixed(size);
    const int32_t points[4][3] = {{0, 0, 0}, {length, 0, 0}, {0, length, 0}, {0, 0, length}};
    // Slot 0 is the origin and slots 1 to 3 are the axis tips. The labels below read the same
    // slots again, so nothing in between may reload them.
    for (int slot = 0; slot < 4; ++slot) transformByMatrix(slot, points[slot]);
    {
        const CColorScope axes(colour);
        for (int slot = 1; slot < 4; ++slot) draw3DLineIdx(0, slot);
    }
    setShadeLevel(0xFFFF);
    static const char* const LABELS[3] = {"X", "Y", "Z"};
    for (int slot = 1; slot < 4; ++slot) {
        const SVertex48& end = gVertexPool[slot];
        // A tip off the screen loses its label, though part of its axis may still show. The screen
        // coordinates carry 16 fraction bits, which the shift drops.
        if (isOffScreen(end)) continue;
        font.drawText(LABELS[slot - 1], end.screenX >> 16, end.screenY >> 16, gEdColours.axisLabels,
                      FONT_NO_SHADOW);
    }
}

void CEditorTools::drawCrossAt(float size, int colour, const CVector& position,
                               const CVector& angles) {
    const SFixedPoint at = fixedPoint(position);
    const int32_t record[4] = {1, at.p[0], at.p[1], at.p[2]};
    setModelPosition(record);
    // The angles are passed in the order x, z, y. The popMatrix below pairs with this push, so an
    // early return between them would leave the matrix stack one level deeper.
    pushMatrix(toAngle(angles.x), toAngle(angles.z), toAngle(angles.y), 0, 0, 0);
    drawCross3D(size, colour);
    popMatrix();
}

// Covers the first fifth of the way: from 0 to 10 it draws 0 to 2. It sets no colour itself;
// drawBox3D does that around its calls.
void CEditorTools::drawTick3D(const CVector& from, const CVector& to) {
    const SFixedPoint a = fixedPoint(from);
    const SFixedPoint b = fixedPoint(lerp(from, to, 0.2f));
    transformByMatrix(0, a.p);
    transformByMatrix(1, b.p);
    draw3DLineIdx(0, 1);
}

void CEditorTools::drawBox3D(const CVector& corner1, const CVector& corner2, int colour) {
    CVector corners[8];
    // Bits 0, 1 and 2 of n choose x, y and z from corner2 instead of corner1: n = 5 is (corner2.x,
    // corner1.y, corner2.z).
    for (int n = 0; n < 8; ++n)
        corners[n] = CVector((n & 1) ? corner2.x : corner1.x, (n & 2) ? corner2.y : corner1.y,
                             (n & 4) ? corner2.z : corner1.z);
    const CColorScope brackets(colour);
    // Flipping one bit of n gives the neighbour along one axis. That makes 8 x 3 = 24 ticks, one
    // from either end of the 12 edges, with the middle three fifths of an edge left open.
    for (int n = 0; n < 8; ++n)
        for (int bit = 1; bit < 8; bit <<= 1) drawTick3D(corners[n], corners[n ^ bit]);
}

void CEditorTools::drawCube3D(const CVector& size, int colour) {
    drawBox3D(CVector(-0.5f * size.x, -0.5f * size.y, -0.5f * size.z),
              CVector(0.5f * size.x, 0.5f * size.y, 0.5f * size.z), colour);
}

// The size is in pixels, so the marker does not shrink with distance.
void CEditorTools::drawCrossMarkerAt(const CVector& position, int size) {
    const SFixedPoint at = fixedPoint(position);
    SVertex48 vertex{};
    projectPoint(&vertex, at.p);
    if (isOffScreen(vertex)) return;
    drawCrossMarker(vertex.screenX >> 16, vertex.screenY >> 16, size);
}

void CEditorTools::drawCrossMarker(int x, int y, int size) {
    edtools::plotDiagonalCross(x, y, size, gScreen.currentColor, true);
}

void CEditorTools::drawDiamondAt(const CVector& position, int size) {
    const SFixedPoint at = fixedPoint(position);
    SVertex48 vertex{};
    projectPoint(&vertex, at.p);
    if (isOffScreen(vertex)) return;
    const int x = vertex.screenX >> 16, y = vertex.screenY >> 16;
    const int colour = gScreen.currentColor;
    // Plots the outline where the distances across and down add up to size. For size 2: (+-2, 0),
    // then (+-1, +-1), then (0, +-2).
    for (int i = 0; i <= size; ++i) {
        const int across = size - i;
        edtools::plotPixel(x - across, y - i, colour, true);
        edtools::plotPixel(x + across, y - i, colour, true);
        edtools::plotPixel(x - across, y + i, colour, true);
        edtools::plotPixel(x + across, y + i, colour, true);
    }
}

void CEditorTools::heapReport(char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    // The failed walk is tested first, because the totals gathered up to that point cover just
    // part of the heap.
    SHeapTotals totals;
    if (!walkHeap(addBlock, &totals))
        copyString(buffer, size, "Memory corruption detected!");
    else if (totals.blocks == 0)
        copyString(buffer, size, "Heap is empty.");
    else
        std::snprintf(buffer, size, "Blocks: %d Total: %.1fk Max: %.1fk", totals.blocks,
                      totals.total / 1024.0, totals.largest / 1024.0);
}
