// raytracevoxels.cpp - the voxel grid of the world geometry: conversions between points, cells
// and voxels, look-ups, floor searches, the voxel walk and moving obstacles.
#include "scene/world/raytrace.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/gtfo.h"
#include "scene/floatmath.h"
#include "scene/world/gridindex.h"
#include "scene/world/gridwalk.h"

namespace {

// One byte holds a row of eight voxels along x, and z * 8 + y selects the byte: voxel (3, 5, 2) is
// in byte 21 under kVoxelMask[3]. All three indices must be 0 to 7. A missing cube or one without
// voxel storage counts as empty.
bool voxelBitSet(const CMorvexCube* cube, int32_t x, int32_t y, int32_t z) {
    return cube && cube->voxelBits && (cube->voxelBits[z * 8 + y] & kVoxelMask[x]) != 0;
}

} // namespace

// Uses gridFloor where other look-ups truncate with gridIndex, so a point just below the minimum
// gets a negative cell. changeVoxelBox relies on this to reject samples outside the grid.
void CMorvexRaytrace::pointToCell(int32_t* out, const CVector& p) const {
    for (int k = 0; k < 3; ++k)
        out[k] = gridFloor(gridCoordinate(axisOf(p, k), axisOf(minimum, k), axisOf(cellSize, k)));
}

void CMorvexRaytrace::pointToVoxel(int32_t* out, const CVector& p) const {
    for (int k = 0; k < 3; ++k)
        out[k] = gridFloor(gridCoordinate(axisOf(p, k), axisOf(minimum, k), axisOf(voxelSize, k)));
}

// Gives the minimum corner of the voxel, not its centre. With minimum 10 and voxel size 0.5, voxel
// 3 lies at 11.5.
void CMorvexRaytrace::voxelToPoint(CVector& out, const int32_t* voxel) const {
    out = CVector(minimum.x + float(voxel[0]) * voxelSize.x,
                  minimum.y + float(voxel[1]) * voxelSize.y,
                  minimum.z + float(voxel[2]) * voxelSize.z);
}

int CMorvexRaytrace::isVoxelSolid(int32_t x, int32_t y, int32_t z) const {
    // Negative values must go before the division: -1 / 8 is 0, which would pick the first cell
    // with a bit index of -1. For valid input, voxel 19 splits into cell 2 and local index 3.
    if (x < 0 || y < 0 || z < 0) return 0;
    return voxelBitSet(getCube(x / 8, y / 8, z / 8), x % 8, y % 8, z % 8) ? 1 : 0;
}

// Searches downwards, starting with the given voxel itself, and returns the row of the first solid
// one. From y = 17 it tries rows 17 and 16 in cell 2, then row 15 in cell 1. A cell without a cube
// ends the search with -999, while a cube without voxel storage is passed through as empty.
int32_t CMorvexRaytrace::findVoxelFloor(int32_t x, int32_t y, int32_t z) const {
    if (x < 0 || y < 0 || z < 0 || x / 8 >= nx || y / 8 >= ny || z / 8 >= nz) return -999;
    int32_t n = y / 8, i = y % 8;
    for (;;) {
        const CMorvexCube* cube = getCube(x / 8, n, z / 8);
        if (!cube) return -999;
        if (voxelBitSet(cube, x % 8, i, z % 8)) return n * 8 + i;
        if (--i < 0) {
            if (--n < 0) return -999;
            i = 7;
        }
    }
}

float CMorvexRaytrace::getVoxelFloorHeight(const CVector& p) const {
    int32_t c[3], v[3];
    for (int k = 0; k < 3; ++k) {
        const float size = axisOf(cellSize, k);
        c[k] = gridIndex(gridCoordinate(axisOf(p, k), axisOf(minimum, k), size));
        // The voxel is measured from the corner of the cell in eighths of the cell size, so it
        // should come out as 0 to 7. Anything else is refused below with -999.
        const float corner = axisOf(minimum, k) + float(c[k]) * size;
        v[k] = gridIndex(gridCoordinate(axisOf(p, k), corner, size * 0.125f));
    }
    for (int k = 0; k < 3; ++k)
        if (v[k] < 0 || v[k] > 7) return -999.0f;
    int32_t cy = c[1], vy = v[1];
    for (;;) {
        const CMorvexCube* cube = getCube(c[0], cy, c[2]);
        // There is no row test in this loop: below row 0 it stops because getCube gives no cube
        // there. The value -999.9 marks a search without a floor, as opposed to -999 for a refused
        // point.
        if (!cube) return -999.9f;
        if (voxelBitSet(cube, v[0], vy, v[2])) break;
        if (--vy < 0) {
            vy = 7;
            --cy;
        }
    }
    // This is the underside of the solid voxel. With minimum 0, cell size 8, cy = 2 and vy = 3 the
    // result is 16 + 3 = 19.
    return minimum.y + float(cy) * cellSize.y + float(vy) * cellSize.y * 0.125f;
}

