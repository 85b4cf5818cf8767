// gridwalk.h - the walk of a segment through a lattice of cells (the cube grid or the voxel
// grid) with integer error terms, visiting 1 + |dx| + |dy| + |dz| cells in the order the segment
// passes through them.
//
// Set-up (per axis, with f the fractional lattice coordinates of the ends and i their cells):
// k = 2^28 / L (L the segment's length in world units); increment a = trunc(|f1 - f0| * k); a
// negative direction steps -1 with the first boundary at b = f0 - i0, else +1 with b = i0 + 1 -
// f0; error terms exy = ay * bx - ax * by, eyz = ay * bz - az * by, ezx = az * bx - ax * bz. A
// step goes along x when exy < 0 and ezx < 0, along z when exy < 0 and ezx >= 0 or when exy >= 0
// and eyz < 0, else along y; ties therefore go to y over x, y over z and z over x. Every
// conversion goes through gridIndex (scene/world/gridindex.h); the error terms are carried in 64 bits.
//
// Cells outside the lattice are stepped through; but a walk that has left the lattice on an axis
// in the direction it moves along that axis ends there (it can never come back), and a walk
// whose start lies outside starts where the segment enters the lattice (the cells before hold
// nothing), so no walk steps through billions of empty cells. An axis marked flat (zero cell
// extent) has one layer and the walk never moves along it.
#pragma once

#include <cstdint>

#include "foundation/vecmath.h"

// How an end's cell follows from its fractional coordinate.
enum class EWalkCell { eFloor, eTruncate };

// The ends of a segment in a lattice: fractional coordinates, cells, direction (end - start in
// world units), length |end - start| in double precision (a segment to 1e30 keeps its length) and
// the axes of zero extent.
struct SWalkEnds {
    float f0[3], f1[3];
    int32_t i0[3], i1[3];
    float direction[3];
    double length;
    bool flat[3];
};

// The ends in the lattice with lower corner origin and the given cell size per axis.
SWalkEnds walkEnds(const CVector& start, const CVector& end, const CVector& origin,
                   const CVector& cellSize, EWalkCell startCell, EWalkCell endCell);

class CGridWalk {
public:
    // count: cells per axis. False when the ends lie in different cells and the length is not
    // above 0 (nothing is visited). Otherwise the walk stands on its first cell (which may be
    // empty()).
    bool begin(const SWalkEnds& ends, const int32_t* count);
    // True when there is no cell to visit at all (the segment misses the lattice).
    bool empty() const { return mLeft <= 0; }
    const int32_t* cell() const { return mCell; }
    // Steps to the next cell; false when the cells are used up or the walk has left the lattice.
    bool next();

private:
    bool enterLattice(const float* f0, const float* f1, const bool* flat, double* b);

    int32_t mCell[3] = {};
    int32_t mStep[3] = {1, 1, 1};
    int32_t mCount[3] = {};
    int64_t mA[3] = {};
    int64_t mExy = 0, mEyz = 0, mEzx = 0;
    int64_t mLeft = 0; // cells still to visit, the current one included
};
