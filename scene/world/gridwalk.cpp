// gridwalk.cpp - the walk of a segment through a lattice of cells with integer error terms.
#include "scene/world/gridwalk.h"

#include <algorithm>
#include <cmath>

#include "scene/world/gridindex.h"

namespace {

// Turns a segment into the run of lattice cells it passes through, choosing each step by the signs
// of integer error terms. walkEnds gives the fractional coordinates and cells of both ends; begin
// derives increments, step directions, error terms and a cell count from them, and calls
// enterLattice when the start lies outside. next then moves one cell along one axis and updates
// the two error terms which involve that axis. mLeft ends the walk: it counts the current cell
// too, so zero or less means there is nothing to visit.
bool outside(int32_t cell, int32_t count) { return cell < 0 || cell >= count; }

} // namespace

SWalkEnds walkEnds(const CVector& start, const CVector& end, const CVector& origin,
                   const CVector& cellSize, EWalkCell startCell, EWalkCell endCell) {
    SWalkEnds e;
    const float s[3] = {start.x, start.y, start.z}, t[3] = {end.x, end.y, end.z};
    const float o[3] = {origin.x, origin.y, origin.z};
    const float size[3] = {cellSize.x, cellSize.y, cellSize.z};
    for (int k = 0; k < 3; ++k) {
        e.f0[k] = gridCoordinate(s[k], o[k], size[k]);
        e.f1[k] = gridCoordinate(t[k], o[k], size[k]);
        // Floor and truncation differ just below the lower corner: a coordinate of -0.5 is cell -1
        // by floor but cell 0 by truncation.
        e.i0[k] = startCell == EWalkCell::eFloor ? gridFloor(e.f0[k]) : gridIndex(e.f0[k]);
        e.i1[k] = endCell == EWalkCell::eFloor ? gridFloor(e.f1[k]) : gridIndex(e.f1[k]);
        e.direction[k] = t[k] - s[k];
        e.flat[k] = size[k] == 0.0f;
    }
    const float* d = e.direction;
    e.length = std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
    return e;
}

bool CGridWalk::begin(const SWalkEnds& ends, const int32_t* count) {
    const float* f0 = ends.f0;
    const float* f1 = ends.f1;
    const int32_t* i0 = ends.i0;
    const int32_t* i1 = ends.i1;
    const float* direction = ends.direction;
    const double length = ends.length;
    const bool* flat = ends.flat;
    bool same = true;
    for (int k = 0; k < 3; ++k) {
        mCount[k] = count[k];
        mCell[k] = i0[k];
        mStep[k] = 1;
        mA[k] = 0;
        if (i0[k] != i1[k]) same = false;
    }
    mExy = mEyz = mEzx = 0;
    mLeft = 1;
    // Returning before the length test lets a segment of zero length visit its one cell. It also
    // comes before the lattice check, so that cell may lie outside the lattice.
    if (same) return true;
    // The negated comparison also catches a NaN length.
    if (!(length > 0.0)) {
        mLeft = 0;
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(f0[k]) || !std::isfinite(f1[k])) {
            mLeft = 0; // a coordinate beyond every lattice: nothing to visit
            return true;
        }
    }

    // Increments, directions, first boundaries and the number of cells.
    const double k2 = 268435456.0 / length;
    double b[3];
    int64_t n = 1;
    for (int k = 0; k < 3; ++k) {
        // With increment 0 and b = 1 a flat axis is not chosen: if y is flat, exy starts at -ax
        // and no x or z step raises it.
        if (flat[k]) {
            b[k] = 1.0;
            continue;
        }
        // The common scale keeps the ratios between the axes. A segment of 20 units along x in
        // cells of 10 gives 2 * 2^28 / 20, truncated to 26843545.
        mA[k] = gridIndex(std::fabs(double(f1[k]) - double(f0[k])) * k2);
        if (direction[k] < 0.0f) {
            mStep[k] = -1;
            n += int64_t(i0[k]) - i1[k];
            b[k] = double(f0[k]) - i0[k];
        } else {
            n += int64_t(i1[k]) - i0[k];
            b[k] = double(i0[k]) + 1.0 - double(f0[k]);
        }
    }
    mLeft = n;

    if (outside(mCell[0], mCount[0]) || outside(mCell[1], mCount[1]) ||
        outside(mCell[2], mCount[2])) {
        if (!enterLattice(f0, f1, flat, b)) {
            mLeft = 0;
            return true;
        }
        // The entry cell replaced the start cell, so the count is taken again from there.
        n = 1;
        for (int k = 0; k < 3; ++k)
            n += mStep[k] < 0 ? int64_t(mCell[k]) - i1[k] : int64_t(i1[k]) - mCell[k];
        mLeft = n;
    }

    // exy < 0 means bx / ax < by / ay, so the x boundary comes before the y one; cross-multiplying
    // avoids dividing by a zero increment. With a in the ratio (2, 1, 0) and b = (0.5, 0.75, 0.5),
    // exy and ezx both start at -1, so x steps first; exy then becomes 0 and y steps.
    mExy = gridIndex(double(mA[1]) * b[0] - double(mA[0]) * b[1]);
    mEyz = gridIndex(double(mA[1]) * b[2] - double(mA[2]) * b[1]);
    mEzx = gridIndex(double(mA[2]) * b[0] - double(mA[0]) * b[2]);
    return true;
}