int CMorvexRaytrace::segmentHitsVoxels(const CVector& start, const CVector& end) const {
    int32_t count[3];
    const int32_t n[3] = {nx, ny, nz};
    // Each cell has 8 voxels per axis. The product is formed in 64 bits and capped, so a very
    // large grid cannot overflow the 32-bit count.
    for (int k = 0; k < 3; ++k) count[k] = int32_t(std::min<int64_t>(int64_t(n[k]) * 8, INT32_MAX));
    // Voxel coordinates of both ends truncated toward zero.
    const SWalkEnds ends =
        walkEnds(start, end, minimum, voxelSize, EWalkCell::eTruncate, EWalkCell::eTruncate);
    CGridWalk walk;
    if (!walk.begin(ends, count) || walk.empty()) return 0;
    do {
        const int32_t* c = walk.cell();
        if (c[0] >= 0 && c[1] >= 0 && c[2] >= 0 && isVoxelSolid(c[0], c[1], c[2])) return 1;
    } while (walk.next());
    return 0;
}

void CMorvexRaytrace::addVoxelBox(const CVector& position, const CVector& angles,
                                  const CVector& boxMinimum, const CVector& boxMaximum) {
    changeVoxelBox(position, angles, boxMinimum, boxMaximum, true);
}

// The voxels are found again by sampling, since none are remembered per box. The arguments must
// therefore equal those given to addVoxelBox, or some voxels stay set.
void CMorvexRaytrace::removeVoxelBox(const CVector& position, const CVector& angles,
                                     const CVector& boxMinimum, const CVector& boxMaximum) {
    changeVoxelBox(position, angles, boxMinimum, boxMaximum, false);
}

// Fills the box with sample points, turns and shifts each into the world, and changes the voxel it
// falls in. Several samples may land in one voxel, which is harmless because setting or restoring
// a bit twice gives the same result.
void CMorvexRaytrace::changeVoxelBox(const CVector& position, const CVector& angles,
                                     const CVector& boxMinimum, const CVector& boxMaximum,
                                     bool add) {
    CMatrix rotation;
    rotation.setRotation(angles);
    const CVector extent(boxMaximum.x - boxMinimum.x, boxMaximum.y - boxMinimum.y,
                         boxMaximum.z - boxMinimum.z);
    // Samples per axis; an axis of zero voxel extent takes one.
    int32_t samples[3];
    for (int k = 0; k < 3; ++k) {
        const float size = axisOf(voxelSize, k);
        // Gives samples less than half a voxel apart: an extent of 4 with voxel size 1 takes 9
        // samples, 0.44 apart. A flat box still gets one.
        samples[k] = size == 0.0f ? 1 : gridIndex(axisOf(extent, k) / size * 2.0f + 1.0f);
    }
    // A count of zero or less comes from a maximum below the minimum. On the other two axes it
    // simply leaves the loop without a pass.
    if (samples[0] <= 0) return;
    const CVector step(extent.x / float(samples[0]), extent.y / float(samples[1]),
                       extent.z / float(samples[2]));
    for (int32_t i = 0; i < samples[0]; ++i) {
        for (int32_t j = 0; j < samples[1]; ++j) {
            for (int32_t k = 0; k < samples[2]; ++k) {
                const CVector local(boxMinimum.x + (float(i) + 0.5f) * step.x,
                                    boxMinimum.y + (float(j) + 0.5f) * step.y,
                                    boxMinimum.z + (float(k) + 0.5f) * step.z);
                // Rotation comes before the shift, so the box turns about its own origin and not
                // about the world's.
                CVector world;
                rotation.transformVector(world, local);
                world.x += position.x;
                world.y += position.y;
                world.z += position.z;
                int32_t cell[3], voxel[3];
                pointToCell(cell, world);
                if (cell[0] < 0 || cell[1] < 0 || cell[2] < 0 || cell[0] >= nx || cell[1] >= ny ||
                    cell[2] >= nz)
                    continue;
                pointToVoxel(voxel, world);
                // Reduces the grid-wide voxel to its place in the cell. The extra + 8 keeps a
                // negative remainder in range: -1 becomes 7.
                for (int a = 0; a < 3; ++a) voxel[a] = ((voxel[a] % 8) + 8) % 8;
                CMorvexCube* cube = getCube(cell[0], cell[1], cell[2]);
                if (!cube) GTFO("Parity Check 999");
                // Storage is created when a sample first touches the cube, and it has to exist
                // before the byte below is referenced.
                if (!cube->voxelBits) cube->allocVoxels();
                uint8_t& byte = cube->voxelBits[voxel[2] * 8 + voxel[1]];
                const uint8_t mask = kVoxelMask[voxel[0]];
                if (add) {
                    byte |= mask;
                } else {
                    // Removal clears the bit and then puts back the static one, so an obstacle
                    // that overlapped solid world geometry does not leave a hole in it.
                    byte &= uint8_t(~mask);
                    byte |= uint8_t(cube->staticVoxelBits[voxel[2] * 8 + voxel[1]] & mask);
                }
            }
        }
    }
}

// Copies the static voxels over the current ones, which drops all added boxes at once. Cubes
// lacking either array are skipped.
void CMorvexRaytrace::resetVoxels() {
    const int64_t cells = cubes ? cellCount() : 0;
    for (int64_t i = 0; i < cells; ++i)
        if (cubes[i].voxelBits && cubes[i].staticVoxelBits)
            std::memcpy(cubes[i].voxelBits, cubes[i].staticVoxelBits, VOXEL_BYTES);
}