// Moves a start that lies outside the lattice to where the segment enters it; false when the
// segment never enters (it moves away, runs beside it or ends before it).
bool CGridWalk::enterLattice(const float* f0, const float* f1, const bool* flat, double* b) {
    // enter and leave are fractions of the segment: the latest entry and the earliest exit over
    // the axes. With 4 cells, f0 = -2 and f1 = 6 they become 0.25 and 0.75.
    double enter = 0.0, leave = 1.0;
    int enterAxis = -1;
    double d[3];
    for (int k = 0; k < 3; ++k) {
        d[k] = double(f1[k]) - double(f0[k]);
        if (flat[k]) {
            if (outside(mCell[k], mCount[k])) return false;
            continue;
        }
        const bool up = mStep[k] > 0;
        if (d[k] != 0.0) {
            const double out = ((up ? double(mCount[k]) : 0.0) - f0[k]) / d[k];
            leave = std::min(leave, out);
        }
        if (!outside(mCell[k], mCount[k])) continue;
        const bool below = mCell[k] < 0;
        if (d[k] == 0.0 || below != up) return false; // beside the lattice or moving away
        const double in = ((below ? 0.0 : double(mCount[k])) - f0[k]) / d[k];
        if (in > enter) {
            enter = in;
            enterAxis = k;
        }
    }
    if (!(enter <= leave)) return false;
    for (int k = 0; k < 3; ++k) {
        if (flat[k]) continue;
        double g = double(f0[k]) + enter * d[k];
        int32_t cell;
        // On the axis crossed last the coordinate is set to the face itself, since rounding in f0
        // + enter * d could land on the wrong side of it.
        if (k == enterAxis) {
            g = mStep[k] > 0 ? 0.0 : double(mCount[k]);
            cell = mStep[k] > 0 ? 0 : mCount[k] - 1;
        } else {
            // The clamp also takes a start exactly on the upper face: f0 = 4 of 4 cells, moving
            // down, enters at 0 without setting enterAxis and is put in cell 3.
            cell = std::clamp(gridFloor(g), 0, mCount[k] - 1);
        }
        mCell[k] = cell;
        const double boundary = mStep[k] > 0 ? double(cell) + 1.0 - g : g - double(cell);
        b[k] = std::clamp(boundary, 0.0, 1.0);
    }
    return true;
}

bool CGridWalk::next() {
    if (--mLeft <= 0) return false;
    int k;
    // Moving on by a cell adds 1 to that axis's b, so each term changes by the increment which
    // multiplies it: an x step adds ay to exy and az to ezx.
    if (mExy < 0 && mEzx < 0) {
        k = 0;
        mExy += mA[1];
        mEzx += mA[2];
    } else if ((mExy < 0 && mEzx >= 0) || (mExy >= 0 && mEyz < 0)) {
        k = 2;
        mEzx -= mA[0];
        mEyz += mA[1];
    } else {
        k = 1;
        mExy -= mA[0];
        mEyz -= mA[2];
    }
    mCell[k] += mStep[k];
    // The current cell is already outside when this returns false, so it must not be used.
    if ((mCell[k] < 0 && mStep[k] < 0) || (mCell[k] >= mCount[k] && mStep[k] > 0)) {
        mLeft = 0;
        return false;
    }
    return true;
}
